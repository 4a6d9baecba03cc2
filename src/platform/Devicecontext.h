// Drawing into a display surface as the game draws with its device contexts: pictures copied in
// with their colours turned into the surface's format, and solid fills. Drawing is cut to the
// surface.
#pragma once
#include <cstdint>

#include "platform/Surface.h"

class TBitmap;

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

    // The pixel value of a COLORREF colour in the surface's format.
    uint32_t PixelValue(uint32_t color) const;

    TSurface* Target;

private:
    void PenLine(const TDcPoint& from, const TDcPoint& to, int32_t width, uint32_t value);
};
