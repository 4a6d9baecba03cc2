/*
 * Drives a single crab boss through a simulated world and checks its geometry, walking rhythm,
 * attacks, hit area and defeat. A test puts a player in place, brings the crab in with Appear or a
 * helper built on it, and steps the body sprite; legs, limbs, shots and summoned enemies are read
 * back from World->Sprites by index or by mark. Several tests skip long waits by writing the
 * phase, stride or fight counters directly. Where table rows replay the whole scene, NextCase
 * empties the world and Init restarts the crab.
 */
#include "stages/nightflight/Enemykani.h"

#include "stages/nightflight/Varkonworld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class EnemykaniTest : public TVarkonWorld {
protected:
    static constexpr int32_t MarkParfait = 105;
    static constexpr int32_t BodyY = 172;

    void SetUp() override
    {
        TVarkonWorld::SetUp();
        Summon.Behavior = &Parfait;
        Summon.VX = 512;
        Summon.Work2 = MarkParfait;
        Crab.Init();
        Crab.SummonTpl = &Summon;
        World->ScrollX = 0;
    }

    // The crab entered at x and fighting from the next frame on.
    void Enter(int32_t xPx)
    {
        Crab.Appear(xPx * Px, BodyY * Px);
        // Slot 0 does not count as a sprite here, so a positive index means the body got a slot. A
        // failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_GT(Crab.BodySprite, 0);
        Frames(2);
        ASSERT_EQ(Crab.State, 2);
    }

    // Fighting, slow, standing still with its limbs planted: the next frame may turn it.
    void Planted(int32_t xPx, int32_t fightTime)
    {
        Enter(xPx);
        Crab.StrideDur = 64;
        Crab.StrideTime = 0;
        Crab.StepState = 1;
        Crab.BaseX = xPx * Px;
        Crab.FightTime = fightTime;
    }

    void Frames(int n)
    {
        // Steps the body alone; shots, cans and summoned enemies get no step of their own, so they
        // can still be counted many frames later.
        for (int k = 0; k < n; k++)
            Step(Crab.BodySprite);
    }

    TSpriteData& Body() { return World->Sprites[Crab.BodySprite]; }

    // The next row of a table starts from empty groups and no player.
    void NextCase()
    {
        World->ResetSprites();
        // Pairs of group and slot count. With ten slots, group 4 has six left for shots once the
        // four limbs are in.
        const int32_t groups[][2] = {{1, 5}, {2, 1}, {3, 80}, {4, 10}, {6, 100}, {24, 300}, {25, 380}};
        AllocGroups(groups);
        Players[0] = CurrentPlayer = nullptr;
    }

    TEnParfait Parfait;
    TSpriteData Summon;
    TEnemyKani Crab;
};

TEST_F(EnemykaniTest, PartsHangFromTheBodyAsTheGeometryGivesThem)
{
    AddPlayer(0, 100, 300);
    Crab.Appear(300 * Px, BodyY * Px);
    Frames(1);
    // Offsets from the body centre in pixels. For part 0 with the body at (300, 172): limb at
    // (175, 72), leg from (230, 159) to (175, 122), which is 50 px below the limb's centre; the
    // lower legs end 50 px above theirs.
    const int32_t limb[4][2] = {{-125, -100}, {125, -100}, {-125, 140}, {125, 140}};
    const int32_t start[4][2] = {{-70, -13}, {70, -13}, {-65, 30}, {65, 30}};
    const int32_t end[4] = {50, 50, -50, -50};
    for (int i = 0; i < 4; i++) {
        const TSpriteData& l = World->Sprites[Crab.Limbs[i]];
        EXPECT_EQ(l.X, (300 + limb[i][0]) * Px) << i;
        EXPECT_EQ(l.Y, (BodyY + limb[i][1]) * Px) << i;
        const TSpriteData& leg = World->Sprites[Crab.Legs[i]];
        // Each leg needs a line image of its own, because the end points are looked up by image
        // and not by sprite.
        EXPECT_EQ(leg.Image, Crab.TplLeg.Image + i);
        const TMyPoint p0 = World->GetPolyLinePoint(leg.Image, 0);
        const TMyPoint p1 = World->GetPolyLinePoint(leg.Image, 1);
        EXPECT_EQ(p0.x, 300 + start[i][0]) << i;
        EXPECT_EQ(p0.y, BodyY + start[i][1]) << i;
        EXPECT_EQ(p1.x, 300 + limb[i][0]) << i;
        EXPECT_EQ(p1.y, BodyY + limb[i][1] + end[i]) << i;
        EXPECT_EQ(leg.X, p0.x * Px);
        EXPECT_EQ(leg.Y, p0.y * Px);
    }
    // The limbs sit below the three highest records of group 4, which stay free.
    EXPECT_EQ(World->FreeCount(4), 6);
    // Limb 0 takes the highest of the four slots, offset 6, and limb 3 takes offset 3. Offsets 0
    // to 2 and the three above make up the six free ones.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Crab.Limbs[i], World->FirstSlot[4] + 6 - i);
}

TEST_F(EnemykaniTest, FastWalkCoversSixtyPixelsEveryTwentyTwoFramesWithoutAttacking)
{
    AddPlayer(0, 100, 300);
    Enter(100);
    Frames(110);
    // Five strides of two 11-frame halves.
    EXPECT_EQ(Body().X, 400 * Px);
    EXPECT_EQ(Crab.Phase, 5);

    // Past 432 px it turns at the end of a stride, but walks straight back without standing.
    for (int k = 0; k < 60; k++) {
        // The sixth stride ends at 460 px, the first stop past 432, so the turn falls inside these
        // 60 frames. Phase 3 is the standing turn of the slow walk and must not show up.
        Frames(1);
        ASSERT_NE(Crab.Phase, 3);
    }
    EXPECT_EQ(Crab.Facing, 1);
    EXPECT_LT(Body().X, 460 * Px);
    EXPECT_TRUE(Marked(MarkShotO).empty());
    EXPECT_TRUE(Marked(MarkShotL).empty());
    EXPECT_TRUE(Marked(MarkParfait).empty());
}

TEST_F(EnemykaniTest, WalkSlowsAfter190FramesByDifficulty)
{
    const struct {
        int8_t difficulty;
        int32_t stride;
    } cases[] = {{0, 64}, {1, 64}, {2, 50}};
    for (const auto& c : cases) {
        AddPlayer(0, 100, 300, c.difficulty);
        Crab.Init();
        Enter(200);
        Frames(190);
        EXPECT_EQ(Crab.StrideDur, 10);
        // Thirty frames cover a whole 22-frame stride, so the check holds wherever in the stride
        // the change takes effect.
        Frames(30);
        EXPECT_EQ(Crab.StrideDur, c.stride) << int(c.difficulty);
        NextCase();
    }
}

TEST_F(EnemykaniTest, TurnStandsSeventyFramesAndFiresAFanAtThirty)
{
    const struct {
        int8_t difficulty;
        int32_t playerX, playerY;
        int32_t shots[3][2];
    } cases[] = {
        // Level: spread pi/8 around straight left.
        {1, 100, BodyY, {{-354, 146}, {-384, 0}, {-354, -146}}},
        // 96 px apart: w 0.5, spread 3 pi/16.
        {1, 100, BodyY + 96, {{-319, 213}, {-384, 0}, {-319, -213}}},
        // Expert aims at the player with a spread of pi/12.
        {2, 100, BodyY, {{-370, 99}, {-384, 0}, {-370, -99}}},
    };
    for (const auto& c : cases) {
        AddPlayer(0, c.playerX, c.playerY, c.difficulty);
        Crab.Init();
        // 440 px is past the 432 px turning line, and planted limbs let the turn happen on the
        // next frame.
        Planted(440, 500);
        Frames(1);
        EXPECT_EQ(Crab.Phase, 3);
        EXPECT_EQ(Crab.Facing, 1);
        // The turn frame counts as 0: after 30 frames there is no shot yet, and the 31st brings
        // the fan.
        Frames(29);
        EXPECT_TRUE(Marked(MarkShotO).empty());
        Frames(1);
        const std::vector<int32_t> fan = Marked(MarkShotO);
        ASSERT_EQ(fan.size(), 3u);
        for (size_t k = 0; k < 3; k++) {
            // The speed is 384, 3 px per frame, with fractions cut toward zero: cos(pi/8) x 384 =
            // 354.8 gives -354, and sin(pi/8) x 384 = 146.95 gives 146.
            EXPECT_EQ(World->Sprites[fan[k]].VX, c.shots[k][0]) << int(c.difficulty) << " " << k;
            EXPECT_EQ(World->Sprites[fan[k]].VY, c.shots[k][1]) << int(c.difficulty) << " " << k;
            EXPECT_EQ(World->Sprites[fan[k]].X, 440 * Px);
            EXPECT_EQ(World->SlotGroup[fan[k]], 4);
        }
        // It stands through the 70 frames, then walks on with pattern 1.
        Frames(38);
        EXPECT_EQ(Crab.Phase, 3);
        EXPECT_EQ(Body().X, 440 * Px);
        Frames(2);
        EXPECT_EQ(Crab.Phase, 1);
        // The limbs step first; the body follows in the second half of the stride.
        Frames(80);
        EXPECT_LT(Body().X, 440 * Px);
        EXPECT_EQ(Marked(MarkShotO).size(), 3u);

        NextCase();
    }
}

TEST_F(EnemykaniTest, LongShotsComeBelowAThirdOfItsHpExceptOnEasy)
{
    const struct {
        int8_t difficulty;
        int32_t hp;
        size_t shots;
    } cases[] = {{1, 51149, 4}, {1, 51150, 0}, {2, 51149, 4}, {0, 1000, 0}};
    for (const auto& c : cases) {
        AddPlayer(0, 100, 300, c.difficulty);
        Crab.Init();
        Planted(300, 500);
        // The limit is 0.33 x 155000 = 51150, not an exact third (51666), and Hp has to be
        // strictly below it.
        Crab.MaxHp = 155000;
        Body().Hp = c.hp;
        Crab.Phase = 2;
        // One frame short of the end of phase 2. StepState 2 puts the crab in mid-stride, away
        // from the planted state in which it may turn.
        Crab.PhaseTime = 119;
        Crab.StepState = 2;
        Frames(1);
        EXPECT_EQ(Crab.Phase, 0);
        const std::vector<int32_t> shots = Marked(MarkShotL);
        ASSERT_EQ(shots.size(), c.shots) << int(c.difficulty) << " " << c.hp;
        if (c.shots == 4) {
            // The player is left: toward the left at 6.8 px per frame; the outer pair on the
            // front side.
            const int32_t at[4][2] = {{324, BodyY + 50}, {324, BodyY - 30}, {276, BodyY + 30}, {276, BodyY - 10}};
            for (size_t k = 0; k < 4; k++) {
                // 6.8 x 128 = 870.4, cut to 870.
                EXPECT_EQ(World->Sprites[shots[k]].VX, -870);
                EXPECT_EQ(World->Sprites[shots[k]].X, at[k][0] * Px) << k;
                EXPECT_EQ(World->Sprites[shots[k]].Y, at[k][1] * Px) << k;
            }
        }
        NextCase();
    }
}

TEST_F(EnemykaniTest, SummonsAPairFromTheFarSideUntilTheMinuteIsOver)
{
    const struct {
        int32_t playerX;
        int32_t fightTime;
        int32_t x, vx;
        size_t count;
    } cases[] = {{100, 500, 532, -512, 2}, {255, 500, 532, -512, 2}, {256, 500, -20, 512, 2}, {100, 3601, 0, 0, 0}};
    for (const auto& c : cases) {
        // A player at 255 still counts as the left half, so the pair enters from 532; at 256 it
        // enters from -20. A fight time of 3601 is one frame past 60 x 60.
        AddPlayer(0, c.playerX, 200);
        Crab.Init();
        Crab.SummonTpl = &Summon;
        Planted(300, c.fightTime);
        Crab.StepState = 2;
        Crab.Phase = 1;
        Crab.PhaseTime = 79;
        Frames(1);
        EXPECT_EQ(Crab.Phase, 2);
        const std::vector<int32_t> summoned = Marked(MarkParfait);
        ASSERT_EQ(summoned.size(), c.count) << c.playerX << " " << c.fightTime;
        for (size_t k = 0; k < c.count; k++) {
            const TSpriteData& p = World->Sprites[summoned[k]];
            EXPECT_EQ(p.X, c.x * Px);
            EXPECT_EQ(p.Y, (k == 0 ? 40 : 342) * Px);
            EXPECT_EQ(p.VX, c.vx);
            // Work1 = 1 marks a summoned parfait, which pays points but leaves no crystal when
            // beaten.
            EXPECT_EQ(p.Work1, 1);
            EXPECT_EQ(p.Frame, k == 0 ? 2 : 0);
            EXPECT_EQ(World->SlotGroup[summoned[k]], 3);
        }
        // After the minute the pattern lasts a single frame.
        Frames(1);
        EXPECT_EQ(Crab.Phase, c.count == 0 ? 0 : 2);

        NextCase();
    }
}

TEST_F(EnemykaniTest, TheStripUnderTheBodyHitsToo)
{
    AddPlayer(0, 100, 300);
    Crab.Appear(300 * Px, BodyY * Px);
    TSpriteData probe;
    // The box reaches 1 px to each side, so the rows probe nearly single points. The strip is
    // narrower than the body box: 50 px below the centre, x 0 hits while x 60 misses.
    probe.HitLeft = probe.HitTop = -1 * Px;
    probe.HitRight = probe.HitBottom = 1 * Px;
    const struct {
        int32_t dx, dy;
        bool hits;
    } cases[] = {{0, 0, true}, {70, 30, true}, {0, 50, true}, {-46, 58, true}, {60, 50, false},
                 {0, 62, false}, {90, 0, false}};
    for (const auto& c : cases) {
        const int32_t q = Make(probe, 5, 300 + c.dx, BodyY + c.dy);
        EXPECT_EQ(Crab.HitTest(Crab.BodySprite, q), c.hits) << c.dx << " " << c.dy;
        World->ReleaseSprite(q);
    }
}

TEST_F(EnemykaniTest, BeatenCrabPaysAtOnceAndBurstsIntoTwentySixCans)
{
    AddPlayer(0, 100, 300);
    Enter(300);
    Crab.Die(Crab.BodySprite);
    // Paid in Die itself, before any further frame runs; the same check at the end shows that the
    // bursts add nothing.
    EXPECT_EQ(Player[0].Score, 10000);
    EXPECT_EQ(Crab.State, 99);
    EXPECT_EQ(Body().Type, 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(World->Sprites[Crab.Legs[i]].Type, 0);
        EXPECT_EQ(World->Sprites[Crab.Limbs[i]].Type, 0);
    }
    // The dropped card rises and bursts by itself for the player who won.
    int32_t card = 0;
    for (int32_t i = 1; i < SentinelIndex; i++)
        if (World->SlotUsed[i] && World->Sprites[i].Behavior == Crab.CardBehavior)
            card = i;
    ASSERT_GT(card, 0);
    EXPECT_EQ(World->SlotGroup[card], 1);
    EXPECT_EQ(World->Sprites[card].VY, -128);
    EXPECT_EQ(World->Sprites[card].Work1, 2);
    EXPECT_EQ(World->Sprites[card].Type, 0);

    auto cans = [this] {
        int n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            n += World->SlotUsed[i] && World->Sprites[i].Behavior == Crab.KanBehavior;
        return n;
    };
    // Legs at 90, 95, 100, 105 with the body at 90; arms at 110, 115; feet at 120, 125.
    const struct {
        int32_t age;
        int count;
    } steps[] = {{89, 0}, {90, 12}, {100, 16}, {109, 18}, {110, 20}, {124, 24}, {125, 26}, {200, 26}};
    for (const auto& s : steps) {
        // Runs until the frame with this age has been handled, so the ages must ascend. The body
        // gives 10 cans and each leg or limb 2: 12 at age 90, then 2 more every 5 frames up to 10
        // + 8 x 2 = 26 at 125.
        while (Body().Age <= s.age)
            Frames(1);
        EXPECT_EQ(cans(), s.count) << s.age;
    }
    EXPECT_EQ(Body().DrawMode, 1);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(World->Sprites[Crab.Legs[i]].DrawMode, 1);
        EXPECT_EQ(World->Sprites[Crab.Limbs[i]].DrawMode, 1);
    }
    EXPECT_EQ(Player[0].Score, 10000);
}

TEST_F(EnemykaniTest, MissingPartsAreLeftAlone)
{
    // Group 4 too small for the limbs and group 3 without room for the legs.
    World->ResetSprites();
    World->AllocGroup(2, 1);
    World->AllocGroup(3, 1);
    World->AllocGroup(4, 2);
    World->AllocGroup(6, 10);
    World->AllocGroup(24, 50);
    AddPlayer(0, 100, 300);
    Crab.Appear(300 * Px, BodyY * Px);
    ASSERT_GT(Crab.BodySprite, 0);
    // Long enough to go beyond the 190 fast frames into the slow walk; the 200 frames after Die
    // outlast the final burst at 125.
    Frames(300);
    Crab.Die(Crab.BodySprite);
    Frames(200);
    EXPECT_EQ(Crab.State, 99);
}

} // namespace
