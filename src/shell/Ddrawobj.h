// The display: the 512 x 384 frame every screen draws into, the bitmap slots and the blits that
// draw them, and the presentation of the frame with its pacing.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Display.h"
#include "platform/Surface.h"
#include "shell/Mymath.h"

class TBitmap;
class TDeviceContext;
class TPlatformWindow;
// The display offers no gamma ramp here: the pointer stays null and fades draw over the frame.
class TGammaControl;

// A polyline the display draws; the world keeps its points in its point pool.
struct TPolyLine {
    TMyPoint* Points;
    int32_t Count;
    uint32_t Color;      // COLORREF
    uint32_t EdgeColor;  // COLORREF; 0 draws no edges
    int32_t Width;       // pen width in pixels
};

// What the owner asks of the display; the mode fields are used in full screen only.
struct TDisplaySetting {
    uint8_t Window;
    uint8_t VRam;
    uint8_t TripleBuffer;
    int32_t Width;
    int32_t Height;
    int32_t Bpp;
};

// A rectangle by its top-left corner and size.
struct TFrameRect {
    int32_t X;
    int32_t Y;
    int32_t Width;
    int32_t Height;
};

struct TLineSegment {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

constexpr int32_t SlotCapacity = 260;
// Departs: What a bitmap gets once every slot is taken: an 8 x 8 white picture, as a picture that failed to
// load, kept after the slots. Handing out slot 0 instead would draw another picture in its place.
constexpr int32_t NoSlotPicture = SlotCapacity;
// Surface ids besides the slots.
constexpr int32_t BackSurfaceId = -1;
constexpr int32_t PrimarySurfaceId = -2;

// Relative to the current folder.
extern std::string FontPath;

// The pacing of TDDrawObj::WaitFrame, shared by every display object and kept across them.
extern uint32_t WaitNextTime;  // ms
extern uint32_t WaitFraction;  // 1/1024 ms
extern uint8_t WaitStarted;

class TDDrawObj {
public:
    TDDrawObj();
    ~TDDrawObj();
    TDDrawObj(const TDDrawObj&) = delete;
    TDDrawObj& operator=(const TDDrawObj&) = delete;

    // "Success", or the name of the step that failed; a failure leaves nothing created.
    std::string Initialize(TPlatformWindow* window, int32_t frameWidth, int32_t frameHeight, TDisplaySetting setting);
    void ReleaseAll();
    void ReleaseBitmaps();
    bool UpdateWindowRect(TPlatformWindow* window);
    // Puts the 8-bit palette back on the primary surface. Unused here: nothing on this platform
    // takes a surface's palette away once Initialize has set it.
    void ApplyPalette();
    // Shows the finished frame, paced by WaitMode.
    void Present(TPlatformWindow* window);
    void WaitFrame(int32_t mode);

    // The next free slot, or 0 when all are taken.
    int32_t AddBitmap(const TBitmap& bitmap);
    void CreateSurfaceFromBitmap(const TBitmap& bitmap, TSurface*& surface);

    // Pictures are placed by their centre. The back buffer must not be locked.
    void Draw(int32_t slot, int32_t x, int32_t y);
    // Scales of 128 draw the actual size.
    void DrawScaled(int32_t slot, int32_t x, int32_t y, int32_t horizontalScale, int32_t verticalScale);
    // Each row shaken sideways by up to 256 - steadiness pixels.
    void DrawJitter(int32_t slot, int32_t x, int32_t y, int32_t steadiness);
    // Departs: What DrawJitter takes of the effects' random numbers, on a frame whose drawing is skipped:
    // the sequence must not depend on which frames were drawn.
    void SkipJitter(int32_t slot);
    // Black copied too, at 15 and 16 bits per pixel.
    void DrawOpaque(int32_t slot, int32_t x, int32_t y);
    // Fills the frame with a 5-6-5 colour turned into the display's depth.
    void Clear(uint16_t color);

    // Blends of a slot into the frame; k, opacity and strength run 0..256, colours are 5-6-5.
    // They leave the frame locked, so that a run of them locks once.
    void DrawAdd(int32_t slot, int32_t x, int32_t y, int32_t intensity);
    void DrawAlpha(int32_t slot, int32_t x, int32_t y, int32_t opacity);
    void DrawColorMask(int32_t slot, int32_t x, int32_t y, int32_t strength, uint16_t color);
    void FillRectBlend(const TFrameRect& rect, int32_t opacity, uint16_t color);
    // 0 black, 256 unchanged, 512 white.
    void Fade(int32_t level);
    // COLORREF colours.
    void DrawLine(const TLineSegment& segment, uint32_t color);
    void DrawPolyline(const TPolyLine& line);
    // The bitmap font, top-left corner at (x, y).
    void DrawText(const char* text, int32_t x, int32_t y);
    void DrawTextStr(const std::string& text, int32_t x, int32_t y);

    bool GetDC(TDeviceContext*& dc, int32_t id);
    bool ReleaseDC(TDeviceContext* dc, int32_t id);
    uint8_t* LockSurface(int32_t& pitch, int32_t id);
    void UnlockSurface(int32_t id);
    bool Lock(TSurface* surface, TSurfaceDesc& desc);
    void UnlockBack();
    // Cuts a rectangle to the frame; false when nothing of it is visible.
    bool ClipRect(int32_t& x, int32_t& y, int32_t& sourceX, int32_t& sourceY, int32_t& width, int32_t& height) const;

    // A slot's picture size; 0 for an id that is no slot.
    int32_t SlotWidth(int32_t slot) const;
    int32_t SlotHeight(int32_t slot) const;

    TDisplayDevice* DirectDraw;
    TSurface* Primary;
    TSurface* Back;
    TSurface* Intermediate;
    TSurface* Font;
    TSurface* Slots[SlotCapacity + 1];
    TClipper* PrimaryClipper;
    TClipper* BackClipper;
    TPalette* Palette;
    TGammaControl* GammaControl;
    int32_t WaitMode;
    uint8_t Window;
    uint8_t VRam;
    uint8_t TripleBuffer;
    int32_t ModeWidth;
    int32_t FrameWidth;
    int32_t FrameHeight;
    int32_t BitsPerPixel;
    int32_t SurfaceWidth[SlotCapacity + 1];
    int32_t SurfaceHeight[SlotCapacity + 1];
    int32_t SlotCount;
    int32_t WindowRect[4];
    uint8_t BackLocked;
    uint8_t* BackLockBits;
    int32_t BackLockPitch;
    uint32_t BackLockBitCount;

private:
    TSurface* SurfaceOf(int32_t id) const;
    bool IsSlot(int32_t slot) const { return slot >= 0 && slot <= NoSlotPicture; }
    std::string Fail(const char* word);
    void Flip();
    // A slot's picture placed by its centre, locked together with the frame and cut to it.
    struct TSlotSpan {
        TSurfaceDesc Source;
        TSurfaceDesc Frame;
        int32_t Left, Top, SourceX, SourceY, Width, Height;
        bool Visible;
        // The first visible pixel of visible row row, at bytes a pixel.
        uint8_t* FrameRow(int32_t row, size_t bytes) const
        {
            return Frame.Bits + size_t(Top + row) * size_t(Frame.Pitch) + size_t(Left) * bytes;
        }
        const uint8_t* SourceRow(int32_t row, size_t bytes) const
        {
            return Source.Bits + size_t(SourceY + row) * size_t(Source.Pitch) + size_t(SourceX) * bytes;
        }
    };
    // False, holding nothing, when either surface cannot be locked.
    bool LockSlotOnFrame(int32_t slot, int32_t x, int32_t y, TSlotSpan& span);
    enum TSlotBlend { sbAdd,
        sbAlpha,
        sbColorMask };
    void BlendSlot(TSlotBlend blend, int32_t slot, int32_t x, int32_t y, int32_t k, uint16_t color);
    void DrawPolylineGdi(const TPolyLine& line);
};

// The 8-bit palette: the 3-3-2 colour cube with a ramp in each component's low bits.
TPaletteEntry CubePaletteEntry(int index);
