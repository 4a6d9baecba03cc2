/*
 * Runs a title screen one frame at a time and checks its rows, its opening fade, its logo and the
 * number it answers with. The rows depend on the score, the held replay, the difficulty and the
 * network state, so a test sets these before the screen is built. A decision test then settles the
 * fade, places the cursor, clicks for one frame and runs on until an answer comes or the frames
 * run out. Fade and sprite checks read the shared World rather than the screen.
 */
#include "frontend/Tstitle.h"

#include "app/Unit1.h"
#include "frontend/Menuscreen.h"
#include "frontend/Menutable.h"
#include "platform/Keycodes.h"
#include "shell/Ddrawobj.h"
#include "shell/Hiscore.h"
#include "support/Netplay.h"
#include "world/Gameobj.h"
#include "world/Replay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TChoiceList = std::vector<std::string>;

// Score and Held belong to the fixture and reach the screen through the globals HiScore and
// Replay, so changing them changes what the next menu offers.
class TstitleTest : public TMenuScreenOf<TSTitle> {
protected:
    void SetUp() override
    {
        TMenuScreenOf::SetUp();
        HiScore = &Score;
        Replay = &Held;
        Held.HasData = 0;
    }
    void TearDown() override
    {
        // The screen goes first, while HiScore and Replay still point at live objects.
        Screen.reset();
        DPlay = nullptr;
        Replay = nullptr;
        HiScore = nullptr;
        TMenuScreenOf::TearDown();
    }

    // Stages count from 0 and both ends are included: (2, 4) is offered as STAGE 3 to STAGE 5.
    void HoldReplay(uint8_t first, uint8_t last)
    {
        Held.HasData = 1;
        Held.FirstStage = first;
        Held.LastStage = last;
    }

    // Builds a new screen on the same World, so a test can call it again after changing the score
    // or the replay.
    void Start(int32_t startChoice = 0)
    {
        Screen.reset(new TSTitle);
        Screen->Init(startChoice);
    }
    // Frames with nothing pressed until the fade from black has ended.
    void Settle()
    {
        TMenuScreenOf::Settle();
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(World->TransitionMode, 0);
    }
    // One frame with Click newly pressed, then released.
    int32_t Click()
    {
        Keys.Press(VK_SHIFT);
        // The key is down for just this frame. The release is not seen until the keys are next
        // read, which matters for a second click straight after.
        const int32_t result = Run();
        Keys.Release(VK_SHIFT);
        return result;
    }

    THiScore Score;
    TReplay Held;
};

TEST_F(TstitleTest, TheStartRowsOfferTheStagesReached)
{
    struct TCase {
        int32_t Highest;
        int8_t Difficulty;
        int32_t Offered;
    };
    // The list is empty when only stage 1 was reached, and is otherwise capped by difficulty: 7
    // gives six stages on difficulty 1 but five on 0.
    for (const TCase& c : {TCase{1, 1, 0}, TCase{3, 1, 3}, TCase{7, 1, 6}, TCase{7, 0, 5}, TCase{6, 2, 6}}) {
        SCOPED_TRACE(std::to_string(c.Highest) + " on difficulty " + std::to_string(c.Difficulty));
        Score.HighestStage = c.Highest;
        World->Difficulty = c.Difficulty;
        Start();
        TChoiceList want;
        for (int32_t s = 1; s <= c.Offered; s++)
            want.push_back("STAGE " + std::to_string(s));
        EXPECT_EQ(Screen->Menu->Choices[trOnePlayer], want);
        EXPECT_EQ(Screen->Menu->Choices[trTwoPlayers], want);
    }
}

TEST_F(TstitleTest, RowsAndWhatDisablesThem)
{
    const std::vector<std::string> captions = {"\xB1p start", "\xB2p start", "\xB2p network play", "replay",
        "load replay", "save replay", "ranking", "option", "exit"};
    Start();
    EXPECT_EQ(Screen->Menu->Captions, captions);
    // SetUp left no replay held, so "replay" and "save replay" are the two disabled rows.
    EXPECT_EQ(Screen->Menu->Enabled, (std::vector<bool>{true, true, true, false, true, false, true, true, true}));

    // A replay of stages 3 to 5.
    HoldReplay(2, 4);
    Start();
    EXPECT_EQ(Screen->Menu->Choices[trReplay], (TChoiceList{"STAGE 3", "STAGE 4", "STAGE 5"}));
    EXPECT_TRUE(Screen->Menu->Enabled[trReplay]);
    EXPECT_TRUE(Screen->Menu->Enabled[trSaveReplay]);
    // A replay of a single stage leaves nothing to choose, so its list is empty.
    HoldReplay(3, 3);
    Start();
    EXPECT_TRUE(Screen->Menu->Choices[trReplay].empty());

    // Networked: only network play, option, exit and saving the replay held remain.
    Score.HighestStage = 7;
    HoldReplay(0, 2);
    // Rebuilds the rows in place as networked, without a session. The score of 7 would otherwise
    // fill both start rows, so their empty lists come from the flag.
    Screen->BuildMenu(0, true);
    EXPECT_EQ(Screen->Menu->Captions[trOnePlayer], "1p start");
    EXPECT_EQ(Screen->Menu->Captions[trTwoPlayers], "2p start");
    EXPECT_TRUE(Screen->Menu->Choices[trOnePlayer].empty());
    EXPECT_TRUE(Screen->Menu->Choices[trTwoPlayers].empty());
    EXPECT_EQ(Screen->Menu->Enabled, (std::vector<bool>{false, false, true, false, false, true, false, true, true}));
}

TEST_F(TstitleTest, BackFromANetworkGameTheSessionsRowsAreRefused)
{
    TTestSession session;
    std::unique_ptr<TDPlayObj> play = ConnectedPlay(session, false);
    // DPlay only borrows the object; play keeps ownership.
    DPlay = play.get();
    Score.HighestStage = 7;
    HoldReplay(0, 2);
    Start();
    EXPECT_EQ(Screen->Menu->Captions[trOnePlayer], "1p start");
    EXPECT_EQ(Screen->Menu->Captions[trTwoPlayers], "2p start");
    EXPECT_TRUE(Screen->Menu->Choices[trOnePlayer].empty());
    EXPECT_EQ(Screen->Menu->Enabled, (std::vector<bool>{false, false, true, false, false, true, false, true, true}));

    // Each refused row only clicks: no fade, no answer.
    for (int32_t row : {trOnePlayer, trTwoPlayers, trReplay, trLoadReplay, trRanking}) {
        SCOPED_TRACE("row " + std::to_string(row));
        Start();
        Settle();
        Screen->Menu->Cursor = row;
        // The count carries over from earlier rows, so only the increase is compared.
        const int clicks = Plays(ClickSound);
        EXPECT_EQ(Click(), 0);
        EXPECT_EQ(Plays(ClickSound), clicks + 1);
        // No result after 20 frames; an accepted row answers by the sixth.
        EXPECT_EQ(Answer(), std::make_pair(0, 20));
        EXPECT_GE(World->TransitionStep, 0);
    }
}

TEST_F(TstitleTest, InitFadesInPreselectsTheStartAndPlacesTheLogo)
{
    Score.HighestStage = 7;
    Start(3);
    EXPECT_EQ(Screen->Menu->Chosen[trOnePlayer], 3);
    EXPECT_EQ(Screen->Menu->Chosen[trTwoPlayers], 3);
    EXPECT_EQ(World->TransitionMode, 1);
    EXPECT_EQ(World->TransitionLevel, 0);
    EXPECT_EQ(World->TransitionStep, 50);

    // The logo is a 512 x 192 drawing in group 6, centred at (256, 97).
    EXPECT_EQ(Display->SlotWidth(Screen->TplLogo.Image), 512);
    EXPECT_EQ(Display->SlotHeight(Screen->TplLogo.Image), 192);
    int32_t logos = 0;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        const TSpriteData& sprite = World->Sprites[i];
        if (sprite.DrawMode == 0)
            continue;
        logos++;
        EXPECT_EQ(World->SlotGroup[i], 6);
        // Positions are in 1/128 pixel, so 256 * 128 is x 256.
        EXPECT_EQ(sprite.X, 256 * 128);
        EXPECT_EQ(sprite.Y, 97 * 128);
        EXPECT_EQ(sprite.Image, Screen->TplLogo.Image);
        EXPECT_EQ(sprite.DrawMode, 2);
    }
    EXPECT_EQ(logos, 1);
    EXPECT_EQ(World->FreeCount(6), 2);

    // A start index the rows do not offer leaves the first stage.
    Start(6);
    EXPECT_EQ(Screen->Menu->Chosen[trOnePlayer], 0);
    Score.HighestStage = 1;
    // With only stage 1 reached the list is empty, so any index falls back to 0.
    Start(2);
    EXPECT_EQ(Screen->Menu->Chosen[trOnePlayer], 0);
}

TEST_F(TstitleTest, ADecisionFadesOutAndAnswersOnTheSixthFrame)
{
    struct TCase {
        int32_t Row, Chosen, Result;
    };
    Score.HighestStage = 7;
    HoldReplay(2, 4);
    // Rows with a list answer row base plus chosen index: two players at index 5 gives 20 + 5 =
    // 25. For the replay the index counts within its list, so 1 means stage 4 here and gives 31.
    // The other rows answer a single digit.
    const TCase cases[] = {{trOnePlayer, 0, 10}, {trOnePlayer, 4, 14}, {trTwoPlayers, 5, 25}, {trNetwork, 0, 2},
        {trReplay, 1, 31}, {trLoadReplay, 0, 4}, {trSaveReplay, 0, 5}, {trRanking, 0, 6}, {trOption, 0, 7}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.Row));
        Start();
        Settle();
        Screen->Menu->Cursor = c.Row;
        Screen->Menu->Chosen[size_t(c.Row)] = c.Chosen;
        // The deciding frame itself still returns 0; the result waits for the fade.
        ASSERT_EQ(Click(), 0);
        EXPECT_EQ(World->TransitionStep, -50);
        // Input is no longer read: the cursor stays where the decision was made.
        Keys.Press(VK_DOWN);
        EXPECT_EQ(Answer(), std::make_pair(c.Result, 6));
        Keys.Release(VK_DOWN);
        EXPECT_EQ(Screen->Menu->Cursor, c.Row);
    }

    // Decided while still fading in: out again from where the fade stood.
    Score.HighestStage = 1;
    // Settle is left out on purpose, so the level is still near 0 and one more frame closes the
    // fade, against six from fully open.
    Start();
    // The reader last saw the click above; it has to see it let go first.
    Reader->Update();
    ASSERT_EQ(Click(), 0);
    EXPECT_EQ(Answer(), std::make_pair(10, 1));
}

TEST_F(TstitleTest, ExitAnswersAtOnceAndDisabledRowsOnlyClick)
{
    Start();
    Settle();
    Screen->Menu->Cursor = trExit;
    // The result comes from the clicking frame itself, not through Answer.
    EXPECT_EQ(Click(), -1);
    EXPECT_GE(World->TransitionStep, 0) << "no fade before quitting";

    // Without a replay, "replay" can be chosen but not decided.
    Start();
    Settle();
    Screen->Menu->Cursor = trReplay;
    const int clicks = Plays(ClickSound);
    EXPECT_EQ(Click(), 0);
    EXPECT_EQ(Plays(ClickSound), clicks + 1);
    EXPECT_EQ(Answer(), std::make_pair(0, 20));
    EXPECT_GE(World->TransitionStep, 0);

    // The cursor moves from the keyboard, and wraps.
    Screen->Menu->Cursor = 0;
    Keys.Press(VK_UP);
    EXPECT_EQ(Run(), 0);
    Keys.Release(VK_UP);
    // Up from row 0 lands on the last row.
    EXPECT_EQ(Screen->Menu->Cursor, trExit);
}

// Compares only the function address in the table, so it needs no fixture and makes no screen.
TEST(TstitleMaker, TheTitleIsTheFirstScreen) { EXPECT_EQ(ScreenMakers[skTitle], &MakeTitle); }

} // namespace
