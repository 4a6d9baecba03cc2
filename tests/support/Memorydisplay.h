// SDL's display of memory for a test of the real window, unless SDL_VIDEODRIVER names another:
// chosen for as long as the object lives; and what a renderer shows there, read back.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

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

// The renderer's whole output as 0x00RRGGBB, and its size.
inline std::vector<uint32_t> RendererPixels(SDL_Renderer* renderer, int& width, int& height)
{
    SDL_GetRendererOutputSize(renderer, &width, &height);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4), 0);
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}
