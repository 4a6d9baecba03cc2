#include "stages/tunnel/Enclockorb.h"

#include "stages/tunnel/Clockworld.h"

#include <cmath>
#include <vector>

namespace {

class EnclockorbTest : public TClockWorldTest {
protected:
    void SetUp() override
    {
        TClockWorldTest::SetUp();
        AddPlayer(0, 1, 100, 192);
        MakeClock();
    }

    // An orb flying from (x, y) px to the slot, as the scripts make them.
    int32_t SlotOrb(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t mode, int32_t life)
    {
        const int32_t i = World->CreateSprite(&Boss->TplOrb, 3, x * Px, y * Px);
        TSpriteData& o = World->Sprites[i];
        o.DrawMode = 4;
        o.Param = 51;
        o.Type = 0x8000;
        o.Work1 = mode;
        o.Work2 = OrbSlot(sx, sy);
        o.Work3 = life;
        return i;
    }

    int32_t Beam(int32_t parent, int32_t width, int32_t line = 0)
    {
        const int32_t i = World->CreateSprite(&Boss->TplLaser, 25, 0, 0);
        TSpriteData& b = World->Sprites[i];
        b.Image += line;
        b.Work3 = parent;
        b.Work4 = width;
        b.Work1 = World->SlotSerial[parent];
        return i;
    }

    // A parent that stands still: a bare record with a lifetime.
    int32_t Parent(int32_t life)
    {
        TSpriteData p;
        p.Work3 = life;
        return World->CreateSprite(&p, 3, 200 * Px, 100 * Px);
    }
};

TEST_F(EnclockorbTest, OrbLeavesWhenItsLifetimeIsOverWhenEverItArrived)
{
    // The slot is up and right of the centre, so the drift away from it shows on both axes.
    const int32_t starts[][2] = {{400, 300}, {400, 260}, {300, 200}, {256, 192}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s[0] * 1000 + s[1]);
        const int32_t i = SlotOrb(s[0], s[1], 400, 300, OrbHold, 300);
        TSpriteData& o = World->Sprites[i];
        int arrived = -1, drift = -1;
        for (int life = 0; life < 320 && drift < 0; life++) {
            Frame();
            if (arrived < 0 && o.DrawMode == 2)
                arrived = life;
            if (o.VX != 0 || o.VY != 0)
                drift = life;
        }
        EXPECT_GE(arrived, 0);
        EXPECT_EQ(o.Type, 0x8002);
        EXPECT_EQ(drift, 301);
        EXPECT_GT(o.VX, 0);
        EXPECT_GT(o.VY, 0);
        World->ReleaseSprite(i);
    }
}

TEST_F(EnclockorbTest, OrbFliesSmallAtTwoAndAHalfPixelsAndGrowsInThirteenFrames)
{
    const int32_t i = SlotOrb(100, 300, 300, 300, OrbHold, 1000);
    TSpriteData& o = World->Sprites[i];
    Frame();
    EXPECT_EQ(o.X, 100 * Px + 320);
    EXPECT_EQ(o.Type, 0x8000);
    // 200 px: 79 steps of 2.5 px leave 2.5 px, and the 80th frame lands and grows the first of
    // the 13 steps from 51 to 128.
    for (int f = 2; f <= 80; f++)
        Frame();
    EXPECT_EQ(o.X, 300 * Px);
    EXPECT_EQ(o.Param, 57);
    for (int f = 81; f <= 91; f++)
        Frame();
    EXPECT_EQ(o.DrawMode, 4);
    Frame();
    EXPECT_EQ(o.DrawMode, 2);
    EXPECT_EQ(o.Param, 51 + 13 * 6);
}

TEST_F(EnclockorbTest, FiringOrbAimsOnceForThreeVolleysEveryHundredTwentyFrames)
{
    const int32_t i = SlotOrb(300, 100, 300, 100, OrbFire, 10000);
    TSpriteData& o = World->Sprites[i];
    int grown = -1;
    for (int f = 0; f < 20 && grown < 0; f++) {
        Frame();
        if (o.DrawMode == 2)
            grown = f;
    }
    ASSERT_GE(grown, 0);
    // Ages after growing: the record was reset to 0 on that frame.
    std::vector<int> volleys;
    TSpriteData first;
    for (int age = 1; age <= 200; age++) {
        if (age == 62)
            BodyOf(0).Y = 300 * Px;   // moved between volleys of a fan
        const int before = Count(25, 'C');
        Frame();
        const int n = Count(25, 'C') - before;
        if (n > 0) {
            EXPECT_EQ(n, 3);
            volleys.push_back(age);
        }
        if (age == 60) {
            for (int32_t k = 1; k < SentinelIndex; k++)
                if (World->Sprites[k].Work2 == 'C')
                    first = World->Sprites[k];
        }
        if (age == 63) {
            // The last bullet of the newest volley keeps the first volley's course.
            TSpriteData last;
            for (int32_t k = 1; k < SentinelIndex; k++)
                if (World->Sprites[k].Work2 == 'C' && World->Sprites[k].Age == 1)
                    last = World->Sprites[k];
            EXPECT_EQ(last.VX, first.VX);
            EXPECT_EQ(last.VY, first.VY);
        }
    }
    EXPECT_EQ(volleys, (std::vector<int>{60, 63, 66, 180, 183, 186}));
}

TEST_F(EnclockorbTest, BouncerStopsNearEachSideFiresItsRingAndTurnsBack)
{
    // From 300 px it has time to stop at both sides before it is 400 frames old.
    TSpriteData* o = &World->Sprites[World->CreateSprite(&Boss->TplOrb, 4, 300 * Px, 192 * Px)];
    o->VX = -230;
    o->Work1 = OrbBounce;
    std::vector<int> stops, rings, turns;
    std::vector<int32_t> speeds;
    for (int f = 0; f < 700; f++) {
        const int32_t vx = o->VX;
        const int before = Count(25, 'A');
        Frame();
        if (o->DrawMode == 0)
            break;
        if (vx != 0 && o->VX == 0) {
            stops.push_back(f);
            if (stops.size() == 1) {
                EXPECT_LT(o->X, 100 * Px);
            } else if (stops.size() == 2) {
                EXPECT_GT(o->X, 412 * Px);
            }
        }
        if (Count(25, 'A') - before == 12)
            rings.push_back(f);
        if (vx == 0 && o->VX != 0) {
            turns.push_back(f);
            speeds.push_back(o->VX);
        }
    }
    ASSERT_EQ(stops.size(), 2u);
    ASSERT_EQ(rings.size(), stops.size());
    ASSERT_EQ(turns.size(), stops.size());
    for (size_t k = 0; k < stops.size(); k++) {
        EXPECT_EQ(rings[k], stops[k] + 19);
        EXPECT_EQ(turns[k], stops[k] + 39);
        EXPECT_LT(stops[k], 400);
    }
    // 1.6 px a frame back toward the centre.
    EXPECT_EQ(speeds, (std::vector<int32_t>{204, -204}));
    // Past 400 frames it no longer stops: it leaves the frame and is removed.
    EXPECT_EQ(o->DrawMode, 0);
}

TEST_F(EnclockorbTest, BeamBecomesHarmfulNearFullWidthEvenOnItsHiddenFrames)
{
    struct TCase {
        int32_t width, harmfulAge;
    };
    // Width Age * w / 30, harmful above w - 2.
    const TCase cases[] = {{30, 29}, {10, 27}, {8, 27}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.width);
        const int32_t p = Parent(10000);
        const int32_t b = Beam(p, c.width);
        TSpriteData& beam = World->Sprites[b];
        int harmful = -1;
        for (int age = 0; age < 40; age++) {
            EXPECT_EQ(beam.Age, age);
            Frame();
            if (harmful < 0 && beam.Type == 0x8010)
                harmful = age;
            EXPECT_EQ(beam.DrawMode, (age & 3) == 0 ? 1 : 11);
        }
        EXPECT_EQ(harmful, c.harmfulAge);
        EXPECT_EQ(World->PolyLines[size_t(beam.Image)].Width, c.width);
        World->ReleaseSprite(b);
        World->ReleaseSprite(p);
    }
}

TEST_F(EnclockorbTest, BeamFollowsItsParentAndPointsAlongItsDirection)
{
    const int32_t p = Parent(10000);
    World->Sprites[p].Work4 = 201;   // about pi / 2: straight down
    const int32_t b = Beam(p, 10);
    const int32_t g = Beam(p, 8, 1);
    World->Sprites[g].Work2 = BeamGrowColor;
    for (int f = 0; f < 5; f++)
        Frame();
    const TPolyLine& line = World->PolyLines[size_t(World->Sprites[b].Image)];
    EXPECT_EQ(World->Sprites[b].X, 200 * Px);
    EXPECT_EQ(line.Points[0].x, 200);
    EXPECT_EQ(line.Points[0].y, 100);
    EXPECT_NEAR(line.Points[1].x, 200, 1);
    EXPECT_EQ(line.Points[1].y, 100 + 639);   // cos(201 / 128) * 640 cut to whole pixels
    // The orb beam grows 2 px a frame; on frame 4 of its life it is 8 px long.
    const TPolyLine& grow = World->PolyLines[size_t(World->Sprites[g].Image)];
    EXPECT_EQ(grow.Points[1].y, 100 + 7);
    // The colour alternates with the age.
    EXPECT_EQ(grow.Color, 0xFFFFFFFFu);
    Frame();
    EXPECT_EQ(grow.Color, uint32_t(BeamGrowColor));
}

TEST_F(EnclockorbTest, BeamEndsWithItsParent)
{
    for (bool shot : {false, true}) {
        SCOPED_TRACE(shot);
        const int32_t p = Parent(shot ? 10000 : 50);
        const int32_t b = Beam(p, 20);
        TSpriteData& beam = World->Sprites[b];
        for (int f = 0; f <= 40; f++)
            Frame();
        ASSERT_NE(World->SlotSerial[b], 0);
        if (shot) {
            // The parent goes and its slot is reused at once: the serial tells.
            World->ReleaseSprite(p);
            TSpriteData other;
            ASSERT_EQ(World->CreateSprite(&other, 3, 0, 0), p);
            Frame();
            EXPECT_EQ(World->SlotSerial[b], 0);
        } else {
            // Closing over the parent's last 20 frames: at parent Age 40, 10 frames left.
            EXPECT_EQ(World->PolyLines[size_t(beam.Image)].Width, 10);
            for (int f = 41; f <= 50; f++)
                Frame();
            EXPECT_NE(World->SlotSerial[b], 0);
            Frame();
            EXPECT_EQ(World->SlotSerial[b], 0);
        }
        World->ReleaseSprite(p);
    }
}

TEST_F(EnclockorbTest, BeamOnAFlyingOrbIsHiddenHarmlessAndDoesNotAge)
{
    const int32_t o = SlotOrb(100, 300, 400, 300, OrbHold, 1000);
    const int32_t b = Beam(o, 8, 1);
    for (int f = 0; f < 30; f++) {
        Frame();
        EXPECT_EQ(World->Sprites[b].DrawMode, 1);
        EXPECT_EQ(World->Sprites[b].Type, 0x8000);
        EXPECT_LE(World->Sprites[b].Age, 1);
    }
}

TEST_F(EnclockorbTest, ShotOrbPaysTenAndIsRemoved)
{
    struct TCase {
        int32_t mode;
        int revenge;   // Expert: the small death's revenge bullet
    };
    const TCase cases[] = {{OrbPlain, 0}, {OrbBounce, 1}, {OrbFire, 1}};
    TSpriteData km;
    km.Work2 = 'K';
    TplShotKM = km;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const int32_t o = World->CreateSprite(&Boss->TplOrb, 4, 300 * Px, 200 * Px);
        World->Sprites[o].Work1 = c.mode;
        TSpriteData shot;
        shot.Hp = 300;
        shot.HitRight = 8000;
        const int32_t s = World->CreateSprite(&shot, 25, 300 * Px, 200 * Px);
        const int32_t score = Player[0].Score;
        const int kms = Count(25, 'K');
        Boss->OrbBehavior->OnHit(o, s);
        EXPECT_EQ(World->SlotSerial[o], 0);
        EXPECT_EQ(Player[0].Score, score + 10);
        EXPECT_EQ(Count(25, 'K') - kms, c.revenge);
        World->ReleaseSprite(s);
    }
}

} // namespace
