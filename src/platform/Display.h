// The display device of a window: it makes and owns the surfaces, clippers and palettes, takes
// the window or the whole screen, shows its primary surface and waits for the vertical blank.
// The SDL window gives the real one; the headless window a memory one that keeps what it shows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Surface.h"

class TDisplayDevice {
public:
    virtual ~TDisplayDevice();

    // Window mode shares the desktop; full screen takes the whole screen for this program.
    bool SetCooperativeLevel(bool fullScreen);
    bool FullScreen() const { return FullScreenFlag; }
    // The picture the full screen shows: its size and 8 or 16 bits per pixel.
    bool SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel);

    // The surface the display shows: in a window the picture stretched onto the game area (of
    // the size given), in full screen one of the display mode's size and format (the size given
    // is then ignored), with a back buffer to flip with when backBuffers is 1. Null on failure.
    TSurface* CreatePrimarySurface(int32_t width, int32_t height, int32_t backBuffers);
    // An off-screen surface; format null takes the display's. Null on failure.
    TSurface* CreateSurface(int32_t width, int32_t height, const TPixelFormat* format);
    TSurface* GetAttachedSurface(TSurface* primary);
    TClipper* CreateClipper();
    TPalette* CreatePalette(const TPaletteEntry entries[256]);

    // The pixel format of the window's picture, or of the display mode in full screen.
    TPixelFormat DisplayFormat() const;

    // Arranges for the next ShowPrimary to come at a vertical blank, waiting on the timer
    // where the display has none.
    virtual void WaitForVerticalBlank() = 0;
    // Puts the primary surface's picture on the screen: stretched onto the window's game area
    // below its menu bar, or scaled to fit the screen with its aspect kept.
    virtual void ShowPrimary() = 0;

    // A memory display notes each line of text drawn on its surfaces; the real one nothing.
    virtual void RecordText(int32_t x, int32_t y, uint32_t color, const char* text, int32_t length) {}

    // Called by the objects' Release.
    void Destroy(TDisplayObject* object);
    // Whether an operation of one of its objects may go ahead (see Allow).
    bool Permits(const char* operation) { return Allow(operation); }
    // How many surfaces, clippers and palettes are alive.
    int LiveObjects() const { return int(Objects.size()); }
    TSurface* PrimarySurface() const { return Primary; }

protected:
    // The format of the window's picture.
    virtual TPixelFormat DesktopFormat() const = 0;
    // Whether the screen can be taken, or the mode set.
    virtual bool EnterFullScreen(bool fullScreen) = 0;
    // Tests make single steps fail here; the real device says true.
    virtual bool Allow(const char* operation) { return true; }
    // The padding bytes at the end of each row of the surfaces made from now on.
    int32_t ExtraPitch = 0;

private:
    template <class T> T* Adopt(std::unique_ptr<T> object);

    std::vector<std::unique_ptr<TDisplayObject>> Objects;
    TSurface* Primary = nullptr;
    bool FullScreenFlag = false;
    bool ModeSet = false;
    int32_t ModeWidth = 0;
    int32_t ModeHeight = 0;
    int32_t ModeBits = 0;
};

// A picture as a display showed it: 0x00RRGGBB per pixel, row by row.
struct TShownPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// One TextOut on a surface of a memory display: the reference point, the COLORREF text colour
// and the bytes as the game passed them.
struct TTextDraw {
    int32_t X, Y;
    uint32_t Color;
    std::string Text;
};

// What a memory display did, kept by whoever asked for the display (the headless window), so
// that it outlives the display.
struct TMemoryDisplayRecord {
    // The window's format; tests set 5-5-5, 24 or 32 bits here.
    TPixelFormat Desktop = PixelFormat565;
    // Each row of the surfaces made gets this many padding bytes.
    int32_t ExtraPitch = 0;
    // The operation named here fails its FailIndex-th time (counting from 0) of each display;
    // names are those of TDisplayDevice's operations, and "DirectDrawCreate" for the device.
    std::string FailOperation;
    int FailIndex = 0;

    int Shows = 0;
    bool LastShownFullScreen = false;
    // The last picture shown, turned into colours when asked for: a headless run that never
    // looks at its frames pays only for a copy.
    const TShownPicture& LastShown();
    // The primary surface as it was shown.
    void Keep(const TSurface& primary);
    int VerticalBlankWaits = 0;
    int LiveDisplays = 0;
    std::vector<TTextDraw> TextDraws;

private:
    std::vector<uint8_t> Kept;
    int32_t KeptWidth = 0;
    int32_t KeptHeight = 0;
    int32_t KeptPitch = 0;
    TPixelFormat KeptFormat = PixelFormat565;
    uint32_t KeptColors[256] = {};
    bool Converted = false;
    TShownPicture Picture;
};

// A display with no screen behind it. Null when the record says "DirectDrawCreate" fails.
std::unique_ptr<TDisplayDevice> CreateMemoryDisplay(TMemoryDisplayRecord& record);
