// Small modal boxes inside the game's window, drawn over the last frame it showed, which they go
// on presenting until they are answered.
#pragma once
#include <string>

// Shows caption and label above a text field holding text, with OK (Enter) and Cancel (Esc), and
// waits for the answer. True with the line typed in text when confirmed; false when cancelled, when
// the program is asked to close meanwhile, and at once when there is no window to ask in.
bool PromptLine(const std::string& caption, const std::string& label, std::string& text);

// Shows text under caption with a single OK (Enter, Space or Esc as well) and waits until it is
// pressed, or the program is asked to close. False at once when there is no window to show it in.
bool PromptMessage(const std::string& text, const std::string& caption);
