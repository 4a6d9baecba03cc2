// The display device of the SDL window: the primary surface goes to a streaming texture that the
// renderer stretches onto the game area, or fits to the screen in full screen.
#include "platform/Clock.h"
#include "platform/Frameconvert.h"
#include "platform/Menu.h"
#include "platform/Sdlwindow.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Where the display has no vertical blank a 60 Hz timer stands in: 16 + 682/1024 ms a tick.
const uint32_t TimerPeriodMs = 16;
const uint32_t TimerPeriodFraction = 682;
const uint32_t TimerFractionOne = 1024;
// This many vsynced presents in a row that did not wait mean the vsync is not real.
const int FastPresentLimit = 30;
const int DefaultRefreshHz = 60;

// Whether tick a comes after tick b on the wrapping millisecond clock.
bool After(uint32_t a, uint32_t b) { return a != b && a - b < 0x80000000u; }

// The texture format of a surface's pixels as they are, for those a renderer takes without
// conversion; 5-6-5 and 8-bit frames are converted first.
uint32_t DirectTextureFormat(const TPixelFormat& format)
{
    if (format == PixelFormatX888)
        return SDL_PIXELFORMAT_XRGB8888;
    if (format == PixelFormat555)
        return SDL_PIXELFORMAT_RGB555;
    if (format == PixelFormat888)
        return SDL_PIXELFORMAT_BGR24;
    return SDL_PIXELFORMAT_UNKNOWN;
}

// A diagnostic for the start-up benchmark: when LMV_FRAME_LOG names a file, the time on the
// system's monotonic clock (microseconds) of each of the first game frames presented is appended
// to it, one line each. Nothing else changes.
const char* const FrameLogVariable = "LMV_FRAME_LOG";
const int FrameLogFrames = 4;

void LogPresentedFrame()
{
    static int logged = 0;
    if (logged >= FrameLogFrames)
        return;
    logged++;
    const char* path = std::getenv(FrameLogVariable);
    if (!path || !*path) {
        logged = FrameLogFrames;
        return;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%lld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
        std::fclose(f);
    }
}

bool NamedOneOf(const char* name, const char* a, const char* b)
{
    return name && (std::strcmp(name, a) == 0 || (b && std::strcmp(name, b) == 0));
}

class TSdlDisplay : public TDisplayDevice, public TSdlDisplayLink {
public:
    explicit TSdlDisplay(TSdlWindow& window);
    ~TSdlDisplay() override;

    void WaitForVerticalBlank() override;
    void ShowPrimary() override;

    void RenderReset() override { DropTexture(); }
    void WindowGone() override;
    void DrawPicture() override;

protected:
    // The window's picture is always 5-6-5 here.
    TPixelFormat DesktopFormat() const override { return PixelFormat565; }
    bool EnterFullScreen(bool fullScreen) override;

private:
    bool Upload(const TSurface& surface);
    bool MakeTexture(int width, int height, uint32_t format);
    void DropTexture();
    bool SetVsync(bool on);
    void NotePresent(bool vsynced);
    void WaitForTimer();

    TSdlWindow* Owner;
    SDL_Window* Window;
    SDL_Renderer* Renderer;
    SDL_Texture* Texture = nullptr;
    int TextureWidth = 0;
    int TextureHeight = 0;
    uint32_t TextureFormat = SDL_PIXELFORMAT_UNKNOWN;
    // What 5-6-5 and 8-bit frames become for this renderer, and how.
    uint32_t ConvertedFormat = SDL_PIXELFORMAT_UNKNOWN;
    TFrameConverter Converter;
    // The frame and palette the texture holds, to upload only the rows that changed.
    std::vector<uint8_t> Kept;
    TPixelFormat KeptFormat = PixelFormat565;
    uint32_t KeptColours[256] = {};
    bool TextureHolds = false;
    bool HoldsScreen = false;

    bool VsyncAvailable = true;
    bool VsyncArmed = false;
    // What the renderer does now: 1 waits, 0 does not, -1 unknown.
    int VsyncState = -1;
    int InitialVsync = -1;
    int FastPresents = 0;
    bool LastPresentVsynced = false;
    uint32_t LastPresent = 0;

    bool TimerRunning = false;
    uint32_t TimerDeadline = 0;
    uint32_t TimerFraction = 0;
};

TSdlDisplay::TSdlDisplay(TSdlWindow& window)
    : Owner(&window), Window(window.SdlWindow()), Renderer(window.SdlRenderer())
{
    SDL_RendererInfo info;
    SDL_zero(info);
    if (SDL_GetRendererInfo(Renderer, &info) == 0) {
        VsyncState = (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0;
        if (NamedOneOf(info.name, "software", nullptr))
            VsyncAvailable = false;
    }
    InitialVsync = VsyncState;
    const bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (Converter.Prepare(FrameTextureFormat(software, info.texture_formats, int(info.num_texture_formats),
            SDL_GetWindowPixelFormat(Window))))
        ConvertedFormat = Converter.Format();
    // These drivers have no screen to wait for.
    if (NamedOneOf(SDL_GetCurrentVideoDriver(), "dummy", "offscreen"))
        VsyncAvailable = false;
}

TSdlDisplay::~TSdlDisplay()
{
    if (!Owner)
        return;
    if (HoldsScreen)
        SDL_SetWindowFullscreen(Window, 0);
    // The window's blank frames count on the renderer as it made it.
    if (InitialVsync >= 0 && VsyncState >= 0 && VsyncState != InitialVsync)
        SDL_RenderSetVSync(Renderer, InitialVsync);
    DropTexture();
    Owner->DisplayGone(this);
}

void TSdlDisplay::WindowGone()
{
    DropTexture();
    Owner = nullptr;
    Window = nullptr;
    Renderer = nullptr;
}

void TSdlDisplay::DropTexture()
{
    if (Texture)
        SDL_DestroyTexture(Texture);
    Texture = nullptr;
    TextureHolds = false;
}

bool TSdlDisplay::EnterFullScreen(bool fullScreen)
{
    if (!Owner)
        return false;
    if (fullScreen == HoldsScreen)
        return true;
    if (SDL_SetWindowFullscreen(Window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    HoldsScreen = fullScreen;
    Owner->SetDisplayFullScreen(fullScreen);
    return true;
}

void TSdlDisplay::WaitForVerticalBlank()
{
    if (VsyncAvailable)
        VsyncArmed = true;
    else
        WaitForTimer();
}

void TSdlDisplay::WaitForTimer()
{
    uint32_t now = PlatformTicks();
    // A tick already gone by is not made up for: the grid starts again from now.
    if (!TimerRunning || After(now, TimerDeadline)) {
        TimerRunning = true;
        TimerDeadline = now;
        TimerFraction = 0;
    }
    if (After(TimerDeadline, now))
        PlatformSleep(TimerDeadline - now);
    TimerFraction += TimerPeriodFraction;
    TimerDeadline += TimerPeriodMs + TimerFraction / TimerFractionOne;
    TimerFraction %= TimerFractionOne;
}

bool TSdlDisplay::SetVsync(bool on)
{
    int wanted = on ? 1 : 0;
    if (VsyncState == wanted)
        return true;
    // Once refused, it is not asked again.
    if (VsyncState < 0 && !VsyncAvailable)
        return false;
    if (SDL_RenderSetVSync(Renderer, wanted) != 0) {
        VsyncAvailable = false;
        VsyncState = -1;
        return false;
    }
    VsyncState = wanted;
    return true;
}

void TSdlDisplay::NotePresent(bool vsynced)
{
    uint32_t now = PlatformTicks();
    if (vsynced && LastPresentVsynced) {
        SDL_DisplayMode mode;
        int refresh = SDL_GetWindowDisplayMode(Window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate
                                                                                            : DefaultRefreshHz;
        // Less than half a refresh period: the present did not wait for anything.
        uint64_t gap = now - LastPresent;
        if (gap * 2 * uint64_t(refresh) < 1000)
            FastPresents++;
        else
            FastPresents = 0;
        if (FastPresents >= FastPresentLimit) {
            // Xvfb, or a driver that ignores the request: pace on the timer from now on.
            VsyncAvailable = false;
            SetVsync(false);
        }
    } else {
        FastPresents = 0;
    }
    LastPresentVsynced = vsynced;
    LastPresent = now;
}

bool TSdlDisplay::MakeTexture(int width, int height, uint32_t format)
{
    if (Texture && width == TextureWidth && height == TextureHeight && format == TextureFormat)
        return true;
    DropTexture();
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        return false;
    Texture = SDL_CreateTexture(Renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!Texture)
        return false;
    SDL_SetTextureScaleMode(Texture, SDL_ScaleModeNearest);
    // The frame is opaque, whatever the texture's format does with its fourth byte.
    SDL_SetTextureBlendMode(Texture, SDL_BLENDMODE_NONE);
    TextureWidth = width;
    TextureHeight = height;
    TextureFormat = format;
    return true;
}

bool TSdlDisplay::Upload(const TSurface& surface)
{
    const int width = surface.Width();
    const int height = surface.Height();
    const TPixelFormat& source = surface.Format();
    const bool converted = source == PixelFormat565 || source.BitCount == 8;
    if (width <= 0 || height <= 0 || !surface.Bits())
        return false;
    if (!MakeTexture(width, height, converted ? ConvertedFormat : DirectTextureFormat(source)))
        return false;
    if (source != KeptFormat) {
        KeptFormat = source;
        TextureHolds = false;
    }

    // Without a palette the indices stand for nothing: black.
    uint32_t colours[256] = {};
    if (source.BitCount == 8) {
        const TPalette* palette = surface.Palette();
        for (int i = 0; i < 256; i++) {
            const TPaletteEntry black = {0, 0, 0, 0};
            const TPaletteEntry& entry = palette ? palette->Entries[i] : black;
            colours[i] = Converter.Colour(entry.Red, entry.Green, entry.Blue);
        }
        if (std::memcmp(colours, KeptColours, sizeof colours) != 0) {
            std::memcpy(KeptColours, colours, sizeof colours);
            TextureHolds = false;
        }
    }

    // Only the rows from the first to the last that differ from what the texture holds go up.
    const size_t rowBytes = size_t(width) * ((source.BitCount + 7) / 8);
    const size_t pitch = size_t(surface.Pitch());
    const uint8_t* bits = surface.Bits();
    int first = 0, last = height - 1;
    if (TextureHolds) {
        while (first <= last && std::memcmp(bits + first * pitch, &Kept[first * rowBytes], rowBytes) == 0)
            first++;
        if (first > last)
            return true;
        while (std::memcmp(bits + last * pitch, &Kept[last * rowBytes], rowBytes) == 0)
            last--;
    } else {
        Kept.resize(rowBytes * size_t(height));
    }
    for (int y = first; y <= last; y++)
        std::memcpy(&Kept[y * rowBytes], bits + y * pitch, rowBytes);
    // Until the rows are up, the texture holds neither the old frame nor the new.
    TextureHolds = false;

    const SDL_Rect rows = {0, first, width, last - first + 1};
    if (!converted) {
        if (SDL_UpdateTexture(Texture, &rows, bits + first * pitch, int(pitch)) != 0)
            return false;
        TextureHolds = true;
        return true;
    }
    void* locked = nullptr;
    int lockedPitch = 0;
    if (SDL_LockTexture(Texture, &rows, &locked, &lockedPitch) != 0)
        return false;
    for (int y = first; y <= last; y++) {
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + size_t(y - first) * size_t(lockedPitch));
        if (source.BitCount == 8)
            TFrameConverter::Row8(bits + y * pitch, colours, out, width);
        else
            Converter.Row565(bits + y * pitch, out, width);
    }
    SDL_UnlockTexture(Texture);
    TextureHolds = true;
    return true;
}

void TSdlDisplay::DrawPicture()
{
    if (!Owner || !Texture)
        return;
    if (HoldsScreen) {
        int outWidth = 0, outHeight = 0;
        SDL_GetRendererOutputSize(Renderer, &outWidth, &outHeight);
        if (outWidth <= 0 || outHeight <= 0)
            return;
        // As large as fits with the picture's aspect, in the middle.
        int64_t across = int64_t(outWidth) * TextureHeight;
        int64_t down = int64_t(outHeight) * TextureWidth;
        SDL_Rect dest;
        if (across <= down) {
            dest.w = outWidth;
            dest.h = int(across / TextureWidth);
        } else {
            dest.w = int(down / TextureHeight);
            dest.h = outHeight;
        }
        dest.x = (outWidth - dest.w) / 2;
        dest.y = (outHeight - dest.h) / 2;
        SDL_RenderCopy(Renderer, Texture, nullptr, &dest);
    } else {
        SDL_Rect dest;
        dest.x = 0;
        dest.y = Owner->MenuHeight();
        Owner->GetClientSize(dest.w, dest.h);
        if (dest.w > 0 && dest.h > 0)
            SDL_RenderCopy(Renderer, Texture, nullptr, &dest);
    }
}

void TSdlDisplay::ShowPrimary()
{
    TSurface* primary = PrimarySurface();
    if (!Owner || !primary)
        return;
    bool uploaded = Upload(*primary);

    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    if (uploaded)
        DrawPicture();
    TMenuItem* clicked = HoldsScreen ? nullptr : Owner->DrawMenuBar();

    bool vsynced = VsyncArmed && VsyncAvailable;
    VsyncArmed = false;
    if (!SetVsync(vsynced) && vsynced) {
        // The renderer refused: this frame waits on the timer, and so do the next ones.
        vsynced = false;
        WaitForTimer();
    }
    SDL_RenderPresent(Renderer);
    LogPresentedFrame();
    NotePresent(vsynced);

    // The handler may close this display: nothing of it may be touched afterwards.
    if (clicked)
        clicked->Click();
}

}  // namespace

std::unique_ptr<TDisplayDevice> CreateSdlDisplay(TSdlWindow& window, TSdlDisplayLink*& link)
{
    link = nullptr;
    if (!window.SdlWindow() || !window.SdlRenderer())
        return nullptr;
    std::unique_ptr<TSdlDisplay> display(new TSdlDisplay(window));
    link = display.get();
    return display;
}
