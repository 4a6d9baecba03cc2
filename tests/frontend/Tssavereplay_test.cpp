#include "Tssavereplay.h"

#include "Gameobj.h"
#include "Keyinputex.h"
#include "Menutable.h"
#include "Replay.h"
#include "frontend/Menuscreen.h"
#include "platform/Keycodes.h"
#include "support/Codefont.h"
#include "support/Currentfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

void Record(TReplay& r, uint8_t characters, uint8_t players, uint8_t first, uint8_t last)
{
    TReplayHeader header;
    header.Characters = characters;
    header.FirstStage = first;
    header.Players = players;
    TReplayStageRecord stage;
    r.BeginGame(header, stage);
    for (int32_t s = first; s <= last; s++) {
        if (s > first)
            r.NextStage(stage);
        for (int i = 0; i < 3 + s; i++) {
            TKeyBlock held, pressed;
            std::memset(&held, 0, sizeof(held));
            std::memset(&pressed, 0, sizeof(pressed));
            held.Button[s % 4] = 1;
            r.ProcessKeys(held, pressed);
        }
    }
}

// 2021-12-31 23:59:58 local time, as the slots write it.
const char* const StampText = "21/12/31 23:59:58";

time_t Stamp()
{
    struct tm local;
    std::memset(&local, 0, sizeof(local));
    local.tm_year = 2021 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
    local.tm_isdst = -1;
    return mktime(&local);
}

class TssavereplayTest : public TMenuScreenTest {
protected:
    TssavereplayTest()
    {
        Folder.Write("font.bmp", CodeFontBmp());
        FontFile = Folder.File("font.bmp");
    }
    void SetUp() override
    {
        TMenuScreenTest::SetUp();
        Here.reset(new TCurrentFolder(Folder.Path));
        ASSERT_TRUE(Here->Entered);
        Replay = &Held;
        World->BG = 0;
    }
    void TearDown() override
    {
        Screen.reset();
        Replay = nullptr;
        Here.reset();
        TMenuScreenTest::TearDown();
    }

    void UserFile(const std::string& name, const std::string& bytes)
    {
        mkdir(Folder.File("user").c_str(), 0755);
        Folder.Write("user/" + name, bytes);
        const struct utimbuf times = {Stamp(), Stamp()};
        utime(Folder.File("user/" + name).c_str(), &times);
    }
    std::string Expected(uint8_t first, uint8_t last) const
    {
        std::string bytes;
        Held.BuildFile(first, last, bytes);
        return bytes;
    }

    void Start()
    {
        Screen.reset(new TSSaveReplay);
        Screen->Init(0);
    }
    int32_t Run() { return Screen->Run(&Window); }
    void Settle()
    {
        for (int i = 0; i < 8; i++)
            ASSERT_EQ(Run(), 0);
    }
    void Tap(int key)
    {
        Keys.Press(key);
        ASSERT_EQ(Run(), 0);
        Keys.Release(key);
        ASSERT_EQ(Run(), 0);
    }
    void Taps(int key, int n)
    {
        for (int i = 0; i < n; i++)
            Tap(key);
    }
    std::pair<int32_t, int> Answer(int limit = 20)
    {
        for (int n = 1; n <= limit; n++) {
            const int32_t result = Run();
            if (result != 0)
                return {result, n};
        }
        return {0, limit};
    }
    std::string TextAt(int32_t x, int32_t y)
    {
        return ReadCodeText([this](int32_t px, int32_t py) { return FramePixel(px, py) == 0xFFFF; }, x, y);
    }

    std::unique_ptr<TCurrentFolder> Here;
    TReplay Held;
    std::unique_ptr<TSSaveReplay> Screen;
};

TEST_F(TssavereplayTest, SlotsAreNamedByTheCharacterOrTwoPlayersAndShowTheirDates)
{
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
    EXPECT_EQ(Folder.Read("user/rula_1.dat"), Expected(4, 4));
}

TEST_F(TssavereplayTest, ASavedSlotMakesTheUserFolder)
{
    Record(Held, 0x00, 1, 0, 0);
    Start();
    Settle();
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
        std::remove(Folder.File("user/sivo_2.dat").c_str());
        Record(Held, 0x03, 1, 1, 3);
        Start();
        Settle();
        Taps(VK_DOWN, 2);
        Tap(VK_SHIFT);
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
    EXPECT_EQ(Answer(), std::make_pair(-1, 7));
    EXPECT_EQ(Folder.Read("user"), "in the way");
}

} // namespace
