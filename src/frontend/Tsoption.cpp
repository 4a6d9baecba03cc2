#include "frontend/Tsoption.h"

#include "frontend/Menutable.h"
#include "music/Musicobj.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Gameobj.h"

namespace {

const int32_t TitleX = 256;
const int32_t TitleY = 50;
const int32_t MenuX = 100;
const int32_t MenuY = 100;
const int32_t ChoiceX = 270;
const int32_t LeftArrowX = 250;
const int32_t RightArrowX = 410;

// What the world's Result holds once the screen is closing.
const uint8_t ResultCancelled = 1;
const uint8_t ResultDecided = 2;

// Each joypad row opens only for a reader on its own joystick.
const int32_t JoyPad1Stick = 0;
const int32_t JoyPad2Stick = 1;

void AddChoiceRow(TMenuTable& menu, const char* caption, const char* const* values, int32_t count, int32_t chosen)
{
    menu.AddItem(caption);
    for (int32_t i = 0; i < count; i++)
        menu.AddChoice(values[i]);
    menu.SetChoice(chosen);
}

}  // namespace

TScene* MakeOption() { return new TSOption; }

TSOption::TSOption() : TSTitleBase(), InitialDifficulty(0), InitialBgm(0) {}

void TSOption::Init(int32_t)
{
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    LoadResources();

    InitialDifficulty = GameObj ? GameObj->Difficulty : 1;
    InitialBgm = MusicObj ? MusicObj->Device : int32_t(mdMidi);
    // The wallpaper draws any other value as full detail, so the row shows it so.
    int32_t bg = GameObj ? GameObj->BG : BgFull;
    if (bg != BgNone && bg != BgLight)
        bg = BgFull;
    const int32_t language = GameObj ? GameObj->Language : 0;
    const int32_t showBuffer = GameObj && GameObj->ShowBuffer != 0 ? 1 : 0;

    static const char* const difficulties[] = {"EASY", "NORMAL", "EXPERT"};
    static const char* const graphics[] = {"NONE", "LIGHT", "FULL"};
    static const char* const devices[] = {"MIDI", "CD", "WM PLAYER"};
    static const char* const languages[] = {"JAPANESE", "GERMAN", "CHINESE"};
    static const char* const buffers[] = {"HIDDEN", "SHOW"};

    Menu->Clear();
    AddChoiceRow(*Menu, "DIFFICULTY", difficulties, 3, InitialDifficulty);
    AddChoiceRow(*Menu, "GRAPHIC", graphics, 3, bg);
    AddChoiceRow(*Menu, "BGM", devices, 3, InitialBgm);
    AddChoiceRow(*Menu, "LANGUAGE", languages, 3, language);
    AddChoiceRow(*Menu, "KEY BUFFER", buffers, 2, showBuffer);
    Menu->AddItem("CONFIG KEYBOARD 1");
    Menu->AddItem("CONFIG KEYBOARD 2");
    Menu->AddItem("CONFIG JOYPAD 1");
    Menu->Enabled.back() = KeyInput1 && KeyInput1->JoystickId == JoyPad1Stick;
    Menu->AddItem("CONFIG JOYPAD 2");
    Menu->Enabled.back() = KeyInput2 && KeyInput2->JoystickId == JoyPad2Stick;
    Menu->AddItem("EXIT");
}

int32_t TSOption::Frame()
{
    DrawWallpaper();
    UseMenuTitleStyle();
    if (GameObj)
        GameObj->DrawText("OPTIONS", TitleX, TitleY);
    DrawMenuCursor(MenuX, MenuY);

    UseMenuRowStyle();
    for (int32_t i = 0; i < Menu->Count; i++)
        DrawMenuRow(i, MenuX, MenuY + MenuRowHeight * i, ChoiceX, LeftArrowX, RightArrowX);

    return EndFrame();
}

int32_t TSOption::ScreenInput()
{
    if (!KeyInput1)
        return 0;
    KeyInput1->Update();
    const int32_t row = Menu->Cursor;
    // Values change with Left and Right only; a click there must not leave the screen.
    const bool choiceRow = row >= 0 && row < Menu->Count && !Menu->Choices[size_t(row)].empty();
    const bool decide = MenuInput(*KeyInput1) && !choiceRow;
    // The wallpaper and every later screen follow the detail as it is chosen.
    if (GameObj && Menu->Cursor == orGraphic)
        GameObj->BG = Menu->Chosen[orGraphic];
    if (decide) {
        StartFadeOut();
        if (GameObj)
            GameObj->Result = ResultDecided;
    } else if (KeyInput1->Pressed[kbCancel]) {
        StartFadeOut();
        if (GameObj)
            GameObj->Result = ResultCancelled;
    }
    return 0;
}

int32_t TSOption::LeavingAnswer()
{
    int32_t flags = ofLeft;
    // Rows read below exist only once Init has built them.
    if (Menu->Count < OptionRowCount)
        return flags;
    const int32_t bgm = Menu->Chosen[orBgm];
    if (bgm != InitialBgm)
        flags |= (bgm + 1) << ofMusicShift;
    const int32_t difficulty = Menu->Chosen[orDifficulty];
    if (difficulty != InitialDifficulty)
        flags |= (difficulty + 1) << ofDifficultyShift;
    if (GameObj) {
        GameObj->Language = Menu->Chosen[orLanguage];
        GameObj->ShowBuffer = Menu->Chosen[orKeyBuffer];
    }
    // Only a decision opens a configuration; a cancel keeps the changes and goes back.
    if (GameObj && GameObj->Result == ResultDecided) {
        const int32_t row = Menu->Cursor;
        if (row == orKeyboard1 || row == orKeyboard2)
            flags |= ofKeyConfig | (row - orKeyboard1);
        else if (row == orJoyPad1 || row == orJoyPad2)
            flags |= ofJoyPadConfig | (row - orJoyPad1);
    }
    return flags;
}
