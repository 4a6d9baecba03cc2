// The base of the menu screens: a menu table, the tiled wallpaper behind it and the cursor, and
// the fade in and out that every menu screen goes through.
#pragma once
#include <cstdint>
#include <string>

#include "shell/Tscene.h"
#include "world/Gameobj.h"

class TKeyInputEx;
class TMenuTable;

// Rows of a menu are this far apart.
constexpr int32_t MenuRowHeight = 20;

// A menu screen's answer once it has faded out and is done with, where the screen has no other:
// its caller goes back to the screen it came from. 0 is a frame that goes on.
constexpr int32_t MenuClosed = -1;

class TSTitleBase : public TScene {
public:
    TSTitleBase();
    ~TSTitleBase() override;
    TSTitleBase(const TSTitleBase&) = delete;
    TSTitleBase& operator=(const TSTitleBase&) = delete;

    // Drops every picture of the world, then loads the wallpaper and the screen's own.
    void LoadResources() override;
    virtual void LoadExtra();

    // Clears the frame and tiles it by the background setting.
    void DrawWallpaper();
    void DrawMenuCursor(int32_t x, int32_t y);
    // For a menu whose first row is at (x, y).
    void DrawCursorRow(int32_t x, int32_t y, int32_t row);
    // Row i of the menu at y: an enabled caption in the bitmap font, a disabled one in upper
    // case in the world's text style; a row with choices also its choice between the arrows.
    void DrawMenuRow(int32_t i, int32_t x, int32_t y, int32_t choiceX, int32_t leftArrowX, int32_t rightArrowX);

    // The world's transition opens from black.
    void StartFadeIn();
    // Closes to black; the screen answers its result once it is black.
    void StartFadeOut();
    bool FadingOut() const;
    // Closing has reached black.
    bool FadedOut() const;
    // One frame of the reader's menu input into Menu; true for a decision on an enabled row.
    // The reader must have been updated this frame.
    bool MenuInput(TKeyInputEx& input);

    TMenuTable* Menu;
    int32_t Wallpaper;

protected:
    // The end of every frame of a menu screen: the world's transition and the present; then
    // while the screen is open its input, and once the fade-out is black its leaving answer.
    int32_t EndFrame();
    // The frame's input while the screen is open: 0, or an answer that ends the screen at once.
    virtual int32_t ScreenInput() { return 0; }
    virtual int32_t LeavingAnswer() { return MenuClosed; }
};

// The GDI text of the menu screens: the fixed Japanese face in the back buffer; an outline colour
// of -1 draws none.
TTextStyle MenuTextStyle(int32_t color, int32_t height, int32_t weight, bool centred, int32_t outlineColor = -1);
// The screens' caption (centred, outlined) and the text of rows that do not apply; each becomes
// the world's text style.
void UseMenuTitleStyle();
void UseMenuRowStyle();
// Bytes above 0x7F are glyphs of the font or parts of double-byte characters and stay.
std::string MenuUpperCase(const std::string& text);
