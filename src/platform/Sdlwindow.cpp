#include "platform/Clock.h"
#include "platform/Imguirender.h"
#include "platform/Input.h"
#include "platform/Keycodes.h"
#include "platform/Menu.h"
#include "platform/Sdlwindow.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

namespace {

// Blank frames come no faster than this, whether or not the renderer waits for the vertical blank.
const uint32_t BlankFrameMs = 16;
const float MenuFontPixels = 15.0f;
// Software GL's rasterizer threads: one for so many pixels of the largest screen, this few at least.
const int64_t PixelsAGlThread = 500000;
const int64_t FewestGlThreads = 2;

// The file of the sans-serif face the menu bar is drawn with; empty when fontconfig finds none.
std::string FindMenuFont()
{
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
    if (!pattern)
        return file;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

TSdlWindow* LiveWindow = nullptr;

// Software GL starts a rasterizer thread a core and wakes them all for every frame, which for a
// picture of 512 x 384 costs more than drawing it: it gets as many as the largest screen, where
// the picture may be stretched, needs. The player's own setting stands. Set before the renderer
// makes its context, which reads it, while the game has no other thread.
void LimitSoftwareGlThreads()
{
    const char* const variable = "LP_NUM_THREADS";
    const char* set = std::getenv(variable);
    if (set && *set)
        return;
    int64_t largest = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            largest = std::max(largest, int64_t(bounds.w) * bounds.h);
    }
    const int cores = SDL_GetCPUCount();
    const int threads = SoftwareGlThreads(largest, cores);
    if (threads < cores)
        setenv(variable, std::to_string(threads).c_str(), 0);
}

}  // namespace

int SoftwareGlThreads(int64_t screenPixels, int cores)
{
    const int64_t wanted =
        std::max(FewestGlThreads, (std::max<int64_t>(screenPixels, 0) + PixelsAGlThread - 1) / PixelsAGlThread);
    return int(std::max<int64_t>(1, std::min<int64_t>(wanted, cores)));
}

TSdlWindow* TSdlWindow::Live() { return LiveWindow; }

TSdlWindow::~TSdlWindow()
{
    if (LiveWindow == this)
        LiveWindow = nullptr;
    // A display outliving the window must let go of its texture before the renderer goes.
    if (Display)
        Display->WindowGone();
    if (ImGuiReady) {
        MenuRendererShutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (Renderer)
        SDL_DestroyRenderer(Renderer);
    if (Window)
        SDL_DestroyWindow(Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool TSdlWindow::Open(const std::string& caption, int width, int height, bool barRoom, std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // With no display at all SDL falls back to drivers that show nothing: a window nobody sees
    // would run for ever without a word. Only an explicit choice of them (the tests) gets one.
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!chosen || !*chosen) && driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = "No display";
        return false;
    }
    // The frame is stretched onto the window: keep the pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The game keeps its settings in its own file, and nothing else behind the player's back.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.PopupRounding = 0;
    style.WindowBorderSize = 1;
    std::string font = FindMenuFont();
    if (font.empty() || !io.Fonts->AddFontFromFileTTF(font.c_str(), MenuFontPixels))
        io.Fonts->AddFontDefault();
    io.Fonts->Build();
    MenuBarHeight = int(io.Fonts->Fonts[0]->FontSize + style.FramePadding.y * 2 + 0.999f);
    BarRoom = barRoom;

    Window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
        height + WindowedMenuHeight(), SDL_WINDOW_RESIZABLE);
    if (!Window) {
        error = SDL_GetError();
        ImGui::DestroyContext();
        return false;
    }
    LimitSoftwareGlThreads();
    Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!Renderer)
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    if (!Renderer) {
        error = SDL_GetError();
        ImGui::DestroyContext();
        return false;
    }
    ImGui_ImplSDL2_InitForSDLRenderer(Window);
    if (!MenuRendererInit(Renderer)) {
        error = SDL_GetError();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    ImGuiReady = true;
    LiveWindow = this;
    return true;
}

void TSdlWindow::SetCaption(const std::string& caption) { SDL_SetWindowTitle(Window, caption.c_str()); }

std::string TSdlWindow::Caption() const { return SDL_GetWindowTitle(Window); }

void TSdlWindow::SetMenu(TMainMenu* menu)
{
    if (menu == MenuBar && !BarRoom)
        return;
    int width, height;
    GetClientSize(width, height);
    MenuBar = menu;
    BarRoom = false;
    MenuOpen = false;
    // The game area keeps its size; the window grows or shrinks by the bar. The full screen
    // shows no bar, so there is nothing to resize.
    if (WindowState() == TWindowState::Normal && !FullScreenHeld)
        SetClientSize(width, height);
}

void TSdlWindow::SetClientSize(int width, int height)
{
    // In full screen SDL keeps this as the size to return to, which has the bar.
    SDL_SetWindowSize(Window, width, height + WindowedMenuHeight());
    UpdateCursorClip();
}

void TSdlWindow::GetClientSize(int& width, int& height) const
{
    SDL_GetWindowSize(Window, &width, &height);
    height -= MenuHeight();
    if (height < 0)
        height = 0;
}

void TSdlWindow::GetClientOrigin(int& x, int& y) const
{
    SDL_GetWindowPosition(Window, &x, &y);
    y += MenuHeight();
}

void TSdlWindow::SetSize(int width, int height) { SDL_SetWindowSize(Window, width, height); }

void TSdlWindow::SetBordered(bool bordered) { SDL_SetWindowBordered(Window, bordered ? SDL_TRUE : SDL_FALSE); }

bool TSdlWindow::Bordered() const { return (SDL_GetWindowFlags(Window) & SDL_WINDOW_BORDERLESS) == 0; }

void TSdlWindow::SetWindowState(TWindowState state)
{
    if (state == TWindowState::Maximized)
        SDL_MaximizeWindow(Window);
    else
        SDL_RestoreWindow(Window);
}

TWindowState TSdlWindow::WindowState() const
{
    return (SDL_GetWindowFlags(Window) & SDL_WINDOW_MAXIMIZED) ? TWindowState::Maximized : TWindowState::Normal;
}

void TSdlWindow::SetCursorHidden(bool hidden)
{
    CursorHiddenFlag = hidden;
    SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

void TSdlWindow::ClipCursor(bool clip)
{
    ClipFlag = clip;
    UpdateCursorClip();
}

void TSdlWindow::UpdateCursorClip()
{
    if (!ClipFlag) {
        SDL_SetWindowMouseRect(Window, nullptr);
        return;
    }
    SDL_Rect area;
    area.x = 0;
    area.y = MenuHeight();
    GetClientSize(area.w, area.h);
    SDL_SetWindowMouseRect(Window, &area);
}

void TSdlWindow::HandleEvent(const SDL_Event& event, TWindowEvents& events)
{
    ImGui_ImplSDL2_ProcessEvent(&event);
    InputHandleSdlEvent(event, MenuOpen);
    switch (event.type) {
    case SDL_QUIT:
        events.WindowClose();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: events.WindowActivate(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: events.WindowDeactivate(); break;
        case SDL_WINDOWEVENT_CLOSE: events.WindowClose(); break;
        case SDL_WINDOWEVENT_EXPOSED: events.WindowPaint(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateCursorClip(); break;
        default: break;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
        // Every texture is gone, the font atlas too.
        if (ImGuiReady) {
            MenuRendererShutdown();
            MenuRendererInit(Renderer);
        }
        if (Display)
            Display->RenderReset();
        break;
    case SDL_RENDER_TARGETS_RESET:
        if (Display)
            Display->RenderReset();
        break;
    case SDL_KEYDOWN: {
        // An open menu takes the keyboard, as a menu of the system's own does.
        if (MenuOpen)
            break;
        uint8_t key = VirtualKeyFromScancode(event.key.keysym.scancode);
        if (key == 0)
            break;
        uint32_t shift = 0;
        if (event.key.keysym.mod & KMOD_SHIFT)
            shift |= ShiftStateShift;
        if (event.key.keysym.mod & KMOD_ALT)
            shift |= ShiftStateAlt;
        if (event.key.keysym.mod & KMOD_CTRL)
            shift |= ShiftStateCtrl;
        events.WindowKeyDown(key, shift);
        break;
    }
    default:
        break;
    }
}

void TSdlWindow::PumpEvents(TWindowEvents& events)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleEvent(event, events);
    InputEventsPumped();
}

void TSdlWindow::WaitEvents(TWindowEvents& events, uint32_t ms)
{
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, int(ms)))
        HandleEvent(event, events);
    PumpEvents(events);
}

void TSdlWindow::DrawMenuItems(TMenuItem* parent, TMenuItem*& clicked)
{
    for (int i = 0; i < parent->Count(); i++) {
        TMenuItem* item = parent->Item(i);
        if (item->Count() > 0) {
            if (ImGui::BeginMenu(item->Caption.c_str(), item->Enabled)) {
                DrawMenuItems(item, clicked);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(item->Caption.c_str(), nullptr, item->Checked(), item->Enabled)) {
            clicked = item;
        }
    }
}

TMenuItem* TSdlWindow::DrawMenuBar() { return DrawUi(true, std::function<void()>()); }

void TSdlWindow::PresentWith(const std::function<void()>& box)
{
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    if (Display)
        Display->DrawPicture();
    DrawUi(!FullScreenHeld, box);
    SDL_RenderPresent(Renderer);
}

TMenuItem* TSdlWindow::DrawUi(bool bar, const std::function<void()>& box)
{
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    TMenuItem* clicked = nullptr;
    MenuOpen = false;
    if (bar && MenuBar && ImGui::BeginMainMenuBar()) {
        for (int i = 0; i < MenuBar->Count(); i++) {
            TMenuItem* item = MenuBar->Item(i);
            if (ImGui::BeginMenu(item->Caption.c_str(), item->Enabled)) {
                MenuOpen = true;
                DrawMenuItems(item, clicked);
                ImGui::EndMenu();
            }
        }
        ImGui::EndMainMenuBar();
    }
    if (box)
        box();
    ImGui::Render();
    // The bar, which mostly stands still, is kept from frame to frame; boxes are drawn as they come.
    ImDrawData* drawData = ImGui::GetDrawData();
    const bool kept = bar && MenuBar && !box &&
                      MenuRendererDrawKept(drawData, Renderer, int(ImGui::GetIO().DisplaySize.x), MenuHeight());
    if (!kept)
        MenuRendererDraw(drawData, Renderer);
    return clicked;
}

void TSdlWindow::PresentBlank()
{
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    TMenuItem* clicked = FullScreenHeld ? nullptr : DrawMenuBar();
    SDL_RenderPresent(Renderer);

    uint32_t spent = PlatformTicks() - LastBlank;
    if (spent < BlankFrameMs)
        PlatformSleep(BlankFrameMs - spent);
    LastBlank = PlatformTicks();
    // Handlers may change the menu and the window: run them once the frame is out.
    if (clicked)
        clicked->Click();
}

std::unique_ptr<TDisplayDevice> TSdlWindow::CreateDisplayDevice()
{
    if (Display)
        return nullptr;
    TSdlDisplayLink* link = nullptr;
    std::unique_ptr<TDisplayDevice> device = CreateSdlDisplay(*this, link);
    if (device)
        Display = link;
    return device;
}

void TSdlWindow::SetDisplayFullScreen(bool fullScreen)
{
    FullScreenHeld = fullScreen;
    // No bar is drawn in full screen, so none of its menus can be open.
    MenuOpen = false;
    UpdateCursorClip();
}

void TSdlWindow::DisplayGone(TSdlDisplayLink* display)
{
    if (display != Display)
        return;
    Display = nullptr;
    if (FullScreenHeld)
        SetDisplayFullScreen(false);
}

std::unique_ptr<TPlatformWindow> CreateSdlWindow(const std::string& caption, int width, int height, std::string& error,
    bool barRoom)
{
    std::unique_ptr<TSdlWindow> window(new TSdlWindow);
    if (!window->Open(caption, width, height, barRoom, error))
        return nullptr;
    return window;
}
