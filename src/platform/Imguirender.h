// Draws the menu bar's draw lists with an SDL renderer.
#pragma once

struct SDL_Renderer;
struct ImDrawData;

// Uploads the font atlas of the current context; false when the texture cannot be made.
bool MenuRendererInit(SDL_Renderer* renderer);
void MenuRendererShutdown();
void MenuRendererDraw(ImDrawData* drawData, SDL_Renderer* renderer);
