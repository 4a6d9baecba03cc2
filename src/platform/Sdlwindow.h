// The SDL window and what its display device needs of it; internal to the platform layer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Window.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;
class TMenuItem;

// What the window tells its display device.
class TSdlDisplayLink {
public:
    // The renderer lost its textures (render targets or the whole device were reset).
    virtual void RenderReset() = 0;
    // The window is closing while the device lives: the renderer goes with it.
    virtual void WindowGone() = 0;
    // Draws the picture shown last where it was shown, without presenting it; nothing when none.
    virtual void DrawPicture() = 0;

protected:
    ~TSdlDisplayLink() = default;
};

class TSdlWindow : public TPlatformWindow {
public:
    ~TSdlWindow() override;
    bool Open(const std::string& caption, int width, int height, bool barRoom, std::string& error);

    void SetCaption(const std::string& caption) override;
    std::string Caption() const override;
    void SetMenu(TMainMenu* menu) override;
    TMainMenu* Menu() const override { return MenuBar; }
    void SetClientSize(int width, int height) override;
    void GetClientSize(int& width, int& height) const override;
    void GetClientOrigin(int& x, int& y) const override;
    void SetSize(int width, int height) override;
    void SetBordered(bool bordered) override;
    bool Bordered() const override;
    void SetWindowState(TWindowState state) override;
    TWindowState WindowState() const override;
    void SetCursorHidden(bool hidden) override;
    bool CursorHidden() const override { return CursorHiddenFlag; }
    void ClipCursor(bool clip) override;
    bool CursorClipped() const override { return ClipFlag; }
    void PumpEvents(TWindowEvents& events) override;
    void WaitEvents(TWindowEvents& events, uint32_t ms) override;
    void PresentBlank() override;
    std::unique_ptr<TDisplayDevice> CreateDisplayDevice() override;

    // For the display device.
    SDL_Window* SdlWindow() const { return Window; }
    SDL_Renderer* SdlRenderer() const { return Renderer; }
    // The height of the bar's rows above the game area now: 0 without a menu (or room kept for
    // one) or in full screen.
    int MenuHeight() const { return (MenuBar || BarRoom) && !FullScreenHeld ? MenuBarHeight : 0; }
    // Draws the bar and returns the item clicked, if any. Its handler may change the menu, the
    // window and the display: the caller runs it once it is done with them.
    TMenuItem* DrawMenuBar();
    // Presents the picture shown last, the bar as it stands (not in full screen), and over them
    // what box draws with ImGui, whose own frame it runs in; items of the bar are not clicked.
    void PresentWith(const std::function<void()>& box);
    // The window that is open, null before the first opens and after it is gone.
    static TSdlWindow* Live();
    // The display took the whole screen, or gave it back.
    void SetDisplayFullScreen(bool fullScreen);
    void DisplayGone(TSdlDisplayLink* display);

private:
    // The bar's height in window mode, which the windowed size always includes.
    int WindowedMenuHeight() const { return MenuBar || BarRoom ? MenuBarHeight : 0; }
    void HandleEvent(const SDL_Event& event, TWindowEvents& events);
    void DrawMenuItems(TMenuItem* parent, TMenuItem*& clicked);
    void UpdateCursorClip();
    TMenuItem* DrawUi(bool bar, const std::function<void()>& box);

    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    bool ImGuiReady = false;
    TMainMenu* MenuBar = nullptr;
    int MenuBarHeight = 0;
    // The window opened with the bar's rows for a menu not set yet; the first SetMenu ends it.
    bool BarRoom = false;
    bool MenuOpen = false;
    bool CursorHiddenFlag = false;
    bool ClipFlag = false;
    uint32_t LastBlank = 0;
    TSdlDisplayLink* Display = nullptr;
    bool FullScreenHeld = false;
};

// The rasterizer threads software GL is given for a largest screen of screenPixels on cores
// processors: one for each half million pixels, at least two, at most one a core.
int SoftwareGlThreads(int64_t screenPixels, int cores);

// The display device of the window; defined with the device.
std::unique_ptr<TDisplayDevice> CreateSdlDisplay(TSdlWindow& window, TSdlDisplayLink*& link);
