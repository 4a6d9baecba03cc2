// A one-line question in a small modal box over the game's window.
#pragma once
#include <string>

// Shows caption and label above a text field holding text, with OK (Enter) and Cancel (Esc), and
// waits for the answer. True with the line typed in text when confirmed; false when cancelled, when
// the program is asked to close meanwhile, and at once when there is no window to ask in.
bool PromptLine(const std::string& caption, const std::string& label, std::string& text);
