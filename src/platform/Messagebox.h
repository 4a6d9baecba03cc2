// A small modal message, as the game shows failures ("Failed" with the failed step's name).
#pragma once
#include <cstdint>
#include <string>

enum : uint32_t { MB_OK = 0x00,
    MB_ICONWARNING = 0x30 };

// Shows the box inside the game's window while it is open, a box of the system's before (or when
// nothing can be drawn in it), and waits for OK; the text always goes to standard error too, so that
// a run without a display still says why it stopped.
void ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags);
