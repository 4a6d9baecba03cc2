/*
 * Tests what a boss fight counts, pays and shows: time and life bonuses, the result panel, the
 * change of bullets into sparks and the HUD. The boss reaches its body through a sprite index, so
 * both fixtures lay out the sprite groups, create the body and store that index before a test
 * runs. The rule tests then set the fight's fields by hand and call single methods. The HUD tests
 * draw the expected picture on the same display, copy its bytes, let the boss draw on a cleared
 * buffer and compare. Players, CurrentPlayer and World are globals that outlive a single case.
 */
#include "world/Enemyboss.h"

#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Bmpfile.h"
#include "support/Stageworld.h"
#include "support/Testplayer.h"
#include "support/Worlddisplay.h"
#include "support/Worldtest.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stands in Work2 of the sparks' template, so that sprites made from it can be picked out of the
// world.
const int32_t MarkSpark = 14;

// A boss without behaviour of its own. Defeat clears the bullets and leaves 99 in State as a
// trace, and Finish counts its calls, so that a test can see how often the stage was ended.
class TTestBoss : public TEnemyBoss {
public:
    void Move(int32_t index) override {}
    void Die(int32_t index) override
    {
        ClearBullets();
        State = 99;
    }
    void Finish() override { Finishes++; }
    int Finishes = 0;
};

// Players, a boss with its body in group 2, and the groups bullets and sparks live in.
class EnemybossTest : public TStageWorldTest {
protected:
    // Each pair is a group and its number of slots. Group 2 has to exist before the body can be
    // created in it.
    void SetUp() override
    {
        TStageWorldTest::SetUp();
        const int32_t groups[][2] = {{0, 2}, {2, 2}, {6, 20}, {24, 40}, {25, 40}};
        AllocGroups(groups);
        TSpriteData body;
        body.Behavior = &Boss;
        body.Type = 2;
        body.Hp = 1000;
        Boss.BodySprite = World->CreateSprite(&body, 2, 400 * Px, 192 * Px);
        Boss.ParTime = 600;
    }

    // Side by side in group 0, 40 px apart.
    TTestPlayer& AddPlayer(int n, int8_t character, int32_t hp, int8_t difficulty = 1)
    {
        // The template is rebuilt on each call, since the table tests add the same player
        // repeatedly. Work1 holds the player's number and later tells whose spark a sprite is.
        Player[n].Template[14] = TSpriteData();
        Mark(Player[n].Template[14], MarkSpark, 0);
        Player[n].Template[14].Work1 = n;
        TTestPlayer& p = TStageWorldTest::AddPlayer(n, 100 + 40 * n, 192, difficulty, 0);
        p.CharacterId = character;
        p.Hp = hp;
        return p;
    }

    TSpriteData& Body() { return World->Sprites[Boss.BodySprite]; }

    TTestBoss Boss;
};

// The bonus is trunc(1000 - sin(over / 3600 x pi/2) x 1000) x 100, where over is the frames past
// par, and it stays at 0 from 3600 on. At 2400 frames over is 1800 and the sine 0.7071, so 292 x
// 100 gives 29200. Finishing 600 frames early adds 6000 to the full 100000.
TEST_F(EnemybossTest, TimeBonusFallsAlongAQuarterSineAfterPar)
{
    struct Case {
        int32_t fightTime;
        int32_t players;
        int32_t hp0, hp1;
        int8_t difficulty;
        int32_t bonus0, bonus1;
    };
    const Case cases[] = {
        {600, 1, 3, 0, 1, 100000, 0},
        {0, 1, 3, 0, 1, 106000, 0},        // 600 frames under par
        {601, 1, 3, 0, 1, 99900, 0},       // 1000 - 0.436 truncates to 999
        {2400, 1, 3, 0, 1, 29200, 0},      // 1000 - 707.1 at half the fall
        {4200, 1, 3, 0, 1, 0, 0},          // 3600 over par
        {9000, 1, 3, 0, 1, 0, 0},
        {600, 1, 0, 0, 1, 0, 0},           // a player who is down
        {600, 1, 3, 0, 0, 0, 0},           // Easy
        {600, 2, 3, 2, 1, 50000, 50000},   // two alive share it
        {0, 2, 3, 2, 2, 53000, 53000},
        {600, 2, 3, 0, 1, 100000, 0},      // the survivor takes the whole of it
        {600, 2, 0, 2, 1, 0, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.fightTime << " players " << c.players << " hp " << c.hp0
                                        << "/" << c.hp1 << " difficulty " << int(c.difficulty));
        // Emptied so that a player registered by an earlier case cannot take a share in this one.
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        AddPlayer(0, 1, c.hp0, c.difficulty);
        if (c.players == 2)
            AddPlayer(1, 2, c.hp1, c.difficulty);
        Boss.FightTime = c.fightTime;
        EXPECT_EQ(Boss.TimeBonus(0), c.bonus0);
        EXPECT_EQ(Boss.TimeBonus(1), c.bonus1);
    }
}

// The bonus is 30000 x (hp - 1) / (maximum - 1), the maximum depending on the character: 3 hit
// points of 4 give 30000 x 2 / 3 = 20000. The last hit point is worth nothing, and values at or
// below zero must not turn the bonus negative.
TEST_F(EnemybossTest, LifeBonusScalesFromOneHitPointToFull)
{
    struct Case {
        int8_t character;
        int32_t hp;
        int8_t difficulty;
        int32_t bonus;
    };
    const Case cases[] = {
        {1, 2, 1, 15000},   // maximum 3
        {1, 3, 1, 30000},
        {1, 1, 1, 0},
        {6, 2, 1, 30000},   // maximum 2
        {0, 3, 2, 20000},   // maximum 4
        {0, 0, 1, 0},
        {0, -1, 1, 0},
        {0, 4, 0, 0},       // Easy
        {9, 3, 1, 0},       // no such character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << int(c.character) << " hp " << c.hp);
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        AddPlayer(0, c.character, c.hp, c.difficulty);
        EXPECT_EQ(Boss.LifeBonus(0), c.bonus);
    }
    EXPECT_EQ(Boss.LifeBonus(1), 0);   // nobody there
}

// Each draw moves the counter by one. The draw that finds it at 90 pays and leaves it at 91, where
// it stays, so that later draws cannot pay again.
TEST_F(EnemybossTest, ResultPanelPaysOnceWhenItsCounterStandsAt90)
{
    TTestPlayer& one = AddPlayer(0, 1, 2);
    TTestPlayer& two = AddPlayer(1, 6, 2);
    one.Score = 1000;
    two.Score = 2000;
    // A MaxHp other than zero says that the fight has begun. Together with a body at 0 hit points
    // it lets DrawHud run the panel.
    Boss.MaxHp = 1000;
    Boss.FightTime = 600;
    Body().Hp = 0;

    for (int32_t n = 0; n < 90; n++)
        Boss.DrawHud();
    EXPECT_EQ(Boss.ResultCount, 90);
    EXPECT_EQ(one.Score, 1000);
    Boss.DrawHud();
    // Half the time bonus each, and their own life bonuses.
    EXPECT_EQ(one.Score, 1000 + 50000 + 15000);
    EXPECT_EQ(two.Score, 2000 + 50000 + 30000);
    for (int32_t n = 0; n < 50; n++)
        Boss.DrawHud();
    EXPECT_EQ(Boss.ResultCount, 91);
    EXPECT_EQ(one.Score, 1000 + 50000 + 15000);
}

TEST_F(EnemybossTest, FallenPlayerIsNotPaid)
{
    TTestPlayer& one = AddPlayer(0, 1, 0);
    TTestPlayer& two = AddPlayer(1, 1, 3);
    Boss.MaxHp = 1000;
    Boss.FightTime = 600;
    // The last hit can take more than was left, so a negative value has to count as beaten too.
    Body().Hp = -5;
    Boss.ResultCount = 90;
    Boss.DrawHud();
    EXPECT_EQ(one.Score, 0);
    EXPECT_EQ(two.Score, 100000 + 30000);
}

TEST_F(EnemybossTest, PanelWaitsForTheFightAndTheDefeat)
{
    TTestPlayer& p = AddPlayer(0, 1, 3);
    // Before the fight nothing runs, even with the body beaten.
    Body().Hp = 0;
    // From 90 the next draw would pay, so an unchanged score shows that the fight is checked
    // before the counter is used.
    Boss.ResultCount = 90;
    Boss.DrawHud();
    EXPECT_EQ(Boss.ResultCount, 90);
    EXPECT_EQ(p.Score, 0);
    // While the body stands the counter does not move.
    Boss.MaxHp = 1000;
    Boss.ResultCount = 0;
    Body().Hp = 1;
    Boss.DrawHud();
    EXPECT_EQ(Boss.ResultCount, 0);
}

// What a press does depends on the counter. During the slide it jumps to 90, not 91, so that the
// next draw still makes the payment; once that is done, a press calls Finish.
TEST_F(EnemybossTest, ShotSkipsTheSlideThenEndsTheStageOutsideATransition)
{
    TTestPlayer& p = AddPlayer(0, 1, 3);
    Boss.MaxHp = 1000;
    Boss.FightTime = 600;
    Body().Hp = 0;
    Boss.DrawHud();
    Boss.DrawHud();

    Boss.ResultButton();
    EXPECT_EQ(Boss.ResultCount, 90);
    EXPECT_EQ(p.Score, 0);
    EXPECT_EQ(Boss.Finishes, 0);
    Boss.DrawHud();
    EXPECT_EQ(p.Score, 130000);

    // A press during a transition is dropped and not kept for later: Finish comes with a new press
    // after the mode is back at 0.
    World->TransitionMode = 1;
    Boss.ResultButton();
    EXPECT_EQ(Boss.Finishes, 0);
    World->TransitionMode = 0;
    Boss.ResultButton();
    EXPECT_EQ(Boss.Finishes, 1);
    EXPECT_EQ(p.Score, 130000);
}

TEST_F(EnemybossTest, DefeatTurnsBulletsAndCrystalsIntoSparks)
{
    AddPlayer(0, 1, 3);
    TTestPlayer& two = AddPlayer(1, 2, 3);
    // The defeat is credited to the current player. Player 1 is used because 0 is also the value
    // after a reset, so a Killer that was not written would show.
    CurrentPlayer = &two;
    TSpriteData bullet;
    bullet.Type = 0x8004;
    bullet.VX = 300;
    bullet.VY = -200;
    int32_t b = World->CreateSprite(&bullet, 25, 50 * Px, 60 * Px);
    TSpriteData crystal;
    crystal.Type = 0x20;
    int32_t c = World->CreateSprite(&crystal, 6, 70 * Px, 80 * Px);
    TSpriteData enemy;
    enemy.Type = 2;
    int32_t e = World->CreateSprite(&enemy, 2, 90 * Px, 90 * Px);

    Boss.Die(Boss.BodySprite);

    EXPECT_EQ(World->SlotUsed[b], 0);
    EXPECT_EQ(World->SlotUsed[c], 0);
    EXPECT_NE(World->SlotUsed[e], 0);
    EXPECT_NE(World->SlotUsed[Boss.BodySprite], 0);
    EXPECT_NE(World->SlotUsed[Player[0].MainSprite], 0);
    EXPECT_EQ(Boss.Killer, 1);

    std::vector<const TSpriteData*> sparks;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        if (World->SlotUsed[i] && World->Sprites[i].Work2 == MarkSpark) {
            EXPECT_EQ(World->SlotGroup[i], 25);
            sparks.push_back(&World->Sprites[i]);
        }
    }
    // One spark each for the bullet and the crystal. Their slots are not fixed, so the bullet's
    // spark is recognised by the position and velocity it took over.
    ASSERT_EQ(sparks.size(), 2u);
    bool fromBullet = false;
    for (const TSpriteData* s : sparks) {
        EXPECT_EQ(s->Param, 255);
        EXPECT_EQ(s->Work1, 1);   // the credited player's colour
        if (s->X == 50 * Px && s->Y == 60 * Px && s->VX == 300 && s->VY == -200)
            fromBullet = true;
    }
    EXPECT_TRUE(fromBullet);
}

// A spark is requested while its bullet still holds a slot. With the four slots taken the first
// request fails, yet that bullet is freed; each later spark fits into the slot freed before it,
// which makes 4 - 1 = 3.
TEST_F(EnemybossTest, FullBulletGroupStillLosesEveryBullet)
{
    AddPlayer(0, 1, 3);
    // Replaces the fixture's layout by a bullet group of just four slots. BodySprite is stale from
    // here on, so the test calls ClearBullets directly and stays away from Body().
    World->ResetSprites();
    World->AllocGroup(2, 1);
    World->AllocGroup(25, 4);
    TSpriteData bullet;
    bullet.Type = 0x8004;
    for (int32_t n = 0; n < 4; n++)
        World->CreateSprite(&bullet, 25, (10 + n) * Px, 10 * Px);
    Boss.ClearBullets();
    int32_t bullets = 0, sparks = 0;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        if (!World->SlotUsed[i])
            continue;
        bullets += World->Sprites[i].Type == 0x8004;
        sparks += World->Sprites[i].Work2 == MarkSpark;
    }
    EXPECT_EQ(bullets, 0);
    EXPECT_EQ(sparks, 3);   // the first found no room
}

TEST_F(EnemybossTest, DefeatSparksInTheKillersColour)
{
    AddPlayer(0, 1, 3);
    AddPlayer(1, 2, 3);
    Player[1].Template[15] = TSpriteData();
    Player[1].Template[15].Work2 = 15;
    Boss.Killer = 1;
    struct Case {
        int32_t age;
        int sparks, large;
    };
    for (const Case& c : {Case{2, 1, 0}, Case{3, 1, 1}, Case{5, 1, 1}}) {
        SCOPED_TRACE(c.age);
        Body().Age = c.age;
        // Sparks of earlier cases can still be in the world, so each case compares the counts
        // before and after its own call.
        int before = 0, beforeLarge = 0;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            before += World->SlotUsed[i] && World->Sprites[i].Work2 == MarkSpark;
            beforeLarge += World->SlotUsed[i] && World->Sprites[i].Work2 == 15;
        }
        Boss.DefeatEffects();
        int after = 0, afterLarge = 0;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            const TSpriteData& s = World->Sprites[i];
            if (!World->SlotUsed[i])
                continue;
            if (s.Work2 == MarkSpark) {
                after++;
                EXPECT_EQ(s.Work1, 1);
            }
            if (s.Work2 == 15) {
                afterLarge++;
                EXPECT_LE(s.Work4, -5);
                EXPECT_GE(s.Work4, -7);
            }
        }
        EXPECT_EQ(after - before, c.sparks);
        EXPECT_EQ(afterLarge - beforeLarge, c.large);
    }
}

TEST_F(EnemybossTest, BossIsTheMirroredSpeakerOfItsBody)
{
    EXPECT_EQ(Boss.GetCharacterId(), 99);
    EXPECT_EQ(Boss.GetSpriteIndex(), Boss.BodySprite);
    EXPECT_EQ(Boss.BalloonSide, 1);
    // Converted first because a base can lie at another address than the boss itself; both sides
    // of the comparison must point to the same base.
    TSpriteBase* behaviour = &Boss;
    EXPECT_EQ(Body().Behavior, behaviour);
    Boss.State = 99;
    Boss.Killer = 1;
    Boss.ResetBoss();
    EXPECT_EQ(Boss.State, 0);
    EXPECT_EQ(Boss.Killer, 0);
}

// Cells of 12 x 16 for every code: a frame with the code's bits as dots, so that each glyph differs.
std::string CodeFont()
{
    std::vector<std::vector<TPixel>> rows(256, std::vector<TPixel>(192, TPixel{0, 0, 0}));
    for (int32_t code = 1; code < 256; code++) {
        // Sixteen cells to a row: code 65 is column 1, row 4, so its cell starts at x 12, y 64.
        const int32_t left = (code % 16) * 12, top = (code / 16) * 16;
        // The line across the top gives even a code with few bits a visible glyph. The dots below
        // run diagonally and end with bit 7 at x 9, y 10, still inside the cell.
        for (int32_t x = 1; x < 11; x++)
            rows[size_t(top + 1)][size_t(left + x)] = {200, 220, 240};
        for (int32_t bit = 0; bit < 8; bit++) {
            if (code & (1 << bit))
                rows[size_t(top + 3 + bit)][size_t(left + 2 + bit)] = {40, 200, 255};
        }
    }
    return BmpFile(rows);
}

// The HUD drawn by the boss against the same texts and bar drawn here where the rules put them.
class EnemybossHudTest : public TWorldDisplayTest {
protected:
    // gtest runs the constructor before SetUp, so the font file and its path are already in place
    // when the base fixture's SetUp starts.
    EnemybossHudTest()
    {
        Folder.Write("font.bmp", CodeFont());
        FontFile = Folder.File("font.bmp");
    }

    void SetUp() override
    {
        TWorldDisplayTest::SetUp();
        World->ResetSprites();
        World->AllocGroup(0, 2);
        World->AllocGroup(2, 1);
        TSpriteData body;
        body.Behavior = &Boss;
        Boss.BodySprite = World->CreateSprite(&body, 2, 400 * Px, 192 * Px);
        Boss.ParTime = 600;
        Boss.MaxHp = 100;
    }

    // The globals point into this fixture's Player array and must not outlive it.
    void TearDown() override
    {
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldDisplayTest::TearDown();
    }

    // Registers a player without any sprite, which is enough for the HUD. PlayerCount becomes n +
    // 1, so player 0 has to be added before player 1.
    void AddPlayer(int n, int8_t character, int32_t hp, int8_t difficulty)
    {
        Player[n].PlayerNo = n;
        Player[n].CharacterId = character;
        Player[n].Hp = hp;
        Player[n].Difficulty = difficulty;
        Players[n] = &Player[n];
        if (!CurrentPlayer)
            CurrentPlayer = &Player[n];
        World->PlayerCount = n + 1;
    }

    std::vector<uint8_t> Frame()
    {
        Display->UnlockBack();
        const TSurface* back = Display->Back;
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < 384; y++) {
            // Rows are stepped by the pitch but copied at their visible width, so padding at the
            // end of a row cannot make two equal pictures differ.
            const uint8_t* row = back->Bits() + size_t(y) * size_t(back->Pitch());
            bytes.insert(bytes.end(), row, row + 512 * back->BytesPerPixel());
        }
        return bytes;
    }

    // The expected bytes must be copied beforehand, because this clears the same back buffer. The
    // background has to match the one used for them, since the bar is blended with it.
    void ExpectHud(const std::vector<uint8_t>& expected)
    {
        Display->Clear(0x0841);
        Boss.DrawHud();
        std::vector<uint8_t> drawn = Frame();
        ASSERT_EQ(drawn.size(), expected.size());
        EXPECT_TRUE(drawn == expected) << "the boss HUD differs from the expected drawing";
    }

    TTestBoss Boss;
    TTestPlayer Player[2];
};

// The full bar is 280 x Hp / MaxHp, cut to whole pixels: 1 of 100 gives 2.8, drawn as 2. It rises
// from y 330 and grows in along a sine over the first 60 frames, while the clock moves from x 512
// to 370. The clock counts 60 frames to the second, so 750 frames read 012.50.
TEST_F(EnemybossHudTest, BarAndClockDuringTheFight)
{
    AddPlayer(0, 1, 3, 1);
    struct Case {
        int32_t fightTime, hp;
        int32_t barLength;   // nothing at 0
        uint16_t color;
        const char* text;
        int32_t textX;
    };
    const Case cases[] = {
        {750, 50, 140, 0xF800 | (14 << 6) | 14, "time:012.50", 370},
        // Growing in: sin(pi/4) x 280 = 197.99, 512 - sin(pi/4) x 142 = 411.6.
        {30, 100, 197, 0xF800 | (30 << 6) | 30, "time:000.50", 411},
        {59, 100, 279, 0xF800 | (27 << 6) | 27, "time:000.98", 370},
        {60, 100, 280, 0xF800 | (28 << 6) | 28, "time:001.00", 370},
        {6000, 1, 2, 0xF800 | (16 << 6) | 16, "time:100.00", 370},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fightTime);
        Boss.FightTime = c.fightTime;
        World->Sprites[Boss.BodySprite].Hp = c.hp;

        Display->Clear(0x0841);
        if (c.barLength > 0)
            Display->FillRectBlend({490, 330 - c.barLength, 8, c.barLength}, 128, c.color);
        Display->DrawText(c.text, c.textX, 10);
        ExpectHud(Frame());
    }
}

TEST_F(EnemybossHudTest, NothingBeforeTheFight)
{
    AddPlayer(0, 1, 3, 1);
    Boss.MaxHp = 0;
    World->Sprites[Boss.BodySprite].Hp = 100;
    Display->Clear(0x0841);
    ExpectHud(Frame());
}

TEST_F(EnemybossHudTest, ResultPanelAtRest)
{
    struct Case {
        int32_t players;
        int8_t difficulty;
        // Over par by 150 frames: trunc(1000 - sin(150 / 3600 x pi/2) x 1000) = 934.
        std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> lines;
    };
    const Case cases[] = {
        {1, 1,
         {{"\xB1p result", {202, 128}},
          {"TIME      :012.50", {152, 160}},
          {"TIME BONUS:093400", {152, 184}},
          {"LIFE BONUS:030000", {152, 208}}}},
        {1, 0,
         {{"\xB1p result", {202, 128}},
          {"TIME      :012.50", {152, 160}},
          {"TIME BONUS:000000", {152, 184}},
          {"LIFE BONUS:000000", {152, 208}},
          {"EASY MODE IS NO BONUS", {130, 240}}}},
        {2, 1,
         {{"\xB1p result", {74, 128}},
          {"TIME      :012.50", {24, 160}},
          {"TIME BONUS:046700", {24, 184}},
          {"LIFE BONUS:030000", {24, 208}},
          {"\xB2p result", {330, 128}},
          {"TIME      :012.50", {280, 160}},
          {"TIME BONUS:046700", {280, 184}},
          {"LIFE BONUS:010000", {280, 208}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, difficulty " << int(c.difficulty));
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        AddPlayer(0, 1, 3, c.difficulty);
        if (c.players == 2)
            AddPlayer(1, 0, 2, c.difficulty);
        Boss.FightTime = 750;
        // Past the payment, so the panel has stopped sliding and drawing it leaves the scores
        // alone.
        Boss.ResultCount = 91;
        World->Sprites[Boss.BodySprite].Hp = 0;

        Display->Clear(0x0841);
        for (const auto& line : c.lines)
            Display->DrawText(line.first.c_str(), line.second.first, line.second.second);
        ExpectHud(Frame());
    }
}

TEST_F(EnemybossHudTest, PanelsSlideInFromBothSides)
{
    AddPlayer(0, 1, 3, 1);
    AddPlayer(1, 0, 3, 1);
    Boss.FightTime = 750;
    Boss.ResultCount = 30;
    World->Sprites[Boss.BodySprite].Hp = 0;
    // At 30: 270 - 270 x sin(30 degrees) = 135, to the left for player 1 and the right for player 2.
    Display->Clear(0x0841);
    const int32_t offsets[2] = {-135, 135};
    for (int32_t i = 0; i < 2; i++) {
        const int32_t cx = 128 + 256 * i, off = offsets[i];
        const char title[] = {char(0xB1 + i), 'p', ' ', 'r', 'e', 's', 'u', 'l', 't', 0};
        Display->DrawText(title, cx + off - 54, 128);
        // Lower lines are shifted by a smaller part of the offset. For player 1 this one is at 24
        // - 114.75 = -90.75, which the cast cuts to -90; for player 2 at 280 + 114.75, cut to 394.
        Display->DrawText("TIME      :012.50", int32_t(cx - 104 + off * 0.85), 160);
        Display->DrawText("TIME BONUS:046700", int32_t(cx - 104 + off * 0.7), 184);
        Display->DrawText(i == 0 ? "LIFE BONUS:030000" : "LIFE BONUS:020000", int32_t(cx - 104 + off * 0.55), 208);
    }
    ExpectHud(Frame());
    EXPECT_EQ(Boss.ResultCount, 31);
}

}  // namespace
