#include "platform/Imguirender.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

namespace {

SDL_Texture* FontTexture = nullptr;

// A bar is kept once its lists have stood still this many frames: reading it back waits for the
// renderer, which neither the first frames nor a bar the pointer is moving over should do.
const int KeepAfterStillFrames = 3;

// The bar as the window showed it last and the lists it was drawn from; this frame's lists are
// gathered beside them, all kept from frame to frame so that comparing them allocates nothing.
SDL_Texture* BarTexture = nullptr;
int BarWidth = 0;
int BarHeight = 0;
bool BarHolds = false;
// Frames in a row the lists have stood as they are, up to KeepAfterStillFrames.
int BarStill = 0;
// False once the renderer could not keep the bar: it is drawn every frame then.
bool BarKeepable = true;
std::vector<uint32_t> BarPixels;
std::vector<uint8_t> BarDrawn;
std::vector<uint8_t> BarLists;
// The triangles of a command that reach below the bar.
std::vector<ImDrawIdx> Below;

template <class T> void Append(std::vector<uint8_t>& bytes, const T* items, size_t count)
{
    const uint8_t* first = reinterpret_cast<const uint8_t*>(items);
    bytes.insert(bytes.end(), first, first + count * sizeof(T));
}

// Everything of the lists that reaches the screen, as bytes, and how far down their vertices
// reach; false for a callback, which a kept picture cannot stand for.
bool GatherLists(const ImDrawData* drawData, std::vector<uint8_t>& bytes, float& bottom)
{
    bytes.clear();
    bottom = 0;
    const float frame[] = {drawData->DisplayPos.x, drawData->DisplayPos.y, drawData->DisplaySize.x,
        drawData->DisplaySize.y, drawData->FramebufferScale.x, drawData->FramebufferScale.y};
    Append(bytes, frame, sizeof frame / sizeof frame[0]);
    for (int n = 0; n < drawData->CmdListsCount; n++) {
        const ImDrawList* list = drawData->CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback)
                return false;
            const ImTextureID texture = cmd.GetTexID();
            const unsigned int counts[] = {cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount};
            Append(bytes, &cmd.ClipRect, 1);
            Append(bytes, &texture, 1);
            Append(bytes, counts, 3);
        }
        Append(bytes, list->VtxBuffer.Data, size_t(list->VtxBuffer.Size));
        Append(bytes, list->IdxBuffer.Data, size_t(list->IdxBuffer.Size));
        for (const ImDrawVert& vertex : list->VtxBuffer)
            bottom = std::max(bottom, vertex.pos.y - drawData->DisplayPos.y);
    }
    return true;
}

// The lists, each command cut to its own clip rectangle; with top, only what lies from that row
// down, where a triangle wholly above it cannot touch a pixel.
void DrawLists(ImDrawData* drawData, SDL_Renderer* renderer, int top)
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

            const ImDrawVert* first = vertices + cmd.VtxOffset;
            const ImDrawIdx* elements = indices + cmd.IdxOffset;
            int count = int(cmd.ElemCount);
            if (top > 0) {
                if (clip.y < top) {
                    clip.h -= top - clip.y;
                    clip.y = top;
                }
                if (clip.h <= 0)
                    continue;
                Below.clear();
                for (int i = 0; i + 2 < count; i += 3) {
                    if (first[elements[i]].pos.y - origin.y > float(top) ||
                        first[elements[i + 1]].pos.y - origin.y > float(top) ||
                        first[elements[i + 2]].pos.y - origin.y > float(top))
                        Below.insert(Below.end(), elements + i, elements + i + 3);
                }
                elements = Below.data();
                count = int(Below.size());
                if (count == 0)
                    continue;
            }
            SDL_RenderSetClipRect(renderer, &clip);
            SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()),
                &first->pos.x, int(sizeof(ImDrawVert)),
                reinterpret_cast<const SDL_Color*>(&first->col), int(sizeof(ImDrawVert)),
                &first->uv.x, int(sizeof(ImDrawVert)),
                list->VtxBuffer.Size - int(cmd.VtxOffset),
                elements, count, int(sizeof(ImDrawIdx)));
        }
    }

    SDL_RenderSetClipRect(renderer, clipWasOn ? &oldClip : nullptr);
}

void DropBar()
{
    if (BarTexture)
        SDL_DestroyTexture(BarTexture);
    BarTexture = nullptr;
    BarHolds = false;
}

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
    DropBar();
    BarKeepable = true;
    if (FontTexture) {
        SDL_DestroyTexture(FontTexture);
        FontTexture = nullptr;
    }
    if (ImGui::GetCurrentContext())
        ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void MenuRendererDraw(ImDrawData* drawData, SDL_Renderer* renderer) { DrawLists(drawData, renderer, 0); }

bool MenuRendererDrawKept(ImDrawData* drawData, SDL_Renderer* renderer, int width, int height)
{
    float bottom = 0;
    if (!BarKeepable || !drawData || width <= 0 || height <= 0 || !GatherLists(drawData, BarLists, bottom))
        return false;
    if (!BarTexture || width != BarWidth || height != BarHeight) {
        DropBar();
        BarTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        BarKeepable = BarTexture != nullptr;
        if (!BarKeepable)
            return false;
        // Read back from over the window's black, it is opaque.
        SDL_SetTextureBlendMode(BarTexture, SDL_BLENDMODE_NONE);
        BarWidth = width;
        BarHeight = height;
        BarPixels.resize(size_t(width) * size_t(height));
    }

    // Lists not kept yet are drawn as they come; once they stand still the bar they made is read
    // back from the window, and is then the very picture the window showed.
    const bool same = BarLists == BarDrawn;
    BarStill = same ? std::min(BarStill + 1, KeepAfterStillFrames) : 0;
    if (!same)
        BarHolds = false;
    if (!BarHolds) {
        DrawLists(drawData, renderer, 0);
        if (BarStill >= KeepAfterStillFrames) {
            const SDL_Rect bar = {0, 0, width, height};
            BarHolds = SDL_RenderReadPixels(renderer, &bar, SDL_PIXELFORMAT_ARGB8888, BarPixels.data(), width * 4) == 0 &&
                       SDL_UpdateTexture(BarTexture, nullptr, BarPixels.data(), width * 4) == 0;
            BarKeepable = BarHolds;
        }
        BarDrawn.swap(BarLists);
        return true;
    }

    const SDL_Rect bar = {0, 0, width, height};
    if (SDL_RenderCopy(renderer, BarTexture, nullptr, &bar) != 0)
        return false;
    // What reaches below the bar (an open menu, the edge of its border) lies over the picture,
    // which changes: it is drawn there anew each time.
    if (bottom > float(height))
        DrawLists(drawData, renderer, height);
    return true;
}
