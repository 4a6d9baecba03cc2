/*
 * Runs the lobby's two-row menu and turns the way it was left into a number. GameObj->Result
 * carries a cancel from ScreenInput to LeavingAnswer, while a decision is read from the row the
 * cursor stands on. Init clears the result and builds the rows in the order of TNetworkRow, which
 * LeavingAnswer relies on when it compares the cursor with nrCreate.
 */
#include "frontend/Tsnetwork.h"

#include "frontend/Menutable.h"
#include "network/Dplayobj.h"
#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "world/Gameobj.h"

#include <string>

namespace {

const int32_t TitleX = 256;
const int32_t TitleY = 80;
const int32_t MenuX = 93;
const int32_t MenuY = 215;
const int32_t ChoiceX = 341;
const int32_t LeftArrowX = 321;
const int32_t RightArrowX = 433;

// The caption is larger than the other screens' captions.
const int32_t TitleColor = 0x5AFFD5;
const int32_t TitleHeight = 32;
const int32_t TitleWeight = 400;
const int32_t TitleOutline = 0x3278;

const int32_t SpriteGroup = 6;
const int32_t SpriteRecords = 3;

// Start stages offered at most: Easy ends after stage 5.
const int32_t StageLimit = 6;
const int32_t EasyStageLimit = 5;

// What the world's Result holds once the lobby is closing.
const uint8_t ResultCancelled = 1;

}  // namespace

TScene* MakeNetwork() { return new TSNetwork; }

TSNetwork::TSNetwork() : TSTitleBase() {}

void TSNetwork::ResetSprites()
{
    LoadResources();
    if (!GameObj)
        return;
    GameObj->ResetSprites();
    GameObj->AllocGroup(SpriteGroup, SpriteRecords);
}

void TSNetwork::Init(int32_t choice)
{
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    // A cancel left here by an earlier screen would otherwise be taken for one made in the lobby.
    if (GameObj)
        GameObj->Result = 0;
    ResetSprites();

    Menu->Clear();
    Menu->AddItem("create new session");
    // With nothing beyond stage 1 reached, the row offers no stage choice. A highest stage of 6
    // offers six stages, but five on Easy.
    int32_t stages = HiScore ? HiScore->HighestStage : 1;
    if (stages > 1) {
        if (stages > StageLimit)
            stages = StageLimit;
        if (GameObj && GameObj->Difficulty == Easy && stages > EasyStageLimit)
            stages = EasyStageLimit;
        for (int32_t stage = 1; stage <= stages; stage++)
            Menu->AddChoice("STAGE " + std::to_string(stage));
        Menu->SetChoice(choice);
    }
    Menu->AddItem("link to session");
    // A session already open serves every further game: there is nothing to join.
    if (DPlay && DPlay->Active)
        Menu->Enabled.back() = false;
}

int32_t TSNetwork::Frame()
{
    DrawWallpaper();
    if (GameObj) {
        GameObj->TextStyle = MenuTextStyle(TitleColor, TitleHeight, TitleWeight, true, TitleOutline);
        GameObj->DrawText("2P NETWORK PLAY", TitleX, TitleY);
    }
    DrawMenuCursor(MenuX, MenuY);

    UseMenuRowStyle();
    for (int32_t i = 0; i < Menu->Count; i++)
        DrawMenuRow(i, MenuX, MenuY + MenuRowHeight * i, ChoiceX, LeftArrowX, RightArrowX);

    if (GameObj)
        GameObj->DrawSprites();
    return EndFrame();
}

int32_t TSNetwork::ScreenInput()
{
    if (!KeyInput1)
        return 0;
    KeyInput1->Update();
    TKeyBlock block;
    KeyInput1->GetRepeat(block);
    Menu->Input(block);
    // The click is on the row the cursor has moved to this frame.
    const int32_t row = Menu->Cursor;
    const bool enabled = row >= 0 && row < Menu->Count && Menu->Enabled[size_t(row)];
    // A click on a disabled row does nothing, and Cancel is still looked at in that frame. On an
    // enabled row the click goes before Cancel.
    if (KeyInput1->Pressed[kbClick] && enabled) {
        StartFadeOut();
    } else if (KeyInput1->Pressed[kbCancel]) {
        StartFadeOut();
        if (GameObj)
            GameObj->Result = ResultCancelled;
    }
    return 0;
}

int32_t TSNetwork::LeavingAnswer()
{
    // This test has to come first: after a cancel the cursor still stands on a row and would read
    // as a decision.
    if (GameObj && GameObj->Result == ResultCancelled)
        return NetworkCancelled;
    if (Menu->Cursor == nrCreate) {
        // Choices count from 0, so STAGE 1 answers 10 and STAGE 3 answers 12.
        const int32_t chosen = Menu->Count > nrCreate ? Menu->Chosen[nrCreate] : 0;
        return NetworkHostBase + chosen;
    }
    return NetworkJoin;
}
