// Keys as the game names them: Windows virtual-key codes, so that the key bindings in existing
// settings files keep their meaning.
#pragma once
#include <cstdint>

enum : uint8_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F12 = 123,
};

// Shift state of a key press, as the form's key handler receives it.
enum : uint32_t { ShiftStateShift = 1,
    ShiftStateAlt = 2,
    ShiftStateCtrl = 4 };

// The virtual-key code of an SDL scancode; 0 for keys the game has no code for.
uint8_t VirtualKeyFromScancode(int scancode);
