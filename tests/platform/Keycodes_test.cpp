/*
 * Checks the mapping from SDL scancodes to virtual key codes, one group of keys per test. Runs
 * where both numberings rise in step are checked by loops, the rest by tables of pairs passed to a
 * shared helper. The last test covers scancodes that stand for no key, which must give 0.
 */
#include "platform/Keycodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>

namespace {

// USB HID usage numbers, which SDL scancodes are.
enum : int {
    // The loops below step from the first to the last name of a run, so only the ends are listed;
    // this needs the numbers between them to be unbroken.
    HidA = 4, HidZ = 29, Hid1 = 30, Hid9 = 38, Hid0 = 39,
    HidReturn = 40, HidEscape = 41, HidBackspace = 42, HidTab = 43, HidSpace = 44,
    HidMinus = 45, HidEquals = 46, HidLeftBracket = 47, HidRightBracket = 48, HidBackslash = 49,
    HidSemicolon = 51, HidApostrophe = 52, HidGrave = 53, HidComma = 54, HidPeriod = 55, HidSlash = 56,
    HidF1 = 58, HidF12 = 69,
    HidInsert = 73, HidHome = 74, HidPageUp = 75, HidDelete = 76, HidEnd = 77, HidPageDown = 78,
    HidRight = 79, HidLeft = 80, HidDown = 81, HidUp = 82,
    HidKpDivide = 84, HidKpMultiply = 85, HidKpMinus = 86, HidKpPlus = 87, HidKpEnter = 88,
    HidKp1 = 89, HidKp9 = 97, HidKp0 = 98, HidKpPeriod = 99,
    HidLCtrl = 224, HidLShift = 225, HidLAlt = 226, HidRCtrl = 228, HidRShift = 229, HidRAlt = 230,
};

struct KeyCase {
    int scancode;
    int key;
};

// Checks the half-open range from begin to end. A mismatch does not stop the loop, so one run
// reports every wrong pair by its scancode.
void ExpectKeys(const KeyCase* begin, const KeyCase* end)
{
    for (const KeyCase* c = begin; c != end; ++c)
        EXPECT_EQ(int(VirtualKeyFromScancode(c->scancode)), c->key) << "scancode " << c->scancode;
}

TEST(KeycodesTest, LettersDigitsAndFunctionKeys)
{
    // Both sides rise by one per letter: i = 25 takes scancode 29 to 'Z'.
    for (int i = 0; i <= HidZ - HidA; i++)
        EXPECT_EQ(int(VirtualKeyFromScancode(HidA + i)), 'A' + i) << char('A' + i);
    // Scancodes run 1..9 then 0; the codes are the characters.
    for (int i = 0; i <= Hid9 - Hid1; i++)
        EXPECT_EQ(int(VirtualKeyFromScancode(Hid1 + i)), '1' + i) << char('1' + i);
    // Zero needs its own check: its scancode follows that of 9, but its character comes before
    // '1'.
    EXPECT_EQ(int(VirtualKeyFromScancode(Hid0)), '0');
    // The last step, i = 11, expects scancode 69 to give 123 for F12.
    for (int i = 0; i <= HidF12 - HidF1; i++)
        EXPECT_EQ(int(VirtualKeyFromScancode(HidF1 + i)), 112 + i) << "F" << i + 1;
}

TEST(KeycodesTest, NumberPadByPosition)
{
    for (int i = 0; i <= HidKp9 - HidKp1; i++)
        EXPECT_EQ(int(VirtualKeyFromScancode(HidKp1 + i)), 97 + i) << "keypad " << i + 1;
    // These follow no common order: keypad 0 has the scancode after keypad 9 but the code before
    // keypad 1. Keypad Enter shares 13 with Return, so the code alone cannot tell them apart.
    const KeyCase cases[] = {
        {HidKp0, 96}, {HidKpMultiply, 106}, {HidKpPlus, 107}, {HidKpMinus, 109},
        {HidKpPeriod, 110}, {HidKpDivide, 111}, {HidKpEnter, 13},
    };
    ExpectKeys(std::begin(cases), std::end(cases));
}

TEST(KeycodesTest, EditingNavigationAndModifiers)
{
    // The arrows are listed singly because scancodes run right, left, down, up, while the codes
    // run left, up, right, down.
    const KeyCase cases[] = {
        {HidReturn, 13}, {HidEscape, 27}, {HidBackspace, 8}, {HidTab, 9}, {HidSpace, 32},
        {HidInsert, 45}, {HidDelete, 46}, {HidHome, 36}, {HidEnd, 35}, {HidPageUp, 33}, {HidPageDown, 34},
        {HidLeft, 37}, {HidUp, 38}, {HidRight, 39}, {HidDown, 40},
        // Either side gives the same code: the game binds Shift, not left Shift.
        {HidLShift, 16}, {HidRShift, 16}, {HidLCtrl, 17}, {HidRCtrl, 17}, {HidLAlt, 18}, {HidRAlt, 18},
    };
    ExpectKeys(std::begin(cases), std::end(cases));
}

TEST(KeycodesTest, PunctuationKeys)
{
    const KeyCase cases[] = {
        {HidSemicolon, 0xBA}, {HidEquals, 0xBB}, {HidComma, 0xBC}, {HidMinus, 0xBD}, {HidPeriod, 0xBE},
        {HidSlash, 0xBF}, {HidGrave, 0xC0}, {HidLeftBracket, 0xDB}, {HidBackslash, 0xDC},
        {HidRightBracket, 0xDD}, {HidApostrophe, 0xDE},
    };
    ExpectKeys(std::begin(cases), std::end(cases));
}

TEST(KeycodesTest, NoKeyGivesZero)
{
    // 0..3 are no keys (3 is "undefined" in HID), 165..175 are reserved, 512 is past SDL's range.
    const int scancodes[] = {0, 1, 2, 3, 165, 170, 175, 512, 1000, -1, INT_MIN, INT_MAX};
    // The negative values and both ends of int mean a scancode has to be bounded on both sides.
    for (int scancode : scancodes)
        EXPECT_EQ(int(VirtualKeyFromScancode(scancode)), 0) << "scancode " << scancode;
}

} // namespace
