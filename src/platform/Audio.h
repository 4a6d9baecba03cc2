// Sound effects: a device of 21 channels, each playing one static sound of PCM samples from its
// beginning. The SDL mixer gives the real one; silent audio one for tests and headless runs that
// keeps what it was given.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Results of the device, numbered as the game's error table knows them.
const uint32_t AudioOk = 0;
const uint32_t AudioUnsupported = 0x80004001;
const uint32_t AudioOutOfMemory = 0x8007000E;
const uint32_t AudioInvalidParam = 0x80070057;
const uint32_t AudioAllocated = 0x8878000A;
const uint32_t AudioBadFormat = 0x88780064;
const uint32_t AudioUninitialized = 0x887800AA;

// One channel per sound-effect slot.
const int AudioChannels = 21;

// What the device plays: little-endian PCM, unsigned at 8 bits and signed at 16, interleaved.
struct TPcmFormat {
    uint16_t Channels;
    uint32_t SamplesPerSec;
    uint16_t BitsPerSample;
};

// AudioOk when a sound of that format and size can be made (mono or stereo, 8 or 16 bits,
// 100..200000 samples a second, 4 bytes up to 256 MB), else why not.
uint32_t CheckSoundFormat(const TPcmFormat* format, uint32_t bytes);
// The same, and the channel within 0..AudioChannels - 1.
uint32_t CheckSoundRequest(int channel, const TPcmFormat* format, uint32_t bytes);

class TSoundBuffer {
public:
    virtual ~TSoundBuffer() = default;
    // The whole sound to write the samples into; false when it cannot be written.
    virtual bool Lock(uint8_t*& data, uint32_t& bytes) = 0;
    // Hands what was written to the channel; false when it cannot take it.
    virtual bool Unlock() = 0;
    // Starts the sound from its beginning, cutting itself off when it still plays. Once, no loop.
    virtual void Play() = 0;
};

class TAudioDevice {
public:
    virtual ~TAudioDevice() = default;
    // A silent sound of bytes bytes in format, to be played on channel 0..AudioChannels - 1;
    // AudioOk or why there is none (buffer then null). Sounds must go before their device.
    virtual uint32_t CreateSoundBuffer(int channel, const TPcmFormat* format, uint32_t bytes,
        std::unique_ptr<TSoundBuffer>& buffer) = 0;
};

// Starts SDL's audio, with the sound library's own complaints about missing cards kept off the
// console: a machine without sound is no error here. False when there is no audio. A caller
// whose device would not open leaves it started: stopping it has the driver wait for its device
// watch (up to a tenth of a second), and the next open would probe every driver anew.
bool InitAudioSubsystem();

// The sound card through the SDL mixer; null when no sound can be played (no driver, no device).
std::unique_ptr<TAudioDevice> OpenMixerAudio();

// What silent audio did, kept by whoever asked for it so that it outlives the device.
struct TSilentAudioRecord {
    // Opening the device fails.
    bool NoDevice = false;
    // The operation named here ("CreateSoundBuffer", "Lock", "Unlock") fails its FailIndex-th
    // time (counting from 0); CreateSoundBuffer then answers FailResult.
    std::string FailOperation;
    int FailIndex = 0;
    uint32_t FailResult = AudioOutOfMemory;

    int LiveDevices = 0;
    int LiveBuffers = 0;
    // Each channel's sound as it was last unlocked, and how often a sound on it was started.
    TPcmFormat Format[AudioChannels] = {};
    std::vector<uint8_t> Samples[AudioChannels];
    int Plays[AudioChannels] = {};

    // Whether the named operation fails this time.
    bool Fails(const char* operation);

private:
    int Calls[3] = {};
};

std::unique_ptr<TAudioDevice> CreateSilentAudio(TSilentAudioRecord& record);

// What the game opens: the mixer, unless tests or a headless run put silent audio with that
// record in its place (null restores the mixer). The record must outlive its use.
void UseSilentAudio(TSilentAudioRecord* record);
std::unique_ptr<TAudioDevice> OpenAudioDevice();
