#include "platform/Prompt.h"

#include "platform/Imguirender.h"
#include "platform/Input.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <cstring>

namespace {

// Long enough for any host name with a port.
const size_t LineCapacity = 256;
const float FieldWidth = 320.0f;
const float ButtonWidth = 80.0f;
// The box redraws no faster than this when the renderer does not wait for the vertical blank.
const Uint32 PromptFrameMs = 16;
// Window ids are handed out from 1; the game opens one window, or a few in a run that reopens it.
const Uint32 WindowIdsTried = 16;

SDL_Window* GameWindow()
{
    if (SDL_Window* focus = SDL_GetKeyboardFocus())
        return focus;
    for (Uint32 id = 1; id <= WindowIdsTried; id++) {
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    }
    return nullptr;
}

} // namespace

bool PromptLine(const std::string& caption, const std::string& label, std::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !ImGui::GetCurrentContext())
        return false;
    SDL_Window* window = GameWindow();
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    if (!renderer)
        return false;

    char line[LineCapacity];
    const size_t kept = text.size() < LineCapacity - 1 ? text.size() : LineCapacity - 1;
    std::memcpy(line, text.data(), kept);
    line[kept] = '\0';
    // Popups are told apart by their title, which must not be empty.
    const std::string title = caption.empty() ? std::string(" ") : caption;

    // The game may hide the pointer; the box needs it.
    const int cursorShown = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);

    bool first = true;
    bool answered = false;
    bool accepted = false;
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

        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const ImGuiIO& io = ImGui::GetIO();
        if (first)
            ImGui::OpenPopup(title.c_str());
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
            ImVec2(0.5f, 0.5f));
        if (ImGui::BeginPopupModal(title.c_str(), nullptr,
                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
            if (!label.empty())
                ImGui::TextUnformatted(label.c_str());
            if (first)
                ImGui::SetKeyboardFocusHere();
            ImGui::SetNextItemWidth(FieldWidth);
            const bool entered = ImGui::InputText("##line", line, sizeof line,
                ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
            const bool ok = ImGui::Button("OK", ImVec2(ButtonWidth, 0.0f));
            ImGui::SameLine();
            const bool cancel = ImGui::Button("Cancel", ImVec2(ButtonWidth, 0.0f))
                || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
            if (quit || cancel) {
                answered = true;
            } else if (entered || ok) {
                answered = true;
                accepted = true;
            }
            if (answered)
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        } else if (!first) {
            // Closed by ImGui itself: nothing is left to answer.
            answered = true;
        }
        first = false;
        ImGui::Render();

        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        MenuRendererDraw(ImGui::GetDrawData(), renderer);
        SDL_RenderPresent(renderer);
        if (!answered)
            SDL_Delay(PromptFrameMs);
    }

    SDL_ShowCursor(cursorShown);
    // The game closes on the request as it would have without the box.
    if (quit)
        SDL_PushEvent(&quitEvent);
    if (accepted)
        text = line;
    return accepted;
}
