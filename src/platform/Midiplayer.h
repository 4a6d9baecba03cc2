// Standard MIDI songs played through a software synthesizer into the music stream. The
// synthesizer and its sound font are loaded once and kept for the run; every player shares them
// and the one that last started a song owns the output. The font's samples load in the
// background: what is asked of the synthesizer meanwhile reaches it, in order, once they are in.
#pragma once
#include "platform/Musicstream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Results of the player; MidiOk is success.
const int32_t MidiOk = 0;
const int32_t MidiNotOpen = 1;
const int32_t MidiNoSynth = 2;
const int32_t MidiNoSoundFont = 3;
const int32_t MidiNoFile = 4;
// Not a standard MIDI file, or no data at all.
const int32_t MidiBadSong = 5;
const int32_t MidiBadHandle = 6;
// A channel, controller, value or reset mode out of range.
const int32_t MidiBadArgument = 7;

const char* const DefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

enum TMidiReset : int32_t { mrGm = 0,
    mrGs = 1 };

// While held, a sound font's samples wait to load, a second at most: a program holds them while
// it starts up, whose first frames a load beside them slows. Waiting for the font, closing a
// player or the end of the program lets them go.
void HoldMidiLoads(bool held);

class TMidiPlayer : public TMusicSource {
public:
    TMidiPlayer();
    ~TMidiPlayer() override;
    TMidiPlayer(const TMidiPlayer&) = delete;
    TMidiPlayer& operator=(const TMidiPlayer&) = delete;

    // Checks the sound font's file and header and starts loading its samples, unless the shared
    // synthesizer holds or loads it already. A font that fails its checks leaves the one loaded
    // before in place; one that fails to load afterwards plays nothing, and Play answers why.
    int32_t Open(const std::string& soundFont);
    // Waits until the font's samples are in: MidiOk, or why they would not load.
    int32_t WaitUntilLoaded();
    int32_t Reset(int32_t mode);
    // The song is parsed and copied: data need not outlive the call. handle is 0 on failure.
    int32_t LoadMemory(int32_t& handle, const uint8_t* data, size_t size);
    int32_t LoadFile(int32_t& handle, const std::string& path);
    // Where the song goes on at its end; a tick at or past the end loops from the start.
    int32_t SetLoop(int32_t handle, int32_t tick);
    int32_t ControlChange(int32_t channel, int32_t control, int32_t value);
    // From the start, becoming the music source; it repeats from its loop tick until stopped.
    // A song played while the font loads waits, silent, at its start until the font is in.
    int32_t Play(int32_t handle);
    int32_t Stop();
    int32_t Free(int32_t handle);
    // Frees every song and lets go of the output; never busy.
    int32_t Close();

    bool Playing() const;
    // The playing song's position in frames of its own time from tick 0.
    int64_t Position() const;

    void Render(int16_t* samples, int32_t frames) override;
    float Level() const override;

    struct TSong;

private:
    TSong* Song(int32_t handle) const;
    void Silence();
    int64_t Dispatch();

    bool Opened = false;
    std::vector<std::unique_ptr<TSong>> Songs;
    int32_t Current = 0;
    // Frames rendered since the song started; a pass of the song began at Base, at song time
    // PassStart.
    int64_t Clock = 0;
    int64_t Base = 0;
    int64_t PassStart = 0;
    size_t Next = 0;
};
