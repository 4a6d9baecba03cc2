/*
 * Checks the timed list of enemy entries by writing small tables into a temporary folder, loading
 * them by key and comparing what comes out, and on which frame. A loaded list is sorted by time
 * and closed by a terminator of kind -1. Run plays the stage's part: it ticks the clock, drains
 * what is due and, when told that the wave is cleared, arms the skip. The table keeps its clock,
 * cursor and key between calls, so the order of Load, Run and ArmSkip within a test matters.
 */
#include "world/Encount.h"

#include "support/Currentfolder.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Frame is when the entry came out, Time when it was scheduled. They differ for time 0, which
// comes out on frame 1, and after a skip.
struct THanded {
    int32_t Frame;
    int32_t Kind;
    int32_t Time;
    bool operator==(const THanded& o) const { return Frame == o.Frame && Kind == o.Kind && Time == o.Time; }
};

std::ostream& operator<<(std::ostream& out, const THanded& h)
{
    return out << "{frame " << h.Frame << ", kind " << h.Kind << ", time " << h.Time << "}";
}

class EncountTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(Folder.File("data")); }

    void WriteTable(const std::string& key, const std::string& text) { Folder.Write("data/enc_" + key + ".txt", text); }

    void Load(const std::string& key)
    {
        // Load gets only the key, so the folder that holds data/ must be the current one while the
        // table is read.
        TCurrentFolder here(Folder.Path);
        ASSERT_TRUE(here.Entered);
        Table.Load(key);
    }

    // Frames of play as the stage drives them; waveCleared says, per frame, whether the enemy
    // group is empty after the spawns.
    std::vector<THanded> Run(int32_t frames, bool waveCleared = false)
    {
        std::vector<THanded> handed;
        for (int32_t frame = 1; frame <= frames; frame++) {
            Table.Tick();
            // Several entries can share a frame, so all that is due is drained before the next
            // tick.
            while (Table.IsDue()) {
                TEncount entry;
                Table.TakeEntry(entry);
                handed.push_back({frame, entry.Kind, entry.Time});
            }
            if (waveCleared)
                Table.ArmSkip();
        }
        return handed;
    }

    TTempFolder Folder;
    TEncountTable Table;
};

// Deltas add up from record to record, and copies do not move that sum: record 1 is due at 30, 40
// and 50, record 2 at 30 + 5 = 35. Positions are stored in 1/128 px, so 100 becomes 12800.
TEST_F(EncountTest, RecordsWithCopiesAreSortedAndHandedOutWhenDue)
{
    WriteTable("Jyouku", "# kind, delta, x, y, param, count, interval\n"
                         "1, 30, 100, 200, 0, 3, 10\n"
                         "2, 5, 0, 0, 0, 1, 0\n");
    Load("Jyouku");
    ASSERT_EQ(Table.Entries.size(), 5u);
    EXPECT_EQ(Table.Entries[0].X, 12800);
    EXPECT_EQ(Table.Entries[0].Y, 25600);
    EXPECT_EQ(Table.Entries[4].Kind, -1);
    EXPECT_EQ(Table.Entries[4].Time, 1);
    const std::vector<THanded> expected = {{30, 1, 30}, {35, 2, 35}, {40, 1, 40}, {50, 1, 50}};
    EXPECT_EQ(Run(100), expected);
}

// A negative delta moves the running time back: the times are 10, 10, 10 and 5, so the last record
// comes first, while the other three must not be reordered by the sort.
TEST_F(EncountTest, EntriesOfOneFrameKeepTheirFileOrder)
{
    // Parameters tell the entries apart; all three are due on frame 10.
    WriteTable("Varkon", "7, 10, 0, 0, 1, 1, 0\n"
                         "3, 0, 0, 0, 2, 1, 0\n"
                         "5, 0, 0, 0, 3, 1, 0\n"
                         "9, -5, 0, 0, 4, 1, 0\n");
    Load("Varkon");
    ASSERT_EQ(Table.Entries.size(), 5u);
    const int32_t params[4] = {4, 1, 2, 3};
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(Table.Entries[i].Param, params[i]) << i;
    const std::vector<THanded> expected = {{5, 9, 5}, {10, 7, 10}, {10, 3, 10}, {10, 5, 10}};
    EXPECT_EQ(Run(20), expected);
}

// 0.5, 0.5 and 1.9 count as 0, 0 and 1, which add up to 1; summed first they would reach 2.9.
TEST_F(EncountTest, FractionalDeltasAreTruncatedBeforeTheyAddUp)
{
    WriteTable("Last", "1, 0.5, 0, 0, 0, 1, 0\n1, 0.5, 0, 0, 0, 1, 0\n1, 1.9, 0, 0, 0, 1, 0\n");
    Load("Last");
    ASSERT_EQ(Table.Entries.size(), 4u);
    EXPECT_EQ(Table.Entries[0].Time, 0);
    EXPECT_EQ(Table.Entries[1].Time, 0);
    EXPECT_EQ(Table.Entries[2].Time, 1);
    // Time 0 and time 1 are both handed out on the first frame of play.
    EXPECT_EQ(Run(3).size(), 3u);
}

// Reading stops at the first record that can't be used, and good records behind it are left out as
// well. 20000000 px x 128 is 2560000000, above the 32 bit limit of 2147483647.
TEST_F(EncountTest, BadRecordsEndTheList)
{
    struct TCase {
        const char* Name;
        const char* Text;
        size_t Entries;  // without the terminator
    };
    const TCase cases[] = {
        {"missing file", nullptr, 0},
        {"empty file", "", 0},
        {"cut short", "1, 10, 0, 0, 0, 1, 0\n2, 10, 0, 0\n", 1},
        {"count below one", "1, 10, 0, 0, 0, 1, 0\n2, 10, 0, 0, 0, 0, 0\n3, 10, 0, 0, 0, 1, 0\n", 1},
        {"one bad number", "1, 10, 0, 0, 0, 1, 0\n2, 10, x, 0, 0, 1, 0\n3, 10, 0, 0, 0, 1, 0\n", 1},
        {"position beyond 1/128 px in 32 bits", "1, 10, 0, 0, 0, 1, 0\n2, 10, 20000000, 0, 0, 1, 0\n", 1},
        {"time beyond 32 bits", "1, 1e12, 0, 0, 0, 1, 0\n", 0},
        {"kind beyond 32 bits", "-3e9, 1, 0, 0, 0, 1, 0\n", 0},
    };
    for (const TCase& c : cases) {
        TEncountTable fresh;
        // A fresh table forgets the key; otherwise loading Case again would only rewind the old
        // list.
        Table = fresh;
        if (c.Text)
            WriteTable("Case", c.Text);
        else
            std::filesystem::remove(Folder.File("data/enc_Case.txt"));
        Load("Case");
        ASSERT_EQ(Table.Entries.size(), c.Entries + 1) << c.Name;
        EXPECT_EQ(Table.Entries.back().Kind, -1) << c.Name;
    }
}

TEST_F(EncountTest, HugeCopyCountsStopAtABound)
{
    WriteTable("Copies", "1, 0, 0, 0, 0, 2000000000, 1\n2, 5, 0, 0, 0, 1, 0\n");
    Load("Copies");
    EXPECT_GT(Table.Entries.size(), 1000u);
    EXPECT_LE(Table.Entries.size(), 65537u);
    EXPECT_EQ(Table.Entries.back().Kind, -1);
}

TEST_F(EncountTest, SecondLoadOfTheSameKeyRewindsWithoutReading)
{
    WriteTable("Yuyake", "4, 2, 0, 0, 0, 1, 0\n");
    Load("Yuyake");
    EXPECT_EQ(Run(5).size(), 1u);
    // The changed file must go unnoticed: the next run still hands out the one entry of kind 4.
    WriteTable("Yuyake", "8, 2, 0, 0, 0, 1, 0\n8, 2, 0, 0, 0, 1, 0\n");
    Load("Yuyake");
    EXPECT_EQ(Table.Clock, 0);
    EXPECT_EQ(Table.Cursor, 0);
    EXPECT_EQ(Table.SkipAt, -1);
    const std::vector<THanded> expected = {{2, 4, 2}};
    EXPECT_EQ(Run(5), expected);
    // Another key reads its file.
    Load("Yuyake2");
    EXPECT_EQ(Table.Entries.size(), 1u);
}

TEST_F(EncountTest, ClearedWaveSkipsAheadToTheNextEntry)
{
    WriteTable("Sylvarn", "1, 10, 0, 0, 0, 1, 0\n2, 490, 0, 0, 0, 1, 0\n");
    Load("Sylvarn");
    // Frame 10 hands out the first entry; from then on the wave counts as cleared, the skip is
    // armed at clock 10 for clock 60, and on that frame the clock jumps to 500.
    std::vector<THanded> handed = Run(10);
    ASSERT_EQ(handed.size(), 1u);
    Table.ArmSkip();
    EXPECT_EQ(Table.SkipAt, 60);
    // The clock goes from 10 to 60 on the 50th frame, so the entry due at 500 comes out on frame
    // 50 of this run.
    handed = Run(50, true);
    const std::vector<THanded> expected = {{50, 2, 500}};
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(Table.Clock, 500);
    // Handing out disarmed it; the still empty wave arms it again.
    EXPECT_EQ(Table.SkipAt, 550);
}

TEST_F(EncountTest, SkipWithOnlyTheTerminatorLeftSetsTheClockToOne)
{
    Load("Nothing");
    Table.ArmSkip();
    Table.ArmSkip();  // armed once only
    EXPECT_EQ(Table.SkipAt, 50);
    // The skip fires at clock 50 and takes over the time of the next entry. For the terminator
    // that is 1, so the clock goes backwards.
    EXPECT_TRUE(Run(50).empty());
    EXPECT_EQ(Table.Clock, 1);
    TEncount entry;
    // Taking the terminator leaves the cursor where it is, so it can be read repeatedly.
    Table.TakeEntry(entry);
    Table.TakeEntry(entry);
    EXPECT_EQ(entry.Kind, -1);
    EXPECT_EQ(Table.Cursor, 0);
}

} // namespace
