/*
 * Checks the options screen by the number it returns on leaving and by the settings it writes to
 * World. That number combines what changed since the screen opened with the screen to go to next.
 * Graphic detail reaches World at once, while language and key buffer wait until the screen is
 * left. The tests mostly set Menu->Chosen and Menu->Cursor directly after Settle, then tap one key
 * and let Answer run the closing fade.
 */
#include "frontend/Tsoption.h"

#include "frontend/Menuscreen.h"
#include "frontend/Menutable.h"
#include "music/Musicobj.h"
#include "platform/Keycodes.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands in for the music player: each call reports success and does nothing, so the tests only
// need to set Device.
class TQuietMusic : public TMusicObj {
public:
    bool Init(const std::string&) override { return true; }
    bool Play(int32_t) override { return true; }
    bool Stop() override { return true; }
    void Halt() override {}
};

class TsoptionTest : public TMenuScreenOf<TSOption> {
protected:
    void SetUp() override
    {
        TMenuScreenOf::SetUp();
        Reader2.Init(1);
        KeyInput2 = &Reader2;
        // The rows open on these settings, so difficulty 1 and MIDI are what later choices are
        // compared with.
        Music.Device = mdMidi;
        MusicObj = &Music;
        World->Difficulty = 1;
        World->BG = 0;
    }
    void TearDown() override
    {
        // The screen is destroyed before the globals it may use are cleared, and these are cleared
        // because they point at members of the fixture.
        Screen.reset();
        MusicObj = nullptr;
        KeyInput2 = nullptr;
        TMenuScreenOf::TearDown();
    }

    // One frame with key newly pressed, then released.
    int32_t Tap(int key)
    {
        Keys.Press(key);
        const int32_t result = Run();
        Keys.Release(key);
        // The reader sees the key let go, so the next tap is a new press.
        KeyInput1->Update();
        return result;
    }

    TKeyInputEx Reader2;
    TQuietMusic Music;
};

TEST_F(TsoptionTest, TheResultWordTellsWhatChangedAndWhereToGo)
{
    struct TCase {
        const char* Name;
        int32_t Difficulty, Bgm;  // chosen before leaving
        int32_t Row;
        int Key;                  // VK_SHIFT decides, VK_CONTROL cancels
        int32_t Result;
    };
    // 0x200 is present in each result. Expert adds 0x18 and easy 0x08, CD adds 0x04 and WM player
    // 0x06, and the keyboard and joypad screens add 0x20 or 0x40 plus the player's index. Keyboard
    // 2 with expert and CD is therefore 0x23D. Cancel drops the destination but keeps the changes,
    // as 0x204 shows.
    const TCase cases[] = {
        {"nothing, cancelled", 1, 0, orDifficulty, VK_CONTROL, 0x200},
        {"expert, exit", 2, 0, orExit, VK_SHIFT, 0x200 | 0x18},
        {"easy, exit", 0, 0, orExit, VK_SHIFT, 0x200 | 0x08},
        {"cd, cancelled", 1, 1, orBgm, VK_CONTROL, 0x204},
        {"wm player, exit", 1, 2, orExit, VK_SHIFT, 0x206},
        {"keyboard 1", 1, 0, orKeyboard1, VK_SHIFT, 0x220},
        {"keyboard 2", 1, 0, orKeyboard2, VK_SHIFT, 0x221},
        {"keyboard 2 with expert and cd", 2, 1, orKeyboard2, VK_SHIFT, 0x221 | 0x18 | 0x04},
        {"keyboard 1, cancelled", 1, 0, orKeyboard1, VK_CONTROL, 0x200},
        {"joypad 1", 1, 0, orJoyPad1, VK_SHIFT, 0x240},
        {"joypad 2", 1, 0, orJoyPad2, VK_SHIFT, 0x241},
    };
    // Without these ids the joypad rows would be disabled and could not be decided.
    Reader->JoystickId = 0;
    Reader2.JoystickId = 1;
    // The cases share World and Music without resetting them. This works because difficulty and
    // music are only reported in the result: had the easy case stored its 0, the next one would
    // report a change.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        Settle();
        Screen->Menu->Chosen[orDifficulty] = c.Difficulty;
        Screen->Menu->Chosen[orBgm] = c.Bgm;
        Screen->Menu->Cursor = c.Row;
        ASSERT_EQ(Tap(c.Key), 0);
        EXPECT_EQ(Answer(), std::make_pair(c.Result, 6));
    }

    // Compared with the settings the screen opened with, not with the defaults.
    World->Difficulty = 2;
    Music.Device = mdCd;
    Start();
    EXPECT_EQ(Screen->Menu->Chosen[orDifficulty], 2);
    EXPECT_EQ(Screen->Menu->Chosen[orBgm], 1);
    Settle();
    // Expert and CD differ from the usual start values, yet the result has no change bits, because
    // the screen opened with them.
    ASSERT_EQ(Tap(VK_CONTROL), 0);
    EXPECT_EQ(Answer().first, 0x200);
}

TEST_F(TsoptionTest, ChoicesChangeWithLeftAndRightOnlyAndAClickThereStays)
{
    Start();
    Settle();
    Screen->Menu->Cursor = orDifficulty;
    // The three choices wrap both ways: Right goes from 1 to 2 and then to 0, and Left goes back
    // to 2.
    ASSERT_EQ(Tap(VK_RIGHT), 0);
    EXPECT_EQ(Screen->Menu->Chosen[orDifficulty], 2);
    ASSERT_EQ(Tap(VK_RIGHT), 0);
    EXPECT_EQ(Screen->Menu->Chosen[orDifficulty], 0);
    ASSERT_EQ(Tap(VK_LEFT), 0);
    EXPECT_EQ(Screen->Menu->Chosen[orDifficulty], 2);

    // A click on a choice row is heard but neither changes the choice nor leaves, so Answer gives
    // up after its twenty frames.
    const int clicks = Plays(ClickSound);
    EXPECT_EQ(Tap(VK_SHIFT), 0);
    EXPECT_EQ(Plays(ClickSound), clicks + 1);
    EXPECT_EQ(Screen->Menu->Chosen[orDifficulty], 2);
    EXPECT_EQ(Answer(), std::make_pair(0, 20));

    // Back to normal before leaving: nothing to switch.
    ASSERT_EQ(Tap(VK_LEFT), 0);
    Screen->Menu->Cursor = orExit;
    ASSERT_EQ(Tap(VK_SHIFT), 0);
    EXPECT_EQ(Answer().first, 0x200);
}

TEST_F(TsoptionTest, DetailAppliesAtOnceLanguageAndBufferWhenLeft)
{
    Start();
    Settle();
    Screen->Menu->Cursor = orGraphic;
    ASSERT_EQ(Tap(VK_RIGHT), 0);
    EXPECT_EQ(World->BG, 1);
    ASSERT_EQ(Tap(VK_RIGHT), 0);
    EXPECT_EQ(World->BG, 2);

    // Set directly, without the keys, and followed by one ordinary frame to show that running the
    // menu alone does not write them.
    Screen->Menu->Chosen[orLanguage] = 2;
    Screen->Menu->Chosen[orKeyBuffer] = 1;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(World->Language, 0) << "written only when the screen is left";
    ASSERT_EQ(Tap(VK_CONTROL), 0);
    EXPECT_EQ(Answer().first, 0x200);
    EXPECT_EQ(World->BG, 2);
    EXPECT_EQ(World->Language, 2);
    EXPECT_EQ(World->ShowBuffer, 1);

    // The rows open on the settings; values the wallpaper reads as full show as FULL, any
    // shown key buffer as SHOW.
    World->BG = 7;
    World->ShowBuffer = 3;
    World->Language = 1;
    Start();
    EXPECT_EQ(Screen->Menu->Chosen[orGraphic], 2);
    EXPECT_EQ(Screen->Menu->Chosen[orKeyBuffer], 1);
    EXPECT_EQ(Screen->Menu->Chosen[orLanguage], 1);
}

TEST_F(TsoptionTest, JoypadRowsNeedTheirOwnJoystick)
{
    struct TCase {
        int32_t Stick1, Stick2;
        bool Pad1, Pad2;
    };
    // Joypad 1 needs id 0 in player 1's reader and joypad 2 needs id 1 in player 2's. Having some
    // joystick is not enough: with the ids swapped, neither row is enabled.
    const TCase cases[] = {{NoJoystick, NoJoystick, false, false}, {0, 1, true, true}, {0, NoJoystick, true, false},
        {NoJoystick, 0, false, false}, {1, 0, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Stick1) + "/" + std::to_string(c.Stick2));
        Reader->JoystickId = c.Stick1;
        Reader2.JoystickId = c.Stick2;
        Start();
        EXPECT_EQ(Screen->Menu->Enabled[orJoyPad1], c.Pad1);
        EXPECT_EQ(Screen->Menu->Enabled[orJoyPad2], c.Pad2);
    }

    // Disabled: no decision, and the caption is not in the bitmap font.
    Reader->JoystickId = NoJoystick;
    Start();
    Settle();
    // A row's y is 100 + 20 times its index. The choice text starts at 270, between its arrows at
    // 250 and 410.
    EXPECT_EQ(TextAt(100, 100 + 20 * orKeyboard2), "CONFIG KEYBOARD 2");
    EXPECT_EQ(TextAt(100, 100 + 20 * orJoyPad1), "");
    EXPECT_EQ(TextAt(270, 100 + 20 * orBgm), "MIDI");
    EXPECT_EQ(TextAt(250, 100 + 20 * orBgm), "{");
    EXPECT_EQ(TextAt(410, 100 + 20 * orBgm), "|");
    Screen->Menu->Cursor = orJoyPad1;
    EXPECT_EQ(Tap(VK_SHIFT), 0);
    EXPECT_EQ(Answer(), std::make_pair(0, 20));
}

} // namespace
