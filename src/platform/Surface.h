// Display surfaces in memory: pixels in a pixel format, with a colour key, a clipper, a palette,
// a lock, and the blits, fills and flips the display performs on them. Every surface, clipper
// and palette belongs to the display device that made it (Display.h).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class TDisplayDevice;
class TDeviceContext;
class TPlatformWindow;

// A rectangle as the game passes them: right and bottom are one past the last pixel.
struct TRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

struct TPixelFormat {
    uint32_t BitCount;  // 8 (an index into the palette), 16, 24 or 32
    uint32_t RedMask;   // the masks are 0 at 8 bits
    uint32_t GreenMask;
    uint32_t BlueMask;
};

bool operator==(const TPixelFormat& a, const TPixelFormat& b);
inline bool operator!=(const TPixelFormat& a, const TPixelFormat& b) { return !(a == b); }

extern const TPixelFormat PixelFormat8;    // palette index, the 3-3-2 cube of the 8-bit modes
extern const TPixelFormat PixelFormat555;  // 16 bits, top bit unused
extern const TPixelFormat PixelFormat565;
extern const TPixelFormat PixelFormat888;   // 24 bits: blue, green, red bytes
extern const TPixelFormat PixelFormatX888;  // 32 bits: blue, green, red, unused byte

// What a lock hands out.
struct TSurfaceDesc {
    int32_t Width;
    int32_t Height;
    int32_t Pitch;  // bytes from one row to the next; may exceed the row's pixels
    TPixelFormat Format;
    uint8_t* Bits;
};

// Something a display device made and owns.
class TDisplayObject {
public:
    virtual ~TDisplayObject() = default;
    // Frees the object at once; the pointer is invalid afterwards.
    void Release();

    TDisplayDevice* Device = nullptr;
};

// The rectangles that blits into a surface are cut to.
class TClipper : public TDisplayObject {
public:
    // Bound to a window: cuts to the picture the window shows, the whole surface here.
    bool SetHWnd(TPlatformWindow* window);
    bool SetClipList(const std::vector<TRect>& rects);

    TPlatformWindow* Window = nullptr;
    std::vector<TRect> Rects;
};

enum : uint8_t {
    PC_EXPLICIT = 0x02,
    PC_NOCOLLAPSE = 0x04,
};

struct TPaletteEntry {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    uint8_t Flags;
};

// The 256 colours an 8-bit surface's indices stand for when it is shown.
class TPalette : public TDisplayObject {
public:
    TPaletteEntry Entries[256] = {};
};

enum : uint32_t {
    BltKeySrc = 0x1,  // source pixels equal to the source colour key are not copied
};

class TSurface : public TDisplayObject {
public:
    // pitch 0 takes DefaultPitch.
    TSurface(int32_t width, int32_t height, const TPixelFormat& format, int32_t pitch = 0);
    // The row's bytes rounded up to 16.
    static int64_t DefaultPitch(int32_t width, const TPixelFormat& format);
    ~TSurface() override;

    int32_t Width() const { return SurfaceWidth; }
    int32_t Height() const { return SurfaceHeight; }
    int32_t Pitch() const { return SurfacePitch; }
    const TPixelFormat& Format() const { return PixelFormat; }
    uint32_t BytesPerPixel() const { return (PixelFormat.BitCount + 7) / 8; }
    // For the display and tests; game code reaches pixels only through Lock.
    uint8_t* Bits() { return Pixels; }
    const uint8_t* Bits() const { return Pixels; }

    // Fails while the surface is locked or has a device context out.
    bool Lock(TSurfaceDesc& desc);
    void Unlock();
    bool Locked() const { return LockedFlag; }

    bool GetPixelFormat(TPixelFormat& format) const;
    // Pixels whose value lies in low..high are transparent in keyed blits from this surface.
    bool SetColorKey(uint32_t low, uint32_t high);
    // Whether SetColorKey was called: black pixels of such a surface are holes.
    bool ColorKeyed() const { return HasColorKey; }
    bool SetClipper(TClipper* clipper);
    TClipper* Clipper() const { return AttachedClipper; }
    bool SetPalette(TPalette* palette);
    TPalette* Palette() const { return AttachedPalette; }

    // Copies source (sourceRect, or all of it) onto dest (or all of this surface), stretched with
    // nearest pixels when the sizes differ. With a clipper the destination is cut to its
    // rectangles, each visible pixel taking the source pixel it had before the cut; without one a
    // destination reaching outside the surface fails. A source rectangle outside its surface, an
    // empty or inverted rectangle, a locked surface or another pixel format fail.
    bool Blt(const TRect* dest, TSurface* source, const TRect* sourceRect, uint32_t flags);
    // An unstretched copy to (x, y) that ignores the clipper: it fails unless both rectangles
    // lie inside their surfaces.
    bool BltFast(int32_t x, int32_t y, TSurface* source, const TRect* sourceRect, uint32_t flags);
    // Fills dest (or the whole surface) with a pixel value, cut by the clipper like Blt.
    bool ColorFill(const TRect* dest, uint32_t value);

    // The back buffer of a flip chain, owned with this surface; null otherwise.
    TSurface* Attached() const { return AttachedBack; }
    // Swaps the pixels of this surface and its back buffer.
    bool Flip();

    // A device context that draws into the surface; one at a time, and none while locked.
    bool GetDC(TDeviceContext*& dc);
    bool ReleaseDC(TDeviceContext* dc);

    bool Primary = false;

private:
    friend class TDisplayDevice;

    // Locked or drawn into through the device context: no blit, fill or flip may touch it.
    bool Busy() const { return LockedFlag || ContextOut; }

    int32_t SurfaceWidth;
    int32_t SurfaceHeight;
    int32_t SurfacePitch;
    TPixelFormat PixelFormat;
    uint8_t* Pixels = nullptr;
    std::unique_ptr<uint8_t[]> Storage;
    bool LockedFlag = false;
    bool HasColorKey = false;
    uint32_t ColorKeyLow = 0;
    uint32_t ColorKeyHigh = 0;
    TClipper* AttachedClipper = nullptr;
    TPalette* AttachedPalette = nullptr;
    TSurface* AttachedBack = nullptr;
    std::unique_ptr<TDeviceContext> Context;
    // Context is kept for the next GetDC; this says whether it is handed out now.
    bool ContextOut = false;
};

// The keyed copy of one 16-bit row: pixels of value 0 are left out. Exposed so that a test can
// hold the fast path against the plain one.
void CopyRowKeyed16(uint16_t* dest, const uint16_t* source, int32_t count);
void CopyRowKeyed16Plain(uint16_t* dest, const uint16_t* source, int32_t count);
// The keyed row's vector kernels this processor can run, SSE2 first, for the tests; each copies
// the whole groups of its width at the row's start and answers how many pixels it did.
struct TKeyedRowKernel {
    const char* Name;
    int32_t (*Copy)(uint16_t* dest, const uint16_t* source, int32_t count);
};
std::vector<TKeyedRowKernel> KeyedRowKernelsOfThisProcessor();
// Each built with its own target flags: only for a processor with AVX2, or AVX-512 (which copies
// the whole row).
int32_t CopyRowKeyed16Avx2(uint16_t* dest, const uint16_t* source, int32_t count);
int32_t CopyRowKeyed16Avx512(uint16_t* dest, const uint16_t* source, int32_t count);
