#include "platform/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const int Rate = 44100;
const int Width = 2;
// -2 dBFS, the most the mix ever writes, and a step of rounding over it.
const int Ceiling = int(32768 * std::pow(10.0, -2.0 / 20)) + 1;

std::vector<int16_t> Sine(double dbfs, double hz, int frames)
{
    std::vector<int16_t> samples(size_t(frames) * Width);
    const double amplitude = 32767 * std::pow(10.0, dbfs / 20);
    for (int f = 0; f < frames; f++)
        for (int c = 0; c < Width; c++)
            samples[size_t(f) * Width + size_t(c)] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * f / Rate)));
    return samples;
}

// Full scale, flipping sign every few frames: the hardest thing to hold down.
std::vector<int16_t> Square(int frames, int period, int phase)
{
    std::vector<int16_t> samples(size_t(frames) * Width);
    for (int f = 0; f < frames; f++)
        for (int c = 0; c < Width; c++)
            samples[size_t(f) * Width + size_t(c)] = ((f + phase) / period) % 2 ? 32767 : -32768;
    return samples;
}

int Peak(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); i++)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

// Mixes frames frames of the music (or silence) in the mixer's own 1024-frame periods.
std::vector<int16_t> MixFor(TMix& mix, const std::vector<int16_t>* music, int frames)
{
    std::vector<int16_t> out(size_t(frames) * Width);
    for (int done = 0; done < frames; done += 1024) {
        int n = std::min(1024, frames - done);
        mix.Mix(music ? music->data() + size_t(done) * Width : nullptr, out.data() + size_t(done) * Width, n);
    }
    return out;
}

} // namespace

TEST(MixTest, NoCombinationOfChannelsAndMusicPassesTheCeiling)
{
    // Every slot and the music at full scale at once, in and out of phase with each other.
    const int frames = Rate / 2;
    struct Case {
        int period;
        bool music;
    };
    for (const Case& c : {Case{1, true}, Case{7, true}, Case{50, false}, Case{441, true}}) {
        TMix mix;
        std::vector<std::vector<int16_t>> sounds;
        for (int channel = 0; channel < AudioChannels; channel++)
            sounds.push_back(Square(frames, c.period, channel % 3 == 0 ? c.period : 0));
        for (int channel = 0; channel < AudioChannels; channel++)
            mix.Start(channel, sounds[size_t(channel)].data(), size_t(frames));
        std::vector<int16_t> music = Square(frames, c.period, 0);
        std::vector<int16_t> out = MixFor(mix, c.music ? &music : nullptr, frames);
        EXPECT_LE(Peak(out), Ceiling) << c.period;
        // Held down, not silenced.
        EXPECT_GT(Peak(out, out.size() / 2), Ceiling * 9 / 10) << c.period;
    }
}

TEST(MixTest, QuietSoundPassesUnchangedOnlyLater)
{
    TMix mix;
    // Within 5 ms, the period of the device unchanged.
    EXPECT_GT(mix.Latency(), 0);
    EXPECT_LE(mix.Latency() * 1000.0 / Rate, 5.0);

    const int frames = 8192;
    std::vector<int16_t> music = Sine(-12, 440, frames);
    std::vector<int16_t> effect = Sine(-12, 1000, frames);
    mix.Start(4, effect.data(), size_t(frames));
    std::vector<int16_t> out = MixFor(mix, &music, frames);
    const size_t delay = size_t(mix.Latency()) * Width;
    for (size_t i = 0; i < delay; i++)
        ASSERT_EQ(out[i], 0) << i;
    for (size_t i = delay; i < out.size(); i++) {
        float expected = MusicGain * music[i - delay] + EffectGain * effect[i - delay];
        ASSERT_NEAR(out[i], expected, 1.0) << i;
    }
}

TEST(MixTest, GainComesBackAfterALoudPassage)
{
    TMix mix;
    const int loud = Rate / 4, quiet = Rate;
    std::vector<int16_t> music = Square(loud, 20, 0);
    std::vector<int16_t> after = Sine(-12, 440, quiet);
    music.insert(music.end(), after.begin(), after.end());
    std::vector<int16_t> out = MixFor(mix, &music, loud + quiet);
    EXPECT_LE(Peak(out), Ceiling);
    // Half a second on, the quiet part is back to its own level.
    const size_t from = size_t(loud + Rate / 2) * Width;
    EXPECT_NEAR(Peak(out, from), MusicGain * Peak(after), 2.0);
}

TEST(MixTest, ChannelsPlayOnceAndStartOver)
{
    TMix mix;
    std::vector<int16_t> a = Sine(-6, 500, 3000), b = Sine(-6, 700, 3000);
    mix.Start(0, a.data(), 3000);
    EXPECT_TRUE(mix.Playing(0));
    MixFor(mix, nullptr, 2000);
    // Halting for other samples leaves the channel alone; a new start cuts off the old.
    mix.Halt(0, b.data());
    EXPECT_TRUE(mix.Playing(0));
    mix.Start(0, a.data(), 3000);
    MixFor(mix, nullptr, 2000);
    EXPECT_TRUE(mix.Playing(0));
    MixFor(mix, nullptr, 1000);
    EXPECT_FALSE(mix.Playing(0));
    // Once it ended, only the music and the limiter's delay sound.
    std::vector<int16_t> silent = MixFor(mix, nullptr, 1024);
    EXPECT_EQ(Peak(silent, size_t(mix.Latency()) * Width), 0);

    mix.Start(1, b.data(), 3000);
    mix.Halt(1, b.data());
    EXPECT_FALSE(mix.Playing(1));
    mix.Start(2, b.data(), 3000);
    mix.Halt(2);
    EXPECT_FALSE(mix.Playing(2));
    // Channels out of range are no channel.
    mix.Start(AudioChannels, a.data(), 3000);
    mix.Start(-1, a.data(), 3000);
    EXPECT_FALSE(mix.Playing(AudioChannels));
    EXPECT_EQ(Peak(MixFor(mix, nullptr, 2048)), 0);
}
