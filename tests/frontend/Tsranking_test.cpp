/*
 * Drives the ranking screen frame by frame and checks what it ranks, draws and answers. Init puts
 * the players' scores into the table, so scores, player pointers and playback state must be set
 * before Start. A ranked player then types a name through key taps, and the table row shows it
 * while it grows. Paging and leaving wait until no entry is open. Score table, replay, music,
 * readers and players are reached through globals that the fixture points at its own members.
 */
#include "frontend/Tsranking.h"

#include "frontend/Menuscreen.h"
#include "music/Musicobj.h"
#include "platform/Keycodes.h"
#include "platform/Path.h"
#include "shell/Hiscore.h"
#include "support/Codefont.h"
#include "support/Testplayer.h"
#include "world/Gameobj.h"
#include "world/Replay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the ids given to Play in order, so a test can tell which tune was chosen and that it
// started once.
class TRecordedMusic : public TMusicObj {
public:
    bool Init(const std::string&) override { return true; }
    bool Play(int32_t id) override
    {
        Played.push_back(id);
        return true;
    }
    bool Stop() override { return true; }
    void Halt() override {}
    std::vector<int32_t> Played;
};

// Player 2's own keys, none of which player 1's reader reads.
const int P2Up = 'I', P2Down = 'K', P2Left = 'J', P2Right = 'L', P2Click = 'U', P2Cancel = 'O';
const int P1Pause = ' ';

class TsrankingTest : public TMenuScreenOf<TSRanking> {
protected:
    void SetUp() override
    {
        TMenuScreenOf::SetUp();
        SetProgramFolder(Folder.Path);
        Score.Load(1);
        HiScore = &Score;
        Replay = &Held;
        Held.Playback = 0;
        MusicObj = &Music;
        Reader2.Init(1);
        // The order must follow the reader's config slots from kcKeyUp on: up, down, left, right,
        // click, cancel. The last two get keys that no test here presses.
        const int keys[] = {P2Up, P2Down, P2Left, P2Right, P2Click, P2Cancel, 'N', 'M'};
        for (int i = 0; i < 8; i++)
            Reader2.Config[kcKeyUp + i] = keys[i];
        KeyInput2 = &Reader2;
        // Different characters show whose score a table row holds, even when both scores are
        // equal.
        P1.CharacterId = 2;
        P2.CharacterId = 5;
        World->Difficulty = 1;
        World->BG = 0;
        World->PlayerCount = 1;
        Players[0] = &P1;
        Players[1] = nullptr;
    }
    void TearDown() override
    {
        // The globals point into this fixture, so they are cleared here; left set, they would
        // dangle once the test object is destroyed.
        Screen.reset();
        Players[0] = Players[1] = nullptr;
        KeyInput2 = nullptr;
        MusicObj = nullptr;
        Replay = nullptr;
        HiScore = nullptr;
        SetProgramFolder("");
        TMenuScreenOf::TearDown();
    }

    void Start(int32_t stage = 3)
    {
        Screen.reset(new TSRanking);
        // Init does the ranking, so a case sets its scores first and reloads the table where an
        // earlier case inserted a row.
        Screen->Init(stage);
    }
    // A frame with the keys newly pressed, then one with them let go.
    void Tap(std::vector<int> keys)
    {
        for (int k : keys)
            Keys.Press(k);
        // Run gives 0 while the screen has no answer yet. A failed ASSERT_EQ returns from Tap
        // alone; the calling test carries on.
        ASSERT_EQ(Run(), 0);
        for (int k : keys)
            Keys.Release(k);
        // Without this released frame, a second tap of the same key would be a key still held, not
        // a new press.
        ASSERT_EQ(Run(), 0);
    }
    void Taps(int key, int n)
    {
        for (int i = 0; i < n; i++)
            Tap({key});
    }
    static int32_t RowY(int32_t row) { return 110 + 20 * row; }

    THiScore Score;
    TReplay Held;
    TRecordedMusic Music;
    TKeyInputEx Reader2;
    TTestPlayer P1;
    TTestPlayer P2;
};

TEST_F(TsrankingTest, PlayersGoInHigherScoreFirstAndTheMusicTellsWhetherAnyRanked)
{
    // The fresh table runs from 50000 down to 5000 in steps of 5000.
    struct TCase {
        int32_t Score1, Score2;
        // Ranks count from 0, and -1 means not ranked: 48000 takes index 1 under 50000, then 47000
        // goes below it at index 2.
        int32_t Rank1, Rank2;
        int32_t Music;
    };
    const TCase cases[] = {
        {47000, 48000, 2, 1, 13},  // player 2 ahead: inserted first, player 1 lands below
        {47000, 47000, 1, 2, 13},  // equal: player 1 first
        {100, 49000, -1, 1, 13},
        {100, 200, -1, -1, 12},
        {60000, 4000, 0, -1, 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Score1) + " / " + std::to_string(c.Score2));
        // Brings back the fresh table; otherwise the first case's 48000 would push the next case's
        // 47000 down from index 1.
        Score.Load(1);
        Music.Played.clear();
        P1.Score = c.Score1;
        P2.Score = c.Score2;
        Players[1] = &P2;
        World->PlayerCount = 2;
        Start(4);
        EXPECT_EQ(Screen->Rank[0], c.Rank1);
        EXPECT_EQ(Screen->Rank[1], c.Rank2);
        EXPECT_EQ(Music.Played, std::vector<int32_t>{c.Music});
        if (c.Rank1 >= 0) {
            EXPECT_EQ(Score.RankScore[c.Rank1], c.Score1);
            EXPECT_EQ(Score.RankCharacter[c.Rank1], 2);
            EXPECT_EQ(Score.RankStage[c.Rank1], 4);
        }
        if (c.Rank2 >= 0) {
            EXPECT_EQ(Score.RankScore[c.Rank2], c.Score2);
            EXPECT_EQ(Score.RankCharacter[c.Rank2], 5);
        }
        for (int p = 0; p < 2; p++) {
            // Pos runs from 0, the first letter, to 4, which means done, so an unranked player
            // starts at 4. Letter counts from the character '0': 17 is 'A', as 48 + 17 = 65.
            EXPECT_EQ(Screen->Entry[p].Pos, Screen->Rank[p] < 0 ? 4 : 0);
            EXPECT_STREQ(Screen->Entry[p].Name, "--- ");
            EXPECT_EQ(Screen->Entry[p].Letter, 17);
        }
    }
}

TEST_F(TsrankingTest, AnUnrankedScoreOrAPlaybackGoesStraightToBrowsing)
{
    for (bool playback : {false, true}) {
        SCOPED_TRACE(playback ? "playback" : "low score");
        Score.Load(1);
        Music.Played.clear();
        Held.Playback = playback ? 1 : 0;
        // If ranked, 47000 would take index 1, so 45000 still standing there shows that a playback
        // leaves the table alone.
        P1.Score = playback ? 47000 : 100;
        Start();
        EXPECT_EQ(Screen->Rank[0], -1);
        EXPECT_EQ(Score.RankScore[1], 45000);
        EXPECT_EQ(Music.Played, std::vector<int32_t>{12});
        EXPECT_FALSE(Screen->Entering());
        Settle();
        EXPECT_EQ(TextAt(28, RowY(1)), "");

        // Left and Right page round the three pages.
        const int before = Plays(CursorSound);
        // From page 0, right goes to 1, left returns to 0 and left again wraps to 2, with one
        // sound for each turn.
        Tap({VK_RIGHT});
        EXPECT_EQ(Screen->Page, 1);
        Tap({VK_LEFT});
        Tap({VK_LEFT});
        EXPECT_EQ(Screen->Page, 2);
        EXPECT_EQ(Plays(CursorSound) - before, 3);

        // The frame that reads the key, then six steps of 50 from 256 down to black.
        Keys.Press(VK_CONTROL);
        // The pair is the answer and the frames it took, 1 + 6 = 7. Five steps of 50 would still
        // leave 6 of the 256.
        EXPECT_EQ(Answer(), std::make_pair(1, 7));
        Keys.Release(VK_CONTROL);
    }
}

TEST_F(TsrankingTest, NameEntryKeys)
{
    // c decide, u up, d down, x cancel, p pause; each a tap of its own.
    struct TCase {
        const char* Keys;
        const char* Shown;  // the ranking row's name afterwards
        int32_t Pos;
        int32_t Letter;
    };
    // Seventeen ups take the letter from 17 to 0, and the eighteenth wraps it to 44.
    const std::string end18(18, 'u');  // from A up past 0 round to the end mark
    // This needs a named local, because the table keeps its c_str() pointer, which must stay valid
    // through the loop.
    const std::string endAtSecond = "c" + end18 + "c";
    // Deciding moves to the next cell but keeps the letter: in "cdc" A is fixed, then B, and the
    // third cell starts at B, giving "ABB ". Finishing drops the undecided letter, so "cdp" leaves
    // "A" although B was showing.
    const TCase cases[] = {
        {"", "A-- ", 0, 17},
        {"c", "AA- ", 1, 17},
        {"cdc", "ABB ", 2, 18},
        {"cdcdc", "ABC ", 3, 19},
        {"cdcdcc", "ABC", 4, 19},
        {endAtSecond.c_str(), "A", 4, 44},
        {"u", "@-- ", 0, 16},
        {"cdp", "A", 4, 18},   // pause keeps what was decided
        {"p", "", 4, 17},
        {"x", "A-- ", 0, 17},  // cancel at the first letter does nothing
        {"cdcx", "AB", 1, 18}, // back to the second letter, the third removed
        {"cdcxd", "AC", 1, 19},
        {"cdcdcx", "ABC", 2, 19},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Keys);
        Score.Load(1);
        P1.Score = 47000;
        Start();
        ASSERT_EQ(Screen->Rank[0], 1);
        // This frame writes the entry into the row, so the case without keys already shows "A-- "
        // although the entry began as "--- ".
        ASSERT_EQ(Run(), 0);
        for (const char* k = c.Keys; *k; k++) {
            const int key = *k == 'c' ? VK_SHIFT : *k == 'u' ? VK_UP : *k == 'd' ? VK_DOWN : *k == 'x' ? VK_CONTROL
                                                                                                    : P1Pause;
            Tap({key});
        }
        EXPECT_EQ(Score.Name[1], c.Shown);
        EXPECT_EQ(Screen->Entry[0].Pos, c.Pos);
        EXPECT_EQ(Screen->Entry[0].Letter, c.Letter);
        // Paging waits for the name.
        Tap({VK_RIGHT});
        // While the name is open, right steps the letter instead, so name and letter are checked
        // before this tap.
        EXPECT_EQ(Screen->Page, c.Pos == 4 ? 1 : 0);
    }
}

TEST_F(TsrankingTest, LettersWrapAndBothDirectionsInOneFrameCancelOut)
{
    P1.Score = 47000;
    Start();
    Taps(VK_DOWN, 27);  // A + 27 is the end mark, one more is "0"
    EXPECT_EQ(Screen->Entry[0].Letter, 44);
    EXPECT_EQ(Score.Name[1], "\\-- ");
    Tap({VK_RIGHT});
    EXPECT_EQ(Score.Name[1], "0-- ");
    Tap({VK_LEFT});
    EXPECT_EQ(Screen->Entry[0].Letter, 44);
    const int before = Plays(CursorSound);
    Tap({VK_UP, VK_DOWN});
    EXPECT_EQ(Screen->Entry[0].Letter, 44);
    EXPECT_EQ(Plays(CursorSound) - before, 2);
    // Deciding the end mark at the first letter leaves no name.
    Tap({VK_SHIFT});
    EXPECT_EQ(Score.Name[1], "");
    EXPECT_EQ(Screen->Entry[0].Pos, 4);
    // The decision that ends the name does not also leave.
    EXPECT_GE(World->TransitionStep, 0);
}

TEST_F(TsrankingTest, TwoPlayersEnterAtOnceWithTheirOwnReaders)
{
    P1.Score = 47000;
    P2.Score = 48000;
    Players[1] = &P2;
    World->PlayerCount = 2;
    Start();
    // Player 2 scored higher, so Name[1] below is player 2's and Name[2] is player 1's.
    ASSERT_EQ(Screen->Rank[1], 1);
    ASSERT_EQ(Screen->Rank[0], 2);
    Settle();

    // P2Down is listed twice, but both presses fall in one frame and count as one step: A to B,
    // not C.
    Tap({VK_DOWN, P2Down, P2Down});
    Tap({P2Click});
    EXPECT_EQ(Screen->Entry[0].Pos, 0);
    EXPECT_EQ(Screen->Entry[1].Pos, 1);
    EXPECT_EQ(Score.Name[2], "B-- ");
    EXPECT_EQ(Score.Name[1], "BB- ");
    Tap({P2Up});
    EXPECT_EQ(Score.Name[1], "BA- ");

    // Player 1 is done, player 2 is not: neither can page yet.
    Tap({P1Pause});
    EXPECT_EQ(Screen->Entry[0].Pos, 4);
    Tap({VK_RIGHT});
    Tap({P2Right});
    EXPECT_EQ(Screen->Page, 0);
    EXPECT_EQ(Score.Name[1], "BB- ");
    // Player 2's cancel goes back; its reader has no pause.
    Tap({P2Cancel});
    EXPECT_EQ(Screen->Entry[1].Pos, 0);
    EXPECT_EQ(Score.Name[1], "B");
    // Three clicks fix B in each cell, and the fourth, on the end mark, closes the name.
    Taps(P2Click, 4);
    EXPECT_EQ(Score.Name[1], "BBB");
    EXPECT_EQ(Score.Name[2], "");

    Tap({P2Right});
    EXPECT_EQ(Screen->Page, 1);
    Tap({VK_RIGHT});
    EXPECT_EQ(Screen->Page, 2);
    Keys.Press(P2Click);
    EXPECT_EQ(Answer(), std::make_pair(1, 7));
}

TEST_F(TsrankingTest, TheTopTenPage)
{
    P1.Score = 47000;
    // Stage 7 must appear as "ALL" in the player's row, not as a number.
    Start(7);
    Settle();
    EXPECT_EQ(TextAt(58, 90), "rank");
    EXPECT_EQ(TextAt(118, 90), "name");
    EXPECT_EQ(TextAt(178, 90), "score");
    EXPECT_EQ(TextAt(274, 90), "character");
    EXPECT_EQ(TextAt(394, 90), "stage");
    EXPECT_EQ(TextAt(202, 350), "\"NORMAL MODE\"");

    const std::vector<std::vector<std::string>> rows = {
        {" 1ST", "---", "  50000", "KESTRA", "1]1"},
        {" 2ND", "A-- ", "  47000", "RULA", "ALL"},
        {" 3RD", "---", "  45000", "KESTRA", "1]1"},
        {"10TH", "---", "  10000", "KESTRA", "1]1"},
    };
    const int32_t rowOf[] = {0, 1, 2, 9};
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(i);
        const int32_t y = RowY(rowOf[i]);
        EXPECT_EQ(TextAt(58, y), rows[i][0]);
        EXPECT_EQ(TextAt(118, y), rows[i][1]);
        EXPECT_EQ(TextAt(178, y), rows[i][2]);
        EXPECT_EQ(TextAt(274, y), rows[i][3]);
        EXPECT_EQ(TextAt(418, y), rows[i][4]);
    }
    EXPECT_EQ(TextAt(28, RowY(1)), "1P");
    EXPECT_EQ(TextAt(28, RowY(0)), "");

    // The end mark stands in the fourth cell once three letters are in, over the name's blank
    // (whose code bit this font draws under it).
    Taps(VK_SHIFT, 3);
    EXPECT_EQ(Score.Name[1], "AAA ");
    // Cells are 12 wide, so the fourth is at 118 + 3 * 12 = 154.
    EXPECT_EQ(TextAt(154, RowY(1)), std::string(1, char('\\' | ' ')));
    Tap({VK_SHIFT});
    EXPECT_EQ(TextAt(118, RowY(1)), "AAA");

    // The caption must follow World->Difficulty on the next frame, without a new Init.
    World->Difficulty = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(TextAt(202, 350), "\"EASY MODE\"");
}

TEST_F(TsrankingTest, TheAreaRankingListsFiveStagesOnEasy)
{
    // Stages are 20 apart in both lists, so a sixth would stand at 80 + 100 = 180 and 230 + 100 =
    // 330. On easy, difficulty 0, those places must stay empty.
    for (int8_t difficulty : {int8_t(0), int8_t(2)}) {
        SCOPED_TRACE(int(difficulty));
        World->Difficulty = difficulty;
        Score.Load(difficulty);
        Score.StageBest[0].Item = 7;
        Score.StageBest[1].Secret = 1;
        Score.StageBest[1].Score = 123456;
        Score.StageBest[1].Chara = 6;
        Score.StageBest[4].Chara = 99;  // outside the table: drawn as the first character
        P1.Score = 100;
        Start();
        Screen->Page = 1;
        Settle();
        EXPECT_EQ(TextAt(118, 60), "stage");
        EXPECT_EQ(TextAt(190, 210), "got items");
        EXPECT_EQ(TextAt(142, 80), "1");
        EXPECT_EQ(TextAt(190, 80), "   5000");
        EXPECT_EQ(TextAt(190, 100), " 123456");
        EXPECT_EQ(TextAt(286, 100), "FIP");
        EXPECT_EQ(TextAt(286, 160), "KESTRA");
        EXPECT_EQ(TextAt(190, 230), "_:  7/ 51");
        // The item total can depend on the difficulty: stage 2 has 53 on easy and 65 here
        // otherwise, while stage 1 has 51 both times.
        EXPECT_EQ(TextAt(190, 250), difficulty == 0 ? "_:  0/ 53" : "_:  0/ 65");
        EXPECT_EQ(TextAt(346, 230), "0/0");
        EXPECT_EQ(TextAt(346, 250), "1/1");
        EXPECT_EQ(TextAt(142, 160), "5");
        EXPECT_EQ(TextAt(142, 180), difficulty == 0 ? "" : "6");
        EXPECT_EQ(TextAt(142, 330), difficulty == 0 ? "" : "6");
        EXPECT_EQ(TextAt(346, 330), difficulty == 0 ? "" : "0/0");
    }
}

TEST_F(TsrankingTest, TheCharacterRankingShowsUseRates)
{
    struct TCase {
        int32_t Use[7];
        const char* Rates[7];
    };
    // A rate is one character's uses over the sum of all seven: 1 / (1 + 3) is 25.00%. A sum of 0
    // must give 0.00% throughout, not a division by zero.
    const TCase cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, {"  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%"}},
        {{1, 3, 0, 0, 0, 0, 0}, {" 25.00%", " 75.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%"}},
        {{0, 0, 0, 0, 0, 0, 2}, {"  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%", "100.00%"}},
        // Counts whose sum passes 32 bits.
        {{0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0, 0},
            {" 50.00%", " 50.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%"}},
    };
    const char* const ids[7] = {"KESTRA", "TAVINE", "RULA", "SIVO", "PELINE", "NURI", "FIP"};
    for (const TCase& c : cases) {
        for (int j = 0; j < 7; j++)
            Score.Use[j] = c.Use[j];
        Score.CharaScore[3] = 77777;
        P1.Score = 100;
        // Opening the screen must not count as a use: player 1 has a character, yet the first case
        // expects 0.00% for all.
        Start();
        Screen->Page = 2;
        Settle();
        EXPECT_EQ(TextAt(310, 122), "used rate");
        for (int j = 0; j < 7; j++) {
            SCOPED_TRACE(j);
            const int32_t y = 142 + 20 * j;
            EXPECT_EQ(TextAt(94, y), ids[j]);
            EXPECT_EQ(TextAt(214, y), j == 3 ? "  77777" : "   5000");
            EXPECT_EQ(TextAt(334, y), c.Rates[j]);
        }
    }
}

TEST_F(TsrankingTest, FromTheTitleWithNoPlayers)
{
    // PlayerCount stays 1, so Init must cope with a null player and insert nothing; the lowest
    // fresh score, 5000, keeps the last row.
    Players[0] = nullptr;
    Start(1);
    EXPECT_EQ(Screen->Rank[0], -1);
    EXPECT_EQ(Score.RankScore[9], 5000);
    Settle();
    Tap({VK_RIGHT});
    EXPECT_EQ(Screen->Page, 1);
    // No score keeper and no reader: the pages still draw.
    HiScore = nullptr;
    KeyInput1 = nullptr;
    // The page is set by hand, since without a reader no key can turn it.
    Screen->Page = 2;
    ASSERT_EQ(Run(), 0);
    Screen->Page = 0;
    ASSERT_EQ(Run(), 0);
}

} // namespace
