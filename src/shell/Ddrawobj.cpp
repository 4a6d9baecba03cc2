/*
 * Sets up a DirectDraw display, turns bitmaps into numbered slot surfaces and draws them, lines,
 * text and blends into one back surface, which Present copies or flips to the screen. Initialize
 * has to succeed first; its failures release everything, so afterwards a non-null DirectDraw means
 * the primary and back surfaces exist. Blits are cut by the back clipper; direct pixel writes lock
 * surfaces through Lock and are cut by ClipRect or by fixed-point steps. A lock on the back
 * surface is remembered and shared by successive blends until UnlockBack ends it, as Present does
 * before showing the frame.
 */
#include "shell/Ddrawobj.h"

#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Devicecontext.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "shell/Blend.h"
#include "shell/Mymath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

std::string FontPath = "bmp\\font.bmp";

// The tick at which the next frame is due. WaitFrame keeps it between calls, together with the
// fraction below, outside the object.
uint32_t WaitNextTime = 0;
// The part of a millisecond still owed, in 1/1024 ms; it stays within 0..1023 between calls.
uint32_t WaitFraction = 0;
uint8_t WaitStarted = 0;

namespace {

// One frame lasts 16 + 682/1024 ms.
const uint32_t FramePeriodMs = 16;
// Summed from 0, the fraction gives periods of 16, 17, 16, 17, 17 ms and so on, about 60 frames a
// second.
const uint32_t FramePeriodFraction = 682;
// A deadline further ahead than this is not waited for.
const uint32_t MaxWaitAheadMs = 20;

// In the 640 x 480 modes the frame sits in the middle of the screen.
const int32_t WideModeWidth = 640;
// Half of what a 512 x 384 frame leaves free: (640 - 512) / 2 = 64 and (480 - 384) / 2 = 48.
const int32_t WideFrameLeft = 64;
const int32_t WideFrameTop = 48;

// The picture the font falls back to when its file cannot be read.
const int32_t FallbackFontWidth = 192;
// With the width this makes 16 columns of 12 and 8 rows of 16, so the fallback has a cell for
// codes 0 to 127.
const int32_t FallbackFontHeight = 128;
// Departs: The side of the picture a bitmap gets when no slot is left, that of a picture that failed to load.
const int32_t NoSlotSide = 8;

// Five green bits at 5..9. A 5-6-5 surface has 0x7E0 here, which is how Initialize tells the two
// 16-bit layouts apart.
const uint32_t GreenMask555 = 0x3E0;

// The bitmap font's cells.
const int32_t GlyphWidth = 12;
const int32_t GlyphHeight = 16;

// Arguments of the blends run 0..256, the fade's 0..512.
int32_t ClampLevel(int32_t value, int32_t max) { return value < 0 ? 0 : value > max ? max
                                                                                    : value; }

// 20.12 fixed point, with a multiplication: shifting a negative value left is undefined.
int32_t Fixed(int32_t value) { return value * 4096; }

// How many steps a line must skip before it enters 0..limit - 1 on one axis (20.12 fixed point);
// false when it never does.
bool StepsToEnter(int32_t position, int32_t step, int32_t limit, int32_t& k)
{
    k = 0;
    if (position < 0) {
        if (step <= 0)
            return false;
        // From -10000 with a step of 4096 this is 2 + 1 = 3 steps, landing on 2288, inside pixel
        // 0. A step of zero or away from the frame was turned down above, so the division has a
        // positive divisor.
        k = (-position) / step + 1;
    } else if ((position >> 12) >= limit) {
        if (step >= 0)
            return false;
        // Measured from the left edge of the last pixel, so the line may enter one pixel further
        // in: from 514.5 pixels with a step of -1 and a limit of 512, 3 + 1 = 4 steps lead to
        // 510.5.
        k = (position - Fixed(limit - 1)) / (-step) + 1;
    }
    return true;
}

// How many steps to drop so that a line ending at end stays inside 0..limit - 1 on one axis. The
// "+ 1" may drop a pixel on the border: that is the rule.
int32_t StepsPastEnd(int32_t end, int32_t step, int32_t limit)
{
    // A zero step must not come here with an end outside. DrawLine ensures it by first bringing
    // the start inside: with no step on this axis the end equals the start.
    if (end < 0)
        return (-end) / std::abs(step) + 1;
    if ((end >> 12) >= limit)
        return (end - Fixed(limit - 1)) / std::abs(step) + 1;
    return 0;
}

// Points handed to the device context at a time; the last of a batch starts the next.
const int32_t PolylineBatch = 64;

// Whether a surface's rows of width pixels follow one another with no gap, so that they can be
// taken as one row.
bool RowsEndToEnd(const TSurfaceDesc& surface, int32_t width, size_t bytes)
{
    // Compares bytes, since Pitch is in bytes: 512 pixels of 2 bytes match a pitch of 1024 only.
    return size_t(surface.Pitch) == size_t(width) * bytes;
}

}  // namespace

// The index is read as red 3, green 3, blue 2 bits, the packing used for 8-bit pixels elsewhere
// here. The low bits of each channel get a ramp over i, so 0 gives black and 255 gives full white.
// Index 0x64 becomes red 108, green 44, blue 24, which packs back to 0x64.
TPaletteEntry CubePaletteEntry(int i)
{
    TPaletteEntry entry;
    entry.Red = uint8_t((i * 31 / 255) | (i & 0xE0));
    entry.Green = uint8_t((i * 31 / 255) | ((i & 0x1C) << 3));
    entry.Blue = uint8_t((i * 63 / 255) | ((i & 3) << 6));
    // Asks the system to give the colour an entry of its own rather than match it to an existing
    // one.
    entry.Flags = PC_NOCOLLAPSE;
    return entry;
}

// Every pointer starts null, so ReleaseAll can run on an object whose Initialize never ran or
// stopped halfway.
TDDrawObj::TDDrawObj()
    : DirectDraw(nullptr), Primary(nullptr), Back(nullptr), Intermediate(nullptr), Font(nullptr), Slots(),
      PrimaryClipper(nullptr), BackClipper(nullptr), Palette(nullptr), GammaControl(nullptr), WaitMode(0), Window(1),
      VRam(0), TripleBuffer(0), ModeWidth(0), FrameWidth(512), FrameHeight(384), BitsPerPixel(0), SurfaceWidth(),
      SurfaceHeight(), SlotCount(0), WindowRect(), BackLocked(0), BackLockBits(nullptr), BackLockPitch(0),
      BackLockBitCount(0)
{
}

TDDrawObj::~TDDrawObj() { ReleaseAll(); }

// Undoes whatever part of the set-up was done and hands the word back, so that a later Initialize
// starts from nothing.
std::string TDDrawObj::Fail(const char* word)
{
    ReleaseAll();
    return word;
}

std::string TDDrawObj::Initialize(TPlatformWindow* window, int32_t frameWidth, int32_t frameHeight,
    TDisplaySetting setting)
{
    // A second call keeps the running device and ignores the new settings; ReleaseAll has to come
    // first to change them.
    if (DirectDraw)
        return "Success";

    Window = setting.Window;
    VRam = setting.VRam;
    TripleBuffer = setting.TripleBuffer;
    ModeWidth = setting.Width;
    FrameWidth = frameWidth;
    FrameHeight = frameHeight;
    if (window)
        DirectDraw = window->CreateDisplayDevice().release();
    // A null window ends here too, since no device was asked for. The device was released from its
    // owner above and now belongs to this object until ReleaseAll deletes it.
    if (!DirectDraw)
        return Fail("DirectDrawCreate_Failed");

    if (Window) {
        if (!DirectDraw->SetCooperativeLevel(false))
            return Fail("SetCooperativeLevel_Failed");
        Primary = DirectDraw->CreatePrimarySurface(FrameWidth, FrameHeight, 0);
        if (!Primary)
            return Fail("PRIMARYSURFACE_Failed");
        Back = DirectDraw->CreateSurface(FrameWidth, FrameHeight, nullptr);
        if (!Back)
            return Fail("BackSURFACE_Failed");
        if (TripleBuffer) {
            Intermediate = DirectDraw->CreateSurface(FrameWidth, FrameHeight, nullptr);
            if (!Intermediate)
                return Fail("FlipSURFACE_Failed");
        }
        PrimaryClipper = DirectDraw->CreateClipper();
        if (!PrimaryClipper || !PrimaryClipper->SetHWnd(window) || !Primary->SetClipper(PrimaryClipper))
            return Fail("ClipPrimary_Failed");
    } else {
        if (!DirectDraw->SetCooperativeLevel(true))
            return Fail("SetCooperativeLevel_Failed");
        if (!DirectDraw->SetDisplayMode(setting.Width, setting.Height, setting.Bpp))
            return Fail("SetDisplayMode_Failed");
        Primary = DirectDraw->CreatePrimarySurface(setting.Width, setting.Height, 1);
        if (!Primary)
            return Fail("PRIMARYSURFACE_Failed");
        // With triple buffering the flip partner is Intermediate and the frame is drawn on a
        // surface of its own; without it the flip partner is the frame itself. Present relies on
        // this split.
        if (TripleBuffer) {
            Intermediate = DirectDraw->GetAttachedSurface(Primary);
            if (!Intermediate)
                return Fail("FlipBUFFER_Failed");
            Back = DirectDraw->CreateSurface(FrameWidth, FrameHeight, nullptr);
        } else {
            // In a 640 x 480 mode the frame is the top-left 512 x 384 of this buffer.
            Back = DirectDraw->GetAttachedSurface(Primary);
        }
        if (!Back)
            return Fail("BACKBUFFER_Failed");
    }

    // Every keyed or stretched blit into the frame is cut to it by this clipper.
    BackClipper = DirectDraw->CreateClipper();
    if (!BackClipper || !BackClipper->SetClipList({{0, 0, FrameWidth, FrameHeight}}) || !Back->SetClipper(BackClipper))
        return Fail("ClipBack_Failed");

    Primary->ColorFill(nullptr, 0);
    TPixelFormat format;
    if (!Back->GetPixelFormat(format))
        return Fail("PIXELFORMAT_Failed");
    BitsPerPixel = int32_t(format.BitCount);
    // Both 16-bit layouts report 16 bits, so the green mask decides. From here on 15 stands for
    // 5-5-5, and the pixel packers and blends choose by it.
    if (format.GreenMask == GreenMask555)
        BitsPerPixel = 15;
    // Has to follow the depth detection above, because Clear packs its colour by BitsPerPixel.
    Clear(0);

    if (BitsPerPixel == 8) {
        TPaletteEntry entries[256];
        for (int i = 0; i < 256; i++)
            entries[i] = CubePaletteEntry(i);
        // Without a palette the picture shows wrong colours, but it shows.
        Palette = DirectDraw->CreatePalette(entries);
        if (Palette)
            Primary->SetPalette(Palette);
    }

    SlotCount = 0;
    TBitmap font;
    if (!font.LoadFromFile(NativePath(FontPath))) {
        font.SetSize(FallbackFontWidth, FallbackFontHeight, pf8bit);
        for (int32_t y = 0; y < font.Height(); y++)
            std::memset(font.ScanLine(y), 255, size_t(font.Width()));
    }
    // The font has its own surface and takes no slot. If the surface cannot be made, Font stays
    // null, Initialize still succeeds and DrawText draws nothing.
    CreateSurfaceFromBitmap(font, Font);
    return "Success";
}

// Serves the destructor, a failed Initialize and a restart alike. Each pointer is nulled once
// dealt with, so a second call finds nothing to release; the device goes last because the
// surfaces, clippers and palette came from it.
void TDDrawObj::ReleaseAll()
{
    // The lock goes with the back buffer.
    BackLocked = 0;
    BackLockBits = nullptr;
    if (BackClipper) {
        BackClipper->Release();
        BackClipper = nullptr;
    }
    if (PrimaryClipper) {
        PrimaryClipper->Release();
        PrimaryClipper = nullptr;
    }
    GammaControl = nullptr;
    if (Primary) {
        // A full-screen primary takes its flip chain's back buffer with it.
        Primary->Release();
        Primary = nullptr;
    }
    // In a window the back surface was created separately and needs its own release. In full
    // screen without triple buffering it belongs to the primary's flip chain, and releasing it
    // again would be a second release.
    if (Back && Window)
        Back->Release();
    Back = nullptr;
    Intermediate = nullptr;
    if (Font) {
        Font->Release();
        Font = nullptr;
    }
    ReleaseBitmaps();
    for (TSurface*& slot : Slots)
        slot = nullptr;
    if (Palette) {
        Palette->Release();
        Palette = nullptr;
    }
    // Whatever is left goes with the device.
    delete DirectDraw;
    // Initialize takes a null device as leave to start again.
    DirectDraw = nullptr;
}

void TDDrawObj::ReleaseBitmaps()
{
    // The shared picture is made only after the slots have filled up, so a count of 0 means there
    // is nothing here to release.
    if (SlotCount <= 0)
        return;
    for (TSurface*& slot : Slots) {
        if (slot) {
            slot->Release();
            slot = nullptr;
        }
    }
    SurfaceWidth[NoSlotPicture] = SurfaceHeight[NoSlotPicture] = 0;
    // Slot numbers handed out before are void from here: AddBitmap starts again at 0, and an old
    // number may come to mean another bitmap.
    SlotCount = 0;
}

bool TDDrawObj::UpdateWindowRect(TPlatformWindow* window)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (window) {
        window->GetClientOrigin(x, y);
        window->GetClientSize(width, height);
    }
    // Stored as left, top, right, bottom in the coordinates of the client origin; a null window
    // gives four zeros.
    WindowRect[0] = x;
    WindowRect[1] = y;
    WindowRect[2] = x + width;
    WindowRect[3] = y + height;
    return true;
}

void TDDrawObj::ApplyPalette()
{
    // Palette is set only at 8 bits, so at other depths this does nothing.
    if (Palette && Primary)
        Primary->SetPalette(Palette);
}

void TDDrawObj::Flip()
{
    Primary->Flip();
    DirectDraw->ShowPrimary();
}

// Shows the finished frame. Where a copy into Intermediate is needed it is made before WaitFrame,
// so that only the last copy or flip remains once the wait ends and the time taken to copy does
// not delay the picture.
void TDDrawObj::Present(TPlatformWindow* window)
{
    if (!DirectDraw)
        return;
    // A blend may have left the frame locked; the copies below would then drop it.
    UnlockBack();
    TRect frame = {0, 0, FrameWidth, FrameHeight};

    if (Window) {
        UpdateWindowRect(window);
        // The window's picture has the frame's size; the window stretches it onto the game area.
        if (TripleBuffer) {
            Intermediate->BltFast(0, 0, Back, &frame, 0);
            WaitFrame(WaitMode);
            Primary->Blt(nullptr, Intermediate, &frame, 0);
        } else {
            WaitFrame(WaitMode);
            Primary->Blt(nullptr, Back, &frame, 0);
        }
        DirectDraw->ShowPrimary();
    } else if (ModeWidth == WideModeWidth) {
        if (TripleBuffer) {
            // The buffers change places at each flip, so the border has to be blacked out in this
            // one every frame before the picture goes in.
            Intermediate->ColorFill(nullptr, 0);
            Intermediate->BltFast(WideFrameLeft, WideFrameTop, Back, &frame, 0);
            WaitFrame(WaitMode);
            Flip();
        } else {
            // Nothing flips here: the border keeps the start-up fill.
            WaitFrame(WaitMode);
            Primary->BltFast(WideFrameLeft, WideFrameTop, Back, &frame, 0);
            DirectDraw->ShowPrimary();
        }
    } else {
        if (TripleBuffer)
            Intermediate->BltFast(0, 0, Back, &frame, 0);
        // Without triple buffering the back surface is itself the flip partner, so no copy is
        // needed here.
        WaitFrame(WaitMode);
        Flip();
    }
}

// Mode 1 sleeps until the deadline, mode 2 waits for the vertical blank, mode 3 polls the clock
// and then waits for the blank if the frame came early; other values do not wait. Modes 1 and 3
// also set the next deadline.
void TDDrawObj::WaitFrame(int32_t mode)
{
    uint32_t now = PlatformTicks();
    if (!WaitStarted) {
        // The first call makes the present moment the deadline, so the timed modes let the first
        // frame through and count from there.
        WaitNextTime = now;
        WaitStarted = 1;
    }

    switch (mode) {
    case 1:
        while (now < WaitNextTime) {
            PlatformYield();
            now = PlatformTicks();
            // Unsigned: this also ends the wait once the deadline has passed.
            uint32_t ahead = WaitNextTime - now;
            // A deadline more than 20 ms ahead, as after a jump of the clock, is dropped instead
            // of holding the game up.
            if (ahead > MaxWaitAheadMs)
                break;
            // Sleeping through the rest spares the core; it ends as the clock turns the deadline.
            PlatformSleepUntil(WaitNextTime);
            now = PlatformTicks();
        }
        // The next deadline counts from the end of this wait, so a late frame does not catch up.
        WaitFraction += FramePeriodFraction;
        WaitNextTime = now + FramePeriodMs + (WaitFraction >> 10);
        // The whole milliseconds were just added to the deadline; only the remainder may stay, or
        // they would be counted again next time.
        WaitFraction &= 0x3FF;
        break;
    case 2:
        DirectDraw->WaitForVerticalBlank();
        break;
    case 3: {
        bool early = false;
        while (now < WaitNextTime) {
            early = true;
            if (WaitNextTime - now > MaxWaitAheadMs)
                break;
            now = PlatformTicks();
        }
        WaitFraction += FramePeriodFraction;
        // A frame less than 20 ms late keeps the old beat: with a deadline of 1000, a time of 1005
        // and no fraction the next is 1016, not 1021. Not early means now has reached the
        // deadline, so the unsigned difference cannot wrap. Early or very late frames start a new
        // beat from now.
        if (!early && now - WaitNextTime < MaxWaitAheadMs)
            WaitNextTime += FramePeriodMs + (WaitFraction >> 10);
        else
            WaitNextTime = now + FramePeriodMs + (WaitFraction >> 10);
        WaitFraction &= 0x3FF;
        // A late frame skips the blank and is shown at once, since waiting would delay it further.
        if (early)
            DirectDraw->WaitForVerticalBlank();
        break;
    }
    default:
        break;
    }
}

// Returns the number by which the draw methods know the bitmap. When the slots are full, all
// further bitmaps share one white picture, made at the first need, and the count stays put.
int32_t TDDrawObj::AddBitmap(const TBitmap& bitmap)
{
    if (SlotCount >= SlotCapacity) {
        if (!Slots[NoSlotPicture]) {
            TBitmap white;
            white.SetSize(NoSlotSide, NoSlotSide, pf24bit);
            for (int32_t y = 0; y < NoSlotSide; y++)
                std::fill_n(white.ScanLine(y), NoSlotSide * 3, uint8_t(255));
            SurfaceWidth[NoSlotPicture] = NoSlotSide;
            SurfaceHeight[NoSlotPicture] = NoSlotSide;
            CreateSurfaceFromBitmap(white, Slots[NoSlotPicture]);
        }
        return NoSlotPicture;
    }
    int32_t slot = SlotCount;
    SurfaceWidth[slot] = bitmap.Width();
    SurfaceHeight[slot] = bitmap.Height();
    CreateSurfaceFromBitmap(bitmap, Slots[slot]);
    // The slot is used up even when its surface could not be made. Its size is still known, and
    // the draw methods skip it because its pointer is null.
    SlotCount++;
    return slot;
}

void TDDrawObj::CreateSurfaceFromBitmap(const TBitmap& bitmap, TSurface*& surface)
{
    if (!DirectDraw || !Back)
        return;
    // The slot takes the pixel format of the back surface, because DrawOpaque and the blends read
    // and write the raw pixels of both without converting.
    TPixelFormat format = Back->Format();
    surface = DirectDraw->CreateSurface(bitmap.Width(), bitmap.Height(), &format);
    if (!surface)
        return;

    if (BitsPerPixel == 8) {
        TSurfaceDesc desc;
        if (Lock(surface, desc)) {
            for (int32_t y = 0; y < bitmap.Height(); y++) {
                uint8_t* row = desc.Bits + size_t(y) * size_t(desc.Pitch);
                for (int32_t x = 0; x < bitmap.Width(); x++) {
                    uint8_t blue, green, red;
                    bitmap.PixelColor(x, y, blue, green, red);
                    // Keeps the top 3, 3 and 2 bits: red 200, green 100, blue 150 give 0xC0 | 0x0C
                    // | 0x02 = 0xCE, an index into the palette of CubePaletteEntry.
                    row[x] = uint8_t((red & 0xE0) | ((green >> 3) & 0x1C) | (blue >> 6));
                }
            }
            surface->Unlock();
        }
    } else {
        TDeviceContext* dc = nullptr;
        if (surface->GetDC(dc)) {
            dc->BitBlt(0, 0, bitmap.Width(), bitmap.Height(), bitmap, 0, 0);
            surface->ReleaseDC(dc);
        }
    }
    // Pixels of value 0 become the transparent ones for blits made with BltKeySrc.
    surface->SetColorKey(0, 0);
}

int32_t TDDrawObj::SlotWidth(int32_t slot) const { return IsSlot(slot) ? SurfaceWidth[slot] : 0; }
int32_t TDDrawObj::SlotHeight(int32_t slot) const { return IsSlot(slot) ? SurfaceHeight[slot] : 0; }

void TDDrawObj::Draw(int32_t slot, int32_t x, int32_t y)
{
    if (!IsSlot(slot) || !Slots[slot] || !Back)
        return;
    int32_t w = SurfaceWidth[slot], h = SurfaceHeight[slot];
    // The point is the picture's centre, rounded down: a width of 5 runs from x - 2 up to but not
    // including x + 3. The right edge is built from the left so that the size stays exact and
    // nothing is stretched.
    TRect dest = {x - (w >> 1), y - (h >> 1), x - (w >> 1) + w, y - (h >> 1) + h};
    Back->Blt(&dest, Slots[slot], nullptr, BltKeySrc);
}

void TDDrawObj::DrawScaled(int32_t slot, int32_t x, int32_t y, int32_t horizontalScale, int32_t verticalScale)
{
    if (!IsSlot(slot) || !Slots[slot] || !Back)
        return;
    // A scale of 128 is full size: 100 pixels at 64 give 6400 >> 7 = 50. The product is taken in
    // 64 bits so that large scales cannot overflow before the bound is tested; zero or negative
    // scales draw nothing.
    int64_t w = (int64_t(SurfaceWidth[slot]) * horizontalScale) >> 7;
    int64_t h = (int64_t(SurfaceHeight[slot]) * verticalScale) >> 7;
    // Nothing that large fits the frame; the bound keeps the rectangle's sums in range.
    if (w <= 0 || h <= 0 || w > 0x100000 || h > 0x100000)
        return;
    int32_t left = x - int32_t(w >> 1), top = y - int32_t(h >> 1);
    TRect dest = {left, top, left + int32_t(w), top + int32_t(h)};
    Back->Blt(&dest, Slots[slot], nullptr, BltKeySrc);
}

void TDDrawObj::DrawJitter(int32_t slot, int32_t x, int32_t y, int32_t steadiness)
{
    if (!IsSlot(slot) || !Slots[slot] || !Back)
        return;
    int32_t w = SurfaceWidth[slot], h = SurfaceHeight[slot];
    int32_t spread = 256 - steadiness;
    // Shifts the picture left by half the spread to balance the random shift added to each row: a
    // steadiness of 192 gives a spread of 64 and a shift of 32.
    int32_t base = x - (w >> 1) - (spread >> 1);
    int32_t top = y - (h >> 1);
    for (int32_t i = 0; i < h; i++) {
        // One Random call for each row, even for rows that the clipper will cut away. SkipJitter
        // counts on this number.
        int32_t r = MyMath.Random(spread);
        TRect source = {0, i, w, i + 1};
        TRect dest = {base + r, top + i, base + r + w, top + i + 1};
        Back->Blt(&dest, Slots[slot], &source, BltKeySrc);
    }
}

// Makes as many Random calls as DrawJitter would for the same slot, under the same conditions, but
// draws nothing. The two have to be changed together, or the number of calls would depend on which
// one ran.
void TDDrawObj::SkipJitter(int32_t slot)
{
    if (!IsSlot(slot) || !Slots[slot] || !Back)
        return;
    for (int32_t i = 0; i < SurfaceHeight[slot]; i++)
        MyMath.Random(1);
}

// At 15 and 16 bits the rows are copied whole, pixels of value 0 included, which the keyed blit of
// Draw leaves out; other depths go through Draw.
void TDDrawObj::DrawOpaque(int32_t slot, int32_t x, int32_t y)
{
    if (BitsPerPixel != 15 && BitsPerPixel != 16) {
        Draw(slot, x, y);
        return;
    }
    TSlotSpan span;
    if (!LockSlotOnFrame(slot, x, y, span))
        return;
    // Visible is tested before any row is addressed, because the source offsets are set only when
    // something shows. The locks are held either way and are given back below.
    for (int32_t row = 0; span.Visible && row < span.Height; row++)
        std::memcpy(span.FrameRow(row, 2), span.SourceRow(row, 2), size_t(span.Width) * 2);
    UnlockBack();
    Slots[slot]->Unlock();
}

// On true both surfaces are locked and the caller has to unlock the slot even if Visible is false;
// on false the slot is not left locked. The span then holds only the visible part, with the place
// in the source where it begins.
bool TDDrawObj::LockSlotOnFrame(int32_t slot, int32_t x, int32_t y, TSlotSpan& span)
{
    if (!IsSlot(slot) || !Slots[slot])
        return false;
    span.Width = SurfaceWidth[slot];
    span.Height = SurfaceHeight[slot];
    span.Left = x - (span.Width >> 1);
    span.Top = y - (span.Height >> 1);
    if (!Lock(Slots[slot], span.Source))
        return false;
    if (!Lock(Back, span.Frame)) {
        Slots[slot]->Unlock();
        return false;
    }
    span.Visible = ClipRect(span.Left, span.Top, span.SourceX, span.SourceY, span.Width, span.Height);
    return true;
}

// The colour comes as 5-6-5 and is repacked for the depth in use. At 8 bits the top bits of each
// field are kept, so 0xF800 becomes 0xE0; at 15 bits red and green move down one, dropping the
// lowest green bit, so 0xF800 becomes 0x7C00.
void TDDrawObj::Clear(uint16_t color)
{
    if (!Back)
        return;
    uint32_t c = color;
    uint32_t value;
    switch (BitsPerPixel) {
    case 8: value = ((c & 0xE000) >> 8) | ((c & 0x700) >> 6) | ((c & 0x18) >> 3); break;
    case 15: value = ((c >> 1) & 0x7FE0) | (c & 0x1F); break;
    case 16: value = c; break;
    default: {
        uint32_t red = ((c >> 11) << 3) | 7;
        uint32_t green = (((c >> 5) & 0x3F) << 2) | 3;
        uint32_t blue = ((c & 0x1F) << 3) | 7;
        value = (red << 16) | (green << 8) | blue;
        break;
    }
    }
    Back->ColorFill(nullptr, value);
}

TSurface* TDDrawObj::SurfaceOf(int32_t id) const
{
    if (id == BackSurfaceId)
        return Back;
    if (id == PrimarySurfaceId)
        return Primary;
    // The picture of the bitmaps that found no slot is shared: none of them may draw on it.
    return IsSlot(id) && id != NoSlotPicture ? Slots[id] : nullptr;
}

bool TDDrawObj::GetDC(TDeviceContext*& dc, int32_t id)
{
    TSurface* surface = SurfaceOf(id);
    return surface && surface->GetDC(dc);
}

bool TDDrawObj::ReleaseDC(TDeviceContext* dc, int32_t id)
{
    TSurface* surface = SurfaceOf(id);
    return surface && surface->ReleaseDC(dc);
}

uint8_t* TDDrawObj::LockSurface(int32_t& pitch, int32_t id)
{
    // The primary is refused here although SurfaceOf knows it: pixels can be reached only on the
    // back surface and the slots. On any null answer pitch is left as it was.
    if (id != BackSurfaceId && !IsSlot(id))
        return nullptr;
    TSurface* surface = SurfaceOf(id);
    TSurfaceDesc desc;
    if (!surface || !Lock(surface, desc))
        return nullptr;
    pitch = desc.Pitch;
    return desc.Bits;
}

void TDDrawObj::UnlockSurface(int32_t id)
{
    if (id == BackSurfaceId)
        UnlockBack();
    else if (IsSlot(id) && Slots[id])
        Slots[id]->Unlock();
}

// The one gate to raw pixels. With VRam set it turns every request down, so the blends, DrawOpaque
// and DrawLine draw nothing. The back surface is locked once and further requests get the
// remembered address; they are not counted, so a single UnlockBack ends them all.
bool TDDrawObj::Lock(TSurface* surface, TSurfaceDesc& desc)
{
    if (VRam || !surface)
        return false;
    if (surface != Back)
        return surface->Lock(desc);
    if (BackLocked) {
        desc.Width = Back->Width();
        desc.Height = Back->Height();
        desc.Format = Back->Format();
        desc.Bits = BackLockBits;
        desc.Pitch = BackLockPitch;
        // The bit count is the one the real lock reported, so that later callers see the same
        // description as the first.
        desc.Format.BitCount = BackLockBitCount;
        return true;
    }
    if (!Back->Lock(desc))
        return false;
    BackLockBits = desc.Bits;
    BackLockPitch = desc.Pitch;
    BackLockBitCount = desc.Format.BitCount;
    BackLocked = 1;
    return true;
}

void TDDrawObj::UnlockBack()
{
    if (!BackLocked)
        return;
    if (Back)
        Back->Unlock();
    BackLocked = 0;
}

// Cuts a rectangle to the frame and says where in the source the visible part begins. With x = -10
// and a width of 64 the result is x = 0, sourceX = 10 and a width of 54. On false nothing has been
// changed, the source offsets included.
bool TDDrawObj::ClipRect(int32_t& x, int32_t& y, int32_t& sourceX, int32_t& sourceY, int32_t& width,
    int32_t& height) const
{
    if (x >= FrameWidth || x + width <= 0 || y >= FrameHeight || y + height <= 0)
        return false;
    sourceY = 0;
    if (y < 0) {
        sourceY = -y;
        height += y;
        y = 0;
    }
    // Tested after the top has been cut, so a picture larger than the frame loses both ends: y =
    // -8 with a height of 400 becomes 392, then 384.
    if (y + height > FrameHeight)
        height = FrameHeight - y;
    sourceX = 0;
    if (x < 0) {
        sourceX = -x;
        width += x;
        x = 0;
    }
    if (x + width > FrameWidth)
        width = FrameWidth - x;
    return true;
}

void TDDrawObj::BlendSlot(TSlotBlend blend, int32_t slot, int32_t x, int32_t y, int32_t k, uint16_t color)
{
    k = ClampLevel(k, 256);
    TSlotSpan span;
    if (!LockSlotOnFrame(slot, x, y, span))
        return;
    if (span.Visible) {
        TBlendDepth depth = BlendDepthOf(BitsPerPixel);
        size_t bytes = Back->BytesPerPixel();
        // Rows that lie end to end in both surfaces (a whole frame) go to the row kernels as one
        // run: each pixel is blended on its own, so only the cost of starting each row goes.
        int32_t rows = span.Height, w = span.Width;
        // Tests the clipped width, so it holds only when the visible part fills whole rows of both
        // surfaces. A 512 x 384 picture at 2 bytes a pixel then becomes one run of 196608 pixels.
        if (RowsEndToEnd(span.Frame, w, bytes) && RowsEndToEnd(span.Source, w, bytes)) {
            w *= rows;
            rows = 1;
        }
        for (int32_t row = 0; row < rows; row++) {
            uint8_t* to = span.FrameRow(row, bytes);
            const uint8_t* from = span.SourceRow(row, bytes);
            switch (blend) {
            case sbAdd: AddRow(depth, to, from, w, k); break;
            case sbAlpha: AlphaRow(depth, to, from, w, k); break;
            case sbColorMask: ColorMaskRow(depth, to, from, w, k, color); break;
            }
        }
    }
    // The frame stays locked for the next blend.
    Slots[slot]->Unlock();
}

void TDDrawObj::DrawAdd(int32_t slot, int32_t x, int32_t y, int32_t intensity)
{
    BlendSlot(sbAdd, slot, x, y, intensity, 0);
}

void TDDrawObj::DrawAlpha(int32_t slot, int32_t x, int32_t y, int32_t opacity)
{
    BlendSlot(sbAlpha, slot, x, y, opacity, 0);
}

void TDDrawObj::DrawColorMask(int32_t slot, int32_t x, int32_t y, int32_t strength, uint16_t color)
{
    BlendSlot(sbColorMask, slot, x, y, strength, color);
}

void TDDrawObj::FillRectBlend(const TFrameRect& rect, int32_t opacity, uint16_t color)
{
    int32_t x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height, sourceX, sourceY;
    // The size is tested first because ClipRect looks only at where the edges fall, not at whether
    // the size is positive.
    if (w <= 0 || h <= 0 || !ClipRect(x, y, sourceX, sourceY, w, h))
        return;
    TSurfaceDesc frame;
    if (!Lock(Back, frame))
        return;
    opacity = ClampLevel(opacity, 256);
    TBlendDepth depth = BlendDepthOf(BitsPerPixel);
    size_t bytes = Back->BytesPerPixel();
    if (RowsEndToEnd(frame, w, bytes)) {
        w *= h;
        h = 1;
    }
    for (int32_t row = 0; row < h; row++)
        FillBlendRow(depth, frame.Bits + size_t(y + row) * size_t(frame.Pitch) + size_t(x) * bytes, w, opacity, color);
    // Ends the frame's lock even if an earlier blend had left it open; the next blend simply locks
    // again.
    UnlockBack();
}

// Level 0 is black, 256 leaves the frame as it is and 512 is white. Level 128 blends black at 128,
// level 384 blends white at 128.
void TDDrawObj::Fade(int32_t level)
{
    level = ClampLevel(level, 512);
    // Without a gamma ramp the fade is drawn over the frame, so the caller repeats it every frame.
    TFrameRect frame = {0, 0, FrameWidth, FrameHeight};
    if (level <= 256)
        FillRectBlend(frame, 256 - level, 0);
    else
        FillRectBlend(frame, level - 256, 0xFFFF);
}

// Steps along the longer axis in 20.12 fixed point. Both ends are cut to the frame before any
// pixel is written, so the drawing loop needs no test of its own. The colour has red in its lowest
// byte.
void TDDrawObj::DrawLine(const TLineSegment& segment, uint32_t color)
{
    // Far outside any frame; the bound keeps the fixed-point sums in range.
    const int32_t limit = 0x20000;
    for (int32_t v : {segment.x0, segment.y0, segment.x1, segment.y1}) {
        if (v < -limit || v > limit)
            return;
    }
    color &= 0xFFFFFF;
    const int32_t W = FrameWidth, H = FrameHeight;
    // The number of steps, one less than the number of pixels; a segment whose ends coincide draws
    // nothing.
    int32_t n = std::max(std::abs(segment.x1 - segment.x0), std::abs(segment.y1 - segment.y0));
    if (n == 0)
        return;
    int32_t stepX = Fixed(segment.x1 - segment.x0) / n;
    int32_t stepY = Fixed(segment.y1 - segment.y0) / n;
    // Half a pixel is added so that the shift by 12 rounds to the nearest. From (0, 0) to (4, 2)
    // the y step is 2048 and the rows are 0, 1, 1, 2, 2.
    int32_t X = Fixed(segment.x0) + 2048;
    int32_t Y = Fixed(segment.y0) + 2048;

    // The start, first on x, then on y.
    int32_t k;
    if (!StepsToEnter(X, stepX, W, k))
        return;
    // Both axes move by the same number of steps, which keeps the shortened line on its old path.
    X += k * stepX;
    Y += k * stepY;
    n -= k;
    if (!StepsToEnter(Y, stepY, H, k))
        return;
    X += k * stepX;
    Y += k * stepY;
    n -= k;
    // The steps skipped for y may have carried x out on the far side; such a line misses the
    // frame.
    if (X < 0 || Y < 0 || X >= Fixed(W) || Y >= Fixed(H))
        return;

    // The end, first on x, then on y.
    n -= StepsPastEnd(X + n * stepX, stepX, W);
    // Works from the n already shortened for x, so the two cuts add up rather than overlap.
    n -= StepsPastEnd(Y + n * stepY, stepY, H);
    int32_t endX = X + n * stepX, endY = Y + n * stepY;
    // With both ends inside, every pixel between them is inside too. If the skipped steps used up
    // the line, n is negative and the loop below does not run.
    if (endX < 0 || endY < 0 || (endX >> 12) >= W || (endY >> 12) >= H)
        return;

    TSurfaceDesc frame;
    if (!Lock(Back, frame))
        return;
    uint32_t value = 0;
    switch (BitsPerPixel) {
    case 16: value = ((color << 8) & 0xF800) | ((color >> 5) & 0x7E0) | ((color >> 19) & 0x1F); break;
    case 15: value = ((color << 7) & 0x7C00) | ((color >> 6) & 0x3E0) | ((color >> 19) & 0x1F); break;
    case 8: value = (color & 0xE0) | ((color >> 11) & 0x1C) | ((color >> 22) & 3); break;
    default: n = -1; break;  // polylines use the device context at 24 and 32 bits
    }
    for (int32_t i = 0; i <= n; i++) {
        uint8_t* at = frame.Bits + size_t((Y + i * stepY) >> 12) * size_t(frame.Pitch);
        int32_t column = (X + i * stepX) >> 12;
        if (BitsPerPixel == 8) {
            at[column] = uint8_t(value);
        } else {
            uint16_t word = uint16_t(value);
            // Copied as bytes, so the byte buffer is not accessed through a pointer of another
            // type.
            std::memcpy(at + size_t(column) * 2, &word, 2);
        }
    }
    UnlockBack();
}

void TDDrawObj::DrawPolylineGdi(const TPolyLine& line)
{
    TDeviceContext* dc = nullptr;
    if (!GetDC(dc, BackSurfaceId))
        return;
    TDcPoint batch[PolylineBatch];
    // Batches share one point so that the line has no gap: 100 points go out as 0 to 63 and 63 to
    // 99. The test on first + 1 keeps a lone last point from becoming a batch.
    for (int32_t first = 0; first + 1 < line.Count; first += PolylineBatch - 1) {
        int32_t count = std::min(PolylineBatch, line.Count - first);
        for (int32_t i = 0; i < count; i++)
            batch[i] = {line.Points[first + i].x, line.Points[first + i].y};
        dc->Polyline(batch, count, line.Width, line.Color & 0xFFFFFF);
    }
    ReleaseDC(dc, BackSurfaceId);
}

// At 24 and 32 bits the device context draws the line. Otherwise a width of 1 is one DrawLine per
// segment, and a wider segment is filled with parallel strands placed side by side.
void TDDrawObj::DrawPolyline(const TPolyLine& line)
{
    if (line.Count < 2 || line.Width < 1 || !line.Points)
        return;
    if (BitsPerPixel == 24 || BitsPerPixel == 32) {
        DrawPolylineGdi(line);
        return;
    }
    if (line.Width == 1) {
        for (int32_t i = 0; i + 1 < line.Count; i++)
            DrawLine({line.Points[i].x, line.Points[i].y, line.Points[i + 1].x, line.Points[i + 1].y}, line.Color);
        return;
    }

    const int32_t W = line.Width;
    for (int32_t i = 0; i + 1 < line.Count; i++) {
        const TMyPoint P0 = line.Points[i], P1 = line.Points[i + 1];
        if (P0.x == P1.x && P0.y == P1.y)
            continue;
        // The strands run side by side across the width, perpendicular to the segment. Replays do not
        // depend on these pixels, but the single-precision angle keeps them as the game draws them.
        float a = float(Atan2(double(P0.y - P1.y), double(P0.x - P1.x)));
        double b = double(a) - 1.5707963267948966;
        double c = std::cos(b), s = std::sin(b);
        // S lies half the width to one side of P0 and E lies W - 1 pixels back across it. For a
        // level segment from (10, 20) to (50, 20) of width 5, S is on row 22 and E on row 18,
        // which makes strands = 4 and five lines.
        int32_t Sx = int32_t(c * 4096 * (W >> 1) + (Fixed(P0.x) + 2048));
        int32_t Sy = int32_t(s * 4096 * (W >> 1) + (Fixed(P0.y) + 2048));
        int32_t Ex = int32_t(Sx - c * 4096 * (W - 1));
        int32_t Ey = int32_t(Sy - s * 4096 * (W - 1));
        int32_t ax = std::abs((Ex >> 12) - (Sx >> 12));
        int32_t ay = std::abs((Ey >> 12) - (Sy >> 12));
        int32_t strands = ax > ay ? ax : ay;
        // Rounding can put both sides in one pixel; the divisions by strands below need at least
        // 1.
        if (strands == 0)
            continue;
        // T is S moved along the segment, so each strand runs parallel to it and has its length.
        int32_t Tx = Sx + Fixed(P1.x - P0.x), Ty = Sy + Fixed(P1.y - P0.y);

        TLineSegment previous = {0, 0, 0, 0};
        for (int32_t j = 0; j <= strands; j++) {
            int32_t u = int32_t(int64_t(Ex - Sx) * j / strands);
            int32_t v = int32_t(int64_t(Ey - Sy) * j / strands);
            TLineSegment strand = {(Sx + u) >> 12, (Sy + v) >> 12, (Tx + u) >> 12, (Ty + v) >> 12};
            // An edge colour of 0 means no edge; otherwise the first and last strands take it.
            bool edge = line.EdgeColor != 0 && (j == 0 || j == strands);
            DrawLine(strand, edge ? line.EdgeColor : line.Color);
            // A diagonal step between strands would leave holes: a filler strand closes them.
            if (j > 0 && strand.x0 != previous.x0 && strand.y0 != previous.y0) {
                // The filler is the strand shifted back on the shorter axis across the width: with
                // ax >= ay, a previous start of (4, 4) and a strand at (5, 5), it begins at (4,
                // 5).
                TLineSegment filler = strand;
                if (ax < ay) {
                    filler.y0 += previous.y0 - strand.y0;
                    filler.y1 += previous.y0 - strand.y0;
                } else {
                    filler.x0 += previous.x0 - strand.x0;
                    filler.x1 += previous.x0 - strand.x0;
                }
                DrawLine(filler, line.Color);
            }
            previous = strand;
        }
    }
}

void TDDrawObj::DrawText(const char* text, int32_t x, int32_t y)
{
    if (!text || !Font || !Back)
        return;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++, x += GlyphWidth) {
        // The low four bits choose the column and the rest the row: code 65 is cell (1, 4), at 12,
        // 64 in the picture. Reading the text as unsigned keeps codes from 128 up from giving
        // negative rows. A skipped code still moves x on by one cell.
        int32_t column = (*c & 15) * GlyphWidth, row = (*c >> 4) * GlyphHeight;
        // A code beyond the font's last row has no glyph.
        if (row + GlyphHeight > Font->Height())
            continue;
        TRect source = {column, row, column + GlyphWidth, row + GlyphHeight};
        TRect dest = {x, y, x + GlyphWidth, y + GlyphHeight};
        Back->Blt(&dest, Font, &source, BltKeySrc);
    }
}

void TDDrawObj::DrawTextStr(const std::string& text, int32_t x, int32_t y)
{
    if (!text.empty())
        DrawText(text.c_str(), x, y);
}
