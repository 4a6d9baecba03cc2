/*
 * Lists five actions with their button masks above DEFAULT, APPLY and CANCEL, and flips buttons in
 * the mask under the cursor. Init fills Config from the player's reader, Frame draws from it and
 * ScreenInput changes it, so the screen can differ from the bindings in use until APPLY. The row
 * number ties it together: row r edits Config[kcJoyShot + r], so the row enum, the captions,
 * RowLine and the order of the kcJoy entries must agree.
 */
#include "frontend/Tsconfigjoypad.h"

#include "frontend/Menutable.h"
#include "frontend/Tskeyconfig.h"
#include "frontend/Tsoption.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "world/Gameobj.h"

#include <cstring>

namespace {

const int32_t TitleX = 256;
const int32_t TitleY = 50;
const int32_t MenuX = 100;
const int32_t MenuY = 80;
const int32_t MaskX = 300;

// Menu lines of the rows: a blank line before DEFAULT and after it.
const int32_t RowLine[JoyPadRowCount] = {0, 1, 2, 3, 4, 6, 8, 9};

const int32_t MaskRows = 5;
// Higher buttons can still be toggled into a mask; they are just not listed.
const int32_t ShownButtons = 12;


}  // namespace

const int32_t JoyPadDefaults[5] = {1, 2, 8, 132, 256};

TScene* MakeJoyPadConfig() { return new TSConfigJoyPad; }

TSConfigJoyPad::TSConfigJoyPad() : TSTitleBase(), Player(0)
{
    // A fresh reader's bindings fill Config, so it holds usable values even when Init finds no
    // reader.
    const TKeyInputEx fresh;
    std::memcpy(Config, fresh.Config, sizeof(Config));
}

std::string TSConfigJoyPad::MaskText(int32_t mask)
{
    std::string text;
    for (int32_t n = 0; n < ShownButtons; n++) {
        if (!(uint32_t(mask) & (1u << n)))
            continue;
        text += (text.empty() ? "BUTTON " : ",") + std::to_string(n + 1);
    }
    return text;
}

void TSConfigJoyPad::Init(int32_t player)
{
    // Anything but 1 becomes 0, which keeps 1 - Player in ScreenInput a valid player number too.
    Player = player == 1 ? 1 : 0;
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    LoadResources();

    static const char* const captions[JoyPadRowCount] = {"SHOT", "FAIRY (CHARGE)", "FAIRY (CRYSTAL)",
        "FAIRY (DISGUISE)", "PAUSE", "DEFAULT", "APPLY", "CANCEL"};
    Menu->Clear();
    for (const char* caption : captions)
        Menu->AddItem(caption);

    if (const TKeyInputEx* reader = PlayerReader(Player))
        std::memcpy(Config, reader->Config, sizeof(Config));
}

int32_t TSConfigJoyPad::Frame()
{
    DrawWallpaper();
    UseMenuTitleStyle();
    if (GameObj)
        GameObj->DrawText("CONFIG JOYPAD " + std::to_string(Player + 1), TitleX, TitleY);
    const int32_t cursor = Menu->Cursor;
    if (cursor >= 0 && cursor < JoyPadRowCount)
        DrawCursorRow(MenuX, MenuY, RowLine[cursor]);

    for (int32_t row = 0; row < Menu->Count && row < JoyPadRowCount && DDraw; row++) {
        const int32_t y = MenuY + MenuRowHeight * RowLine[row];
        DDraw->DrawTextStr(Menu->Captions[size_t(row)], MenuX, y);
        if (row < MaskRows)
            DDraw->DrawTextStr(MaskText(Config[kcJoyShot + row]), MaskX, y);
    }

    return EndFrame();
}

int32_t TSConfigJoyPad::ScreenInput()
{
    TKeyInputEx* reader = PlayerReader(Player);
    if (!reader || Menu->Count < JoyPadRowCount)
        return 0;

    reader->Update();
    // Taken from Pressed rather than from the repeat block, so that auto-repeat does not decide a
    // row again.
    const bool click = reader->Pressed[kbClick] != 0;
    const uint32_t buttons = reader->RawPressed;
    const bool moved = reader->Pressed[kbUp] || reader->Pressed[kbDown] || reader->Pressed[kbLeft] ||
                       reader->Pressed[kbRight];
    TKeyBlock block;
    reader->GetRepeat(block);
    // A button row takes its buttons from the joystick: no click sound there.
    if (Menu->Cursor < jpDefault)
        block.Button[kbClick] = 0;
    Menu->Input(block);

    if (click) {
        // Input has already run, so a click together with a direction acts on the row just
        // reached.
        switch (Menu->Cursor) {
        case jpApply: {
            // Click and Cancel have no rows of their own; they follow Shot and Charge when the
            // masks are applied.
            Config[kcJoyClick] = Config[kcJoyShot];
            Config[kcJoyCancel] = Config[kcJoyCharge];
            std::memcpy(reader->Config, Config, sizeof(Config));
            // One joystick read by both readers has one set of buttons; the other player's
            // keyboard keys stay theirs.
            TKeyInputEx* other = PlayerReader(1 - Player);
            if (other && other != reader && other->JoystickId == reader->JoystickId &&
                reader->JoystickId != NoJoystick)
                std::memcpy(other->Config, Config, sizeof(int32_t) * kcKeyUp);
            StartFadeOut();
            break;
        }
        case jpCancel:
            StartFadeOut();
            break;
        // Changes the copy only; the reader gets the defaults when APPLY is chosen.
        case jpDefault:
            for (int32_t i = 0; i < MaskRows; i++)
                Config[kcJoyShot + i] = JoyPadDefaults[i];
            break;
        default:
            break;
        }
    }

    // Pressing exactly the buttons of the mask would empty it and leave the action dead.
    const int32_t row = Menu->Cursor;
    // A frame with a new direction press only steers. Otherwise XOR flips each pressed button:
    // mask 132 with button 3 (value 4) becomes 128, and with button 1 it becomes 133. Mask 4 with
    // button 3 alone is equal and stays as it is.
    if (row >= jpShot && row < MaskRows && buttons && !moved) {
        int32_t& mask = Config[kcJoyShot + row];
        if (uint32_t(mask) != buttons)
            mask = int32_t(uint32_t(mask) ^ buttons);
    }
    return 0;
}
