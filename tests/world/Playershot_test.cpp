/*
 * Checks how player shots hit, linger and leave the frame, how enemy bullets turn into sparks, and
 * how the bullet-erasing ring lives and ends. The fixture allocates sprite groups in the world and
 * installs two test players through globals. A test creates sprites, calls Move or ReflectBullets
 * by hand, and then reads the records back by index. Nothing advances on its own, so ages are
 * written directly into the sprite where a later moment is needed.
 */
#include "world/Playershot.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Testplayer.h"
#include "support/Testsprites.h"
#include "support/Worldtest.h"
#include "world/Enemybase.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

namespace {

class PlayershotTest : public TWorldTest {
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        const int32_t groups[][2] = {{1, 10}, {3, 20}, {5, 10}, {6, 100}, {8, 8}, {24, 100}, {25, 100}};
        for (const auto& g : groups)
            World->AllocGroup(g[0], g[1]);
        One.PlayerNo = 0;
        Two.PlayerNo = 1;
        One.Template[13].Work2 = 13;  // marks the sparks by template
        // The two players' templates 16 get different marks, so the ring test can tell from Work2
        // which player's template a particle came from.
        One.Template[16].Work2 = 160;
        Two.Template[16].Work2 = 161;
        Players[0] = &One;
        Players[1] = &Two;
        World->PlayerCount = 2;
        CurrentPlayer = &One;
    }

    void TearDown() override
    {
        // The globals point at members of this fixture, which is destroyed after the test; left
        // set, they would dangle into the next one.
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    int32_t Make(TSpriteBase* behavior, int32_t group, int32_t type, int32_t x, int32_t y)
    {
        TSpriteData t;
        t.Behavior = behavior;
        t.Type = type;
        t.HitLeft = t.HitTop = -256;
        t.HitRight = t.HitBottom = 256;
        return World->CreateSprite(&t, group, x, y);
    }
    int32_t Bullet(int32_t x, int32_t y) { return Make(&Still, 25, 0x8004, x, y); }

    TSpriteData& At(int32_t i) { return World->Sprites[i]; }

    // A shot of player no, as the player's template 8 would make it.
    int32_t Shot(int32_t x, int32_t y)
    {
        TSpriteData t;
        t.Behavior = &Shots;
        t.HitMask = 0x182;
        t.HitLeft = t.HitTop = -768;
        t.HitRight = t.HitBottom = 640;
        t.VX = 1792;
        t.Hp = 50;
        return World->CreateSprite(&t, 8, x, y);
    }

    TTestPlayer One;
    TTestPlayer Two;
    TStill Still;
    TTarget Enemy;
    TPSShot Shots;
};

// A hit costs the enemy the shot's Hp once: 120 - 50 = 70. The shot marks the hit in Work1 and is
// released only by the next Move, which must not take the damage a second time.
TEST_F(PlayershotTest, AShotThatHitsStaysOneFrameAndCreditsItsPlayer)
{
    Shots.PlayerNo = 1;
    int32_t e = Make(&Enemy, 3, 0x2, 200 * Px, 100 * Px);
    At(e).Hp = 120;
    int32_t s = Shot(200 * Px, 100 * Px);

    Shots.Move(s);
    EXPECT_EQ(CurrentPlayer, &Two);
    EXPECT_EQ(At(e).Hp, 70);
    EXPECT_EQ(At(s).Work1, 1);
    EXPECT_EQ(At(s).Behavior, &Shots);

    Shots.Move(s);
    EXPECT_EQ(At(s).Behavior, nullptr);
    EXPECT_EQ(At(e).Hp, 70);
}

TEST_F(PlayershotTest, AShotStopsOnAnythingInTheEnemyGroupsButOnlyEnemiesTakeDamage)
{
    // Type 0x80 shares a bit with the shot's mask 0x182, just as the enemy's 0x2 does, so the shot
    // is spent here too while the wall keeps its Hp of 100.
    int32_t wall = Make(&Still, 1, 0x80, 200 * Px, 100 * Px);
    At(wall).Hp = 100;
    int32_t s = Shot(200 * Px, 100 * Px);
    Shots.Move(s);
    EXPECT_EQ(At(s).Work1, 1);
    EXPECT_EQ(At(wall).Hp, 100);
}

TEST_F(PlayershotTest, AShotLeavingTheFrameIsReleased)
{
    // Without a display the picture has no size: off screen once its centre has left.
    int32_t in = Shot(511 * Px, 100 * Px);
    int32_t out = Shot(513 * Px, 100 * Px);
    Shots.Move(in);
    Shots.Move(out);
    EXPECT_EQ(At(in).Behavior, &Shots);
    EXPECT_EQ(At(out).Behavior, nullptr);
}

TEST_F(PlayershotTest, ReflectedBulletsBecomeSparksFacingBack)
{
    struct Case {
        int32_t vx, vy;
        int32_t frame;  // (atan2 of the reversed velocity + pi) / (pi / 16), of 32
    };
    // Traced for the first: the reversed velocity (-128, 0) has angle pi, and 2 pi / (pi / 16) =
    // 32 wraps to 0. The second gives pi / (pi / 16) = 16, the third (-pi / 2 + pi) / (pi / 16) =
    // 8.
    const Case cases[] = {{128, 0, 0}, {-128, 0, 16}, {0, 128, 8}};
    for (const Case& c : cases) {
        TSpriteData seeker;
        seeker.HitMask = 12;
        seeker.HitLeft = seeker.HitTop = -2816;
        seeker.HitRight = seeker.HitBottom = 2688;
        int32_t r = World->CreateSprite(&seeker, 6, 100 * Px, 100 * Px);
        int32_t b = Bullet(110 * Px, 100 * Px);
        At(b).VX = c.vx;
        At(b).VY = c.vy;
        ReflectBullets(r, &One.Template[13], 24);
        EXPECT_EQ(At(b).Behavior, nullptr);
        int32_t sparks = 0;
        // Slot 0 is the scratch record and is skipped. Sparks are released as they are counted, so
        // the next case finds only its own.
        for (int32_t i = 1; i < SentinelIndex; i++) {
            const TSpriteData& p = World->Sprites[i];
            if (World->SlotUsed[i] && p.Work2 == 13) {
                sparks++;
                EXPECT_EQ(p.VX, -c.vx);
                EXPECT_EQ(p.VY, -c.vy);
                EXPECT_EQ(p.Frame, c.frame) << c.vx << "," << c.vy;
                EXPECT_EQ(p.Param, 255);
                EXPECT_EQ(p.X, 110 * Px);
                World->ReleaseSprite(i);
            }
        }
        EXPECT_EQ(sparks, 1);
        World->ReleaseSprite(r);
    }
}

TEST_F(PlayershotTest, TheEraseRingOpensTurnsAndEndsWithItsDuration)
{
    TSprEraseBulletObj ring;
    ring.Start(200 * Px, 100 * Px, 20);
    const int32_t r = ring.Effect;
    ASSERT_GT(r, 0);
    EXPECT_EQ(World->SlotGroup[r], 6);
    EXPECT_EQ(At(r).Behavior, &ring);
    EXPECT_EQ(At(r).DrawMode, 1);

    // 30 px from the centre lies within the ring's reach and 40 px does not, already on the first
    // Move while the particles are still closed.
    int32_t inside = Bullet(230 * Px, 100 * Px);
    int32_t outside = Bullet(240 * Px, 100 * Px);
    ring.Move(r);
    EXPECT_EQ(At(inside).Behavior, nullptr);
    EXPECT_EQ(At(outside).Behavior, &Still);

    // Ten particles alternating the players' colours; closed at age 0.
    for (int32_t i = 0; i < TSprEraseBulletObj::RingCount; i++) {
        ASSERT_GT(ring.Ring[i], 0);
        const TSpriteData& p = At(ring.Ring[i]);
        EXPECT_EQ(p.Work2, i % 2 == 0 ? 160 : 161);
        // The particles have no behavior even while alive, so their release is checked below
        // through SlotUsed instead.
        EXPECT_EQ(p.Behavior, nullptr);
        EXPECT_EQ(p.X, 200 * Px);
        EXPECT_EQ(p.Param, 256);
    }

    int32_t first[TSprEraseBulletObj::RingCount];
    for (int32_t i = 0; i < TSprEraseBulletObj::RingCount; i++)
        first[i] = ring.Ring[i];
    At(r).Age = 15;  // open: 36 px out, turned by 15 x 3 degrees
    ring.Move(r);
    const TSpriteData& p0 = At(ring.Ring[0]);
    EXPECT_NEAR(p0.X, 200 * Px + 36 * Px * 0.7071, 2);
    EXPECT_NEAR(p0.Y, 100 * Px + 36 * Px * 0.7071, 2);
    // 20 frames: the fade began at age 5, sin(10 pi / 30) of it gone.
    EXPECT_NEAR(p0.Param, 256 * (1 - 0.8660), 1);

    // Restarted where it is, with the same particles.
    ring.Start(300 * Px, 50 * Px, 90);
    EXPECT_EQ(ring.Effect, r);
    EXPECT_EQ(At(r).Age, 1);
    EXPECT_EQ(At(r).X, 300 * Px);
    ring.Move(r);
    for (int32_t i = 0; i < TSprEraseBulletObj::RingCount; i++)
        EXPECT_EQ(ring.Ring[i], first[i]);

    At(r).Age = 90;
    ring.Move(r);
    EXPECT_EQ(ring.Effect, 0);
    EXPECT_EQ(At(r).Behavior, nullptr);
    for (int32_t i = 0; i < TSprEraseBulletObj::RingCount; i++) {
        EXPECT_EQ(ring.Ring[i], 0);
        EXPECT_FALSE(World->SlotUsed[first[i]]);
    }
}

TEST_F(PlayershotTest, AFullGroupLeavesNoRingAndTheScratchRecordUntouched)
{
    // CreateSprite returns 0 for a full group, which is also the index of the scratch record; a
    // Start that wrote through that result would give slot 0 a behavior.
    while (World->CreateSprite(&World->DefaultRecord, 6, 0, 0) != 0) {
    }
    TSprEraseBulletObj ring;
    ring.Start(200 * Px, 100 * Px, 20);
    EXPECT_EQ(ring.Effect, 0);
    EXPECT_EQ(At(0).Behavior, nullptr);
}

}  // namespace
