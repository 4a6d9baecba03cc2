/*
 * Drives TKeyInputEx readers through a fake input source and checks which buttons they report as
 * held, newly pressed or repeating. A test sets up keys, joysticks or mouse motion on the fake,
 * calls Update, and then compares the reader's flags, packed into bit sets, with a table of cases.
 * Update is the step that samples the devices, so a change on the fake shows in a reader only
 * after the next one. The later tests send bindings through a settings file and back, including
 * values that are out of range or not numbers.
 */
#include "shell/Keyinputex.h"

#include "platform/Inifile.h"
#include "platform/Input.h"
#include "platform/Keycodes.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The shift is done on an unsigned 1, so a button index must stay below 32.
uint32_t Bit(int button) { return 1u << button; }

// Lets the mouse test look at motion apart from the buttons, which may still be down after the
// motion has been used up.
const uint32_t DirectionBits = Bit(kbUp) | Bit(kbDown) | Bit(kbLeft) | Bit(kbRight);

// The held buttons as bits, so that a case states everything that must and must not be down.
uint32_t HeldBits(const TKeyInputEx& reader)
{
    uint32_t bits = 0;
    for (int i = 0; i < KeyButtonCount; i++) {
        if (reader.Held[i])
            bits |= Bit(i);
    }
    return bits;
}

// Unlike Held, Pressed is set only in the update where a button goes down, so a second Update with
// the key still down must give 0 here.
uint32_t PressedBits(const TKeyInputEx& reader)
{
    uint32_t bits = 0;
    for (int i = 0; i < KeyButtonCount; i++) {
        if (reader.Pressed[i])
            bits |= Bit(i);
    }
    return bits;
}

// The input source is shared by all readers, so the fixture puts its own fake in place before each
// test. TearDown takes it out again while the fake still exists, because the members are destroyed
// only after TearDown; otherwise the source would be left pointing at a dead object.
class KeyinputexTest : public ::testing::Test {
protected:
    void SetUp() override { SetInputSource(&Input); }
    void TearDown() override { SetInputSource(nullptr); }

    // Both readers as the boot step makes them, with the settings of file (none by default).
    void Start(const std::string& file = "config.ini")
    {
        // Init already looks for joysticks, so a test has to attach them before it calls Start.
        // Init also sets the default bindings, which LoadConfig then keeps wherever the file gives
        // no usable value.
        Reader[0].Init(0);
        Reader[1].Init(1);
        Reader[0].LoadConfig(Folder.File(file));
        Reader[1].LoadConfig(Folder.File(file));
    }

    // Each reader compares with its own previous state, so both see the same key go down as a new
    // press, even though reader 0 is updated first.
    void UpdateBoth()
    {
        Reader[0].Update();
        Reader[1].Update();
    }

    // Declared before the readers, so it is destroyed after them.
    TFakeInput Input;
    TTempFolder Folder;
    TKeyInputEx Reader[2];
};

// The codes run clockwise from 1 for up to 8 for up and left, with odd numbers for the straight
// directions and 0 for none. When opposites are down together, up wins over down and right over
// left, so all four at once give up and right, which is 2.
TEST_F(KeyinputexTest, DirectionCodes)
{
    struct Case {
        uint8_t up, down, left, right;
        int code;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {1, 0, 0, 1, 2}, {0, 1, 0, 1, 4}, {0, 1, 1, 0, 6}, {1, 0, 1, 0, 8},
        {1, 0, 0, 0, 1}, {0, 0, 0, 1, 3}, {0, 1, 0, 0, 5}, {0, 0, 1, 0, 7},
        {1, 1, 0, 0, 1}, {0, 0, 1, 1, 3}, {1, 1, 1, 1, 2},
        // Any non-zero flag counts.
        {0, 0, 0, 255, 3},
    };
    for (const Case& c : cases) {
        // The flags are bytes and would be printed as characters without the casts.
        EXPECT_EQ(TKeyInputEx::DirectionCode(c.up, c.down, c.left, c.right), c.code)
            << int(c.up) << int(c.down) << int(c.left) << int(c.right);
    }
}

TEST_F(KeyinputexTest, DefaultBindingsWithoutSettingsFile)
{
    Start();
    struct Case {
        int key;
        uint32_t reader0;
        uint32_t reader1;
    };
    // One key may drive several buttons: the shot key also clicks, and charge, crystal and
    // disguise each also cancel.
    const uint32_t shot = Bit(kbShot) | Bit(kbClick);
    const uint32_t charge = Bit(kbCharge) | Bit(kbCancel);
    const Case cases[] = {
        {'A', shot, shot},
        {'S', charge, charge},
        {'Z', Bit(kbCrystal) | Bit(kbCancel), Bit(kbCrystal) | Bit(kbCancel)},
        {'X', Bit(kbDisguise) | Bit(kbCancel), Bit(kbDisguise) | Bit(kbCancel)},
        {'R', Bit(kbUp), Bit(kbUp)},
        {'V', Bit(kbDown), Bit(kbDown)},
        {'D', Bit(kbLeft), Bit(kbLeft)},
        {'G', Bit(kbRight), Bit(kbRight)},
        // The fixed keys and the keyboard Pause are player 1's alone.
        {VK_SHIFT, shot, 0},
        {VK_CONTROL, charge, 0},
        {VK_SPACE, Bit(kbPause), 0},
        {VK_UP, Bit(kbUp), 0},
        {VK_DOWN, Bit(kbDown), 0},
        {VK_LEFT, Bit(kbLeft), 0},
        {VK_RIGHT, Bit(kbRight), 0},
        {'Q', 0, 0},
        {VK_RETURN, 0, 0},
    };
    for (const Case& c : cases) {
        // Each key goes through three updates: going down gives held and pressed, staying down
        // gives held alone, and letting go gives nothing. The release also leaves the next key a
        // clean start.
        Input.Press(c.key);
        UpdateBoth();
        EXPECT_EQ(HeldBits(Reader[0]), c.reader0) << "key " << c.key;
        EXPECT_EQ(HeldBits(Reader[1]), c.reader1) << "key " << c.key;
        EXPECT_EQ(PressedBits(Reader[0]), c.reader0) << "key " << c.key;
        // Still down: no new press.
        UpdateBoth();
        EXPECT_EQ(HeldBits(Reader[0]), c.reader0) << "key " << c.key;
        EXPECT_EQ(PressedBits(Reader[0]), 0u) << "key " << c.key;
        EXPECT_EQ(PressedBits(Reader[1]), 0u) << "key " << c.key;
        Input.Release(c.key);
        UpdateBoth();
        EXPECT_EQ(HeldBits(Reader[0]) | HeldBits(Reader[1]), 0u) << "key " << c.key;
    }
    // With no joystick attached, reader 0 names the keyboard and reader 1 the mouse. Suspending
    // the mouse makes reader 1 fall back to its keyboard name.
    EXPECT_EQ(Reader[0].DeviceName(), "KEY BOARD 1");
    EXPECT_EQ(Reader[1].DeviceName(), "MOUSE");
    Reader[1].MouseSuspended = 1;
    EXPECT_EQ(Reader[1].DeviceName(), "KEY BOARD 2");
}

TEST_F(KeyinputexTest, RepeatOfAHeldDirection)
{
    Start();
    Input.Press(VK_DOWN);
    for (int call = 1; call <= 30; call++) {
        Reader[0].Update();
        TKeyBlock block;
        Reader[0].GetRepeat(block);
        // The first call reports the press itself. The first repeat comes 20 calls later, at 21,
        // and from there one comes every 4 calls: 25, 29.
        bool repeats = call == 1 || call == 21 || call == 25 || call == 29;
        EXPECT_EQ(block.Button[kbDown], repeats ? 1 : 0) << "call " << call;
    }

    // Letting go of every direction starts the count again, the call without one counting as
    // the first; a held button repeats with the direction.
    Input.Release(VK_DOWN);
    // This update and repeat call with nothing held are what restart the count, so they can't be
    // dropped from between the release and the next press.
    Reader[0].Update();
    TKeyBlock block;
    Reader[0].GetRepeat(block);
    Input.Press(VK_LEFT);
    Input.Press('A');
    for (int call = 1; call <= 24; call++) {
        Reader[0].Update();
        Reader[0].GetRepeat(block);
        // Call 1 is reported as a new press. The empty call before the loop was number one in the
        // count, so the repeats expected at 21 and 25 fall on loop calls 20 and 24.
        bool repeats = call == 1 || call == 20 || call == 24;
        EXPECT_EQ(block.Button[kbLeft], repeats ? 1 : 0) << "call " << call;
        EXPECT_EQ(block.Button[kbShot], repeats ? 1 : 0) << "call " << call;
    }
}

// Forty calls go well past the 21st, where a held direction would have repeated, so a lone shot
// button is shown to give its first press and nothing more.
TEST_F(KeyinputexTest, RepeatWithoutDirectionGivesOnlyNewPresses)
{
    Start();
    Input.Press('A');
    for (int call = 1; call <= 40; call++) {
        Reader[0].Update();
        TKeyBlock block;
        Reader[0].GetRepeat(block);
        EXPECT_EQ(block.Button[kbShot], call == 1 ? 1 : 0) << "call " << call;
    }
}

TEST_F(KeyinputexTest, OneJoystickServesBothReaders)
{
    Input.Joysticks[0].Attached = true;
    Start();
    // With only joystick 0 attached, reader 1 falls back to it instead of going without. The
    // device name shows the id plus one.
    EXPECT_EQ(Reader[0].JoystickId, 0);
    EXPECT_EQ(Reader[1].JoystickId, 0);
    EXPECT_EQ(Reader[0].DeviceName(), "PAD 1");
    EXPECT_EQ(Reader[1].DeviceName(), "PAD 1");

    // Thresholds are a third and two thirds of 0..65535: 21845 and 43690.
    struct Case {
        uint32_t x, y;
        uint32_t held;
    };
    // Both comparisons are strict: an axis exactly on a threshold still counts as centred, so
    // 21845 gives nothing while 21844 is left. Small y values are up and large ones down.
    const Case cases[] = {
        {32768, 32768, 0},
        {21844, 32768, Bit(kbLeft)}, {21845, 32768, 0}, {0, 32768, Bit(kbLeft)},
        {43690, 32768, 0}, {43691, 32768, Bit(kbRight)}, {65535, 32768, Bit(kbRight)},
        {32768, 21844, Bit(kbUp)}, {32768, 21845, 0},
        {32768, 43690, 0}, {32768, 43691, Bit(kbDown)},
        {0, 65535, Bit(kbLeft) | Bit(kbDown)},
    };
    for (const Case& c : cases) {
        Input.Joysticks[0].Position = {c.x, c.y, 0};
        UpdateBoth();
        EXPECT_EQ(HeldBits(Reader[0]), c.held) << c.x << "," << c.y;
        EXPECT_EQ(HeldBits(Reader[1]), c.held) << c.x << "," << c.y;
    }

    // One reader's joystick passed over to the other is player 1's no more.
    Reader[0].JoystickSuspended = 1;
    EXPECT_EQ(Reader[0].DeviceName(), "KEY BOARD 1");
    // Both axes are at their low end and all 32 buttons are down, so anything still read from the
    // suspended joystick would show in the held or raw bits.
    Input.Joysticks[0].Position = {0, 0, 0xFFFFFFFF};
    Reader[0].Update();
    EXPECT_EQ(HeldBits(Reader[0]), 0u);
    EXPECT_EQ(Reader[0].RawButtons, 0u);
}

TEST_F(KeyinputexTest, DefaultButtonMasks)
{
    Input.Joysticks[0].Attached = true;
    Start();
    struct Case {
        int button;   // from 1
        uint32_t held;
    };
    // The defaults are bit masks. Disguise is 132, that is 128 + 4, so buttons 8 and 3 both give
    // it, while buttons 6, 7, 10 and 32 are in no mask.
    const Case cases[] = {
        {1, Bit(kbClick) | Bit(kbShot)},
        {2, Bit(kbCancel) | Bit(kbCharge)},
        {3, Bit(kbDisguise)},
        {4, Bit(kbCrystal)},
        {5, Bit(kbExtra)},
        {6, 0},
        {7, 0},
        {8, Bit(kbDisguise)},
        {9, Bit(kbPause)},
        {10, 0},
        {32, 0},
    };
    for (const Case& c : cases) {
        // Buttons count from 1 but bits from 0, so button 9 is bit 8, value 256, which is the
        // default pause mask.
        uint32_t bit = 1u << (c.button - 1);
        Input.Joysticks[0].Position = {32768, 32768, bit};
        UpdateBoth();
        for (const TKeyInputEx& reader : Reader) {
            EXPECT_EQ(HeldBits(reader), c.held) << "button " << c.button;
            EXPECT_EQ(reader.JoyClickDown, c.button == 1 ? 1 : 0) << "button " << c.button;
            EXPECT_EQ(reader.RawButtons, bit) << "button " << c.button;
            EXPECT_EQ(reader.RawPressed, bit) << "button " << c.button;
        }
        Input.Joysticks[0].Position.Buttons = 0;
        UpdateBoth();
    }

    // Raw edges: only the bits that went down.
    Input.Joysticks[0].Position.Buttons = 1;
    Reader[0].Update();
    // Going from 1 to 3 keeps button 1 down and adds button 2. Only the added bit, 2, is a raw
    // press, and only cancel and charge are new.
    Input.Joysticks[0].Position.Buttons = 3;
    Reader[0].Update();
    EXPECT_EQ(Reader[0].RawButtons, 3u);
    EXPECT_EQ(Reader[0].RawPressed, 2u);
    EXPECT_EQ(PressedBits(Reader[0]), Bit(kbCancel) | Bit(kbCharge));
}

TEST_F(KeyinputexTest, TwoJoysticksOneEach)
{
    Input.Joysticks[0].Attached = true;
    Input.Joysticks[1].Attached = true;
    Start();
    EXPECT_EQ(Reader[0].DeviceName(), "PAD 1");
    EXPECT_EQ(Reader[1].DeviceName(), "PAD 2");
    // Only joystick 1 is moved, so a left in reader 0 would mean that it read the wrong device.
    Input.Joysticks[1].Position = {0, 32768, 0};
    UpdateBoth();
    EXPECT_EQ(HeldBits(Reader[0]), 0u);
    EXPECT_EQ(HeldBits(Reader[1]), Bit(kbLeft));
}

TEST_F(KeyinputexTest, DetectJoystick)
{
    Input.Joysticks[0].Attached = true;
    // Thresholds come from the width of the range alone.
    Input.Joysticks[0].Caps = {100, 400, 0, 90, 4};
    TKeyInputEx reader;
    EXPECT_EQ(reader.DetectJoystick(0), 0);
    EXPECT_EQ(reader.AxisThreshold[atXLow], 100);
    EXPECT_EQ(reader.AxisThreshold[atXHigh], 200);
    EXPECT_EQ(reader.AxisThreshold[atYLow], 30);
    EXPECT_EQ(reader.AxisThreshold[atYHigh], 60);
    // The widest range: two thirds of it would not fit 32 bits before the division.
    Input.Joysticks[0].Caps = {0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 4};
    EXPECT_EQ(reader.DetectJoystick(0), 0);
    EXPECT_EQ(uint32_t(reader.AxisThreshold[atXLow]), 0x55555555u);
    // Twice 0xFFFFFFFF is 0x1FFFFFFFE, and a third of that is 0xAAAAAAAA. This lies above
    // INT32_MAX, so the thresholds are compared as unsigned.
    EXPECT_EQ(uint32_t(reader.AxisThreshold[atXHigh]), 0xAAAAAAAAu);

    // Ids that are unattached, negative or far too large must all be turned down. Being attached
    // is not enough either: detection also fails when the capabilities or the position can't be
    // read.
    EXPECT_EQ(reader.DetectJoystick(1), NoJoystick);
    EXPECT_EQ(reader.DetectJoystick(-1), NoJoystick);
    EXPECT_EQ(reader.DetectJoystick(INT32_MAX), NoJoystick);
    Input.Joysticks[0].CapsFail = true;
    EXPECT_EQ(reader.DetectJoystick(0), NoJoystick);
    Input.Joysticks[0].CapsFail = false;
    Input.Joysticks[0].PositionFails = true;
    EXPECT_EQ(reader.DetectJoystick(0), NoJoystick);

    // A joystick that stops answering gives nothing, and the mouse is not read in its place.
    Input.Joysticks[0].PositionFails = false;
    Input.Joysticks[0].Caps = {0, 65535, 0, 65535, 4};
    Start();
    // The failure is set after Start, so the readers have already settled on joystick 0. The
    // keyboard goes on working, as R shows, but the moving mouse stays untouched.
    Input.Joysticks[0].PositionFails = true;
    Input.Mouse = {-5, 0, MouseButtonLeft};
    Input.Press('R');
    UpdateBoth();
    EXPECT_EQ(HeldBits(Reader[1]), Bit(kbUp));
    EXPECT_EQ(Input.MouseReads, 0);
}

TEST_F(KeyinputexTest, MouseOfPlayerTwo)
{
    Start();
    struct Case {
        int32_t dx, dy;
        uint32_t buttons;
        uint32_t held;
    };
    // One step of motion is enough for a direction, and its sign picks the side: negative x is
    // left and negative y is up. The left, right and middle buttons give what joystick buttons 1,
    // 2 and 3 give by default.
    const Case cases[] = {
        {0, 0, 0, 0},
        {-1, 0, 0, Bit(kbLeft)}, {7, 0, 0, Bit(kbRight)}, {0, -2, 0, Bit(kbUp)}, {0, 3, 0, Bit(kbDown)},
        {-4, 9, 0, Bit(kbLeft) | Bit(kbDown)},
        {0, 0, MouseButtonLeft, Bit(kbClick) | Bit(kbShot)},
        {0, 0, MouseButtonRight, Bit(kbCancel) | Bit(kbCharge)},
        {0, 0, MouseButtonMiddle, Bit(kbDisguise)},
    };
    for (const Case& c : cases) {
        Input.Mouse = {c.dx, c.dy, c.buttons};
        UpdateBoth();
        EXPECT_EQ(HeldBits(Reader[1]), c.held) << c.dx << "," << c.dy << " " << c.buttons;
        EXPECT_EQ(HeldBits(Reader[0]), 0u) << "player 1 never reads the mouse";
        // The motion was taken: a still mouse gives no direction next time.
        Reader[1].Update();
        EXPECT_EQ(HeldBits(Reader[1]) & DirectionBits, 0u);
    }

    // The count of reads is kept to show that a suspended mouse is not read at all, rather than
    // read and then ignored.
    int reads = Input.MouseReads;
    Reader[1].MouseSuspended = 1;
    Input.Mouse = {5, 5, MouseButtonLeft};
    Reader[1].Update();
    EXPECT_EQ(HeldBits(Reader[1]), 0u);
    EXPECT_EQ(Input.MouseReads, reads);
}

// A new reader has no earlier state, so a click already down would look like a fresh press in its
// first Update. CarryClick, called between Init and that Update, takes over the old reader's
// click: it is then held but not pressed.
TEST_F(KeyinputexTest, CarryClickKeepsAHeldClickFromCountingAgain)
{
    Input.Joysticks[0].Attached = true;
    Start();
    Input.Joysticks[0].Position.Buttons = 1;
    Reader[0].Update();
    EXPECT_EQ(Reader[0].JoyClickDown, 1);

    TKeyInputEx carried;
    carried.Init(1);
    carried.CarryClick(&Reader[0]);
    carried.Update();
    EXPECT_EQ(carried.Held[kbClick], 1);
    EXPECT_EQ(carried.Pressed[kbClick], 0);

    TKeyInputEx fresh;
    fresh.Init(1);
    fresh.CarryClick(nullptr);
    // Neither a null reader nor one that has never been updated has a click to hand on, so the
    // button down on the joystick counts as a new press.
    fresh.CarryClick(&Reader[1]);
    fresh.Update();
    EXPECT_EQ(fresh.Pressed[kbClick], 1);
}

// The path is the one Start loads by default, so a file written before Start is the one the
// readers take their settings from.
class KeyinputexConfigTest : public KeyinputexTest {
protected:
    std::string ConfigFile() const { return Folder.File("config.ini"); }
};

TEST_F(KeyinputexConfigTest, SavedSections)
{
    Input.Joysticks[0].Attached = true;
    Folder.Write("config.ini", "[Option]\nWindow=0\n");
    Start();
    Reader[0].SaveConfig(ConfigFile());
    Reader[1].SaveConfig(ConfigFile());

    TIniFile ini(ConfigFile());
    // The default of -1 tells a missing value from the stored 0. Saving the readers must leave
    // sections that aren't theirs as they were.
    EXPECT_EQ(ini.ReadInteger("Option", "Window", -1), 0);
    // Player 2 borrows player 1's joystick: its masks are player 1's to write.
    EXPECT_FALSE(ini.SectionExists("JoyPadConfig1"));
    ASSERT_TRUE(ini.SectionExists("JoyPadConfig0"));
    const char* masks[] = {"Click", "Cancel", "Shot", "Charge", "Crystal", "Disguise", "Pause"};
    const int32_t maskDefaults[] = {1, 2, 1, 2, 8, 132, 256};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(ini.ReadInteger("JoyPadConfig0", masks[i], -1), maskDefaults[i]) << masks[i];

    const char* keys[] = {"Up", "Down", "Left", "Right", "Shot", "Charge", "Crystal", "Disguise"};
    // These are the codes of the letters R, V, D, G, A, S, Z and X; the 32 checked for Pause below
    // is the space key.
    const int32_t keyDefaults[] = {82, 86, 68, 71, 65, 83, 90, 88};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(ini.ReadInteger("KeyBoardConfig0", keys[i], -1), keyDefaults[i]) << keys[i];
        EXPECT_EQ(ini.ReadInteger("KeyBoardConfig1", keys[i], -1), keyDefaults[i]) << keys[i];
    }
    EXPECT_EQ(ini.ReadInteger("KeyBoardConfig0", "Pause", -1), 32);
    EXPECT_FALSE(ini.ValueExists("KeyBoardConfig0", "Mouse"));
    EXPECT_EQ(ini.ReadInteger("KeyBoardConfig1", "Mouse", -1), 1);
    EXPECT_FALSE(ini.ValueExists("KeyBoardConfig1", "Pause"));
}

TEST_F(KeyinputexConfigTest, BindingsSurviveSaveAndLoad)
{
    Input.Joysticks[0].Attached = true;
    Input.Joysticks[1].Attached = true;
    Start();
    for (int r = 0; r < 2; r++) {
        for (int i = 0; i < KeyConfigCount; i++) {
            // These two entries are not saved, the extra button for either reader and the pause
            // key for player 2. They keep their defaults so that the comparison of every index
            // after loading still holds.
            if (i != kcJoyExtra && !(r == 1 && i == kcKeyPause))
                Reader[r].Config[i] = 100 + 10 * r + i;
        }
    }
    Reader[1].MouseEnabled = 0;
    Reader[0].SaveConfig(ConfigFile());
    Reader[1].SaveConfig(ConfigFile());

    TKeyInputEx loaded[2];
    loaded[0].Init(0);
    loaded[1].Init(1);
    loaded[0].LoadConfig(ConfigFile());
    loaded[1].LoadConfig(ConfigFile());
    for (int r = 0; r < 2; r++) {
        for (int i = 0; i < KeyConfigCount; i++)
            EXPECT_EQ(loaded[r].Config[i], Reader[r].Config[i]) << "reader " << r << " index " << i;
    }
    EXPECT_EQ(loaded[0].Config[kcJoyExtra], 16);
    EXPECT_EQ(loaded[1].MouseEnabled, 0);
    EXPECT_EQ(loaded[1].DeviceName(), "PAD 2");

    // A reader borrowing joystick 0 reads joystick 0's masks.
    Input.Joysticks[1].Attached = false;
    TKeyInputEx borrower;
    borrower.Init(1);
    borrower.LoadConfig(ConfigFile());
    EXPECT_EQ(borrower.JoystickId, 0);
    EXPECT_EQ(borrower.Config[kcJoyDisguise], Reader[0].Config[kcJoyDisguise]);
    EXPECT_EQ(borrower.Config[kcKeyUp], Reader[1].Config[kcKeyUp]);
}

TEST_F(KeyinputexConfigTest, BadValuesAreHarmless)
{
    Folder.Write("config.ini",
        "[KeyBoardConfig0]\nUp=-5\nDown=256\nLeft=99999999999\nRight=abc\nShot=255\nCharge=0\nCrystal=-2147483648\n"
        "Disguise=2147483647\nPause=1000\n"
        "[KeyBoardConfig1]\nMouse=-3\nUp=66\n"
        "[JoyPadConfig0]\nClick=-1\nCancel=0\nShot=x\nPause=-2147483648\n");
    Input.Joysticks[0].Attached = true;
    Start();
    // A key code must lie in 0 to 255. Shot=255 and Charge=0 are the two ends and are kept; the
    // others are negative, too large or no number, and each gives its own default, such as 82 for
    // Up=-5.
    const int32_t keys[] = {82, 86, 68, 71, 255, 0, 90, 88, 32};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(Reader[0].Config[kcKeyUp + i], keys[i]) << "key " << i;
    EXPECT_EQ(Reader[1].Config[kcKeyUp], 66);
    EXPECT_EQ(Reader[1].MouseEnabled, 1);
    // Masks are sets of 32 buttons whatever their sign; one that is not a number is the default.
    EXPECT_EQ(Reader[0].Config[kcJoyClick], -1);
    EXPECT_EQ(Reader[0].Config[kcJoyCancel], 0);
    EXPECT_EQ(Reader[0].Config[kcJoyShot], 1);
    EXPECT_EQ(Reader[0].Config[kcJoyPause], INT32_MIN);

    // Only button 32 is down. The click mask -1 has every bit set and the pause mask INT32_MIN has
    // just this one, so those two answer, while the cancel mask 0 matches nothing.
    Input.Joysticks[0].Position.Buttons = 0x80000000u;
    Reader[0].Update();
    EXPECT_EQ(HeldBits(Reader[0]), Bit(kbClick) | Bit(kbPause));
    Input.Press(255);
    Reader[0].Update();
    EXPECT_EQ(Reader[0].Held[kbShot], 1);

    // Readers whose joystick id is no joystick at all read nothing from it and name it plainly.
    const int32_t ids[] = {-1, 3, 16, INT32_MIN, INT32_MAX};
    for (int32_t id : ids) {
        TKeyInputEx reader;
        reader.Init(0);
        // Set by hand after Init, which bypasses detection. Button 32 of joystick 0 is still down,
        // so raw buttons of 0 show that the reader did not turn to that joystick instead.
        reader.JoystickId = id;
        reader.LoadConfig(ConfigFile());
        reader.Update();
        EXPECT_EQ(reader.RawButtons, 0u) << id;
        // Adding one to INT32_MAX would overflow 32 bits, so the expected name is worked out in 64
        // bits: PAD 2147483648.
        EXPECT_EQ(reader.DeviceName(), "PAD " + std::to_string(int64_t(id) + 1));
        // Saved to a different file so that config.ini stays the same for the next id.
        reader.SaveConfig(Folder.File("other.ini"));
    }
    // A configuration other than 0 or 1 reads as player 1.
    TKeyInputEx odd;
    odd.Init(7);
    EXPECT_EQ(odd.ConfigIndex, 0);
}

} // namespace
