// Drawing into a display surface as the game draws with its device contexts: pictures copied in
// with their colours turned into the surface's format, solid fills, lines and text. Drawing is
// cut to the surface.
#pragma once
#include <cstdint>

#include "platform/Surface.h"

class TFont;

class TBitmap;

enum : uint32_t {
    TaLeft = 0,
    TaRight = 2,
    TaCenter = 6,
    TaTop = 0,
    TaBottom = 8,
    TaBaseline = 24,
};

enum : int32_t {
    BkTransparent = 1,
    BkOpaque = 2,
};

struct TDcPoint {
    int32_t X;
    int32_t Y;
};

class TDeviceContext {
public:
    explicit TDeviceContext(TSurface* surface) : Target(surface) {}

    // Copies width x height pixels of source from (sourceX, sourceY) to (x, y).
    bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TBitmap& source, int32_t sourceX,
        int32_t sourceY);
    // Fills the rectangle with a COLORREF colour (red in the low byte).
    bool FillRect(const TRect& rect, uint32_t color);

    // Lines through the points with a solid pen of that width and COLORREF colour. A pen of width
    // 1 leaves out the last pixel of each line; a wider one is round at its ends and joins.
    bool Polyline(const TDcPoint* points, int32_t count, int32_t width, uint32_t color);

    // Back to the state of a fresh context, as every GetDC hands one out.
    void Reset();
    // The text state as GDI keeps it; each answers the previous value.
    TFont* SelectFont(TFont* font);
    int32_t SetBkMode(int32_t mode);
    uint32_t SetTextAlign(uint32_t flags);
    uint32_t SetTextColor(uint32_t color);
    uint32_t SetBkColor(uint32_t color);
    // Draws length bytes of text, in the selected font's character set, at the reference point
    // the alignment names. An opaque background fills the text's cell first.
    bool TextOut(int32_t x, int32_t y, const char* text, int32_t length);

    // The pixel value of a COLORREF colour in the surface's format.
    uint32_t PixelValue(uint32_t color) const;

    TSurface* Target;

private:
    void PenLine(const TDcPoint& from, const TDcPoint& to, int32_t width, uint32_t value);
    // Fills the part of the box u0..u1 along the baseline and v0..v1 below it that lies in the
    // surface.
    void FillBaselineBox(int64_t originX, int64_t originY, double directionX, double directionY, double u0,
        double u1, double v0, double v1, uint32_t value);

    TFont* Font = nullptr;
    int32_t BkMode = BkOpaque;
    uint32_t TextAlign = TaLeft | TaTop;
    uint32_t TextColor = 0;
    uint32_t BkColor = 0xFFFFFF;
};
