// The game's one window: caption, menu bar, the game area below it, border and cursor, and the
// events the form reacts to. An SDL window for play, a headless one for tests.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/Display.h"

class TMainMenu;

// What the window tells its owner.
class TWindowEvents {
public:
    virtual ~TWindowEvents() = default;
    virtual void WindowKeyDown(uint8_t key, uint32_t shift) = 0;
    virtual void WindowActivate() = 0;
    virtual void WindowDeactivate() = 0;
    // The close box, or the system asking the program to end.
    virtual void WindowClose() = 0;
    // Part of the window must be drawn again.
    virtual void WindowPaint() = 0;
};

enum class TWindowState { Normal,
    Maximized };

class TPlatformWindow {
public:
    virtual ~TPlatformWindow() = default;

    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;

    // The menu bar above the game area; null detaches it.
    virtual void SetMenu(TMainMenu* menu) = 0;
    virtual TMainMenu* Menu() const = 0;

    // The game area below the menu bar, in window pixels.
    virtual void SetClientSize(int width, int height) = 0;
    virtual void GetClientSize(int& width, int& height) const = 0;
    // Where the game area's top-left pixel lies on the screen.
    virtual void GetClientOrigin(int& x, int& y) const = 0;
    // The whole window.
    virtual void SetSize(int width, int height) = 0;
    virtual void SetBordered(bool bordered) = 0;
    virtual bool Bordered() const = 0;
    virtual void SetWindowState(TWindowState state) = 0;
    virtual TWindowState WindowState() const = 0;
    virtual void SetCursorHidden(bool hidden) = 0;
    virtual bool CursorHidden() const = 0;
    // Keeps the pointer inside the game area, or lets it go.
    virtual void ClipCursor(bool clip) = 0;
    virtual bool CursorClipped() const = 0;

    // Hands every pending event to events, without waiting.
    virtual void PumpEvents(TWindowEvents& events) = 0;
    // Waits up to ms milliseconds for an event, then hands out what came.
    virtual void WaitEvents(TWindowEvents& events, uint32_t ms) = 0;

    // Shows the menu bar over a black game area; paced to the display's refresh so that a window
    // with nothing else to draw does not spin.
    virtual void PresentBlank() = 0;

    // The display device of this window ("DirectDrawCreate"); null when there can be none. While
    // it holds the full screen, the window shows no menu bar.
    virtual std::unique_ptr<TDisplayDevice> CreateDisplayDevice() = 0;
};

// The SDL window with that caption and a game area of that size. Null when no
// display can be opened; why is then in error. With barRoom it opens as tall as it will be with
// its menu bar, the bar's rows black until the menu is set: a window resized before its first
// frame costs the renderer its buffers, made anew.
std::unique_ptr<TPlatformWindow> CreateSdlWindow(const std::string& caption, int width, int height, std::string& error,
    bool barRoom = false);

// A window with no screen behind it: it keeps what it is told and hands out the events queued in
// it, for tests and headless runs.
class THeadlessWindow : public TPlatformWindow {
public:
    enum class TEventKind { KeyDown,
        Activate,
        Deactivate,
        Close,
        Paint };
    struct TEvent {
        TEventKind Kind;
        uint8_t Key;
        uint32_t Shift;
    };

    void SetCaption(const std::string& caption) override { CaptionText = caption; }
    std::string Caption() const override { return CaptionText; }
    void SetMenu(TMainMenu* menu) override { MenuBar = menu; }
    TMainMenu* Menu() const override { return MenuBar; }
    void SetClientSize(int width, int height) override
    {
        ClientWidth = width;
        ClientHeight = height;
    }
    void GetClientSize(int& width, int& height) const override
    {
        width = ClientWidth;
        height = ClientHeight;
    }
    void GetClientOrigin(int& x, int& y) const override
    {
        x = ClientX;
        y = ClientY;
    }
    void SetSize(int width, int height) override
    {
        OuterWidth = width;
        OuterHeight = height;
    }
    void SetBordered(bool bordered) override { BorderFlag = bordered; }
    bool Bordered() const override { return BorderFlag; }
    void SetWindowState(TWindowState state) override { State = state; }
    TWindowState WindowState() const override { return State; }
    void SetCursorHidden(bool hidden) override { CursorHiddenFlag = hidden; }
    bool CursorHidden() const override { return CursorHiddenFlag; }
    void ClipCursor(bool clip) override { ClipFlag = clip; }
    bool CursorClipped() const override { return ClipFlag; }
    void PumpEvents(TWindowEvents& events) override;
    void WaitEvents(TWindowEvents& events, uint32_t ms) override { PumpEvents(events); }
    void PresentBlank() override { BlankPresents++; }
    std::unique_ptr<TDisplayDevice> CreateDisplayDevice() override { return CreateMemoryDisplay(Display); }

    void Queue(TEventKind kind, uint8_t key = 0, uint32_t shift = 0) { Events.push_back({kind, key, shift}); }

    std::string CaptionText;
    TMainMenu* MenuBar = nullptr;
    int ClientWidth = 0, ClientHeight = 0;
    int ClientX = 0, ClientY = 0;
    int OuterWidth = 0, OuterHeight = 0;
    bool BorderFlag = true;
    TWindowState State = TWindowState::Normal;
    bool CursorHiddenFlag = false;
    bool ClipFlag = false;
    int BlankPresents = 0;
    // What its memory displays showed.
    TMemoryDisplayRecord Display;
    std::deque<TEvent> Events;
};
