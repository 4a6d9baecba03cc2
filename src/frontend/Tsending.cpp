/*
 * Plays the ending: a title over the wallpaper, a picture, and text run by an event script, or two
 * fixed lines after an easy game. Init loads and starts everything, then each Frame draws,
 * presents and reads both players' input. A new press goes to Decide, which advances the script
 * and with it the picture, or starts the fade-out once the script has stopped. Frame answers 0
 * until that fade is complete, then 1. PictureSprite is an index into GameObj's sprites, so
 * ResetSprites must have run before Frame or Decide uses it.
 */
#include "frontend/Tsending.h"

#include "music/Musicobj.h"
#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Eventscript.h"

namespace {

const int32_t EndingMusic = 13;
const char* const ScriptName = "evt_Ending.txt";
const char* const PictureName = "Ending.bmp";
const uint8_t SeriesFlag = 1;
const int32_t PictureCount = 3;
const int32_t PictureGroup = 6;
const int32_t PictureRecords = 1;
const int32_t PictureX = 256;
const int32_t PictureY = 138;
const uint8_t DrawShown = 2;
const uint8_t DrawHidden = 1;

const uint8_t FromWhite = 2;
const int32_t FadeStep = 50;

const int32_t TitleX = 256;
const int32_t TitleY = 150;
// The ending's own title, twice the menu screens' height.
const int32_t TitleColor = 0x5AFFD5;
const int32_t TitleHeight = 56;
const int32_t TitleWeight = 400;
const int32_t TitleOutline = 0x3278;

const int32_t ClosingX = 130;
const int32_t ClosingY = 256;
const int32_t EasyFirstX = 100;
const int32_t EasyFirstY = 256;
const int32_t EasySecondX = 160;
const int32_t EasySecondY = 276;

const int32_t KindIf = 3;

// Without a GameObj the game counts as not easy, and the script path is taken.
bool EasyGame() { return GameObj && GameObj->Difficulty == Easy; }

bool NewDecide(const TKeyInputEx* input)
{
    return input && (input->Pressed[kbClick] || input->Pressed[kbCancel]);
}

// The line a press moves the script to before it passes an Action line: past the current
// line, and past the second alternative after an If line's first.
int32_t LandingLine(const TEventScript& script)
{
    int32_t line = script.Cursor + 1;
    const int32_t before = line - 2;
    if (before >= 0 && before < script.LineCount && before < EventLineCount && script.Lines[before].Kind == KindIf)
        line++;
    return line;
}

}  // namespace

TScene* MakeEnding() { return new TSEnding; }

TSEnding::TSEnding() : TSTitleBase(), Script(new TEventScript), PictureSprite(0)
{
    TplPicture.Behavior = nullptr;
    TplPicture.DrawMode = DrawShown;
    TplPicture.Param = 128;
    TplPicture.HitMask = 0x4000;
}

TSEnding::~TSEnding() { delete Script; }

void TSEnding::LoadExtra()
{
    if (!GameObj)
        return;
    const TImageLoadInfo series = {SeriesFlag, PictureCount, 0};
    TplPicture.Image = GameObj->LoadImage(PictureName, &series);
}

void TSEnding::ResetSprites()
{
    if (!GameObj)
        return;
    GameObj->ResetSprites();
    // The group has to exist before a sprite is created in it, and it has room for this one
    // picture only.
    GameObj->AllocGroup(PictureGroup, PictureRecords);
    PictureSprite = GameObj->CreateSprite(&TplPicture, PictureGroup, PictureX * Px, PictureY * Px);
    if (EasyGame())
        GameObj->Sprites[PictureSprite].DrawMode = DrawHidden;
}

void TSEnding::Init(int32_t)
{
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    if (GameObj) {
        GameObj->TransitionMode = FromWhite;
        GameObj->TransitionLevel = 0;
        GameObj->TransitionStep = FadeStep;
    }
    // The order matters: the sprite is created from TplPicture, whose Image has to be loaded by
    // then.
    LoadResources();
    ResetSprites();
    if (MusicObj)
        MusicObj->Play(EndingMusic);

    Script->Stop();
    Script->Load(ScriptName);
    Script->Start(nullptr);
}

void TSEnding::Decide()
{
    // An easy game never updates its script, so the first press leaves; otherwise it takes one
    // more press after the script has stopped.
    if (EasyGame() || !Script->Running) {
        StartFadeOut();
        return;
    }

    // The script passes an Action line by stepping over it: that press shows the next picture.
    const int32_t landing = LandingLine(*Script);
    // The landing line is worked out first because Advance moves Cursor. With a landing line of 5,
    // ending on 5 keeps the picture, while ending on 6 means an Action line was passed.
    Script->Advance();
    if (!Script->Running || Script->Cursor <= landing || !GameObj)
        return;
    TSpriteData& picture = GameObj->Sprites[PictureSprite];
    // Frame stops at 2, the last of the three pictures, however many Action lines follow.
    if (picture.Frame < PictureCount - 1)
        picture.Frame++;
}

int32_t TSEnding::Frame()
{
    DrawWallpaper();

    if (GameObj) {
        GameObj->TextStyle = MenuTextStyle(TitleColor, TitleHeight, TitleWeight, true, TitleOutline);
        GameObj->DrawText("Congratulations", TitleX, TitleY);
    }

    if (!EasyGame()) {
        if (Script->Running)
            Script->Update();
        else if (DDraw)
            DDraw->DrawText("THANK YOU FOR PLAYING", ClosingX, ClosingY);
    } else if (DDraw) {
        DDraw->DrawText("EASY MODE IS END AT 5 STAGE", EasyFirstX, EasyFirstY);
        DDraw->DrawText("TRY NORMAL LEVEL", EasySecondX, EasySecondY);
    }

    if (GameObj) {
        // Done before DrawSprites, so the picture is already gone in the first frame that shows
        // the closing line.
        if (!Script->Running)
            GameObj->Sprites[PictureSprite].DrawMode = DrawHidden;
        GameObj->DrawSprites();
        GameObj->UpdateTransition();
    }
    if (DDraw)
        DDraw->Present(Window);

    // Input is ignored during the fade, so a press can neither restart it nor move the script.
    // Presses by both players in one frame count as a single Decide.
    if (!FadingOut()) {
        if (KeyInput1)
            KeyInput1->Update();
        if (KeyInput2)
            KeyInput2->Update();
        if (NewDecide(KeyInput1) || NewDecide(KeyInput2))
            Decide();
        return 0;
    }

    return FadedOut() ? 1 : 0;
}
