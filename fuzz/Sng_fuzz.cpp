// Vector drawings read from memory and drawn onto a small surface.
#include "platform/Devicecontext.h"
#include "platform/Surface.h"
#include "world/Sngdata.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSngDataBase db;
    const bool loaded = db.LoadFromMemory(data, size);
    // A refused drawing must leave both counts at zero, because the drawing and the segment loop
    // below run even after a failed load.
    if (!loaded && (db.LineCount != 0 || db.VertexCount != 0))
        std::abort();
    static TSurface surface(64, 64, PixelFormat565);
    TDeviceContext* dc = nullptr;
    if (!surface.GetDC(dc))
        std::abort();
    db.Draw(*dc);
    surface.ReleaseDC(dc);
    for (int32_t i = 0; i < db.LineCount; i++) {
        const int32_t count = db.GetSegmentCount(i);
        // A count of 50 passes and 51 aborts, before a segment of that line is asked for.
        if (count < 0 || count > 50)
            std::abort();
        for (int32_t j = 0; j < count; j++)
            db.GetSegment(i, j);
    }
    return 0;
}
