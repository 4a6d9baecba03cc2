/*
 * Supplies the random numbers, direction vectors and curve points the game computes in fixed
 * point. GameSeed sets a 64-bit state that each GameRandom call advances; TMyMath::Seed draws 256
 * values from it into a table, which Random then walks without touching the state.
 */
#include "shell/Mymath.h"

#include <cmath>
#include <cstdio>

#include "platform/Clock.h"

namespace {

uint64_t RandomState = 0;

// The game was built for 32-bit integers that wrap; unsigned arithmetic gives the same bits without UB.
int32_t ToInt32(uint32_t v)
{
    return static_cast<int32_t>(v);
}

}  // namespace

uint8_t TMyMath::Index = 0;

TMyMath MyMath;

void GameSeed(uint32_t s)
{
    // The product wraps at 32 bits, so the upper half of the state starts at zero. Seed 0 gives
    // state 1, and the first draw is then 0x15A = 346.
    RandomState = static_cast<uint32_t>(s * 22695477u + 1u);
}

int32_t RandomLogFrame = 0;

#ifdef LMV_RANDOM_LOG
#undef GameRandom
// With the macro gone, calls below, Seed's refill included, are not logged.
int32_t GameRandom();

int32_t GameRandomLogged(const char* file, int line)
{
    const int32_t value = GameRandom();
    std::fprintf(stderr, "%d %s:%d %d\n", RandomLogFrame, file, line, value);
    return value;
}
#endif

int32_t GameRandom()
{
    RandomState = RandomState * 0x0000015A00004E35ull + 1u;
    return static_cast<int32_t>((RandomState >> 32) & 0x7FFFFFFFu);
}

uint64_t GameRandomState()
{
    return RandomState;
}

double Atan2(double y, double x)
{
    if (y == 0.0 && x == 0.0)
        return 0.0;
    return std::atan2(y, x);
}

// Shift-JIS bytes, written out so the source stays plain ASCII.
const char* const FontProportional = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
const char* const FontFixed = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

TMyMath::TMyMath()
{
    static const TMyPoint dirs[9] = {
        {0, 0},
        {0, -128},
        {90, -90},
        {128, 0},
        {90, 90},
        {0, 128},
        {-90, 90},
        {-128, 0},
        {-90, -90},
    };
    for (int i = 0; i < 9; i++)
        Dir[i] = dirs[i];
    Seed(static_cast<int32_t>(PlatformTicks()));
}

// Index keeps its position, so an equal seed repeats Random's sequence only from an equal Index.
void TMyMath::Seed(int32_t seed)
{
    GameSeed(static_cast<uint32_t>(seed));
    for (int i = 0; i < 256; i++)
        RandomTable[i] = static_cast<uint8_t>(GameRandom() & 0xFF);
}

int32_t TMyMath::Random(int32_t n)
{
    // Wraps from 255 to 0. With n = 10, a table byte of 255 gives 2550 >> 8 = 9.
    Index = static_cast<uint8_t>(Index + 1);
    return ToInt32(static_cast<uint32_t>(n) * RandomTable[Index]) >> 8;
}

TMyPoint TMyMath::Normalize(int32_t x, int32_t y) const
{
    double dx = x, dy = y;
    float len = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    if (len == 0.0f)
        len = 1.0f;
    // Truncates toward zero: (3, 4) has length 5 and gives (76, 102).
    return {static_cast<int32_t>(static_cast<float>(x) / len * 128.0f),
        static_cast<int32_t>(static_cast<float>(y) / len * 128.0f)};
}

TMyPoint TMyMath::BSpline(const TMyPoint* P, int32_t t) const
{
    int32_t s = t >> 14;
    int32_t f = t & 0x3FFF;
    int32_t e = (f * f) >> 14;
    // Weights are in 1/16384: f = 0 gives 8192, 8192, 0, the midpoint of the first two points.
    uint32_t w0 = static_cast<uint32_t>((16384 - 2 * f + e) >> 1);
    uint32_t w1 = static_cast<uint32_t>(f - e + 8192);
    uint32_t w2 = static_cast<uint32_t>(e >> 1);
    const TMyPoint* p = P + s;
    uint32_t x = static_cast<uint32_t>(p[0].x) * w0 + static_cast<uint32_t>(p[1].x) * w1 +
                 static_cast<uint32_t>(p[2].x) * w2 + 8192u;
    uint32_t y = static_cast<uint32_t>(p[0].y) * w0 + static_cast<uint32_t>(p[1].y) * w1 +
                 static_cast<uint32_t>(p[2].y) * w2 + 8192u;
    return {ToInt32(x) >> 14, ToInt32(y) >> 14};
}
