/*
 * Tests the stage from its floor picture up to a complete run. RenderFloor is checked alone on
 * pictures in memory whose texels encode their own position. The stage's hooks then run over a
 * world without a display, and over one with a display where drawn pixels or the floor offset
 * matter. In both, groups are reserved before InitStageSprites fills them, and BG is set
 * beforehand when a test needs a certain background. The last test plays the real timetable
 * through the harness and watches each frame from a callback. Templates, player pointers and
 * FloorOffset live outside the fixtures, so tests reset them or measure from their current value.
 */
#include "shell/Mymath.h"
#include "stages/floor/Tsstage2.h"

#include "harness/Harness.h"
#include "platform/Surface.h"
#include "shell/Globals.h"
#include "stages/floor/Enemynovaterm.h"
#include "stages/floor/Enstage2.h"
#include "support/Stagerun.h"
#include "support/Testplayer.h"
#include "support/Worlddisplay.h"
#include "support/Worldtest.h"
#include "world/Eventscript.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string GameDir = LMV_GAME_DIR;

// Rounds down, where plain division rounds towards zero: FloorDiv(-1, 128) is -1, not 0. b must be
// positive.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A picture in memory: each texel holds its column in the low 9 bits and its row (mod 128) above.
struct TPicture {
    // A texel takes whole bytes, so 12 bits are stored in 2. Desc.Bits points into this object's
    // own Pixels, so a picture is used in place and its Pixels are not resized.
    TPicture(int32_t width, int32_t height, uint32_t bits, uint8_t fill = 0)
        : Pixels(size_t(width) * height * ((bits + 7) / 8), fill)
    {
        Desc.Width = width;
        Desc.Height = height;
        Desc.Pitch = width * int32_t((bits + 7) / 8);
        Desc.Format = {bits, 0, 0, 0};
        Desc.Bits = Pixels.data();
    }
    void Encode()
    {
        const int32_t bytes = int32_t((Desc.Format.BitCount + 7) / 8);
        for (int32_t y = 0; y < Desc.Height; y++)
            for (int32_t x = 0; x < Desc.Width; x++) {
                // Both parts together fill exactly 16 bits: column 5 of row 3 becomes 5 + 3 * 512
                // = 1541. An 8-bit texel keeps only the low 8 bits of the column, and a 32-bit one
                // gets three bytes, so its fourth keeps the fill.
                const uint32_t v = uint32_t(x & 511) | uint32_t(y & 127) << 9;
                std::memcpy(&Pixels[size_t(y) * Desc.Pitch + size_t(x) * bytes], &v, size_t(std::min(bytes, 3)));
            }
    }
    uint32_t At(int32_t x, int32_t y) const
    {
        const int32_t bytes = int32_t((Desc.Format.BitCount + 7) / 8);
        // Starts at zero so that the bytes a shallower format does not have read as 0.
        uint32_t v = 0;
        std::memcpy(&v, &Pixels[size_t(y) * Desc.Pitch + size_t(x) * bytes], size_t(bytes));
        return v;
    }
    std::vector<uint8_t> Pixels;
    TSurfaceDesc Desc;
};

// Rows of the 128 x 96 floor: where the 1/128-texel walk starts and how far it steps a pixel
// (row 0: A 128, C 4; row 47: A 6, C 512/6; row 48: A 3, C 16/3; row 95: A 126, C 16/126).
struct TFloorRow {
    // start is in whole texels and step in 1/128 texel, which is why the test multiplies only
    // start by 128.
    int32_t row, start, step;
};
// step is C * 128 and start is 64 - 64 * C, both cut to whole numbers, so pixel 64 lands near
// texel 64 in every row. Row 48 with C = 16/3 gives 682.67, cut to 682, and 64 - 341.33 = -277.33,
// cut to -277.
const TFloorRow FloorRows[] = {{0, -192, 512}, {47, -5397, 10922}, {48, -277, 682}, {95, 55, 16}};

TEST(Tsstage2Floor, RowsWalkTheTextureInFixedPointAndWrapAt512Texels)
{
    TPicture source(512, 384, 16);
    source.Encode();
    // No shift, whole texels, a part of a texel, and an offset so near the 32-bit limit that the
    // sum passes it. A sum wrapped at 2^32 picks the same texel, because 2^32 is a multiple of 512
    // * 128.
    for (int32_t offset : {0, 5 * 128, 100, 2147483647 - 1000}) {
        TPicture floor(128, 96, 16);
        RenderFloor(source.Desc, floor.Desc, offset);
        for (const TFloorRow& r : FloorRows) {
            for (int32_t x = 0; x < 128; x++) {
                // Held in 64 bits so that the expected value is exact even for the largest offset.
                const int64_t acc = int64_t(r.start) * 128 + offset + int64_t(r.step) * x;
                // Rounding down matters left of texel 0: row 0 with offset 100 starts at -24476,
                // which is texel -192, while plain division would give -191. The remainder keeps
                // the sign, so -192 becomes 320 in the next step.
                int64_t texel = FloorDiv(acc, 128) % 512;
                if (texel < 0)
                    texel += 512;
                // Source rows are 4 apart: the picture is four times the floor's height.
                const uint32_t want = uint32_t(texel) | uint32_t((r.row * 4) & 127) << 9;
                ASSERT_EQ(floor.At(x, r.row), want) << "row " << r.row << " x " << x << " offset " << offset;
            }
        }
    }
}

TEST(Tsstage2Floor, DeeperFormatsPickTheSameTexelsAndKeepTheFourthByte)
{
    // Row 0 steps whole texels (C = 4), so every depth shows the same columns there.
    for (uint32_t bits : {8u, 24u, 32u}) {
        TPicture source(512, 384, bits);
        source.Encode();
        TPicture floor(128, 96, bits, 0xAB);
        RenderFloor(source.Desc, floor.Desc, 3 * 128);
        // An 8-bit texel stores only the low 8 bits of its column, so only those can be compared.
        const uint32_t columnMask = bits == 8 ? 0xFF : 511;
        for (int32_t x = 0; x < 128; x++) {
            // Adding 512 keeps the sum positive before the conversion: x = 0 gives 323.
            const uint32_t texel = uint32_t(4 * x - 192 + 3 + 512) & 511;
            EXPECT_EQ(floor.At(x, 0) & columnMask, texel & columnMask) << bits << " x " << x;
            if (bits == 32) {
                // The source's fourth byte is 0, so 0xAB can only be what the floor held before.
                EXPECT_EQ(floor.At(x, 0) >> 24, 0xABu) << x;
            }
        }
    }
}

TEST(Tsstage2Floor, PicturesItCannotReadLeaveTheFloorAsItWas)
{
    struct {
        int32_t width, height;
        uint32_t sourceBits, floorBits;
    } cases[] = {
        {256, 384, 16, 16},  // the 512-texel walk would run past each row
        {8, 8, 16, 16},      // what a missing picture loads as
        {512, 384, 8, 16},   // a source of another depth
        {512, 384, 12, 12},  // no such depth
    };
    for (const auto& c : cases) {
        // The two fills differ, so a single copied texel would show up in the floor.
        TPicture source(c.width, c.height, c.sourceBits, 0x11);
        TPicture floor(128, 96, c.floorBits, 0x5A);
        RenderFloor(source.Desc, floor.Desc, 0);
        bool untouched = true;
        for (uint8_t b : floor.Pixels)
            untouched = untouched && b == 0x5A;
        EXPECT_TRUE(untouched) << c.width << " " << c.sourceBits;
    }
}

// The stage's hooks over a world without a display.
class Tsstage2Test : public TWorldTest {
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        // StageTemplate outlives each test, so entries left by an earlier one are cleared before
        // the new stage fills in its own.
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        Stage.reset(new TSStage2);
        Stage->ReserveGroups();
        // The stage does not reserve group 6 itself; AddPlayer needs it for the player bodies.
        World->AllocGroup(6, 100);
        Stage->InitStageSprites();
    }
    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplLaser = TSpriteData();
        // These point into the fixture's own Player array, which goes away with the test.
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        Stage.reset();
        TWorldTest::TearDown();
    }
    // x and y are in 1/128 px. Players must be added in order, since the count becomes n + 1.
    // CurrentPlayer is left alone, so a test that depends on it sets it itself.
    TTestPlayer& AddPlayer(int n, int32_t x, int32_t y)
    {
        Player[n].PlayerNo = n;
        Player[n].MainSprite = World->CreateSprite(&Player[n].Template[0], 6, x, y);
        Players[n] = &Player[n];
        World->PlayerCount = n + 1;
        return Player[n];
    }
    std::vector<int32_t> Enemies() const
    {
        std::vector<int32_t> found;
        // Starts at 1 because slot 0 stands for no sprite.
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == 3)
                found.push_back(i);
        return found;
    }
    std::unique_ptr<TSStage2> Stage;
    TTestPlayer Player[2];
};

TEST_F(Tsstage2Test, TemplatesAndGroups)
{
    // Full counts also show that setting up the stage with the default background has not created
    // any sprite in these groups.
    EXPECT_EQ(World->FreeCount(0), 1);
    EXPECT_EQ(World->FreeCount(1), 6);
    EXPECT_EQ(World->FreeCount(2), 2);
    EXPECT_EQ(World->FreeCount(3), 80);
    EXPECT_EQ(World->FreeCount(4), 1);
    struct {
        const TSpriteData* t;
        TSpriteBase* behavior;
        // The box is in 1/128 px around the sprite's position: -3072 is 24 px to the left and 2944
        // is 23 px to the right.
        int32_t type, left, top, right, bottom, hp;
    } cases[] = {
        {&TplCard, Stage->Badcard2, 0x8002, -3072, -2560, 2944, 2432, 500},
        {&Stage->TplStop, Stage->Stop, 2, -3072, -2560, 2944, 2432, 4200},
        {&Stage->TplCat2, Stage->Cat2, 2, -5632, -10240, 6528, 10112, 21000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.t->Behavior, c.behavior);
        EXPECT_EQ(c.t->Type, c.type);
        EXPECT_EQ(c.t->HitLeft, c.left);
        EXPECT_EQ(c.t->HitTop, c.top);
        EXPECT_EQ(c.t->HitRight, c.right);
        EXPECT_EQ(c.t->HitBottom, c.bottom);
        EXPECT_EQ(c.t->Hp, c.hp);
    }
    EXPECT_EQ(TplLaser.DrawMode, 11);
    EXPECT_EQ(TplLaser.Type, 0x8010);
    // Image is used as an index into PolyLines below, so the test has to stop here if it is
    // negative.
    ASSERT_GE(TplLaser.Image, 0);
    EXPECT_EQ(World->PolyLines[size_t(TplLaser.Image)].Width, 40);
    EXPECT_EQ(World->PolyLines[size_t(TplLaser.Image)].Color, 0xF0FF64u);
    EXPECT_EQ(Stage->TplFloat.HitBottom, 192);
    EXPECT_EQ(World->ScrollX, -256);
    EXPECT_EQ(Stage->ClearColor, 0xEEB5);
}

TEST_F(Tsstage2Test, SpawnMakesEachKindAsTheTimetableAsks)
{
    AddPlayer(0, 100 * Px, 300 * Px);
    CurrentPlayer = &Player[0];
    // The card starts at (600 px, 0) whatever the entry says; y above 1.5 px picks path B.
    struct {
        int32_t y, work1;
    } cards[] = {{0, 0}, {128, 0}, {192, 0}, {193, 1}, {256, 1}, {300 * Px, 1}};
    for (const auto& c : cards) {
        Stage->Spawn({1, 0, 50 * Px, c.y, 0});
        const std::vector<int32_t> e = Enemies();
        // An assertion rather than an expectation, because e[0] is read next.
        ASSERT_EQ(e.size(), 1u);
        const TSpriteData& card = World->Sprites[e[0]];
        EXPECT_EQ(card.Behavior, Stage->Badcard2);
        EXPECT_EQ(card.X, 600 * Px);
        EXPECT_EQ(card.Y, 0);
        EXPECT_EQ(card.Work1, c.work1) << c.y;
        World->ReleaseSprite(e[0]);
    }

    struct {
        // 32768 is the middle of the screen at 256 px. A cat that starts left of it gets frame 1
        // and walks right at 2 px a frame; from the middle on it gets frame 0 and walks left.
        int32_t x, frame, vx;
    } cats[] = {{32767, 1, 256}, {32768, 0, -256}, {-48 * Px, 1, 256}, {560 * Px, 0, -256}};
    for (const auto& c : cats) {
        Stage->Spawn({5, 0, c.x, 200 * Px, 0});
        const std::vector<int32_t> e = Enemies();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(World->Sprites[e[0]].Frame, c.frame) << c.x;
        EXPECT_EQ(World->Sprites[e[0]].VX, c.vx) << c.x;
        EXPECT_EQ(World->Sprites[e[0]].VY, 0);
        World->ReleaseSprite(e[0]);
    }

    Stage->Spawn({91, 0, 300 * Px, 70 * Px, 0});
    // The sprite of kind 91 takes one of the two slots in group 2. It is left there, so the count
    // at the end of the test must still be 1.
    EXPECT_EQ(World->FreeCount(2), 1);

    // Kinds the stage does not know make nothing.
    for (int32_t kind : {0, 2, 3, 6, 90, 100, -5}) {
        Stage->Spawn({kind, 0, 300 * Px, 200 * Px, 0});
        EXPECT_TRUE(Enemies().empty()) << kind;
    }
    EXPECT_EQ(World->FreeCount(2), 1);
}

TEST_F(Tsstage2Test, StopSignsHeadForTheCreditedBodyEvenWhenBothPlayersAreDown)
{
    AddPlayer(0, 100 * Px, 300 * Px);
    AddPlayer(1, 400 * Px, 50 * Px);
    Player[0].Hp = 0;
    Player[1].Hp = 0;
    struct {
        int current;
        int32_t tx, ty;
    } cases[] = {{0, 100, 300}, {1, 400, 50}};
    for (const auto& c : cases) {
        // Spawn aims at the body of CurrentPlayer, whatever its Hp. From (560, 200) to (100, 300)
        // the direction is (-460, 100), which at 2 px a frame gives a velocity of about (-250,
        // 54).
        CurrentPlayer = &Player[c.current];
        Stage->Spawn({4, 0, 560 * Px, 200 * Px, 0});
        const std::vector<int32_t> e = Enemies();
        ASSERT_EQ(e.size(), 1u);
        const TSpriteData& stop = World->Sprites[e[0]];
        EXPECT_EQ(stop.Behavior, Stage->Stop);
        const double want = std::atan2(double(c.ty - 200), double(c.tx - 560));
        EXPECT_NEAR(std::atan2(double(stop.VY), double(stop.VX)), want, 0.01);
        EXPECT_NEAR(std::hypot(double(stop.VX), double(stop.VY)), 2 * Px, 2);
        World->ReleaseSprite(e[0]);
    }
}

TEST_F(Tsstage2Test, FloatsTakeTheirParallaxFromTheirDepth)
{
    struct {
        int32_t bg, floors, floats;
    } cases[] = {{0, 0, 0}, {1, 0, 6}, {2, 1, 6}};
    for (const auto& c : cases) {
        // SetUp has already reserved the groups once, so the world is emptied before each
        // background is tried. The last case leaves BG 2 in place, and its floats are the ones
        // examined below.
        World->ResetSprites();
        World->ClearPolyLinesAndTexts();
        World->BG = c.bg;
        Stage->ReserveGroups();
        Stage->InitStageSprites();
        EXPECT_EQ(CountGroup(*World, 0), c.floors) << c.bg;
        EXPECT_EQ(CountGroup(*World, 1), c.floats) << c.bg;
    }
    // In extended precision with the double constants: 2 / (0.12 (5 - i) + 0.2) x 128 and
    // (0.12 (5 - i) + 0.4) x 128, truncated.
    std::vector<int32_t> floats;
    for (int32_t i = 1; i < SentinelIndex; i++)
        if (World->SlotUsed[i] && World->SlotGroup[i] == 1)
            floats.push_back(i);
    ASSERT_EQ(floats.size(), 6u);
    // Compared as sets, so it does not matter which slot holds which depth.
    std::set<std::pair<int32_t, int32_t>> want, got;
    for (int32_t i = 0; i < 6; i++) {
        const long double depth = static_cast<long double>(0.12) * (5 - i);
        want.insert({int32_t(2 / (depth + static_cast<long double>(0.2)) * 128),
            int32_t((depth + static_cast<long double>(0.4)) * 128)});
        const TSpriteData& f = World->Sprites[floats[size_t(i)]];
        got.insert({f.Work2, f.Param});
        EXPECT_EQ(f.Behavior, Stage->Cloud);
        EXPECT_EQ(f.DrawMode, 4);
        EXPECT_LT(f.X, 512 * Px);
        EXPECT_LT(f.Y, 192 * Px);
    }
    EXPECT_EQ(got, want);
    // The nearest float, i = 5, shows why the precision matters. The double 0.2 is slightly above
    // 0.2, so in extended precision 2 / 0.2 * 128 stays just under 1280 and is cut to 1279; in
    // plain double the quotient rounds to 10 and the result would be 1280.
    EXPECT_EQ(want.count({1279, 51}), 1u);
    // Alternately turned.
    int32_t turned = 0;
    for (int32_t i : floats)
        turned += World->Sprites[i].Frame;
    EXPECT_EQ(turned, 3);
}

TEST_F(Tsstage2Test, ScrollComesToRestAfterTheBossBodyIsDown)
{
    World->BG = 0;
    Stage->Boss = new TEnemyNovaTerm;
    Stage->Boss->Init();
    AddPlayer(0, 100 * Px, 300 * Px);
    Stage->Boss->Appear(420 * Px, 192 * Px);
    for (int32_t f = 0; f < 10; f++)
        Stage->UpdateBackground();
    EXPECT_EQ(World->ScrollX, -256);
    // Setting Hp alone, without calling Die, is enough to start the scroll towards rest.
    World->Sprites[Stage->Boss->BodySprite].Hp = 0;
    // ScrollX gains 2 a frame and reaches 0 at f = 128. The remaining 12 frames show that it stays
    // there.
    for (int32_t f = 1; f <= 140; f++) {
        Stage->UpdateBackground();
        ASSERT_EQ(World->ScrollX, std::min(-256 + 2 * f, 0)) << f;
    }
}

// The stage over a display, for what it draws.
class Tsstage2DisplayTest : public TWorldDisplayTest {
protected:
    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplLaser = TSpriteData();
        TWorldDisplayTest::TearDown();
    }
    // May be called again on the same stage with another background, since it empties the world
    // first. BG has to be set before InitStageSprites, which creates the floor and floats
    // according to it.
    void Start(TSStage2& stage, int32_t bg)
    {
        World->ResetSprites();
        World->ClearPolyLinesAndTexts();
        World->BG = bg;
        stage.LoadStageGraphics();
        stage.ReserveGroups();
        stage.InitStageSprites();
    }
};

TEST_F(Tsstage2DisplayTest, LightBackgroundsClearTheFrameInTheStageColour)
{
    for (int32_t bg : {0, 1}) {
        TSStage2 stage;
        Start(stage, bg);
        // The frame is blackened first, so the colour found afterwards must come from
        // UpdateBackground. The two pixels are opposite corners of the frame.
        Display->Clear(0);
        stage.UpdateBackground();
        EXPECT_EQ(FramePixel(0, 0), 0xEEB5u) << bg;
        EXPECT_EQ(FramePixel(511, 383), 0xEEB5u) << bg;
    }
}

TEST_F(Tsstage2DisplayTest, FloorOffsetCarriesOverToTheNextRunOfTheStage)
{
    // An odd starting value shows that neither a new stage nor InitStageSprites sets the offset
    // back.
    FloorOffset = 1000;
    {
        TSStage2 stage;
        Start(stage, 2);
        EXPECT_EQ(stage.TplFloor.DrawMode, 4);
        EXPECT_EQ(DDraw->SlotWidth(stage.TplFloor.Image), 128);
        EXPECT_EQ(DDraw->SlotHeight(stage.TplFloor.Image), 96);
        for (int32_t f = 0; f < 5; f++)
            stage.UpdateBackground();
        // Each update adds 128, one texel, so five of them lead from 1000 to 1640. The inner scope
        // then destroys this stage before the next one is built.
        EXPECT_EQ(FloorOffset, 1000 + 5 * 128);
    }
    TSStage2 again;
    Start(again, 2);
    EXPECT_EQ(FloorOffset, 1000 + 5 * 128);
    again.UpdateBackground();
    EXPECT_EQ(FloorOffset, 1000 + 6 * 128);
    // Without the floor the offset stands still.
    Start(again, 1);
    again.UpdateBackground();
    EXPECT_EQ(FloorOffset, 1000 + 6 * 128);
}

// The real timetable and dialogue with a player who does not shoot: every kind of enemy comes
// over the scrolling floor, the computer stops at 420 px for its talk while the timetable stands
// still, and once Shot has gone through the lines the fight starts and the boss fires. Beaten,
// it brings the floor to rest and pulls the player into its screen; Shot then ends the stage.
TEST(Tsstage2Run, StagePlaysThroughItsWavesToTheComputerAndIntoItsScreen)
{
    const std::string timetable = ReadText(GameDir + "/data/enc_Sylvarn.txt");
    ASSERT_FALSE(timetable.empty());
    THarness harness("Sylvarn", timetable, GameDir);
    LinkDialogue(harness, GameDir);
    const int32_t killFrame = 8300;
    const int32_t quietEnd = 8900;
    // Shot pauses after killFrame and returns at quietEnd. In between, the scroll and the capture
    // run without input, and an end of the stage after quietEnd can be put down to Shot.
    const std::string script =
        "1-300 up\n301-700 down\n" + ShotEvery(20, killFrame + 1, 20) + ShotEvery(quietEnd, 10000, 20);
    TInputScript input;
    std::string error;
    ASSERT_TRUE(input.Parse(script, error)) << error;
    THarnessConfig config;
    config.StageNo = 4;
    config.Frames = 10000;
    // Pictures are written only if this variable is set; otherwise look is false for every frame.
    const char* frames = std::getenv("LMV_FRAMES_DIR");
    harness.World->FrameSkip = 2;

    TSStage2 stage;
    std::set<std::string> met;
    TBossWatch watch;
    int32_t lastFrame = 0, lastResult = 0;
    int32_t offsetAtStart = 0, floorFrames = 0, restFrame = 0, capturedFrame = 0;
    bool floorSteady = true;
    harness.Run(config, &stage, input, [&](int32_t frame, int32_t result, TSStageBase& s) {
        TGameObj& w = *harness.World;
        if (frame == 1)
            offsetAtStart = FloorOffset - 128;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            const TSpriteData& r = w.Sprites[i];
            if (!w.SlotUsed[i] || !r.Behavior)
                continue;
            if (r.Behavior == static_cast<TSpriteBase*>(stage.Badcard2))
                met.insert(r.Work1 ? "card B" : "card A");
            if (r.Behavior == static_cast<TSpriteBase*>(stage.Stop))
                met.insert("stop");
            if (r.Behavior == static_cast<TSpriteBase*>(stage.Cat2))
                met.insert(r.Frame ? "cat left" : "cat right");
            if (w.SlotGroup[i] == 2 && r.Behavior == s.Behaviors[10])
                met.insert("secret");
        }
        // As long as the scroll is at full speed, frame n must have moved the floor by exactly n
        // texels. floorSteady never turns true again, so one missed step fails the test.
        if (w.ScrollX == -256) {
            floorFrames++;
            floorSteady = floorSteady && FloorOffset == offsetAtStart + 128 * frame;
        }
        if (watch.Look(frame, w, s, 200000)) {
            EXPECT_EQ(CountGroup(w, 1), 6);
            EXPECT_EQ(CountGroup(w, 0), 1);
        }
        TEnemyBoss& boss = *s.Boss;
        TSpriteData* body = boss.BodySprite ? &w.Sprites[boss.BodySprite] : nullptr;
        // The boss is brought down by hand. Hp goes to 0 because the background scroll watches it,
        // and Die then starts the boss's own ending. If the fight is not on at this frame nothing
        // is killed, and the check of restFrame fails.
        if (frame == killFrame && body && boss.State == 2) {
            body->Hp = 0;
            static_cast<TEnemyBase&>(boss).Die(boss.BodySprite);
        }
        if (frame > killFrame && restFrame == 0 && w.ScrollX == 0)
            restFrame = frame;
        const TSpriteData& player = w.Sprites[harness.Player[0]->MainSprite];
        // 768000 is 6000 px, far outside the 512 px screen, so ordinary movement cannot be
        // mistaken for the capture.
        if (capturedFrame == 0 && harness.Player[0]->State == 4 && player.X == 768000)
            capturedFrame = frame;
        lastFrame = frame;
        lastResult = result;
        // watch is read by reference, so a talk or fight that began in this very frame already
        // counts when the next frame is asked about.
        auto look = [&](int32_t f) {
            return frames && (f % 1000 == 0 || (watch.TalkFrame && f == watch.TalkFrame + 30) ||
                                 (watch.FightFrame &&
                                     (f == watch.FightFrame + 60 || f == watch.FightFrame + 352)) ||
                                 f == killFrame + 150 || f == killFrame + 230);
        };
        if (look(frame))
            harness.WriteShownFrame(std::string(frames) + "/floor_" + std::to_string(frame) + ".png");
        // FrameSkip has to be lowered one frame ahead, because this callback runs after the
        // current frame is finished.
        w.FrameSkip = look(frame + 1) ? 0 : 2;
    });
    for (const char* kind : {"card A", "card B", "stop", "cat left", "cat right", "secret"})
        EXPECT_EQ(met.count(kind), 1u) << kind;
    // One texel a frame while the stage scrolls.
    EXPECT_GT(floorFrames, 7000);
    EXPECT_TRUE(floorSteady);
    ASSERT_GT(watch.TalkFrame, 0);
    EXPECT_TRUE(watch.ClockStood);
    ASSERT_GT(watch.FightFrame, watch.TalkFrame);
    EXPECT_LT(watch.FightFrame - watch.TalkFrame, 240);
    ASSERT_LT(watch.FightFrame, killFrame);
    EXPECT_GT(watch.FiredFrame, 0);
    EXPECT_LE(watch.FiredFrame - watch.FightFrame, 2);
    // 256 / 2 frames to rest.
    EXPECT_EQ(restFrame, killFrame + 128);
    EXPECT_GT(capturedFrame, killFrame);
    EXPECT_LT(capturedFrame, quietEnd);
    EXPECT_EQ(lastResult, 2);
    EXPECT_GT(lastFrame, quietEnd);
    // Ending short of the 10000 frames allowed means the stage finished by itself and did not just
    // run out of time.
    EXPECT_LT(lastFrame, 10000);
}

} // namespace
