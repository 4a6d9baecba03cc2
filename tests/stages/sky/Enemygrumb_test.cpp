/*
 * Drives the sky stage's boss by hand over a small world and checks its course: the flight in, the
 * wait for the dialogue, three repeating firing phases, the orbit at low health, defeat and the
 * sinking finish. Step runs the boss's Move and then the world's pass, so a speed set by Move
 * already counts in the same frame. Many tests skip ahead by writing the state, age or health
 * directly, and tell shots apart by the marks their templates carry. Tests with several cases call
 * SetUp and TearDown themselves to begin each case afresh.
 */
#include "shell/Mymath.h"
#include "stages/sky/Enemygrumb.h"

#include "shell/Globals.h"
#include "support/Testplayer.h"
#include "support/Testsprites.h"
#include "support/Worldtest.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// This and the next mark go into Work3 of the bullet templates, and the fired copies carry them on
// for Marked to find.
const int32_t MarkA = 1;
const int32_t MarkExp = 2;
// Kept in Work2, since a dropped card has values of its own in Work1 and Work3.
const int32_t MarkCard = 77;

// The boss over a world with the sky stage's groups; bullets and cards stand still and carry a
// mark, so a test can tell what was fired.
class EnemygrumbTest : public TWorldTest {
protected:
    // Loops call this by hand on top of the framework's own call, so it has to bring the player
    // and the boss back to their starting values. Cases must change P after it, not before, or
    // Difficulty and Hp go back to 1 and 3.
    void SetUp() override
    {
        TWorldTest::SetUp();
        const int32_t groups[][2] = {{2, 1}, {3, 80}, {6, 4}, {24, 100}, {25, 380}};
        for (const auto& g : groups)
            World->AllocGroup(g[0], g[1]);
        TplShotA.Behavior = &Still;
        TplShotA.Type = 0x8004;
        TplShotA.Work3 = MarkA;
        TplShotExp.Behavior = &Still;
        TplShotExp.Type = 0x8000;
        TplShotExp.Hp = 60;
        TplShotExp.Work3 = MarkExp;
        TplCard.Behavior = &Still;
        TplCard.Work2 = MarkCard;

        P.Difficulty = 1;
        P.Hp = 3;
        P.PlayerNo = 0;
        // 320 px from the boss's place at x 420, too far away to cut its first phase short.
        P.MainSprite = World->CreateSprite(&P.Template[0], 6, 100 * Px, 192 * Px);
        Players[0] = &P;
        CurrentPlayer = &P;
        World->PlayerCount = 1;

        Boss.Init();
        Boss.Appear(600 * Px, 192 * Px);
        ASSERT_GT(Boss.BodySprite, 0);
    }

    // After a looping test this runs once more on a world already torn down, so it has to bear a
    // second call. The player pointers lead into the fixture and must not outlive it.
    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    // Looked up afresh at each use, because SetUp makes a new body that may sit in another slot.
    TSpriteData& Body() { return World->Sprites[Boss.BodySprite]; }

    // The boss's move, then the world's move pass.
    void Step(int32_t frames = 1)
    {
        for (int32_t n = 0; n < frames; n++) {
            Boss.Move(Boss.BodySprite);
            World->DrawSprites();
        }
    }

    // The fight as the end of the dialogue starts it, but standing still at (420, 192) px.
    void FightInPlace()
    {
        Body().X = 420 * Px;
        Body().Y = 192 * Px;
        Boss.State = 2;
        Body().Type = 2;
        // Taken from the health at this moment, so a test that wants a weakened boss has to lower
        // Hp after this call. VY is left alone, which is why the boss does not bounce.
        Boss.MaxHp = Body().Hp;
    }

    // Returns slot indices in group 25. Tests compare the size of the result before and after a
    // step to count the shots of one frame.
    std::vector<int32_t> Marked(int32_t mark) const
    {
        std::vector<int32_t> found;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == 25 && World->Sprites[i].Work3 == mark)
                found.push_back(i);
        // In the order they were made.
        std::sort(found.begin(), found.end(),
            [this](int32_t a, int32_t b) { return World->SlotSerial[a] < World->SlotSerial[b]; });
        return found;
    }

    TStill Still;
    TTestPlayer P;
    TEnemyGrumb Boss;
};

TEST_F(EnemygrumbTest, FliesInToX420ThenWaitsForTheDialogueBeforeItCanBeHit)
{
    EXPECT_EQ(Body().Type, 0);
    EXPECT_EQ(Body().Hp, 120000);
    // 180 px at 1.5 px per frame.
    Step(120);
    EXPECT_EQ(Body().X, 420 * Px);
    EXPECT_EQ(Boss.State, 0);
    // The body reaches x 420 in the world's pass of frame 120, after Move has run, so the boss
    // notices its arrival one frame later.
    Step();
    EXPECT_EQ(Boss.State, 1);
    EXPECT_EQ(Boss.InTalk, 1);
    Step(50);
    EXPECT_EQ(Boss.State, 1);
    EXPECT_EQ(Body().X, 420 * Px);
    EXPECT_EQ(Body().Type, 0);
    EXPECT_EQ(Boss.MaxHp, 0);

    // Clearing InTalk stands for the end of the dialogue. The next Move makes the body hittable,
    // sends it down at 2 px per frame and takes MaxHp from its full health.
    Boss.InTalk = 0;
    Step();
    EXPECT_EQ(Boss.State, 2);
    EXPECT_EQ(Body().Type, 2);
    EXPECT_EQ(Body().VY, 256);
    EXPECT_EQ(Boss.MaxHp, 120000);
    EXPECT_EQ(Boss.FightTime, 0);
    Step(10);
    EXPECT_EQ(Boss.FightTime, 10);
}

TEST_F(EnemygrumbTest, PhasesFollowEachOtherAfter210And128And128Frames)
{
    struct Case {
        int8_t difficulty;
        int32_t exp;    // bursting bullets at the start of phase 0
        int32_t rings;
    };
    for (const Case c : {Case{0, 1, 1}, Case{1, 2, 2}, Case{2, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.difficulty));
        SetUp();
        P.Difficulty = c.difficulty;
        FightInPlace();
        // Frames 0 to 466: 210 + 128 + 128 = 466 is where phase 0 comes round again and fires its
        // second burst.
        std::vector<std::string> fired(467);
        for (int32_t f = 0; f <= 466; f++) {
            const size_t a = Marked(MarkA).size(), e = Marked(MarkExp).size();
            Step();
            fired[f] = std::to_string(Marked(MarkA).size() - a) + "/" + std::to_string(Marked(MarkExp).size() - e);
        }
        std::vector<std::string> expected(467, "0/0");
        expected[0] = expected[466] = "0/" + std::to_string(c.exp);
        // Phase 1 opens with a ring of 24, and a second ring follows 20 frames later except at
        // difficulty 0.
        expected[210] = "24/0";
        if (c.rings == 2)
            expected[230] = "24/0";
        // Phase 2 begins at 210 + 128 = 338 and fires pairs 16 frames apart, the last at 338 + 96
        // = 434, seven pairs in all.
        for (int32_t t = 0; t < 100; t += 16)
            expected[338 + t] = "2/0";
        for (int32_t f = 0; f <= 466; f++)
            EXPECT_EQ(fired[f], expected[f]) << "frame " << f;
        TearDown();
    }
}

TEST_F(EnemygrumbTest, BulletsFlyAtTheFixedPointsAndTheTurnedRings)
{
    FightInPlace();
    Step();
    // From (420, 192) px toward (325, 0) at 4 px and (360, 384) at 7 px per frame.
    const std::vector<int32_t> burst = Marked(MarkExp);
    ASSERT_EQ(burst.size(), 2u);
    EXPECT_EQ(World->Sprites[burst[0]].VX, -224);
    EXPECT_EQ(World->Sprites[burst[0]].VY, -456);
    EXPECT_EQ(World->Sprites[burst[1]].VX, -266);
    EXPECT_EQ(World->Sprites[burst[1]].VY, 854);
    for (int32_t i : burst)
        EXPECT_EQ(World->Sprites[i].Hp, -1);
    // The burst starts a wait of 210 and this frame has already taken one off. Until it has run
    // out the orbit cannot begin.
    EXPECT_EQ(Boss.ShotCount, 209);

    // The rings: (a cos phi, b sin phi) turned by 45 degrees; j = 0, 3 and 6 of each.
    Step(230);
    // 231 steps have run by now, frames 0 to 230, so the second ring has just been fired.
    const std::vector<int32_t> ring = Marked(MarkA);
    ASSERT_EQ(ring.size(), 48u);
    // Ring 0 has a = 256 and b = 512, ring 1 has a = 768 and b = 384. Of 24 bullets, j = 3 stands
    // at 45 degrees: in ring 1 that is (543, 271), and the turn makes it ((543 - 271) * 0.707,
    // (543 + 271) * 0.707), about (192, 575).
    const int32_t expected[2][3][2] = {
        {{181, 181}, {-127, 383}, {-362, 362}},
        {{543, 543}, {192, 575}, {-271, 271}},
    };
    for (int32_t k = 0; k < 2; k++) {
        for (int32_t n = 0; n < 3; n++) {
            const TSpriteData& b = World->Sprites[ring[size_t(24 * k + 3 * n)]];
            EXPECT_EQ(b.VX, expected[k][n][0]) << "ring " << k << " bullet " << 3 * n;
            EXPECT_EQ(b.VY, expected[k][n][1]) << "ring " << k << " bullet " << 3 * n;
        }
    }

    // Phase 2: toward (200, 128) and (200, 256) px at 4 px per frame.
    for (int32_t i : ring)
        World->ReleaseSprite(i);
    // Runs frames 231 to 338, the last of which fires the first pair. With the rings released,
    // Marked finds nothing but that pair.
    Step(338 - 231 + 1);
    const std::vector<int32_t> pair = Marked(MarkA);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(World->Sprites[pair[0]].VX, -488);
    EXPECT_EQ(World->Sprites[pair[0]].VY, -140);
    EXPECT_EQ(World->Sprites[pair[1]].VX, -488);
    EXPECT_EQ(World->Sprites[pair[1]].VY, 140);
}

TEST_F(EnemygrumbTest, PlayerNearTheBossCutsPhaseZeroShortExceptOnEasy)
{
    struct Case {
        int8_t difficulty;
        int32_t x;   // px
        int32_t hp;
        int32_t phase;  // after 40 frames
    };
    // The player has to be less than 80 px from the boss at x 420: 341 is 79 px away and ends the
    // phase, 340 is 80 px away and does not. At 20 px the phase still runs on at difficulty 0 or
    // when the player has no Hp left.
    const Case cases[] = {
        {1, 341, 3, 1}, {1, 340, 3, 0}, {2, 400, 3, 1}, {0, 400, 3, 0}, {1, 400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.difficulty) << " x " << c.x << " hp " << c.hp);
        SetUp();
        P.Difficulty = c.difficulty;
        P.Hp = c.hp;
        World->Sprites[P.MainSprite].X = c.x * Px;
        FightInPlace();
        Step(40);
        EXPECT_EQ(Boss.Phase, c.phase);
        TearDown();
    }
}

TEST_F(EnemygrumbTest, OrbitStartsOnlyOnTheCentreLineBelow70PercentWithNoWaitLeft)
{
    struct Case {
        int32_t hp;
        int32_t y;  // px
        int32_t shotCount;
        int32_t state;
    };
    // MaxHp 1000: below 700 counts; the wait is counted down before the test.
    const Case cases[] = {
        {699, 192, 1, 3}, {700, 192, 1, 2}, {699, 193, 1, 2}, {699, 190, 1, 2}, {699, 192, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hp " << c.hp << " y " << c.y << " wait " << c.shotCount);
        SetUp();
        FightInPlace();
        Boss.MaxHp = 1000;
        Body().Hp = c.hp;
        Body().Y = c.y * Px;
        Body().Age = 77;
        // Time 50 of phase 1 lies after both rings, at 0 and 20, so no shot falls in the tested
        // frame.
        Boss.Phase = 1;
        Boss.PhaseTime = 50;
        Boss.ShotCount = c.shotCount;
        // Without the world's pass the body keeps exactly the speed and age that Move gave it.
        Boss.Move(Boss.BodySprite);
        EXPECT_EQ(Boss.State, c.state);
        if (c.state == 3) {
            EXPECT_EQ(Body().VY, 0);
            EXPECT_EQ(Body().Age, 0);
        }
        TearDown();
    }
}

TEST_F(EnemygrumbTest, BouncingBossReachesTheOrbitOnlyFromAnEvenRowAndAfterTheBurstWait)
{
    // At 2 px per frame the body keeps to even or to odd rows. From 193 it steps over 192, the one
    // row where the orbit can start.
    for (const int32_t row : {192, 193}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        SetUp();
        Body().X = 420 * Px;
        Body().Y = row * Px;
        // From state 1 with no talk running, the next Move starts the fight itself and sets the
        // body bouncing, which FightInPlace would not do.
        Boss.State = 1;
        Step();
        ASSERT_EQ(Boss.State, 2);
        // Lowered only now, because the start of the fight has just taken MaxHp from 120000. 50000
        // is below 70 percent of that, 84000.
        Body().Hp = 50000;
        std::vector<int32_t> onLine;
        int32_t switched = -1;
        for (int32_t f = 0; f < 1500 && switched < 0; f++) {
            // Noted before the step, since this is the row that Move is about to see.
            if (Body().Y == 192 * Px)
                onLine.push_back(f);
            Step();
            if (Boss.State == 3)
                switched = f;
        }
        if (row == 193) {
            EXPECT_TRUE(onLine.empty());
            EXPECT_EQ(switched, -1);
        } else {
            // The first pass comes within the 210 frames after the bursting shots.
            ASSERT_GE(onLine.size(), 2u);
            EXPECT_LT(onLine[0], 210);
            EXPECT_EQ(switched, onLine[1]);
            EXPECT_EQ(Body().Y, 192 * Px);
        }
        TearDown();
    }
}

TEST_F(EnemygrumbTest, OrbitRunsAnEllipseAroundTheMiddleAndMirrorsOnTheLeft)
{
    struct Case {
        int32_t age;
        int32_t x, y;  // px, from the text
        int32_t frame;
    };
    // A turn takes 512 of Age around (256, 192), 164 px wide and 100 px high to each side. Age 64
    // is an eighth of it: x = 256 + 164 * 0.707 = 372 and y = 192 - 100 * 0.707 = 121. The points
    // with x exactly 256 already count as left.
    const Case cases[] = {
        {0, 420, 192, 0}, {128, 256, 92, 1}, {256, 92, 192, 1}, {384, 256, 292, 1}, {512, 420, 192, 0},
        {64, 372, 121, 0}, {192, 140, 121, 1},
    };
    FightInPlace();
    Boss.State = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age);
        Body().Age = c.age;
        Boss.Move(Boss.BodySprite);
        // Within a pixel: the points at 64 and 192 are 164 cos 45 and 100 sin 45 from the centre.
        EXPECT_NEAR(Body().X, c.x * Px, Px);
        EXPECT_NEAR(Body().Y, c.y * Px, Px);
        EXPECT_EQ(Body().Frame, c.frame);
    }
}

TEST_F(EnemygrumbTest, OrbitShotsFlyBackAlongThePathAndEveryNthOneBursts)
{
    struct Case {
        int8_t difficulty;
        int32_t hp;
        const char* shots;  // A plain, E bursting, - none, for the first fire frames
    };
    // MaxHp is 120000, so 70 percent is 84000 and its thirds end at 28000 and 56000. The healths
    // 20000, 40000 and 80000 lie in one band each.
    const Case cases[] = {
        {1, 80000, "AAAAAAAAAAAEA"},  // at least two thirds of 70 percent: every 12th
        {1, 40000, "AAAAAAAEA"},      // one third to two thirds: every 8th
        {1, 20000, "AAAEAAAE"},       // below one third: every 4th
        {0, 20000, "AAAAAAAAAAA-A"},  // Easy leaves out every 12th
        {2, 80000, "AEAEA"},          // Expert: every second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.difficulty) << " hp " << c.hp);
        SetUp();
        P.Difficulty = c.difficulty;
        FightInPlace();
        Body().Hp = c.hp;
        Boss.State = 3;
        Body().Age = 0;
        Boss.ShotCount = 0;
        std::string shots;
        const size_t n = std::string(c.shots).size();
        // Fire frames are 10 apart from frame 0 on, so 13 letters take 121 frames.
        for (int32_t f = 0; shots.size() < n; f++) {
            const size_t a = Marked(MarkA).size(), e = Marked(MarkExp).size();
            Step();
            const size_t da = Marked(MarkA).size() - a, de = Marked(MarkExp).size() - e;
            // A question mark stands for any other mix of shots and matches none of the expected
            // strings.
            if (f % 10 == 0)
                shots += da == 1 && de == 0 ? "A" : de == 1 && da == 0 ? "E" : da + de == 0 ? "-" : "?";
            else
                EXPECT_EQ(da + de, 0u) << "frame " << f;
        }
        EXPECT_EQ(shots, c.shots);
        TearDown();
    }

    // The first shot from (420, 192) px goes back down the orbit at 1.5 px per frame.
    SetUp();
    FightInPlace();
    Boss.State = 3;
    Body().Age = 0;
    Step();
    // From this point the orbit climbs, so flying back along it means down: VX near 0 and VY close
    // to 1.5 * 128 = 192.
    const std::vector<int32_t> first = Marked(MarkA);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_LE(std::abs(World->Sprites[first[0]].VX), 10);
    EXPECT_GE(World->Sprites[first[0]].VY, 185);
    EXPECT_LE(World->Sprites[first[0]].VY, 192);
}

TEST_F(EnemygrumbTest, DefeatClearsBulletsDropsACardAndPays10000)
{
    // Group 2 has room for one record, so a secret item in it leaves none for the card. The rest
    // of the defeat has to go the same way in both rounds.
    for (const bool secretThere : {false, true}) {
        SCOPED_TRACE(testing::Message() << "secret item there " << secretThere);
        SetUp();
        // A revealed secret item: harmless, so the bullet clearing leaves it.
        TSpriteData secret;
        secret.Behavior = &Still;
        if (secretThere)
            World->CreateSprite(&secret, 2, 0, 0);
        // Set again in each round, because SetUp does not touch the score and the last round left
        // 10500.
        P.Score = 500;
        P.PlayerNo = 1;
        FightInPlace();
        Step(2);
        ASSERT_EQ(Marked(MarkExp).size(), 2u);
        Body().Hp = 0;
        Boss.Die(Boss.BodySprite);
        EXPECT_TRUE(Marked(MarkExp).empty());
        EXPECT_EQ(Boss.State, 99);
        EXPECT_EQ(Body().Type, 0);
        EXPECT_EQ(Body().Frame, 2);
        EXPECT_EQ(Body().Age, 0);
        EXPECT_EQ(P.Score, 10500);
        int32_t card = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->Sprites[i].Work2 == MarkCard)
                card = i;
        if (secretThere) {
            EXPECT_EQ(card, 0);
        } else {
            ASSERT_GT(card, 0);
            const TSpriteData& c = World->Sprites[card];
            EXPECT_EQ(World->SlotGroup[card], 2);
            EXPECT_EQ(c.X, Body().X);
            EXPECT_EQ(c.Y, Body().Y);
            EXPECT_EQ(c.VY, -128);
            EXPECT_EQ(c.Type, 0);
            EXPECT_EQ(c.Work1, 2);
            EXPECT_EQ(c.Work3, 1);
        }
        TearDown();
    }
}

TEST_F(EnemygrumbTest, FinishSinksTheBossAndTheWipeFollowsIt)
{
    FightInPlace();
    // 99 is the state that Die leaves behind, and Finish takes over from there.
    Boss.State = 99;
    Boss.Finish();
    EXPECT_EQ(Boss.State, 100);
    EXPECT_EQ(Body().VY, 256);
    EXPECT_EQ(World->TransitionMode, 3);
    EXPECT_EQ(World->TransitionStep, -5);
    EXPECT_EQ(World->Result, 2);
    // The extra 127 is one unit short of a pixel, and the wipe's centre drops it: 300, not 301.
    // Its y is 200 although the body ends at 202, because Move sets the centre before the world's
    // pass moves the body.
    Body().X = 300 * Px + 127;
    Body().Y = 200 * Px;
    Step();
    EXPECT_EQ(World->TransitionCenterX, 300);
    EXPECT_EQ(World->TransitionCenterY, 200);
    EXPECT_EQ(Body().Y, 202 * Px);
}

} // namespace
