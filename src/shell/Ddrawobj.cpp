#include "Ddrawobj.h"

#include "Mymath.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Devicecontext.h"
#include "platform/Path.h"
#include "platform/Window.h"

#include <cstring>

std::string FontPath = "bmp\\font.bmp";

uint32_t WaitNextTime = 0;
uint32_t WaitFraction = 0;
uint8_t WaitStarted = 0;

namespace {

// One frame lasts 16 + 682/1024 ms.
const uint32_t FramePeriodMs = 16;
const uint32_t FramePeriodFraction = 682;
// A deadline further ahead than this is not waited for.
const uint32_t MaxWaitAheadMs = 20;

// In the 640 x 480 modes the frame sits in the middle of the screen.
const int32_t WideModeWidth = 640;
const int32_t WideFrameLeft = 64;
const int32_t WideFrameTop = 48;

// The picture the font falls back to when its file cannot be read.
const int32_t FallbackFontWidth = 192;
const int32_t FallbackFontHeight = 128;

const uint32_t GreenMask555 = 0x3E0;

} // namespace

TPaletteEntry CubePaletteEntry(int i)
{
    TPaletteEntry entry;
    entry.Red = uint8_t((i * 31 / 255) | (i & 0xE0));
    entry.Green = uint8_t((i * 31 / 255) | ((i & 0x1C) << 3));
    entry.Blue = uint8_t((i * 63 / 255) | ((i & 3) << 6));
    entry.Flags = PC_NOCOLLAPSE;
    return entry;
}

TDDrawObj::TDDrawObj()
    : DirectDraw(nullptr), Primary(nullptr), Back(nullptr), Intermediate(nullptr), Font(nullptr), Slots(),
      PrimaryClipper(nullptr), BackClipper(nullptr), Palette(nullptr), GammaControl(nullptr), WaitMode(0), Window(1),
      VRam(0), TripleBuffer(0), ModeWidth(0), FrameWidth(512), FrameHeight(384), BitsPerPixel(0), SurfaceWidth(),
      SurfaceHeight(), SlotCount(0), WindowRect(), BackLocked(0), BackLockBits(nullptr), BackLockPitch(0),
      BackLockBitCount(0)
{
}

TDDrawObj::~TDDrawObj() { ReleaseAll(); }

std::string TDDrawObj::Fail(const char* word)
{
    ReleaseAll();
    return word;
}

std::string TDDrawObj::Initialize(TPlatformWindow* window, int32_t frameWidth, int32_t frameHeight,
    TDisplaySetting setting)
{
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
    if (format.GreenMask == GreenMask555)
        BitsPerPixel = 15;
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
    CreateSurfaceFromBitmap(font, Font);
    return "Success";
}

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
    DirectDraw = nullptr;
}

void TDDrawObj::ReleaseBitmaps()
{
    if (SlotCount <= 0)
        return;
    for (TSurface*& slot : Slots) {
        if (slot) {
            slot->Release();
            slot = nullptr;
        }
    }
    SlotCount = 0;
}

bool TDDrawObj::UpdateWindowRect(TPlatformWindow* window)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (window) {
        window->GetClientOrigin(x, y);
        window->GetClientSize(width, height);
    }
    WindowRect[0] = x;
    WindowRect[1] = y;
    WindowRect[2] = x + width;
    WindowRect[3] = y + height;
    return true;
}

void TDDrawObj::ApplyPalette()
{
    if (Palette && Primary)
        Primary->SetPalette(Palette);
}

void TDDrawObj::Flip()
{
    Primary->Flip();
    DirectDraw->ShowPrimary();
}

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
        WaitFrame(WaitMode);
        Flip();
    }
}

void TDDrawObj::WaitFrame(int32_t mode)
{
    uint32_t now = PlatformTicks();
    if (!WaitStarted) {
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
            if (ahead > MaxWaitAheadMs)
                break;
            // Sleeping through most of the rest spares the core; the deadline stays the same.
            if (ahead > 1) {
                PlatformSleep(ahead - 1);
                now = PlatformTicks();
            }
        }
        // The next deadline counts from the end of this wait, so a late frame does not catch up.
        WaitFraction += FramePeriodFraction;
        WaitNextTime = now + FramePeriodMs + (WaitFraction >> 10);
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
        if (!early && now - WaitNextTime < MaxWaitAheadMs)
            WaitNextTime += FramePeriodMs + (WaitFraction >> 10);
        else
            WaitNextTime = now + FramePeriodMs + (WaitFraction >> 10);
        WaitFraction &= 0x3FF;
        if (early)
            DirectDraw->WaitForVerticalBlank();
        break;
    }
    default:
        break;
    }
}

int32_t TDDrawObj::AddBitmap(const TBitmap& bitmap)
{
    if (SlotCount >= SlotCapacity)
        return 0;
    int32_t slot = SlotCount;
    SurfaceWidth[slot] = bitmap.Width();
    SurfaceHeight[slot] = bitmap.Height();
    CreateSurfaceFromBitmap(bitmap, Slots[slot]);
    SlotCount++;
    return slot;
}

void TDDrawObj::CreateSurfaceFromBitmap(const TBitmap& bitmap, TSurface*& surface)
{
    if (!DirectDraw || !Back)
        return;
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
    surface->SetColorKey(0, 0);
}

int32_t TDDrawObj::SlotWidth(int32_t slot) const { return IsSlot(slot) ? SurfaceWidth[slot] : 0; }
int32_t TDDrawObj::SlotHeight(int32_t slot) const { return IsSlot(slot) ? SurfaceHeight[slot] : 0; }

void TDDrawObj::Draw(int32_t slot, int32_t x, int32_t y)
{
    if (!IsSlot(slot) || !Slots[slot] || !Back)
        return;
    int32_t w = SurfaceWidth[slot], h = SurfaceHeight[slot];
    TRect dest = {x - (w >> 1), y - (h >> 1), x - (w >> 1) + w, y - (h >> 1) + h};
    Back->Blt(&dest, Slots[slot], nullptr, BltKeySrc);
}

void TDDrawObj::DrawScaled(int32_t slot, int32_t x, int32_t y, int32_t horizontalScale, int32_t verticalScale)
{
    if (!IsSlot(slot) || !Slots[slot] || !Back)
        return;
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
    int32_t base = x - (w >> 1) - (spread >> 1);
    int32_t top = y - (h >> 1);
    for (int32_t i = 0; i < h; i++) {
        int32_t r = MyMath.Random(spread);
        TRect source = {0, i, w, i + 1};
        TRect dest = {base + r, top + i, base + r + w, top + i + 1};
        Back->Blt(&dest, Slots[slot], &source, BltKeySrc);
    }
}

void TDDrawObj::DrawOpaque(int32_t slot, int32_t x, int32_t y)
{
    if (BitsPerPixel != 15 && BitsPerPixel != 16) {
        Draw(slot, x, y);
        return;
    }
    if (!IsSlot(slot) || !Slots[slot])
        return;
    int32_t w = SurfaceWidth[slot], h = SurfaceHeight[slot];
    int32_t left = x - (w >> 1), top = y - (h >> 1);
    TSurfaceDesc source;
    if (!Lock(Slots[slot], source))
        return;
    TSurfaceDesc frame;
    if (!Lock(Back, frame)) {
        Slots[slot]->Unlock();
        return;
    }
    int32_t sourceX, sourceY;
    if (ClipRect(left, top, sourceX, sourceY, w, h)) {
        for (int32_t row = 0; row < h; row++) {
            uint8_t* to = frame.Bits + size_t(top + row) * size_t(frame.Pitch) + size_t(left) * 2;
            const uint8_t* from = source.Bits + size_t(sourceY + row) * size_t(source.Pitch) + size_t(sourceX) * 2;
            std::memcpy(to, from, size_t(w) * 2);
        }
    }
    UnlockBack();
    Slots[slot]->Unlock();
}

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
    return IsSlot(id) ? Slots[id] : nullptr;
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
