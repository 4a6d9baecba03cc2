// Both fight scripts of the clock: the pattern schedules and what the text promises of single
// kinds.
#include "stages/tunnel/Enclock.h"

#include "stages/tunnel/Clockworld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class ClockscriptTest : public TClockWorldTest {
protected:
    // Player 1 of character, the fight started with Order[1] = kind.
    void Fight(int8_t character, int32_t kind, int32_t px = 100, int32_t py = 192)
    {
        AddPlayer(0, character, px, py);
        MakeClock();
        for (int32_t i = 0; i < ClockOrderCount; i++)
            Boss->Order[i] = i;
        Boss->Order[1] = kind;
        Boss->Order[kind] = 1;
        StartFight();
    }

    // Frames until the opening (PT 1..119) has ended: the next frame plays Order[1] at PT 0.
    // Its rings are released: the bullets of the tests have no behaviour that would remove them.
    void SkipOpening()
    {
        for (int f = 1; f < 120; f++)
            Frame();
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotSerial[i] && World->SlotGroup[i] == 25)
                World->ReleaseSprite(i);
    }

    // The number of draws since seed, up to limit.
    static int DrawsSince(uint32_t seed, int limit = 100000)
    {
        const uint64_t now = GameRandomState();
        GameSeed(seed);
        for (int n = 0; n <= limit; n++) {
            if (GameRandomState() == now)
                return n;
            GameRandom();
        }
        return -1;
    }
};

TEST_F(ClockscriptTest, FirstFightFrameRunsWithPhaseTimeOneAndTheOpeningFiresFromPhaseTimeThree)
{
    Fight(1, 1);
    Frame();
    EXPECT_EQ(Boss->PhaseTime, 1);
    EXPECT_EQ(Count(25, 'A'), 0);
    Frame();
    EXPECT_EQ(Count(25, 'A'), 0);
    Frame();
    // Two 12-way rings at 2.8 px a frame, hand 0's turned by -22.5 degrees: cos 22.5 * 2.8 * 128.
    EXPECT_EQ(Count(25, 'A'), 24);
    bool found = false;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        const TSpriteData& s = World->Sprites[i];
        if (s.Work2 == 'A' && s.VX == 331 && s.VY == -137)
            found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(Boss->HandTarget[0].y, -100 * Px);
    EXPECT_EQ(Boss->HandTarget[1].y, 100 * Px);
}

TEST_F(ClockscriptTest, MainScriptTurnsToItsFinalPatternOnlyAtAPatternChange)
{
    struct TCase {
        int32_t hp;         // per mille of the fight's hit points, set in the middle of kind 1
        int32_t phase;      // after kind 1 has ended
    };
    const TCase cases[] = {{399, 9}, {400, 2}, {900, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.hp);
        Fight(1, 1);
        SkipOpening();
        Frame();
        EXPECT_EQ(Boss->Phase, 1);
        Face().Hp = Boss->MaxHp / 1000 * c.hp;
        for (int f = 1; f < 200; f++)
            Frame();
        EXPECT_EQ(Boss->Phase, 1);
        Frame();
        EXPECT_EQ(Boss->Phase, c.phase);
        EXPECT_EQ(Boss->PhaseTime, 0);
        EXPECT_EQ(Boss->HandAngle, 0.0f);
        TearDown();
        SetUp();
    }
}

TEST_F(ClockscriptTest, SkippedKindsStillCostOneFrame)
{
    struct TCase {
        int32_t kind;
        bool twoPlayers;
        int32_t fightTime;
        int frames;   // that the kind lasts
    };
    const TCase cases[] = {
        {7, true, 0, 1}, {7, false, 0, 1200}, {6, false, 7201, 1}, {6, false, 7000, 600}, {6, true, 7000, 600},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.twoPlayers * 10 + (c.fightTime > 7200));
        Fight(1, c.kind);
        if (c.twoPlayers)
            AddPlayer(1, 2, 100, 250);
        SkipOpening();
        Boss->FightTime = c.fightTime;
        int frames = 0;
        do {
            Frame();
            frames++;
        } while (Boss->Phase == 1 && frames < 2000);
        EXPECT_EQ(frames - 1, c.frames);
        TearDown();
        SetUp();
    }
}

TEST_F(ClockscriptTest, SuddenRingOnlyWhenBothPlayersAreFarAway)
{
    struct TCase {
        int32_t x1, x2;   // players' x px; 0 for no second player
        int bullets;
    };
    // The face sways around 430 px: 256 px away is about x 174 px.
    const TCase cases[] = {{100, 0, 30}, {300, 0, 0}, {100, 120, 30}, {100, 300, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.x1 * 1000 + c.x2);
        Fight(1, 8, c.x1);
        if (c.x2)
            AddPlayer(1, 2, c.x2, 192);
        SkipOpening();
        Frame();
        while (Boss->Phase == 1 && Boss->PhaseTime < 15)
            Frame();
        EXPECT_EQ(Count(25, 'A'), c.bullets);
        TearDown();
        SetUp();
    }
}

TEST_F(ClockscriptTest, FinalCrossesComeFromOneHandWhenEveryPlayerIsWorn)
{
    struct TCase {
        int32_t hp1, hp2;   // 0: no second player
        int bullets;
    };
    const TCase cases[] = {{3, 0, 8}, {1, 0, 4}, {1, 1, 4}, {1, 2, 8}, {0, 1, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.hp1 * 10 + c.hp2);
        Fight(1, 1);
        Player[0].Hp = c.hp1;
        if (c.hp2) {
            AddPlayer(1, 2, 100, 250);
            Player[1].Hp = c.hp2;
        }
        Boss->Phase = 9;
        Boss->PhaseTime = 13;
        Frame();
        ASSERT_EQ(Boss->PhaseTime, 14);
        EXPECT_EQ(Count(26), c.bullets);
        // The ring of eight turning bullets.
        EXPECT_EQ(Count(25, 'O'), 8);
        TearDown();
        SetUp();
    }
}

TEST_F(ClockscriptTest, SprayPatternFlipsTheHandFlagFourTimes)
{
    Fight(1, 4);
    SkipOpening();
    const int32_t flags[][2] = {{0, 1}, {359, 1}, {360, 0}, {720, 1}, {1080, 0}, {1399, 0}};
    size_t next = 0;
    for (int32_t pt = 0; pt < 1400; pt++) {
        Frame();
        ASSERT_EQ(Boss->PhaseTime, pt);
        if (next < 6 && flags[next][0] == pt) {
            EXPECT_EQ(Hand(0).Work3, flags[next][1]) << pt;
            next++;
        }
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotSerial[i] && World->Sprites[i].Work2 == 'O') {
                ASSERT_EQ(World->SlotGroup[i], 4);
            }
        }
    }
    Frame();
    EXPECT_EQ(Boss->Phase, 2);
    EXPECT_EQ(Hand(0).Work3, 0);
}

TEST_F(ClockscriptTest, SecondScriptEndsInItsFinalKindBelowFortyPercentOrLate)
{
    struct TCase {
        int32_t hp;          // per mille
        int32_t fightTime;   // set before the opening ends
        bool final;
    };
    const TCase cases[] = {{500, 7201, true}, {390, 0, true}, {500, 7000, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.hp * 10000 + c.fightTime);
        Fight(3, 2);
        Face().Hp = Boss->MaxHp / 1000 * c.hp;
        Boss->FightTime = c.fightTime;
        SkipOpening();
        Frame();
        EXPECT_EQ(Boss->Phase, c.final ? 6 : 1);
        EXPECT_EQ(Boss->Order[Boss->Phase], c.final ? 6 : 2);
        TearDown();
        SetUp();
    }
}

TEST_F(ClockscriptTest, DashesGlideAwayFromPlayerOne)
{
    struct TCase {
        int32_t px;     // player 1's x
        int32_t endX;   // px
    };
    // The face waits at 430 px through the opening.
    const TCase cases[] = {{430, 480}, {100, 480}, {470, 32}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.px);
        Fight(3, 1, c.px);
        SkipOpening();
        Frame();
        EXPECT_EQ(Boss->EndX, c.endX * Px);
        EXPECT_EQ(Boss->EndY, 192 * Px);
        for (int f = 1; f <= 100; f++)
            Frame();
        EXPECT_EQ(Face().X, c.endX * Px);
        EXPECT_EQ(Boss->MoveMode, 0);
        TearDown();
        SetUp();
    }
}

TEST_F(ClockscriptTest, VerticalDashStopsAtPlayerOnesHeightOnlyAfterFiftyFrames)
{
    struct TCase {
        int32_t py;      // player 1's y
        int32_t stopY;   // where the first dash ends
    };
    // Down at 3 px a frame from 192 px once the pause of 20 frames is over: on frame 51 the face
    // is at 285 px, and within 40 px of the player only for the first two.
    const TCase cases[] = {{322, 285}, {250, 285}, {230, 320}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.py);
        Fight(3, 1, 100, c.py);
        SkipOpening();
        int frames = 0;
        while (Boss->WorkA == 2 || frames < 2) {
            Frame();
            ASSERT_LT(++frames, 400);
        }
        EXPECT_EQ(Face().Y, c.stopY * Px);
        EXPECT_EQ(Boss->WorkA, 0);   // a horizontal dash follows
        TearDown();
        SetUp();
    }
}

TEST_F(ClockscriptTest, OrbitFetchesTheTargetEveryFrame)
{
    // Same fight with one player and with two: the second draws one number more a frame while
    // the face is still on its way to the orbit.
    int draws[2];
    for (int players = 1; players <= 2; players++) {
        Fight(3, 3);
        if (players == 2)
            AddPlayer(1, 2, 100, 250);
        SkipOpening();
        GameSeed(777);
        for (int f = 0; f < 30; f++)
            Frame();
        EXPECT_NE(Boss->EndX, 0);
        draws[players - 1] = DrawsSince(777);
        TearDown();
        SetUp();
    }
    ASSERT_GE(draws[0], 0);
    EXPECT_EQ(draws[1] - draws[0], 30);
}

TEST_F(ClockscriptTest, HandBeamPatternSendsColumnsAndBouncersIntoGroupFour)
{
    struct TWave {
        int32_t pt;
        int count;
        int32_t x;       // px
        int32_t vx;
        int32_t hp;
        int32_t tint;    // added to the orb picture
        int32_t mode;
    };
    // From the right at 240 and 720, from the left at 360 and 600; the second tint and 3300 hit
    // points at 360 and 720; three bouncers at 480.
    const TWave waves[] = {
        {240, 5, 552, -256, 300, 0, OrbPlain}, {360, 5, -40, 256, 3300, 8, OrbPlain},
        {480, 3, 552, -230, 20000, 24, OrbBounce}, {600, 5, -40, 256, 300, 0, OrbPlain},
        {720, 5, 552, -256, 3300, 8, OrbPlain},
    };
    Fight(3, 4);
    SkipOpening();
    size_t next = 0;
    for (int32_t pt = 0; pt <= 800 && next < 5; pt++) {
        Frame();
        ASSERT_EQ(Boss->PhaseTime, pt);
        if (pt != waves[next].pt)
            continue;
        const TWave& w = waves[next++];
        SCOPED_TRACE(pt);
        int n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            const TSpriteData& o = World->Sprites[i];
            if (!World->SlotSerial[i] || World->SlotGroup[i] != 4 || o.Age != 1)
                continue;
            n++;
            EXPECT_EQ(o.X, w.x * Px + w.vx);
            EXPECT_EQ(o.VX, w.vx);
            EXPECT_EQ(o.Hp, w.hp);
            EXPECT_EQ(o.Image, Boss->TplOrb.Image + w.tint);
            EXPECT_EQ(o.Work1, w.mode);
        }
        EXPECT_EQ(n, w.count);
    }
    EXPECT_EQ(next, 5u);
}

TEST_F(ClockscriptTest, SweepingBeamPatternGivesEachOrbABeamOfItsOwn)
{
    Fight(3, 2);
    SkipOpening();
    for (int f = 0; f <= 100; f++)
        Frame();
    // Ten orbs, one every 10 frames from PT 0, and the face's own beam once the glide is over.
    int orbs = 0;
    std::vector<int32_t> lines;
    int32_t faceBeam = -1;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        const TSpriteData& s = World->Sprites[i];
        if (!World->SlotSerial[i])
            continue;
        if (World->SlotGroup[i] == 3 && s.Behavior == Boss->TplOrb.Behavior) {
            orbs++;
            EXPECT_EQ(s.Work1, OrbHold);
            EXPECT_EQ(s.Hp, 10000);
            EXPECT_EQ(s.Image, Boss->TplOrb.Image + 16);
        }
        if (s.Behavior == Boss->TplLaser.Behavior) {
            if (s.Work3 == Boss->BodySprite) {
                faceBeam = s.Image;
                EXPECT_EQ(s.Work4, 30);
            } else {
                EXPECT_EQ(s.Work2, BeamGrowColor);
                EXPECT_EQ(s.Work4, 8);
                lines.push_back(s.Image - Boss->TplLaser.Image);
            }
        }
    }
    EXPECT_EQ(orbs, 10);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(faceBeam, Boss->TplLaser.Image);
    EXPECT_EQ(Face().X, 256 * Px);
    EXPECT_EQ(Face().Y, 192 * Px);
}

} // namespace
