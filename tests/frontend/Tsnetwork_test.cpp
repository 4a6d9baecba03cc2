#include "frontend/Tsnetwork.h"

#include "app/Unit1.h"
#include "frontend/Menuscreen.h"
#include "frontend/Menutable.h"
#include "network/Dplayobj.h"
#include "platform/Keycodes.h"
#include "shell/Hiscore.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Level 256 closes to 0 in steps of 50.
const int FadeOutFrames = (256 + 49) / 50;

class TsnetworkTest : public TMenuScreenOf<TSNetwork> {
protected:
    void SetUp() override
    {
        TMenuScreenOf::SetUp();
        HiScore = &Score;
        DPlay = &Play;
        World->Difficulty = 1;
    }
    void TearDown() override
    {
        Screen.reset();
        DPlay = nullptr;
        HiScore = nullptr;
        TMenuScreenOf::TearDown();
    }

    void Start(int32_t choice = 0)
    {
        Screen.reset(new TSNetwork);
        Screen->Init(choice);
    }
    void Settle()
    {
        TMenuScreenOf::Settle();
        ASSERT_EQ(World->TransitionMode, 0);
    }
    // One frame with the keys newly pressed, then released and seen released.
    int32_t Tap(std::initializer_list<int> keys)
    {
        for (int key : keys)
            Keys.Press(key);
        const int32_t result = Run();
        for (int key : keys)
            Keys.Release(key);
        KeyInput1->Update();
        return result;
    }

    THiScore Score;
    // Never connected: the screen reads only whether it is active.
    TDPlayObj Play;
};

TEST_F(TsnetworkTest, TheCreateRowOffersTheStagesReached)
{
    struct TCase {
        int32_t Highest;
        int8_t Difficulty;
        int32_t Offered;
    };
    for (const TCase& c : {TCase{1, 1, 0}, TCase{2, 1, 2}, TCase{7, 1, 6}, TCase{7, 0, 5}, TCase{5, 0, 5},
             TCase{6, 2, 6}}) {
        SCOPED_TRACE(std::to_string(c.Highest) + " on difficulty " + std::to_string(c.Difficulty));
        Score.HighestStage = c.Highest;
        World->Difficulty = c.Difficulty;
        Start();
        std::vector<std::string> want;
        for (int32_t s = 1; s <= c.Offered; s++)
            want.push_back("STAGE " + std::to_string(s));
        EXPECT_EQ(Screen->Menu->Choices[nrCreate], want);
        EXPECT_TRUE(Screen->Menu->Choices[nrLink].empty());
    }

    Score.HighestStage = 7;
    Start(4);
    EXPECT_EQ(Screen->Menu->Chosen[nrCreate], 4);
}

TEST_F(TsnetworkTest, LinkingIsOfferedOnlyWithoutASession)
{
    const std::vector<std::string> captions = {"create new session", "link to session"};
    struct TCase {
        bool HasObject;
        bool Active;
        bool LinkEnabled;
    };
    for (const TCase& c : {TCase{false, false, true}, TCase{true, false, true}, TCase{true, true, false}}) {
        SCOPED_TRACE(std::string(c.HasObject ? "session object" : "no session object") + (c.Active ? ", active" : ""));
        Play.Active = c.Active;
        DPlay = c.HasObject ? &Play : nullptr;
        Start();
        EXPECT_EQ(Screen->Menu->Captions, captions);
        EXPECT_EQ(Screen->Menu->Enabled, (std::vector<bool>{true, c.LinkEnabled}));
    }
}

TEST_F(TsnetworkTest, ADecisionAnswersOnceTheFadeOutHasEnded)
{
    struct TCase {
        const char* Name;
        int32_t Highest;
        int32_t Row;
        int32_t Chosen;
        int Key;
        int32_t Result;
    };
    const TCase cases[] = {
        {"host from a new installation", 1, nrCreate, 0, VK_SHIFT, 10},
        {"host from stage 5", 7, nrCreate, 4, VK_SHIFT, 14},
        {"join", 7, nrLink, 0, VK_SHIFT, 1},
        {"cancel on the create row", 7, nrCreate, 3, VK_CONTROL, -1},
        {"cancel on the link row", 1, nrLink, 0, VK_CONTROL, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Score.HighestStage = c.Highest;
        // Left over from an earlier screen: the lobby starts from no result.
        World->Result = 1;
        Start();
        ASSERT_NO_FATAL_FAILURE(Settle());
        Screen->Menu->Cursor = c.Row;
        Screen->Menu->Chosen[size_t(c.Row)] = c.Chosen;
        ASSERT_EQ(Tap({c.Key}), 0);
        EXPECT_EQ(World->TransitionStep, -50);
        EXPECT_EQ(Answer(), std::make_pair(c.Result, FadeOutFrames));
    }
}

TEST_F(TsnetworkTest, AClickCountsOnTheRowTheCursorEndsOn)
{
    Play.Active = true;
    Score.HighestStage = 7;

    // On the disabled row nothing happens; a Cancel in the same frame still leaves.
    Start();
    ASSERT_NO_FATAL_FAILURE(Settle());
    Screen->Menu->Cursor = nrLink;
    EXPECT_EQ(Tap({VK_SHIFT}), 0);
    EXPECT_EQ(Answer(), std::make_pair(0, 20));
    EXPECT_GE(World->TransitionStep, 0);
    EXPECT_EQ(Tap({VK_SHIFT, VK_CONTROL}), 0);
    EXPECT_EQ(Answer(), std::make_pair(-1, FadeOutFrames));

    // The cursor moves first: a click that comes with Down lands on the disabled row...
    Start();
    ASSERT_NO_FATAL_FAILURE(Settle());
    Screen->Menu->Cursor = nrCreate;
    EXPECT_EQ(Tap({VK_DOWN, VK_SHIFT}), 0);
    EXPECT_EQ(Screen->Menu->Cursor, nrLink);
    EXPECT_GE(World->TransitionStep, 0);

    // ... and one that comes with Up leaves it for the create row.
    EXPECT_EQ(Tap({VK_UP, VK_SHIFT}), 0);
    EXPECT_EQ(Answer(), std::make_pair(10 + 0, FadeOutFrames));
}

TEST_F(TsnetworkTest, RowsAreDrawnWhereTheMenuPutsThem)
{
    Score.HighestStage = 7;
    Start(2);
    ASSERT_NO_FATAL_FAILURE(Settle());
    // Row i at y 215 + 20 i; the choice at 341 between the arrows at 321 and 433.
    EXPECT_EQ(TextAt(93, 215), "create new session");
    EXPECT_EQ(TextAt(93, 235), "link to session");
    EXPECT_EQ(TextAt(341, 215), "STAGE 3");
    EXPECT_EQ(TextAt(321, 215), "{");
    EXPECT_EQ(TextAt(433, 215), "|");
    EXPECT_EQ(TextAt(341, 235), "");

    // A disabled row is not written in the bitmap font.
    Play.Active = true;
    Start();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(TextAt(93, 235), "");
}

TEST(TsnetworkMaker, TheLobbyIsTheNetworkScreen) { EXPECT_EQ(ScreenMakers[skNetwork], &MakeNetwork); }

} // namespace
