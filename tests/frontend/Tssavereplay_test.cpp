/*
 * Records a replay, opens the save screen on it, picks a slot by key taps and compares the written
 * file with bytes built from the same replay. A replay of one stage is saved by the first click,
 * while one of several stages first opens a sub-menu that asks which part to keep. Saving,
 * cancelling and a failed write all end in the same answer, -1, so the tests look at the folder to
 * tell them apart.
 */
#include "frontend/Tssavereplay.h"

#include "frontend/Menutable.h"
#include "frontend/Replayscreen.h"
#include "platform/Keycodes.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// 2021-12-31 23:59:58 local time, as the slots write it.
const char* const StampText = "21/12/31 23:59:58";

class TssavereplayTest : public TReplayScreenTest<TSSaveReplay> {
protected:
    TssavereplayTest() : TReplayScreenTest(LocalTime(2021, 12, 31, 23, 59, 58)) {}

    std::string Expected(uint8_t first, uint8_t last) const
    {
        // Stages count from 0 here, so 1 to 3 are the ones the menu calls STAGE2 to STAGE4.
        std::string bytes;
        Held.BuildFile(first, last, bytes);
        return bytes;
    }

    void Taps(int key, int n)
    {
        for (int i = 0; i < n; i++)
            Tap(key);
    }
};

TEST_F(TssavereplayTest, SlotsAreNamedByTheCharacterOrTwoPlayersAndShowTheirDates)
{
    // The content is no replay, yet the slot must still show its date. Both files stay for all
    // cases, so a date may appear only under the matching name.
    UserFile("rula_3.dat", "x");
    UserFile("2Players_0.dat", "x");
    struct TCase {
        uint8_t Characters, Players;
        const char* Base;
        int32_t Dated;
    };
    const TCase cases[] = {
        {0x02, 1, "rula", 3},
        {0x46, 1, "fip", -1},      // player 2's bits are not read
        {0x21, 2, "2Players", 0},
        {0x0F, 1, "kestra", -1},   // no such character: the first one's name
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Base);
        Record(Held, c.Characters, c.Players, 0, 0);
        Start();
        std::vector<std::string> want;
        for (int n = 0; n < 10; n++) {
            want.push_back(std::string(c.Base) + "_" + std::to_string(n) + ".dat");
            if (n == c.Dated)
                want.back() += std::string(" ") + StampText;
        }
        EXPECT_EQ(Screen->Menu->Captions, want);
    }
}

TEST_F(TssavereplayTest, AOneStageReplayIsSavedAtOnceOverTheSlot)
{
    Record(Held, 0x02, 1, 4, 4);
    UserFile("rula_1.dat", "old");
    Start();
    Settle();
    Tap(VK_DOWN);
    Keys.Press(VK_SHIFT);
    // The frame that reads the click, then six steps of 50 from 256 down to black.
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    Keys.Release(VK_SHIFT);
    EXPECT_EQ(Screen->StageMenuOpen, 0);
    // The old content must be gone completely, and without a question being asked first.
    EXPECT_EQ(Folder.Read("user/rula_1.dat"), Expected(4, 4));
}

TEST_F(TssavereplayTest, ASavedSlotMakesTheUserFolder)
{
    Record(Held, 0x00, 1, 0, 0);
    Start();
    Settle();
    // No user file was made beforehand, so the save has to create the folder. Up from slot 0 wraps
    // to slot 9.
    Tap(VK_UP);  // round to the last slot
    Keys.Press(VK_SHIFT);
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    EXPECT_EQ(Folder.Read("user/kestra_9.dat"), Expected(0, 0));
}

TEST_F(TssavereplayTest, SeveralStagesAskWhichToSave)
{
    struct TCase {
        int32_t Choice;
        uint8_t First, Last;
    };
    // A replay of stages 2 to 4.
    for (const TCase& c : {TCase{0, 1, 3}, TCase{2, 2, 2}, TCase{3, 3, 3}, TCase{1, 1, 1}}) {
        SCOPED_TRACE(c.Choice);
        // The previous case saved to this same slot, which would break the check below that
        // cancelling writes nothing.
        std::remove(Folder.File("user/sivo_2.dat").c_str());
        Record(Held, 0x03, 1, 1, 3);
        Start();
        Settle();
        Taps(VK_DOWN, 2);
        Tap(VK_SHIFT);
        // The click that opens the sub-menu must not also choose its first entry.
        ASSERT_EQ(Screen->StageMenuOpen, 1);
        EXPECT_EQ(Screen->StageMenu->Captions,
            (std::vector<std::string>{"ALL", "ONLY STAGE2", "ONLY STAGE3", "ONLY STAGE4"}));
        EXPECT_EQ(TextAt(150, 148), "ALL");
        EXPECT_EQ(TextAt(150, 208), "ONLY STAGE4");
        EXPECT_GE(World->TransitionStep, 0);

        // The keys now move the sub-menu; Cancel closes it and the screen stays.
        Tap(VK_DOWN);
        EXPECT_EQ(Screen->StageMenu->Cursor, 1);
        EXPECT_EQ(Screen->Menu->Cursor, 2);
        Tap(VK_CONTROL);
        EXPECT_EQ(Screen->StageMenuOpen, 0);
        EXPECT_GE(World->TransitionStep, 0);
        EXPECT_EQ(TextAt(150, 148), "");
        EXPECT_FALSE(Folder.Exists("user/sivo_2.dat"));

        Tap(VK_SHIFT);
        ASSERT_EQ(Screen->StageMenuOpen, 1);
        // The cursor was on 1 when the sub-menu closed. It must start at 0 again, as the taps
        // below count from there.
        EXPECT_EQ(Screen->StageMenu->Cursor, 0);
        Taps(VK_DOWN, c.Choice);
        Keys.Press(VK_SHIFT);
        EXPECT_EQ(Answer(), std::make_pair(-1, 7));
        Keys.Release(VK_SHIFT);
        EXPECT_EQ(Folder.Read("user/sivo_2.dat"), Expected(c.First, c.Last));
    }
}

TEST_F(TssavereplayTest, CancelLeavesWithoutSaving)
{
    Record(Held, 0x02, 1, 0, 2);
    Start();
    Settle();
    Keys.Press(VK_CONTROL);
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    // Opening the screen and cancelling must not even create the folder.
    EXPECT_FALSE(Folder.Exists("user"));
}

TEST_F(TssavereplayTest, AnUnwritableFolderLeavesTheSameWay)
{
    // "user" is a file here, so no slot can be written into it.
    Folder.Write("user", "in the way");
    Record(Held, 0x02, 1, 0, 0);
    Start();
    Settle();
    Keys.Press(VK_SHIFT);
    // A failed write gives the same answer after the same fade as a successful one, and the file
    // in the way keeps its content.
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    EXPECT_EQ(Folder.Read("user"), "in the way");
}

} // namespace
