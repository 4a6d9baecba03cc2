/*
 * Drives shared sprite behaviours one Move at a time or in whole frames, and checks the integer
 * state they leave in the world's records. Positions and velocities are in 1/128 pixel, so 3.5 px
 * per frame is 448, and expected values are cut toward zero. A test creates a record, sets its
 * work fields, runs Move, then inspects the record and the slots used or freed in its group.
 * Behaviour objects hold the code while the records hold the state, so one object serves many
 * records. Templates, player pointers and the game random state are shared with the code under
 * test, so SetUp and TearDown must bracket each test.
 */
#include "world/Sharedsprites.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The fixture owns the behaviours that templates and records point to, so a test can tell who made
// a record by comparing its Behavior with a member's address.
class SharedspritesTest : public TWorldTest {
protected:
    // The base SetUp has to run first because the group allocation below needs World.
    void SetUp() override
    {
        TWorldTest::SetUp();
        // The stage's order: every group's records follow those of the groups before it.
        World->AllocGroup(3, 80);
        World->AllocGroup(6, 100);
        // Tests compare FreeCount(24) with 100 outright, so changing this size breaks those
        // expectations.
        World->AllocGroup(24, 100);
        World->AllocGroup(25, 380);

        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        // Param 256 falling by 8 per move gives a fade of 32 moves. The homing shot test expects
        // these same values in the trail it leaves.
        TplParticle.Behavior = &Particle;
        TplParticle.DrawMode = 8;
        TplParticle.Param = 256;
        TplParticle.Work4 = -8;
        TplShotA.Behavior = &ShotA;
        TplShotA.Type = 0x8004;
        TplShotB.Behavior = &ShotB;
        TplShotB.Type = 0x8004;
        TplShotExp.Behavior = &Exp;
        TplShotExp.Type = 0x8000;
        // Tests of the bursting shot replace this count right after creation: -1 selects bursting
        // on leaving the frame, a small positive number is a fuse that runs down by one per move.
        TplShotExp.Hp = 60;
        TplTrail.DrawMode = 8;
        TplTrail.Param = 256;
    }

    // The player pointers refer to members of this fixture, so they are cleared before it is
    // destroyed; otherwise the next test would start with dangling players.
    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    // Takes whole pixels and returns the record's index. Index 0 stands for no record, which is
    // why the scans in this fixture start at 1.
    int32_t Make(TSpriteBase* behavior, int32_t group, int32_t xPx, int32_t yPx)
    {
        TSpriteData t;
        t.Behavior = behavior;
        return World->CreateSprite(&t, group, xPx * Px, yPx * Px);
    }

    // One frame as the stage runs it: every behaviour, then the draw pass.
    void Frame()
    {
        // Move runs before the draw pass ages the record, so a Move in the first frame sees age 0.
        // A record created by a Move at a higher index still gets its own Move in the same pass.
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->Sprites[i].Behavior)
                World->Sprites[i].Behavior->Move(i);
        }
        World->DrawSprites();
    }

    // One record alone, moved and aged the way the draw pass does it.
    void Step(int32_t i)
    {
        // Other records stay untouched, so bullets spawned by this Move keep their starting
        // position and velocity for the test to read.
        TSpriteData& s = World->Sprites[i];
        s.Behavior->Move(i);
        if (s.DrawMode != 0) {
            s.X += s.VX;
            s.Y += s.VY;
            s.Age++;
        }
    }

    bool Alive(int32_t i) const { return World->SlotUsed[i] != 0; }

    // Returns indices in a separate vector, so callers can release the records while looping over
    // the result.
    std::vector<int32_t> Live(int32_t group) const
    {
        std::vector<int32_t> found;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->SlotGroup[i] == group)
                found.push_back(i);
        }
        return found;
    }

    // The first player added also becomes CurrentPlayer, and a later one leaves that choice alone.
    // The player's position is that of a MainSprite record without behaviour, so it stays where
    // the test puts it.
    TPlayerBase& AddPlayer(int n, int32_t xPx, int32_t yPx)
    {
        TPlayerBase& p = Player[n];
        p.PlayerNo = n;
        p.MainSprite = Make(nullptr, 6, xPx, yPx);
        Players[n] = &p;
        if (!CurrentPlayer)
            CurrentPlayer = &p;
        return p;
    }

    TSprParticle Particle;
    TSprEnShotA ShotA;
    TSprEnShotB ShotB;
    TSprEnShotExp Exp;
    TTestPlayer Player[2];
};

// Covers both the slowdown and the fade. Velocity is scaled by 0.96 per move: -999 gives -959.04,
// stored as -959.
TEST_F(SharedspritesTest, ParticleFadesOutOnItsThirtyThirdMove)
{
    int32_t i = Make(&Particle, 24, 100, 100);
    TSpriteData& s = World->Sprites[i];
    s.Param = 256;
    s.Work4 = -8;
    s.VX = 1000;
    s.VY = -999;

    Frame();
    // Slowing down truncates toward zero on both sides.
    EXPECT_EQ(s.VX, 960);
    EXPECT_EQ(s.VY, -959);

    for (int n = 2; n <= 32; n++)
        Frame();
    // 256 - 32 x 8 is exactly 0, and the record is still held at that point. The release comes on
    // the next move, which finds the brightness used up.
    ASSERT_TRUE(Alive(i));
    EXPECT_EQ(s.Param, 0);
    Frame();
    EXPECT_FALSE(Alive(i));
    EXPECT_EQ(World->FreeCount(24), 100);
}

TEST_F(SharedspritesTest, RingParticleTurnsEveryFourthFrameThenEveryFrame)
{
    TSprParticleO ring;
    int32_t i = Make(&ring, 24, 100, 100);
    TSpriteData& s = World->Sprites[i];
    // A large brightness keeps the fade from ending the record during the 31 frames checked here.
    s.Param = 1000;
    s.Work4 = -5;
    s.VX = -100;

    // Frame after the move at ages 0..27: steps at 0, 4, ..., 20, then every age from 21, wrapping at 16.
    const int32_t expected[28] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 7, 8, 9,
        10, 11, 12, 13};
    for (int32_t age = 0; age < 28; age++) {
        Frame();
        EXPECT_EQ(s.Frame, expected[age]) << age;
        if (age == 1) {
            EXPECT_EQ(s.VX, -90);  // -95, then -90.25 toward zero
        }
    }
    // Ages 28, 29 and 30 take the picture from 13 through 14 and 15 to 16, which becomes 0.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(s.Frame, 0);  // 16 wraps
    EXPECT_EQ(s.Param, 1000 - 31 * 5);
}

TEST_F(SharedspritesTest, ShotKMShowsEachPictureThenItsUpsideDownCopy)
{
    TSprEnShotKM km;
    int32_t i = Make(&km, 25, 100, 100);
    // Each picture lasts two ages. With step = age / 2 the values follow (step % 4) x 2 + step /
    // 4: age 10 is step 5, giving 1 x 2 + 1 = 3.
    const int32_t expected[16] = {0, 0, 2, 2, 4, 4, 6, 6, 1, 1, 3, 3, 5, 5, 7, 7};
    for (int32_t age = 0; age < 16; age++) {
        Frame();
        EXPECT_EQ(World->Sprites[i].Frame, expected[age]) << age;
    }
}

TEST_F(SharedspritesTest, PlainBulletsAreReleasedOffScreenOnly)
{
    TSprEnShotC shotC;
    TSprEnShotKM shotKM;
    TSpriteBase* kinds[] = {&ShotA, &ShotB, &shotC, &shotKM};
    for (TSpriteBase* kind : kinds) {
        // Pixel 511 is the last column inside the frame and -1 the first one outside on the left.
        // Neither record has a velocity, so the starting position alone decides.
        int32_t inside = Make(kind, 25, 511, 1);
        int32_t outside = Make(kind, 25, -1, 200);
        Frame();
        EXPECT_TRUE(Alive(inside));
        EXPECT_FALSE(Alive(outside));
        // The survivor is released because the next Frame would move it again along with the next
        // kind's records.
        World->ReleaseSprite(inside);
    }
}

TEST_F(SharedspritesTest, SeedFliesAtFivePixelsTowardItsTarget)
{
    TSprSeed seed;
    int32_t target = Make(nullptr, 6, 400, 450);
    int32_t i = Make(&seed, 6, 100, 50);
    World->Sprites[i].Work3 = target;

    // A scroll is set on purpose: if the seed drifted while flying, X would end 256 units further
    // left than the value checked below.
    World->ScrollX = -256;
    Frame();
    // normalize(38400, 51200) = (76, 102), times 5.
    EXPECT_EQ(World->Sprites[i].VX, 380);
    EXPECT_EQ(World->Sprites[i].VY, 510);
    // A flying crystal does not drift with the background.
    EXPECT_EQ(World->Sprites[i].X, 100 * Px + 380);
}

TEST_F(SharedspritesTest, SeedWithoutTargetDriftsAndLeavesOnlyOnTheLeft)
{
    TSprSeed seed;
    struct Case {
        int32_t x;  // 1/128 px before the move
        bool released;
    };
    // The test is on whole pixels after the scroll. 3 px - 1 unit becomes 127 units, which is
    // pixel 0 and released, while 3 px becomes 128 units, pixel 1, and stays.
    const Case cases[] = {
        {3 * Px, false},       // 1 px after the scroll: still on screen
        {3 * Px - 1, true},    // within pixel 0 after the scroll: gone
        {600 * Px, false},     // right of the frame: still to scroll in
        {514 * Px + 1, false}, // 512 px + 1 after the scroll: right of the frame as well
    };
    World->ScrollX = -2 * Px;
    World->ScrollY = Px;
    for (const Case& c : cases) {
        TSpriteData t;
        t.Behavior = &seed;
        int32_t i = World->CreateSprite(&t, 6, c.x, 100 * Px);
        seed.Move(i);
        EXPECT_EQ(!Alive(i), c.released) << c.x;
        if (Alive(i)) {
            EXPECT_EQ(World->Sprites[i].X, c.x - 2 * Px);
            EXPECT_EQ(World->Sprites[i].Y, 101 * Px);
        }
        World->ReleaseSprite(i);
    }
}

// Both outcomes use the same push of 573. Keeping course adds it along the present heading, 494 +
// 573 = 1067 after truncating the sum; steering adds it toward the target, leaving 494 across and
// 573 down. The ages 8 and 9, 180 and 181 pin the two switches.
TEST_F(SharedspritesTest, HomingShotKeepsCourseEarlyAndSteersLater)
{
    TSprEnShotH homing;
    TplShotH.Behavior = &homing;
    struct Case {
        int32_t age, xPx, yPx;
        int32_t vx, vy;  // after the move
    };
    // Course (512, 0), target straight below, k = 128: keep gives 512 x 0.965 + 128 x 128 x 0.035.
    const Case cases[] = {
        {0, 256, 192, 1067, 0},   // young, away from the edges: keeps its course
        {8, 256, 192, 1067, 0},
        {0, 40, 192, 494, 573},   // near the left edge: steers at once
        {0, 256, 40, 494, 573},   // near the top
        {0, 256, 340, 494, 573},  // low in the frame
        {9, 256, 192, 494, 573},
        {180, 256, 192, 494, 573},
        {181, 256, 192, 1067, 0}, // old: keeps its course again
    };
    for (const Case& c : cases) {
        int32_t target = Make(nullptr, 6, c.xPx, c.yPx + 100);
        int32_t i = World->CreateSprite(&TplShotH, 25, c.xPx * Px, c.yPx * Px);
        TSpriteData& s = World->Sprites[i];
        s.Age = c.age;
        s.VX = 512;
        s.Work3 = target;
        s.Work4 = 128 * 128;
        // The trail goes into the shot's own group, so the count is taken after the shot exists
        // and must drop by exactly one.
        int32_t before = World->FreeCount(25);
        homing.Move(i);
        EXPECT_EQ(s.VX, c.vx) << c.age << " " << c.xPx << "," << c.yPx;
        EXPECT_EQ(s.VY, c.vy) << c.age << " " << c.xPx << "," << c.yPx;
        EXPECT_TRUE(s.Param == 128 || s.Param == 256);

        // Its trail: a fading particle where it stands.
        ASSERT_EQ(World->FreeCount(25), before - 1);
        int32_t trail = -1;
        for (int32_t k : Live(25)) {
            if (k != i)
                trail = k;
        }
        ASSERT_GT(trail, 0);
        const TSpriteData& p = World->Sprites[trail];
        EXPECT_EQ(p.Behavior, &Particle);
        EXPECT_EQ(p.Param, 256);
        EXPECT_EQ(p.Work4, -8);
        // The trail sits at the unmoved position because Move changes only the velocity here; the
        // draw pass would add it later.
        EXPECT_EQ(p.X, c.xPx * Px);
        EXPECT_EQ(p.Y, c.yPx * Px);
        World->ReleaseSprite(trail);
        World->ReleaseSprite(i);
        World->ReleaseSprite(target);
    }
}

TEST_F(SharedspritesTest, HomingShotLeavesOnlyWhenOldAndOffScreen)
{
    TSprEnShotH homing;
    TplShotH.Behavior = &homing;
    struct Case {
        int32_t age, xPx;
        bool released;
    };
    // Age and position must both qualify: the first case is off screen but too young, the last old
    // enough but inside the frame.
    const Case cases[] = {{100, -20, false}, {181, -20, true}, {181, 200, false}};
    for (const Case& c : cases) {
        int32_t i = World->CreateSprite(&TplShotH, 25, c.xPx * Px, 200 * Px);
        World->Sprites[i].Age = c.age;
        homing.Move(i);
        EXPECT_EQ(!Alive(i), c.released) << c.age << " " << c.xPx;
        for (int32_t k : Live(25))
            World->ReleaseSprite(k);
    }
}

// The shot moves 3 px from 510, so its next position of 513 lies past the right edge and it
// bursts. The bullets start from its present position, still inside the frame, and head back in.
TEST_F(SharedspritesTest, BurstingShotOfKindOneLeavingRightFiresBackToTheLeft)
{
    int32_t i = World->CreateSprite(&TplShotExp, 3, 510 * Px, 200 * Px);
    TSpriteData& s = World->Sprites[i];
    s.Hp = -1;
    s.VX = 3 * Px;
    s.Work4 = 1;
    Exp.Move(i);

    EXPECT_FALSE(Alive(i));
    std::vector<int32_t> bullets = Live(25);
    ASSERT_EQ(bullets.size(), 2u);
    // Centred on pi: at pi - 0.1309 and pi + 0.1309, 3.1 px.
    int32_t vySum = 0;
    for (int32_t k : bullets) {
        const TSpriteData& b = World->Sprites[k];
        EXPECT_EQ(b.Behavior, &ShotA);
        EXPECT_EQ(b.X, 510 * Px);
        EXPECT_EQ(b.Y, 200 * Px);
        // 3.1 x 128 is 396.8; times cos(0.1309) = 0.9914 it is 393.4, and times sin(0.1309) =
        // 0.1305 it is 51.8, cut to 393 and 51.
        EXPECT_EQ(b.VX, -393);
        EXPECT_EQ(std::abs(b.VY), 51);
        vySum += b.VY;
    }
    EXPECT_EQ(vySum, 0);
}

TEST_F(SharedspritesTest, BurstingShotStaysWhileItsNextPositionIsInTheFrame)
{
    struct Case {
        int32_t x, y, vx, vy;
        bool leaves;
    };
    // The limits are 511 x 128 = 65408 across and 383 x 128 = 49024 down, both still inside, as is
    // 0. Each pair of cases lands exactly on an edge and then one unit beyond it.
    const Case cases[] = {
        {65408 - 10, 100, 10, 0, false}, {65408 - 10, 100, 11, 0, true},
        {10, 100, -10, 0, false}, {10, 100, -11, 0, true},
        {100, 49024 - 5, 0, 5, false}, {100, 49024 - 5, 0, 6, true},
        {100, 5, 0, -5, false}, {100, 5, 0, -6, true},
    };
    for (const Case& c : cases) {
        int32_t i = World->CreateSprite(&TplShotExp, 3, c.x, c.y);
        TSpriteData& s = World->Sprites[i];
        s.Hp = -1;
        s.VX = c.vx;
        s.VY = c.vy;
        s.Work4 = 1;
        Exp.Move(i);
        EXPECT_EQ(!Alive(i), c.leaves) << c.x << "," << c.y << " " << c.vx << "," << c.vy;
        for (int32_t k : Live(25))
            World->ReleaseSprite(k);
        World->ReleaseSprite(i);
    }
}

// Once it leaves, the shot becomes a hidden, still spawner that fires pairs up and down at ages 1,
// 9, 17 and so on. At age 9 it may place a similar spawner 70 px to the left, so the chain walks
// across the frame.
TEST_F(SharedspritesTest, BurstingShotOfKindZeroBecomesAChainOfSpawners)
{
    TPlayerBase& p = AddPlayer(0, 100, 100);
    struct Case {
        int32_t xPx;
        int8_t difficulty;
        int32_t end;  // 41 on Expert, else ((X >> 7) + 70) / 70 x 8 + 1
        bool child;   // only right of 70 px
    };
    // For 200 px, 270 / 70 is 3, so the end is 3 x 8 + 1 = 25; for 69 px it is 1 x 8 + 1 = 9. The
    // 69 and 70 cases both have no child although their ends differ.
    const Case cases[] = {
        {200, 1, 25, true}, {500, 1, 65, true}, {200, 2, 41, true}, {69, 1, 9, false}, {70, 0, 17, false},
    };
    for (const Case& c : cases) {
        p.Difficulty = c.difficulty;
        int32_t i = World->CreateSprite(&TplShotExp, 3, c.xPx * Px, 380 * Px);
        TSpriteData& s = World->Sprites[i];
        s.Hp = -1;
        s.VX = 7;
        s.VY = 5 * Px;
        s.Work4 = 0;
        // A nonzero starting age shows that the change into a spawner restarts the count, which
        // the firing schedule depends on.
        s.Age = 33;

        // Leaving the bottom: stops and hides.
        Step(i);
        ASSERT_TRUE(Alive(i));
        EXPECT_EQ(s.VX, 0);
        EXPECT_EQ(s.VY, 0);
        EXPECT_EQ(s.DrawMode, 1);
        EXPECT_EQ(s.Age, 1);  // 0, aged by the pass

        std::vector<int32_t> pairsAt;
        int32_t children = 0;
        int32_t releasedAt = -1;
        // Eighty steps exceed the longest end of 65, so a spawner that is never released fails the
        // check on releasedAt instead of looping forever.
        for (int32_t n = 0; n < 80 && releasedAt < 0; n++) {
            // The age is read before Step, since Step raises it after Move has acted on it.
            int32_t age = s.Age;
            int32_t bullets = World->FreeCount(25);
            int32_t enemies = World->FreeCount(3);
            Step(i);
            if (World->FreeCount(25) != bullets) {
                ASSERT_EQ(World->FreeCount(25), bullets - 2) << age;
                pairsAt.push_back(age);
                for (int32_t k : Live(25)) {
                    EXPECT_EQ(World->Sprites[k].VX, 0);
                    // 3.2 x 128 is 409.6, cut to 409; one bullet goes up and the other down.
                    EXPECT_EQ(std::abs(World->Sprites[k].VY), 409);
                    World->ReleaseSprite(k);
                }
            }
            if (World->FreeCount(3) < enemies) {
                EXPECT_EQ(age, 9);
                children++;
                for (int32_t k : Live(3)) {
                    if (k == i)
                        continue;
                    const TSpriteData& next = World->Sprites[k];
                    EXPECT_EQ(next.X, (c.xPx - 70) * Px);
                    EXPECT_EQ(next.Y, 380 * Px);
                    EXPECT_EQ(next.Hp, -1);
                    EXPECT_EQ(next.DrawMode, 1);
                    EXPECT_EQ(next.Behavior, &Exp);
                    // The child is removed at once, so it cannot fire into the pairs counted for
                    // its parent.
                    World->ReleaseSprite(k);
                }
            }
            if (!Alive(i))
                releasedAt = age;
        }
        EXPECT_EQ(releasedAt, c.end) << c.xPx;
        EXPECT_EQ(children, c.child ? 1 : 0) << c.xPx;
        std::vector<int32_t> expected;
        // The end age is included: the spawner fires its last pair in the same move that releases
        // it.
        for (int32_t age = 1; age <= c.end; age += 8)
            expected.push_back(age);
        EXPECT_EQ(pairsAt, expected) << c.xPx;
    }
}

TEST_F(SharedspritesTest, SpawnerPastItsEndIsReleased)
{
    AddPlayer(0, 100, 100);
    int32_t i = World->CreateSprite(&TplShotExp, 3, 200 * Px, 100 * Px);
    World->Sprites[i].Hp = -1;
    World->Sprites[i].DrawMode = 1;
    // Age 30 has already passed 25 and is no firing age either, so the release must accept ages
    // beyond the end and not just the exact one.
    World->Sprites[i].Age = 30;  // its end is 25
    Exp.Move(i);
    EXPECT_FALSE(Alive(i));
}

TEST_F(SharedspritesTest, FuseBurstsByKind)
{
    // Kind 2 flying right: three bullets to each side at 2.3, 2.6 and 2.9 px.
    int32_t i = World->CreateSprite(&TplShotExp, 3, 200 * Px, 100 * Px);
    TSpriteData& s = World->Sprites[i];
    // The fuse drops to 1 on the first move and bursts on the second, when it reaches 0.
    s.Hp = 2;
    s.VX = 384;
    s.Work4 = 2;
    Exp.Move(i);
    EXPECT_EQ(s.Hp, 1);
    EXPECT_TRUE(Live(25).empty());
    Exp.Move(i);
    EXPECT_FALSE(Alive(i));
    std::vector<int32_t> vy;
    for (int32_t k : Live(25)) {
        EXPECT_EQ(World->Sprites[k].VX, 0);
        vy.push_back(World->Sprites[k].VY);
    }
    // Slot order says nothing about firing order, so the speeds are sorted before comparing: 2.3,
    // 2.6 and 2.9 x 128 give 294, 332 and 371.
    std::sort(vy.begin(), vy.end());
    EXPECT_EQ(vy, (std::vector<int32_t>{-371, -332, -294, 294, 332, 371}));
    for (int32_t k : Live(25))
        World->ReleaseSprite(k);

    // Kinds 0 and 1: a ring of sixteen, the first one straight to the right.
    struct Case {
        int32_t kind;
        TSpriteBase* behavior;
        int32_t vx;  // trunc(3.8 x 128), trunc(3.5 x 128)
    };
    const Case rings[] = {{0, &ShotA, 486}, {1, &ShotB, 448}};
    for (const Case& c : rings) {
        i = World->CreateSprite(&TplShotExp, 3, 200 * Px, 100 * Px);
        World->Sprites[i].Hp = 1;
        World->Sprites[i].Work4 = c.kind;
        Exp.Move(i);
        std::vector<int32_t> ring = Live(25);
        ASSERT_EQ(ring.size(), 16u);
        bool first = false;
        for (int32_t k : ring) {
            const TSpriteData& b = World->Sprites[k];
            EXPECT_EQ(b.Behavior, c.behavior);
            // The bullet fired straight left may also have no vertical speed, so the sign of VX is
            // needed to pick out the one heading right.
            if (b.VY == 0 && b.VX > 0) {
                first = true;
                EXPECT_EQ(b.VX, c.vx);
                EXPECT_EQ(b.Frame, 0);
            }
            World->ReleaseSprite(k);
        }
        EXPECT_TRUE(first) << c.kind;
    }
}

// The random draw must happen whether or not a bullet finds a slot. Otherwise the number of free
// records would change the game's random sequence for everything that follows.
TEST_F(SharedspritesTest, KindTwoDrawsOneGameRandomPerBulletEvenWhenTheGroupIsFull)
{
    TSpriteData filler;
    // CreateSprite returns 0 once the group has no free record, which ends this loop.
    while (World->CreateSprite(&filler, 25, 0, 0) != 0) {
    }
    GameSeed(777);
    int32_t i = World->CreateSprite(&TplShotExp, 3, 500 * Px, 100 * Px);
    World->Sprites[i].Hp = -1;
    World->Sprites[i].VX = 20 * Px;
    World->Sprites[i].Work4 = 2;
    Exp.Move(i);
    EXPECT_FALSE(Alive(i));

    uint64_t after = GameRandomState();
    GameSeed(777);
    // Replaying sixteen draws from the same seed must reach the same state, one draw for each
    // bullet of the burst.
    for (int n = 0; n < 16; n++)
        GameRandom();
    EXPECT_EQ(after, GameRandomState());
}

TEST_F(SharedspritesTest, KindThreeFuseAimsAtThePlayer)
{
    AddPlayer(0, 100, 300);
    int32_t i = World->CreateSprite(&TplShotExp, 3, 100 * Px, 100 * Px);
    World->Sprites[i].Hp = 1;
    World->Sprites[i].Work4 = 3;
    Exp.Move(i);
    EXPECT_FALSE(Alive(i));

    std::vector<int32_t> bullets = Live(25);
    ASSERT_EQ(bullets.size(), 1u);
    const TSpriteData& b = World->Sprites[bullets[0]];
    EXPECT_EQ(b.VX, 0);
    // pi/2 held in single precision lies a little past it: its sine falls short of 1.
    EXPECT_EQ(b.VY, 447);
    EXPECT_EQ(b.Frame, 8);  // straight down of 32 directions

    std::vector<int32_t> trail = Live(24);
    ASSERT_EQ(trail.size(), 1u);
    const TSpriteData& t = World->Sprites[trail[0]];
    EXPECT_EQ(t.Behavior, &Particle);
    EXPECT_GE(t.Param, 246);
    EXPECT_LE(t.Param, 255);
    EXPECT_EQ(t.Work4, -8);

    // Without any player the aimed bullet is not fired.
    Players[0] = CurrentPlayer = nullptr;
    i = World->CreateSprite(&TplShotExp, 3, 100 * Px, 100 * Px);
    World->Sprites[i].Hp = 1;
    World->Sprites[i].Work4 = 3;
    Exp.Move(i);
    EXPECT_FALSE(Alive(i));
    // The bullet from the first burst was never released, so a count still at 1 means the second
    // burst added none.
    EXPECT_EQ(Live(25).size(), 1u);
}

// Mode 0 may lock from age 21 and mode 2 from age 4, while mode 1 does not lock here. The player
// must be less than 120 px away across and less than 75 px up or down, measured on either side.
TEST_F(SharedspritesTest, TurningShotLocksOnAPlayerNearby)
{
    TSprEnShotO turning;
    AddPlayer(0, 200, 200);
    struct Case {
        int32_t mode, age, dxPx, dyPx;
        bool locks;
    };
    const Case cases[] = {
        {0, 21, 119, 74, true}, {0, 20, 0, 0, false}, {0, 21, 120, 0, false}, {0, 21, 0, -75, false},
        {0, 21, -119, -74, true}, {2, 4, 10, 10, true}, {2, 3, 10, 10, false}, {1, 30, 0, 0, false},
    };
    for (const Case& c : cases) {
        int32_t i = Make(&turning, 25, 200 + c.dxPx, 200 + c.dyPx);
        TSpriteData& s = World->Sprites[i];
        s.Work1 = c.mode;
        s.Age = c.age;
        s.VX = 384;
        turning.Move(i);
        // Work4 is already 2 after the locking move, because that same move also makes the first
        // counted turn.
        EXPECT_EQ(s.Work3 == Player[0].MainSprite && s.Work4 == 2, c.locks)
            << c.mode << " " << c.age << " " << c.dxPx << "," << c.dyPx;
        World->ReleaseSprite(i);
    }

    // Both near: the later player wins.
    AddPlayer(1, 210, 200);
    int32_t i = Make(&turning, 25, 205, 200);
    World->Sprites[i].Age = 21;
    World->Sprites[i].VX = 384;
    turning.Move(i);
    EXPECT_EQ(World->Sprites[i].Work3, Player[1].MainSprite);
}

TEST_F(SharedspritesTest, LockedTurningShotTurnsTowardItsTargetNineteenTimes)
{
    TSprEnShotO turning;
    struct Case {
        int32_t targetDyPx;
        int32_t vy;  // trunc(sin(+-0.02094395) x 384)
    };
    const Case cases[] = {{50, 8}, {-50, -8}};
    for (const Case& c : cases) {
        int32_t target = Make(nullptr, 6, 300, 200 + c.targetDyPx);
        int32_t i = Make(&turning, 25, 200, 200);
        TSpriteData& s = World->Sprites[i];
        s.VX = 384;
        s.Work3 = target;
        s.Work4 = 1;
        turning.Move(i);
        EXPECT_EQ(s.VX, 383);
        EXPECT_EQ(s.VY, c.vy);
        // Only Move is called, so the shot stays in place. These 30 moves far outlast the
        // remaining turns, and the velocity must then hold still.
        for (int n = 0; n < 30; n++)
            turning.Move(i);
        EXPECT_EQ(s.Work4, 20);
        int32_t vx = s.VX, vy = s.VY;
        turning.Move(i);
        EXPECT_EQ(s.VX, vx);
        EXPECT_EQ(s.VY, vy);
        World->ReleaseSprite(i);
        World->ReleaseSprite(target);
    }
}

// In mode 1, Work3 is the speed and Work4 divides pi to give the turn per frame. With 384 and 100
// the first move gives 384 x sin(pi/100) = 12.06, stored as 12.
TEST_F(SharedspritesTest, CurvingShotTurnsAndBecomesHarmfulAfterTenFrames)
{
    TSprEnShotO turning;
    int32_t i = Make(&turning, 25, 200, 200);
    TSpriteData& s = World->Sprites[i];
    s.Work1 = 1;
    s.Work3 = 384;
    s.Work4 = 100;  // pi/100 per frame
    s.VX = 384;
    s.Type = 0x8000;
    turning.Move(i);
    EXPECT_EQ(s.VX, 383);
    EXPECT_EQ(s.VY, 12);

    s.Age = 10;
    turning.Move(i);
    EXPECT_EQ(s.Type, 0x8000);
    s.Age = 11;
    turning.Move(i);
    EXPECT_EQ(s.Type, 0x8004);

    // Past 60 frames it flies straight.
    s.Age = 60;
    // A speed unlike the 384 in Work3 shows that the velocity is really left alone and not rebuilt
    // from the stored speed.
    s.VX = 100;
    s.VY = 0;
    turning.Move(i);
    EXPECT_EQ(s.VX, 100);
    EXPECT_EQ(s.VY, 0);
}

TEST_F(SharedspritesTest, CurvingShotLeavesByAgeAndHeading)
{
    TSprEnShotO turning;
    struct Case {
        int32_t age, x, y, vy;
        bool released;
    };
    // Before age 60 just the sides count, with a margin of 32 px: 69632 is 544 px and -4096 is -32
    // px. From age 60 the margin is gone, and a shot above or below the frame stays only while its
    // vertical speed brings it back.
    const Case cases[] = {
        {59, 69632, 100 * Px, 0, false}, {59, 69633, 100 * Px, 0, true},
        {59, -4096, 100 * Px, 0, false}, {59, -4097, 100 * Px, 0, true},
        {59, 100 * Px, 500 * Px, 0, false},  // below the frame but young
        {60, 100 * Px, 385 * Px, -1, false}, // below, coming back up
        {60, 100 * Px, 385 * Px, 1, true},
        {60, 100 * Px, -1, 1, false},        // above, coming back down
        {60, 100 * Px, -1, -1, true},
        {60, -20 * Px, 100 * Px, 0, true},
    };
    for (const Case& c : cases) {
        TSpriteData t;
        t.Behavior = &turning;
        int32_t i = World->CreateSprite(&t, 25, c.x, c.y);
        World->Sprites[i].Work1 = 1;
        World->Sprites[i].Age = c.age;
        World->Sprites[i].VY = c.vy;
        turning.Move(i);
        EXPECT_EQ(!Alive(i), c.released) << c.age << " " << c.x << "," << c.y;
        World->ReleaseSprite(i);
    }
}

TEST_F(SharedspritesTest, CloudMovesByParallaxAndWrapsToTheRightEdge)
{
    TSprCloud cloud;
    struct Case {
        int32_t work2;
        int32_t x;  // after the move from 300 px with ScrollX -256
    };
    // The shift is ScrollX x 128 / Work2, and a Work2 of zero or less means no movement. For 100
    // it is -327.68, so 38400 becomes 38072.32 and is stored as 38072; cutting the shift to -327
    // first would give 38073.
    const Case cases[] = {
        {128, 300 * Px - 256}, {256, 300 * Px - 128}, {64, 300 * Px - 512}, {100, 38072},
        {1, 300 * Px - 32768}, {0, 300 * Px}, {-5, 300 * Px},
    };
    World->ScrollX = -256;
    for (const Case& c : cases) {
        int32_t i = Make(&cloud, 6, 300, 100);
        World->Sprites[i].Work2 = c.work2;
        cloud.Move(i);
        EXPECT_EQ(World->Sprites[i].X, c.x) << c.work2;
        World->ReleaseSprite(i);
    }

    int32_t i = Make(&cloud, 6, 1, 100);
    TSpriteData& s = World->Sprites[i];
    s.Work2 = 128;
    // On wrapping, HitBottom serves as the upper bound in pixels for the new height, so the checks
    // below accept whole pixels from 0 to 299.
    s.HitBottom = 300;
    cloud.Move(i);
    ASSERT_TRUE(Alive(i));
    EXPECT_EQ(s.X, 512 * Px);  // no display: a picture of width 0
    EXPECT_EQ(s.Y % Px, 0);
    EXPECT_GE(s.Y, 0);
    EXPECT_LT(s.Y, 300 * Px);
}

TEST_F(SharedspritesTest, LaserWidensHarmsAndNarrowsOverSeventyFrames)
{
    TSprLaser laser;
    TMyPoint points[2] = {{0, 0}, {100, 0}};
    // Two lines are added and Image is set to 1, so the check on PolyLines[1] shows that Image
    // picks the line.
    World->PolyLines.push_back({points, 2, 0, 0, 1});
    World->PolyLines.push_back({points, 2, 0, 0, 1});
    int32_t i = Make(&laser, 6, 300, 200);
    World->Sprites[i].Image = 1;
    World->Sprites[i].DrawMode = 11;

    for (int32_t age = 0; age < 70; age++) {
        Frame();
        const TSpriteData& s = World->Sprites[i];
        const TPolyLine& line = World->PolyLines[1];
        // The width grows by 4 per frame, holds at 40 from age 10 to 50, then shrinks by 2. Age 69
        // gives 2, and the move at age 70 releases the laser.
        int32_t d = age <= 9 ? age * 4 : age <= 50 ? 40 : (70 - age) * 2;
        // Harm starts at age 6 with width 24 and ends after age 59 with width 22, so the thin beam
        // at either end does not hurt.
        bool harmful = age >= 6 && age <= 59;
        EXPECT_EQ(line.Width, d) << age;
        EXPECT_EQ(s.Type, harmful ? 0x8010 : 0x8000) << age;
        EXPECT_EQ(line.Color, age % 2 ? 15794020u : 0xffffffffu) << age;
        EXPECT_EQ(s.DrawMode, age % 4 ? 11 : 1) << age;
        EXPECT_EQ(s.HitLeft, -81920);
        EXPECT_EQ(s.HitTop, -(d / 2) * Px) << age;
        EXPECT_EQ(s.HitBottom, (d / 2) * Px) << age;
        EXPECT_TRUE(Alive(i));
    }
    Frame();
    EXPECT_FALSE(Alive(i));
}

TEST_F(SharedspritesTest, LaserWithoutItsPolylineKeepsItsBox)
{
    TSprLaser laser;
    int32_t i = Make(&laser, 6, 300, 200);
    // This test adds no polyline for index 3. The laser must skip the line update yet still set
    // its type and hit box: at age 20 the width is 40, so the box reaches 20 px down.
    World->Sprites[i].Image = 3;
    World->Sprites[i].Age = 20;
    laser.Move(i);
    EXPECT_EQ(World->Sprites[i].Type, 0x8010);
    EXPECT_EQ(World->Sprites[i].HitBottom, 20 * Px);
}

// The offset from the target is kept in the work fields and moves before it is applied: 10 - 1 = 9
// gives X = 109 px on the first move. After the target jumps to 50 px, 50 + 8 = 58 shows that its
// present position is read each time.
TEST_F(SharedspritesTest, ChargeParticleFollowsItsTargetUntilBright)
{
    TSprParticleTame tame;
    int32_t target = Make(nullptr, 6, 100, 100);
    int32_t i = Make(&tame, 24, 0, 0);
    TSpriteData& s = World->Sprites[i];
    s.Work3 = target;
    s.Work1 = 10 * Px;
    s.VX = -Px;
    s.VY = 2 * Px;
    s.Param = 250;
    s.Work4 = 3;

    tame.Move(i);
    EXPECT_EQ(s.X, 109 * Px);
    EXPECT_EQ(s.Y, 102 * Px);
    World->Sprites[target].X = 50 * Px;
    tame.Move(i);
    EXPECT_EQ(s.X, 58 * Px);
    // 250 + 3 + 3 reaches 256, where the particle still lives; the following move releases it.
    EXPECT_EQ(s.Param, 256);
    tame.Move(i);
    EXPECT_FALSE(Alive(i));
}

// The bomb lives through ages 0 to 20 and is released by its move at age 21, before another spray
// would be due at 24.
TEST_F(SharedspritesTest, BombSpraysTwoParticlesEverySixFrames)
{
    TPlayerBase& p = AddPlayer(0, 100, 100);
    p.Template[15].DrawMode = 8;  // no behaviour: the sparks stay for counting
    TSprBombObj bomb;
    int32_t i = Make(&bomb, 6, 200, 200);
    TSpriteData& s = World->Sprites[i];
    s.DrawMode = 1;
    s.Work1 = 50;
    s.Work2 = 50;
    World->ScrollX = -Px;

    std::vector<int32_t> sprayAt;
    for (int32_t age = 0; age <= 21; age++) {
        int32_t before = World->FreeCount(24);
        ASSERT_TRUE(Alive(i)) << age;
        Frame();
        if (World->FreeCount(24) != before) {
            EXPECT_EQ(World->FreeCount(24), before - 2);
            sprayAt.push_back(age);
        }
    }
    EXPECT_FALSE(Alive(i));
    EXPECT_EQ(sprayAt, (std::vector<int32_t>{0, 6, 12, 18}));

    // Spread over 50 x 50 px around where the bomb stood (it drifts 1 px per frame).
    for (int32_t k : Live(24)) {
        const TSpriteData& spark = World->Sprites[k];
        // The last spray comes after 19 moves of drift, so the centre is at 181 px and the lowest
        // offset is -25. The first spray comes after one move, with the centre at 199 px and the
        // highest offset 24.
        EXPECT_GE(spark.X, (200 - 18 - 1 - 25) * Px);
        EXPECT_LE(spark.X, (200 - 1 + 24) * Px);
        EXPECT_GE(spark.Y, (200 - 25) * Px);
        EXPECT_LE(spark.Y, (200 + 24) * Px);
        EXPECT_GE(spark.Param, 246);
        EXPECT_LE(spark.Param, 255);
        EXPECT_GE(spark.Work4, -14);
        EXPECT_LE(spark.Work4, -10);
    }
}

TEST_F(SharedspritesTest, LevelUpRingOpensAroundThePlayerAndEnds)
{
    TSprParticleO ringParticle;
    TPlayerBase& p = AddPlayer(0, 256, 192);
    // The template carries a behaviour so that the test can see the ring clear it. The ring places
    // its sparkles itself, and the particle's own movement and fading would interfere.
    p.Template[16].Behavior = &ringParticle;
    p.Template[16].DrawMode = 8;
    TSprLevelUp levelUp;
    int32_t ring = Make(&levelUp, 6, 0, 0);
    World->Sprites[ring].DrawMode = 1;

    Frame();
    EXPECT_EQ(World->FreeCount(24), 100 - 16);
    for (int32_t k : levelUp.Sparkle) {
        ASSERT_GT(k, 0);
        EXPECT_EQ(World->SlotGroup[k], 24);
        EXPECT_EQ(World->Sprites[k].Behavior, nullptr);
        EXPECT_EQ(World->Sprites[k].X, 256 * Px);  // closed at age 0
        EXPECT_EQ(World->Sprites[k].Param, 256);
    }

    for (int32_t age = 1; age <= 15; age++)
        Frame();
    // Age 15: e = sin(pi/6) = 0.5; sparkle 1 at h = pi/8 + pi/3.
    const TSpriteData& one = World->Sprites[levelUp.Sparkle[1]];
    EXPECT_EQ(one.Param, 128);
    // The offsets fit 15 px across and 40 px down at the angle of 82.5 degrees: 1920 x 0.1305 =
    // 250.6 and 5120 x 0.9914 = 5076.2.
    EXPECT_EQ(one.X, 256 * Px + 250);
    EXPECT_EQ(one.Y, 192 * Px + 5076);
    EXPECT_EQ(one.Frame, 7);

    for (int32_t age = 16; age < 46; age++)
        Frame();
    EXPECT_TRUE(Alive(ring));
    Frame();
    EXPECT_FALSE(Alive(ring));
    // The ring itself is in group 6, so a full group 24 shows that its sixteen sparkles were
    // released with it.
    EXPECT_EQ(World->FreeCount(24), 100);
}

// Both records share one behaviour object and therefore one Sparkle array, so indices kept from
// one ring could later name a record that belongs to something else.
TEST_F(SharedspritesTest, LevelUpRestartReleasesNothingTwice)
{
    TPlayerBase& p = AddPlayer(0, 256, 192);
    p.Template[16].DrawMode = 8;
    TSprLevelUp levelUp;
    int32_t first = Make(&levelUp, 6, 0, 0);
    World->Sprites[first].DrawMode = 1;
    for (int n = 0; n < 20; n++)
        Frame();

    // A second level-up while the first still runs.
    int32_t second = Make(&levelUp, 6, 0, 0);
    World->Sprites[second].DrawMode = 1;
    Frame();
    // Still sixteen sparkles in use, not thirty-two: the second start gives up those of the first
    // ring.
    EXPECT_EQ(World->FreeCount(24), 100 - 16);

    // The first ring ends; then a bystander takes a free particle record.
    while (Alive(first))
        Frame();
    int32_t bystander = Make(nullptr, 24, 10, 10);
    ASSERT_GT(bystander, 0);

    // The second ring ends after the bystander took its slot. Releasing stale indices here could
    // free the bystander, which the two checks below would catch.
    while (Alive(second))
        Frame();
    EXPECT_TRUE(Alive(bystander));
    EXPECT_EQ(World->FreeCount(24), 100 - 1);
}

}  // namespace
