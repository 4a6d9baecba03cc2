#include "platform/Messagebox.h"

#include "platform/Prompt.h"

#include <SDL.h>

#include <cstdio>

void ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    // A box of the system's own would block the loop that keeps the window painted, and may open
    // anywhere on the screen, behind other windows: inside the window it is plainly the game's.
    if (PromptMessage(text, caption))
        return;
    Uint32 kind = (flags & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(kind, caption.c_str(), text.c_str(), SDL_GetKeyboardFocus());
}
