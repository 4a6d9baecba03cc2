// SDL's display of memory for a test of the real window, unless SDL_VIDEODRIVER names another:
// chosen for as long as the object lives.
#pragma once
#include <cstdlib>

class TMemoryDisplay {
public:
    TMemoryDisplay()
    {
        if (!std::getenv("SDL_VIDEODRIVER")) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            Chose = true;
        }
    }
    ~TMemoryDisplay()
    {
        if (Chose)
            unsetenv("SDL_VIDEODRIVER");
    }
    TMemoryDisplay(const TMemoryDisplay&) = delete;
    TMemoryDisplay& operator=(const TMemoryDisplay&) = delete;

private:
    bool Chose = false;
};
