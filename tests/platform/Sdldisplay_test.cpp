/*
 * Opens a real SDL window, draws into the primary surface of its display, presents it with
 * ShowPrimary and compares the pixels read back from the window with colours worked out apart from
 * the display. The fixture makes the window and then the device; each test sets the cooperative
 * level, creates the primary surface and alternates small changes with presenting and comparing.
 * Some rounds change nothing, so a display that tracks changes is checked for missed updates as
 * well as for spoiling a picture that was already right. One test uses 16-bit pixels in a window,
 * the other 8-bit indices through a palette on the full screen.
 */
#include "platform/Display.h"
#include "platform/Sdlwindow.h"
#include "platform/Surface.h"
#include "platform/Window.h"

#include "support/Memorydisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int Width = 512;
const int Height = 384;

// The real window's display, on SDL's display of memory unless SDL_VIDEODRIVER names another:
// what it shows is read back from the window.
class SdldisplayTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // so it must cope with Window and Display being null.
    void SetUp() override
    {
        std::string error;
        Window = CreateSdlWindow("display", Width, Height, error);
        if (!Window)
            GTEST_SKIP() << "no video without a screen: " << error;
        Display = Window->CreateDisplayDevice();
        ASSERT_NE(Display, nullptr);
    }
    void TearDown() override
    {
        // The device was made by the window, so it goes first, while the window still exists.
        Display.reset();
        Window.reset();
    }

    // The window's pixels as 0x00RRGGBB.
    static std::vector<uint32_t> Shown(int& width, int& height)
    {
        return RendererPixels(TSdlWindow::Live()->SdlRenderer(), width, height);
    }

    // The 5-6-5 frame in the colours SDL itself gives those pixels.
    static std::vector<uint32_t> Expected565(const TSurface& frame)
    {
        std::vector<uint32_t> colours(size_t(frame.Width()) * size_t(frame.Height()));
        // The target rows are packed, hence a pitch of four bytes a pixel, while the frame's rows
        // may carry padding and use their own pitch.
        EXPECT_EQ(SDL_ConvertPixels(frame.Width(), frame.Height(), SDL_PIXELFORMAT_RGB565, frame.Bits(), frame.Pitch(),
                      SDL_PIXELFORMAT_ARGB8888, colours.data(), frame.Width() * 4),
            0);
        // The conversion fills in an alpha byte, which the window's 0x00RRGGBB pixels do not have.
        for (uint32_t& colour : colours)
            colour &= 0xFFFFFF;
        return colours;
    }

    // How many pixels of the window differ from the picture, which fills it.
    static size_t Differences(const std::vector<uint32_t>& picture)
    {
        int width = 0, height = 0;
        std::vector<uint32_t> shown = Shown(width, height);
        EXPECT_EQ(width, Width);
        EXPECT_EQ(height, Height);
        // A window of another size counts as wholly wrong; comparing pixel by pixel would read
        // past the shorter vector.
        if (shown.size() != picture.size())
            return picture.size();
        size_t wrong = 0;
        for (size_t i = 0; i < shown.size(); i++)
            wrong += shown[i] != picture[i];
        return wrong;
    }

    static uint16_t& Pixel(TSurface& frame, int x, int y)
    {
        // The pitch counts bytes, so the row is found on the byte pointer before the cast lets x
        // count 16-bit pixels.
        return reinterpret_cast<uint16_t*>(frame.Bits() + size_t(y) * size_t(frame.Pitch()))[x];
    }

    std::unique_ptr<TPlatformWindow> Window;
    std::unique_ptr<TDisplayDevice> Display;
    // Set before the fixture's set-up opens a window, let go after its tear-down.
    TMemoryDisplay Screen;
};

TEST_F(SdldisplayTest, TheWindowShowsEveryChangeOfTheFrame)
{
    ASSERT_TRUE(Display->SetCooperativeLevel(false));
    TSurface* frame = Display->CreatePrimarySurface(Width, Height, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->Format(), PixelFormat565);
    // Every 5-6-5 value somewhere in the frame.
    uint32_t seed = 1;
    // The first 128 rows count through 0 to 65535 (128 * 512 = 65536); from pixel (0, 128) on the
    // values come from the high half of the generator.
    for (int y = 0; y < Height; y++) {
        for (int x = 0; x < Width; x++) {
            seed = seed * 1103515245u + 12345u;
            Pixel(*frame, x, y) = uint16_t(x + y * Width < 65536 ? x + y * Width : seed >> 16);
        }
    }
    Display->ShowPrimary();
    EXPECT_EQ(Differences(Expected565(*frame)), 0u);

    // One pixel at a time at the frame's corners and in its middle, then rows far apart at once.
    struct TChange {
        int X, Y;
        uint16_t Value;
    };
    // The steps add up, since the frame is never reset. The empty step and the last one, which
    // writes the 0xF800 already in the middle, present a frame that has not changed.
    const std::vector<std::vector<TChange>> steps = {
        {{0, 0, 0xFFFF}},
        {{Width - 1, Height - 1, 0x001F}},
        {{Width / 2, Height / 2, 0xF800}},
        {},
        {{3, 1, 0x07E0}, {Width - 2, Height - 2, 0x1234}},
        {{0, 0, 0x0000}, {Width - 1, 0, 0x8410}, {0, Height - 1, 0x4208}},
        {{Width / 2, Height / 2, 0xF800}},
    };
    for (size_t step = 0; step < steps.size(); step++) {
        SCOPED_TRACE("step " + std::to_string(step));
        for (const TChange& change : steps[step])
            Pixel(*frame, change.X, change.Y) = change.Value;
        Display->ShowPrimary();
        EXPECT_EQ(Differences(Expected565(*frame)), 0u);
    }
}

TEST_F(SdldisplayTest, APaletteFrameShowsEveryChangeOfItsIndicesAndColours)
{
    ASSERT_TRUE(Display->SetCooperativeLevel(true));
    ASSERT_TRUE(Display->SetDisplayMode(Width, Height, 8));
    TSurface* frame = Display->CreatePrimarySurface(Width, Height, 0);
    ASSERT_NE(frame, nullptr);
    // The loops below write one byte a pixel, so the frame must have taken its depth from the
    // display mode.
    ASSERT_EQ(frame->Format().BitCount, 8u);
    TPaletteEntry entries[256];
    // The blue part wraps at 256: entry 40 gets 280 - 256 = 24.
    for (int i = 0; i < 256; i++)
        entries[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    TPalette* palette = Display->CreatePalette(entries);
    ASSERT_NE(palette, nullptr);
    frame->SetPalette(palette);
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++)
            frame->Bits()[size_t(y) * size_t(frame->Pitch()) + size_t(x)] = uint8_t(x ^ y);

    // The full screen scales the picture to fit: each frame pixel is read where its middle lands.
    auto differences = [&]() {
        int width = 0, height = 0;
        std::vector<uint32_t> shown = Shown(width, height);
        // Only whole scales count. A 1920 x 1080 screen gives min(3, 2) = 2, a picture of 1024 x
        // 768 with its corner at (448, 156).
        const int scale = std::min(width / Width, height / Height);
        if (scale < 1)
            return size_t(Width) * size_t(Height);
        const int left = (width - Width * scale) / 2, top = (height - Height * scale) / 2;
        size_t wrong = 0;
        for (int y = 0; y < Height; y++) {
            for (int x = 0; x < Width; x++) {
                const TPaletteEntry& entry = palette->Entries[frame->Bits()[size_t(y) * size_t(frame->Pitch()) + size_t(x)]];
                const uint32_t colour = uint32_t(entry.Red) << 16 | uint32_t(entry.Green) << 8 | entry.Blue;
                // At scale 2 on that screen, frame column 3 covers window columns 454 and 455, and
                // 455 is read.
                const size_t at = size_t(top + y * scale + scale / 2) * size_t(width) + size_t(left + x * scale + scale / 2);
                wrong += shown[at] != colour;
            }
        }
        return wrong;
    };
    Display->ShowPrimary();
    EXPECT_EQ(differences(), 0u);

    frame->Bits()[0] = 200;
    frame->Bits()[size_t(Height - 1) * size_t(frame->Pitch()) + Width - 1] = 17;
    Display->ShowPrimary();
    EXPECT_EQ(differences(), 0u);

    // The same indices in other colours.
    palette->Entries[200] = {1, 2, 3, 0};
    // The index bytes stay as they were, so a display that looked for changes in the frame alone
    // would go on showing the old colours.
    palette->Entries[17] = {250, 251, 252, 0};
    Display->ShowPrimary();
    EXPECT_EQ(differences(), 0u);

    // Nothing has changed since the last round, and the picture must stay.
    Display->ShowPrimary();
    EXPECT_EQ(differences(), 0u);
}

}  // namespace
