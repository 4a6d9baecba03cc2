/*
 * Checks the clock boss from its entrance to its defeat: what player one's character selects, the
 * pattern order, the talk, the score for damage, the hit circle and the hands. Tests that need a
 * clock add the player first, because the character decides how the clock is set up, then call
 * MakeClock and step with Frame. Some write State and InTalk directly to skip ahead: State 0 is
 * the entrance, 1 the talk, 2 the fight and 99 the defeat. Comparing the generator's state pins
 * the number of random draws, so one extra draw fails a test. The last test plays the whole stage
 * in a harness instead.
 */
#include "stages/tunnel/Enclock.h"

#include "harness/Harness.h"
#include "shell/Ddrawobj.h"
#include "stages/tunnel/Clockworld.h"
#include "stages/tunnel/Tsstage3.h"
#include "support/Stagerun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

class EnclockTest : public TClockWorldTest {};

TEST_F(EnclockTest, PlayerOnesCharacterPicksHitPointsTintAndScript)
{
    struct TCase {
        int8_t character;
        int32_t scriptChar;
        int32_t hp;
        uint32_t tint;
    };
    // Characters 0 and 6 share script 0 and the lower 700000 hit points. Characters 1 and 5 share
    // a tint but keep their own scripts, so the tint can't stand in for the script number.
    const TCase cases[] = {
        {0, 0, 700000, CharacterColor[0]},
        {6, 0, 700000, CharacterColor[0]},
        {3, 3, 1000000, CharacterColor[3]},
        {1, 1, 1000000, 0x91E32C},
        {5, 5, 1000000, 0x91E32C},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.character));
        AddPlayer(0, c.character, 100, 192);
        MakeClock();
        EXPECT_EQ(Boss->ScriptChar, c.scriptChar);
        EXPECT_EQ(Face().Hp, c.hp);
        EXPECT_EQ(ClockTint(Boss->ScriptChar), c.tint);
        EXPECT_EQ(Face().Type, 0);
        EXPECT_EQ(Face().DrawMode, 1);
        // The next round makes another clock in the same world, so the sprites are reset and
        // groups 3 and 6 are allocated again with the sizes SetUp gave them.
        World->ResetSprites();
        World->AllocGroup(3, 40);
        World->AllocGroup(6, 20);
    }
}

TEST_F(EnclockTest, FaceShowsTheHourInTwentyFourHourForm)
{
    struct TCase {
        int hour, minute;
        const char* text;
    };
    // 21:05 would show a twelve-hour clock, 09:05 a missing leading zero, and the last two are
    // both ends of the day.
    const TCase cases[] = {{21, 5, "21:05"}, {9, 5, "09:05"}, {0, 0, "00:00"}, {23, 59, "23:59"}};
    for (const TCase& c : cases) {
        std::tm local = {};
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_EQ(ClockFaceText(local), c.text);
    }
}

TEST_F(EnclockTest, OrderKeepsItsOpeningAndShufflesOnlyItsPatterns)
{
    struct TCase {
        int8_t character;
        int draws;
        int firstFixed;   // Order[i] == i from here on
    };
    // Entry 0 stays in place. Character 1 may move entries 1 to 8 with 7 draws, character 3
    // entries 1 to 5 with 4: one draw fewer than the entries shuffled.
    const TCase cases[] = {{1, 7, 9}, {3, 4, 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.character));
        AddPlayer(0, c.character, 100, 192);
        // StateAfter leaves the generator moved on, so it is seeded again before MakeClock. The
        // equality then also shows that making the clock draws nothing beyond the shuffle.
        const uint64_t expected = StateAfter(99, c.draws);
        GameSeed(99);
        MakeClock();
        EXPECT_EQ(GameRandomState(), expected);
        EXPECT_EQ(Boss->Order[0], 0);
        // Sorting a copy proves the order is still a permutation: a pattern lost or doubled by the
        // shuffle would leave some sorted[i] different from i.
        int32_t sorted[ClockOrderCount];
        std::copy(Boss->Order, Boss->Order + ClockOrderCount, sorted);
        std::sort(sorted, sorted + ClockOrderCount);
        for (int i = 0; i < ClockOrderCount; i++)
            EXPECT_EQ(sorted[i], i);
        for (int i = c.firstFixed; i < ClockOrderCount; i++)
            EXPECT_EQ(Boss->Order[i], i);
        World->ResetSprites();
        World->AllocGroup(3, 40);
        World->AllocGroup(6, 20);
    }
}

TEST_F(EnclockTest, CpuCarriesTheClockInThenTheDialogueStarts)
{
    AddPlayer(0, 1, 100, 192);
    MakeClock(600, 150);
    // Appear was given (600, 150) px, yet the face stands at its own fixed place; the entrance
    // moves the CPU.
    EXPECT_EQ(Face().X, 430 * Px);
    EXPECT_EQ(Face().Y, 192 * Px);
    // 3.4 px a frame from 600 px until it is at 300 px or less: 89 steps, then the talk.
    for (int f = 1; f <= 89; f++)
        Frame();
    EXPECT_EQ(Boss->State, 0);
    // In 1/128 px, 76800 - 89 * 435 = 38085, just under the limit of 38400 (300 px). After 88
    // steps it was 38520, still over, so the talk can't start before frame 90.
    EXPECT_EQ(Boss->CpuX, 600 * Px - 89 * 435);
    const TSpriteData& cpu = World->Sprites[Boss->CpuSprite];
    // CpuX is the path without the shake. The shake is added to the sprite alone, so the sprite
    // may stray up to 4 px left or 3 px right while CpuX stays exact.
    EXPECT_GE(cpu.X, Boss->CpuX - 4 * Px);
    EXPECT_LE(cpu.X, Boss->CpuX + 3 * Px);
    EXPECT_EQ(Boss->InTalk, 0);
    Frame();
    EXPECT_EQ(Boss->State, 1);
    EXPECT_EQ(Boss->InTalk, 1);
    EXPECT_EQ(Face().Type, 0);
}

TEST_F(EnclockTest, ShakeDrawsTwoNumbersEachFrameUntilTheClockIsBeaten)
{
    AddPlayer(0, 1, 100, 192);
    MakeClock();
    const uint64_t expected = StateAfter(5, 2 * 6);
    GameSeed(5);
    for (int f = 0; f < 6; f++)
        Frame();
    EXPECT_EQ(GameRandomState(), expected);

    Boss->Die(Boss->BodySprite);
    // Taken after Die, so draws made by the defeat itself would not count; only the frames that
    // follow must leave the generator alone.
    const uint64_t beaten = GameRandomState();
    for (int f = 0; f < 6; f++)
        Frame();
    EXPECT_EQ(GameRandomState(), beaten);
    const TSpriteData& cpu = World->Sprites[Boss->CpuSprite];
    EXPECT_EQ(cpu.X, Boss->CpuX);
    EXPECT_EQ(cpu.Y, Boss->CpuY);
}

TEST_F(EnclockTest, FaceMaterialisesFromTheActionLineOrAtTheEndOfTheTalk)
{
    // With the action line the face fades in during the talk; without it the face must stay in
    // DrawMode 1 until the talk ends. Both ways must reach the same state once the fight starts.
    for (bool action : {true, false}) {
        SCOPED_TRACE(action);
        AddPlayer(0, 1, 100, 192);
        MakeClock();
        Boss->State = 1;
        Boss->InTalk = 1;
        if (action)
            Boss->Action();
        TSpriteData& back = World->Sprites[Boss->BackSprite];
        // 43 steps of 6 from 0 reach 256.
        for (int f = 1; f <= 42; f++)
            Frame();
        // After 42 steps the fade is at 252, still short of 256, so DrawMode 6 holds for one more
        // frame.
        EXPECT_EQ(Face().DrawMode, action ? 6 : 1);
        EXPECT_EQ(back.DrawMode, action ? 6 : 1);
        Frame();
        EXPECT_EQ(Face().DrawMode, action ? 2 : 1);
        if (action) {
            EXPECT_EQ(back.Param, Face().Param);
        }
        // MaxHp stays 0 through the talk even when the face is fully shown; the start of the fight
        // fills it in.
        EXPECT_EQ(Boss->MaxHp, 0);

        Boss->InTalk = 0;
        Frame();
        EXPECT_EQ(Boss->State, 2);
        EXPECT_EQ(Face().DrawMode, 2);
        EXPECT_EQ(back.DrawMode, 2);
        EXPECT_EQ(Hand(0).DrawMode, 2);
        EXPECT_EQ(Hand(1).DrawMode, 2);
        EXPECT_EQ(Face().Type, 2);
        EXPECT_EQ(Boss->MaxHp, 1000000);
        EXPECT_EQ(Boss->FightTime, 0);
        World->ResetSprites();
        World->AllocGroup(3, 40);
        World->AllocGroup(6, 20);
        World->AllocGroup(25, 380);
    }
}

TEST_F(EnclockTest, EveryThirtyTwoPointsOfDamagePayTen)
{
    TTestPlayer& p = AddPlayer(0, 1, 100, 192);
    MakeClock();
    StartFight();
    TSpriteData shot;
    shot.HitRight = 8000;  // wide: no hit spark
    const int32_t s = World->CreateSprite(&shot, 25, 0, 0);
    struct THit {
        int32_t damage, score, carry;
    };
    // The carry goes on from hit to hit.
    const THit hits[] = {{100, 30, 4}, {28, 40, 0}, {31, 40, 31}, {1, 50, 0}, {64, 70, 0}};
    // 100 damage is 3 * 32 + 4: 30 points, carry 4. The next 28 complete another 32 and pay 10.
    // Then 31 pays nothing until the single point after it, and 64 pays 20 at once.
    for (const THit& h : hits) {
        // The shot's Hp is the damage it deals, so one record serves for all the hits.
        World->Sprites[s].Hp = h.damage;
        Boss->OnHit(Boss->BodySprite, s);
        EXPECT_EQ(p.Score, h.score);
        EXPECT_EQ(Boss->DamageCarry, h.carry);
    }

    // The hit that beats the clock pays its damage too, after the defeat score.
    Face().Hp = 50;
    // The face has 50 left but the shot's full 100 is paid: 3 * 10 = 30. Paying only for the
    // remaining 50 would give 10.
    World->Sprites[s].Hp = 100;
    Boss->OnHit(Boss->BodySprite, s);
    EXPECT_EQ(p.Score, 70 + 10000 + 30);
    EXPECT_EQ(Boss->State, 99);
}

TEST_F(EnclockTest, DefeatClearsOrbsAndBeamsAndShakesEveryPart)
{
    AddPlayer(0, 1, 100, 192);
    MakeClock();
    StartFight();
    const int32_t orb = World->CreateSprite(&Boss->TplOrb, 3, 200 * Px, 100 * Px);
    const int32_t beam = World->CreateSprite(&Boss->TplLaser, 25, 200 * Px, 100 * Px);
    ASSERT_GT(orb, 0);
    ASSERT_GT(beam, 0);
    // Die is called directly, without a hit, so the score below is the defeat bonus alone with no
    // damage points.
    Boss->Die(Boss->BodySprite);
    EXPECT_EQ(World->SlotSerial[orb], 0);
    EXPECT_EQ(World->SlotSerial[beam], 0);
    EXPECT_EQ(Player[0].Score, 10000);
    EXPECT_EQ(Boss->State, 99);
    EXPECT_EQ(Face().Type, 0);
    // Hands and back must fade together with the face, so all four parts get the same DrawMode and
    // Param.
    for (int32_t part : {Boss->BodySprite, Boss->BackSprite, Boss->HandSprite[0], Boss->HandSprite[1]}) {
        EXPECT_EQ(World->Sprites[part].DrawMode, 6);
        EXPECT_EQ(World->Sprites[part].Param, 200);
    }

    // Finish starts the transition and sets the result but leaves State at 99, so the clock stays
    // beaten meanwhile.
    Boss->Finish();
    EXPECT_EQ(World->TransitionMode, 1);
    EXPECT_EQ(World->TransitionStep, -7);
    EXPECT_EQ(World->Result, 2);
    EXPECT_EQ(Boss->State, 99);
}

TEST_F(EnclockTest, FaceIsHitInsideItsCircleOnly)
{
    AddPlayer(0, 1, 100, 192);
    MakeClock();
    struct TCase {
        int32_t dx, dy;
        bool hit;
    };
    // Radius 58 px around the centre; the box corner at (45, 45) px is 63.6 px away.
    const TCase cases[] = {
        {57, 0, true}, {0, -57, true}, {40, 40, true}, {45, 45, false}, {-45, 45, false}, {59, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        TSpriteData point;
        const int32_t i = World->CreateSprite(&point, 25, Face().X + c.dx * Px, Face().Y + c.dy * Px);
        // (40, 40) px is 56.6 px from the centre and still hits, while (45, 45) lies inside a 58
        // px square but outside the circle. A plain box test would fail here.
        EXPECT_EQ(Boss->HitTest(Boss->BodySprite, i), c.hit);
        World->ReleaseSprite(i);
    }
}

TEST_F(EnclockTest, HandsEaseToTheirTargetsAndTurnWithTheHandAngle)
{
    AddPlayer(0, 1, 100, 192);
    MakeClock();
    // Held in the talk, so no fight script replaces the targets and speed set below. The targets
    // are offsets from the face, the speed is in px a frame.
    Boss->State = 1;
    Boss->InTalk = 1;
    Boss->HandTarget[0] = {0, -100 * Px};
    Boss->HandTarget[1] = {30 * Px, 40 * Px};
    Boss->HandSpeed = 2.0f;
    // 2 px a frame straight up: 100 px in 50 frames. Along (30, 40) the steps are cut to whole
    // 1/128 px and fall short: 25 steps leave a little over 2 px, the 26th lands.
    for (int f = 1; f <= 25; f++)
        Frame();
    EXPECT_EQ(Hand(0).Y, Face().Y - 50 * Px);
    EXPECT_NE(Hand(1).Y, Face().Y + 40 * Px);
    EXPECT_NEAR(Hand(1).X, Face().X + 30 * Px, 3 * Px);
    EXPECT_NEAR(Hand(1).Y, Face().Y + 40 * Px, 3 * Px);
    Frame();
    EXPECT_EQ(Hand(1).X, Face().X + 30 * Px);
    EXPECT_EQ(Hand(1).Y, Face().Y + 40 * Px);
    for (int f = 27; f <= 49; f++)
        Frame();
    EXPECT_EQ(Hand(0).Y, Face().Y - 98 * Px);
    Frame();
    EXPECT_EQ(Hand(0).X, Face().X);
    EXPECT_EQ(Hand(0).Y, Face().Y - 100 * Px);

    // A quarter turn clockwise on the screen: above the face becomes right of it.
    Boss->HandAngle = float(M_PI / 2);
    // The target is unchanged; only its offset is rotated, with no new easing, so one frame is
    // enough. (0, -100) px turns into (100, 0), with 1/128 px allowed for rounding.
    Frame();
    EXPECT_NEAR(Hand(0).X, Face().X + 100 * Px, 1);
    EXPECT_NEAR(Hand(0).Y, Face().Y, 1);
}

} // namespace

namespace {

// The path comes from the macro LMV_GAME_DIR, which the build has to define as a string.
const std::string GameDir = LMV_GAME_DIR;

// Stage 6 on Expert with the generated data: the CPU carries the clock in, the dialogue's Action
// line makes it appear, and the fight opens with the rings from both hands.
TEST(EnclockRun, ExpertStageSixBringsTheClockInAndOpensTheFight)
{
    struct TCase {
        int32_t character;
        int32_t hp;
        const char* picture;
    };
    const TCase cases[] = {{1, 1000000, "clock_main"}, {3, 1000000, "clock_second"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.character);
        THarness harness("Last", "99, 10, 540, 192, 0, 1, 0\n", GameDir);
        LinkDialogue(harness, GameDir);
        std::string script = ShotEvery(200, 800, 20);
        TInputScript input;
        std::string error;
        ASSERT_TRUE(input.Parse(script, error)) << error;
        THarnessConfig config;
        config.StageNo = 6;
        config.Difficulty = 2;
        config.Characters[0] = c.character;
        config.Frames = 1400;
        // Pictures are written only when this variable is set; the checks don't depend on it.
        const char* frames = std::getenv("LMV_FRAMES_DIR");

        // The frame wait of the last run would hold the fake clock of this one.
        WaitStarted = 0;
        TSStage3 stage;
        // For the first three, 0 means not seen yet, so each keeps the first frame on which its
        // event is noticed.
        int32_t talk = 0, shown = 0, fight = 0, rings = 0;
        harness.Run(config, &stage, input, [&](int32_t frame, int32_t, TSStageBase& s) {
            TEnClock* boss = dynamic_cast<TEnClock*>(s.Boss);
            // A failed ASSERT here leaves only the callback for this frame, not the test.
            ASSERT_NE(boss, nullptr);
            const TSpriteData& face = harness.World->Sprites[boss->BodySprite];
            if (boss->State == 1 && talk == 0) {
                talk = frame;
                // 71 steps of 3.4 px take the CPU from 540 px to just past 300 px.
                EXPECT_EQ(boss->CpuX, 540 * 128 - 71 * 435);
                EXPECT_EQ(face.Type, 0);
            }
            if (boss->State == 1 && face.DrawMode == 2 && shown == 0)
                shown = frame;
            if (boss->State == 2 && fight == 0) {
                fight = frame;
                EXPECT_EQ(face.Type, 2);
                EXPECT_EQ(boss->MaxHp, c.hp);
                EXPECT_EQ(boss->ScriptChar, c.character);
            }
            // The opening's first volley: two 12-way rings, on the third fight frame.
            if (fight && frame == fight + 3) {
                // Age 1 picks out the bullets just fired, and the test on the frame number lets
                // this count run once, so later volleys can't add to the 24.
                for (int32_t i = 1; i < SentinelIndex; i++)
                    rings += harness.World->SlotUsed[i] && harness.World->Sprites[i].Behavior == TplShotA.Behavior &&
                             harness.World->Sprites[i].Age == 1;
            }
            if (fight && frame == fight + 120) {
                EXPECT_EQ(boss->Phase, 1);
            }
            if (frames && talk && frame == talk + 60)
                harness.WriteShownFrame(std::string(frames) + "/" + c.picture + "_talk.png");
            if (frames && fight && frame == fight + 700)
                harness.WriteShownFrame(std::string(frames) + "/" + c.picture + "_fight.png");
        });
        // Checks in the callback are skipped silently if their moment never comes, so the run has
        // to prove that the talk and the fight took place.
        ASSERT_NE(talk, 0);
        EXPECT_NE(shown, 0) << "the Action line materialises the clock during the talk";
        ASSERT_NE(fight, 0);
        EXPECT_EQ(rings, 24);
    }
}

} // namespace
