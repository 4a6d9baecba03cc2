/*
 * Checks the display object by drawing small known pictures and comparing raw pixel values,
 * surface pointers, timer variables and the picture a headless window was shown. The fixture
 * redirects the clock and the font path, and Open builds a new object for every setting, so a test
 * sets the window's desktop format, pitch or planned failure before it calls Open. Drawing then
 * goes to the Back surface, which the pixel helpers read and write straight from memory, past the
 * lock state, while Present hands the frame to the window's record of shown pictures. The timer
 * state, the font path and the random index are shared with the code under test, so checks prime,
 * save or read them first. The larger blend checks recompute each pixel from a plain formula and
 * demand an exact match.
 */
#include "shell/Ddrawobj.h"

#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Devicecontext.h"
#include "platform/Window.h"
#include "shell/Mymath.h"
#include "support/Stepclock.h"
#include "support/Tempfolder.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

// The 640, 480 and 16 have no effect in window mode: the frame is still 512 x 384 and takes its
// depth from the desktop.
const TDisplaySetting WindowSetting = {1, 0, 0, 640, 480, 16};

TDisplaySetting FullScreenSetting(int32_t width, int32_t bpp, uint8_t triple)
{
    // Width 640 goes with 480 rows and any other width with 384, so the two widths used here give
    // the modes 640 x 480 and 512 x 384.
    return {0, 0, triple, width, width == 640 ? 480 : 384, bpp};
}

// A picture whose blue, green and red bytes are those of colour (0x00RRGGBB) where mask says 1.
TBitmap Picture(int32_t width, int32_t height, uint32_t color, const char* mask = nullptr)
{
    // A mask is read row by row without separators, so it needs width * height characters. Pixels
    // it leaves out keep what SetSize gave them, which the tests count on being black.
    TBitmap bitmap;
    bitmap.SetSize(width, height, pf24bit);
    for (int32_t y = 0; y < height; y++) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; x++) {
            if (mask && mask[y * width + x] != '1')
                continue;
            // A 24-bit row holds blue, green, red in that order, so the lowest byte of the colour
            // goes first.
            row[x * 3] = uint8_t(color);
            row[x * 3 + 1] = uint8_t(color >> 8);
            row[x * 3 + 2] = uint8_t(color >> 16);
        }
    }
    return bitmap;
}

// Tests that leave the desktop format alone count on the headless display starting as 5-6-5: they
// write values such as 0xF800 and expect pure red.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock has to be in place before a test makes a display or waits, so that time moves
        // just as the test says.
        SetClockSource(&Clock);
        SavedFont = FontPath;
        FontPath = Folder.File("nofont.bmp");
        Window.ClientWidth = 512;
        Window.ClientHeight = 384;
    }

    void TearDown() override
    {
        // The display goes while the window, the clock and the font path it was made with are
        // still in force.
        Display.reset();
        FontPath = SavedFont;
        // Clock is a member of the fixture and dies with it, so the global pointer to it must not
        // outlive the test.
        SetClockSource(nullptr);
    }

    std::string Open(TDisplaySetting setting)
    {
        // The previous object is deleted here, before Initialize runs, so two set-ups do not
        // overlap on the one window. The new object stays in Display even when Initialize fails,
        // which lets a test look at what it left.
        Display.reset(new TDDrawObj);
        return Display->Initialize(&Window, 512, 384, setting);
    }

    // The frame's pixel value at (x, y).
    uint32_t FramePixel(int32_t x, int32_t y)
    {
        TSurface* back = Display->Back;
        // There is no range check: x and y must lie inside the frame. The row step is the pitch,
        // not the width, because rows may carry extra bytes.
        const uint8_t* at = back->Bits() + size_t(y) * size_t(back->Pitch()) + size_t(x) * back->BytesPerPixel();
        uint32_t value = 0;
        // The bytes are joined lowest first, so one loop serves 8 to 32 bits: at 16 bits the bytes
        // 1F 00 read as 0x001F.
        for (uint32_t b = 0; b < back->BytesPerPixel(); b++)
            value |= uint32_t(at[b]) << (8 * b);
        return value;
    }

    void SetFramePixel(int32_t x, int32_t y, uint32_t value)
    {
        TSurface* back = Display->Back;
        uint8_t* at = back->Bits() + size_t(y) * size_t(back->Pitch()) + size_t(x) * back->BytesPerPixel();
        // Just as many low bytes of value are stored as a pixel has; higher bits are dropped.
        for (uint32_t b = 0; b < back->BytesPerPixel(); b++)
            at[b] = uint8_t(value >> (8 * b));
    }

    // The columns of row y whose pixel is not 0, as a string of '0' and '1' over [from, to).
    std::string RowPattern(int32_t y, int32_t from, int32_t to)
    {
        // Meant for depths where black is stored as 0. At 24 and 32 bits a frame cleared to black
        // holds 0x070307, which would read as '1' everywhere.
        std::string pattern;
        for (int32_t x = from; x < to; x++)
            pattern += FramePixel(x, y) ? '1' : '0';
        return pattern;
    }

    TStepClock Clock;
    TTempFolder Folder;
    THeadlessWindow Window;
    // Declared after Window, Folder and Clock, so it is destroyed before them even if TearDown
    // does not run.
    std::unique_ptr<TDDrawObj> Display;
    std::string SavedFont;
};

TEST(ClipRectTest, CutsToTheFrame)
{
    struct Case {
        int32_t x, y, width, height;
        bool visible;
        int32_t clippedX, clippedY, sourceX, sourceY, clippedWidth, clippedHeight;
    };
    // The first case starts 3 columns left of the frame: x moves to 0, the source starts at column
    // 3 and 10 - 3 = 7 columns remain. The last loses 600 columns and 500 rows at the top left,
    // and the rest is cut to the frame's 512 x 384. A rectangle that just touches an edge, such as
    // x = 512 or x = -10 with width 10, counts as not visible.
    const Case cases[] = {
        {-3, 0, 10, 10, true, 0, 0, 3, 0, 7, 10},
        {510, 0, 10, 10, true, 510, 0, 0, 0, 2, 10},
        {512, 0, 10, 10, false, 0, 0, 0, 0, 0, 0},
        {-10, 0, 10, 10, false, 0, 0, 0, 0, 0, 0},
        {0, 380, 10, 10, true, 0, 380, 0, 0, 10, 4},
        {0, -4, 10, 10, true, 0, 0, 0, 4, 10, 6},
        {0, 384, 10, 10, false, 0, 0, 0, 0, 0, 0},
        {0, -10, 10, 10, false, 0, 0, 0, 0, 0, 0},
        {-600, -500, 2000, 2000, true, 0, 0, 600, 500, 512, 384},
    };
    // No Initialize: clipping works from the frame's fixed size and needs no surfaces.
    TDDrawObj display;
    for (const Case& c : cases) {
        // The source position starts at -1 to prove that ClipRect sets it. Where nothing is cut it
        // must come back as 0, not as the value passed in.
        int32_t x = c.x, y = c.y, sourceX = -1, sourceY = -1, width = c.width, height = c.height;
        bool visible = display.ClipRect(x, y, sourceX, sourceY, width, height);
        EXPECT_EQ(visible, c.visible) << c.x << "," << c.y;
        // When nothing is visible the outputs carry no promise, so the zeros in those rows are
        // just fillers.
        if (!c.visible)
            continue;
        EXPECT_EQ(x, c.clippedX);
        EXPECT_EQ(y, c.clippedY);
        EXPECT_EQ(sourceX, c.sourceX);
        EXPECT_EQ(sourceY, c.sourceY);
        EXPECT_EQ(width, c.clippedWidth);
        EXPECT_EQ(height, c.clippedHeight);
    }
}

TEST(PaletteTest, IsTheColourCube)
{
    struct Case {
        int index;
        uint8_t red, green, blue;
    };
    // The two ends matter most: entry 0 has to be pure black and entry 255 pure white, because
    // 8-bit frames are cleared with 0 and the full-screen checks expect 0xFF to be shown as
    // 0xFFFFFF.
    const Case cases[] = {{0x25, 36, 36, 73}, {200, 216, 88, 49}, {0, 0, 0, 0}, {255, 255, 255, 255}};
    for (const Case& c : cases) {
        TPaletteEntry entry = CubePaletteEntry(c.index);
        EXPECT_EQ(entry.Red, c.red) << c.index;
        EXPECT_EQ(entry.Green, c.green) << c.index;
        EXPECT_EQ(entry.Blue, c.blue) << c.index;
        // This Windows flag keeps the system from mapping the entry onto an equal colour already
        // in its palette.
        EXPECT_EQ(entry.Flags, PC_NOCOLLAPSE);
    }
}

TEST(DisplayFieldsTest, StartCleared)
{
    TDDrawObj display;
    EXPECT_EQ(display.DirectDraw, nullptr);
    EXPECT_EQ(display.WaitMode, 0);
    EXPECT_EQ(display.SlotCount, 0);
    EXPECT_EQ(display.BackLocked, 0);
    for (TSurface* slot : display.Slots)
        EXPECT_EQ(slot, nullptr);
    // Asking the size of an empty slot is allowed and answers 0, even before any set-up.
    EXPECT_EQ(display.SlotWidth(0), 0);
}

TEST_F(DisplayTest, WindowModeMakesAFrameOfTheDesktopsDepth)
{
    struct Case {
        TPixelFormat desktop;
        int32_t bitsPerPixel;
    };
    // The 5-5-5 desktop is reported as 15 bits, although its pixels take two bytes, so code that
    // sizes memory must not divide BitsPerPixel by 8.
    const Case cases[] = {
        {PixelFormat565, 16}, {PixelFormat555, 15}, {PixelFormat888, 24}, {PixelFormatX888, 32}, {PixelFormat8, 8}};
    for (const Case& c : cases) {
        // The format is picked up during Initialize, so it has to be set before Open.
        Window.Display.Desktop = c.desktop;
        ASSERT_EQ(Open(WindowSetting), "Success");
        EXPECT_EQ(Display->BitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(Display->Back->Width(), 512);
        EXPECT_EQ(Display->Back->Height(), 384);
        // A palette exists at 8 bits and at no other depth in the table.
        EXPECT_EQ(Display->Palette != nullptr, c.bitsPerPixel == 8);
        EXPECT_EQ(Display->GammaControl, nullptr);
        // The missing font file leaves a white stand-in.
        ASSERT_NE(Display->Font, nullptr);
        // 192 x 128 makes 16 glyphs of 12 x 16 in each of 8 rows, enough for the codes 0 to 127.
        EXPECT_EQ(Display->Font->Width(), 192);
        EXPECT_EQ(Display->Font->Height(), 128);
    }
}

TEST_F(DisplayTest, FullScreenRowsMakeTheirModes)
{
    struct Case {
        int32_t width, bpp;
        uint8_t triple;
        int32_t backWidth;
    };
    // Without triple buffering Back is the primary's attached buffer and as wide as the mode. With
    // it the attached buffer becomes Intermediate and Back is a surface of its own, 512 wide even
    // in the 640 mode.
    const Case cases[] = {{512, 8, 0, 512}, {512, 16, 0, 512}, {640, 8, 0, 640}, {640, 16, 0, 640},
        {640, 16, 1, 512}, {512, 8, 1, 512}};
    for (const Case& c : cases) {
        ASSERT_EQ(Open(FullScreenSetting(c.width, c.bpp, c.triple)), "Success");
        EXPECT_EQ(Display->BitsPerPixel, c.bpp);
        EXPECT_EQ(Display->Primary->Width(), c.width);
        EXPECT_EQ(Display->Back->Width(), c.backWidth);
        EXPECT_EQ(Display->Intermediate != nullptr, c.triple != 0);
        EXPECT_EQ(Display->Palette != nullptr, c.bpp == 8);
        EXPECT_EQ(Display->ModeWidth, c.width);
    }
}

TEST_F(DisplayTest, ASecondInitializeKeepsItsSurfaces)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    TSurface* back = Display->Back;
    TSurface* primary = Display->Primary;
    // The call asks for a quite different mode on purpose: an object that is already set up
    // answers Success and ignores the new setting. Changing the mode takes ReleaseAll first.
    EXPECT_EQ(Display->Initialize(&Window, 512, 384, FullScreenSetting(640, 8, 0)), "Success");
    EXPECT_EQ(Display->Back, back);
    EXPECT_EQ(Display->Primary, primary);
    EXPECT_EQ(Display->Window, 1);
    EXPECT_EQ(Window.Display.LiveDisplays, 1);
}

// Each row makes one call of one operation fail. The word returned names the step that failed, and
// everything made before that step has to be given back.
TEST_F(DisplayTest, AFailedStepAnswersItsWordAndLeavesNothing)
{
    struct Case {
        TDisplaySetting setting;
        const char* operation;
        int index;
        const char* word;
    };
    const TDisplaySetting triple = {1, 0, 1, 640, 480, 16};
    // The index counts calls of the same operation from 0. In a window the first clipper belongs
    // to the primary and the second to Back, so index 1 gives ClipBack_Failed; in full screen the
    // 640 mode's first clipper is already the one for Back.
    const Case cases[] = {
        {WindowSetting, "DirectDrawCreate", 0, "DirectDrawCreate_Failed"},
        {WindowSetting, "SetCooperativeLevel", 0, "SetCooperativeLevel_Failed"},
        {WindowSetting, "CreatePrimarySurface", 0, "PRIMARYSURFACE_Failed"},
        {WindowSetting, "CreateSurface", 0, "BackSURFACE_Failed"},
        {triple, "CreateSurface", 1, "FlipSURFACE_Failed"},
        {WindowSetting, "CreateClipper", 0, "ClipPrimary_Failed"},
        {WindowSetting, "CreateClipper", 1, "ClipBack_Failed"},
        {WindowSetting, "GetPixelFormat", 0, "PIXELFORMAT_Failed"},
        {FullScreenSetting(640, 16, 0), "SetCooperativeLevel", 0, "SetCooperativeLevel_Failed"},
        {FullScreenSetting(640, 16, 0), "SetDisplayMode", 0, "SetDisplayMode_Failed"},
        {FullScreenSetting(512, 8, 0), "CreatePrimarySurface", 0, "PRIMARYSURFACE_Failed"},
        {FullScreenSetting(512, 8, 1), "GetAttachedSurface", 0, "FlipBUFFER_Failed"},
        {FullScreenSetting(512, 8, 1), "CreateSurface", 0, "BACKBUFFER_Failed"},
        {FullScreenSetting(640, 16, 0), "GetAttachedSurface", 0, "BACKBUFFER_Failed"},
        {FullScreenSetting(640, 16, 0), "CreateClipper", 0, "ClipBack_Failed"},
        {FullScreenSetting(640, 16, 0), "GetPixelFormat", 0, "PIXELFORMAT_Failed"},
    };
    for (const Case& c : cases) {
        Window.Display.FailOperation = c.operation;
        Window.Display.FailIndex = c.index;
        EXPECT_EQ(Open(c.setting), c.word) << c.operation;
        EXPECT_EQ(Display->DirectDraw, nullptr);
        EXPECT_EQ(Display->Primary, nullptr);
        EXPECT_EQ(Display->Back, nullptr);
        EXPECT_EQ(Display->Intermediate, nullptr);
        EXPECT_EQ(Display->PrimaryClipper, nullptr);
        EXPECT_EQ(Display->BackClipper, nullptr);
        // A count of 0 also shows that Open got rid of the display the previous case ended with,
        // since that one was set up successfully.
        EXPECT_EQ(Window.Display.LiveDisplays, 0) << c.operation;
        // The object can be set up again once the fault is gone.
        Window.Display.FailOperation.clear();
        // This runs on the same object, not a new one, so a failed Initialize must leave it in the
        // state of a fresh object.
        EXPECT_EQ(Display->Initialize(&Window, 512, 384, c.setting), "Success");
    }
}

TEST_F(DisplayTest, AMissingPaletteIsNoFailure)
{
    // The palette is the one step tested here that may fail quietly: the display still opens, so a
    // null Palette at 8 bits is a state other code has to accept.
    Window.Display.FailOperation = "CreatePalette";
    ASSERT_EQ(Open(FullScreenSetting(512, 8, 0)), "Success");
    EXPECT_EQ(Display->Palette, nullptr);
}

TEST_F(DisplayTest, ReleaseAllLeavesNothingAndAllowsANewStart)
{
    // Triple buffering at 8 bits brings in the most pieces: primary, attached buffer, own frame,
    // palette and font. The picture added next puts a slot on top.
    ASSERT_EQ(Open(FullScreenSetting(640, 8, 1)), "Success");
    Display->AddBitmap(Picture(4, 4, 0xFFFFFF));
    Display->ReleaseAll();
    EXPECT_EQ(Window.Display.LiveDisplays, 0);
    EXPECT_EQ(Display->SlotCount, 0);
    EXPECT_EQ(Display->Slots[0], nullptr);
    EXPECT_EQ(Display->Font, nullptr);
    EXPECT_EQ(Display->Palette, nullptr);
    // Starting again in another mode shows that ReleaseAll also takes back the mark of being set
    // up; otherwise this call would return at once and make nothing.
    EXPECT_EQ(Display->Initialize(&Window, 512, 384, WindowSetting), "Success");
}

TEST_F(DisplayTest, TheFontComesFromItsFile)
{
    // Set before Open, because the font is loaded during Initialize. TearDown puts the old path
    // back.
    FontPath = std::string(LMV_GAME_DIR) + "/bmp/font.bmp";
    ASSERT_EQ(Open(WindowSetting), "Success");
    ASSERT_NE(Display->Font, nullptr);
    EXPECT_EQ(Display->Font->Width(), 192);
    EXPECT_EQ(Display->Font->Height(), 256);
}

// The mode 1 checks run on a clock that moves 1 ms per yield.
TEST_F(DisplayTest, TimerWaitKeepsItsPeriodAndCarry)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    // The timer variables may hold a deadline from an earlier test, so one call settles them
    // before the measurement begins.
    Display->WaitFrame(1);
    uint32_t start = Clock.Now;
    for (int i = 0; i < 1024; i++)
        Display->WaitFrame(1);
    // A frame lasts 16 + 682/1024 ms. Over 1024 frames that is 16384 + 682 = 17066 ms, so the
    // fraction must be carried from frame to frame; dropping it would end at 16384.
    EXPECT_EQ(Clock.Now - start, 17066u);
}

TEST_F(DisplayTest, TimerWaitGivesUpOnFarDeadlinesAndDoesNotCatchUp)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    Display->WaitFrame(1);

    // 50 ms ahead: one yield, then the deadline counts from now.
    WaitNextTime = Clock.Now + 50;
    // The step adds 682 to the fraction: 400 + 682 = 1082 = 1024 + 58. The full 1024 becomes one
    // more millisecond, which gives the 17 and the 58 expected below.
    WaitFraction = 400;
    // The counter includes yields from the priming call, so it is reset to count this wait alone.
    Clock.Yields = 0;
    Display->WaitFrame(1);
    EXPECT_EQ(Clock.Yields, 1);
    EXPECT_EQ(WaitNextTime, Clock.Now + 17);
    EXPECT_EQ(WaitFraction, 58u);

    // 30 ms late: no wait at all.
    WaitNextTime = Clock.Now - 30;
    // Here 0 + 682 stays below 1024, so the next deadline is 16 ms from now with 682 kept.
    // Counting from now means a long stall is not followed by a burst of short frames.
    WaitFraction = 0;
    Clock.Yields = 0;
    Display->WaitFrame(1);
    EXPECT_EQ(Clock.Yields, 0);
    EXPECT_EQ(WaitNextTime, Clock.Now + 16);
    EXPECT_EQ(WaitFraction, 682u);
}

// Mode 3 spins on the clock, which here moves 1 ms per reading.
TEST_F(DisplayTest, VerticalBlankTimerWaitsOnlyForEarlyFrames)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    // Time stands still on yields and moves on readings, so a wait that yielded would be counted
    // without getting any closer to its deadline.
    Clock.PerYield = 0;
    Clock.PerTick = 1;
    Display->WaitFrame(3);

    // Early: waits for the deadline, then for one vertical blank.
    uint32_t deadline = Clock.Now + 10;
    WaitNextTime = deadline;
    int blanks = Window.Display.VerticalBlankWaits;
    Display->WaitFrame(3);
    EXPECT_GE(Clock.Now, deadline);
    EXPECT_EQ(Window.Display.VerticalBlankWaits, blanks + 1);
    // This mode holds the processor for the whole wait: it neither yields nor sleeps, unlike mode
    // 1.
    EXPECT_EQ(Clock.Yields + Clock.Sleeps, 0);

    // Less than 20 ms late: no blank, and the deadline keeps its cadence.
    Clock.PerTick = 0;
    WaitNextTime = Clock.Now - 10;
    WaitFraction = 1000;
    uint32_t late = WaitNextTime;
    Display->WaitFrame(3);
    EXPECT_EQ(Window.Display.VerticalBlankWaits, blanks + 1);
    // The new deadline counts from the missed one, not from now, so a slightly late frame is made
    // up. 1000 + 682 = 1682 = 1024 + 658 gives the 17 ms and the 658 left over.
    EXPECT_EQ(WaitNextTime, late + 17);
    EXPECT_EQ(WaitFraction, 658u);

    // 25 ms late: the deadline starts again from now.
    WaitNextTime = Clock.Now - 25;
    // 25 ms is past the 20 ms limit, so the missed time is given up: 16 ms from now, with 682 in
    // the fraction.
    WaitFraction = 0;
    Display->WaitFrame(3);
    EXPECT_EQ(WaitNextTime, Clock.Now + 16);
    EXPECT_EQ(Window.Display.VerticalBlankWaits, blanks + 1);
}

TEST_F(DisplayTest, OtherModesLeaveTheTimerAlone)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    Display->WaitFrame(0);
    WaitNextTime = Clock.Now + 5;
    WaitFraction = 3;
    int blanks = Window.Display.VerticalBlankWaits;
    for (int32_t mode : {0, 2, 7, -1}) {
        Display->WaitFrame(mode);
        // The expected value uses the clock as it is after the call, so this also catches a mode
        // that yields and lets time pass.
        EXPECT_EQ(WaitNextTime, Clock.Now + 5) << mode;
        EXPECT_EQ(WaitFraction, 3u);
    }
    // Just one of the four modes waits for a vertical blank, and it does so once.
    EXPECT_EQ(Window.Display.VerticalBlankWaits, blanks + 1);
}

TEST_F(DisplayTest, WideModesShowTheFrameInTheMiddleOnBlack)
{
    struct Case {
        int32_t bpp;
        uint8_t triple;
        uint32_t white;
    };
    const Case cases[] = {{16, 0, 0xFFFF}, {16, 1, 0xFFFF}, {8, 0, 0xFF}, {8, 1, 0xFF}};
    for (const Case& c : cases) {
        ASSERT_EQ(Open(FullScreenSetting(640, c.bpp, c.triple)), "Success");
        SetFramePixel(0, 0, c.white);
        // The two marks are the first and last pixel of the 512 x 384 frame. The borders are (640
        // - 512) / 2 = 64 and (480 - 384) / 2 = 48, so they must appear at (64, 48) and (511 + 64,
        // 383 + 48) = (575, 431).
        SetFramePixel(511, 383, c.white);
        // The second shown picture is the one checked, so the borders and the marks have to
        // survive a change of buffers.
        for (int frame = 0; frame < 2; frame++)
            Display->Present(&Window);
        const TShownPicture& shown = Window.Display.LastShown();
        ASSERT_EQ(shown.Width, 640);
        ASSERT_EQ(shown.Height, 480);
        EXPECT_TRUE(Window.Display.LastShownFullScreen);
        EXPECT_EQ(shown.At(64, 48), 0xFFFFFFu) << c.bpp << " " << int(c.triple);
        EXPECT_EQ(shown.At(575, 431), 0xFFFFFFu);
        // The neighbour stays black, which rules out a stretched frame.
        EXPECT_EQ(shown.At(65, 48), 0u);
        // The first four points lie one pixel outside the frame on the left, top, right and
        // bottom; the last two are corners of the screen.
        for (auto [x, y] : {std::pair{63, 48}, {64, 47}, {576, 431}, {575, 432}, {0, 0}, {639, 479}})
            EXPECT_EQ(shown.At(x, y), 0u) << x << "," << y;
    }
}

TEST_F(DisplayTest, PresentShowsTheFrameInEveryMode)
{
    const TDisplaySetting settings[] = {WindowSetting, {1, 0, 1, 640, 480, 16}, FullScreenSetting(512, 16, 0),
        FullScreenSetting(512, 16, 1)};
    for (const TDisplaySetting& setting : settings) {
        ASSERT_EQ(Open(setting), "Success");
        for (int frame = 0; frame < 3; frame++) {
            // A flip chain hands back a buffer with an older picture: every frame is drawn whole.
            Display->Clear(0);
            // The mark moves one column per frame, so an older picture shown by mistake would have
            // it in the wrong place.
            SetFramePixel(frame, 7, 0xF800);
            Display->Present(&Window);
            const TShownPicture& shown = Window.Display.LastShown();
            ASSERT_EQ(shown.Width, 512);
            // The 5-bit red 31 is shown as the full 8-bit 0xFF, not as 0xF8.
            EXPECT_EQ(shown.At(frame, 7), 0xFF0000u) << int(setting.Window) << int(setting.TripleBuffer);
            EXPECT_EQ(shown.At(frame + 1, 7), 0u);
        }
    }
}

TEST_F(DisplayTest, PresentTakesAFrameThatWasLeftLocked)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    int32_t pitch = 0;
    uint8_t* bits = Display->LockSurface(pitch, BackSurfaceId);
    ASSERT_NE(bits, nullptr);
    bits[0] = 0x1F;
    // The lock is deliberately left open. Present has to release it first, because a blit that
    // touches a locked surface does nothing.
    Display->Present(&Window);
    EXPECT_EQ(Display->BackLocked, 0);
    // The byte written is the low half of pixel (0, 0): 0x001F, full blue in 5-6-5.
    EXPECT_EQ(Window.Display.LastShown().At(0, 0), 0x0000FFu);
}

TEST_F(DisplayTest, WindowRectIsTheClientAreaOnTheScreen)
{
    Window.ClientX = 100;
    Window.ClientY = 50;
    Window.ClientWidth = 1024;
    Window.ClientHeight = 768;
    ASSERT_EQ(Open(WindowSetting), "Success");
    Display->Present(&Window);
    EXPECT_EQ(Display->WindowRect[0], 100);
    EXPECT_EQ(Display->WindowRect[1], 50);
    // The rectangle holds left, top, right and bottom in screen coordinates, with the last two
    // just past the area: 100 + 1024 = 1124 and 50 + 768 = 818.
    EXPECT_EQ(Display->WindowRect[2], 1124);
    EXPECT_EQ(Display->WindowRect[3], 818);
    EXPECT_FALSE(Window.Display.LastShownFullScreen);
}

TEST_F(DisplayTest, SlotsAreHandedOutInOrderUpToTheLast)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    TBitmap bitmap = Picture(3, 2, 0xFFFFFF);
    for (int32_t i = 0; i < SlotCapacity; i++)
        ASSERT_EQ(Display->AddBitmap(bitmap), i);
    // The shared replacement picture does not exist until some picture finds no slot.
    EXPECT_EQ(Display->SlotWidth(NoSlotPicture), 0);
    // Past the last slot a picture shows as one that failed to load, 8 x 8 and white, and leaves
    // slot 0 to its own picture.
    for (int32_t i = 0; i < 2; i++)
        EXPECT_EQ(Display->AddBitmap(Picture(9, 9, 0x000000)), NoSlotPicture);
    EXPECT_EQ(Display->SlotCount, SlotCapacity);
    EXPECT_EQ(Display->SlotWidth(0), 3);
    EXPECT_EQ(Display->SlotHeight(259), 2);
    EXPECT_EQ(Display->SlotWidth(NoSlotPicture), 8);
    EXPECT_EQ(Display->SlotHeight(NoSlotPicture), 8);
    ASSERT_NE(Display->Slots[NoSlotPicture], nullptr);
    for (int32_t id : {-1, NoSlotPicture + 1, 100000})
        EXPECT_EQ(Display->SlotWidth(id), 0) << id;
    // Shared by every picture that found no slot, it takes no drawing on.
    TDeviceContext* dc = nullptr;
    int32_t pitch = 0;
    // Drawing on it would change what every overflowing picture shows, so both ways of getting at
    // its pixels are refused.
    EXPECT_FALSE(Display->GetDC(dc, NoSlotPicture));
    EXPECT_EQ(Display->LockSurface(pitch, NoSlotPicture), nullptr);

    Display->ReleaseBitmaps();
    EXPECT_EQ(Display->SlotCount, 0);
    EXPECT_EQ(Display->Slots[0], nullptr);
    EXPECT_EQ(Display->Slots[NoSlotPicture], nullptr);
    EXPECT_EQ(Display->SlotWidth(NoSlotPicture), 0);
    // Numbering starts again at 0 after a release, so slot numbers kept from before then refer to
    // other pictures or none.
    EXPECT_EQ(Display->AddBitmap(bitmap), 0);
}

TEST_F(DisplayTest, PicturesTakeTheFramesColours)
{
    struct Case {
        TPixelFormat desktop;
        uint32_t value;  // of colour (0x10, 0x80, 0xF0) as red, green, blue
    };
    // For 5-6-5 this is 2, 32 and 30, or 0x141E. At 8 bits red keeps its top three bits, green
    // three and blue two: 0 | 0x10 | 3 = 0x13.
    const Case cases[] = {{PixelFormat565, (0x10 >> 3) << 11 | (0x80 >> 2) << 5 | (0xF0 >> 3)},
        {PixelFormat555, (0x10 >> 3) << 10 | (0x80 >> 3) << 5 | (0xF0 >> 3)}, {PixelFormat888, 0x1080F0},
        {PixelFormatX888, 0x1080F0}, {PixelFormat8, (0x10 & 0xE0) | ((0x80 >> 3) & 0x1C) | (0xF0 >> 6)}};
    for (const Case& c : cases) {
        Window.Display.Desktop = c.desktop;
        ASSERT_EQ(Open(WindowSetting), "Success");
        int32_t slot = Display->AddBitmap(Picture(2, 2, 0x1080F0));
        Display->Clear(0);
        Display->DrawOpaque(slot, 10, 10);
        // A 2 x 2 picture placed at (10, 10) starts half its size earlier, so it covers columns
        // and rows 9 and 10.
        EXPECT_EQ(FramePixel(9, 9), c.value) << c.desktop.BitCount;
        EXPECT_EQ(FramePixel(10, 10), c.value);
    }
}

TEST_F(DisplayTest, DrawPlacesThePictureByItsCentreAndKeysBlack)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    // The black pixel in the middle of the top row is transparent, so the frame shows through at
    // column 10 of row 19.
    int32_t slot = Display->AddBitmap(Picture(5, 3, 0xFFFFFF, "11011"
                                                               "11111"
                                                               "11111"));
    Display->Draw(slot, 10, 20);
    // Columns x - (5 >> 1) .. x - (5 >> 1) + 4, rows y - 1 .. y + 1.
    EXPECT_EQ(RowPattern(19, 6, 15), "001101100");
    EXPECT_EQ(RowPattern(20, 6, 15), "001111100");
    EXPECT_EQ(RowPattern(22, 6, 15), "000000000");

    // Out-of-range slots draw nothing.
    Display->Clear(0);
    // Slot 5 is within the table but empty, as this test has filled slot 0 alone; it must be
    // skipped like the numbers outside the table.
    for (int32_t id : {-1, 260, 5})
        Display->Draw(id, 10, 20);
    EXPECT_EQ(RowPattern(20, 0, 20), std::string(20, '0'));
}

TEST_F(DisplayTest, ScaledAndJitteredDrawsMatchThePlainOneWhenNeutral)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    int32_t slot = Display->AddBitmap(Picture(8, 4, 0xFFFFFF, "11110000"
                                                               "11110000"
                                                               "00001111"
                                                               "00001111"));
    // Clears the frame, runs one drawing call and returns the pixels around (100, 100) as text, so
    // that whole results can be compared with one check.
    auto frameOf = [&](auto draw) {
        Display->Clear(0);
        draw();
        std::string rows;
        for (int32_t y = 95; y < 105; y++)
            rows += RowPattern(y, 90, 110) + "\n";
        return rows;
    };
    std::string plain = frameOf([&] { Display->Draw(slot, 100, 100); });
    // A scale of 128 means full size and a jitter value of 256 means no spread, so both must give
    // the same pixels as Draw.
    EXPECT_EQ(frameOf([&] { Display->DrawScaled(slot, 100, 100, 128, 128); }), plain);
    EXPECT_EQ(frameOf([&] { Display->DrawJitter(slot, 100, 100, 256); }), plain);

    // Half size: 4 x 2, centred on the same point, every other pixel.
    Display->Clear(0);
    // 64 / 128 halves the 8 x 4 picture to 4 x 2, covering columns 98 to 101 and rows 99 and 100.
    // Source row 0, 11110000, gives 1100, and source row 2 gives 0011.
    Display->DrawScaled(slot, 100, 100, 64, 64);
    EXPECT_EQ(RowPattern(99, 96, 104), "00110000");
    EXPECT_EQ(RowPattern(100, 96, 104), "00001100");
    EXPECT_EQ(RowPattern(101, 96, 104), "00000000");
    EXPECT_EQ(RowPattern(98, 96, 104), "00000000");
}

TEST_F(DisplayTest, JitterShiftsEachRowByItsOwnRandomNumber)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    int32_t slot = Display->AddBitmap(Picture(1, 6, 0xFFFFFF));
    // The random index is shared by the whole program, so its starting value is read here rather
    // than assumed.
    uint8_t index = TMyMath::Index;
    Display->DrawJitter(slot, 100, 100, 192);
    // spread 64: base = 100 - 0 - 32, each row at base + Random(64).
    for (int32_t i = 0; i < 6; i++) {
        // The index moves on before each number is read and wraps at 256, hence the cast. A table
        // value of 128 gives (64 * 128) >> 8 = 32, that is column 100, so r stays between 0 and
        // 63.
        int32_t r = int32_t((64u * MyMath.RandomTable[uint8_t(index + 1 + i)]) >> 8);
        EXPECT_EQ(FramePixel(68 + r, 97 + i), 0xFFFFu) << i;
    }
    // One number is used per row. Anything else that draws from this sequence depends on that
    // count.
    EXPECT_EQ(TMyMath::Index, uint8_t(index + 6));
}

TEST_F(DisplayTest, OpaqueDrawCopiesBlackOnlyAtSixteenBits)
{
    struct Case {
        TPixelFormat desktop;
        bool copiesBlack;
    };
    const Case cases[] = {{PixelFormat565, true}, {PixelFormat555, true}, {PixelFormat888, false},
        {PixelFormatX888, false}, {PixelFormat8, false}};
    for (const Case& c : cases) {
        Window.Display.Desktop = c.desktop;
        ASSERT_EQ(Open(WindowSetting), "Success");
        int32_t slot = Display->AddBitmap(Picture(2, 1, 0xFFFFFF, "10"));
        Display->Clear(0);
        // Puts a non-zero value under the picture's black pixel: it turns to 0 if black is copied
        // and stays if black is treated as transparent.
        SetFramePixel(101, 100, 1);
        Display->DrawOpaque(slot, 101, 100);
        EXPECT_NE(FramePixel(100, 100), 0u);
        EXPECT_EQ(FramePixel(101, 100) == 0, c.copiesBlack) << c.desktop.BitCount;
        // Unlike the blends, this call releases the frame's lock itself.
        EXPECT_EQ(Display->BackLocked, 0);
    }
}

TEST_F(DisplayTest, OpaqueDrawAtTheEdgesCopiesTheVisiblePart)
{
    // Rows longer than their pixels, as display memory often has them.
    Window.Display.ExtraPitch = 6;
    ASSERT_EQ(Open(WindowSetting), "Success");
    // Makes sure the padding took effect: 512 pixels of 2 bytes fill 1024, and with no extra bytes
    // a mix-up of width and pitch would go unnoticed.
    ASSERT_GT(Display->Back->Pitch(), 1024);
    // Each pixel's red byte is 8 x (column + 1), its green byte 8 x (row + 1).
    TBitmap bitmap;
    bitmap.SetSize(6, 6, pf24bit);
    for (int32_t y = 0; y < 6; y++) {
        for (int32_t x = 0; x < 6; x++) {
            // Steps of 8 survive the cut to 5 or 6 bits, so every pixel names its own source
            // position. Counting from 1 keeps all of them from being black.
            bitmap.ScanLine(y)[x * 3 + 1] = uint8_t(8 * (y + 1));
            bitmap.ScanLine(y)[x * 3 + 2] = uint8_t(8 * (x + 1));
        }
    }
    int32_t slot = Display->AddBitmap(bitmap);
    auto expected = [](int32_t column, int32_t row) {
        // For column 2, row 2 both bytes are 24: 3 << 11 | 6 << 5 = 0x18C0.
        return uint32_t(((8 * (column + 1)) >> 3) << 11 | ((8 * (row + 1)) >> 2) << 5);
    };
    // Centre (1, 1): the picture starts at (-2, -2), so frame (0, 0) shows source (2, 2).
    Display->DrawOpaque(slot, 1, 1);
    EXPECT_EQ(FramePixel(0, 0), expected(2, 2));
    EXPECT_EQ(FramePixel(3, 3), expected(5, 5));
    EXPECT_EQ(FramePixel(4, 0), 0u);
    // Bottom right: from (509, 381) only 3 x 3 are visible.
    Display->DrawOpaque(slot, 512, 384);
    // The corner is at 512 - 3 = 509 and 384 - 3 = 381. Here the cut is on the right and bottom,
    // so the source still starts at (0, 0).
    EXPECT_EQ(FramePixel(509, 381), expected(0, 0));
    EXPECT_EQ(FramePixel(511, 383), expected(2, 2));
    EXPECT_EQ(FramePixel(508, 381), 0u);
}

TEST_F(DisplayTest, TheLockCacheLocksOnceUntilReleased)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    TSurfaceDesc first, second;
    ASSERT_TRUE(Display->Lock(Display->Back, first));
    // The second call answers from the cache with the same address, so callers may lock again
    // without unlocking in between. A single UnlockBack ends it, however many calls there were.
    ASSERT_TRUE(Display->Lock(Display->Back, second));
    EXPECT_EQ(first.Bits, second.Bits);
    EXPECT_EQ(second.Pitch, Display->Back->Pitch());
    EXPECT_EQ(second.Format.BitCount, 16u);
    EXPECT_TRUE(Display->BackLocked);

    // A blit into the locked frame draws nothing.
    int32_t slot = Display->AddBitmap(Picture(1, 1, 0xFFFFFF));
    // No error is reported for the lost blit, so code that mixes direct pixel access with Draw has
    // to call UnlockBack first.
    Display->Draw(slot, 0, 0);
    Display->UnlockBack();
    EXPECT_FALSE(Display->BackLocked);
    EXPECT_FALSE(Display->Back->Locked());
    EXPECT_EQ(FramePixel(0, 0), 0u);
    Display->Draw(slot, 0, 0);
    EXPECT_EQ(FramePixel(0, 0), 0xFFFFu);
}

TEST_F(DisplayTest, SurfaceAccessByIdentity)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    int32_t slot = Display->AddBitmap(Picture(4, 4, 0xFFFFFF));
    TDeviceContext* dc = nullptr;
    // Slot 7 is empty and 300 is outside the table; both answer false rather than giving a
    // context.
    EXPECT_FALSE(Display->GetDC(dc, 7));
    EXPECT_FALSE(Display->GetDC(dc, 300));
    for (int32_t id : {BackSurfaceId, PrimarySurfaceId, slot}) {
        ASSERT_TRUE(Display->GetDC(dc, id)) << id;
        // Each context is given back before the next one is asked for, as DirectDraw keeps a
        // surface locked while its context is out.
        EXPECT_TRUE(Display->ReleaseDC(dc, id));
    }

    int32_t pitch = 0;
    EXPECT_EQ(Display->LockSurface(pitch, 7), nullptr);
    // The primary can be drawn on through a device context but hands out no memory.
    EXPECT_EQ(Display->LockSurface(pitch, PrimarySurfaceId), nullptr);
    uint8_t* bits = Display->LockSurface(pitch, slot);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFF);
    Display->UnlockSurface(slot);
    // The frame's lock goes through the same cache as Lock and sets BackLocked, while the slot's
    // lock above has its own release.
    ASSERT_NE(Display->LockSurface(pitch, BackSurfaceId), nullptr);
    EXPECT_TRUE(Display->BackLocked);
    Display->UnlockSurface(BackSurfaceId);
    EXPECT_FALSE(Display->BackLocked);
}

TEST_F(DisplayTest, VideoMemoryRefusesEveryLockButBlitsStillWork)
{
    const TDisplaySetting vram = {1, 1, 0, 640, 480, 16};
    // The second field places the surfaces in video memory.
    ASSERT_EQ(Open(vram), "Success");
    int32_t slot = Display->AddBitmap(Picture(2, 2, 0xFFFFFF));
    int32_t pitch = 0;
    EXPECT_EQ(Display->LockSurface(pitch, BackSurfaceId), nullptr);
    EXPECT_EQ(Display->LockSurface(pitch, slot), nullptr);
    // At 16 bits the opaque copy writes through a lock, so with locks refused it leaves the frame
    // untouched, while Draw below uses a blit and succeeds.
    Display->DrawOpaque(slot, 50, 50);
    EXPECT_EQ(FramePixel(50, 50), 0u);
    Display->Draw(slot, 50, 50);
    EXPECT_EQ(FramePixel(50, 50), 0xFFFFu);

    // At 8 bits a slot is filled through a lock: it keeps no picture.
    Window.Display.Desktop = PixelFormat8;
    ASSERT_EQ(Open(vram), "Success");
    slot = Display->AddBitmap(Picture(2, 2, 0xFFFFFF));
    Display->Draw(slot, 50, 50);
    EXPECT_EQ(FramePixel(50, 50), 0u);
}

TEST_F(DisplayTest, ClearTurnsTheColourIntoEachDepth)
{
    struct Case {
        TPixelFormat desktop;
        uint16_t color;
        uint32_t value;
    };
    // The argument is a 5-6-5 colour at every depth. For 5-5-5 green loses its lowest bit, so
    // 0xF81F becomes 31 << 10 | 31 = 0x7C1F. At 24 and 32 bits the missing low bits come out as
    // ones, which turns black into 0x070307.
    const Case cases[] = {
        {PixelFormat565, 0x1234, 0x1234},
        {PixelFormat555, 0xFFFF, 0x7FFF},
        {PixelFormat555, 0xF81F, 0x7C1F},
        {PixelFormat8, 0xFFFF, 0xFF},
        {PixelFormat8, 0xE000, 0xE0},
        {PixelFormatX888, 0, 0x070307},
        {PixelFormat888, 0xFFFF, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Window.Display.Desktop = c.desktop;
        ASSERT_EQ(Open(WindowSetting), "Success");
        // Cleared to black by the set-up.
        EXPECT_EQ(FramePixel(511, 383), c.desktop.BitCount >= 24 ? 0x070307u : 0u);
        Display->Clear(c.color);
        EXPECT_EQ(FramePixel(0, 0), c.value) << c.desktop.BitCount << " " << c.color;
        EXPECT_EQ(FramePixel(511, 383), c.value);
    }
}

// The 5-6-5 value of a picture colour (0x00RRGGBB), as pictures reach a 16-bit frame.
uint32_t Value565(uint32_t rgb)
{
    // For 0x080408 each channel comes to 1, giving 0x0800 | 0x0020 | 0x0001 = 0x0821, the darkest
    // value with all channels set.
    return (((rgb >> 16) & 0xFF) >> 3) << 11 | (((rgb >> 8) & 0xFF) >> 2) << 5 | ((rgb & 0xFF) >> 3);
}

TEST_F(DisplayTest, BlendsMeetTheGamesFigures)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    int32_t red = Display->AddBitmap(Picture(1, 1, 0xF80000));
    int32_t dark = Display->AddBitmap(Picture(1, 1, 0x080408));
    int32_t white = Display->AddBitmap(Picture(1, 1, 0xFFFFFF));
    ASSERT_EQ(Value565(0x080408), 0x0821u);

    SetFramePixel(5, 5, 0x001F);
    // Each channel moves k/256 of the way and is rounded down. Red goes 0 + 15.5 to 15; blue goes
    // 31 - 15.5, where rounding down takes 16 away and leaves 15: 0x780F.
    Display->DrawAlpha(red, 5, 5, 128);
    EXPECT_EQ(FramePixel(5, 5), 0x780Fu);
    // The blends leave the frame locked for the next one.
    EXPECT_TRUE(Display->BackLocked);
    Display->UnlockBack();

    SetFramePixel(5, 5, 0xFFFF);
    // Red and blue: (1 - 31) * 100 / 256 = -11.7, rounded down to -12, so 19. Green: (1 - 63) *
    // 100 / 256 = -24.2, down to -25, so 38. Rounding toward zero would give 20 and 39.
    Display->DrawAlpha(dark, 5, 5, 100);
    Display->UnlockBack();
    EXPECT_EQ(FramePixel(5, 5), 0x9CD3u);

    SetFramePixel(5, 5, 0x8410);
    // Adds 64/256 of white, rounded down: 16 + 7 = 23 for red and blue and 32 + 15 = 47 for green,
    // which is 0xBDF7.
    Display->DrawAdd(white, 5, 5, 64);
    Display->UnlockBack();
    EXPECT_EQ(FramePixel(5, 5), 0xBDF7u);

    SetFramePixel(5, 5, 0xFFFF);
    Display->FillRectBlend({5, 5, 1, 1}, 128, 0);
    EXPECT_EQ(FramePixel(5, 5), 0x7BEFu);
    SetFramePixel(5, 5, 0x1234);
    // Weights the frame by 256 - 180 = 76 and the colour by 180. Red: (2 * 76 + 31 * 180) / 256 =
    // 22; green 26 and blue 16 follow in the same way, giving 0xB350.
    Display->FillRectBlend({5, 5, 1, 1}, 180, 0xFBEF);
    EXPECT_EQ(FramePixel(5, 5), 0xB350u);
    // FillRectBlend releases the lock when done, so it needs no UnlockBack, unlike the picture
    // blends above.
    EXPECT_FALSE(Display->BackLocked);
}

TEST_F(DisplayTest, BlendArgumentsOutsideTheirRangesAreClamped)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    int32_t white = Display->AddBitmap(Picture(1, 1, 0xFFFFFF));
    struct Case {
        int32_t k;
        uint32_t after;
    };
    // 300 acts as 256 and -5 as 0. The largest integer has to be cut down before it is multiplied,
    // or the product would overflow.
    for (const Case& c : {Case{300, 0xFFFF}, Case{-5, 0x8410}, Case{0x7FFFFFFF, 0xFFFF}}) {
        SetFramePixel(5, 5, 0x8410);
        Display->DrawAdd(white, 5, 5, c.k);
        Display->UnlockBack();
        EXPECT_EQ(FramePixel(5, 5), c.after) << c.k;
        SetFramePixel(5, 5, 0x8410);
        Display->FillRectBlend({5, 5, 1, 1}, c.k, 0xFFFF);
        EXPECT_EQ(FramePixel(5, 5), c.after) << c.k;
    }
    // A level of 256 leaves the frame as it is, 0 is black and 512 is white; values outside 0 to
    // 512 count as the nearer end.
    for (auto [level, after] : {std::pair{-5, 0u}, {0, 0u}, {256, 0x8410u}, {512, 0xFFFFu}, {9999, 0xFFFFu}}) {
        SetFramePixel(5, 5, 0x8410);
        Display->Fade(level);
        EXPECT_EQ(FramePixel(5, 5), after) << level;
    }
    EXPECT_FALSE(Display->BackLocked);
}

// Each blend against the rule applied pixel by pixel in frame coordinates, for a picture placed
// across every edge of the frame, and for one of the frame's size whose rows lie end to end in
// both surfaces when it covers the frame.
TEST_F(DisplayTest, BlendsCutAtTheFrameMatchThePixelRule)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    // The fixed seed repeats the same pictures and strengths on every run, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    struct TPicture {
        int32_t Width, Height;
        std::vector<std::pair<int32_t, int32_t>> Places;
    };
    const TPicture pictures[] = {
        {37, 23, {{0, 0}, {511, 383}, {-10, 200}, {300, -5}, {520, 390}, {256, 192}}},
        {512, 384, {{256, 192}, {250, 200}}},
    };
    for (const TPicture& picture : pictures) {
        const int32_t width = picture.Width, height = picture.Height;
        TBitmap bitmap;
        bitmap.SetSize(width, height, pf24bit);
        for (int32_t y = 0; y < height; y++) {
            // About a third of the bytes are 0, so that empty channels and fully black pixels,
            // which some blends skip, turn up often.
            for (int32_t x = 0; x < width * 3; x++)
                bitmap.ScanLine(y)[x] = random() % 3 == 0 ? 0 : uint8_t(random());
        }
        int32_t slot = Display->AddBitmap(bitmap);
        auto source = [&](int32_t x, int32_t y) {
            uint8_t b, g, r;
            bitmap.PixelColor(x, y, b, g, r);
            return Value565((uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
        };
        // Rounds down for negative values too, where the / of C++ rounds toward zero: -3968 / 256
        // is -15.5 and gives -16 here instead of -15. The divisor must be positive.
        auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        // Channel (shift, max) of 5-6-5.
        const int32_t shifts[3] = {11, 5, 0}, maxima[3] = {31, 63, 31};
        // Takes a 5-6-5 value apart, applies the rule to each channel and packs the results. A
        // rule must stay within 0 and the channel's maximum, or it would spill into the next
        // channel.
        auto perChannel = [&](uint32_t d, auto rule) {
            uint32_t out = 0;
            for (int c = 0; c < 3; c++)
                out |= uint32_t(rule(int32_t((d >> shifts[c]) & maxima[c]), c)) << shifts[c];
            return out;
        };
        const uint16_t color = 0x5ACB;
        for (int blend = 0; blend < 3; blend++) {
            for (auto [cx, cy] : picture.Places) {
                // The background is computed from x and y, so the check can work out the old value
                // again without keeping a copy of the frame.
                for (int32_t y = 0; y < 384; y++)
                    for (int32_t x = 0; x < 512; x++)
                        SetFramePixel(x, y, uint32_t(x * 131 + y * 977) & 0xFFFF);
                // Covers 0 to 256 with both ends, the full range a blend takes without clamping.
                int32_t k = int32_t(random() % 257);
                if (blend == 0)
                    Display->DrawAdd(slot, cx, cy, k);
                else if (blend == 1)
                    Display->DrawAlpha(slot, cx, cy, k);
                else
                    Display->DrawColorMask(slot, cx, cy, k, color);
                // Ends the lock the blend left open, so that each round starts with an unlocked
                // frame.
                Display->UnlockBack();
                int32_t left = cx - width / 2, top = cy - height / 2;
                // The picture's place and a margin around it.
                for (int32_t y = std::max(0, top - 2); y < std::min(384, top + height + 2); y++) {
                    for (int32_t x = std::max(0, left - 2); x < std::min(512, left + width + 2); x++) {
                        uint32_t d = uint32_t(x * 131 + y * 977) & 0xFFFF, expected = d;
                        if (x >= left && x < left + width && y >= top && y < top + height) {
                            uint32_t s = source(x - left, y - top);
                            if (blend == 0) {
                                expected = perChannel(d, [&](int32_t dc, int c) {
                                    // Adding needs no test for black, as black adds 0. The sum is
                                    // held at the channel's maximum, so bright pixels do not wrap
                                    // around.
                                    return std::min(maxima[c], dc + floorDiv(int32_t((s >> shifts[c]) & maxima[c]) * k, 256));
                                });
                            } else if (blend == 1 && s != 0) {
                                expected = perChannel(d, [&](int32_t dc, int c) {
                                    return dc + floorDiv((int32_t((s >> shifts[c]) & maxima[c]) - dc) * k, 256);
                                });
                            } else if (blend == 2) {
                                // The picture serves as a mask: its blue channel, 0 to 31, scaled
                                // by k, says how far the frame moves toward the colour. The step
                                // is a / 32, so even 31 at full strength goes 31/32 of the way.
                                int32_t a = floorDiv(int32_t(s & 31) * k, 256);
                                expected = perChannel(d, [&](int32_t dc, int c) {
                                    return dc + floorDiv((int32_t((color >> shifts[c]) & maxima[c]) - dc) * a, 32);
                                });
                            }
                        }
                        ASSERT_EQ(FramePixel(x, y), expected) << blend << " at " << x << "," << y << " k " << k;
                    }
                }
            }
        }
    }
}

// The whole frame, whose rows lie end to end, and a rectangle inside it, against the rule.
TEST_F(DisplayTest, FillBlendOverTheFrameMatchesThePixelRule)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    const uint16_t color = 0x5ACB;
    const int32_t shifts[3] = {11, 5, 0}, maxima[3] = {31, 63, 31};
    // The second rectangle overhangs on the left and right: 600 columns from -20 are cut to the
    // frame's 512.
    const TFrameRect rects[] = {{0, 0, 512, 384}, {-20, 100, 600, 30}, {7, 9, 100, 50}};
    for (const TFrameRect& rect : rects) {
        for (int32_t y = 0; y < 384; y++)
            for (int32_t x = 0; x < 512; x++)
                SetFramePixel(x, y, uint32_t(x * 131 + y * 977) & 0xFFFF);
        const int32_t m = 77;
        Display->FillRectBlend(rect, m, color);
        for (int32_t y = 0; y < 384; y++) {
            for (int32_t x = 0; x < 512; x++) {
                const uint32_t d = uint32_t(x * 131 + y * 977) & 0xFFFF;
                uint32_t expected = d;
                if (x >= rect.X && x < rect.X + rect.Width && y >= rect.Y && y < rect.Y + rect.Height) {
                    expected = 0;
                    for (int c = 0; c < 3; c++) {
                        const int32_t dc = int32_t(d >> shifts[c]) & maxima[c];
                        const int32_t cc = int32_t(color >> shifts[c]) & maxima[c];
                        // Both terms are positive, so plain division already rounds down. At (0,
                        // 0) the frame holds 0 and the colour's channels are 11, 22 and 11, which
                        // gives 3, 6 and 3, or 0x18C3.
                        expected |= uint32_t((dc * (256 - m) + cc * m) / 256) << shifts[c];
                    }
                }
                ASSERT_EQ(FramePixel(x, y), expected) << rect.X << "," << rect.Y << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DisplayTest, LinesSetTheirPixelsAndAreCutWithoutWrapping)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    struct Case {
        TLineSegment segment;
        std::vector<std::pair<int32_t, int32_t>> set;
    };
    auto row = [](int32_t y, int32_t from, int32_t to) {
        std::vector<std::pair<int32_t, int32_t>> points;
        for (int32_t x = from; x <= to; x++)
            points.push_back({x, y});
        return points;
    };
    // Both ends of an uncut line are set. A line whose ends are the same point sets nothing, and
    // the one from row -3 to 2 keeps rows 0 to 2.
    const Case cases[] = {
        {{0, 0, 3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{500, 10, 520, 10}, row(10, 500, 510)},
        {{10, 5, -10, 5}, row(5, 0, 10)},
        {{7, 7, 7, 7}, {}},
        {{-50, -50, -10, -20}, {}},
        {{600, 10, 700, 10}, {}},
        {{5, -3, 5, 2}, {{5, 0}, {5, 1}, {5, 2}}},
    };
    for (const Case& c : cases) {
        Display->Clear(0);
        Display->DrawLine(c.segment, 0xFFFFFF);
        EXPECT_FALSE(Display->BackLocked);
        // The whole frame is counted, so a pixel that ran over the end of one row into the next
        // would be found even though it is not in the list.
        int set = 0;
        for (int32_t y = 0; y < 384; y++)
            for (int32_t x = 0; x < 512; x++)
                set += FramePixel(x, y) != 0;
        EXPECT_EQ(set, int(c.set.size())) << c.segment.x0 << "," << c.segment.y0;
        for (auto [x, y] : c.set)
            EXPECT_EQ(FramePixel(x, y), 0xFFFFu) << x << "," << y;
    }
}

TEST_F(DisplayTest, LineColoursAtEachDepth)
{
    struct Case {
        TPixelFormat desktop;
        uint32_t value;
    };
    // The colour is laid out as 0x00BBGGRR, red lowest: red 0x40, green 0x80 and blue 0xFF give 8,
    // 32 and 31, or 0x441F. The 0 in the last row stands for a line that draws nothing at 32 bits.
    for (const Case& c : {Case{PixelFormat565, 0x441F}, Case{PixelFormat555, 0x221F}, Case{PixelFormat8, 0x53},
             Case{PixelFormatX888, 0}}) {
        Window.Display.Desktop = c.desktop;
        ASSERT_EQ(Open(WindowSetting), "Success");
        Display->Clear(0);
        // A frame cleared at 32 bits is not 0, so the untouched value is read before the line is
        // drawn.
        uint32_t cleared = FramePixel(1, 1);
        // The set top byte must have no effect on the result.
        Display->DrawLine({0, 1, 5, 1}, 0xFF000000u | 0x00FF8040u);
        EXPECT_EQ(FramePixel(1, 1), c.value ? c.value : cleared) << c.desktop.BitCount;
    }
}

TEST_F(DisplayTest, WidePolylinesDrawParallelStrands)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    // The last point repeats the one before it. That segment has no length and so no direction to
    // set strands beside, and it must add no pixels.
    TMyPoint points[] = {{10, 10}, {20, 10}, {20, 10}};
    // A segment of width 3 from (10, 10) to (20, 10) has its strands on rows 11, 10 and 9.
    TPolyLine line = {points, 3, 0xFFFFFF, 0, 3};
    Display->DrawPolyline(line);
    for (int32_t y : {9, 10, 11})
        EXPECT_EQ(RowPattern(y, 8, 23), "001111111111100") << y;
    EXPECT_EQ(RowPattern(8, 8, 23), std::string(15, '0'));
    EXPECT_EQ(RowPattern(12, 8, 23), std::string(15, '0'));

    // With an edge colour the outer strands take it.
    Display->Clear(0);
    // 0x0000FF is red in this layout, so rows 9 and 11 read 0xF800 while the middle row stays
    // white.
    line.EdgeColor = 0x0000FF;
    Display->DrawPolyline(line);
    EXPECT_EQ(FramePixel(15, 9), 0xF800u);
    EXPECT_EQ(FramePixel(15, 10), 0xFFFFu);
    EXPECT_EQ(FramePixel(15, 11), 0xF800u);

    // Nothing for a single point or no width.
    Display->Clear(0);
    Display->DrawPolyline({points, 1, 0xFFFFFF, 0, 3});
    Display->DrawPolyline({points, 2, 0xFFFFFF, 0, 0});
    EXPECT_EQ(RowPattern(10, 8, 23), std::string(15, '0'));
    EXPECT_FALSE(Display->BackLocked);
}

TEST_F(DisplayTest, PolylinesUseThePenAtThirtyTwoBits)
{
    Window.Display.Desktop = PixelFormatX888;
    ASSERT_EQ(Open(WindowSetting), "Success");
    TMyPoint points[] = {{10, 10}, {30, 10}};
    // Lines draw nothing at this depth, so the polyline goes through a device context. A pen of
    // width 5 reaches rows 8 to 12, and row 12 is still in the main colour, so the green edge is
    // not used.
    Display->DrawPolyline({points, 2, 0x0000FF, 0x00FF00, 5});
    EXPECT_EQ(FramePixel(20, 10), 0xFF0000u);
    EXPECT_EQ(FramePixel(20, 12), 0xFF0000u);
    EXPECT_EQ(FramePixel(20, 16), 0x070307u);
    // A device context that was not given back would leave the surface locked.
    EXPECT_FALSE(Display->Back->Locked());
}

TEST_F(DisplayTest, TextCopiesTheGlyphCellsOfItsCodes)
{
    ASSERT_EQ(Open(WindowSetting), "Success");
    // Every pixel of the font its own value.
    TSurface* font = Display->Font;
    // Starting at 1 keeps every value apart from black, so a copied pixel cannot be taken for an
    // untouched one. The largest, 192 * 128 = 24576, fits in 16 bits.
    auto fontPixel = [&](int32_t x, int32_t y) { return uint16_t(1 + x + y * 192); };
    for (int32_t y = 0; y < font->Height(); y++)
        for (int32_t x = 0; x < font->Width(); x++) {
            uint16_t value = fontPixel(x, y);
            std::memcpy(font->Bits() + size_t(y) * size_t(font->Pitch()) + size_t(x) * 2, &value, 2);
        }
    Display->DrawText("AB", 10, 20);
    for (int32_t j = 0; j < 16; j++) {
        for (int32_t i = 0; i < 12; i++) {
            // Code 65, 'A', is row 4 and column 1 of the 16-wide grid: x = 1 * 12 and y = 4 * 16 =
            // 64. Text is placed by its top left corner, not its centre, and each glyph moves on
            // by 12.
            ASSERT_EQ(FramePixel(10 + i, 20 + j), fontPixel(12 + i, 64 + j)) << i << "," << j;
            ASSERT_EQ(FramePixel(22 + i, 20 + j), fontPixel(24 + i, 64 + j)) << i << "," << j;
        }
    }
    EXPECT_EQ(FramePixel(34, 20), 0u);

    // The stand-in font has 8 rows of glyphs: codes from 0x80 on have none, but still take room.
    Display->Clear(0);
    Display->DrawTextStr("\x80" "A", 100, 100);
    EXPECT_EQ(FramePixel(100, 100), 0u);
    EXPECT_EQ(FramePixel(112, 100), fontPixel(12, 64));
    Display->Clear(0);
    Display->DrawTextStr("", 100, 100);
    EXPECT_EQ(FramePixel(100, 100), 0u);
}

} // namespace
