#include "platform/Prompt.h"

#include "platform/Display.h"
#include "platform/Messagebox.h"
#include "platform/Surface.h"
#include "platform/Window.h"

#include "support/Memorydisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The real window on a display of memory: what the boxes present can be read back.
class PromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        Window = CreateSdlWindow("box", 512, 384, error);
        if (!Window)
            GTEST_SKIP() << "no video without a screen: " << error;
        Display = Window->CreateDisplayDevice();
        ASSERT_NE(Display, nullptr);
        ASSERT_TRUE(Display->SetCooperativeLevel(false));
        TSurface* primary = Display->CreatePrimarySurface(512, 384, 0);
        ASSERT_NE(primary, nullptr);
        // The game's last frame: green all over, in 5-6-5.
        ASSERT_TRUE(primary->ColorFill(nullptr, 0x07E0));
        Display->ShowPrimary();
    }
    void TearDown() override
    {
        Display.reset();
        Window.reset();
        unsetenv("SDL_VIDEODRIVER");
    }

    static void Key(SDL_Scancode scancode, SDL_Keycode sym, bool down)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        SDL_PushEvent(&event);
    }

    // The window as the box left it, 0x00RRGGBB.
    std::vector<uint32_t> Shown(int& width, int& height)
    {
        return RendererPixels(SDL_GetRenderer(SDL_GetWindowFromID(1)), width, height);
    }

    std::unique_ptr<TPlatformWindow> Window;
    std::unique_ptr<TDisplayDevice> Display;
};

bool Greenish(uint32_t pixel)
{
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    return g > 100 && r < g / 2 && b < g / 2;
}

TEST_F(PromptTest, TheFailedBoxSitsInTheMiddleOfTheWindowOverItsFrameUntilOk)
{
    // Keys that are not the box's own come first: the box goes on presenting through them.
    const int others = 5;
    for (int i = 0; i < others; i++) {
        Key(SDL_SCANCODE_A, SDLK_a, true);
        Key(SDL_SCANCODE_A, SDLK_a, false);
    }
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    const int before = ImGui::GetFrameCount();
    ShowMessageBox("Find not Session", "Failed", MB_ICONWARNING | MB_OK);
    EXPECT_GE(ImGui::GetFrameCount() - before, others + 1);
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN, false);

    int width = 0, height = 0;
    std::vector<uint32_t> shown = Shown(width, height);
    ASSERT_EQ(width, 512);
    ASSERT_EQ(height, 384);
    // The frame behind stays in view around the box.
    EXPECT_TRUE(Greenish(shown[0]));
    EXPECT_TRUE(Greenish(shown[size_t(width) * size_t(height) - 1]));
    // The box: everything that is not the frame, centred on the window.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (Greenish(shown[size_t(y) * size_t(width) + size_t(x)]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left);
    EXPECT_GT(right - left, 60);
    EXPECT_LT(right - left, width / 2 + 100);
    EXPECT_NEAR((left + right) / 2.0, width / 2.0, 3.0);
    EXPECT_NEAR((top + bottom) / 2.0, height / 2.0, 3.0);
}

TEST_F(PromptTest, EscapeAndACloseRequestEndTheBox)
{
    Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    EXPECT_TRUE(PromptMessage("Open_Error", "Failed"));
    Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // The request to close is handed on to the game.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(PromptMessage("Open_Error", "Failed"));
    SDL_Event event;
    bool passedOn = false;
    while (SDL_PollEvent(&event))
        passedOn = passedOn || event.type == SDL_QUIT;
    EXPECT_TRUE(passedOn);

    // The address prompt, asked to close, is cancelled.
    SDL_PushEvent(&quit);
    std::string address = "host";
    EXPECT_FALSE(PromptLine("Link to session", "Host", address));
    EXPECT_EQ(address, "host");
}

} // namespace
