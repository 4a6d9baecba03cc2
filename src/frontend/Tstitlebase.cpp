/*
 * Gives menu screens their shared loading, wallpaper, cursor, row drawing, input and fade. A
 * screen's Frame draws its picture and ends in EndFrame, which steps the transition, presents the
 * picture and then asks the screen's virtual methods for an answer. The fade is kept in GameObj,
 * not in the screen: a negative step means closing, and level 0 during closing means done.
 * FrameCount drives both the wallpaper's drift and the cursor's movement.
 */
#include "frontend/Tstitlebase.h"

#include "frontend/Menutable.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Gameobj.h"

#include <cmath>

namespace {

const uint16_t WallpaperBackground = 0xFF5E;  // 5-6-5
const char* const WallpaperName = "WallPaper.bmp";

// The tile grids: every second row of 128-pixel cells when light, rows of 64-pixel bricks
// drifting up and left when full.
const int32_t LightColumnStep = 128;
const int32_t BrickStep = 64;
const int32_t BrickShift = 32;
const int32_t TileRows = 7;
const int32_t TileColumnsEnd = 512;

const int32_t BarLeft = 40;
const int32_t BarWidth = 424;
const int32_t BarHeight = 18;
const int32_t BarOpacity = 128;
const uint16_t BarColor = 0xFBEF;  // 5-6-5
const int32_t GlyphOffset = 24;
const double BobHeight = 6.0;
const double BobPeriod = 32.0;

const int32_t FadeStep = 50;

}  // namespace

TSTitleBase::TSTitleBase() : TScene(), Menu(new TMenuTable), Wallpaper(0) {}

TSTitleBase::~TSTitleBase() { delete Menu; }

// Releasing comes first, so image numbers held from before are stale afterwards. LoadExtra runs
// last and must load again whatever the screen itself draws.
void TSTitleBase::LoadResources()
{
    if (GameObj) {
        GameObj->ReleaseImages();
        const TImageLoadInfo plain = {0, 0, 0};
        Wallpaper = GameObj->LoadImage(WallpaperName, &plain);
    }
    LoadExtra();
}

void TSTitleBase::LoadExtra() {}

int32_t TSTitleBase::EndFrame()
{
    if (GameObj)
        GameObj->UpdateTransition();
    if (DDraw)
        DDraw->Present(Window);

    // The direction is tested before the level because a fade-in also starts at level 0, which
    // alone would look like a finished fade-out.
    if (!FadingOut())
        return ScreenInput();
    return FadedOut() ? LeavingAnswer() : 0;
}

void TSTitleBase::DrawWallpaper()
{
    if (!DDraw)
        return;
    DDraw->Clear(WallpaperBackground);
    const int32_t bg = GameObj ? GameObj->BG : BgNone;
    if (bg == BgNone)
        return;

    // Adding half the size makes a grid position stand for the tile's top left corner.
    const int32_t halfW = DDraw->SlotWidth(Wallpaper) / 2;
    const int32_t halfH = DDraw->SlotHeight(Wallpaper) / 2;
    if (bg == BgLight) {
        for (int32_t r = 0; r < TileRows; r += 2)
            for (int32_t c = 0; c <= TileColumnsEnd; c += LightColumnStep)
                DDraw->Draw(Wallpaper, c + halfW, BrickStep * r + halfH);
        return;
    }

    // The row parity flips as the drift completes a brick, so the pattern never jumps.
    const uint32_t f = uint32_t(FrameCount);
    // The offset runs from 0 to 63 and the phase flips every 64 frames. At frame 63 row 1 is at y
    // 1 with the 32-pixel shift; at frame 64 row 0 takes its place at y 0 with the same shift.
    const int32_t off = int32_t(f & 63);
    const int32_t phase = int32_t((f >> 6) & 1);
    // Departs: One brick more at the left than the rows' first: a shifted row would leave the frame's
    // left edge open to the clear colour, which shows through an opaque wallpaper.
    for (int32_t r = 0; r < TileRows; r++)
        for (int32_t c = -BrickStep; c <= TileColumnsEnd; c += BrickStep)
            DDraw->Draw(Wallpaper, c + halfW + BrickShift * ((r + phase) & 1) - off, BrickStep * r + halfH - off);
}

void TSTitleBase::DrawMenuCursor(int32_t x, int32_t y) { DrawCursorRow(x, y, Menu->Cursor); }

void TSTitleBase::DrawCursorRow(int32_t x, int32_t y, int32_t row)
{
    if (!DDraw)
        return;
    const uint32_t f = uint32_t(FrameCount);
    const int32_t rowY = y + MenuRowHeight * row;
    // Switches between 0 and 1 every 8 frames. At 1 the bar grows by two pixels on the left and
    // right and by one at the top and bottom, so it stays centred on the row.
    const int32_t b = int32_t((f >> 3) & 1);

    const TFrameRect bar = {BarLeft - 2 * b, rowY - 1 - b, BarWidth + 4 * b, BarHeight + 2 * b};
    DDraw->FillRectBlend(bar, BarOpacity, BarColor);

    // Bit 4 cleared keeps the sine on its upper half: a hop every 16 frames, never a dip.
    const uint32_t g = f & ~uint32_t(16);
    // With g at 8 the sine peaks and the bracket stands about 6 pixels higher; at 0 it is back on
    // the row.
    const int32_t bob = int32_t(BobHeight * std::sin(2.0 * Pi * double(g % 32) / BobPeriod));
    DDraw->UnlockBack();
    DDraw->DrawText("[", x - GlyphOffset, rowY + 1 - bob);
}

void TSTitleBase::StartFadeIn()
{
    if (!GameObj)
        return;
    GameObj->TransitionMode = 1;
    GameObj->TransitionLevel = 0;
    GameObj->TransitionStep = FadeStep;
}

void TSTitleBase::StartFadeOut()
{
    if (!GameObj)
        return;
    GameObj->TransitionMode = 1;
    // The level is left as it is, so a decision made during the fade-in closes from the brightness
    // reached so far.
    GameObj->TransitionStep = -FadeStep;
}

// With no world there is no transition to wait for, so EndFrame keeps asking for input.
bool TSTitleBase::FadingOut() const { return GameObj && GameObj->TransitionStep < 0; }

bool TSTitleBase::FadedOut() const { return !GameObj || GameObj->TransitionLevel == 0; }

bool TSTitleBase::MenuInput(TKeyInputEx& input)
{
    const int32_t row = Menu->Cursor;
    bool decide = input.Pressed[kbClick] != 0;
    // The range test stands before the lookup in Enabled, so an empty menu or a cursor outside it
    // gives no decision.
    if (row < 0 || row >= Menu->Count || !Menu->Enabled[size_t(row)])
        decide = false;
    TKeyBlock block;
    input.GetRepeat(block);
    Menu->Input(block);
    return decide;
}

// Captions, Enabled and Choices are parallel lists indexed by the row. The choice and its arrows
// depend only on the row having choices, so a disabled row shows them too.
void TSTitleBase::DrawMenuRow(int32_t i, int32_t x, int32_t y, int32_t choiceX, int32_t leftArrowX,
    int32_t rightArrowX)
{
    if (!DDraw || !Menu || i < 0 || i >= Menu->Count)
        return;
    if (Menu->Enabled[size_t(i)]) {
        DDraw->DrawTextStr(Menu->Captions[size_t(i)], x, y);
    } else if (GameObj) {
        GameObj->DrawText(MenuUpperCase(Menu->Captions[size_t(i)]), x, y);
    }
    if (!Menu->Choices[size_t(i)].empty()) {
        DDraw->DrawTextStr(Menu->GetChoiceText(i), choiceX, y);
        DDraw->DrawText("{", leftArrowX, y);
        DDraw->DrawText("|", rightArrowX, y);
    }
}

TTextStyle MenuTextStyle(int32_t color, int32_t height, int32_t weight, bool centred, int32_t outlineColor)
{
    TTextStyle style;
    style.Surface = BackSurfaceId;
    style.Centered = centred ? 1 : 0;
    style.Color = color;
    style.Height = height;
    style.Weight = weight;
    style.Escapement = 0;
    style.CharSet = 128;
    style.SetFace(FontFixed);
    // A negative colour switches the outline off and stores 0 in its place.
    style.Outline = outlineColor >= 0 ? 1 : 0;
    style.OutlineColor = outlineColor >= 0 ? outlineColor : 0;
    return style;
}

void UseMenuTitleStyle()
{
    if (GameObj)
        GameObj->TextStyle = MenuTextStyle(0x5AFFD5, 28, 400, true, 0x3278);
}

// The style belongs to the world and stays until replaced, so a screen sets it before drawing
// rows: disabled captions are written with it.
void UseMenuRowStyle()
{
    if (GameObj)
        GameObj->TextStyle = MenuTextStyle(0xCDCDDC, 20, 700, false);
}

std::string MenuUpperCase(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return upper;
}
