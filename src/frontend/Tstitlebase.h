// The base of the menu screens: a menu table, the tiled wallpaper behind it and the cursor, and
// the fade in and out that every menu screen goes through.
#pragma once
#include <cstdint>

#include "Tscene.h"

class TKeyInputEx;
class TMenuTable;

// Rows of a menu are this far apart.
constexpr int32_t MenuRowHeight = 20;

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
};
