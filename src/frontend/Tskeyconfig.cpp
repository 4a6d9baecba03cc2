#include "frontend/Tskeyconfig.h"

#include "frontend/Menutable.h"
#include "frontend/Tsoption.h"
#include "platform/Input.h"
#include "platform/Keycodes.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "world/Gameobj.h"

#include <cstdio>
#include <cstring>

namespace {

const int32_t TitleX = 256;
const int32_t TitleY = 40;
const int32_t MenuX = 80;
const int32_t MenuY = 55;
const int32_t KeyX = 280;
const int32_t FixedKeyX = 376;
const int32_t ChoiceX = 300;
const int32_t LeftArrowX = 280;
const int32_t RightArrowX = 404;

// Menu lines of the rows: a blank line after MOUSE, after PAUSE and after DEFAULT.
const int32_t RowLine[KeyConfigRowCount] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15};

// What player 1's reader accepts besides its bindings, for the rows Up to Charge. The font
// draws "}", "~", "{" and "|" as arrows up, down, left and right.
const char* const FixedKeys[] = {",ARROW}", ",ARROW~", ",ARROW{", ",ARROW|", ",SHIFT", ",CTRL"};
const int32_t FixedKeyRows = 6;

const int32_t BoundKeys = KeyConfigCount - kcKeyUp;
const uint8_t StateDown = 0x80;
// Keys that are looked at for a binding; the rest are mouse buttons or unused codes.
const int32_t FirstCapture = 8;
const int32_t LastCapture = 238;


struct TKeyStr {
    int32_t Code;
    const char* Name;
};

void ReadKeyboard(uint8_t (&state)[256])
{
    std::memset(state, 0, sizeof(state));
    for (int key = 0; key < 256; key++)
        if (PlatformAsyncKeyState(key) & KeyStateDown)
            state[key] = StateDown;
}

// Player 1's reader always takes these for moving, deciding and going back; bound to an action
// too, they would fire it from the menus.
bool Reserved(int32_t code)
{
    return code == VK_SHIFT || code == VK_CONTROL || (code >= VK_LEFT && code <= VK_DOWN);
}

}  // namespace

const int32_t KeyConfigDefaults[2][9] = {
    {85, 74, 72, 75, 65, 83, 90, 88, 32},
    // Crystal and Disguise share Page Down, so one key fires both.
    {104, 101, 100, 102, 46, 35, 34, 34, 32},
};

TScene* MakeKeyConfig() { return new TSKeyConfig; }

TKeyInputEx* PlayerReader(int32_t player) { return player == 1 ? KeyInput2 : KeyInput1; }

TSKeyConfig::TSKeyConfig() : TSTitleBase(), Player(0)
{
    const TKeyInputEx fresh;
    std::memcpy(Config, fresh.Config, sizeof(Config));
    std::memset(KeyState, 0, sizeof(KeyState));
}

std::string TSKeyConfig::KeyName(int32_t code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return std::string(1, char(code));
    if (code >= VK_NUMPAD0 && code <= VK_NUMPAD0 + 9)
        return "NUMPAD " + std::to_string(code - VK_NUMPAD0);
    const TKeyStr names[] = {{8, "BSPACE"}, {9, "TAB"}, {13, "ENTER"}, {32, "SPACE"}, {33, "PAGE UP"},
        {34, "PAGEDOWN"}, {35, "END"}, {36, "HOME"}, {45, "INSERT"}, {46, "DELETE"}, {106, "NUMPAD *"},
        {107, "NUMPAD +"}, {109, "NUMPAD -"}, {110, "NUMPAD ."}, {111, "NUMPAD /"}};
    for (const TKeyStr& name : names)
        if (name.Code == code)
            return name.Name;
    char text[24];
    std::snprintf(text, sizeof(text), "???"
                                      "(%02Xh)",
        unsigned(uint32_t(code)));
    return text;
}

bool TSKeyConfig::KeyRow(int32_t row) const
{
    // Player 2's reader has no pause key of its own.
    const int32_t last = Player == 1 ? kkDisguise : kkPause;
    return row >= kkUp && row <= last;
}

void TSKeyConfig::Init(int32_t player)
{
    Player = player == 1 ? 1 : 0;
    ReadKeyboard(KeyState);
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    LoadResources();

    static const char* const captions[KeyConfigRowCount] = {"MOUSE", "UP", "DOWN", "LEFT", "RIGHT", "SHOT",
        "FAIRY (CHARGE)", "FAIRY (CRYSTAL)", "FAIRY (DISGUISE)", "PAUSE", "DEFAULT", "APPLY", "CANCEL"};
    const TKeyInputEx* reader = PlayerReader(Player);
    Menu->Clear();
    for (int32_t row = 0; row < KeyConfigRowCount; row++) {
        Menu->AddItem(captions[row]);
        if (row == kkMouse && Player == 1) {
            Menu->AddChoice("WITH OUT");
            Menu->AddChoice("WITH");
            Menu->SetChoice(reader && reader->MouseEnabled ? 1 : 0);
        }
    }
    // Only player 2's reader follows the mouse, and only player 1's has a pause key.
    Menu->Enabled[Player == 1 ? kkPause : kkMouse] = false;

    if (reader)
        std::memcpy(Config, reader->Config, sizeof(Config));
}

int32_t TSKeyConfig::Frame()
{
    DrawWallpaper();
    UseMenuTitleStyle();
    if (GameObj)
        GameObj->DrawText("CONFIG KEYBOARD PLAYER " + std::to_string(Player + 1), TitleX, TitleY);
    const int32_t cursor = Menu->Cursor;
    if (cursor >= 0 && cursor < KeyConfigRowCount)
        DrawCursorRow(MenuX, MenuY, RowLine[cursor]);

    UseMenuRowStyle();
    for (int32_t row = 0; row < Menu->Count && row < KeyConfigRowCount && DDraw; row++) {
        const int32_t y = MenuY + MenuRowHeight * RowLine[row];
        DrawMenuRow(row, MenuX, y, ChoiceX, LeftArrowX, RightArrowX);
        if (KeyRow(row)) {
            DDraw->DrawTextStr(KeyName(Config[kcKeyUp + row - kkUp]), KeyX, y);
            if (Player == 0 && row - kkUp < FixedKeyRows)
                DDraw->DrawText(FixedKeys[row - kkUp], FixedKeyX, y);
        }
    }

    return EndFrame();
}

int32_t TSKeyConfig::ScreenInput()
{
    // Menus are steered by player 1's reader whichever player is configured.
    if (!KeyInput1 || Menu->Count < KeyConfigRowCount)
        return 0;

    KeyInput1->Update();
    const bool click = KeyInput1->Pressed[kbClick] != 0;
    TKeyBlock block;
    KeyInput1->GetRepeat(block);
    // A key row takes its key from the keyboard: no click sound there.
    if (Menu->Cursor < kkDefault)
        block.Button[kbClick] = 0;
    Menu->Input(block);

    if (click) {
        switch (Menu->Cursor) {
        case kkApply:
            if (TKeyInputEx* reader = PlayerReader(Player)) {
                Config[kcJoyClick] = Config[kcJoyShot];
                Config[kcJoyCancel] = Config[kcJoyCharge];
                std::memcpy(reader->Config, Config, sizeof(Config));
                if (Player == 1)
                    reader->MouseEnabled = Menu->Chosen[kkMouse] == 1 ? 1 : 0;
            }
            StartFadeOut();
            break;
        case kkCancel:
            StartFadeOut();
            break;
        case kkDefault:
            for (int32_t i = 0; i < BoundKeys; i++)
                Config[kcKeyUp + i] = KeyConfigDefaults[Player][i];
            break;
        default:
            break;
        }
    }

    // The state is kept only here, so a key that went down on the way to the row counts on arrival.
    if (KeyRow(Menu->Cursor)) {
        uint8_t now[256];
        ReadKeyboard(now);
        int32_t found = 0;
        for (int32_t key = FirstCapture; key <= LastCapture && !found; key++)
            if ((now[key] & StateDown) && !(KeyState[key] & StateDown))
                found = key;
        std::memcpy(KeyState, now, sizeof(KeyState));
        if (found && !Reserved(found))
            Config[kcKeyUp + Menu->Cursor - kkUp] = found;
    }
    return 0;
}
