// Background music: one back end at a time (MIDI songs, CD tracks or MP3 files), asked for a
// track by its number.
#pragma once
#include <cstdint>
#include <string>

// Track numbers 0..19 (BgmId).
constexpr int32_t BgmCount = 20;
// The section of the CD and MP3 tables that holds each track; empty: that number has no music.
extern const char* const BgmSection[BgmCount];
inline bool IsBgmId(int32_t id) { return id >= 0 && id < BgmCount; }

enum TMusicDevice : int32_t { mdMidi = 0,
    mdCd = 1,
    mdMp3 = 2 };

class TMusicObj {
public:
    TMusicObj();
    virtual ~TMusicObj();
    TMusicObj(const TMusicObj&) = delete;
    TMusicObj& operator=(const TMusicObj&) = delete;

    // Loads the back end's table from the bgm folder (ending in "\").
    virtual bool Init(const std::string& folder) = 0;
    // Starts the track unless it already plays; true when playing or muted.
    virtual bool Play(int32_t id) = 0;
    virtual bool Stop() = 0;
    virtual void Halt() = 0;
    // Muting stops the music; unmuting starts nothing until the next Play.
    void SetMute(bool on);

    uint8_t Muted;
    int32_t Device;
    int32_t Current;
};

// The furthest stage of the loaded score file, which unlocks the full song set and the voices;
// 1 before a score file is loaded.
int32_t HighestStageReached();
