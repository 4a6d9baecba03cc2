/*
 * Feeds hand-made SDL events to the input code and asks it, as the game would, which keys, mouse
 * buttons and joysticks are active. Events change a state that is shared by the whole process, so
 * the fixtures select the SDL source and clear or drain that state around each test. Keyboard and
 * mouse tests pass events straight to InputHandleSdlEvent. Joystick tests attach SDL's virtual
 * pads and use Pump to deliver the events SDL queues for them. Much of the checking is about
 * balance: presses and releases that overlap, repeat, arrive late or never arrive must not leave a
 * key stuck.
 */
#include "platform/Input.h"

#include "platform/Keycodes.h"

#include <gtest/gtest.h>
// The tests build without SDL's include folder: reach its headers through their parent.
#include <SDL2/SDL.h>

#include <climits>
#include <vector>

namespace {

// Codes Windows gives the sides of the modifiers and the mouse buttons.
enum : int { VkLButton = 1, VkRButton = 2, VkMButton = 4, VkLShift = 0xA0, VkRShift = 0xA1, VkLControl = 0xA2,
    VkRControl = 0xA3 };

// Looks at the down bit alone, so any other bits in the state cannot affect a test.
bool Down(int key) { return (PlatformAsyncKeyState(key) & KeyStateDown) != 0; }

// Fills in the scancode but no keycode, so the tests rest on the key's position and not on the
// keyboard layout. The scancode is an int to let tests pass numbers outside SDL's list.
void Key(int scancode, bool down, bool menuOpen = false, bool repeat = false)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = SDL_Scancode(scancode);
    InputHandleSdlEvent(event, menuOpen);
}

// SDL keeps the button in 8 bits, so 0 to 255 are the numbers a test can send.
void MouseButton(int button, bool down, bool menuOpen = false)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = Uint8(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    InputHandleSdlEvent(event, menuOpen);
}

// Carries only the relative movement; the absolute position stays 0.
void Motion(int32_t dx, int32_t dy, bool menuOpen = false)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    InputHandleSdlEvent(event, menuOpen);
}

// Doubles as the reset between tests, since losing the focus releases everything held and drops
// unread motion.
void FocusLost()
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    InputHandleSdlEvent(event, false);
}

// The SDL source, as the window feeds it, starting with nothing held.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source is chosen before the reset, so that the event below reaches the source the
        // test is going to use.
        SetInputSource(nullptr);
        FocusLost();
    }
    void TearDown() override { FocusLost(); }
};

TEST_F(InputTest, KeysAsVirtualKeyCodes)
{
    struct Case {
        int scancode;
        int key;
    };
    // Left Shift and right Control appear twice, once with the code both sides share and once with
    // the code of their own side. One key press has to set both.
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A'}, {SDL_SCANCODE_Z, 'Z'}, {SDL_SCANCODE_0, '0'}, {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_9, 105}, {SDL_SCANCODE_KP_DIVIDE, 111},
        {SDL_SCANCODE_UP, VK_UP}, {SDL_SCANCODE_LEFT, VK_LEFT}, {SDL_SCANCODE_SPACE, VK_SPACE},
        {SDL_SCANCODE_RETURN, VK_RETURN}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_F12, VK_F12},
        {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_RCTRL, VK_CONTROL},
        {SDL_SCANCODE_LSHIFT, VkLShift}, {SDL_SCANCODE_RCTRL, VkRControl},
    };
    for (const Case& c : cases) {
        // Checked before the press as well, so a key left down by an earlier row shows up here and
        // not as a false success.
        EXPECT_FALSE(Down(c.key)) << c.key;
        Key(c.scancode, true);
        EXPECT_TRUE(Down(c.key)) << c.key;
        Key(c.scancode, false);
        EXPECT_FALSE(Down(c.key)) << c.key;
    }
}

TEST_F(InputTest, KeysSharingACode)
{
    // Either Shift holds Shift; each side holds its own code.
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_RSHIFT, true);
    // The left key goes up while the right one is still held. Two presses less one release leave
    // one holder of VK_SHIFT, where a plain flag for each code would already read as up.
    Key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_TRUE(Down(VK_SHIFT));
    EXPECT_FALSE(Down(VkLShift));
    EXPECT_TRUE(Down(VkRShift));
    Key(SDL_SCANCODE_RSHIFT, false);
    EXPECT_FALSE(Down(VK_SHIFT));
    EXPECT_FALSE(Down(VkRShift));

    Key(SDL_SCANCODE_RCTRL, true);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_RCTRL, false);
    EXPECT_TRUE(Down(VK_CONTROL));
    EXPECT_TRUE(Down(VkLControl));
    Key(SDL_SCANCODE_LCTRL, false);
    EXPECT_FALSE(Down(VK_CONTROL));

    // Return and the keypad's Enter are both 13.
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_KP_ENTER, true);
    // The code 13 is held twice and released once, so it stays down until Return goes up as well.
    Key(SDL_SCANCODE_KP_ENTER, false);
    EXPECT_TRUE(Down(VK_RETURN));
    Key(SDL_SCANCODE_RETURN, false);
    EXPECT_FALSE(Down(VK_RETURN));

    // Auto-repeat and a second release do not unbalance the count.
    Key(SDL_SCANCODE_A, true);
    // If these repeats were counted, A would stand at 3 and the single release below would leave
    // it at 2, stuck down.
    Key(SDL_SCANCODE_A, true, false, true);
    Key(SDL_SCANCODE_A, true, false, true);
    Key(SDL_SCANCODE_A, false);
    EXPECT_FALSE(Down('A'));
    // If this extra release took the count to -1, the next press would bring it only to 0 and A
    // would read as up.
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_A, true);
    EXPECT_TRUE(Down('A'));
}

TEST_F(InputTest, NothingSticks)
{
    // Keys that go down in the open menu are the menu's; one held before it is released in it.
    Key(SDL_SCANCODE_D, true);
    Key(SDL_SCANCODE_S, true, true);
    EXPECT_FALSE(Down('S'));
    // The menu is open, yet this release has to be taken. Ignoring it along with the menu's key
    // presses would leave D down after the menu closes.
    Key(SDL_SCANCODE_D, false, true);
    EXPECT_FALSE(Down('D'));
    // The press of S was never counted, so its release has nothing to undo.
    Key(SDL_SCANCODE_S, false);

    // Releases made while another window has the keyboard never arrive.
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_X, true);
    MouseButton(SDL_BUTTON_LEFT, true);
    // Motion is collected before the focus goes, to show that it is thrown away and does not turn
    // the view on return.
    Motion(5, 5);
    FocusLost();
    EXPECT_FALSE(Down(VK_SHIFT));
    EXPECT_FALSE(Down(VkLShift));
    EXPECT_FALSE(Down('X'));
    EXPECT_FALSE(Down(VkLButton));
    TMouseReading mouse;
    PlatformReadMouse(mouse);
    EXPECT_EQ(mouse.DeltaX, 0);
    EXPECT_EQ(mouse.Buttons, 0u);
    // The late releases change nothing, and the keys work as before.
    Key(SDL_SCANCODE_LSHIFT, false);
    // Were the late release of the left Shift counted, this press would only bring the total back
    // to 0 and VK_SHIFT would read as up.
    Key(SDL_SCANCODE_RSHIFT, true);
    EXPECT_TRUE(Down(VK_SHIFT));
    Key(SDL_SCANCODE_RSHIFT, false);
    EXPECT_FALSE(Down(VK_SHIFT));
}

TEST_F(InputTest, CodesAndScancodesOutOfRange)
{
    // Valid codes run from 1 to 255. The values just outside and the extremes of int must give 0
    // and not index past a table.
    const int keys[] = {0, -1, 256, 1000, INT_MIN, INT_MAX};
    for (int key : keys)
        EXPECT_EQ(PlatformAsyncKeyState(key), 0) << key;
    // Past SDL's table but within what its scancode type can hold.
    const int scancodes[] = {0, SDL_NUM_SCANCODES, 1000, 1023};
    for (int scancode : scancodes) {
        Key(scancode, true);
        Key(scancode, false);
    }
    // Neither number is a button SDL names. They are never released here, so a wrongly accepted
    // one would still be down in the sweep below.
    MouseButton(0, true);
    MouseButton(255, true);
    // Sweeps all the codes, since a stray scancode or button could have landed on any of them.
    for (int key = 1; key < 256; key++)
        EXPECT_FALSE(Down(key)) << key;
}

TEST_F(InputTest, MouseMotionAndButtons)
{
    Motion(3, -2);
    Motion(4, 1);
    Motion(9, 9, true);
    TMouseReading mouse;
    // The first two motions add up: 3 + 4 = 7 and -2 + 1 = -1. The third came with the menu open
    // and is not counted.
    PlatformReadMouse(mouse);
    EXPECT_EQ(mouse.DeltaX, 7);
    EXPECT_EQ(mouse.DeltaY, -1);
    // Reading takes the motion away, so a second read without new events gives zero.
    PlatformReadMouse(mouse);
    EXPECT_EQ(mouse.DeltaX, 0);
    EXPECT_EQ(mouse.DeltaY, 0);

    struct Case {
        int button;
        uint32_t bit;
        int key;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, MouseButtonLeft, VkLButton},
        {SDL_BUTTON_RIGHT, MouseButtonRight, VkRButton},
        {SDL_BUTTON_MIDDLE, MouseButtonMiddle, VkMButton},
    };
    for (const Case& c : cases) {
        MouseButton(c.button, true);
        PlatformReadMouse(mouse);
        // Compared for equality, so no other button's bit may be set. The same press must also
        // show as a key code, as Windows reports mouse buttons that way.
        EXPECT_EQ(mouse.Buttons, c.bit) << c.button;
        EXPECT_TRUE(Down(c.key)) << c.button;
        MouseButton(c.button, false);
        PlatformReadMouse(mouse);
        EXPECT_EQ(mouse.Buttons, 0u) << c.button;
        EXPECT_FALSE(Down(c.key)) << c.button;
    }
    MouseButton(SDL_BUTTON_LEFT, true, true);
    PlatformReadMouse(mouse);
    EXPECT_EQ(mouse.Buttons, 0u);

    // Motion nobody reads piles up without running over.
    for (int i = 0; i < 4; i++)
        Motion(INT32_MAX, INT32_MIN);
    // A 32-bit sum that wrapped would end at -4 across and 0 down, failing both checks. Only the
    // signs are tested, which leaves the exact limit open.
    PlatformReadMouse(mouse);
    EXPECT_GT(mouse.DeltaX, 0);
    EXPECT_LT(mouse.DeltaY, 0);
}

// SDL's virtual joysticks behind the SDL source.
class InputJoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetInputSource(nullptr);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // Pads already connected announce themselves when the subsystem starts. Taking those
        // events now keeps them out of the test's own.
        Pump();
        // TearDown still runs after a skip, so the subsystem started above is shut down again.
        if (SDL_NumJoysticks() > 0)
            GTEST_SKIP() << "a joystick is connected: the ids below assume only the test's own";
    }

    void TearDown() override
    {
        // Detach shortens Pads, so removing the first until none is left visits them all. The Pump
        // after it lets the source learn of the removals while the subsystem is still running.
        while (!Pads.empty())
            Detach(0);
        Pump();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Hands the queued events to the source, as the window does.
    static void Pump()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            InputHandleSdlEvent(event, false);
    }

    // A new virtual pad; answers its place in Pads.
    size_t Attach(int axes, int buttons, int hats)
    {
        // The result is a place in SDL's current device list, which shifts as pads go. Only the
        // opened handle and the instance id stay tied to this pad.
        int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        EXPECT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* pad = SDL_JoystickOpen(device);
        EXPECT_NE(pad, nullptr) << SDL_GetError();
        Pads.push_back(pad);
        return Pads.size() - 1;
    }

    void Detach(size_t index)
    {
        // The instance id has to be read before the handle is closed. It then finds the pad again
        // in the device list, where its place may have changed. Later entries of Pads move down by
        // one.
        SDL_JoystickID instance = SDL_JoystickInstanceID(Pads[index]);
        SDL_JoystickClose(Pads[index]);
        Pads.erase(Pads.begin() + long(index));
        for (int device = 0; device < SDL_NumJoysticks(); device++) {
            if (SDL_JoystickGetDeviceInstanceID(device) == instance)
                SDL_JoystickDetachVirtual(device);
        }
    }

    static TJoystickPosition Position(int id)
    {
        // The fields start at 1, so an axis expected at 0 must really have been written.
        TJoystickPosition position = {1, 1, 1};
        EXPECT_TRUE(PlatformJoystickPosition(id, position)) << "joystick " << id;
        return position;
    }

    // Handles opened by Attach and closed by Detach, in order of attaching. The place in this list
    // is not the joystick id.
    std::vector<SDL_Joystick*> Pads;
};

TEST_F(InputJoystickTest, AxesButtonsAndHat)
{
    SDL_Joystick* pad = Pads[Attach(2, 10, 1)];
    // The source hears of a new pad only through SDL's queued event, so it needs this call before
    // the pad counts.
    Pump();
    EXPECT_EQ(PlatformJoystickCount(), 1);
    TJoystickCaps caps;
    ASSERT_TRUE(PlatformJoystickCaps(0, caps));
    EXPECT_EQ(caps.XMin, 0u);
    EXPECT_EQ(caps.XMax, 65535u);
    EXPECT_EQ(caps.YMin, 0u);
    EXPECT_EQ(caps.YMax, 65535u);
    EXPECT_EQ(caps.Buttons, 10u);

    struct AxisCase {
        int16_t value;
        uint32_t position;
    };
    // The position is the SDL value plus 32768: -32768 gives 0, -10924 gives 21844, and 32767
    // gives 65535. The centre is therefore 32768.
    const AxisCase axes[] = {{-32768, 0}, {-10924, 21844}, {-10923, 21845}, {0, 32768}, {32767, 65535}};
    for (const AxisCase& c : axes) {
        SDL_JoystickSetVirtualAxis(pad, 0, c.value);
        // Mirrors the value without leaving 16 bits: -32768 becomes 32767, where a plain change of
        // sign would give 32768 and not fit. The position on Y is then 65535 less that on X.
        SDL_JoystickSetVirtualAxis(pad, 1, int16_t(-c.value - 1));
        TJoystickPosition position = Position(0);
        EXPECT_EQ(position.X, c.position) << c.value;
        EXPECT_EQ(position.Y, 65535u - c.position) << c.value;
    }

    // Buttons 3 and 8 are the bits of 132.
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, 7, SDL_PRESSED);
    // SDL counts buttons from 0, and each index is its bit: 4 for index 2 and 128 for index 7.
    EXPECT_EQ(Position(0).Buttons, 132u);
    SDL_JoystickSetVirtualButton(pad, 2, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(pad, 7, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
    EXPECT_EQ(Position(0).Buttons, 1u);

    // The cross on the hat pushes the stick to its ends.
    SDL_JoystickSetVirtualAxis(pad, 0, 0);
    // Both axes are centred first, so any movement below comes from the hat alone.
    SDL_JoystickSetVirtualAxis(pad, 1, 0);
    struct HatCase {
        Uint8 hat;
        uint32_t x, y;
    };
    // Y grows downwards, so up gives 0 and down gives 65535. A diagonal moves both axes, and a
    // direction the hat does not press leaves its axis at the centre.
    const HatCase hats[] = {
        {SDL_HAT_LEFT, 0, 32768}, {SDL_HAT_RIGHTDOWN, 65535, 65535}, {SDL_HAT_UP, 32768, 0},
        {SDL_HAT_CENTERED, 32768, 32768},
    };
    for (const HatCase& c : hats) {
        SDL_JoystickSetVirtualHat(pad, 0, c.hat);
        TJoystickPosition position = Position(0);
        EXPECT_EQ(position.X, c.x) << int(c.hat);
        EXPECT_EQ(position.Y, c.y) << int(c.hat);
    }

    TJoystickPosition position;
    // One pad is attached, so id 1 is within range but free, while -1 and MaxJoysticks are just
    // outside it.
    EXPECT_FALSE(PlatformJoystickPosition(1, position));
    EXPECT_FALSE(PlatformJoystickPosition(-1, position));
    EXPECT_FALSE(PlatformJoystickPosition(MaxJoysticks, position));
    EXPECT_FALSE(PlatformJoystickCaps(INT_MAX, caps));
}

TEST_F(InputJoystickTest, PadsComeAndGo)
{
    SDL_Joystick* first = Pads[Attach(2, 4, 0)];
    SDL_Joystick* second = Pads[Attach(2, 4, 0)];
    Pump();
    EXPECT_EQ(PlatformJoystickCount(), 2);
    // Told apart by where their sticks stand; the ids follow SDL's order.
    SDL_JoystickSetVirtualAxis(first, 0, -32768);
    SDL_JoystickSetVirtualAxis(second, 0, 32767);
    EXPECT_EQ(Position(0).X, 0u);
    EXPECT_EQ(Position(1).X, 65535u);

    // A pad pulled out answers no more at once; the other keeps its id.
    Detach(0);
    TJoystickPosition position;
    // The removal event has not been delivered yet, but the closed pad must already be refused.
    EXPECT_FALSE(PlatformJoystickPosition(0, position));
    Pump();
    EXPECT_EQ(PlatformJoystickCount(), 1);
    EXPECT_FALSE(PlatformJoystickPosition(0, position));
    // The second pad is now first in SDL's list, yet it keeps id 1. Ids that followed the list
    // would swap players in the middle of a game.
    EXPECT_EQ(Position(1).X, 65535u);

    // One plugged in takes the free id. With no axes it stands in the centre; button 32 is the
    // last bit and further buttons are not reported.
    SDL_Joystick* third = Pads[Attach(0, 40, 0)];
    Pump();
    EXPECT_EQ(PlatformJoystickCount(), 2);
    TJoystickCaps caps;
    ASSERT_TRUE(PlatformJoystickCaps(0, caps));
    // The pad has 40 buttons, but the mask has 32 bits, so the reported count stops there.
    EXPECT_EQ(caps.Buttons, 32u);
    SDL_JoystickSetVirtualButton(third, 31, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(third, 35, SDL_PRESSED);
    position = Position(0);
    EXPECT_EQ(position.X, 32768u);
    EXPECT_EQ(position.Y, 32768u);
    // Index 31 is the top bit, 0x80000000. Index 35 must vanish and not wrap round to bit 3.
    EXPECT_EQ(position.Buttons, 0x80000000u);

    // Empties Pads within the test so that the count of zero can be checked; TearDown then finds
    // nothing left to detach.
    while (!Pads.empty())
        Detach(0);
    Pump();
    EXPECT_EQ(PlatformJoystickCount(), 0);
    EXPECT_FALSE(PlatformJoystickPosition(0, position));
    EXPECT_FALSE(PlatformJoystickPosition(1, position));
}

} // namespace
