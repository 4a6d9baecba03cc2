/*
 * Checks the game's random generator, the lookup-table maths, the angle helper, the font names and
 * the character tables against fixed values. The generator keeps one global state: GameSeed sets
 * it, GameRandom advances it, and TMyMath::Seed draws from it to fill RandomTable, which Random
 * then walks through the static Index. Tests whose results depend on that shared state set it
 * themselves first. Rounding is pinned by example, since truncating, flooring and 32-bit wrapping
 * differ for negative or large input.
 */
#include "shell/Mymath.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

struct RandomCase {
    uint32_t seed;
    int32_t draws[3];
};

// The first draw after GameSeed(1) has bit 63 of the state set, so the mask is exercised.
TEST(GameRandomTest, KnownSequences)
{
    const RandomCase cases[] = {
        {0, {346, 13854878, 1621890440}},
        {1, {1410184549, 672584604, 1915668986}},
        {0xFFFFFFFFu, {737319811, 1903449241, 1408188579}},
    };
    for (const RandomCase& c : cases) {
        GameSeed(c.seed);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(GameRandom(), c.draws[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(GameRandomTest, SeedClearsHighWord)
{
    // Ten draws move the state on, so the checks below would catch anything a new seed left in the
    // upper 32 bits.
    GameSeed(0);
    for (int i = 0; i < 10; i++)
        GameRandom();
    GameSeed(1);
    EXPECT_EQ(GameRandomState(), 22695478u);
    // Both states are the low 32 bits of seed * 22695477 + 1; here 2^32 - 22695476 = 4272271820.
    GameSeed(0xFFFFFFFFu);
    EXPECT_EQ(GameRandomState(), 4272271820u);
}

TEST(MyMathTest, SeedFillsTableFromGenerator)
{
    TMyMath m;
    m.Seed(0);
    // Low bytes of 346, 13854878, 1621890440.
    EXPECT_EQ(m.RandomTable[0], 90);
    EXPECT_EQ(m.RandomTable[1], 158);
    EXPECT_EQ(m.RandomTable[2], 136);

    // Drawing 256 numbers by hand must end in the same state as Seed(0), so Seed leaves the global
    // generator 256 draws further on.
    GameSeed(0);
    for (int i = 0; i < 256; i++)
        GameRandom();
    const uint64_t after256 = GameRandomState();
    m.Seed(0);
    EXPECT_EQ(GameRandomState(), after256);

    // A negative seed is the same bits as an unsigned one.
    m.Seed(-1);
    GameSeed(0xFFFFFFFFu);
    EXPECT_EQ(m.RandomTable[0], GameRandom() & 0xFF);
}

TEST(MyMathTest, SeedIsRepeatableAndSeedsDiffer)
{
    TMyMath a, b;
    a.Seed(12345);
    b.Seed(12345);
    EXPECT_EQ(std::memcmp(a.RandomTable, b.RandomTable, 256), 0);
    b.Seed(12346);
    EXPECT_NE(std::memcmp(a.RandomTable, b.RandomTable, 256), 0);
}

TEST(MyMathTest, RandomScalesTableByte)
{
    TMyMath m;
    m.Seed(0);  // RandomTable[1] == 158
    struct Case {
        int32_t n;
        int32_t expected;
    };
    // Random steps Index before it reads, so Index 0 uses RandomTable[1]. The result is byte * n /
    // 256 rounded down: 158 * 100 / 256 = 61.7 gives 61, but n = -100 gives -62.
    const Case cases[] = {
        {1, 0}, {2, 1}, {100, 61}, {256, 158}, {-100, -62}, {-256, -158}, {0, 0},
    };
    for (const Case& c : cases) {
        TMyMath::Index = 0;
        EXPECT_EQ(m.Random(c.n), c.expected) << "n " << c.n;
        EXPECT_EQ(TMyMath::Index, 1);
    }
}

TEST(MyMathTest, RandomWalksTableAndWraps)
{
    TMyMath m;
    m.Seed(777);
    // From 255 the next step wraps to 0. With n = 256 the scaling cancels out, so Random returns
    // the table byte itself.
    TMyMath::Index = 255;
    EXPECT_EQ(m.Random(256), m.RandomTable[0]);
    EXPECT_EQ(TMyMath::Index, 0);

    TMyMath::Index = 37;
    for (int i = 1; i <= 256; i++)
        EXPECT_EQ(m.Random(256), m.RandomTable[(37 + i) % 256]);
    EXPECT_EQ(TMyMath::Index, 37);
    // n = 1 can only give 0, but each call still uses up a table entry, so 256 calls bring Index
    // back to 37.
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(m.Random(1), 0);
    EXPECT_EQ(TMyMath::Index, 37);
}

TEST(MyMathTest, RandomStaysInRange)
{
    TMyMath m;
    m.Seed(4242);
    for (int32_t n : {1, 2, 3, 7, 100, 255, 256}) {
        // A full round visits each table entry once wherever Index starts, so it needs no reset.
        for (int i = 0; i < 256; i++) {
            int32_t r = m.Random(n);
            EXPECT_GE(r, 0);
            EXPECT_LT(r, n);
        }
    }
}

TEST(MyMathTest, DirMatchesCompass)
{
    EXPECT_EQ(MyMath.Dir[0].x, 0);
    EXPECT_EQ(MyMath.Dir[0].y, 0);
    // Code 1 is (0, -128) and each further code turns by 45 degrees. The cast cuts towards zero:
    // 90.5 becomes 90, and the tiny negative y that cos leaves at code 3 becomes 0, not -1.
    for (int k = 1; k <= 8; k++) {
        double a = (k - 1) * M_PI / 4;
        EXPECT_EQ(MyMath.Dir[k].x, static_cast<int32_t>(std::sin(a) * 128)) << "code " << k;
        EXPECT_EQ(MyMath.Dir[k].y, static_cast<int32_t>(-std::cos(a) * 128)) << "code " << k;
    }
    EXPECT_EQ(MyMath.Dir[2].x, 90);
    EXPECT_EQ(MyMath.Dir[8].y, -90);
}

TEST(MyMathTest, Normalize)
{
    struct Case {
        int32_t x, y, ex, ey;
    };
    // Vectors are scaled to length 128 and each part is cut towards zero: 3 / 5 * 128 = 76.8 gives
    // 76, and -76.8 gives -76. The length of (27, 103437) is about 103437.0035, which rounds to
    // 103437 as a float, so y is exactly 128 and not 127.
    const Case cases[] = {
        {3, 4, 76, 102},
        {-3, -4, -76, -102},
        {1, 1, 90, 90},
        {1000, 1, 127, 0},
        {0, 0, 0, 0},
        {0, 5, 0, 128},
        {-7, 0, -128, 0},
        // Lengths past int range must not overflow.
        {INT32_MAX, INT32_MAX, 90, 90},
        {INT32_MIN, 0, -128, 0},
        // The length is exact in double before it is rounded to float; float squares would miss it.
        {27, 103437, 0, 128},
    };
    for (const Case& c : cases) {
        TMyPoint p = MyMath.Normalize(c.x, c.y);
        EXPECT_EQ(p.x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.ey) << c.x << "," << c.y;
    }
}

TEST(MyMathTest, BSplineAtKnotIsMidpoint)
{
    struct Case {
        TMyPoint p0, p1;
        TMyPoint expected;
    };
    const Case cases[] = {
        {{10, 20}, {30, -40}, {20, -10}},
        {{10, 21}, {0, 0}, {5, 11}},    // halves round up
        {{-10, -21}, {0, 0}, {-5, -10}},  // arithmetic shift: -10.5 goes to -10
    };
    for (const Case& c : cases) {
        // At t = 0 the first two points weigh 8192 each and the third nothing, so its far-off
        // value would show if it were used.
        const TMyPoint P[3] = {c.p0, c.p1, {9999, -9999}};
        TMyPoint r = MyMath.BSpline(P, 0);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
    }
}

TEST(MyMathTest, BSplineMidSegment)
{
    // t = 1.5: s = 1, f = 8192, e = 4096, weights 2048, 12288, 2048.
    // x = (-10*2048 - 3*12288 - 21*2048 + 8192) >> 14 = -92160 >> 14 = -6 (floor of -5.625)
    // y = (7*2048 + 5*12288 + 1*2048 + 8192) >> 14 = 86016 >> 14 = 5
    const TMyPoint P[4] = {{5000, 5000}, {-10, 7}, {-3, 5}, {-21, 1}};
    // The part of t above bit 13 picks the first of the three points, here P[1]; P[0] must have no
    // effect.
    TMyPoint r = MyMath.BSpline(P, (1 << 14) + 8192);
    EXPECT_EQ(r.x, -6);
    EXPECT_EQ(r.y, 5);

    // f = 100: e = 10000 >> 14 = 0 (truncated, not rounded), weights 8092, 8292, 0.
    // x = (100000*8292 + 8192) >> 14 = 829208192 >> 14 = 50610
    // y = (-100000*8092 + 8192) >> 14 = -809191808 >> 14 = -49390
    const TMyPoint Q[3] = {{0, -100000}, {100000, 0}, {0, 0}};
    r = MyMath.BSpline(Q, 100);
    EXPECT_EQ(r.x, 50610);
    EXPECT_EQ(r.y, -49390);
}

TEST(MyMathTest, BSplineConstantPolygonStaysPut)
{
    // Weights sum to 16384 or 16383, so small constant coordinates come back unchanged for every f.
    const TMyPoint P[3] = {{100, -100}, {100, -100}, {100, -100}};
    // When the weights sum to 16383 the rounding term absorbs the shortfall: 100 * 16383 + 8192 =
    // 1646492, and >> 14 gives 100.
    for (int32_t f = 0; f < 16384; f++) {
        TMyPoint r = MyMath.BSpline(P, f);
        ASSERT_EQ(r.x, 100) << "f " << f;
        ASSERT_EQ(r.y, -100) << "f " << f;
    }
}

TEST(MyMathTest, BSplineWrapsLike32BitArithmetic)
{
    // x: 2^18 * 8192 * 2 + 8192 = 2^32 + 8192, wraps to 8192 -> 0.
    // y: 3*2^17 * 16384 = 3*2^31 wraps to -2^31; (-2^31 + 8192) >> 14 = -131072.
    const TMyPoint P[3] = {{1 << 18, 3 << 17}, {1 << 18, 3 << 17}, {0, 0}};
    TMyPoint r = MyMath.BSpline(P, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, -131072);
}

TEST(MyMathTest, Atan2)
{
    // std::atan2 gives 0, -0, pi or -pi for these four sign pairs; Atan2 must give +0 for all of
    // them.
    for (double y : {0.0, -0.0}) {
        for (double x : {0.0, -0.0}) {
            double r = Atan2(y, x);
            EXPECT_EQ(r, 0.0);
            EXPECT_FALSE(std::signbit(r)) << y << "," << x;
        }
    }
    const double ordinary[][2] = {{1, 1}, {1, -1}, {-2, 0.5}, {0.0, -1}, {-0.0, -1}, {3, 0}, {-1e-300, 1}};
    for (const auto& v : ordinary) {
        double r = Atan2(v[0], v[1]);
        double e = std::atan2(v[0], v[1]);
        EXPECT_EQ(r, e) << v[0] << "," << v[1];
        EXPECT_EQ(std::signbit(r), std::signbit(e));
    }
    EXPECT_DOUBLE_EQ(Atan2(1, -1), 3 * M_PI / 4);
}

TEST(MyMathTest, AngleConstants)
{
    EXPECT_EQ(TwoPi, static_cast<float>(2 * M_PI));
    EXPECT_EQ(PiDiv8, static_cast<float>(M_PI / 8));
    EXPECT_EQ(PiDiv16, static_cast<float>(M_PI / 16));
}

// Lets the expected bytes be written as readable UTF-8. A failed conversion, including a result
// over 64 bytes, returns an ASCII marker that shows the reason in the failed comparison.
std::string ToCp932(const char* utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "<no CP932 converter>";
    std::string in = utf8;
    char out[64];
    char* inp = &in[0];
    size_t inLeft = in.size();
    char* outp = out;
    size_t outLeft = sizeof out;
    size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        return "<conversion failed>";
    return std::string(out, outp);
}

TEST(MyMathTest, FontNamesAreCp932)
{
    EXPECT_EQ(std::string(FontProportional), ToCp932("ＭＳ Ｐゴシック"));
    EXPECT_EQ(std::string(FontFixed), ToCp932("ＭＳ ゴシック"));
}

TEST(CharacterTableTest, Entries)
{
    const char* ids[] = {"kestra", "tavine", "rula", "sivo", "peline", "nuri", "fip"};
    const uint32_t colors[] = {0x913cff, 0x2891ff, 0xff5050, 0xff32be, 0x28fae6, 0xeb96ff, 0x2828ff};
    // Each entry is the colour of the same index packed to 565: 0x913cff has red 0xff, green 0x3c
    // and blue 0x91, so 31 << 11 | 15 << 5 | 18 = 0xf9f2.
    const uint16_t colors565[] = {0xf9f2, 0xfc85, 0x529f, 0xb99f, 0xe7c5, 0xfcbd, 0xf945};
    const uint8_t hp[] = {4, 3, 3, 3, 3, 3, 2};
    // The arrays above hold seven entries; a larger CharacterCount would make the loop read past
    // them.
    static_assert(CharacterCount == 7, "seven characters");
    for (int i = 0; i < CharacterCount; i++) {
        EXPECT_STREQ(CharacterId[i], ids[i]);
        EXPECT_EQ(CharacterColor[i], colors[i]) << i;
        EXPECT_EQ(CharacterColor565[i], colors565[i]) << i;
        EXPECT_EQ(CharacterMaxHp[i], hp[i]) << i;
    }
}

TEST(CharacterTableTest, ColorTo565Channels)
{
    // COLORREF keeps red in the low byte; 565 puts red on top.
    EXPECT_EQ(ColorTo565(0x0000FF), 0xF800);
    EXPECT_EQ(ColorTo565(0x00FF00), 0x07E0);
    EXPECT_EQ(ColorTo565(0xFF0000), 0x001F);
    EXPECT_EQ(ColorTo565(0xFFFFFF), 0xFFFF);
    EXPECT_EQ(ColorTo565(0x000000), 0x0000);
    // Low bits of each channel are dropped, not rounded.
    EXPECT_EQ(ColorTo565(0x030307), 0x0000);
}

}  // namespace
