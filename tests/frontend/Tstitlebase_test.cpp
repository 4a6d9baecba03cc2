#include "frontend/Tstitlebase.h"

#include "frontend/Menutable.h"
#include "platform/Path.h"
#include "shell/Ddrawobj.h"
#include "support/Bmpfile.h"
#include "support/Currentfolder.h"
#include "support/Worlddisplay.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const uint32_t Background = 0xFF5E;

class TBareScreen : public TSTitleBase {
public:
    int32_t Frame() override { return 0; }
    void Init(int32_t) override {}
    void LoadExtra() override { Extras++; }
    int32_t Extras = 0;
};

class TstitlebaseTest : public TWorldDisplayTest {
protected:
    // The whole frame as stored.
    std::vector<uint32_t> Frame()
    {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 384; y++)
            for (int32_t x = 0; x < 512; x++)
                pixels.push_back(FramePixel(x, y));
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& frame, int32_t x, int32_t y) { return frame[size_t(y) * 512 + size_t(x)]; }

    // A 128 x 64 tile of two equal 64-pixel cells, each drawn in its left half only (the
    // drifting rows leave their ends uncovered on some frames): a red and a blue mark.
    void WriteTile()
    {
        std::vector<std::vector<TPixel>> rows(64, std::vector<TPixel>(128, TPixel{0, 0, 0}));
        for (int32_t cell : {0, 64})
            for (int32_t y = 10; y < 16; y++)
                for (int32_t x = 4; x < 10; x++) {
                    rows[size_t(y)][size_t(cell + x)] = TPixel{0, 0, 255};
                    rows[size_t(y + 30)][size_t(cell + x + 14)] = TPixel{255, 0, 0};
                }
        ForceDirectories(Folder.File("bmp"));
        Folder.Write("bmp/WallPaper.bmp", BmpFile(rows));
    }

    TBareScreen Screen;
};

TEST_F(TstitlebaseTest, LoadingDropsTheWorldsPicturesAndAddsTheScreensOwn)
{
    WriteTile();
    TCurrentFolder here(Folder.Path);
    ASSERT_TRUE(here.Entered);
    const TImageLoadInfo blank = {0, 16, 16};
    World->LoadImage("", &blank);
    World->LoadImage("", &blank);
    Screen.LoadResources();
    EXPECT_EQ(Screen.Extras, 1);
    EXPECT_EQ(Display->SlotWidth(Screen.Wallpaper), 128);
    EXPECT_EQ(Display->SlotHeight(Screen.Wallpaper), 64);
    // Restoring after the display was made anew loads the same again, not beside the old.
    const int32_t first = Screen.Wallpaper;
    Screen.Restore();
    EXPECT_EQ(Screen.Extras, 2);
    EXPECT_EQ(Screen.Wallpaper, first);
}

TEST_F(TstitlebaseTest, TheWallpaperFollowsTheBackgroundSetting)
{
    WriteTile();
    TCurrentFolder here(Folder.Path);
    ASSERT_TRUE(here.Entered);
    Screen.LoadResources();

    World->BG = 0;
    Screen.FrameCount = 5;
    Screen.DrawWallpaper();
    for (uint32_t pixel : Frame())
        ASSERT_EQ(pixel, Background);

    // Light: tiles of rows 0, 2, 4, 6 every 128 pixels, standing still.
    World->BG = 1;
    Screen.FrameCount = 0;
    Screen.DrawWallpaper();
    const std::vector<uint32_t> still = Frame();
    EXPECT_EQ(At(still, 4, 10), 0xF800u);
    EXPECT_EQ(At(still, 128 + 4, 128 + 10), 0xF800u);
    EXPECT_EQ(At(still, 256 + 64 + 18, 256 + 40), 0x001Fu);
    EXPECT_EQ(At(still, 4, 64 + 10), Background) << "odd rows stay empty";
    Screen.FrameCount = 37;
    Screen.DrawWallpaper();
    EXPECT_EQ(Frame(), still);

    // Full: every frame the bricks move one pixel up and left, across the flip of the row
    // parity every 64 frames too; after 128 frames the picture is the same again.
    World->BG = 2;
    Screen.FrameCount = 0;
    Screen.DrawWallpaper();
    const std::vector<uint32_t> start = Frame();
    EXPECT_EQ(At(start, 4, 10), 0xF800u);
    EXPECT_EQ(At(start, 32 + 4, 64 + 10), 0xF800u) << "odd rows are shifted by half a brick";
    std::vector<uint32_t> previous = start;
    for (int32_t f = 1; f <= 128; f++) {
        Screen.FrameCount = f;
        Screen.DrawWallpaper();
        const std::vector<uint32_t> now = Frame();
        for (int32_t y = 0; y < 383; y++)
            for (int32_t x = 0; x < 511; x++)
                ASSERT_EQ(At(now, x, y), At(previous, x + 1, y + 1)) << "frame " << f << " at " << x << ", " << y;
        previous = now;
    }
    EXPECT_EQ(previous, start);
}

// The game's wallpaper is opaque: neither way of tiling may let the clear colour through, at
// any step of the drift.
TEST_F(TstitlebaseTest, AnOpaqueWallpaperCoversTheWholeFrame)
{
    std::vector<std::vector<TPixel>> rows(128, std::vector<TPixel>(128, TPixel{40, 20, 30}));
    ForceDirectories(Folder.File("bmp"));
    Folder.Write("bmp/WallPaper.bmp", BmpFile(rows));
    TCurrentFolder here(Folder.Path);
    ASSERT_TRUE(here.Entered);
    Screen.LoadResources();
    for (int32_t bg : {1, 2}) {
        World->BG = bg;
        for (int32_t f = 0; f < 128; f++) {
            Screen.FrameCount = f;
            Screen.DrawWallpaper();
            const std::vector<uint32_t> frame = Frame();
            const auto open = std::find(frame.begin(), frame.end(), Background);
            ASSERT_EQ(open, frame.end()) << "BG " << bg << " frame " << f << " at " << (open - frame.begin()) % 512
                                         << ", " << (open - frame.begin()) / 512;
        }
    }
}

TEST_F(TstitlebaseTest, TheCursorBarPulsesAroundItsRow)
{
    // Row 3 of a menu at y 200: 259..276 on even blink phases, 258..277 on odd ones, and
    // 40..463 or 38..465 across wherever the menu's x is.
    struct TCase {
        int32_t Frame;
        int32_t Top, Bottom, Left, Right;
    };
    for (const TCase& c : {TCase{0, 259, 276, 40, 463}, TCase{8, 258, 277, 38, 465}, TCase{23, 259, 276, 40, 463}}) {
        SCOPED_TRACE(c.Frame);
        Display->Clear(0);
        Screen.FrameCount = c.Frame;
        Screen.DrawCursorRow(300, 200, 3);
        for (int32_t y = c.Top - 3; y <= c.Bottom + 3; y++) {
            const bool inside = y >= c.Top && y <= c.Bottom;
            EXPECT_EQ(FramePixel(200, y) != 0, inside) << "row " << y;
        }
        EXPECT_EQ(FramePixel(c.Left - 1, c.Top), 0u);
        EXPECT_NE(FramePixel(c.Left, c.Top), 0u);
        EXPECT_NE(FramePixel(c.Right, c.Bottom), 0u);
        EXPECT_EQ(FramePixel(c.Right + 1, c.Bottom), 0u);
    }
    // Half of 0xFBEF over black.
    Display->Clear(0);
    Screen.FrameCount = 0;
    Screen.DrawCursorRow(0, 0, 0);
    const uint32_t half = ((0x1F / 2) << 11) | ((0x1F / 2) << 5) | (0x0F / 2);
    EXPECT_NEAR(double(FramePixel(100, 5) >> 11), double(half >> 11), 1.0);
}

TEST_F(TstitlebaseTest, TheFadeOpensFromBlackAndClosesToIt)
{
    Screen.StartFadeIn();
    EXPECT_EQ(World->TransitionMode, 1);
    EXPECT_EQ(World->TransitionLevel, 0);
    EXPECT_EQ(World->TransitionStep, 50);
    EXPECT_FALSE(Screen.FadingOut());
    Screen.StartFadeOut();
    EXPECT_EQ(World->TransitionStep, -50);
    EXPECT_TRUE(Screen.FadingOut());
}

} // namespace
