/*
 * Checks a boss fight frame by frame, from the entry through the dialogue and the alternating
 * attack phases to the defeat. The boss is a member of the fixture and its sprites are reached by
 * index: BodySprite names the body, and the body's Work3 names the bubble around it. A test first
 * runs Appear(), or StartFight() where the fight must already be on, then advances the world with
 * Frame() or calls single boss methods on hand-made sprites. Speeds and positions count 128 units
 * to the pixel, so 2.2 px per frame is 281, cut toward zero.
 */
#include "stages/sunset/Enemybossbubble.h"

#include "stages/sunset/Enyuyake.h"
#include "stages/sunset/Yuyakeworld.h"
#include "world/Gameobj.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

const int32_t CardImage = 77;

class BossBubbleTest : public TYuyakeWorldTest {
protected:
    void SetUp() override
    {
        TYuyakeWorldTest::SetUp();
        TplCard.Image = CardImage;
        Boss.Init();
        PlaceBody(20, 192);
    }

    // The ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test before BossBody() reads a sprite that was not made.
    void Appear()
    {
        Boss.Appear(620 * Px, 250 * Px);
        ASSERT_GT(Boss.BodySprite, 0);
    }

    TSpriteData& BossBody() { return R(Boss.BodySprite); }
    TSpriteData& OwnBubble() { return R(BossBody().Work3); }

    // Through the entry, the dialogue released at once: the fight's first frame has run.
    void StartFight()
    {
        ASSERT_NO_FATAL_FAILURE(Appear());
        // The entry takes 60 frames, 30 of flight and 30 of braking; the bound of 100 ends the
        // loop if State 1 is not reached.
        for (int32_t n = 0; n < 100 && Boss.State != 1; n++)
            Frame();
        ASSERT_EQ(Boss.State, 1);
        Boss.InTalk = 0;
        Frame();
        ASSERT_EQ(Boss.State, 2);
    }

    // Returns the aimed shots now in the world and releases them, so a later call reports only
    // shots fired since.
    std::vector<int32_t> NewShots()
    {
        std::vector<int32_t> shots = Marked(MarkShotA);
        for (int32_t s : shots)
            World->ReleaseSprite(s);
        return shots;
    }

    // The boss's eggs: small-bubble records that nothing moves.
    size_t Eggs() const
    {
        size_t n = 0;
        for (int32_t i : InGroup(3))
            n += World->Sprites[i].Behavior == nullptr && World->Sprites[i].Type == 0x8000;
        return n;
    }

    size_t FanBubbles() const
    {
        size_t n = 0;
        for (int32_t i : InGroup(3))
            n += World->Sprites[i].Behavior == &BubbleS && World->Sprites[i].Type == 0x8002;
        return n;
    }

    struct TFightLog {
        std::vector<int32_t> ShotFrames;
        size_t EggsAtPhaseStart = 0;
        int32_t FirstFanFrame = 0;
        size_t Fans = 0;
    };

    // Fight frames from the fight's second on: when the shots came, the eggs and their fans.
    TFightLog RunFight(int32_t frames)
    {
        TFightLog log;
        NewShots();
        for (int32_t fight = 1; fight <= frames; fight++) {
            Frame();
            for (size_t k = 0; k < NewShots().size(); k++)
                log.ShotFrames.push_back(fight);
            // In the first phase 0 PhaseTime equals the fight frame; on frame 199 phase 1 takes
            // over and lays the eggs.
            if (fight == 199)
                log.EggsAtPhaseStart = Eggs();
            const size_t fans = FanBubbles();
            if (fans > 0 && log.FirstFanFrame == 0)
                log.FirstFanFrame = fight;
            // The largest number alive at once, not a sum over the frames.
            log.Fans = std::max(log.Fans, fans);
        }
        return log;
    }

    TEnemyBossBubble Boss;
};

TEST_F(BossBubbleTest, EntersInItsBubbleBrakesAndWaitsForTheDialogue)
{
    ASSERT_NO_FATAL_FAILURE(Appear());
    // 6.7 px per frame along atan2(-1.6, -6): trunc(trunc(-123.68) * 6.7), trunc(trunc(-32.98) * 6.7).
    EXPECT_EQ(BossBody().VX, -824);
    EXPECT_EQ(BossBody().VY, -214);
    EXPECT_EQ(BossBody().Image, CardImage);
    EXPECT_EQ(BossBody().Type, 0);
    EXPECT_EQ(OwnBubble().Behavior, nullptr);
    EXPECT_EQ(OwnBubble().Work3, 256);

    // 30 frames of flight, then 28 a frame off VX: it stops on the 30th braking frame.
    for (int32_t tick = 1; tick <= 59; tick++)
        Frame();
    EXPECT_EQ(Boss.State, 0);
    // -824 + 812 leaves -12, less than one step of 28, so the next frame has to end at exactly 0
    // and not drift to the right.
    EXPECT_EQ(BossBody().VX, -824 + 29 * 28);
    EXPECT_EQ(BossBody().VY, 0);
    Frame();
    EXPECT_EQ(Boss.State, 1);
    EXPECT_EQ(Boss.InTalk, 1);
    EXPECT_EQ(BossBody().VX, 0);
    EXPECT_EQ(BossBody().VY, 0);

    for (int32_t n = 0; n < 50; n++)
        Frame();
    EXPECT_EQ(Boss.State, 1);
    EXPECT_EQ(BossBody().Type, 0);

    Boss.InTalk = 0;
    // Changed while the boss still waits, to show that MaxHp takes the hit points found when State
    // 2 begins.
    BossBody().Hp = 79000;
    Frame();
    EXPECT_EQ(Boss.State, 2);
    EXPECT_EQ(BossBody().Type, 2);
    EXPECT_EQ(BossBody().VX, -108);
    EXPECT_EQ(BossBody().VY, 108);
    EXPECT_EQ(Boss.MaxHp, 79000);
    EXPECT_EQ(Boss.FightTime, 0);
}

TEST_F(BossBubbleTest, HitRadiusShrinksWithTheHitPoints)
{
    struct Case {
        int32_t hp, radius;
        bool hitsAt100;   // a point 100 px away on the diagonal
    };
    // The radius is 30 px plus 90 px times the share of 80000 hit points left: 40000 gives 30 + 45
    // = 75, and a single point adds less than one unit.
    const Case cases[] = {{80000, 120 * Px, true}, {40000, 75 * Px, false}, {1, 30 * Px, false}};
    ASSERT_NO_FATAL_FAILURE(Appear());
    TSpriteData probe;
    probe.HitLeft = probe.HitTop = -Px;
    probe.HitRight = probe.HitBottom = Px;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        BossBody().Hp = c.hp;
        Boss.Move(Boss.BodySprite);
        EXPECT_EQ(BossBody().HitRight, c.radius);
        // 71 px each way is about 100.4 px from the centre, inside the circle of 120 px but
        // outside that of 75. The place is taken from the body after Move(), so the distance holds
        // wherever the body stands.
        const int32_t p = World->CreateSprite(&probe, 24, BossBody().X + 71 * Px, BossBody().Y + 71 * Px);
        EXPECT_EQ(Boss.HitTest(Boss.BodySprite, p), c.hitsAt100);
        World->ReleaseSprite(p);
    }
}

// The first phase 0 starts at PhaseTime 1 and misses the shot at 0; after the 120 frames of
// phase 1 the next fires at 0, 50 and 100.
const std::vector<int32_t> ShotFrames = {50, 100, 319, 369, 419};

TEST_F(BossBubbleTest, AimedShotsThenEggsThatBurstOnNormal)
{
    ASSERT_NO_FATAL_FAILURE(StartFight());
    // 420 frames take in the last listed shot at 419 but end before a second pair of eggs, so the
    // counts below come from two eggs with a fan of three each.
    const TFightLog log = RunFight(420);
    EXPECT_EQ(log.ShotFrames, ShotFrames);
    EXPECT_EQ(log.EggsAtPhaseStart, 2u);
    // They grow by 2 a frame from the frame they were laid, and burst at full size.
    EXPECT_EQ(log.FirstFanFrame, 199 + 63);
    EXPECT_EQ(log.Fans, 6u);
}

TEST_F(BossBubbleTest, OnEasyOnlyAimedShots)
{
    Player[0].Difficulty = 0;
    ASSERT_NO_FATAL_FAILURE(StartFight());
    const TFightLog log = RunFight(420);
    // The shot frames are those of Normal, so phase 1 takes its 120 frames even when it lays
    // nothing.
    EXPECT_EQ(log.ShotFrames, ShotFrames);
    EXPECT_EQ(log.EggsAtPhaseStart, 0u);
    EXPECT_EQ(log.Fans, 0u);
}

TEST_F(BossBubbleTest, AfterAMinuteOfFightingNoMoreEggs)
{
    ASSERT_NO_FATAL_FAILURE(StartFight());
    for (int32_t fight = 1; fight < 199; fight++)
        Frame();
    // Drops the shots of frames 50 and 100, so the checks below see only what the next two frames
    // fire.
    NewShots();
    Boss.FightTime = 3700;
    Frame();   // phase 1 starts and ends at once
    EXPECT_EQ(Boss.Phase, 1);
    EXPECT_EQ(Eggs(), 0u);
    EXPECT_TRUE(NewShots().empty());
    Frame();
    EXPECT_EQ(Boss.Phase, 0);
    EXPECT_EQ(NewShots().size(), 1u);
}

TEST_F(BossBubbleTest, EggsOnTheRimBurstIntoFansUpAndDown)
{
    ASSERT_NO_FATAL_FAILURE(Appear());
    TSpriteData& body = BossBody();
    body.X = 256 * Px;
    body.Y = 192 * Px;
    TSpriteData bubble;
    bubble.Work3 = 256;   // radius 120 px
    // Eggs made by hand shortly before full size: 124 grows to 126 on the first call, and the
    // second call bursts them. They start at 0, 0, so the Y found later shows that BlowEggs()
    // placed them.
    for (int32_t& egg : Boss.Egg) {
        egg = World->CreateSprite(&TplBubbleS, 3, 0, 0);
        R(egg).Behavior = nullptr;
        R(egg).Type = 0x8000;
        R(egg).Work3 = 124;
    }
    Boss.BlowEggs(body, bubble);
    // On the rim 17 px inside: 103 px above and below.
    EXPECT_EQ(R(Boss.Egg[0]).Y, (192 - 103) * Px);
    EXPECT_EQ(R(Boss.Egg[1]).Y, (192 + 103) * Px);
    EXPECT_EQ(R(Boss.Egg[1]).Work4, 126);
    EXPECT_EQ(FanBubbles(), 0u);

    Boss.BlowEggs(body, bubble);
    EXPECT_EQ(Boss.Egg[0], 0);
    EXPECT_EQ(Boss.Egg[1], 0);
    EXPECT_EQ(Eggs(), 0u);
    // 2.2 px per frame at -135, -90 and -45 degrees, mirrored for the bottom egg.
    std::set<std::pair<int32_t, int32_t>> velocities;
    std::set<int32_t> heights;
    for (int32_t i : InGroup(3)) {
        if (World->Sprites[i].Behavior != &BubbleS)
            continue;
        EXPECT_EQ(R(i).Type, 0x8002);
        EXPECT_EQ(R(i).Work1, 60);
        velocities.insert({R(i).VX, R(i).VY});
        // The bubbles of a fan start at the height of their egg, so six bubbles leave two values:
        // 192 - 103 = 89 and 192 + 103 = 295.
        heights.insert(R(i).Y / Px);
    }
    const std::set<std::pair<int32_t, int32_t>> expected = {{-199, -199}, {0, -281}, {199, -199},
                                                            {-199, 199},  {0, 281},  {199, 199}};
    EXPECT_EQ(velocities, expected);
    EXPECT_EQ(heights, (std::set<int32_t>{89, 295}));
}

TEST_F(BossBubbleTest, EntryBubblesFloatInStopAndJoinTheFight)
{
    ASSERT_NO_FATAL_FAILURE(Appear());
    struct Entry {
        int32_t tick, y, vx, vy, freeVX, freeVY;
    };
    // 8.7 px along atan2(2.6, -3.5) and 6.5 px along atan2(-2.9, -5.7); once free 1.2 px up
    // (atan2(-10, -2)) or left (atan2(2, -10)).
    const Entry entries[2] = {{70, 120, -887, 661, -30, -150}, {146, 192, -741, -377, -150, 30}};
    int32_t made[2] = {};
    for (int32_t tick = 1; tick <= 250; tick++) {
        Frame();
        for (int32_t k = 0; k < 2; k++) {
            if (tick != entries[k].tick)
                continue;
            // Kept because the boss sets Intro back to 0 when it frees the bubble, while the
            // sprite lives on.
            made[k] = Boss.Intro[k];
            ASSERT_GT(made[k], 0);
            EXPECT_EQ(R(made[k]).VX, entries[k].vx);
            EXPECT_EQ(R(made[k]).VY, entries[k].vy);
            // A bubble already moves on the frame it is made, so it is one step away from its
            // start at 576 px.
            EXPECT_EQ(R(made[k]).X, 576 * Px + entries[k].vx);
            EXPECT_EQ(R(made[k]).Y, entries[k].y * Px + entries[k].vy);
        }
    }
    // Stopped, harmless, still held while the dialogue runs.
    ASSERT_EQ(Boss.State, 1);
    for (int32_t k = 0; k < 2; k++) {
        ASSERT_TRUE(Alive(made[k]));
        EXPECT_EQ(R(made[k]).VX, 0);
        EXPECT_EQ(R(made[k]).VY, 0);
        EXPECT_EQ(R(made[k]).Type, 0);
        EXPECT_EQ(Boss.Intro[k], made[k]);
    }

    Boss.InTalk = 0;
    Frame();
    for (int32_t k = 0; k < 2; k++) {
        EXPECT_EQ(R(made[k]).Type, 0x8002);
        EXPECT_EQ(R(made[k]).VX, entries[k].freeVX);
        EXPECT_EQ(R(made[k]).VY, entries[k].freeVY);
        EXPECT_EQ(Boss.Intro[k], 0);
    }
}

TEST_F(BossBubbleTest, DefeatClearsBossBubblesAndHidesItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartFight());
    // The two bubbles differ in type only by the 0x8000 bit, which decides what the defeat clears.
    TSpriteData bubble = TplBubbleS;
    bubble.Type = 0x8002;
    const int32_t bossBubble = World->CreateSprite(&bubble, 3, 100 * Px, 100 * Px);
    bubble.Type = 2;
    const int32_t stageBubble = World->CreateSprite(&bubble, 3, 120 * Px, 100 * Px);
    Boss.Egg[0] = World->CreateSprite(&TplBubbleS, 3, 0, 0);
    R(Boss.Egg[0]).Behavior = nullptr;
    R(Boss.Egg[0]).Type = 0x8000;
    // Die() sets Egg to 0, so the index is saved to check that the sprite itself is gone.
    const int32_t egg = Boss.Egg[0];
    Player[0].Score = 0;

    BossBody().Hp = 0;
    Boss.Die(Boss.BodySprite);
    EXPECT_EQ(Boss.State, 99);
    EXPECT_EQ(Player[0].Score, 10000);
    EXPECT_EQ(BossBody().Type, 0);
    EXPECT_EQ(BossBody().VX, 0);
    EXPECT_EQ(BossBody().VY, 0);
    EXPECT_EQ(OwnBubble().DrawMode, 1);
    EXPECT_FALSE(Alive(bossBubble));
    EXPECT_FALSE(Alive(egg));
    EXPECT_TRUE(Alive(stageBubble));
    EXPECT_EQ(Boss.Egg[0], 0);

    // Beaten, it only shows its defeat: no more shots or eggs.
    for (int32_t n = 0; n < 400; n++)
        Frame();
    EXPECT_TRUE(Marked(MarkShotA).empty());
    EXPECT_EQ(Eggs(), 0u);
}

} // namespace
