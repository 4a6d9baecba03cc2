// Drawing into a display surface as the game draws with its device contexts: pictures copied in
// with their colours turned into the surface's format, and solid fills. Drawing is cut to the
// surface.
#pragma once
#include <cstdint>

#include "platform/Surface.h"

class TBitmap;

class TDeviceContext {
public:
    explicit TDeviceContext(TSurface* surface) : Target(surface) {}

    // Copies width x height pixels of source from (sourceX, sourceY) to (x, y).
    bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TBitmap& source, int32_t sourceX,
        int32_t sourceY);
    // Fills the rectangle with a COLORREF colour (red in the low byte).
    bool FillRect(const TRect& rect, uint32_t color);

    // The pixel value of a COLORREF colour in the surface's format.
    uint32_t PixelValue(uint32_t color) const;

    TSurface* Target;
};
