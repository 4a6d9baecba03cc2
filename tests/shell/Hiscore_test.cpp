/*
 * Checks THiScore through the score files it reads and writes and through its in-memory table. A
 * test either writes ini text into a temporary program folder and loads it, or starts from the
 * defaults a missing file gives, then changes the table and compares fields. Load replaces the
 * table held in memory, and changes reach the disk only through Save. The program folder and the
 * Players array are global, so the fixture points them at test data and clears them afterwards.
 * Difficulty selects the file, the crystal caps and the encoding of guarded values.
 */
#include "shell/Hiscore.h"

#include "platform/Inifile.h"
#include "platform/Path.h"
#include "shell/Globals.h"
#include "support/Tempfolder.h"
#include "support/Testplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Indexed by difficulty, in the same order as the rows of Caps.
const char* const FileNames[3] = {"Easy_score.ini", "Normal_score.ini", "Expert_score.ini"};
// The crystal caps as the rules list them, difficulty by stage.
const int32_t Caps[3][6] = {
    {51, 53, 118, 126, 135, 0},
    {51, 65, 118, 126, 163, 0},
    {51, 65, 118, 126, 163, 0},
};

// Score is a member for the tests that need one table; others declare their own to compare what
// was saved with what is read back.
class HiScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before any Load or Save, since the score files are found below the program
        // folder.
        SetProgramFolder(Folder.Path);
        ForceDirectories(Folder.File("user"));
    }
    void TearDown() override
    {
        // Tests store the addresses of local players here, and those are gone once the test body
        // ends.
        Players[0] = nullptr;
        Players[1] = nullptr;
        SetProgramFolder(std::string());
    }

    void WriteScoreFile(int difficulty, const std::string& text)
    {
        // Overwrites the whole file, so anything the text leaves out has to come from the
        // defaults.
        Folder.Write(std::string("user/") + FileNames[difficulty], text);
    }

    // A fresh Normal table: "---", 50000 down to 5000.
    THiScore& Fresh(int32_t difficulty = 1)
    {
        // This is a fresh table only while no file exists for the difficulty. Calling it again
        // drops changes made in memory, which the tests use to reset between cases.
        Score.Load(difficulty);
        return Score;
    }

    TTempFolder Folder;
    THiScore Score;
};

TEST_F(HiScoreTest, MissingFileGivesTheFreshTableOnEveryDifficulty)
{
    for (int d = 0; d < 3; d++) {
        SCOPED_TRACE(d);
        THiScore h;
        h.Load(d);
        EXPECT_EQ(h.LoadedDifficulty, d);
        for (int row = 0; row < 10; row++) {
            EXPECT_EQ(h.Name[row], "---");
            // The rows step down by 5000, from 50000 in row 0 to 5000 in row 9.
            EXPECT_EQ(h.RankScore[row], 50000 - 5000 * row);
            EXPECT_EQ(h.RankCharacter[row], 0);
            EXPECT_EQ(h.RankStart[row], 1);
            EXPECT_EQ(h.RankStage[row], 1);
        }
        for (int c = 0; c < 7; c++) {
            EXPECT_EQ(h.CharaScore[c], 5000);
            EXPECT_EQ(h.Use[c], 0);
        }
        EXPECT_EQ(h.HighestStage, 1);
        for (int s = 0; s < 6; s++) {
            EXPECT_EQ(h.StageBest[s].Score, 5000);
            EXPECT_EQ(h.StageBest[s].Chara, 0);
            EXPECT_EQ(h.StageBest[s].Item, 0);
            EXPECT_EQ(h.StageBest[s].Secret, 0);
            // The caps come from the difficulty and not from a file, and stage 6 has a cap of 0.
            EXPECT_EQ(h.StageBest[s].ItemCap, Caps[d][s]);
        }
    }
}

// Fills the fields with values that differ by row and difficulty, so swapped rows, mixed sections
// or a shared file would show after the reload.
TEST_F(HiScoreTest, SaveAndLoadKeepEveryValueInTheDifficultysOwnFile)
{
    for (int d = 0; d < 3; d++) {
        SCOPED_TRACE(d);
        THiScore h;
        h.Load(d);
        for (int row = 0; row < 10; row++) {
            h.SetName(row, std::string(1, char('A' + row)) + "Z");
            // Stays in falling order, from 90000 - d down to 81000 - d, as a ranking table would
            // be.
            h.RankScore[row] = 90000 - 1000 * row - d;
            // The values stay inside what Load accepts: characters 0 to 6 here, start stages 1 to
            // 6 and reached stages 1 to 7 below. Outside those ranges the reload would give
            // defaults.
            h.RankCharacter[row] = (row + d) % 7;
            h.RankStart[row] = 1 + row % 6;
            h.RankStage[row] = 1 + (row + 3) % 7;
        }
        for (int c = 0; c < 7; c++) {
            h.CharaScore[c] = 12345 + c;
            h.Use[c] = 3 * c + d;
        }
        // Reaches 7 on the last difficulty, the highest furthest stage that a load accepts.
        h.HighestStage = 5 + d;
        for (int s = 0; s < 6; s++) {
            // The crystal count sits exactly on the cap, the largest value that survives a reload.
            // The cap itself is set to 0 here, yet the reloaded table has the right one, so it
            // does not come from the file.
            h.StageBest[s] = {20000 + s, 6 - s, Caps[d][s], 0, s % 2};
        }
        h.Save(d);
        ASSERT_TRUE(Folder.Exists(std::string("user/") + FileNames[d]));

        // A separate object, so that a value Load failed to read could not be mistaken for one
        // left in memory.
        THiScore back;
        back.Load(d);
        for (int row = 0; row < 10; row++) {
            EXPECT_EQ(back.Name[row], h.Name[row]);
            EXPECT_EQ(back.RankScore[row], h.RankScore[row]);
            EXPECT_EQ(back.RankCharacter[row], h.RankCharacter[row]);
            EXPECT_EQ(back.RankStart[row], h.RankStart[row]);
            EXPECT_EQ(back.RankStage[row], h.RankStage[row]);
        }
        for (int c = 0; c < 7; c++) {
            EXPECT_EQ(back.CharaScore[c], h.CharaScore[c]);
            EXPECT_EQ(back.Use[c], h.Use[c]);
        }
        EXPECT_EQ(back.HighestStage, 5 + d);
        for (int s = 0; s < 6; s++) {
            EXPECT_EQ(back.StageBest[s].Score, 20000 + s);
            EXPECT_EQ(back.StageBest[s].Chara, 6 - s);
            EXPECT_EQ(back.StageBest[s].Item, Caps[d][s]);
            EXPECT_EQ(back.StageBest[s].ItemCap, Caps[d][s]);
            EXPECT_EQ(back.StageBest[s].Secret, s % 2);
        }
    }
    // The insertion row never reaches the file.
    TIniFile written(Folder.File("user/Normal_score.ini"));
    // Row 9 is the last ranked row. The table has one more, used while inserting an entry.
    EXPECT_TRUE(written.ValueExists("Name", "9"));
    EXPECT_FALSE(written.ValueExists("Name", "10"));
    EXPECT_FALSE(written.ValueExists("HiScore", "10"));
}

TEST_F(HiScoreTest, SaveCreatesTheUserFolderAndNeverReplacesAnUnreadableFile)
{
    // SetUp made this folder; it is removed so that Save has to create it before writing.
    std::system(("rm -rf '" + Folder.File("user") + "'").c_str());
    Fresh().RankScore[0] = 77777;
    Score.Save(1);
    THiScore back;
    back.Load(1);
    EXPECT_EQ(back.RankScore[0], 77777);

    // A folder in the file's place cannot be read: the defaults, and nothing is written over it.
    ForceDirectories(Folder.File("user/Expert_score.ini"));
    // The load cannot read a folder and falls back to defaults, and the Save after it must leave
    // the folder alone.
    Score.Load(2);
    EXPECT_EQ(Score.RankScore[0], 50000);
    Score.Save(2);
    // Comparing the whole listing also shows that no temporary or renamed file is left beside the
    // two names.
    EXPECT_EQ(FolderEntries(Folder.File("user")), (std::set<std::string>{"Expert_score.ini", "Normal_score.ini"}));
    EXPECT_TRUE(FolderEntries(Folder.File("user/Expert_score.ini")).empty());
}

// A stored value is greater than zero even for the value 0, so a 0 in the file can be told from a
// real one and read as missing.
TEST_F(HiScoreTest, GuardedValuesRoundTripAndNeverStoreZero)
{
    for (int d = 0; d < 3; d++) {
        for (int32_t v : {0, 1, 7, 163, 0x123456, 0xFFFFFF}) {
            int32_t stored = THiScore::EncodeValue(d, v);
            EXPECT_GT(stored, 0) << d << " " << v;
            EXPECT_EQ(THiScore::DecodeValue(d, stored, -1), v) << d << " " << v;
        }
    }
}

TEST_F(HiScoreTest, FurthestStageReadRules)
{
    // The encoding takes the difficulty, so the value is made for Normal, the file this test
    // writes.
    const int32_t five = THiScore::EncodeValue(1, 5);
    std::vector<std::pair<std::string, int32_t>> cases = {
        {"", 1},                                            // no key
        {"Stage=0\n", 1},                                   // a stored 0
        {"Stage=-5\n", 1},
        {"Stage=seven\n", 1},
        {"Stage=" + std::to_string(five) + "\n", 5},
        {"Stage=" + std::to_string(THiScore::EncodeValue(1, 7)) + "\n", 7},
        {"Stage=" + std::to_string(THiScore::EncodeValue(1, 8)) + "\n", 1},
        {"Stage=" + std::to_string(THiScore::EncodeValue(1, 0)) + "\n", 1},
    };
    // Any single changed bit of a stored value fails the check.
    for (int bit = 0; bit < 32; bit++) {
        // Flipped as unsigned, because bit 31 cannot be shifted into a signed value portably. The
        // edited number may turn out negative.
        int32_t edited = int32_t(uint32_t(five) ^ (1u << bit));
        cases.push_back({"Stage=" + std::to_string(edited) + "\n", 1});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        WriteScoreFile(1, "[Play]\n" + c.first);
        Score.Load(1);
        EXPECT_EQ(Score.HighestStage, c.second);
    }
}

// A count above the cap becomes 0 and is not cut down to the cap: on Normal stage 5 allows 163, so
// 164 reads as 0.
TEST_F(HiScoreTest, CrystalBestAboveTheStageCapReadsAsZero)
{
    struct Case {
        int difficulty;
        int stage;  // 1-based
        int32_t item;
        int32_t expected;
    };
    // The cap follows the difficulty: stage 2 refuses 54 on Easy, where the cap is 53, and takes
    // 65 on Expert. In stage 6 the cap of 0 leaves 0 as the only value.
    const Case cases[] = {
        {1, 1, 51, 51}, {1, 1, 52, 0}, {1, 5, 163, 163}, {1, 5, 164, 0},
        {0, 5, 135, 135}, {0, 5, 136, 0}, {0, 2, 54, 0}, {2, 2, 65, 65},
        {1, 6, 1, 0}, {2, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " stage " + std::to_string(c.stage) + " item " +
                     std::to_string(c.item));
        // The keys count from 0 while the cases count from 1, so stage 5 is stored under key 4.
        // The value has to be encoded, or it would fail the check before the cap is looked at.
        WriteScoreFile(c.difficulty, "[StageHiItem]\n" + std::to_string(c.stage - 1) + "=" +
                                         std::to_string(THiScore::EncodeValue(c.difficulty, c.item)) + "\n");
        Score.Load(c.difficulty);
        EXPECT_EQ(Score.StageBest[c.stage - 1].Item, c.expected);
    }
}

TEST_F(HiScoreTest, HandEditedValuesFallBackToSafeDefaults)
{
    // Good and bad values sit side by side in each section, to show that one bad entry costs only
    // itself. The section is written as [name] here and as Name when saved, so its case does not
    // matter.
    WriteScoreFile(1,
        "[name]\n0=ABCDEFGH\n1=XY\n"
        "[HiScore]\n0=61000\n1=12x\n2=99999999999\n"
        "[Character]\n0=6\n1=7\n2=-1\n"
        "[StageStart]\n0=6\n1=0\n2=9\n"
        "[Stage]\n0=7\n1=8\n2=-3\n"
        "[CharaScore]\n3=-20\n"
        "[Use]\n0=4\n1=-3\n"
        "[StageHiChara]\n0=6\n1=7\n"
        "garbage line \x01\xff\n");
    Score.Load(1);
    // A longer name is cut to four characters instead of being refused.
    EXPECT_EQ(Score.Name[0], "ABCD");
    EXPECT_EQ(Score.Name[1], "XY");
    EXPECT_EQ(Score.Name[2], "---");
    EXPECT_EQ(Score.RankScore[0], 61000);
    // A bad score falls back to the default of its own row: "12x" in row 1 gives 45000, and the
    // number too large for 32 bits in row 2 gives 40000.
    EXPECT_EQ(Score.RankScore[1], 45000);
    EXPECT_EQ(Score.RankScore[2], 40000);
    EXPECT_EQ(Score.RankCharacter[0], 6);
    // Character 7 is one past the last, and both it and -1 read as 0.
    EXPECT_EQ(Score.RankCharacter[1], 0);
    EXPECT_EQ(Score.RankCharacter[2], 0);
    EXPECT_EQ(Score.RankStart[0], 6);
    EXPECT_EQ(Score.RankStart[1], 1);
    EXPECT_EQ(Score.RankStart[2], 1);
    EXPECT_EQ(Score.RankStage[0], 7);
    EXPECT_EQ(Score.RankStage[1], 1);
    EXPECT_EQ(Score.RankStage[2], 1);
    EXPECT_EQ(Score.CharaScore[3], 5000);
    // This key is absent from the file, and the result is the same as for the negative value of
    // character 3.
    EXPECT_EQ(Score.CharaScore[4], 5000);
    EXPECT_EQ(Score.Use[0], 4);
    EXPECT_EQ(Score.Use[1], 0);
    EXPECT_EQ(Score.StageBest[0].Chara, 6);
    EXPECT_EQ(Score.StageBest[1].Chara, 0);
    EXPECT_EQ(Score.StageBest[0].Score, 5000);

    // Bytes that are no ini file at all.
    WriteScoreFile(1, std::string("\0\x89PNG\r\n\x1a\n[[[=\xff", 14));
    // The text was built with an explicit length of 14, since its leading zero byte would
    // otherwise end it at once. Loading it gives the same values as a missing file.
    Score.Load(1);
    EXPECT_EQ(Score.Name[0], "---");
    EXPECT_EQ(Score.RankScore[9], 5000);
    EXPECT_EQ(Score.HighestStage, 1);
}

// A score is kept from 0 to 9999999, both ends included. 2147483647 fits the integer but not the
// columns, so it is refused as well.
TEST_F(HiScoreTest, ScoresOutsideTheSevenDigitColumnsReadAsTheirDefault)
{
    WriteScoreFile(2,
        "[HiScore]\n0=9999999\n1=10000000\n2=-1\n3=0\n4=2147483647\n"
        "[CharaScore]\n0=9999999\n1=10000000\n2=-5000\n3=0\n"
        "[StageHiScore]\n0=9999999\n1=10000000\n2=-1\n3=0\n");
    Score.Load(2);
    // Refused ranks take the default of their row, such as 30000 in row 4, while the character and
    // stage bests fall back to 5000. The 0 in row 3 is valid and stays.
    const int32_t ranked[5] = {9999999, 45000, 40000, 0, 30000};
    const int32_t best[4] = {9999999, 5000, 5000, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Score.RankScore[i], ranked[i]) << i;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Score.CharaScore[i], best[i]) << i;
        EXPECT_EQ(Score.StageBest[i].Score, best[i]) << i;
    }
    EXPECT_EQ(Score.ScoreText(1), "  45000");
}

TEST_F(HiScoreTest, AddRankingIntoTheFreshTable)
{
    const int32_t scores[] = {50001, 50000, 45000, 30001, 5001, 5000, 4999};
    for (int32_t score : scores) {
        SCOPED_TRACE(score);
        // The start stage is not an argument of AddRanking; it is taken from this field and shows
        // up in RankStart of the new row.
        Fresh().StartStage = 3;
        // Independently: the entry goes below every old score that is not lower.
        std::vector<int32_t> old;
        for (int row = 0; row < 10; row++)
            old.push_back(50000 - 5000 * row);
        // Equal scores count as not lower, so 45000 goes below the old 45000 at place 2, 50001
        // takes place 0, and 5000 gets place 10, which is off the table.
        int32_t place = int32_t(std::count_if(old.begin(), old.end(), [&](int32_t s) { return s >= score; }));
        std::vector<int32_t> expected = old;
        // The list now has eleven entries; only the first ten are compared, so the lowest score
        // drops out.
        expected.insert(expected.begin() + place, score);

        int32_t row = Score.AddRanking(score, 4, 5);
        EXPECT_EQ(row, place < 10 ? place : -1);
        for (int r = 0; r < 10; r++)
            EXPECT_EQ(Score.RankScore[r], expected[r]) << r;
        if (row >= 0) {
            // The new row gets three spaces as its name, which sets it apart from the "---" of the
            // old rows.
            EXPECT_EQ(Score.Name[row], "   ");
            EXPECT_EQ(Score.RankCharacter[row], 4);
            EXPECT_EQ(Score.RankStart[row], 3);
            EXPECT_EQ(Score.RankStage[row], 5);
            for (int r = 0; r < 10; r++) {
                if (r != row) {
                    EXPECT_EQ(Score.Name[r], "---") << r;
                }
            }
        }
        // Checked for refused scores too: the furthest stage and the character best are updated
        // even if the entry gets no row.
        EXPECT_EQ(Score.HighestStage, 5);
        EXPECT_EQ(Score.CharaScore[4], std::max(score, 5000));
    }
}

// The two records only rise, and independently of the ranking: 4999 gets no row but lifts the
// stage to 4, and 60000 in stage 3 takes row 0 without lowering it.
TEST_F(HiScoreTest, AddRankingKeepsTheHigherFurthestStageAndCharacterBest)
{
    Fresh();
    EXPECT_EQ(Score.AddRanking(4999, 2, 4), -1);
    EXPECT_EQ(Score.HighestStage, 4);
    EXPECT_EQ(Score.CharaScore[2], 5000);
    EXPECT_EQ(Score.AddRanking(60000, 2, 3), 0);
    EXPECT_EQ(Score.HighestStage, 4);
    EXPECT_EQ(Score.CharaScore[2], 60000);
    EXPECT_EQ(Score.CharaScore[1], 5000);
    EXPECT_EQ(Score.AddRanking(100, 2, 7), -1);
    EXPECT_EQ(Score.HighestStage, 7);
    EXPECT_EQ(Score.CharaScore[2], 60000);
}

TEST_F(HiScoreTest, TwoPlayersWithEqualScoresTakeConsecutiveRows)
{
    // The ranking screen inserts the higher score first, player 1 first on equal scores.
    Fresh();
    int32_t first = Score.AddRanking(30000, 1, 4);
    int32_t second = Score.AddRanking(30000, 5, 4);
    // The table already has 30000 in row 4, so the first entry lands in row 5 and the second,
    // being equal again, in row 6.
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    EXPECT_EQ(Score.RankCharacter[first], 1);
    EXPECT_EQ(Score.RankCharacter[second], 5);
    EXPECT_EQ(Score.Name[4], "---");
    EXPECT_EQ(Score.RankScore[4], 30000);
    // Two insertions push the old rows below them down by two, so row 9 now has the 15000 that
    // stood in row 7.
    EXPECT_EQ(Score.RankScore[9], 15000);
}

// A row of 100 between 40000 and 30000 breaks the falling order, so the returned row has to be the
// one that really received the entry.
TEST_F(HiScoreTest, AnOutOfOrderTableDoesNotGiveAnotherRowToTheEntry)
{
    WriteScoreFile(1, "[HiScore]\n3=100\n");
    Score.Load(1);
    // 10 is lower than every score in the table, so no row may carry the blank name of a new
    // entry.
    EXPECT_EQ(Score.AddRanking(10, 0, 2), -1);
    for (int r = 0; r < 10; r++)
        EXPECT_NE(Score.Name[r], "   ") << r;

    // Nothing was saved, so loading again brings back the table as the file describes it.
    Score.Load(1);
    int32_t row = Score.AddRanking(20000, 3, 2);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Score.RankScore[row], 20000);
    EXPECT_EQ(Score.RankCharacter[row], 3);
}

TEST_F(HiScoreTest, StageRecordMergesEachValueOnItsOwn)
{
    TTestPlayer one, two;
    Players[0] = &one;
    Players[1] = &two;
    // Sets the score as start plus gain, because the stage record compares what was earned in the
    // stage and not the running total.
    auto play = [](TTestPlayer& p, int8_t character, int32_t start, int32_t gain, int32_t items, int32_t secrets) {
        p.CharacterId = character;
        p.StageStartScore = start;
        p.Score = start + gain;
        p.StageCrystals = items;
        p.StageSecrets = secrets;
    };

    Fresh();
    // Player one has more crystals and player two more points and secrets, so the merged record
    // has to take values from both.
    play(one, 2, 1000, 8000, 30, 0);
    play(two, 5, 4000, 12000, 20, 1);
    Score.UpdateStageRecord(0, 2);
    Score.UpdateStageRecord(1, 2);
    // 12000 is the gain of player two, whose total is 16000.
    EXPECT_EQ(Score.StageBest[1].Score, 12000);
    EXPECT_EQ(Score.StageBest[1].Chara, 5);
    EXPECT_EQ(Score.StageBest[1].Item, 30);
    EXPECT_EQ(Score.StageBest[1].Secret, 1);
    EXPECT_EQ(Score.StageBest[0].Score, 5000);
    EXPECT_EQ(Score.StageBest[2].Item, 0);

    // Equal gains: the first player updated keeps the record; a gain equal to the best changes nothing.
    Fresh();
    play(one, 3, 0, 9000, 0, 0);
    play(two, 6, 500, 9000, 0, 0);
    Score.UpdateStageRecord(0, 4);
    Score.UpdateStageRecord(1, 4);
    EXPECT_EQ(Score.StageBest[3].Score, 9000);
    EXPECT_EQ(Score.StageBest[3].Chara, 3);
    // A gain of 5000 only equals the default best, so character 0 stays and character 1 is not
    // entered.
    play(one, 1, 0, 5000, 0, 0);
    Score.UpdateStageRecord(0, 1);
    EXPECT_EQ(Score.StageBest[0].Chara, 0);

    // Stages outside 1..6 and a missing player are ignored.
    Fresh();
    // Figures high enough to beat the defaults, so a call that wrongly reached a record would
    // show.
    play(one, 4, 0, 90000, 99, 9);
    Players[1] = nullptr;
    // Each pair is player index and stage. Player 1 has just been cleared, and 2 and -1 lie
    // outside the array of two.
    for (auto call : std::vector<std::pair<int, int>>{{0, 0}, {0, 7}, {0, -1}, {1, 3}, {2, 3}, {-1, 3}})
        Score.UpdateStageRecord(call.first, call.second);
    for (int s = 0; s < 6; s++) {
        EXPECT_EQ(Score.StageBest[s].Score, 5000) << s;
        EXPECT_EQ(Score.StageBest[s].Item, 0) << s;
        EXPECT_EQ(Score.StageBest[s].Secret, 0) << s;
    }
}

// The argument counts stages from the first: 3 gives 10 + 20 + 30 = 60. Negative counts give 0,
// and 40 gives the full 157.
TEST_F(HiScoreTest, SumStageItemsCountsTheSkippedStages)
{
    Fresh();
    const int32_t items[6] = {10, 20, 30, 40, 50, 7};
    for (int s = 0; s < 6; s++)
        Score.StageBest[s].Item = items[s];
    const std::pair<int32_t, int32_t> cases[] = {{-3, 0}, {0, 0}, {1, 10}, {3, 60}, {5, 150}, {6, 157}, {40, 157}};
    for (const auto& c : cases)
        EXPECT_EQ(Score.SumStageItems(c.first), c.second) << c.first;
}

TEST_F(HiScoreTest, RankAndScoreTexts)
{
    Fresh();
    // Padded on the left to four characters, the width of "10TH", so the column lines up.
    const char* const places[10] = {" 1ST", " 2ND", " 3RD", " 4TH", " 5TH", " 6TH", " 7TH", " 8TH", " 9TH", "10TH"};
    for (int row = 0; row < 10; row++)
        EXPECT_EQ(Score.RankText(row), places[row]);
    EXPECT_EQ(Score.ScoreText(0), "  50000");
    EXPECT_EQ(Score.ScoreText(9), "   5000");
    // Seven digits fill the column without padding. An eighth, which only a value set in memory
    // can have, widens the text instead of being cut off.
    Score.RankScore[1] = 1234567;
    Score.RankScore[2] = 12345678;
    EXPECT_EQ(Score.ScoreText(1), "1234567");
    EXPECT_EQ(Score.ScoreText(2), "12345678");
    for (int32_t row : {-1, 11, 1000}) {
        EXPECT_EQ(Score.RankText(row), "");
        EXPECT_EQ(Score.ScoreText(row), "");
        EXPECT_EQ(Score.StageText(row), "");
    }
}

// A finished run shows as ALL from stage 1 and as the start stage with E from a later one; an
// unfinished run shows the start and the stage reached. Easy is finished at 6 and the others at 7,
// so 1 to 6 reads "ALL" on Easy but "1]6" on Normal.
TEST_F(HiScoreTest, StageTextShowsTheRoute)
{
    struct Case {
        int difficulty;
        int32_t start;
        int32_t reached;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 6, "ALL"}, {0, 3, 6, "3]E"}, {0, 2, 4, "2]4"}, {0, 1, 5, "1]5"},
        {1, 1, 6, "1]6"}, {1, 1, 7, "ALL"}, {1, 4, 7, "4]E"}, {2, 2, 6, "2]6"}, {2, 1, 7, "ALL"},
    };
    for (const Case& c : cases) {
        Fresh(c.difficulty);
        // Row 3 stands for any row; only its start and reached stage are changed.
        Score.RankStart[3] = c.start;
        Score.RankStage[3] = c.reached;
        EXPECT_EQ(Score.StageText(3), c.text) << c.difficulty << " " << c.start << " " << c.reached;
    }
}

// The name is built with backslashes from the program folder that SetUp installed.
TEST_F(HiScoreTest, FileNamesByDifficulty)
{
    for (int d = 0; d < 3; d++)
        EXPECT_EQ(THiScore::FileName(d), Folder.Path + "\\user\\" + FileNames[d]);
}

} // namespace
