#include "platform/Imguirender.h"

#include <SDL.h>
#include <imgui.h>

namespace {

SDL_Texture* FontTexture = nullptr;

}  // namespace

bool MenuRendererInit(SDL_Renderer* renderer)
{
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "lmv_sht_sdlrenderer";
    // Vertex offsets let long menus use more than 64K vertices with 16-bit indices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The atlas bytes are R, G, B, A in memory, which SDL calls ABGR8888 on a little-endian machine.
    FontTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!FontTexture)
        return false;
    SDL_UpdateTexture(FontTexture, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(FontTexture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(FontTexture, SDL_ScaleModeLinear);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(FontTexture));
    return true;
}

void MenuRendererShutdown()
{
    if (FontTexture) {
        SDL_DestroyTexture(FontTexture);
        FontTexture = nullptr;
    }
    if (ImGui::GetCurrentContext())
        ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void MenuRendererDraw(ImDrawData* drawData, SDL_Renderer* renderer)
{
    if (!drawData || drawData->CmdListsCount == 0)
        return;

    SDL_Rect oldClip;
    bool clipWasOn = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer, &oldClip);

    const ImVec2 origin = drawData->DisplayPos;
    for (int n = 0; n < drawData->CmdListsCount; n++) {
        const ImDrawList* list = drawData->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            float x1 = cmd.ClipRect.x - origin.x, y1 = cmd.ClipRect.y - origin.y;
            float x2 = cmd.ClipRect.z - origin.x, y2 = cmd.ClipRect.w - origin.y;
            if (x2 <= x1 || y2 <= y1)
                continue;
            SDL_Rect clip = {int(x1), int(y1), int(x2 - x1), int(y2 - y1)};
            SDL_RenderSetClipRect(renderer, &clip);

            const ImDrawVert* first = vertices + cmd.VtxOffset;
            SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()),
                &first->pos.x, int(sizeof(ImDrawVert)),
                reinterpret_cast<const SDL_Color*>(&first->col), int(sizeof(ImDrawVert)),
                &first->uv.x, int(sizeof(ImDrawVert)),
                list->VtxBuffer.Size - int(cmd.VtxOffset),
                indices + cmd.IdxOffset, int(cmd.ElemCount), int(sizeof(ImDrawIdx)));
        }
    }

    SDL_RenderSetClipRect(renderer, clipWasOn ? &oldClip : nullptr);
}
