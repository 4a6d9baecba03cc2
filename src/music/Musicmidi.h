// The default music: MIDI songs carried by the program (or, in the basic set, files under
// bgm\midi\ in the current folder) played by the platform's MIDI player, each looping from the
// tick its "Repeat=" text names.
#pragma once
#include "music/Musicobj.h"

#include "platform/Midiplayer.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Song per track number in each set; empty: that number has no music.
extern const char* const MidiFullSet[BgmCount];
extern const char* const MidiBasicSet[BgmCount];

// The loop tick of a song from its first bytes: the digits after the first "Repeat=" text there,
// as many as the text's length byte allows and never past byte 256; 0 when there is none.
int32_t FindLoopTick(const uint8_t* data, size_t size);

class TMusicMidi : public TMusicObj {
public:
    TMusicMidi();
    ~TMusicMidi() override;

    // The folder is not used: song files are found under the current folder.
    bool Init(const std::string& folder) override;
    bool Play(int32_t id) override;
    bool Stop() override;
    void Halt() override;
    // One line of "ErrorLog.txt" in the current folder; the first since Init starts the file anew.
    void LogError(const std::string& message);

    // Player handles in load order, and per track number the index into them (-1: no music).
    int32_t Songs[BgmCount];
    int32_t SongOf[BgmCount];
    int32_t SongCount;
    uint8_t FullSet;
    uint8_t FirstLog;
    TMidiPlayer Player;

private:
    bool OpenDevice();
    bool LoadSongs();
    void CloseDevice();

    // The sound font's late failure is in the log.
    uint8_t FontFailureLogged;
};
