/*
 * Checks the single enemies and bubbles of a stage by placing one sprite with chosen fields and
 * letting its behaviour object act on it. The object holds the rules and the sprite record the
 * state, so a test can enter the middle of a life by setting Age, a speed or a Work field. A
 * direct Move() runs one step without advancing Age; Frame() is used where Age has to run on.
 * Loops over cases release their sprites before the next round, because Marked() and InGroup()
 * search the whole world.
 */
#include "stages/sunset/Enyuyake.h"

#include "shell/Mymath.h"
#include "stages/sunset/Yuyakeworld.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using EnyuyakeTest = TYuyakeWorldTest;

TEST_F(EnyuyakeTest, TownLightsBlinkThenFadeByTheirStep)
{
    struct Case {
        int32_t step, fadeAge, lastFrame;
    };
    // Steps of -5 and -6 blink for 16 frames (frames 0 and 1), -7 and -8 for 24 (0, 1, 2).
    const Case cases[] = {{-5, 16, 1}, {-6, 16, 1}, {-7, 24, 2}, {-8, 24, 2}};
    TSprBlink blink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const int32_t i = Put(&blink, 200, 250);
        R(i).Param = 250;
        R(i).Work4 = c.step;
        // Finds the first Age at which Param falls and the last image shown before it. Age is
        // raised by hand, since Move() does not do it.
        int32_t lastFrame = -1, fadeAge = -1;
        while (Alive(i) && fadeAge < 0) {
            const int32_t age = R(i).Age;
            blink.Move(i);
            if (R(i).Param != 250)
                fadeAge = age;
            else
                lastFrame = R(i).Frame;
            R(i).Age++;
        }
        EXPECT_EQ(fadeAge, c.fadeAge);
        EXPECT_EQ(lastFrame, c.lastFrame);
        EXPECT_EQ(R(i).Param, 250 + c.step);
        // Released on the step that takes it to 0 or below, not before.
        R(i).Param = -c.step + 1;
        blink.Move(i);
        EXPECT_TRUE(Alive(i));
        blink.Move(i);
        EXPECT_FALSE(Alive(i));
    }
}

// Bit 0 of Work1 alone picks the curve: 3 rises like 1, and 2 falls like 0. Halfway up, the height
// is (272 + 3 * 288 + 3 * 192 + 42) / 8 = 219.25 px, which times 128 is 28064.
TEST_F(EnyuyakeTest, CardFollowsOneOfTwoCurvesByBitZero)
{
    struct Case {
        int32_t work1, age, y;
    };
    // Rise from 272 via 288 and 192 to 42, or fall from 112 via 96 and 192 to 342; at Age 90
    // the weights are 1/8, 3/8, 3/8, 1/8: 219.25 px and 164.75 px.
    const Case cases[] = {
        {1, 0, 272 * Px}, {1, 90, 28064}, {1, 180, 42 * Px}, {3, 0, 272 * Px},
        {0, 0, 112 * Px}, {0, 90, 21088}, {0, 180, 342 * Px}, {2, 0, 112 * Px},
    };
    TEnBadcardYuyake card;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "work1 " << c.work1 << " age " << c.age);
        const int32_t i = Put(&card, 300, 0);
        R(i).Work1 = c.work1;
        R(i).Age = c.age;
        card.Move(i);
        EXPECT_EQ(R(i).Y, c.y);
        World->ReleaseSprite(i);
    }

    // The card goes at exactly 25 px past the left edge; one unit short of that it stays.
    const int32_t gone = Put(&card, 0, 0);
    R(gone).X = -25 * Px;
    card.Move(gone);
    EXPECT_FALSE(Alive(gone));
    const int32_t stays = Put(&card, 0, 0);
    R(stays).X = -25 * Px + 1;
    card.Move(stays);
    EXPECT_TRUE(Alive(stays));
}

TEST_F(EnyuyakeTest, RunnerBrakesToAStopThenRunsOffToTheRight)
{
    TEnNezumiYuyake mouse;
    const int32_t i = Put(&mouse, 560, 192);
    // Three pixels per frame to the left. From Age 81 each frame adds 12, so 32 frames bring it to
    // 0 at Age 112. From 201 it gains 12 a frame again, and after 33 frames the speed holds at
    // 396.
    R(i).VX = -384;
    // Age at which Move ran, and the VX it left.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {80, -384}, {81, -372}, {111, -12}, {112, 0}, {200, 0}, {201, 12}, {233, 396}, {260, 396}};
    size_t next = 0;
    for (int32_t frame = 0; frame <= 260 && next < expected.size(); frame++) {
        // Read before Frame(), which advances it: the table names the Age that Move() saw.
        const int32_t age = R(i).Age;
        Frame();
        ASSERT_TRUE(Alive(i)) << "age " << age;
        if (age == expected[next].first) {
            EXPECT_EQ(World->Sprites[i].VX, expected[next].second) << "age " << age;
            next++;
        }
    }
    // Without this check the test would pass even if an Age in the table never came up.
    EXPECT_EQ(next, expected.size());
}

TEST_F(EnyuyakeTest, RunnerShootsOnlyWhenStoppedAndLeftOfTheLine)
{
    struct Case {
        int32_t vx, x, work4;
        bool shoots;
    };
    // Work4 is raised first and compared afterwards: 60 becomes 61 and fires, 59 becomes 60 and
    // does not. A runner exactly on the line at 472 px holds its fire.
    const Case cases[] = {
        {-384, 300 * Px, 60, false},    // still running in
        {0, 300 * Px, 60, true},        // the timer passes 60 this frame
        {0, 300 * Px, 59, false},
        {0, 472 * Px, 60, false},
        {0, 472 * Px - 1, 60, true},
        {200, 300 * Px, 60, true},      // running off to the right
    };
    TEnNezumiYuyake mouse;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vx " << c.vx << " x " << c.x << " timer " << c.work4);
        const int32_t i = Put(&mouse, 0, 150);
        R(i).X = c.x;
        R(i).VX = c.vx;
        R(i).Age = 150;
        R(i).Work4 = c.work4;
        mouse.Move(i);
        const std::vector<int32_t> shots = Marked(MarkShotL);
        ASSERT_EQ(shots.size(), c.shoots ? 1u : 0u);
        if (c.shoots) {
            EXPECT_EQ(R(shots[0]).VX, -704);
            EXPECT_EQ(R(shots[0]).X, c.x - 32 * Px);
            EXPECT_EQ(R(shots[0]).Y, 142 * Px);
            EXPECT_EQ(R(i).Work4, 0);
            World->ReleaseSprite(shots[0]);
        }
        World->ReleaseSprite(i);
    }
}

TEST_F(EnyuyakeTest, FollowerTrailsThePlayerAtBoundedSteps)
{
    struct Case {
        int32_t bodyX, bodyY, x, y, afterX, afterY;
    };
    // The mouse heads for a point 140 px left of the player and 10 px below, with X kept at 10 px
    // or more. Each frame covers a tenth of the distance in X and an eighth in Y, at most 460
    // units. From 150, 205 toward 160, 210 that is 1 px and 0.625 px, or 128 and 80 units. In the
    // last case -15 / 10 and -9 / 8 both give -1, where rounding down would give -2.
    const Case cases[] = {
        {300 * Px, 200 * Px, 0, 0, 460, 460},                                   // far: 3.6 px at most
        {300 * Px, 200 * Px, 150 * Px, 205 * Px, 150 * Px + 128, 205 * Px + 80},
        {100 * Px, 200 * Px, 20 * Px, 210 * Px, 20 * Px - 128, 210 * Px},       // never left of 10 px
        {300 * Px, 200 * Px, 20495, 26889, 20494, 26888},                       // divisions toward zero
    };
    TEnNezumiYuyake mouse;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.x << ", " << c.y);
        Body().X = c.bodyX;
        Body().Y = c.bodyY;
        const int32_t i = Put(&mouse, 0, 0);
        R(i).X = c.x;
        R(i).Y = c.y;
        // Frame 1 makes the mouse a follower, and Work3 names the sprite it follows.
        R(i).Frame = 1;
        R(i).Work3 = Player[0].MainSprite;
        R(i).Age = 50;
        mouse.Move(i);
        EXPECT_EQ(R(i).X, c.afterX);
        EXPECT_EQ(R(i).Y, c.afterY);
        World->ReleaseSprite(i);
    }

    // After Age 420 it stops following and climbs away.
    const int32_t i = Put(&mouse, 200, 200);
    R(i).Frame = 1;
    R(i).Work3 = Player[0].MainSprite;
    // Given a value to show that leaving clears it; X staying at 200 px shows that the chase is
    // over.
    R(i).VX = 100;
    R(i).Age = 421;
    mouse.Move(i);
    EXPECT_EQ(R(i).X, 200 * Px);
    EXPECT_EQ(R(i).VX, 0);
    EXPECT_EQ(R(i).VY, -12);
}

TEST_F(EnyuyakeTest, FollowerShootsByDifficulty)
{
    struct Case {
        int8_t difficulty;
        int32_t speed, first, second;
    };
    // Easy: 1.5 px per frame, then a pause of 350 frames more; Expert every 31 frames.
    const Case cases[] = {{0, 192, 51, 351}, {1, 486, 51, 51}, {2, 1024, 31, 31}};
    TEnNezumiYuyake mouse;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.difficulty));
        Player[0].Difficulty = c.difficulty;
        // For a player at 300, 200 the point to reach is 160, 210, where the mouse is placed, so
        // it rests there while it shoots.
        PlaceBody(300, 200);
        const int32_t i = Put(&mouse, 160, 210);
        R(i).Frame = 1;
        R(i).Work3 = Player[0].MainSprite;
        std::vector<int32_t> shotFrames;
        for (int32_t frame = 1; frame <= 500 && shotFrames.size() < 2; frame++) {
            R(i).Age = 100;   // within the following time
            mouse.Move(i);
            for (int32_t s : Marked(MarkShotL)) {
                EXPECT_EQ(R(s).VX, c.speed);
                EXPECT_EQ(R(s).X, R(i).X + 32 * Px);
                shotFrames.push_back(frame);
                World->ReleaseSprite(s);
            }
        }
        ASSERT_EQ(shotFrames.size(), 2u);
        EXPECT_EQ(shotFrames[0], c.first);
        EXPECT_EQ(shotFrames[1] - shotFrames[0], c.second);
        World->ReleaseSprite(i);
    }
}

TEST_F(EnyuyakeTest, ShotDownCarrierStaysHiddenForTheRescueOthersVanish)
{
    TEnNezumiYuyake mouse;
    struct Case {
        int32_t frame, work3;
        bool stays;
    };
    // Only Frame 1 with Work3 at 0 keeps its sprite; the 500 points and three crystals come in
    // each case.
    const Case cases[] = {{1, 0, true}, {1, 7, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " work3 " << c.work3);
        Player[0].Score = 0;
        const int32_t i = Put(&mouse, 200, 200);
        R(i).Frame = c.frame;
        R(i).Work3 = c.work3;
        mouse.Die(i);
        EXPECT_EQ(Player[0].Score, 500);
        EXPECT_EQ(Marked(MarkCrystal).size(), 3u);
        EXPECT_EQ(Alive(i), c.stays);
        if (c.stays) {
            EXPECT_EQ(R(i).DrawMode, 1);
            EXPECT_EQ(R(i).Type, 0);
            // Hidden, it no longer moves or counts down.
            R(i).Work4 = 5;
            R(i).VX = 512;
            mouse.Move(i);
            EXPECT_EQ(R(i).Work4, 5);
            EXPECT_EQ(R(i).VX, 512);
            World->ReleaseSprite(i);
        }
        for (int32_t k : Marked(MarkCrystal))
            World->ReleaseSprite(k);
    }
}

TEST_F(EnyuyakeTest, MascotFiresALineOfFiveOrOneAimedShotOnEasy)
{
    struct Case {
        int8_t difficulty;
        int32_t bodyX, age;
        std::vector<int32_t> speeds;   // VX of the bullets, aimed straight left
    };
    // The line is five bullets at 1.8, 2.0, 2.2, 2.4 and 2.6 px per frame, so it stretches in
    // flight; 1.8 * 128 = 230.4 is cut to 230. Easy keeps only the fastest. A player at 250 is 50
    // px from the mascot at 300, inside the 64 px. Firing hangs on exact ages: 79 shoots and 80
    // does not.
    const Case cases[] = {
        {1, 100, 79, {-230, -256, -281, -307, -332}},
        {2, 100, 174, {-230, -256, -281, -307, -332}},
        {0, 100, 79, {-332}},
        {0, 250, 79, {}},        // on Easy not at a player within 64 px
        {1, 100, 80, {}},
    };
    TEnMascot mascot;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.difficulty) << " age " << c.age);
        Player[0].Difficulty = c.difficulty;
        PlaceBody(c.bodyX, 200);
        const int32_t i = Put(&mascot, 300, 200);
        R(i).Age = c.age;
        mascot.Move(i);
        std::vector<int32_t> speeds;
        for (int32_t s : Marked(MarkShotA)) {
            speeds.push_back(R(s).VX);
            EXPECT_EQ(R(s).VY, 0);
            World->ReleaseSprite(s);
        }
        EXPECT_EQ(speeds, c.speeds);
        World->ReleaseSprite(i);
    }
}

TEST_F(EnyuyakeTest, MascotGlidesToAStopAndBouncesBetweenTheLines)
{
    TEnMascot mascot;
    const int32_t i = Put(&mascot, 300, 200);
    // From Age 21 each step takes 3 off the speed: 7, 4, 1, then 0 and not -2. Age stays 21
    // between the calls because only Move() runs.
    R(i).VX = 7;
    R(i).Age = 20;
    mascot.Move(i);
    EXPECT_EQ(R(i).VX, 7);
    R(i).Age = 21;
    mascot.Move(i);
    EXPECT_EQ(R(i).VX, 4);
    mascot.Move(i);
    mascot.Move(i);
    EXPECT_EQ(R(i).VX, 0);

    struct Case {
        int32_t y, age, vy, after;
    };
    // Moving up at 49 px or down at 335 px turns the mascot, and in the middle it keeps its way.
    // At Age 450 it is no longer turned and can leave the screen.
    const Case cases[] = {{49 * Px, 100, -256, 256}, {335 * Px, 100, 256, -256}, {200 * Px, 100, -256, -256},
                          {335 * Px, 450, 256, 256}};
    for (const Case& c : cases) {
        R(i).Y = c.y;
        R(i).Age = c.age;
        R(i).VY = c.vy;
        mascot.Move(i);
        EXPECT_EQ(R(i).VY, c.after) << "y " << c.y << " age " << c.age;
    }
}

TEST_F(EnyuyakeTest, BubblesTurnAtTheEdgesOnlyBossBubblesAtTheLeft)
{
    struct Case {
        int32_t type, hitRight, age, x, vx, y, vy, afterVX, afterVY;
    };
    // The limits themselves do not turn a bubble. On the right a small one keeps its way at 512 -
    // 16 = 496 and turns at 497, a large one keeps it at 512 - 60 = 452 and turns at 453. At the
    // bottom 369 lies just past 384 - 16 = 368.
    const Case cases[] = {
        {2, 11, 100, 10, -100, 200, 0, -100, 0},           // a stage bubble leaves through the left
        {0x8002, 11, 100, 10, -100, 200, 0, 100, 0},       // a boss bubble turns
        {2, 11, 100, 497, 100, 200, 0, -100, 0},
        {2, 11, 100, 496, 100, 200, 0, 100, 0},
        {2, 11, 100, 200, 0, 15, -100, 0, 100},
        {2, 11, 100, 200, 0, 369, 100, 0, -100},
        {0x8002, 11, 1200, 10, -100, 200, 0, -100, 0},     // small ones stop turning at Age 1200
        {0x8002, 63, 5000, 59, -100, 200, 0, 100, 0},      // large ones never do, 60 px from the edge
        {2, 63, 5000, 453, 100, 200, 0, -100, 0},
        {2, 63, 5000, 452, 100, 200, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " age " << c.age << " at " << c.x << ", " << c.y);
        const int32_t i = Put(&BubbleS, 0, 0);
        R(i).Type = c.type;
        // The same BubbleS object moves both sizes here, so HitRight is what tells small from
        // large.
        R(i).HitRight = c.hitRight * Px;
        R(i).Age = c.age;
        R(i).X = c.x * Px;
        R(i).Y = c.y * Px;
        R(i).VX = c.vx;
        R(i).VY = c.vy;
        BubbleS.Move(i);
        EXPECT_EQ(R(i).VX, c.afterVX);
        EXPECT_EQ(R(i).VY, c.afterVY);
        // A turn starts a strong wobble (60 frames, one spent at once).
        const bool turned = c.afterVX != c.vx || c.afterVY != c.vy;
        EXPECT_EQ(R(i).Work1, turned ? 59 : 0);
        World->ReleaseSprite(i);
    }
}

TEST_F(EnyuyakeTest, BubblesWobbleStrongerAfterABounce)
{
    struct Case {
        int32_t work1, work2, afterWork1, work3, work4;
    };
    // At Work2 10 the phase is pi/6: amplitude 0.05 gives 133, 131; 59 frames left 0.1975 gives
    // 149, 140.
    const Case cases[] = {{0, 9, 0, 133, 131}, {60, 7, 59, 149, 140}};
    // Work2 steps by 1 when calm and by 3 in a strong wobble, so both cases reach 10, a twelfth of
    // the 120-step circle. Work3 follows the cosine, 128 * (1 + 0.05 * 0.866) = 133.5, and Work4
    // the sine, 128 * (1 + 0.05 * 0.5) = 131.2, both cut to whole numbers. With 0.1975 the same
    // sums give 149.9 and 140.6.
    for (const Case& c : cases) {
        const int32_t i = Put(&BubbleS, 200, 200);
        R(i).Work1 = c.work1;
        R(i).Work2 = c.work2;
        BubbleS.Move(i);
        EXPECT_EQ(R(i).Work1, c.afterWork1);
        EXPECT_EQ(R(i).Work2, 10);
        EXPECT_EQ(R(i).Work3, c.work3);
        EXPECT_EQ(R(i).Work4, c.work4);
        World->ReleaseSprite(i);
    }
}

TEST_F(EnyuyakeTest, SmallBubbleDropsACrystalUnlessTheBossMadeIt)
{
    for (int32_t type : {2, 0x8002}) {
        Player[0].Score = 0;
        const int32_t i = Put(&BubbleS, 200, 200);
        R(i).Type = type;
        BubbleS.Die(i);
        EXPECT_FALSE(Alive(i));
        EXPECT_EQ(Player[0].Score, 20);
        EXPECT_EQ(Marked(MarkCrystal).size(), type == 2 ? 1u : 0u) << type;
        // Released here so that the next round does not count them again.
        for (int32_t k : Marked(MarkCrystal))
            World->ReleaseSprite(k);
    }
}

TEST_F(EnyuyakeTest, BubblesBurstIntoFourOfTheNextSizeFlyingOutward)
{
    TEnBubbleL large;
    struct Case {
        TEnBubbleS* parent;
        int32_t score, offset, childHitRight, childWork1;
    };
    const Case cases[] = {{&BubbleM, 500, 16, 11, 60}, {&large, 2000, 32, 31, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        Player[0].Score = 0;
        const int32_t i = Put(c.parent, 200, 150);
        R(i).Type = 0x8002;
        c.parent->Die(i);
        EXPECT_FALSE(Alive(i));
        EXPECT_EQ(Player[0].Score, c.score);
        EXPECT_TRUE(Marked(MarkCrystal).empty());
        const std::vector<int32_t> children = InGroup(3);
        ASSERT_EQ(children.size(), 4u);
        for (size_t k = 0; k < 4; k++) {
            const TSpriteData& child = R(children[k]);
            // Bit 0 of k picks left or right and bit 1 up or down: child 0 is up left, 1 up right,
            // 2 down left, 3 down right. Children are matched by their order in the group, so
            // making them in another order fails here.
            const int32_t sx = (k & 1) ? 1 : -1;
            const int32_t sy = (k >> 1) ? 1 : -1;
            EXPECT_EQ(child.X, (200 + sx * c.offset) * Px) << k;
            EXPECT_EQ(child.Y, (150 + sy * c.offset) * Px) << k;
            // One pixel per frame along the diagonal: 128 / sqrt(2) each way.
            EXPECT_NEAR(child.VX, sx * 90.5, 1.0) << k;
            EXPECT_NEAR(child.VY, sy * 90.5, 1.0) << k;
            // The pieces take over the parent's type, so those of a boss bubble also turn at the
            // left edge and drop no crystal.
            EXPECT_EQ(child.Type, 0x8002) << k;
            EXPECT_EQ(child.HitRight, c.childHitRight * Px) << k;
            EXPECT_EQ(child.Work1, c.childWork1) << k;
            EXPECT_GE(child.Work2, 0);
            EXPECT_LT(child.Work2, 120);
            World->ReleaseSprite(children[k]);
        }
    }
}

TEST_F(EnyuyakeTest, MediumBubbleIsHitAsACircle)
{
    const int32_t i = Put(&BubbleM, 200, 200);
    R(i).HitRight = 31 * Px;
    TSpriteData probe;
    probe.HitLeft = probe.HitTop = -Px;
    probe.HitRight = probe.HitBottom = Px;
    // 25 px each way is 35.4 px from the centre, beyond the radius of 31, although each axis alone
    // is within the box. The second probe, 30 px to the side, lies inside both.
    const int32_t corner = World->CreateSprite(&probe, 24, (200 + 25) * Px, (200 + 25) * Px);
    const int32_t side = World->CreateSprite(&probe, 24, (200 + 30) * Px, 200 * Px);
    EXPECT_FALSE(BubbleM.HitTest(i, corner));   // inside the box, outside the circle
    EXPECT_TRUE(BubbleM.HitTest(i, side));
}

} // namespace
