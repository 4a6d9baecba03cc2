// Fixed-point helpers, the game's random numbers and the character table.
#pragma once
#include <cstdint>

struct TMyPoint {
    int32_t x;
    int32_t y;
};

class TMyMath {
public:
    TMyMath();

    // Refills RandomTable from the game generator seeded with seed.
    void Seed(int32_t seed);
    // 0..n-1 for n in 1..256, read from RandomTable at the shared Index.
    int32_t Random(int32_t n);
    // Unit vector of (x, y) in 1/128 pixel; (0, 0) stays (0, 0).
    TMyPoint Normalize(int32_t x, int32_t y) const;
    // Uniform quadratic B-spline over P[s..s+2]; t has 14 fraction bits, s = t >> 14.
    TMyPoint BSpline(const TMyPoint* P, int32_t t) const;

    uint8_t RandomTable[256];
    // Direction code 0 (none), then 1..8 clockwise from up; 1/128 pixel, y down.
    TMyPoint Dir[9];
    // One read position for the whole program; never reset.
    static uint8_t Index;
};

extern TMyMath MyMath;

// The game's random generator: a 64-bit linear congruential generator.
void GameSeed(uint32_t s);
int32_t GameRandom();
uint64_t GameRandomState();

// Built with LMV_RANDOM_LOG, every draw is written to the standard error as "frame file:line
// value", so that two runs that drift apart can be compared line by line.
#ifdef LMV_RANDOM_LOG
int32_t GameRandomLogged(const char* file, int line);
#define GameRandom() GameRandomLogged(__FILE__, __LINE__)
#endif
// The frame the running screen is in, for that log.
extern int32_t RandomLogFrame;

// Positions, speeds and hit boxes count in 1/128 pixel; whole pixels are written as n * Px.
constexpr int32_t Px = 128;

constexpr double Pi = 3.141592653589793;

// Record fields carry whatever the game wrote into them: sums wrap as 32-bit integers do
// instead of overflowing.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// v shifted right by n as an arithmetic shift does it, toward minus infinity, without shifting a
// negative value; replays depend on that rounding. The result wraps to 32 bits.
inline int32_t FloorShift(int64_t v, int32_t n)
{
    const int64_t d = int64_t(1) << n;
    const int64_t q = v >= 0 ? v / d : -((-v + d - 1) / d);
    return int32_t(uint32_t(uint64_t(q)));
}

// Departs: Toward zero; a value beyond int32 is held at its end instead of being undefined, NaN gives 0.
inline int32_t Trunc32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Departs: The original runtime turned atan2(0, 0) into 0.0 whatever the signs of the zeros.
double Atan2(double y, double x);

constexpr float TwoPi = 6.2831855f;
constexpr float PiDiv8 = 0.3926991f;
constexpr float PiDiv16 = 0.19634955f;

// Face names in code page 932, as the font lookup expects them.
extern const char* const FontProportional;  // "ＭＳ Ｐゴシック"
extern const char* const FontFixed;         // "ＭＳ ゴシック"

constexpr int CharacterCount = 7;

// COLORREF (red in the low byte) to RGB565.
constexpr uint16_t ColorTo565(uint32_t c)
{
    return static_cast<uint16_t>(((c << 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 19) & 0x001F));
}

inline constexpr const char* CharacterId[CharacterCount] = {
    "kestra",
    "tavine",
    "rula",
    "sivo",
    "peline",
    "nuri",
    "fip",
};
inline constexpr uint32_t CharacterColor[CharacterCount] = {
    0x913cff,
    0x2891ff,
    0xff5050,
    0xff32be,
    0x28fae6,
    0xeb96ff,
    0x2828ff,
};
inline constexpr uint16_t CharacterColor565[CharacterCount] = {
    ColorTo565(CharacterColor[0]),
    ColorTo565(CharacterColor[1]),
    ColorTo565(CharacterColor[2]),
    ColorTo565(CharacterColor[3]),
    ColorTo565(CharacterColor[4]),
    ColorTo565(CharacterColor[5]),
    ColorTo565(CharacterColor[6]),
};
inline constexpr uint8_t CharacterMaxHp[CharacterCount] = {4, 3, 3, 3, 3, 3, 2};
