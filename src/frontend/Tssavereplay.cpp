/*
 * Saves the current recording into one of ten numbered files, whole or as a single stage. Init
 * builds the slot list, with the date beside each slot that already has a file. ScreenInput steers
 * the slot menu, or the stage menu while that is open, and a recording of more than one stage
 * passes through the stage menu before SaveSlot writes it. The slot cursor stays put meanwhile,
 * since SaveSlot reads the file name from it.
 */
#include "frontend/Tssavereplay.h"

#include "frontend/Menutable.h"
#include "frontend/Tsloadreplay.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Gameobj.h"
#include "world/Replay.h"

#include <string>

namespace {

const char* const UserPrefix = "user\\";
const char* const TwoPlayersBase = "2Players";
const int32_t SlotCount = 10;

const int32_t TitleX = 256;
const int32_t TitleY = 50;
const int32_t ListX = 100;
const int32_t ListY = 100;

const int32_t ShadeY = 136;
const int32_t ShadeWidth = 512;
const int32_t ShadeMargin = 24;
const int32_t ShadeOpacity = 140;
const int32_t StageMenuX = 150;
const int32_t StageMenuY = 148;

// Player 1's character in the low four bits, player 2's in the high four.
const uint8_t FirstPlayerMask = 0x0F;

}  // namespace

TScene* MakeSaveReplay() { return new TSSaveReplay; }

// The stage menu belongs to this object and lives until the destructor; opening it again only
// refills it.
TSSaveReplay::TSSaveReplay() : TSTitleBase(), StageMenu(new TMenuTable), StageMenuOpen(0) {}

TSSaveReplay::~TSSaveReplay() { delete StageMenu; }

void TSSaveReplay::Init(int32_t)
{
    StageMenuOpen = 0;
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    LoadResources();
    BuildSlots();
}

void TSSaveReplay::BuildSlots()
{
    std::string base = CharacterId[0];
    if (Replay) {
        // Characters of 0x52 gives 2 here, player 1's id. A two-player recording then drops the id
        // for the shared base name.
        const int32_t id = Replay->Characters & FirstPlayerMask;
        // A recorder never holds an id outside the table; the first character is the safe name.
        if (id < CharacterCount)
            base = CharacterId[id];
        if (Replay->Players == 2)
            base = TwoPlayersBase;
    }

    Menu->Clear();
    for (int32_t n = 0; n < SlotCount; n++) {
        std::string caption = base + "_" + std::to_string(n) + ".dat";
        std::string date;
        if (ReplayFileTime(UserPrefix + caption, date))
            caption += " " + date;
        Menu->AddItem(caption);
    }
}

void TSSaveReplay::DrawStageMenu()
{
    if (!DDraw)
        return;
    // The shade starts 12 pixels above the first row, and the margin of 24 leaves the other 12
    // below the last.
    const TFrameRect shade = {0, ShadeY, ShadeWidth, MenuRowHeight * StageMenu->Count + ShadeMargin};
    DDraw->FillRectBlend(shade, ShadeOpacity, 0);
    DrawCursorRow(StageMenuX, StageMenuY, StageMenu->Cursor);
    DDraw->UnlockBack();
    for (int32_t i = 0; i < StageMenu->Count; i++)
        DDraw->DrawTextStr(StageMenu->Captions[size_t(i)], StageMenuX, StageMenuY + MenuRowHeight * i);
}

// Takes stages counted from 0, both ends included. The caption may carry a date, so the file name
// is taken out of it first.
void TSSaveReplay::SaveSlot(uint8_t first, uint8_t last)
{
    const std::string name = ReplayFileName(Menu->GetItemText(Menu->Cursor), false);
    if (name.empty() || !Replay)
        return;
    // A folder or file that cannot be written leaves the screen as it would a saved one.
    Replay->SaveToFile(UserPrefix + name, first, last);
}

int32_t TSSaveReplay::Frame()
{
    DrawWallpaper();
    if (GameObj) {
        GameObj->TextStyle = ReplayTitleStyle();
        GameObj->DrawText("SAVE REPLAY", TitleX, TitleY);
        GameObj->TextStyle = ReplayListStyle();
    }
    DrawMenuCursor(ListX, ListY);
    for (int32_t i = 0; i < Menu->Count && GameObj; i++)
        GameObj->DrawText(Menu->Captions[size_t(i)], ListX, ListY + MenuRowHeight * i);
    // Drawn last, so that the shade covers the slot list.
    if (StageMenuOpen)
        DrawStageMenu();

    return EndFrame();
}

int32_t TSSaveReplay::ScreenInput()
{
    if (!KeyInput1)
        return 0;
    KeyInput1->Update();
    TKeyBlock block;
    KeyInput1->GetRepeat(block);
    // Only one menu gets the directions.
    if (StageMenuOpen)
        StageMenu->Input(block);
    else
        Menu->Input(block);

    const uint8_t first = Replay ? Replay->FirstStage : 0;
    const uint8_t last = Replay ? Replay->LastStage : 0;
    if (KeyInput1->Pressed[kbClick]) {
        if (StageMenuOpen) {
            StartFadeOut();
            const int32_t c = StageMenu->Cursor;
            // Row 0 is ALL, so row c stands for stage first + c - 1. With first = 2 and last = 4,
            // row 2 saves stage 3, which the menu calls "ONLY STAGE4".
            if (c <= 0)
                SaveSlot(first, last);
            else
                SaveSlot(uint8_t(first + c - 1), uint8_t(first + c - 1));
        } else if (first != last) {
            // Cleared first, or reopening the menu would add the rows a second time.
            StageMenu->Clear();
            StageMenu->AddItem("ALL");
            for (int32_t s = first; s <= last; s++)
                StageMenu->AddItem("ONLY STAGE" + std::to_string(s + 1));
            StageMenuOpen = 1;
        } else {
            StartFadeOut();
            SaveSlot(first, first);
        }
    }
    // Cancel steps back one level: from the stage menu to the slots, and from the slots out of the
    // screen without saving.
    if (KeyInput1->Pressed[kbCancel]) {
        if (StageMenuOpen)
            StageMenuOpen = 0;
        else
            StartFadeOut();
    }
    return 0;
}
