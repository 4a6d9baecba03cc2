// Draws the menu bar's draw lists with an SDL renderer.
#pragma once

struct SDL_Renderer;
struct ImDrawData;

// Uploads the font atlas of the current context; false when the texture cannot be made.
bool MenuRendererInit(SDL_Renderer* renderer);
void MenuRendererShutdown();
void MenuRendererDraw(ImDrawData* drawData, SDL_Renderer* renderer);
// Draws the lists as MenuRendererDraw does, over a window cleared to black whose top width x
// height is a bar: once the lists stand still that part is kept as it was drawn and copied while
// they stay the same, what reaches below it is drawn each time. False, with nothing drawn, where
// the lists call back or the renderer cannot keep the bar.
bool MenuRendererDrawKept(ImDrawData* drawData, SDL_Renderer* renderer, int width, int height);
