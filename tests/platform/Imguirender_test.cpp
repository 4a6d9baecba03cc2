#include "platform/Imguirender.h"

#include "platform/Menu.h"
#include "platform/Sdlwindow.h"
#include "platform/Window.h"

#include "support/Memorydisplay.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The real window's bar, on SDL's display of memory unless SDL_VIDEODRIVER names another.
class ImguirenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        Window = CreateSdlWindow("bar", 512, 384, error);
        if (!Window)
            GTEST_SKIP() << "no video without a screen: " << error;
        Window->SetMenu(&Menu);
        Renderer = TSdlWindow::Live()->SdlRenderer();
        BarHeight = TSdlWindow::Live()->MenuHeight();
        SDL_GetRendererOutputSize(Renderer, &Width, &Height);
    }
    void TearDown() override
    {
        Window.reset();
    }

    // One frame of the bar with these captions, and a box below it when asked.
    static ImDrawData* Lists(const std::vector<std::string>& captions, bool box)
    {
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        if (ImGui::BeginMainMenuBar()) {
            for (const std::string& caption : captions) {
                if (ImGui::BeginMenu(caption.c_str()))
                    ImGui::EndMenu();
            }
            ImGui::EndMainMenuBar();
        }
        if (box) {
            ImGui::SetNextWindowPos(ImVec2(60, 80));
            ImGui::SetNextWindowSize(ImVec2(200, 60));
            ImGui::Begin("box");
            ImGui::TextUnformatted("a box below the bar");
            ImGui::End();
        }
        ImGui::Render();
        return ImGui::GetDrawData();
    }

    // The window as the game draws it: black, a picture below the bar, the bar's lists over them.
    std::vector<uint32_t> Draw(ImDrawData* lists, int picture, bool kept)
    {
        SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
        SDL_RenderClear(Renderer);
        for (int band = 0; band < 8; band++) {
            SDL_SetRenderDrawColor(Renderer, uint8_t(40 * band + picture), uint8_t(255 - 30 * band), uint8_t(picture * 50), 255);
            const SDL_Rect rows = {0, BarHeight + band * 3, Width, 3};
            SDL_RenderFillRect(Renderer, &rows);
        }
        if (kept)
            EXPECT_TRUE(MenuRendererDrawKept(lists, Renderer, Width, BarHeight));
        else
            MenuRendererDraw(lists, Renderer);
        std::vector<uint32_t> pixels(size_t(Width) * size_t(Height));
        EXPECT_EQ(SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), Width * 4), 0);
        SDL_RenderPresent(Renderer);
        return pixels;
    }

    TMainMenu Menu{"menu"};
    std::unique_ptr<TPlatformWindow> Window;
    SDL_Renderer* Renderer = nullptr;
    int BarHeight = 0;
    int Width = 0, Height = 0;
    // Set before the fixture's set-up opens a window, let go after its tear-down.
    TMemoryDisplay Screen;
};

TEST_F(ImguirenderTest, TheKeptBarShowsWhatDrawingItAnewShows)
{
    ASSERT_GT(BarHeight, 0);
    // Each bar stands for frames enough to be kept, over pictures that change below it; a box
    // reaches below the bar.
    struct TBar {
        std::vector<std::string> Captions;
        bool Box;
    };
    const TBar bars[] = {
        {{"File", "Option"}, false},
        {{"File", "Option", "Help"}, false},
        {{"File", "Option", "Help"}, true},
        {{"File"}, false},
    };
    const int framesEach = 6;
    for (size_t i = 0; i < sizeof bars / sizeof bars[0]; i++) {
        for (int frame = 0; frame < framesEach; frame++) {
            SCOPED_TRACE("bar " + std::to_string(i) + ", frame " + std::to_string(frame));
            ImDrawData* lists = Lists(bars[i].Captions, bars[i].Box);
            const std::vector<uint32_t> anew = Draw(lists, frame, false);
            const std::vector<uint32_t> kept = Draw(lists, frame, true);
            size_t wrong = 0;
            for (size_t p = 0; p < anew.size(); p++)
                wrong += (anew[p] & 0xFFFFFF) != (kept[p] & 0xFFFFFF);
            EXPECT_EQ(wrong, 0u);
        }
    }
}

}  // namespace
