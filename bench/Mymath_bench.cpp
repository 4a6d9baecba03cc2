/*
 * Times four calls of the maths unit one by one, both random generators from a fixed seed and the
 * other two on arguments that change with each pass.
 */
#include "shell/Mymath.h"

#include <benchmark/benchmark.h>

static void BM_GameRandom(benchmark::State& state)
{
    GameSeed(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(GameRandom());
}
BENCHMARK(BM_GameRandom);

static void BM_TableRandom(benchmark::State& state)
{
    MyMath.Seed(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(MyMath.Random(100));
}
BENCHMARK(BM_TableRandom);

static void BM_Normalize(benchmark::State& state)
{
    int32_t x = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MyMath.Normalize(x, 300 - x));
        // Wraps within 0 to 1023, so the second argument stays between 300 and -723.
        x = (x + 7) & 1023;
    }
}
BENCHMARK(BM_Normalize);

static void BM_BSpline(benchmark::State& state)
{
    const TMyPoint P[5] = {{0, 0}, {12800, 3200}, {25600, -6400}, {-3200, 12800}, {0, 0}};
    int32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MyMath.BSpline(P, t));
        // Keeps t from 0 to 49151.
        t = (t + 97) % (3 << 14);
    }
}
BENCHMARK(BM_BSpline);
