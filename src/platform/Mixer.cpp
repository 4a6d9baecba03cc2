#include "platform/Mixer.h"

#include "platform/Musicstream.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Summed in blocks of this many frames, so that the mix needs no memory of its own at play time.
const int32_t MixBlock = 512;
const float SampleScale = 1.0f / 32768.0f;

void MixHook(void*, Uint8* stream, int bytes)
{
    TMix& mix = DeviceMix();
    int16_t* samples = reinterpret_cast<int16_t*>(stream);
    int32_t frames = bytes / int32_t(mix.Channels() * sizeof(int16_t));
    // The music is only ever opened on a device of its own format.
    float level = RenderDeviceMusic(samples, frames);
    mix.Mix(samples, samples, frames, level);
}

}  // namespace

TLimiter::TLimiter(int rate, int channels)
    : Width(channels), Ahead(std::max(1, int(std::lround(rate * LimiterLookAheadSeconds)))),
      Release(float(1 - std::exp(-1.0 / (rate * LimiterReleaseSeconds)))), Delayed(size_t(Ahead * channels), 0.0f),
      QueueGain(size_t(Ahead + 1)), QueueFrame(size_t(Ahead + 1)), Gains(size_t(Ahead + 1), 1.0)
{
}

void TLimiter::Process(float* samples, int32_t frames)
{
    const size_t window = Gains.size();
    // Summed afresh each time, so that rounding never builds up over a long run.
    double total = 0;
    for (double g : Gains)
        total += g;
    for (int32_t f = 0; f < frames; f++, Frame++) {
        float* frame = samples + size_t(f) * size_t(Width);
        float peak = 0;
        for (int c = 0; c < Width; c++)
            peak = std::max(peak, std::fabs(frame[c]));
        float need = peak > LimiterCeiling ? LimiterCeiling / peak : 1.0f;

        // The least gain that the frames within the look-ahead need.
        if (QueueSize > 0 && QueueFrame[QueueFront] <= Frame - int64_t(window)) {
            QueueFront = (QueueFront + 1) % window;
            QueueSize--;
        }
        while (QueueSize > 0 && QueueGain[(QueueFront + QueueSize - 1) % window] >= need)
            QueueSize--;
        QueueGain[(QueueFront + QueueSize) % window] = need;
        QueueFrame[(QueueFront + QueueSize) % window] = Frame;
        QueueSize++;
        float least = QueueGain[QueueFront];

        // Falls at once to what is needed, comes back slowly; the average over the window then
        // turns the fall into a slope that reaches each peak's gain by the time the peak goes out.
        Held = std::min(double(least), Held + (1 - Held) * Release);
        size_t slot = Slot % window;
        total += Held - Gains[slot];
        Gains[slot] = Held;
        float gain = float(std::min(1.0, total / double(window)));

        float* delayed = &Delayed[(Slot % size_t(Ahead)) * size_t(Width)];
        for (int c = 0; c < Width; c++) {
            float in = frame[c];
            frame[c] = delayed[c] * gain;
            delayed[c] = in;
        }
        Slot++;
    }
}

TMix::TMix(int rate, int channels)
    : SampleRate(rate), Limiter(rate, channels), Sum(size_t(MixBlock * channels))
{
}

void TMix::Start(int channel, const int16_t* samples, size_t frames)
{
    if (channel < 0 || channel >= AudioChannels)
        return;
    std::lock_guard<std::mutex> hold(Lock);
    Voices[channel] = TVoice{samples, samples ? frames : 0, 0};
}

void TMix::Halt(int channel, const int16_t* samples)
{
    if (channel < 0 || channel >= AudioChannels)
        return;
    std::lock_guard<std::mutex> hold(Lock);
    if (!samples || Voices[channel].Samples == samples)
        Voices[channel] = TVoice();
}

bool TMix::Playing(int channel) const
{
    if (channel < 0 || channel >= AudioChannels)
        return false;
    std::lock_guard<std::mutex> hold(Lock);
    return Voices[channel].Position < Voices[channel].Frames;
}

void TMix::Mix(const int16_t* music, int16_t* out, int32_t frames, float musicLevel)
{
    const float musicScale = MusicGain * musicLevel * SampleScale;
    std::lock_guard<std::mutex> hold(Lock);
    const int width = Limiter.Channels();
    for (int32_t done = 0; done < frames;) {
        const int32_t block = std::min(MixBlock, frames - done);
        const size_t count = size_t(block) * size_t(width);
        const size_t first = size_t(done) * size_t(width);
        if (music) {
            for (size_t i = 0; i < count; i++)
                Sum[i] = float(music[first + i]) * musicScale;
        } else {
            std::fill(Sum.begin(), Sum.begin() + std::ptrdiff_t(count), 0.0f);
        }
        for (TVoice& voice : Voices) {
            if (voice.Position >= voice.Frames)
                continue;
            const size_t take = std::min(size_t(block), voice.Frames - voice.Position);
            const int16_t* from = voice.Samples + voice.Position * size_t(width);
            for (size_t i = 0; i < take * size_t(width); i++)
                Sum[i] += float(from[i]) * (EffectGain * SampleScale);
            voice.Position += take;
        }
        Limiter.Process(Sum.data(), block);
        for (size_t i = 0; i < count; i++) {
            // The limiter keeps the sum under its ceiling; rounding may not wrap it round.
            long v = std::lround(Sum[i] * 32768.0f);
            out[first + i] = int16_t(std::max(-32768L, std::min(32767L, v)));
        }
        done += block;
    }
}

void TMix::Configure(int rate, int channels)
{
    std::lock_guard<std::mutex> hold(Lock);
    if (rate == SampleRate && channels == Limiter.Channels())
        return;
    for (TVoice& voice : Voices)
        voice = TVoice();
    SampleRate = rate;
    Limiter = TLimiter(rate, channels);
    Sum.assign(size_t(MixBlock * channels), 0.0f);
}

int TMix::Rate() const
{
    std::lock_guard<std::mutex> hold(Lock);
    return SampleRate;
}

int TMix::Channels() const
{
    std::lock_guard<std::mutex> hold(Lock);
    return Limiter.Channels();
}

int TMix::Latency() const
{
    std::lock_guard<std::mutex> hold(Lock);
    return Limiter.Delay();
}

TMix& DeviceMix()
{
    // Never destroyed: the audio thread may still call the hook while the program exits.
    static TMix* mix = new TMix(MusicRate, MusicChannels);
    return *mix;
}

void HookDeviceMix(int rate, int channels)
{
    DeviceMix().Configure(rate, channels);
    Mix_HookMusic(MixHook, nullptr);
}
