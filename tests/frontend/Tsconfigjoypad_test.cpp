/*
 * Runs the joystick setup screen on fake joysticks and checks how presses change button masks and
 * where the masks end up. The screen edits its own copy, Config, which reaches the player's reader
 * only through APPLY; CANCEL leaves the reader as it was. Start opens the screen for one player,
 * Press toggles buttons on the row under the cursor, and Decide activates one of the lower rows
 * and waits for the answer. In most tests each player has a separate joystick, while one test puts
 * both readers on the same one.
 */
#include "frontend/Tsconfigjoypad.h"

#include "frontend/Menuscreen.h"
#include "frontend/Menutable.h"
#include "frontend/Tskeyconfig.h"
#include "platform/Keycodes.h"
#include "support/Codefont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// Button n (from 1) as the joystick reports it.
uint32_t Button(int n) { return 1u << (n - 1); }

class TsconfigjoypadTest : public TMenuScreenTest {
protected:
    TsconfigjoypadTest()
    {
        Folder.Write("font.bmp", CodeFontBmp());
        FontFile = Folder.File("font.bmp");
    }
    void SetUp() override
    {
        TMenuScreenTest::SetUp();
        Keys.Joysticks[0].Attached = true;
        Keys.Joysticks[1].Attached = true;
        // The base SetUp ran Init before the joysticks were attached, so it runs again for the
        // reader to take joystick 0.
        Reader->Init(0);
        Reader2.Init(1);
        KeyInput2 = &Reader2;
        ASSERT_EQ(Reader->JoystickId, 0);
        ASSERT_EQ(Reader2.JoystickId, 1);
    }
    void TearDown() override
    {
        Screen.reset();
        KeyInput2 = nullptr;
        TMenuScreenTest::TearDown();
    }

    void Start(int32_t player)
    {
        Screen.reset(new TSConfigJoyPad);
        Screen->Init(player);
        for (int i = 0; i < 8; i++)
            ASSERT_EQ(Run(), 0);
    }
    int32_t Run() { return Screen->Run(&Window); }
    // One frame with the buttons of the player's joystick newly down, then let go.
    int32_t Press(uint32_t buttons, uint32_t y = 32768)
    {
        // The joystick is found through the reader, not the player number, because both readers
        // may be on joystick 0.
        TFakeInput::TFakeJoystick& stick = Keys.Joysticks[PlayerReader(Screen->Player)->JoystickId];
        stick.Position.Buttons = buttons;
        stick.Position.Y = y;
        const int32_t result = Run();
        stick.Position.Buttons = 0;
        stick.Position.Y = 32768;
        // This extra update lets the reader see the buttons up without running a frame of the
        // screen, so the next Press counts as newly down again.
        PlayerReader(Screen->Player)->Update();
        return result;
    }
    // Decides the row with button 1, the Click of both readers.
    std::pair<int32_t, int> Decide(int32_t row)
    {
        // Setting the cursor directly avoids moving through the rows. The frame of the press must
        // itself answer 0; n counts the frames after it, and {0, 20} means that the screen stayed
        // open.
        Screen->Menu->Cursor = row;
        EXPECT_EQ(Press(Button(1)), 0);
        for (int n = 1; n <= 20; n++) {
            const int32_t result = Run();
            if (result != 0)
                return {result, n};
        }
        return {0, 20};
    }
    // The row number is the offset from kcJoyShot, so the rows and the mask entries must keep the
    // same order. This reads the screen's copy, not the reader.
    int32_t Mask(int32_t row) const { return Screen->Config[kcJoyShot + row]; }
    std::string TextAt(int32_t x, int32_t y)
    {
        return ReadCodeText([this](int32_t px, int32_t py) { return FramePixel(px, py) == 0xFFFF; }, x, y);
    }

    TKeyInputEx Reader2;
    std::unique_ptr<TSConfigJoyPad> Screen;
};

TEST(TsconfigjoypadText, MasksListTheirButtonsFromOne)
{
    // Bit n - 1 stands for button n: 132 is 4 + 128, which gives buttons 3 and 8. Bits above the
    // twelfth button are ignored, so 0x1801 lists only 1 and 12.
    const std::pair<int32_t, const char*> cases[] = {{0, ""}, {1, "BUTTON 1"}, {132, "BUTTON 3,8"},
        {5, "BUTTON 1,3"}, {0x800, "BUTTON 12"}, {0x1000, ""}, {0x1801, "BUTTON 1,12"}, {-1, "BUTTON 1,2,3,4,5,6,7,8,9,10,11,12"}};
    for (const auto& c : cases)
        EXPECT_EQ(TSConfigJoyPad::MaskText(c.first), c.second) << c.first;
}

TEST_F(TsconfigjoypadTest, EachPressTogglesAButtonButNeverEmptiesTheMask)
{
    Reader->Config[kcJoyShot] = 1;
    Start(0);
    Screen->Menu->Cursor = jpShot;
    // Button 3 has the value 4, so the mask goes from 1 to 5, and button 1 then takes it to 4.
    // Removing button 3 as well would leave 0, so that press is refused. Buttons 1 and 3 together
    // turn 4 into 1.
    ASSERT_EQ(Press(Button(3)), 0);
    EXPECT_EQ(Mask(jpShot), 5);
    ASSERT_EQ(Press(Button(1)), 0);
    EXPECT_EQ(Mask(jpShot), 4);
    ASSERT_EQ(Press(Button(3)), 0);
    EXPECT_EQ(Mask(jpShot), 4);
    ASSERT_EQ(Press(Button(1) | Button(3)), 0);
    EXPECT_EQ(Mask(jpShot), 1);
    EXPECT_EQ(Reader->Config[kcJoyShot], 1) << "the reader waits for APPLY";

    // A button pressed as the stick moves counts as moving only.
    const int32_t charge = Mask(jpCharge);
    ASSERT_EQ(Press(Button(5), 65535), 0);
    EXPECT_EQ(Screen->Menu->Cursor, jpCharge);
    EXPECT_EQ(Mask(jpShot), 1);
    EXPECT_EQ(Mask(jpCharge), charge);

    // Not on the rows below.
    Screen->Menu->Cursor = jpDefault;
    ASSERT_EQ(Press(Button(5)), 0);
    // The shot mask is back at its starting value 1 by now, so the copy equals the reader's Config
    // unless this press changed something.
    EXPECT_EQ(std::memcmp(Screen->Config, Reader->Config, sizeof(Screen->Config)), 0);
}

TEST_F(TsconfigjoypadTest, ApplyWritesTheCopyCancelDropsItDefaultResetsTheMasks)
{
    for (int32_t player : {0, 1}) {
        SCOPED_TRACE("player " + std::to_string(player + 1));
        TKeyInputEx& reader = player == 0 ? *Reader : Reader2;
        TKeyInputEx& other = player == 0 ? Reader2 : *Reader;
        // The five rows start at the third entry: Shot 16, Charge 32, then 64, 128 and 512. Click
        // and Cancel are among the other entries and start out different from Shot and Charge, so
        // that following them shows.
        const int32_t masks[kcKeyUp] = {1, 2, 16, 32, 64, 128, 512, 16};
        std::memcpy(reader.Config, masks, sizeof(masks));
        // The snapshot is taken in each round, because the first round has already changed player
        // 1's reader.
        int32_t untouched[KeyConfigCount];
        std::memcpy(untouched, other.Config, sizeof(untouched));

        Start(player);
        // DEFAULT only refills the copy and keeps the screen open, so all 20 frames pass without
        // an answer.
        ASSERT_EQ(Decide(jpDefault), std::make_pair(0, 20));
        const int32_t defaults[] = {1, 2, 8, 132, 256};
        for (int32_t row = 0; row < 5; row++)
            EXPECT_EQ(Mask(row), defaults[row]) << row;
        EXPECT_EQ(Decide(jpCancel), std::make_pair(-1, 6));
        EXPECT_EQ(std::memcmp(reader.Config, masks, sizeof(masks)), 0);

        Start(player);
        Screen->Menu->Cursor = jpCharge;
        ASSERT_EQ(Press(Button(4)), 0);
        EXPECT_EQ(Decide(jpApply), std::make_pair(-1, 6));
        // Button 4 has the value 8 and is added to the 32 already there, which gives 40.
        EXPECT_EQ(reader.Config[kcJoyCharge], 32 | 8);
        EXPECT_EQ(reader.Config[kcJoyCancel], 32 | 8) << "Cancel follows Charge";
        EXPECT_EQ(reader.Config[kcJoyClick], 16) << "Click follows Shot";
        EXPECT_EQ(reader.Config[kcJoyShot], 16);
        EXPECT_EQ(std::memcmp(other.Config, untouched, sizeof(untouched)), 0) << "another joystick";
    }
}

TEST_F(TsconfigjoypadTest, ASharedJoystickSharesTheButtonsButNotTheKeys)
{
    // Without a second joystick, Init puts player 2's reader on joystick 0 too.
    Keys.Joysticks[1].Attached = false;
    Reader2.Init(1);
    ASSERT_EQ(Reader2.JoystickId, 0);
    Reader2.Config[kcKeyShot] = 'Q';
    Reader->Config[kcKeyShot] = 'A';
    Reader2.Config[kcJoyPause] = 256;

    Start(1);
    Screen->Menu->Cursor = jpPause;
    // Player 2's screen reads player 2's reader: both are on joystick 0.
    ASSERT_EQ(Press(Button(2)), 0);
    EXPECT_EQ(Decide(jpApply).first, -1);
    // Button 2 adds 2 to player 2's 256. Player 1's reader gets the same 258, since both read one
    // joystick, but each keeps its own keys.
    EXPECT_EQ(Reader2.Config[kcJoyPause], 258);
    EXPECT_EQ(Reader->Config[kcJoyPause], 258);
    EXPECT_EQ(Reader->Config[kcJoyClick], Reader2.Config[kcJoyClick]);
    EXPECT_EQ(Reader->Config[kcKeyShot], 'A');
    EXPECT_EQ(Reader2.Config[kcKeyShot], 'Q');
}

TEST_F(TsconfigjoypadTest, RowsAndMasksAreDrawnOnTheirLines)
{
    // The first two entries have no row on this screen; 132 is SHOT and the next four follow in
    // row order. The 0 must be drawn as no text at all.
    const int32_t masks[kcKeyUp] = {1, 2, 132, 0, 5, 2048, 256, 16};
    std::memcpy(Reader->Config, masks, sizeof(masks));
    Start(0);
    // Rows at 80 + 20i, DEFAULT 200, APPLY 240, CANCEL 260.
    const std::pair<int32_t, const char*> rows[] = {{80, "SHOT"}, {100, "FAIRY (CHARGE)"}, {120, "FAIRY (CRYSTAL)"},
        {140, "FAIRY (DISGUISE)"}, {160, "PAUSE"}, {200, "DEFAULT"}, {240, "APPLY"}, {260, "CANCEL"}};
    for (const auto& row : rows)
        EXPECT_EQ(TextAt(100, row.first), row.second);
    EXPECT_EQ(TextAt(300, 80), "BUTTON 3,8");
    EXPECT_EQ(TextAt(300, 100), "");
    EXPECT_EQ(TextAt(300, 120), "BUTTON 1,3");
    EXPECT_EQ(TextAt(300, 140), "BUTTON 12");
    EXPECT_EQ(TextAt(300, 160), "BUTTON 9");
}

} // namespace
