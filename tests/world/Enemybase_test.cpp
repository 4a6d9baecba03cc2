/*
 * Checks what enemies share (being hit, dying, aiming, dropping crystals, testing rectangles) and
 * the secret, card, mouse and cat built on it. The tests put sprites into a small world, call an
 * enemy operation directly or let Step run it, and find the results by the marks that the
 * templates' copies carry. Random draws are checked by seeding the game generator and counting or
 * replaying its numbers, so a changed number or order of draws fails a test. Loops that count
 * copies rebuild the sprite groups for each case, since the counts run over the whole world.
 */
#include "world/Enemybase.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Stageworld.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// Marks in Work2, which no enemy operation writes, to tell the templates' copies apart; the
// sprayer's Work2 is its height, so it is marked in Hp.
const int32_t MarkSmallSpark = 13;
// The values 13 to 15 are also the indices in Player[n].Template, because AddPlayer writes the
// index k into Work2.
const int32_t MarkSpark = 14;
const int32_t MarkLargeSpark = 15;
const int32_t MarkShotA = 100;
const int32_t MarkShotKM = 101;
const int32_t MarkCrystal = 102;
const int32_t MarkBomb = 103;

// An enemy that only counts its deaths.
class TProbe : public TEnemyBase {
public:
    void Move(int32_t index) override {}
    // Leaves the sprite in place, so its record can still be read after a deadly hit.
    void Die(int32_t index) override { Deaths++; }
    int Deaths = 0;
};

class EnemybaseTest : public TStageWorldTest {
protected:
    void SetUp() override
    {
        TStageWorldTest::SetUp();
        // The players' bodies in group 0, out of the way of the counts.
        const int32_t groups[][2] = {{0, 4}, {2, 2}, {3, 80}, {5, 10}, {6, 100}, {24, 200}, {25, 200}};
        // Pairs of group and number of slots. Crystals go to group 6, sparks to 24, enemy shots to
        // 25 and the score text to 5. A copy without a free slot is simply not made, so a group
        // that is too small would lower the counts.
        AllocGroups(groups);
        Mark(TplShotA, MarkShotA, 0x8004);
        Mark(TplShotKM, MarkShotKM, 0x8004);
        Mark(TplCrystal, MarkCrystal, 0x20);
        TplBomb.Hp = MarkBomb;
        TplBomb.DrawMode = 1;
        TplFloatText.Image = World->AllocTextSlot();
        TplFloatText.DrawMode = 12;
        GameSeed(12345);
    }

    // Marks the spark templates before the base class makes the player. The player's index in
    // Work1 lets a spark tell whose template it was copied from.
    TTestPlayer& AddPlayer(int n, int32_t xPx, int32_t yPx, int8_t difficulty = 1)
    {
        for (int32_t k = 13; k <= 15; k++) {
            Player[n].Template[k] = TSpriteData();
            Player[n].Template[k].Work2 = k;
            Player[n].Template[k].Work1 = n;   // whose colour
        }
        return TStageWorldTest::AddPlayer(n, xPx, yPx, difficulty, 0);
    }

    // Takes whole pixels and scales them to the 1/128 px of the sprite records. Returns 0 when the
    // group has no free slot.
    int32_t Make(TSpriteBase* behavior, int32_t xPx, int32_t yPx, int32_t group = 3)
    {
        TSpriteData t;
        t.Behavior = behavior;
        return World->CreateSprite(&t, group, xPx * Px, yPx * Px);
    }

    size_t Bombs() const { return Marked(MarkBomb, &TSpriteData::Hp).size(); }

    // How many numbers the game generator gave since it was seeded with seed.
    static int32_t DrawsSince(uint32_t seed)
    {
        // Replays the sequence from the seed until the state matches the one found on entry; -1
        // means no match within 1000 numbers. On a match the generator is left in the state it
        // had, so counting doesn't disturb later draws.
        uint64_t now = GameRandomState();
        GameSeed(seed);
        for (int32_t n = 0; n < 1000; n++) {
            if (GameRandomState() == now)
                return n;
            GameRandom();
        }
        return -1;
    }

    TProbe Probe;
};

// Damage takes Hp off types 0x2 and 0x100 but not 0x4. A damaging hit that is survived sets 0x40
// in DrawMode, so 2 becomes 0x42, unless 0x80 is already set. A spark appears if the enemy
// survives and the shot is at most 50 px wide, 50 x 128 = 6400.
TEST_F(EnemybaseTest, HitDamagesFlashesOrKillsByType)
{
    struct Case {
        int32_t type, hp, damage;
        uint8_t drawMode;
        int32_t shotWidth;
        int32_t hpAfter;
        int deaths;
        uint8_t drawModeAfter;
        size_t sparks;
    };
    const Case cases[] = {
        {0x2, 100, 100, 2, 640, 0, 1, 2, 0},          // exactly 0 kills: no flash, no spark
        {0x2, 101, 100, 2, 640, 1, 0, 0x42, 1},
        {0x100, 50, 10, 1, 640, 40, 0, 0x41, 1},      // shootable but harmless counts too
        {0x4, 50, 10, 2, 640, 50, 0, 2, 1},           // not damageable: only the spark
        {0x2, 50, 10, 0x82, 640, 40, 0, 0x82, 1},     // blinking: no second flash
        {0x2, 50, 10, 0x42, 640, 40, 0, 0x42, 1},
        {0x2, 50, 10, 2, 6400, 40, 0, 0x42, 1},       // 50 px wide still sparks
        {0x2, 50, 10, 2, 6401, 40, 0, 0x42, 0},       // wider never does
    };
    AddPlayer(0, 50, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " hp " << c.hp << " mode " << int(c.drawMode)
                                        << " width " << c.shotWidth);
        // Empties the world so that sparks of the former case aren't counted. The player's own
        // sprite goes too, which OnHit doesn't need.
        World->ResetSprites();
        World->AllocGroup(3, 4);
        World->AllocGroup(24, 4);
        Probe.Deaths = 0;
        int32_t e = Make(&Probe, 200, 100);
        int32_t s = Make(nullptr, 190, 100);
        World->Sprites[e].Type = c.type;
        World->Sprites[e].Hp = c.hp;
        World->Sprites[e].DrawMode = c.drawMode;
        World->Sprites[s].Hp = c.damage;
        World->Sprites[s].HitRight = c.shotWidth;

        Probe.OnHit(e, s);

        EXPECT_EQ(World->Sprites[e].Hp, c.hpAfter);
        EXPECT_EQ(Probe.Deaths, c.deaths);
        EXPECT_EQ(World->Sprites[e].DrawMode, c.drawModeAfter);
        EXPECT_EQ(Count(MarkSmallSpark), c.sparks);
    }
}

// The spark starts where the shot will be one frame on, at 80 + 14 px, and flies against the
// shot's course at 8 px per frame, 8 x 128 = 1024, not at the shot's 14.
TEST_F(EnemybaseTest, HitSparkFliesBackAgainstTheShot)
{
    AddPlayer(0, 50, 50);
    int32_t e = Make(&Probe, 200, 100);
    int32_t s = Make(nullptr, 200, 80);
    World->Sprites[e].Type = 0x2;
    World->Sprites[e].Hp = 1000;
    World->Sprites[s].Hp = 10;
    World->Sprites[s].VY = 1792;   // straight down at 14 px per frame

    Probe.OnHit(e, s);

    ASSERT_EQ(Count(MarkSmallSpark), 1u);
    const TSpriteData& spark = World->Sprites[Marked(MarkSmallSpark)[0]];
    EXPECT_EQ(spark.X, 200 * Px);
    EXPECT_EQ(spark.Y, 80 * Px + 1792);
    EXPECT_EQ(spark.Work4, -10);
    EXPECT_GE(spark.Param, 247);
    EXPECT_LE(spark.Param, 256);
    // Up at 8 px per frame with at most 1 px of scatter.
    EXPECT_GE(spark.VX, -128);
    EXPECT_LE(spark.VX, 127);
    EXPECT_GE(spark.VY, -1024 - 128);
    EXPECT_LE(spark.VY, -1024 + 127);
    // Pointing up is a quarter turn past frame 0 (pointing left) of the 32.
    EXPECT_TRUE(spark.Frame == 7 || spark.Frame == 8) << spark.Frame;
}

// The distance must exceed 64 px, 64 x 128 = 8192, so 8192 holds fire and 8193 shoots. The
// direction is scaled to a length of 128, multiplied by the speed and divided by 128, which is why
// 384 straight to the right stays 384.
TEST_F(EnemybaseTest, AimedShotNeedsMoreThan64PxAndFloorsItsVelocity)
{
    struct Case {
        int32_t dx, dy;   // target minus enemy, 1/128 px
        int32_t speed;
        bool fires;
        int32_t vx, vy;
    };
    const Case cases[] = {
        {8192, 0, 384, false, 0, 0},
        {8193, 0, 384, true, 384, 0},
        {-12800, 0, 384, true, -384, 0},
        // Normalize gives (-90, -90); -9000 / 128 floors to -71 where truncation would give -70.
        {-10000, -10000, 100, true, -71, -71},
    };
    AddPlayer(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        World->ResetSprites();
        World->AllocGroup(0, 1);
        World->AllocGroup(3, 1);
        World->AllocGroup(25, 4);
        // The reset removed the body that AddPlayer made, so a new one is placed by hand, in 1/128
        // px, to test the limit to the unit.
        Player[0].MainSprite = World->CreateSprite(&Player[0].Template[0], 0, 300 * Px + c.dx, 200 * Px + c.dy);
        int32_t e = Make(&Probe, 300, 200);

        Probe.FireAimed(e, c.speed);

        ASSERT_EQ(Count(MarkShotA), c.fires ? 1u : 0u);
        if (c.fires) {
            const TSpriteData& b = World->Sprites[Marked(MarkShotA)[0]];
            EXPECT_EQ(b.X, 300 * Px);
            EXPECT_EQ(b.Y, 200 * Px);
            EXPECT_EQ(b.VX, c.vx);
            EXPECT_EQ(b.VY, c.vy);
        }
    }
}

// Both players stand exactly 64 px away, so no shot is fired whichever is drawn. The target must
// still be drawn before the distance is tested: leaving out the draw would shift the random
// sequence for all that follows.
TEST_F(EnemybaseTest, AimedShotDrawsItsTargetEvenWhenTooClose)
{
    AddPlayer(0, 364, 200);
    AddPlayer(1, 300, 264);
    int32_t e = Make(&Probe, 300, 200);

    GameSeed(77);
    Probe.FireAimed(e, 384);

    EXPECT_EQ(Count(MarkShotA), 0u);
    EXPECT_EQ(DrawsSince(77), 1);

    // With one player down the target is known without a draw.
    Player[1].Hp = 0;
    GameSeed(77);
    Probe.FireAimed(e, 384);
    EXPECT_EQ(DrawsSince(77), 0);
}

// A small death gives one bullet without a draw. A big one gives two per explosion asked for, 3 x
// 2 = 6, with three draws each, 18 in all. Zero draws on the lower difficulties show that the
// sparks and the bomb don't use the game generator.
TEST_F(EnemybaseTest, RevengeBulletsOnlyOnExpert)
{
    struct Case {
        int8_t difficulty;
        bool big;
        int32_t boxWidth;
        size_t bullets;
        int32_t draws;
    };
    const Case cases[] = {
        {0, false, 32 * Px, 0, 0},
        {1, false, 32 * Px, 0, 0},
        {2, false, 32 * Px, 1, 0},
        {0, true, 32 * Px, 0, 0},
        {1, true, 32 * Px, 0, 0},
        {2, true, 32 * Px, 6, 18},
        {2, true, 0, 6, 12},   // a box of no width draws no x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.difficulty) << (c.big ? " big" : " small")
                                        << " width " << c.boxWidth);
        World->ResetSprites();
        World->AllocGroup(0, 1);
        World->AllocGroup(3, 1);
        World->AllocGroup(24, 40);
        World->AllocGroup(25, 40);
        CurrentPlayer = nullptr;
        AddPlayer(0, 400, 100, c.difficulty);
        int32_t e = Make(&Probe, 100, 100);
        TSpriteData& s = World->Sprites[e];
        s.HitLeft = -c.boxWidth / 2;
        s.HitRight = c.boxWidth - c.boxWidth / 2;
        s.HitTop = -16 * Px;
        s.HitBottom = 16 * Px;

        GameSeed(99);
        if (c.big)
            Probe.DieBig(e, 3);
        else
            Probe.DieSmall(e);

        EXPECT_EQ(Count(MarkShotKM), c.bullets);
        EXPECT_EQ(DrawsSince(99), c.draws);
        EXPECT_EQ(Count(MarkSpark), c.big ? 0u : 5u);
        EXPECT_EQ(Count(MarkLargeSpark), c.big ? 3u : 0u);
        EXPECT_EQ(Bombs(), c.big ? 1u : 0u);
    }
}

TEST_F(EnemybaseTest, SmallRevengeBulletAimsAtTheBodyAt2Point8Px)
{
    AddPlayer(0, 300, 100, 2);
    int32_t e = Make(&Probe, 100, 100);
    Probe.DieSmall(e);
    ASSERT_EQ(Count(MarkShotKM), 1u);
    const TSpriteData& b = World->Sprites[Marked(MarkShotKM)[0]];
    EXPECT_EQ(b.X, 100 * Px);
    EXPECT_EQ(b.VX, 358);   // trunc(128 x 2.8)
    EXPECT_EQ(b.VY, 0);
}

// Replays the draws from the same seed and works out each bullet from them, which pins down the
// order of the draws as well as the formulas. The box is 1920 + 2048 = 3968 wide and 1000 + 1024 =
// 2024 high, the ranges of the two position remainders.
TEST_F(EnemybaseTest, BigRevengeBulletsDrawSpeedThenXThenY)
{
    AddPlayer(0, 400, 300, 2);
    int32_t e = Make(&Probe, 100, 100);
    TSpriteData& s = World->Sprites[e];
    s.HitLeft = -2048;
    s.HitRight = 1920;
    s.HitTop = -1024;
    s.HitBottom = 1000;

    GameSeed(5);
    Probe.DieBig(e, 1);
    std::vector<int32_t> bullets = Marked(MarkShotKM);
    ASSERT_EQ(bullets.size(), 2u);

    GameSeed(5);
    for (int32_t k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        // Separate declarators are evaluated from left to right, so r1 is sure to be the first
        // draw.
        const int32_t r1 = GameRandom(), r2 = GameRandom(), r3 = GameRandom();
        // One of ten speeds, from 3.6 down to 2.7 px per frame.
        const float speed = 3.6f - float(r1 % 10) * 0.1f;
        const int32_t x = 100 * Px - 2048 + r2 % 3968;
        const int32_t y = 100 * Px - 1024 + r3 % 2024;
        const TSpriteData& b = World->Sprites[bullets[size_t(k)]];
        EXPECT_EQ(b.X, x);
        EXPECT_EQ(b.Y, y);
        const double dx = 400.0 * Px - x, dy = 300.0 * Px - y;
        const float length = float(std::sqrt(dx * dx + dy * dy));
        // The direction is cut to whole 1/128 steps before the speed is applied, and the product
        // is cut again. A 3:4 course gives 76.8 and 102.4, kept as 76 and 102; a single cut at the
        // end could give other velocities.
        const int32_t ux = int32_t(float(dx) / length * 128.0f), uy = int32_t(float(dy) / length * 128.0f);
        EXPECT_EQ(b.VX, int32_t(ux * double(speed)));
        EXPECT_EQ(b.VY, int32_t(uy * double(speed)));
    }
}

// Player 2 is credited though player 1 is there too, so both the sparks' template and the index in
// the bomb's Work3 must come from CurrentPlayer.
TEST_F(EnemybaseTest, ExplosionSprayerCoversThePictureInTheCreditedColour)
{
    AddPlayer(0, 10, 10);
    AddPlayer(1, 20, 10);
    CurrentPlayer = &Player[1];
    int32_t e = Make(&Probe, 100, 100);
    Probe.Explode(e, 4);

    std::vector<int32_t> sparks = Marked(MarkLargeSpark);
    ASSERT_EQ(sparks.size(), 4u);
    for (int32_t i : sparks) {
        const TSpriteData& p = World->Sprites[i];
        EXPECT_EQ(p.Work1, 1);   // player 2's template
        EXPECT_LE(std::abs(p.X - 100 * Px), 25 * Px);
        EXPECT_LE(std::abs(p.Y - 100 * Px), 25 * Px);
        EXPECT_GE(p.Work4, -10);
        EXPECT_LE(p.Work4, -8);
    }
    ASSERT_EQ(Bombs(), 1u);
    EXPECT_EQ(World->Sprites[Marked(MarkBomb, &TSpriteData::Hp)[0]].Work3, 1);
}

// Offsets are px from the enemy. The request for 12 drops nine: the triangle of three with a
// centre, then the pattern of five. Two crystals share the centre, so the offsets are kept in a
// multiset, which doesn't merge them.
TEST_F(EnemybaseTest, CrystalsDropInTheirPattern)
{
    using Offsets = std::multiset<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t n;
        Offsets offsets;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 0}}},
        {2, {{0, 0}, {-24, 24}}},
        {3, {{-24, 24}, {24, 24}, {0, -28}}},
        {5, {{0, 0}, {-32, -32}, {32, -32}, {-32, 32}, {32, 32}}},
        {12, {{0, 0}, {-24, 24}, {24, 24}, {0, -28}, {0, 0}, {-32, -32}, {32, -32}, {-32, 32}, {32, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        World->ResetSprites();
        World->AllocGroup(3, 1);
        World->AllocGroup(6, 20);
        int32_t e = Make(&Probe, 200, 150);
        Probe.DropCrystals(e, c.n);
        Offsets found;
        for (int32_t i : Marked(MarkCrystal))
            found.insert({World->Sprites[i].X / Px - 200, World->Sprites[i].Y / Px - 150});
        EXPECT_EQ(found, c.offsets);
    }
}

// Five crystals are asked for with two slots free, so two are made and the other three are left
// out.
TEST_F(EnemybaseTest, CrystalsStopAtAFullGroup)
{
    World->ResetSprites();
    World->AllocGroup(3, 1);
    World->AllocGroup(6, 2);
    int32_t e = Make(&Probe, 200, 150);
    Probe.DropCrystals(e, 5);
    EXPECT_EQ(Count(MarkCrystal), 2u);
}

// Edges that merely touch don't count. The own rectangle spans x 110 to 120: at 108 the other's
// right edge is at 110 and misses, at 109 it is at 111 and hits.
TEST_F(EnemybaseTest, RectangleTestIsStrict)
{
    struct Case {
        int32_t otherX;
        bool hits;
    };
    // Own rectangle 10..20 px right of the own record; the other's box is -2..+2 px.
    const Case cases[] = {
        {100 + 8, false},    // its right edge touches the rectangle's left
        {100 + 8 + 1, true},
        {100 + 22, false},   // its left edge touches the rectangle's right
        {100 + 21, true},
        {100 + 15, true},
    };
    int32_t a = Make(&Probe, 100, 100);
    int32_t b = Make(nullptr, 0, 100);
    TSpriteData& other = World->Sprites[b];
    other.HitLeft = other.HitTop = -2 * Px;
    other.HitRight = other.HitBottom = 2 * Px;
    // Left, top, right and bottom, relative to the own record. The rectangle spans y 95 to 105 and
    // the other's box 98 to 102 at first, so only x decides within the loop.
    const TRect r = {10 * Px, -5 * Px, 20 * Px, 5 * Px};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherX);
        other.X = c.otherX * Px;
        EXPECT_EQ(Probe.HitTestRect(a, b, r), c.hits);
    }
    other.X = 115 * Px;
    other.Y = (100 - 7) * Px;   // its bottom touches the rectangle's top
    EXPECT_FALSE(Probe.HitTestRect(a, b, r));
    other.Y = (100 + 7) * Px;
    EXPECT_FALSE(Probe.HitTestRect(a, b, r));
}

// Fixture for the secret. Its record starts hidden in draw mode 1, with 2500 Hp and its home
// position in Work1 and Work2, where the path after its discovery begins.
class EnemySecretTest : public EnemybaseTest {
protected:
    int32_t MakeSecret(int32_t xPx, int32_t yPx)
    {
        TSpriteData t;
        t.Behavior = &Secret;
        t.DrawMode = 1;
        t.Type = 0x8100;
        t.Hp = 2500;
        t.HitLeft = t.HitTop = -2048;
        t.HitRight = t.HitBottom = 1920;
        int32_t i = World->CreateSprite(&t, 2, xPx * Px, yPx * Px);
        World->Sprites[i].Work1 = xPx * Px;
        World->Sprites[i].Work2 = yPx * Px;
        return i;
    }

    TEnSecret Secret;
};

// The shot's 2500 equal the secret's Hp, so one hit reveals it. Its death doesn't release the
// sprite: it clears Type, after which hits do nothing, and restarts Age, the clock of the path it
// then flies.
TEST_F(EnemySecretTest, PaysOnceAndFliesOff)
{
    TTestPlayer& p = AddPlayer(0, 50, 50);
    p.Score = 7;
    int32_t i = MakeSecret(480, 120);
    World->Sprites[i].Age = 40;
    int32_t shot = Make(nullptr, 470, 120, 25);
    World->Sprites[shot].Hp = 2500;

    Secret.OnHit(i, shot);

    const TSpriteData& s = World->Sprites[i];
    ASSERT_TRUE(Alive(i));
    EXPECT_EQ(p.Score, 10007);
    EXPECT_EQ(p.StageSecrets, 1);
    EXPECT_EQ(s.DrawMode, 2);
    EXPECT_EQ(s.Type, 0);
    EXPECT_EQ(s.Age, 0);
    EXPECT_EQ(Count(MarkSpark), 5u);
    ASSERT_EQ(Count(MarkLargeSpark), 1u);
    EXPECT_EQ(World->Sprites[Marked(MarkLargeSpark)[0]].Param, 255);
    EXPECT_EQ(World->Sprites[Marked(MarkLargeSpark)[0]].Work4, -8);
    // The score text is kept inside the right edge.
    int32_t text = 0;
    // Slot 0 is the scratch record, so the search begins at 1 and 0 can mean that nothing was
    // found.
    for (int32_t k = 1; k < SentinelIndex; k++) {
        if (World->SlotUsed[k] && World->SlotGroup[k] == 5)
            text = k;
    }
    ASSERT_NE(text, 0);
    EXPECT_EQ(World->Sprites[text].X, 440 * Px);
    EXPECT_EQ(World->Sprites[text].Y, 120 * Px);
    EXPECT_EQ(World->SlotText(TplFloatText.Image), "secret 10000");

    // Its path starts where it was found.
    Step(i);
    EXPECT_EQ(s.X, 480 * Px);
    EXPECT_EQ(s.Y, 120 * Px);

    // Revealed it takes no more damage and pays nothing more.
    Secret.OnHit(i, shot);
    Secret.OnHit(i, shot);
    EXPECT_EQ(p.Score, 10007);
    EXPECT_EQ(p.StageSecrets, 1);
}

// The first step runs at age 254 and the second at 255, at which the secret is released.
TEST_F(EnemySecretTest, HiddenLeavesAfter255Frames)
{
    int32_t i = MakeSecret(200, 120);
    World->Sprites[i].Age = 254;
    Step(i);
    EXPECT_TRUE(Alive(i));
    Step(i);
    EXPECT_FALSE(Alive(i));
}

TEST_F(EnemySecretTest, RevealedFliesUntilOffScreen)
{
    AddPlayer(0, 50, 50);
    int32_t i = MakeSecret(200, 120);
    Secret.Die(i);
    int32_t frames = 0;
    // The limit of 400 keeps a secret that won't leave from hanging the test.
    while (Alive(i) && frames < 400) {
        Step(i);
        frames++;
    }
    // The path ends at (600, 200) px, off the right edge, before its clock wraps.
    EXPECT_FALSE(Alive(i));
    EXPECT_LT(frames, 256);
}

class EnemyCardTest : public EnemybaseTest {
protected:
    TEnBadcard Card;
};

// Work1 = 2 makes a card that follows no path, drifts by its velocity and bursts at age 90. Work3
// holds a player's index, so the credit passes to player 2 at the burst, but neither score nor
// crystal is given.
TEST_F(EnemyCardTest, DroppedCardBurstsAt90ForItsPlayer)
{
    TTestPlayer& one = AddPlayer(0, 50, 50);
    TTestPlayer& two = AddPlayer(1, 50, 80);
    int32_t i = Make(&Card, 250, 200, 2);
    TSpriteData& s = World->Sprites[i];
    s.Work1 = 2;
    s.Work3 = 1;
    s.VY = -128;

    for (int32_t age = 0; age < 90; age++)
        Step(i);
    EXPECT_TRUE(Alive(i));
    EXPECT_EQ(s.Y, 200 * Px - 90 * 128);   // moved by its velocity alone
    EXPECT_EQ(CurrentPlayer, &one);

    Step(i);
    EXPECT_FALSE(Alive(i));
    EXPECT_EQ(CurrentPlayer, &two);
    EXPECT_EQ(one.Score, 0);
    EXPECT_EQ(two.Score, 0);
    EXPECT_EQ(Count(MarkCrystal), 0u);
    std::vector<int32_t> sparks = Marked(MarkSpark);
    ASSERT_EQ(sparks.size(), 5u);
    EXPECT_EQ(World->Sprites[sparks[0]].Work1, 1);   // player 2's colour
}

// Death by a shot pays 100 and drops one crystal, unlike the burst at age 90, which leaves the
// same five sparks.
TEST_F(EnemyCardTest, ShotCardPaysAndDropsACrystal)
{
    TTestPlayer& p = AddPlayer(0, 50, 50);
    int32_t i = Make(&Card, 250, 200);
    Card.Die(i);
    EXPECT_FALSE(Alive(i));
    EXPECT_EQ(p.Score, 100);
    EXPECT_EQ(Count(MarkCrystal), 1u);
    EXPECT_EQ(Count(MarkSpark), 5u);
}

TEST_F(EnemyCardTest, PathsStartOffTheRightEdgeAndEndAt511)
{
    // The spline starts halfway between its first two points.
    const struct {
        int32_t work1, x, y;
    } cases[] = {{0, 568, 50}, {1, 568, 330}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work1);
        int32_t i = Make(&Card, 0, 0);
        World->Sprites[i].Work1 = c.work1;
        Step(i);
        EXPECT_EQ(World->Sprites[i].X, c.x * Px);
        EXPECT_EQ(World->Sprites[i].Y, c.y * Px);
        // Jumps near the end: the step at 510 still moves the card and the one at 511 releases it.
        World->Sprites[i].Age = 510;
        Step(i);
        EXPECT_TRUE(Alive(i));
        Step(i);
        EXPECT_FALSE(Alive(i));
    }
}

class EnemyMouseTest : public EnemybaseTest {
protected:
    // The bullets of a mouse's run up to age 150 (well before it leaves).
    std::vector<int32_t> Run(int32_t work1)
    {
        int32_t i = Make(&Mouse, 600, 200);
        World->Sprites[i].Work1 = work1;
        for (int32_t age = 0; age < 150 && Alive(i); age++)
            Step(i);
        EXPECT_TRUE(Alive(i));
        return Marked(MarkShotA);
    }

    TEnNezumi Mouse;
};

// Half the bullets come from each stop: two on difficulty 0, six above it, and none for a mirrored
// mouse on difficulty 1. On difficulty 0 they lie 0.1 pi to either side of straight left: 384 x
// cos(0.9 pi) = -365.2 and 384 x sin(0.9 pi) = 118.7, cut to -365 and 118.
TEST_F(EnemyMouseTest, FiresFromItsStopByDifficultyAndDirection)
{
    struct Case {
        int8_t difficulty;
        int32_t work1;
        size_t bullets;   // two stops at ages 112 and 140
    };
    const Case cases[] = {
        {0, 0, 4}, {1, 0, 12}, {2, 0, 12}, {1, 1, 0}, {2, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.difficulty) << " work1 " << c.work1);
        World->ResetSprites();
        World->AllocGroup(0, 1);
        World->AllocGroup(3, 1);
        World->AllocGroup(25, 40);
        CurrentPlayer = nullptr;
        AddPlayer(0, 50, 50, c.difficulty);
        std::vector<int32_t> bullets = Run(c.work1);
        ASSERT_EQ(bullets.size(), c.bullets);
        // A mirrored mouse on difficulty 1 holds its fire, so there is no first bullet to look at.
        if (bullets.empty())
            continue;
        const TSpriteData& first = World->Sprites[bullets[0]];
        EXPECT_EQ(first.X, (c.work1 == 0 ? 350 : 150) * Px);
        for (int32_t b : bullets) {
            const TSpriteData& s = World->Sprites[b];
            // Normal fans cover the left half, mirrored ones the right half.
            if (c.work1 == 0)
                EXPECT_LE(s.VX, 0);
            else
                EXPECT_GE(s.VX, 0);
        }
        if (c.difficulty == 0) {
            // 0.9 pi and 1.1 pi at 3 px per frame.
            EXPECT_EQ(first.VX, -365);
            EXPECT_EQ(first.VY, 118);
            EXPECT_EQ(World->Sprites[bullets[1]].VY, -118);
        } else {
            EXPECT_EQ(first.VX, 0);
            EXPECT_EQ(first.VY, c.work1 == 0 ? 384 : -384);
        }
    }
}

// On difficulty 0 a mirrored mouse is released in its first step; on difficulty 1 the same start
// must survive it.
TEST_F(EnemyMouseTest, MirroredMouseOnEasyOutsideTheLeftEdgeLeavesAtOnce)
{
    for (int8_t difficulty : {int8_t(0), int8_t(1)}) {
        SCOPED_TRACE(int(difficulty));
        CurrentPlayer = nullptr;
        AddPlayer(0, 50, 50, difficulty);
        int32_t i = Make(&Mouse, -90, 200);
        World->Sprites[i].Work1 = 1;
        Step(i);
        EXPECT_EQ(Alive(i), difficulty != 0);
        World->ReleaseSprite(i);
    }
}

// The loop takes 121 steps, ages 0 to 120, and being off screen doesn't end the mouse yet; the
// next step, at 121, does.
TEST_F(EnemyMouseTest, LeavesOnlyAfterAge120)
{
    AddPlayer(0, 50, 50);
    int32_t i = Make(&Mouse, 600, 200);
    World->Sprites[i].Y = -100 * Px;   // off screen the whole time
    for (int32_t age = 0; age <= 120; age++)
        Step(i);
    EXPECT_TRUE(Alive(i));
    Step(i);
    EXPECT_FALSE(Alive(i));
}

TEST_F(EnemyMouseTest, PathBeyondItsEndStaysOnTheLastPoint)
{
    AddPlayer(0, 50, 50);
    int32_t i = Make(&Mouse, 600, 200);
    World->Sprites[i].Age = 1000000;
    // Called directly to run one move at this exact age. The path position must be held at its
    // end, since the raw age lies far beyond the points.
    World->Sprites[i].Behavior->Move(i);
    EXPECT_FALSE(Alive(i));   // off the left edge, never past the path's points
}

class EnemyCatTest : public EnemybaseTest {
protected:
    TEnCat Cat;
};

// The cat walks left at 2 px per frame as far as x 400 and bounces at 2 px per frame: at y 335 its
// VY turns from 256 to -256. At age 450 it isn't turned any more, even at y 20.
TEST_F(EnemyCatTest, WalksInAndBouncesUntil450)
{
    AddPlayer(0, 50, 50);
    int32_t i = Make(&Cat, 420, 40);
    TSpriteData& s = World->Sprites[i];
    Step(i);
    EXPECT_EQ(s.X, 418 * Px);
    EXPECT_EQ(s.VY, 256);
    s.X = 400 * Px;
    s.Y = 335 * Px;
    Step(i);
    EXPECT_EQ(s.X, 400 * Px);
    EXPECT_EQ(s.VY, -256);
    s.Age = 450;
    s.Y = 20 * Px;
    s.VY = -256;
    Cat.Move(i);
    EXPECT_EQ(s.VY, -256);   // it keeps its last course
}

// It fires at age 64 and not at 63, from muzzles 50 px above and below its centre: one bullet each
// on difficulty 0, seven on 1. From the upper muzzle the target is (100, 50) px away, 111.8 px in
// all, so 384 x 100 / 111.8 gives 343 and 384 x 50 / 111.8 gives 171.
TEST_F(EnemyCatTest, FiresFansFromTwoMuzzlesAtTheTarget)
{
    struct Case {
        int8_t difficulty;
        size_t bullets;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 14}}) {
        SCOPED_TRACE(int(c.difficulty));
        World->ResetSprites();
        World->AllocGroup(0, 1);
        World->AllocGroup(3, 1);
        World->AllocGroup(25, 40);
        CurrentPlayer = nullptr;
        AddPlayer(0, 300, 200, c.difficulty);
        int32_t i = Make(&Cat, 200, 200);
        World->Sprites[i].Age = 63;
        Cat.Move(i);
        EXPECT_EQ(Count(MarkShotA), 0u);
        World->Sprites[i].Age = 64;
        Cat.Move(i);
        std::vector<int32_t> bullets = Marked(MarkShotA);
        ASSERT_EQ(bullets.size(), c.bullets);
        // The centre of each fan goes straight at the target: (100, +-50) px away, 3 px per frame.
        int found = 0;
        for (int32_t b : bullets) {
            const TSpriteData& s = World->Sprites[b];
            if (s.X == 200 * Px && s.Y == 150 * Px && s.VX == 343 && s.VY == 171)
                found++;
            if (s.X == 200 * Px && s.Y == 250 * Px && s.VX == 343 && s.VY == -171)
                found++;
        }
        EXPECT_EQ(found, 2);
    }
}

// Expert adds revenge bullets to the same pay and crystals. Groups 24 and 25 get 60 slots so that
// a full group can't cut the cat's 21 bullets.
TEST_F(EnemybaseTest, DeathsPayAndDropByClass)
{
    TEnNezumi mouse;
    TEnCat cat;
    struct Case {
        TEnemyBase* enemy;
        int8_t difficulty;
        int32_t score;
        size_t crystals, bullets;
    };
    const Case cases[] = {
        {&mouse, 1, 1000, 3, 0},
        {&mouse, 2, 1000, 3, 7},
        {&cat, 1, 5000, 5, 0},
        {&cat, 2, 5000, 5, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " difficulty " << int(c.difficulty));
        World->ResetSprites();
        World->AllocGroup(0, 1);
        World->AllocGroup(3, 1);
        World->AllocGroup(6, 10);
        World->AllocGroup(24, 60);
        World->AllocGroup(25, 60);
        CurrentPlayer = nullptr;
        TTestPlayer& p = AddPlayer(0, 50, 50, c.difficulty);
        p.Score = 0;
        int32_t i = Make(c.enemy, 300, 200);
        World->Sprites[i].HitLeft = World->Sprites[i].HitTop = -1024;
        World->Sprites[i].HitRight = World->Sprites[i].HitBottom = 1024;
        c.enemy->Die(i);
        EXPECT_FALSE(Alive(i));
        EXPECT_EQ(p.Score, c.score);
        EXPECT_EQ(Count(MarkCrystal), c.crystals);
        EXPECT_EQ(Count(MarkShotKM), c.bullets);
    }
}

// No player is credited at first, and there is no slot for sparks or bullets. Each call has to
// return without using a missing player and without writing into slot 0, the index that a failed
// creation returns.
TEST_F(EnemybaseTest, FullGroupsAndNoPlayerAreHarmless)
{
    World->ResetSprites();
    World->AllocGroup(0, 1);
    World->AllocGroup(3, 1);
    int32_t e = Make(&Probe, 100, 100);
    int32_t s = Make(nullptr, 0, 0);
    EXPECT_EQ(s, 0);
    // No credited player: nothing to credit, colour or aim at.
    Probe.OnHit(e, e);
    Probe.DieSmall(e);
    Probe.DieBig(e, 3);
    Probe.FireAimed(e, 384);
    // Now there is an expert player to aim at, but groups 24 and 25 have no slots, so creating the
    // effects and bullets is what fails.
    AddPlayer(0, 400, 100, 2);
    Probe.DieBig(e, 3);
    Probe.FireAimed(e, 384);
    EXPECT_EQ(World->Sprites[0].Param, TSpriteData().Param);   // the scratch record is untouched
}

}  // namespace
