/*
 * Runs the replay loading screen over a user folder filled by each test, and checks which files it
 * lists, what a decision leaves in Held and how a long list scrolls. Files are put in place before
 * Start opens the screen; Settle then lets the opening fade end, and Answer runs frames until a
 * result comes, giving it with the frame count. Held is filled with a recognizable replay
 * beforehand, so that a load, a refusal and an untouched replay can be told apart.
 */
#include "frontend/Tsloadreplay.h"

#include "frontend/Menutable.h"
#include "frontend/Replayscreen.h"
#include "platform/Keycodes.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// 2023-04-05 06:07:08 local time, as the lists write it.
const char* const StampText = "23/04/05 06:07:08";

class TsloadreplayTest : public TReplayScreenTest<TSLoadReplay> {
protected:
    // The same moment as StampText, so the date in each caption is known in advance.
    TsloadreplayTest() : TReplayScreenTest(LocalTime(2023, 4, 5, 6, 7, 8)) {}

    // Builds the contents of a replay file in memory. The arguments come back after loading as
    // Held.Characters, FirstStage and LastStage, which tells the files apart.
    static std::string ReplayBytes(uint8_t characters, uint8_t first, uint8_t last)
    {
        TReplay r;
        Record(r, characters, 1, first, last);
        std::string bytes;
        r.BuildFile(first, last, bytes);
        return bytes;
    }
};

TEST(ReplayFileNameTest, TheCaptionUpToItsFirstExtension)
{
    struct TCase {
        const char* Caption;
        bool UpperToo;
        const char* Name;
    };
    // The name ends with the first ".dat"; only when there is none is ".DAT" tried, and only with
    // UpperToo set. So "x.dat.DAT 1" gives "x.dat". A caption with neither, such as NO FILE or one
    // in mixed case, gives an empty name.
    const TCase cases[] = {
        {"A.dat        23/04/05 06:07:08", true, "A.dat"},
        {"c.DAT        23/04/05 06:07:08", true, "c.DAT"},
        {"c.DAT        23/04/05 06:07:08", false, ""},
        {"x.dat.DAT 1", true, "x.dat"},
        {"x.DAT.dat 1", true, "x.DAT.dat"},  // ".dat" is looked for first
        {"rula_3.dat 23/04/05 06:07:08", false, "rula_3.dat"},
        {"x.Dat", true, ""},
        {"NO FILE", true, ""},
        {"", true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(ReplayFileName(c.Caption, c.UpperToo), c.Name);
    }
}

TEST_F(TsloadreplayTest, NoFilesShowNoFileAndDecidingItOnlyLeaves)
{
    // The case without a folder has to come first, since the folder made in the second round
    // stays.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "empty folder" : "no folder");
        if (folder)
            mkdir(Folder.File("user").c_str(), 0755);
        Record(Held, 0x02, 1, 0, 0);
        Start();
        EXPECT_EQ(Screen->Menu->Captions, std::vector<std::string>{"NO FILE"});
        Settle();
        Keys.Press(VK_SHIFT);
        // The frame that reads the click, then six steps of 50 from 256 down to black.
        EXPECT_EQ(Answer(), std::make_pair(-1, 7));
        Keys.Release(VK_SHIFT);
        EXPECT_TRUE(Held.HasData);
        EXPECT_EQ(Held.Characters, 0x02);
    }
}

TEST_F(TsloadreplayTest, FilesAreListedByNameInAnyCaseWithTheirDates)
{
    UserFile("b.dat", ReplayBytes(0x01, 0, 0));
    UserFile("A.dat", ReplayBytes(0x01, 0, 0));
    UserFile("c.DAT", ReplayBytes(0x34, 2, 3));
    UserFile("longername_12.dat", ReplayBytes(0x01, 0, 0));
    UserFile("notes.txt", "");
    // Listed in spite of its contents, which matter only on loading. The text file and the
    // directory below do not appear in the list at all.
    UserFile("bad.dat", "not a replay");
    mkdir(Folder.File("user/folder.dat").c_str(), 0755);

    Start();
    const std::string date = std::string(" ") + StampText;
    // Names are padded to 12 characters and longer ones are not cut, which pushes the date to the
    // right. The dot sorts before 'a', so b.dat comes ahead of bad.dat.
    const std::vector<std::string> want = {"A.dat       " + date, "b.dat       " + date, "bad.dat     " + date,
        "c.DAT       " + date, "longername_12.dat" + date};
    EXPECT_EQ(Screen->Menu->Captions, want);
    Settle();
    // Five rows fit: no arrows.
    EXPECT_EQ(TextAt(64, 70), "");
    EXPECT_EQ(TextAt(64, 350), "");

    // c.DAT is found by its upper-case extension.
    Record(Held, 0x01, 1, 0, 0);
    Tap(VK_DOWN);
    Tap(VK_DOWN);
    Tap(VK_DOWN);
    Keys.Press(VK_SHIFT);
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    Keys.Release(VK_SHIFT);
    EXPECT_TRUE(Held.HasData);
    EXPECT_EQ(Held.Characters, 0x34);
    EXPECT_EQ(Held.FirstStage, 2);
    EXPECT_EQ(Held.LastStage, 3);

    // A file that is refused leaves no replay at all.
    Start();
    Settle();
    // Two steps down reach bad.dat. Held still has the replay from c.DAT at this point, so the
    // empty result shows that the refused load cleared it.
    Tap(VK_DOWN);
    Tap(VK_DOWN);
    Keys.Press(VK_SHIFT);
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    Keys.Release(VK_SHIFT);
    EXPECT_FALSE(Held.HasData);

    // Cancel leaves without loading.
    Record(Held, 0x05, 1, 0, 0);
    Start();
    Settle();
    // The cursor is on A.dat, whose replay has characters 0x01, so a load by mistake would show in
    // Held.
    Keys.Press(VK_CONTROL);
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    EXPECT_EQ(Held.Characters, 0x05);
}

TEST_F(TsloadreplayTest, TheWindowFollowsTheCursorWithOneRowOfMargin)
{
    // Empty files are enough, since the list does not depend on their contents. Two digits make
    // the name order equal the number order.
    for (int i = 0; i < 20; i++) {
        char name[16];
        std::snprintf(name, sizeof(name), "f%02d.dat", i);
        UserFile(name, "");
    }
    Start();
    ASSERT_EQ(Screen->Menu->Count, 20);
    Settle();
    EXPECT_EQ(TextAt(64, 350), "~");

    // Each step the window is recomputed by hand: down keeps the cursor above the last row,
    // up keeps it below the first, and a wrap jumps to that end.
    int32_t cursor = 0, top = 0;
    // Fifteen rows fit, so for twenty files top runs from 0 to 5. At cursor 13 the distance of 13
    // does not move the window yet; at cursor 14 top becomes 1.
    auto step = [&](int key) {
        Tap(key);
        if (key == VK_DOWN) {
            cursor = (cursor + 1) % 20;
            if (cursor == 0)
                top = 0;
            else if (cursor - top > 13 && top < 5)
                top++;
        } else {
            cursor = (cursor + 19) % 20;
            if (cursor == 19)
                top = 5;
            else if (cursor - top <= 0 && top > 0)
                top--;
        }
        ASSERT_EQ(Screen->Menu->Cursor, cursor);
        ASSERT_EQ(Screen->Top, top) << "cursor " << cursor;
        EXPECT_EQ(TextAt(64, 70), top > 0 ? "}" : "");
        EXPECT_EQ(TextAt(64, 350), top < 5 ? "~" : "");
    };
    for (int i = 0; i < 13; i++)
        step(VK_DOWN);
    EXPECT_EQ(Screen->Top, 0);
    step(VK_DOWN);
    EXPECT_EQ(Screen->Top, 1);
    // Cursor 18 brings top to its limit of 5, so at cursor 19 the margin is gone and the cursor
    // stands on the last visible row.
    for (int i = 0; i < 5; i++)
        step(VK_DOWN);
    EXPECT_EQ(Screen->Top, 5);
    step(VK_DOWN);  // round to the first row
    EXPECT_EQ(Screen->Top, 0);
    step(VK_UP);    // round to the last
    EXPECT_EQ(Screen->Top, 5);
    // From 19 up to 2: top stays 5 down to cursor 6, then each of the rows 5, 4, 3 and 2 lowers it
    // by one, to 1.
    for (int i = 0; i < 17; i++)
        step(VK_UP);
    EXPECT_EQ(Screen->Menu->Cursor, 2);
    EXPECT_EQ(Screen->Top, 1);
}

} // namespace
