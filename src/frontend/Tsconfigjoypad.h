// The joystick configuration of one player: each action's set of buttons, toggled button by
// button. The screen edits a copy of the reader's bindings and hands it back on APPLY only.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/Tstitlebase.h"
#include "shell/Keyinputex.h"

class TScene;

// Row numbers of the joystick configuration; rows jpShot..jpPause edit the masks of Shot to Pause.
enum TJoyPadRow : int32_t {
    jpShot = 0,
    jpCharge,
    jpCrystal,
    jpDisguise,
    jpPause,
    jpDefault,
    jpApply,
    jpCancel,
    JoyPadRowCount
};

// The masks DEFAULT sets for Shot, Charge, Crystal, Disguise and Pause; bit n is button n + 1.
extern const int32_t JoyPadDefaults[5];

class TSConfigJoyPad : public TSTitleBase {
public:
    TSConfigJoyPad();

    // 0 while staying, -1 when left.
    int32_t Frame() override;
    // player 0 edits KeyInput1, 1 KeyInput2; the menu is steered from that reader.
    void Init(int32_t player) override;

    // "BUTTON 3,8" for mask 132; empty for no button.
    static std::string MaskText(int32_t mask);

    int32_t Player;
    int32_t Config[KeyConfigCount];

protected:
    int32_t ScreenInput() override;
};

TScene* MakeJoyPadConfig();
