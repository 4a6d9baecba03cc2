// The options: difficulty, background detail, music device, language and key-buffer display,
// and the doors to the input configuration. What needs the score files or the music back end
// switched is handed to the state machine in the result word.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/Tstitlebase.h"

class TScene;

// Row numbers of the options menu.
enum TOptionRow : int32_t {
    orDifficulty = 0,
    orGraphic,
    orBgm,
    orLanguage,
    orKeyBuffer,
    orKeyboard1,
    orKeyboard2,
    orJoyPad1,
    orJoyPad2,
    orExit,
    OptionRowCount
};

// Bits of the options' result word.
enum : int32_t {
    ofLeft = 0x200,         // always set: the screen was left
    ofMusicShift = 1,       // bits 1-2: new music device + 1
    ofDifficultyShift = 3,  // bits 3-4: new difficulty + 1
    ofKeyConfig = 0x20,
    ofJoyPadConfig = 0x40,
    ofPlayer = 0x01,  // with a configuration bit: player 2
};

class TSOption : public TSTitleBase {
public:
    TSOption();

    // 0 while staying, else the result word.
    int32_t Frame() override;
    // The argument is not used: the choices start from the current settings.
    void Init(int32_t value) override;

    int32_t InitialDifficulty;
    int32_t InitialBgm;

protected:
    int32_t ScreenInput() override;
    int32_t LeavingAnswer() override;
};

TScene* MakeOption();
