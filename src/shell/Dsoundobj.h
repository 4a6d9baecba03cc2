// Sound effects: 21 numbered slots, each holding one sound that a play starts from its beginning.
// Any failure while setting up or loading switches all effects off for the rest of the run.
#pragma once
#include <cstdint>
#include <string>

class TAudioDevice;
class TSoundBuffer;
class TPlatformWindow;

constexpr int32_t SoundSlotCount = 21;

// The time stamp of TDSoundObj::Throttled (ms of the tick count), shared by all its callers.
extern uint32_t ThrottleTime;

// The name of a result of the audio device, or the result as "0x%08X".
std::string DSoundErrorName(uint32_t result);

class TDSoundObj {
public:
    TDSoundObj();
    ~TDSoundObj();
    TDSoundObj(const TDSoundObj&) = delete;
    TDSoundObj& operator=(const TDSoundObj&) = delete;

    // Opens the audio device; false (and effects off) when there is none.
    bool Create(TPlatformWindow* window);
    // "Success" or an error word. A path is a game path ("se\bomb1.wav").
    std::string LoadFile(int32_t slot, const std::string& path);
    // The same from the program's resource of type "WAVE".
    std::string LoadResource(int32_t slot, const std::string& name);
    // Starts the slot's sound from its beginning; false when effects are off or muted.
    bool Play(int32_t slot);
    // True within 50 ms after the last call that answered false; callers that fire an effect
    // very often skip it then.
    bool Throttled();
    void ReleaseAll();

    TAudioDevice* DirectSound;
    TSoundBuffer* Buffer[SoundSlotCount];
    uint8_t Disabled;
    uint8_t Mute;

private:
    // "Success" when the slot may be loaded, else the answer.
    std::string CheckSlot(int32_t slot) const;
    std::string CreateBuffer(int32_t slot, const uint8_t* image, size_t size);
    std::string Fail(const std::string& word);
};
