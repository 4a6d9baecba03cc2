// The sound a player hears: the music and the sound-effect channels summed in floating point at
// their gains, then held under full scale by a look-ahead limiter before 16-bit samples go out.
// The SDL mixer only opens the device and calls the sum from its music hook: its own channels
// would be added into 16 bits with saturation, clipped before any hook could limit them.
#pragma once
#include "platform/Audio.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Where the music and the effects meet, as factors on their samples. The songs, the effects
// and the voices carry their levels in the data; these set the two against each other.
const float MusicGain = 1.0f;
const float EffectGain = 1.0f;
// No sample of the mix goes above -2 dBFS, whatever plays at once.
const float LimiterCeiling = 0.7943f;
// How far the limiter looks ahead: it is also how much later the mix sounds.
const double LimiterLookAheadSeconds = 0.002;
// How fast the gain comes back once the loud part has passed.
const double LimiterReleaseSeconds = 0.08;

// Brings every sample under the ceiling without a hard edge: the gain falls smoothly over the
// look-ahead before a peak arrives and rises again over the release time after it. Samples are
// interleaved frames at full scale 1 and come out Delay() frames later.
class TLimiter {
public:
    TLimiter(int rate, int channels);

    void Process(float* samples, int32_t frames);
    int Delay() const { return Ahead; }
    int Channels() const { return Width; }

private:
    int Width;
    int Ahead;
    float Release;
    // The last Ahead frames not yet sent on.
    std::vector<float> Delayed;
    // Gains that the last Ahead + 1 frames need, as a queue of rising values: its front is the
    // least of them.
    std::vector<float> QueueGain;
    std::vector<int64_t> QueueFrame;
    size_t QueueFront = 0;
    size_t QueueSize = 0;
    // The last Ahead + 1 released gains, averaged for a smooth slope.
    std::vector<double> Gains;
    double Held = 1;
    int64_t Frame = 0;
    size_t Slot = 0;
};

// The effect channels and the music, summed and limited. One instance plays on the device; tests
// drive their own.
class TMix {
public:
    explicit TMix(int rate = 44100, int channels = 2);
    TMix(const TMix&) = delete;
    TMix& operator=(const TMix&) = delete;

    // Starts frames frames of samples (interleaved in the mix's channel count) on the channel
    // from their beginning, cutting off what played there. The samples must stay until the
    // sound ends or the channel is halted.
    void Start(int channel, const int16_t* samples, size_t frames);
    // Stops the channel when it plays these samples (whatever it plays, with null); once this
    // returns the samples are no longer read.
    void Halt(int channel, const int16_t* samples = nullptr);
    bool Playing(int channel) const;

    // Writes frames frames of the mix to out: the music's samples (null for none; out itself
    // may hold them) at the source's level and the playing effects, each at its gain, limited.
    void Mix(const int16_t* music, int16_t* out, int32_t frames, float musicLevel = 1.0f);

    // For another device format: every channel stops.
    void Configure(int rate, int channels);
    int Rate() const;
    int Channels() const;
    // How many frames later than its samples the mix sounds.
    int Latency() const;

private:
    struct TVoice {
        const int16_t* Samples = nullptr;
        size_t Frames = 0;
        size_t Position = 0;
    };

    mutable std::mutex Lock;
    int SampleRate;
    TVoice Voices[AudioChannels];
    TLimiter Limiter;
    std::vector<float> Sum;
};

// The mix the sound device plays; it lasts the whole run.
TMix& DeviceMix();
// Has the opened SDL mixer play DeviceMix from its music hook; the device's format is taken.
void HookDeviceMix(int rate, int channels);
