/*
 * Fills the title menu and turns the player's decision into a number for the caller. Init starts
 * the music, blanks the screen, loads the pictures and builds the rows from the highest stage
 * reached and the replay held. Frame draws and then hands over to EndFrame, which calls
 * ScreenInput while the screen is open and LeavingAnswer once the fade-out is black. The rows must
 * be added in the order of TTitleRow, because the cursor is compared with those values.
 */
#include "frontend/Tstitle.h"

#include "frontend/Menutable.h"
#include "music/Musicobj.h"
#include "network/Dplayobj.h"
#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Drawmode.h"
#include "world/Replay.h"

#include <string>

namespace {

const int32_t TitleMusic = 10;
const char* const LogoName = "title.sng";
const int32_t LogoWidth = 512;
const int32_t LogoHeight = 192;
const int32_t LogoGroup = 6;
const int32_t LogoRecords = 3;
const int32_t LogoX = 256;
const int32_t LogoY = 97;

const int32_t MenuX = 177;
const int32_t MenuY = 200;
const int32_t ChoiceX = 317;
const int32_t LeftArrowX = 297;
const int32_t RightArrowX = 409;
const int32_t HintX = 46;
const int32_t HintY = 175;
const int32_t HintDepth = 24;

// Stage counts the start rows offer at most: Easy ends after stage 5.
const int32_t StageLimit = 6;
const int32_t EasyStageLimit = 5;

std::string StageText(int32_t stage) { return "STAGE " + std::to_string(stage); }

}  // namespace

TScene* MakeTitle() { return new TSTitle; }

TSTitle::TSTitle() : TSTitleBase()
{
    TplLogo.Behavior = nullptr;
    TplLogo.DrawMode = Shown;
    TplLogo.Param = 128;
    TplLogo.HitMask = 0x4000;
}

void TSTitle::LoadExtra()
{
    if (!GameObj)
        return;
    const TImageLoadInfo drawing = {0, LogoWidth, LogoHeight};
    TplLogo.Image = GameObj->LoadImage(LogoName, &drawing);
}

// LoadResources comes first because it sets the logo's image through LoadExtra. The group must
// exist before Init creates the logo sprite in it.
void TSTitle::ResetSprites()
{
    LoadResources();
    if (!GameObj)
        return;
    GameObj->ResetSprites();
    GameObj->AllocGroup(LogoGroup, LogoRecords);
}

void TSTitle::BuildMenu(int32_t startChoice, bool networked)
{
    // Without a score object only stage 1 counts as reached. A highest stage of 7 is cut to 5 on
    // Easy and to 6 otherwise, and a result of 1 adds no choices at all.
    int32_t stages = HiScore ? HiScore->HighestStage : 1;
    const int32_t limit = GameObj && GameObj->Difficulty == Easy ? EasyStageLimit : StageLimit;
    if (stages > limit)
        stages = limit;
    const bool replayHeld = Replay && Replay->HasData;

    Menu->Clear();
    // The second caption of a pair is for a networked game: its row is disabled, so DrawMenuRow
    // writes it in upper case in the world's text style.
    const char* const startCaptions[2][2] = {{"\xB1p start", "1p start"}, {"\xB2p start", "2p start"}};
    for (int32_t players = 0; players < 2; players++) {
        Menu->AddItem(startCaptions[players][networked ? 1 : 0]);
        Menu->Enabled.back() = !networked;
        if (!networked && stages > 1)
            for (int32_t stage = 1; stage <= stages; stage++)
                Menu->AddChoice(StageText(stage));
        Menu->SetChoice(startChoice);
    }

    Menu->AddItem("\xB2p network play");

    Menu->AddItem("replay");
    Menu->Enabled.back() = replayHeld && !networked;
    // Replay stages are indices from 0, hence the + 1 in the text: first 2 and last 4 offer STAGE
    // 3 to STAGE 5.
    if (replayHeld && Replay->LastStage > Replay->FirstStage)
        for (int32_t stage = Replay->FirstStage; stage <= Replay->LastStage; stage++)
            Menu->AddChoice(StageText(stage + 1));

    Menu->AddItem("load replay");
    Menu->Enabled.back() = !networked;
    Menu->AddItem("save replay");
    Menu->Enabled.back() = replayHeld;
    Menu->AddItem("ranking");
    Menu->Enabled.back() = !networked;
    Menu->AddItem("option");
    Menu->AddItem("exit");
}

void TSTitle::Init(int32_t startChoice)
{
    if (MusicObj)
        MusicObj->Play(TitleMusic);
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    ResetSprites();
    BuildMenu(startChoice, NetworkActive());
    if (GameObj)
        GameObj->CreateSprite(&TplLogo, LogoGroup, LogoX * Px, LogoY * Px);
}

int32_t TSTitle::Frame()
{
    DrawWallpaper();
    DrawMenuCursor(MenuX, MenuY);

    UseMenuRowStyle();

    for (int32_t i = 0; i < Menu->Count; i++)
        DrawMenuRow(i, MenuX, MenuY + MenuRowHeight * i, ChoiceX, LeftArrowX, RightArrowX);

    if (GameObj)
        GameObj->DrawSprites();
    if (DDraw && DDraw->BitsPerPixel >= HintDepth)
        DDraw->DrawText("(INFO) RECOMMEND 16BIT COLOR SCREEN", HintX, HintY);

    return EndFrame();
}

int32_t TSTitle::ScreenInput()
{
    if (!KeyInput1)
        return 0;
    KeyInput1->Update();
    const bool decide = MenuInput(*KeyInput1);
    if (decide) {
        // Exit answers at once; the other rows return 0 until the fade has closed.
        if (Menu->Cursor == trExit)
            return TitleQuit;
        StartFadeOut();
    }
    return 0;
}

int32_t TSTitle::LeavingAnswer()
{
    const int32_t row = Menu->Cursor;
    // The range test guards the index into Chosen. Row 0 with choice 2 answers 12, and row 3 with
    // choice 0 answers 30, counted from the replay's own first stage.
    const int32_t chosen = row >= 0 && row < Menu->Count ? Menu->Chosen[size_t(row)] : 0;
    switch (row) {
    case trOnePlayer: return TitleOnePlayer + chosen;
    case trTwoPlayers: return TitleTwoPlayers + chosen;
    case trReplay: return TitlePlayback + chosen;
    default: return row;
    }
}
