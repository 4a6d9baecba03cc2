#include "platform/Sdlwindow.h"

#include "platform/Menu.h"
#include "platform/Window.h"

#include "support/Memorydisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The real window, on SDL's display of memory unless SDL_VIDEODRIVER names another.
class SdlwindowTest : public ::testing::Test {
protected:
    // The whole window's height, bar and game area.
    static int OuterHeight()
    {
        int width = 0, height = 0;
        SDL_GetWindowSize(TSdlWindow::Live()->SdlWindow(), &width, &height);
        return height;
    }

    TMemoryDisplay Screen;
};

// The game area stays 512 x 384 through every change of the bar; the window is as tall as the
// area and the bar, from its opening when it was opened with room for the bar.
TEST_F(SdlwindowTest, TheWindowGrowsByItsBarOnlyWhereItHadNoRoomForIt)
{
    for (bool room : {false, true}) {
        SCOPED_TRACE(room ? "opened with room for the bar" : "opened without");
        std::string error;
        std::unique_ptr<TPlatformWindow> window = CreateSdlWindow("window", 512, 384, error, room);
        if (!window)
            GTEST_SKIP() << "no video without a screen: " << error;
        const int bar = TSdlWindow::Live()->MenuHeight();
        EXPECT_EQ(bar > 0, room);
        int width = 0, height = 0;
        window->GetClientSize(width, height);
        EXPECT_EQ(width, 512);
        EXPECT_EQ(height, 384);
        const int opened = OuterHeight();
        EXPECT_EQ(opened, 384 + bar);

        TMainMenu menu("menu");
        menu.Add("file", "File");
        window->SetMenu(&menu);
        const int withBar = TSdlWindow::Live()->MenuHeight();
        EXPECT_GT(withBar, 0);
        if (room) {
            EXPECT_EQ(OuterHeight(), opened);
        }
        EXPECT_EQ(OuterHeight(), 384 + withBar);
        window->GetClientSize(width, height);
        EXPECT_EQ(height, 384);

        window->SetMenu(nullptr);
        EXPECT_EQ(TSdlWindow::Live()->MenuHeight(), 0);
        EXPECT_EQ(OuterHeight(), 384);
        window->GetClientSize(width, height);
        EXPECT_EQ(height, 384);
    }
}

// One rasterizer thread a half million pixels of the largest screen, rounded up; two at least,
// never more than the cores.
TEST(SoftwareGlThreadsTest, FollowTheLargestScreenUpToTheCores)
{
    struct Case {
        int64_t pixels;
        int cores;
        int threads;
    } cases[] = {
        {1024 * 768, 15, 2},   // 786432: two
        {1280 * 1024, 15, 3},  // 1310720
        {1920 * 1080, 15, 5},  // 2073600
        {1000000, 15, 2},      // exactly two halves
        {1000001, 15, 3},
        {3840 * 2160, 15, 15}, // 8294400 would take 17
        {3840 * 2160, 8, 8},
        {1920 * 1080, 1, 1},   // one core: no second thread
        {0, 15, 2},            // no screen known
        {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoftwareGlThreads(c.pixels, c.cores), c.threads) << c.pixels << " pixels, " << c.cores << " cores";
}

}  // namespace
