/*
 * Tests the character with id 5, whose bow opens while Shot is up, locks enemies in reach, and
 * looses one arrow per lock when Shot is pressed. Most tests place enemies with Enemy, run frames
 * with Step, and follow a lock from its marker record to its arrow and back to a free icon. Marker
 * and arrow records are tied by index: a marker's Work2 names its target and an arrow's Work2
 * names its marker. Several tests call SetUp again midway to go on with a fresh world.
 */
#include "heroines/Playernuri.h"

#include "heroines/Characters.h"
#include "heroines/Psangelbow.h"
#include "heroines/Psshock.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Shooterworld.h"
#include "support/Testsprites.h"
#include "world/Gameobj.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const int32_t Markers = 10;  // shot groups of player 1
const int32_t Arrows = 12;

class NuriTest : public TShooterWorldTest {
protected:
    NuriTest() { Late[0][1] = 200; }

    // Begin can fail fatally, and the macro then ends SetUp as well. The type check that follows
    // is what makes the static_cast in N valid.
    void SetUp() override
    {
        TShooterWorldTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Begin(5));
        ASSERT_NE(dynamic_cast<TPlayerNuriC*>(P.get()), nullptr);
    }

    void DressTemplates() override
    {
        const int32_t images[] = {80, 90, 100};
        // Distinct numbers, so an image on a shot names its template.
        for (int32_t k = 0; k < 3; k++)
            P->Template[8 + k].Image = images[k];
    }

    TPlayerNuriC& N() { return static_cast<TPlayerNuriC&>(*P); }

    // An enemy px from the body with a box 16 px either way.
    int32_t Enemy(int32_t dx, int32_t dy, int32_t hp)
    {
        TSpriteData e;
        e.Behavior = &Target;
        e.Type = 0x2;
        e.Hp = hp;
        e.HitLeft = e.HitTop = -2048;
        e.HitRight = e.HitBottom = 2048;
        // Group 3 holds the enemies. The index is returned because locks and arrows refer to their
        // target by it.
        const int32_t i = World->CreateSprite(&e, 3, (BodyX + dx) * Px, (BodyY + dy) * Px);
        EXPECT_GT(i, 0);
        return i;
    }

    // One game frame: the player, the behaviours, then the world moves and ages everything.
    void Step(bool shot, bool press = false)
    {
        TKeyBlock held = {};
        TKeyBlock pressed = {};
        held.Button[kbShot] = shot;
        pressed.Button[kbShot] = press;
        // The player goes first, so arrows loosed in this frame already move in this frame.
        P->Update(held, pressed);
        NewShocks = 0;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            TSpriteData& r = World->Sprites[i];
            // Test enemies are left out and stay where they were put.
            if (World->SlotUsed[i] && r.Behavior && r.Behavior != &Target)
                r.Behavior->Move(i);
        }
        // A second pass, because a shock may be created at an index the first pass has already
        // gone by. It must come before DrawSprites, which ages the records: at age 0 each shock is
        // counted once.
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->Sprites[i].Behavior == N().AngelBow->Shock && World->Sprites[i].Age == 0)
                NewShocks++;
        }
        // Keep the body where the tests put it.
        const int32_t x = Body().X, y = Body().Y;
        World->DrawSprites();
        Body().X = x;
        Body().Y = y;
    }

    int32_t IconsShown()
    {
        int32_t n = 0;
        // A comparison adds 1 or 0, and DrawMode 4 is what counts as shown.
        for (int32_t icon : N().LockIcon)
            n += World->Sprites[icon].DrawMode == 4;
        return n;
    }

    // Gives the indexes in rising slot order, which need not be the order of the locks.
    std::vector<int32_t> ArrowRecords()
    {
        std::vector<int32_t> out;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->SlotGroup[i] == Arrows)
                out.push_back(i);
        }
        return out;
    }

    TTarget Target;
    // Holds the count for the last Step only, so a test that wants a total has to add it up after
    // each frame.
    int32_t NewShocks = 0;
};

TEST_F(NuriTest, LocksAndDamageGrowWithTheShotLevel)
{
    // The limit is 5 plus half of level + 1, rounded down: level 2 gives 5 + 1 = 6 and level 5
    // gives 5 + 3 = 8.
    const int32_t maxLocks[6] = {5, 6, 6, 7, 7, 8};
    for (int32_t power = 0; power <= 5; power++) {
        P->Power = power;
        EXPECT_EQ(N().MaxLocks(), maxLocks[power]) << power;
        EXPECT_EQ(N().FreeLocks(), maxLocks[power]) << power;
        // Shot is held, so the bow stays shut and all the icons are free.
        Step(true);
        EXPECT_EQ(IconsShown(), maxLocks[power]) << power;
    }
    struct Case {
        int32_t power, locks, damage;
    };
    // All rows fit (level + 1) x (530 + 30 x locks). Level 2 with 3 locks is 3 x 620 = 1860, and
    // level 5 with 8 locks is 6 x 770 = 4620.
    const Case cases[] = {{0, 1, 560}, {0, 0, 530}, {2, 3, 1860}, {5, 8, 4620}, {1, 6, 1060 + 360}};
    for (const Case& c : cases) {
        P->Power = c.power;
        EXPECT_EQ(N().ArrowDamage(c.locks), c.damage) << c.power << " " << c.locks;
    }

    // The arrows credit the player who loosed them.
    P->SetPlayerNo(1);
    EXPECT_EQ(N().AngelBow->PlayerNo, 1);
    EXPECT_EQ(P->Shot->PlayerNo, 1);
}

TEST_F(NuriTest, BowOpensAndLocksAtMostTheLevelsShareOneIconEach)
{
    // Eight targets against five locks, so the limit and not the number of enemies ends the
    // locking.
    for (int32_t k = 0; k < 8; k++)
        Enemy(30 + 10 * k, 0, 100);  // one lock each is enough to destroy
    std::vector<int32_t> shown;
    for (int32_t f = 0; f < 30; f++) {
        Step(false);
        // The radius grows by 10 px a frame and reaches its full 160 on frame 15.
        EXPECT_EQ(N().ChargeRadius, f < 16 ? 10 * (f + 1) : 160);
        shown.push_back(IconsShown());
        // Each lock takes one icon, so the two must add up to the limit on every frame, also while
        // locks are being made.
        EXPECT_EQ(IconsShown() + int32_t(N().Locks.size()), 5);
    }
    EXPECT_EQ(N().Locks.size(), 5u);
    EXPECT_EQ(Count(Markers), 5);
    // The enemy at 30 px is inside once the bow is wider than 30 px.
    EXPECT_EQ(shown[2], 5);
    EXPECT_EQ(shown[3], 4);

    // Holding Shot closes the bow; the pieces go with it.
    Step(true);
    EXPECT_EQ(N().ChargeRadius, 0);
    // The bow pieces are hidden with DrawMode 1 and not released.
    for (int32_t b : N().BowSprite)
        EXPECT_EQ(World->Sprites[b].DrawMode, 1);
}

TEST_F(NuriTest, ToughEnemyIsLockedTwiceFourteenFramesApart)
{
    const int32_t e = Enemy(50, 0, 1000);
    std::vector<int32_t> lockedAt;
    // Much longer than two locks need, to show that a third never comes although three are still
    // free.
    for (int32_t f = 0; f < 120; f++) {
        const size_t before = N().Locks.size();
        Step(false);
        if (N().Locks.size() > before)
            lockedAt.push_back(f);
    }
    // Radius 60 on frame 5 is the first wider than 50 px; then 560 < 1000, then 590 x 2 >= 1000.
    ASSERT_EQ(lockedAt, (std::vector<int32_t>{5, 19}));
    for (int32_t m : N().Locks) {
        // The marker keeps both the index and the slot's serial, because the index alone cannot
        // tell the target from a later sprite in the same slot.
        EXPECT_EQ(World->Sprites[m].Work2, e);
        EXPECT_EQ(World->Sprites[m].Work4, World->SlotSerial[e]);
    }

    Step(true, true);
    const std::vector<int32_t> arrows = ArrowRecords();
    ASSERT_EQ(arrows.size(), 2u);
    for (int32_t a : arrows) {
        // 530 + 2 x 30: the damage counts all the locks loosed together, so both arrows carry 590.
        EXPECT_EQ(World->Sprites[a].Hp, 590);
        EXPECT_EQ(World->Sprites[World->Sprites[a].Work2].Hp, 2);  // not a full lock
    }
    // The release restarts the timer, and one frame has been counted since.
    EXPECT_EQ(N().BowTimer, 1);
}

TEST_F(NuriTest, ReleaseFansTheArrowsOverTheForwardHalfCircle)
{
    P->Power = 0;
    Enemy(40, -30, 100);
    Enemy(40, 0, 100);
    Enemy(40, 30, 100);
    // The bow is 100 px wide by then, enough for all three enemies.
    for (int32_t f = 0; f < 10; f++)
        Step(false);
    ASSERT_EQ(N().Locks.size(), 3u);
    const std::vector<int32_t> locks = N().Locks;

    Step(true, true);
    EXPECT_EQ(Count(8), 1);
    // 15 px per frame at b pi / 4 from straight down: (1357, 1357), (1920, 0), (1357, -1357).
    const TMyPoint v[3] = {{1357, 1357}, {1920, 0}, {1357, -1357}};
    std::vector<int32_t> images;
    for (int32_t b = 0; b < 3; b++) {
        int32_t arrow = 0;
        // The arrow is found through its marker, so the check does not depend on which slot it was
        // given.
        for (int32_t a : ArrowRecords()) {
            if (World->Sprites[a].Work2 == locks[b])
                arrow = a;
        }
        ASSERT_GT(arrow, 0) << b;
        const TSpriteData& a = World->Sprites[arrow];
        EXPECT_EQ(World->Sprites[locks[b]].Work1, 1);
        EXPECT_EQ(a.Hp, 560) << b;
        // Moved once by the world since it left the body + (16, -2) px.
        EXPECT_EQ(a.X, (BodyX + 16) * Px + v[b].x) << b;
        EXPECT_EQ(a.Y, (BodyY - 2) * Px + v[b].y) << b;
        // The image number follows the arrow's slot within its group, which gives every arrow in
        // flight a ribbon of its own.
        EXPECT_EQ(a.Image, N().Template22.Image + (arrow - World->FirstSlot[Arrows])) << b;
        const TPolyLine& ribbon = World->PolyLines[size_t(a.Image)];
        EXPECT_EQ(ribbon.Count, 16);
        EXPECT_EQ(ribbon.Width, 7);
        images.push_back(a.Image);
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);

    // With no locks, a press fires only the ordinary shots.
    SetUp();
    Step(false);
    Step(true, true);
    EXPECT_EQ(Count(8), 1);
    EXPECT_EQ(Count(Arrows), 0);
    // Without locks the timer is not restarted; compare the 1 it shows after a real release.
    EXPECT_GT(N().BowTimer, 255);
}

TEST_F(NuriTest, FullLocksEndInShocksAndEveryLockIsFreedAfterwards)
{
    P->Power = 0;
    N().AngelBow->LoadShockImage();
    // Below the line of the ordinary shots, so that only the arrows hit it.
    const int32_t e = Enemy(60, 40, 1000000);
    // Five locks at 14 frames apart span 56 frames, which leaves time for the bow to open far
    // enough first.
    for (int32_t f = 0; f < 70; f++)
        Step(false);
    ASSERT_EQ(N().Locks.size(), 5u);
    Step(true, true);
    for (int32_t m : N().Locks)
        EXPECT_EQ(World->Sprites[m].Hp, 5 | 0x80);
    for (int32_t a : ArrowRecords()) {
        // 530 + 5 x 30 = 680. A full release also has the longer and wider ribbon, 24 points and
        // width 10 against 16 and 7.
        EXPECT_EQ(World->Sprites[a].Hp, 680);
        EXPECT_EQ(World->PolyLines[size_t(World->Sprites[a].Image)].Count, 24);
        EXPECT_EQ(World->PolyLines[size_t(World->Sprites[a].Image)].Width, 10);
    }

    int32_t shocks = 0;
    // Ends when both the locks and the arrows are gone; the 300 is there so that a lock that is
    // never freed fails the test and does not hang it.
    for (int32_t f = 0; f < 300 && !(N().Locks.empty() && ArrowRecords().empty()); f++) {
        // Keeping Shot held stops the bow from opening and making new locks, which would keep the
        // loop alive.
        Step(true);
        shocks += NewShocks;
    }
    // The loss is exactly the five arrows, so the three shocks of each arrow do no damage of their
    // own.
    EXPECT_EQ(1000000 - World->Sprites[e].Hp, 5 * 680);
    EXPECT_EQ(shocks, 5 * 3);
    EXPECT_TRUE(N().Locks.empty());
    EXPECT_TRUE(ArrowRecords().empty());
    EXPECT_EQ(N().FreeLocks(), 5);
}

TEST_F(NuriTest, LocksWhoseTargetGoesAreFreed)
{
    // Before the release: removed on the next frame.
    const int32_t e = Enemy(40, 0, 100);
    // At 40 px the enemy is first inside on the fifth frame, when the radius is 50.
    for (int32_t f = 0; f < 5; f++)
        Step(false);
    ASSERT_EQ(N().Locks.size(), 1u);
    EXPECT_EQ(N().FreeLocks(), 4);
    World->ReleaseSprite(e);
    Step(false);
    EXPECT_TRUE(N().Locks.empty());
    EXPECT_EQ(N().FreeLocks(), 5);

    // A record reused for something else is not the locked target.
    SetUp();
    const int32_t first = Enemy(40, 0, 100);
    for (int32_t f = 0; f < 5; f++)
        Step(false);
    ASSERT_EQ(N().Locks.size(), 1u);
    const int32_t old = N().Locks[0];
    World->ReleaseSprite(first);
    // The test needs the new enemy in the very same slot. Only the serial then differs from what
    // the old marker holds.
    ASSERT_EQ(Enemy(40, 0, 100), first);
    Step(false);
    // The newcomer may be locked afresh, but the old lock is gone.
    for (int32_t m : N().Locks) {
        EXPECT_NE(m, old);
        EXPECT_EQ(World->Sprites[m].Work4, World->SlotSerial[first]);
    }

    // While the arrow flies: it goes on straight and harmless, and ends off screen.
    SetUp();
    const int32_t far = Enemy(150, 0, 100);
    // The sixteenth frame is the first with a radius of 160, wider than the 150 px to this enemy.
    for (int32_t f = 0; f < 16; f++)
        Step(false);
    ASSERT_EQ(N().Locks.size(), 1u);
    const int32_t marker = N().Locks[0];
    Step(true, true);
    World->ReleaseSprite(far);
    for (int32_t f = 0; f < 8; f++)
        Step(true);
    // The marker goes from 1, arrow in flight, to 2, target lost, and stays in the list until its
    // arrow ends.
    EXPECT_EQ(World->Sprites[marker].Work1, 2);
    const std::vector<int32_t> arrows = ArrowRecords();
    ASSERT_EQ(arrows.size(), 1u);
    const TSpriteData& a = World->Sprites[arrows[0]];
    EXPECT_EQ(a.HitMask, 0);
    // The squared speed must still be exactly 1920 x 1920 = 3686400, so losing the target neither
    // slows nor speeds the arrow.
    EXPECT_EQ(int64_t(a.VX) * a.VX + int64_t(a.VY) * a.VY, 0 + int64_t(15 * Px) * (15 * Px));
    for (int32_t f = 0; f < 200 && !N().Locks.empty(); f++)
        Step(true);
    EXPECT_TRUE(N().Locks.empty());
    EXPECT_TRUE(ArrowRecords().empty());
}

TEST_F(NuriTest, UnfiredLockExpiresAfter256Frames)
{
    Enemy(40, 0, 100);
    for (int32_t f = 0; f < 5; f++)
        Step(false);
    ASSERT_EQ(N().Locks.size(), 1u);
    TSpriteData& m = World->Sprites[N().Locks[0]];
    // The age is set by hand and UpdateLockMarkers called directly, so that no world step ages the
    // marker between the two checks. 255 is the last age that is kept.
    m.Age = 255;
    N().UpdateLockMarkers();
    EXPECT_EQ(N().Locks.size(), 1u);
    m.Age = 256;
    N().UpdateLockMarkers();
    EXPECT_TRUE(N().Locks.empty());
    EXPECT_EQ(N().FreeLocks(), 5);
}

TEST_F(NuriTest, FallDropsUnfiredLocksAndKeepsFlyingOnes)
{
    Enemy(40, -20, 100);
    Enemy(40, 20, 100);
    for (int32_t f = 0; f < 6; f++)
        Step(false);
    ASSERT_EQ(N().Locks.size(), 2u);
    // One marker is set as in flight and the other as not loosed, without firing, so that a single
    // fall meets both kinds.
    World->Sprites[N().Locks[0]].Work1 = 1;
    World->Sprites[N().Locks[1]].Work1 = 0;
    const int32_t flying = N().Locks[0];
    P->FallStep();
    ASSERT_EQ(N().Locks, std::vector<int32_t>{flying});
    EXPECT_EQ(World->Sprites[flying].Work1, 2);
    // The kept marker is only hidden, since its arrow still refers to it.
    EXPECT_EQ(World->Sprites[flying].DrawMode, 1);
    for (int32_t b : N().BowSprite)
        EXPECT_EQ(World->Sprites[b].DrawMode, 1);
}

TEST_F(NuriTest, ShotsAndTheIdleCycle)
{
    // Main shot by level (80 T8, 90 T9, 100 T10) and the wave shot from level 2.
    struct Case {
        int32_t power, main, wave;
    };
    const Case cases[] = {{0, 80, 0}, {1, 90, 0}, {2, 90, 80}, {3, 90, 90}, {4, 100, 90}, {5, 100, 90}};
    for (const Case& c : cases) {
        // A new world for every row, so that the counts below cover this one call of Shoot.
        SetUp();
        P->Power = c.power;
        Body().Age = 8;  // the wave starts 12 px low: sin(pi / 2)
        P->Shoot();
        ASSERT_EQ(Count(8), 1);
        ASSERT_EQ(Count(9), c.wave ? 1 : 0) << c.power;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (!World->SlotUsed[i])
                continue;
            const TSpriteData& s = World->Sprites[i];
            if (World->SlotGroup[i] == 8) {
                EXPECT_EQ(s.Image, c.main) << c.power;
                EXPECT_EQ(s.X, (BodyX + 24) * Px);
                EXPECT_EQ(s.Y, (BodyY - 2) * Px);
            } else if (World->SlotGroup[i] == 9) {
                EXPECT_EQ(s.Image, c.wave) << c.power;
                // The swing is added to a base of 2 px above the body: 12 - 2 = 10.
                EXPECT_EQ(s.Y, (BodyY + 10) * Px);
            }
        }
    }
    // sin(pi / 4) x 12 = 8.49 and sin(3 pi / 2) x 12 = -12.
    for (const auto& c : {std::pair<int32_t, int32_t>{4, 6}, {24, -14}, {36, 6}}) {
        SetUp();
        P->Power = 3;
        Body().Age = c.first;
        P->Shoot();
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->SlotGroup[i] == 9) {
                // The swing is cut to whole pixels before use: 8.49 becomes 8, and 8 - 2 = 6. It
                // repeats every 32 ages, which is why ages 4 and 36 give the same height.
                EXPECT_EQ(World->Sprites[i].Y, (BodyY + c.second) * Px) << c.first;
            }
        }
    }

    // Idle: the normal picture and the two extra ones, 6 frames each; the firing pose for 35
    // frames after a release.
    SetUp();
    Body().Image = 40;
    // Frames count from the body's image, so the extra pictures at 70 and 71 are frames 30 and 31
    // when the body is at 40.
    N().IdleImage = 70;
    P->Shooting = 0;
    // 35 is the first value at which the firing pose is over.
    N().BowTimer = 35;
    const int32_t expected[] = {0, 0, 30, 30, 31, 31, 0};
    for (int32_t k = 0; k < 7; k++) {
        // Picks the first and last age of each six-frame step, then 18, where the cycle starts
        // again.
        Body().Age = 3 * k + (k & 1) * 2;  // 0, 5, 6, 11, 12, 17, 18
        P->UpdateBodyFrame();
        EXPECT_EQ(Body().Frame, expected[k]) << Body().Age;
    }
    N().BowTimer = 34;
    // At age 6 the idle cycle would show frame 30, so frame 1 can only be the firing pose.
    Body().Age = 6;
    P->UpdateBodyFrame();
    EXPECT_EQ(Body().Frame, 1);
}

TEST_F(NuriTest, DisguisedFairyFiresOnEveryThirdAgeWhileTheBowIsDrawn)
{
    P->FairyAction = 2;
    P->FairyGauge = 256;
    TSpriteData& fairy = World->Sprites[P->FairySprite];
    P->Power = 2;
    int32_t fired = 0;
    for (int32_t age = 0; age < 9; age++) {
        // The age is set by hand and the world is not stepped, so each pass tests one known age.
        Body().Age = age;
        TKeyBlock none = {};
        // Notes which slots of group 15 are taken before the update, so that only the shots of
        // this pass are looked at afterwards.
        std::vector<bool> before(SentinelIndex);
        for (int32_t i = 1; i < SentinelIndex; i++)
            before[size_t(i)] = World->SlotUsed[i] && World->SlotGroup[i] == 15;
        fairy.X = 50 * Px;
        fairy.Y = 60 * Px;
        // No key is down, which is what keeps the bow drawn.
        P->Update(none, none);
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (!World->SlotUsed[i] || World->SlotGroup[i] != 15 || before[size_t(i)])
                continue;
            fired++;
            EXPECT_EQ(age % 3, 0) << age;
            const TSpriteData& s = World->Sprites[i];
            EXPECT_EQ(s.Image, 90);
            EXPECT_EQ(s.VX, 1536);
            // The same drift as in Fip's fairy shots: ages 0, 3 and 6 give -3, 0 and 3 px per
            // frame.
            EXPECT_EQ(s.VY, (age % 7 - 3) * Px) << age;
        }
    }
    EXPECT_EQ(fired, 3);
}

}  // namespace
