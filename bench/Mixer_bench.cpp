#include "platform/Mixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// A second of the device's mix: the music and every effect channel busy, loud enough that the
// limiter works all the time.
static void BM_MixASecond(benchmark::State& state)
{
    const int rate = 44100, frames = rate;
    std::vector<int16_t> tone(size_t(frames) * 2);
    for (int f = 0; f < frames; f++)
        tone[size_t(f) * 2] = tone[size_t(f) * 2 + 1] = int16_t(20000 * std::sin(f * 0.05));
    std::vector<int16_t> out(tone.size());
    TMix mix(rate, 2);
    for (auto _ : state) {
        for (int channel = 0; channel < AudioChannels; channel++)
            mix.Start(channel, tone.data(), size_t(frames));
        for (int done = 0; done < frames; done += 1024) {
            int n = frames - done < 1024 ? frames - done : 1024;
            mix.Mix(tone.data() + size_t(done) * 2, out.data() + size_t(done) * 2, n);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixASecond)->Unit(benchmark::kMillisecond);

// The limiter alone on a second of stereo that keeps pushing it past its ceiling.
static void BM_LimitASecond(benchmark::State& state)
{
    const int rate = 44100;
    std::vector<float> loud(size_t(rate) * 2);
    for (size_t i = 0; i < loud.size(); i++)
        loud[i] = float(1.5 * std::sin(double(i) * 0.01));
    std::vector<float> samples(loud.size());
    TLimiter limiter(rate, 2);
    for (auto _ : state) {
        samples = loud;
        limiter.Process(samples.data(), rate);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_LimitASecond)->Unit(benchmark::kMillisecond);
