#include "platform/Prompt.h"

#include "platform/Input.h"
#include "platform/Sdlwindow.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <cstring>
#include <functional>

namespace {

// Long enough for any host name with a port.
const size_t LineCapacity = 256;
const float FieldWidth = 320.0f;
const float ButtonWidth = 80.0f;
// The text of a message box is wrapped at this width, as a box of the system's would be, and the
// box is never narrower than the other.
const float MessageWrapWidth = 400.0f;
const float MessageMinWidth = 200.0f;
// The box redraws no faster than this when the renderer does not wait for the vertical blank.
const Uint32 PromptFrameMs = 16;

// What a box draws in one frame: it answers true once it has been answered.
using TBoxFrame = std::function<bool(bool first)>;

// Runs a modal box over the game's window until it is answered: every frame presents the picture
// shown last, so the window never looks frozen behind it. False when the program was asked to close
// meanwhile (the request is passed on to the game).
bool RunModal(TSdlWindow& window, const std::string& caption, float minWidth, const TBoxFrame& frame)
{
    // Popups are told apart by their title, which must not be empty.
    const std::string title = caption.empty() ? std::string(" ") : caption;

    // The game may hide the pointer; the box needs it.
    const int cursorShown = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);

    bool first = true;
    bool answered = false;
    bool quit = false;
    SDL_Event quitEvent;
    SDL_zero(quitEvent);
    while (!answered) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            // Releases still reach the game's keyboard state; presses belong to the box.
            InputHandleSdlEvent(event, true);
            if (event.type == SDL_QUIT && !quit) {
                quit = true;
                quitEvent = event;
            }
            // ImGui sees keys as held or not once a frame: a press and its release in one frame
            // would never be seen, so a press ends the frame's events.
            if (event.type == SDL_KEYDOWN)
                break;
        }
        InputEventsPumped();

        window.PresentWith([&] {
            const ImGuiIO& io = ImGui::GetIO();
            if (first)
                ImGui::OpenPopup(title.c_str());
            ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                ImVec2(0.5f, 0.5f));
            ImGui::SetNextWindowSizeConstraints(ImVec2(minWidth, 0.0f), ImVec2(io.DisplaySize.x, io.DisplaySize.y));
            if (ImGui::BeginPopupModal(title.c_str(), nullptr,
                    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
                answered = frame(first) || quit;
                if (answered)
                    ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            } else if (!first) {
                // Closed by ImGui itself: nothing is left to answer.
                answered = true;
            }
        });
        first = false;
        if (!answered)
            SDL_Delay(PromptFrameMs);
    }

    SDL_ShowCursor(cursorShown);
    // The game closes on the request as it would have without the box.
    if (quit)
        SDL_PushEvent(&quitEvent);
    return !quit;
}

bool KeyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// The window to show a box in; null when there is none, or nothing to draw it with.
TSdlWindow* BoxWindow()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !ImGui::GetCurrentContext())
        return nullptr;
    TSdlWindow* window = TSdlWindow::Live();
    return window && window->SdlRenderer() ? window : nullptr;
}

}  // namespace

bool PromptLine(const std::string& caption, const std::string& label, std::string& text)
{
    TSdlWindow* window = BoxWindow();
    if (!window)
        return false;

    char line[LineCapacity];
    const size_t kept = text.size() < LineCapacity - 1 ? text.size() : LineCapacity - 1;
    std::memcpy(line, text.data(), kept);
    line[kept] = '\0';

    bool accepted = false;
    const bool stayed = RunModal(*window, caption, 0.0f, [&](bool first) {
        if (!label.empty())
            ImGui::TextUnformatted(label.c_str());
        if (first)
            ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(FieldWidth);
        const bool entered = ImGui::InputText("##line", line, sizeof line,
            ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        const bool ok = ImGui::Button("OK", ImVec2(ButtonWidth, 0.0f));
        ImGui::SameLine();
        const bool cancel = ImGui::Button("Cancel", ImVec2(ButtonWidth, 0.0f)) || KeyPressed(ImGuiKey_Escape);
        accepted = !cancel && (entered || ok);
        return cancel || accepted;
    });
    if (!stayed)
        accepted = false;
    if (accepted)
        text = line;
    return accepted;
}

bool PromptMessage(const std::string& text, const std::string& caption)
{
    TSdlWindow* window = BoxWindow();
    if (!window)
        return false;
    RunModal(*window, caption, MessageMinWidth, [&](bool) {
        ImGui::PushTextWrapPos(MessageWrapWidth);
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
        // The one button, in the middle under the text.
        const float width = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
        if (width > ButtonWidth)
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - ButtonWidth) * 0.5f);
        const bool ok = ImGui::Button("OK", ImVec2(ButtonWidth, 0.0f));
        return ok || KeyPressed(ImGuiKey_Enter) || KeyPressed(ImGuiKey_KeyPadEnter) || KeyPressed(ImGuiKey_Space) || KeyPressed(ImGuiKey_Escape);
    });
    return true;
}
