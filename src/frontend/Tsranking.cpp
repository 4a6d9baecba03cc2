/*
 * Enters the scores of the finished game, takes a name for each placed player and then lets the
 * three ranking pages be browsed. Init adds the scores and keeps the resulting rows in Rank; a row
 * that is not negative opens that player's Entry at the first cell. Each Frame sets the text
 * style, draws the current page and returns the answer of EndFrame. ScreenInput hands a reader to
 * EntryInput while that player's name is open, and to BrowseInput only once no name is open. The
 * typed name goes to HiScore as it changes, so the drawn table follows the entry.
 */
#include "frontend/Tsranking.h"

#include "music/Musicobj.h"
#include "shell/Ddrawobj.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int32_t RankingMusic = 12;
const int32_t NameEntryMusic = 13;
const int32_t FirstLetter = 17;  // "A"
// The fourth cell takes only the end mark: deciding there finishes the name.
const int32_t LastCell = 3;
// Four characters and the terminator fill TNameEntry::Name exactly; a longer text would overrun
// the copies below.
const char* const FreshName = "--- ";
const int32_t PageCount = 3;

// The title text shimmers in green every 32 frames.
const int32_t TitleHeight = 32;
const int32_t TitleWeight = 400;
const int32_t OutlineColor = 0x3278;  // COLORREF
const int32_t ShimmerRed = 255;
const int32_t ShimmerBlue = 0x73;
const int32_t ShimmerTop = 250;
const uint32_t ShimmerPeriod = 32;
const int32_t TitleX = 256;
const int32_t TitleY = 50;

const double BobHeight = 6.0;
const double BobPeriod = 32.0;
const int32_t FooterY = 350;
const int32_t ModeX = 202;
const int32_t PreviousX = 12;
const int32_t NextX = 380;

const int32_t BarOpacity = 128;
const uint16_t PlayerBarColor = 0xFBEF;  // 5-6-5
const int32_t PlayerBarX = 22;
const int32_t PlayerBarWidth = 440;
const int32_t PlayerBarHeight = 18;
const int32_t PlayerTextX = 28;
const int32_t CharaBarWidth = 80;
const int32_t CharaBarHeight = 6;
// The colour bar runs under the character's name, 10 pixels below the row's top.
const int32_t CharaBarDrop = 10;

const int32_t TopHeaderY = 90;
const int32_t TopRowY = 110;
const int32_t RankX = 58;
const int32_t NameX = 118;
const int32_t ScoreX = 178;
const int32_t CharaX = 274;
const int32_t StageHeaderX = 394;
const int32_t StageX = 418;
const int32_t EndMarkX = 154;  // the fourth cell of the name column

const int32_t AreaHeaderY = 60;
const int32_t AreaRowY = 80;
const int32_t ItemHeaderY = 210;
const int32_t ItemRowY = 230;
const int32_t AreaStageHeaderX = 118;
const int32_t AreaStageX = 142;
const int32_t AreaScoreX = 190;
const int32_t AreaCharaX = 286;
const int32_t ItemX = 190;
const int32_t SecretHeaderX = 310;
const int32_t SecretX = 346;
const int32_t StageLimit = 6;
const int32_t EasyStageLimit = 5;
// Indexed by stage from 0, so it needs an entry for every row StageRows can return.
const int32_t SecretsOfStage[StageLimit] = {0, 1, 1, 1, 1, 0};

const int32_t CharaHeaderY = 122;
const int32_t CharaRowY = 142;
const int32_t CharaNameX = 94;
const int32_t CharaScoreX = 214;
const int32_t UseHeaderX = 310;
const int32_t UseX = 334;

const char* const DifficultyNames[3] = {"EASY", "NORMAL", "EXPERT"};
const std::string EntryTitle = "INPUT YOUR NAME";
const std::string RankingTitle = "-=-=-=-=-=- RANKING -=-=-=-=-=-";
const std::string AreaTitle = "=-=-=-=-=- AREA RANKING -=-=-=-=-=";
const std::string CharaTitle = "=-=-=- CHARACTER RANKING -=-=-=";

// Without a sound object the effect is skipped and the screen works on in silence.
void PlayEffect(int32_t slot)
{
    if (DSound)
        DSound->Play(slot);
}

// A row or record from the score file may name a character outside the table.
int32_t ValidCharacter(int32_t id) { return id >= 0 && id < CharacterCount ? id : 0; }

// The id in capitals, written into text; no allocation, as it runs every frame.
void UpperId(int32_t id, char (&text)[16])
{
    // An id longer than 15 characters is cut to fit the buffer.
    std::snprintf(text, sizeof(text), "%s", CharacterId[ValidCharacter(id)]);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
}

void CharacterBar(int32_t x, int32_t rowY, int32_t id)
{
    const TFrameRect bar = {x, rowY + CharaBarDrop, CharaBarWidth, CharaBarHeight};
    DDraw->FillRectBlend(bar, BarOpacity, CharacterColor565[ValidCharacter(id)]);
    DDraw->UnlockBack();
}

// The bar goes down first so that the name is drawn over it. FillRectBlend is followed by
// UnlockBack before any text; keep that order when adding cells.
void CharacterCell(int32_t x, int32_t rowY, int32_t id)
{
    CharacterBar(x, rowY, id);
    char upper[16];
    UpperId(id, upper);
    DDraw->DrawText(upper, x, rowY);
}

// Relies on Frame having set GameObj->TextStyle earlier in the same frame.
void DrawTitle(const std::string& text)
{
    if (GameObj)
        GameObj->DrawText(text, TitleX, TitleY);
}

// Easy has five stage rows, the other difficulties six. Without a game object the full six are
// used, which still fits SecretsOfStage.
int32_t StageRows()
{
    return GameObj && GameObj->Difficulty == 0 ? EasyStageLimit : StageLimit;
}

}  // namespace

TScene* MakeRanking() { return new TSRanking; }

// Starts with no rows and both names finished, so Entering is false until Init places a player.
TSRanking::TSRanking() : TSTitleBase(), Rank{-1, -1}, Entry{}, Page(0)
{
    for (TNameEntry& e : Entry) {
        std::memcpy(e.Name, FreshName, std::strlen(FreshName) + 1);
        e.Pos = NameEntryDone;
        e.Letter = FirstLetter;
    }
}

// The order matters: the ranks are reset, then filled from the scores, and only then do they
// choose the music and open the name entries.
void TSRanking::Init(int32_t stageReached)
{
    Page = 0;
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    LoadResources();
    Rank[0] = -1;
    Rank[1] = -1;

    // A replay being played back adds no scores. Both ranks stay -1, so the screen opens ready for
    // browsing.
    const bool playback = Replay && Replay->Playback;
    if (!playback && HiScore) {
        // The higher score goes in first: the second can then only land below it, and the first
        // row stays where it was put.
        int32_t first = 0;
        if (Players[0] && Players[1] && Players[1]->Score > Players[0]->Score)
            first = 1;
        // With scores of 500 and 900, first is 1: player 2 is added at k = 0 and player 1 at k =
        // 1. Equal scores keep player 1 first. A missing player keeps rank -1.
        for (int32_t k = 0; k < 2; k++) {
            const int32_t p = k == 0 ? first : 1 - first;
            if (Players[p])
                Rank[p] = HiScore->AddRanking(Players[p]->Score, Players[p]->CharacterId, stageReached);
        }
    }

    if (MusicObj)
        MusicObj->Play(Rank[0] < 0 && Rank[1] < 0 ? RankingMusic : NameEntryMusic);

    for (int32_t p = 0; p < 2; p++) {
        // Only a placed player gets an open entry at cell 0; the others count as finished at once
        // and do not hold up the browsing.
        Entry[p].Pos = Rank[p] < 0 ? NameEntryDone : 0;
        std::memcpy(Entry[p].Name, FreshName, std::strlen(FreshName) + 1);
        Entry[p].Letter = FirstLetter;
    }
}

bool TSRanking::Entering() const { return Entry[0].Pos < NameEntryDone || Entry[1].Pos < NameEntryDone; }

// Uses DDraw unchecked, as the other two page methods do; Frame calls them only when it exists.
void TSRanking::DrawTopTen()
{
    for (int32_t p = 0; p < 2; p++) {
        if (Rank[p] < 0)
            continue;
        // The bars are painted before the table so that its text lies on top. Rank 0 gives a bar
        // from y = 109, one pixel above its text at 110.
        const TFrameRect bar = {PlayerBarX, TopRowY - 1 + MenuRowHeight * Rank[p], PlayerBarWidth, PlayerBarHeight};
        DDraw->FillRectBlend(bar, BarOpacity, PlayerBarColor);
        DDraw->UnlockBack();
        const char text[3] = {char('1' + p), 'P', 0};
        DDraw->DrawText(text, PlayerTextX, TopRowY + MenuRowHeight * Rank[p]);
    }

    DDraw->DrawText("rank", RankX, TopHeaderY);
    DDraw->DrawText("name", NameX, TopHeaderY);
    DDraw->DrawText("score", ScoreX, TopHeaderY);
    DDraw->DrawText("character", CharaX, TopHeaderY);
    DDraw->DrawText("stage", StageHeaderX, TopHeaderY);

    if (HiScore) {
        for (int32_t j = 0; j < RankShown; j++) {
            const int32_t y = TopRowY + MenuRowHeight * j;
            DDraw->DrawTextStr(HiScore->RankText(j), RankX, y);
            DDraw->DrawTextStr(HiScore->Name[j], NameX, y);
            DDraw->DrawTextStr(HiScore->ScoreText(j), ScoreX, y);
            CharacterCell(CharaX, y, HiScore->RankCharacter[j]);
            DDraw->DrawTextStr(HiScore->StageText(j), StageX, y);
        }
    }

    if (Entering()) {
        DrawTitle(EntryTitle);
        for (int32_t p = 0; p < 2; p++) {
            // The letter keys have no effect in the last cell, so the end mark is drawn there in
            // place of a letter, on the row of the player who has reached it.
            if (Entry[p].Pos == LastCell && Rank[p] >= 0)
                DDraw->DrawText("\\", EndMarkX, TopRowY + MenuRowHeight * Rank[p]);
        }
    } else {
        DrawTitle(RankingTitle);
    }
}

void TSRanking::DrawAreaRanking()
{
    DrawTitle(AreaTitle);
    const int32_t n = StageRows();
    char text[32];

    DDraw->DrawText("stage", AreaStageHeaderX, AreaHeaderY);
    DDraw->DrawText("score", AreaScoreX, AreaHeaderY);
    DDraw->DrawText("character", AreaCharaX, AreaHeaderY);
    // The HiScore test is in the loop condition, so without a score file the headers still appear
    // over empty columns.
    for (int32_t i = 0; i < n && HiScore; i++) {
        const TStageRecord& record = HiScore->StageBest[i];
        const int32_t y = AreaRowY + MenuRowHeight * i;
        std::snprintf(text, sizeof(text), "%d", int(i + 1));
        DDraw->DrawText(text, AreaStageX, y);
        std::snprintf(text, sizeof(text), "%7d", int(record.Score));
        DDraw->DrawText(text, AreaScoreX, y);
        CharacterCell(AreaCharaX, y, record.Chara);
    }

    DDraw->DrawText("stage", AreaStageHeaderX, ItemHeaderY);
    DDraw->DrawText("got items", ItemX, ItemHeaderY);
    DDraw->DrawText("secret", SecretHeaderX, ItemHeaderY);
    for (int32_t i = 0; i < n && HiScore; i++) {
        const TStageRecord& record = HiScore->StageBest[i];
        const int32_t y = ItemRowY + MenuRowHeight * i;
        std::snprintf(text, sizeof(text), "%d", int(i + 1));
        DDraw->DrawText(text, AreaStageX, y);
        // "_" is the font's crystal.
        std::snprintf(text, sizeof(text), "_:%3d/%3d", int(record.Item), int(record.ItemCap));
        DDraw->DrawText(text, ItemX, y);
        std::snprintf(text, sizeof(text), "%1d/%1d", int(record.Secret), int(SecretsOfStage[i]));
        DDraw->DrawText(text, SecretX, y);
    }
}

void TSRanking::DrawCharacterRanking()
{
    DrawTitle(CharaTitle);
    DDraw->DrawText("character", CharaNameX, CharaHeaderY);
    DDraw->DrawText("score", CharaScoreX, CharaHeaderY);
    DDraw->DrawText("used rate", UseHeaderX, CharaHeaderY);
    if (!HiScore)
        return;

    // Seven counts from the score file can add up past 32 bits.
    double total = 0;
    for (int32_t j = 0; j < CharacterCount; j++)
        total += double(HiScore->Use[j]);
    // When no character has been used yet, dividing by 1 gives 0.00% on each row instead of
    // dividing by zero. With uses of 3 and 1 the total is 4, and the rates are 75.00% and 25.00%.
    if (total == 0)
        total = 1;

    char text[48];
    for (int32_t j = 0; j < CharacterCount; j++) {
        const int32_t y = CharaRowY + MenuRowHeight * j;
        CharacterCell(CharaNameX, y, j);
        std::snprintf(text, sizeof(text), "%7d", int(HiScore->CharaScore[j]));
        DDraw->DrawText(text, CharaScoreX, y);
        std::snprintf(text, sizeof(text), "%6.2f%%", double(HiScore->Use[j]) / total * 100.0);
        DDraw->DrawText(text, UseX, y);
    }
}

// Must be called only while the entry is open, with Pos from 0 to 3 and a row in Rank[p]. Letter
// and cell are kept apart: the directions turn the letter, Click moves to the next cell, and
// Cancel moves back.
void TSRanking::EntryInput(int32_t p, TKeyInputEx& input)
{
    TNameEntry& e = Entry[p];
    if (e.Letter < 0 || e.Letter >= NameLetterCount)
        e.Letter = FirstLetter;

    if (e.Pos < LastCell) {
        TKeyBlock block;
        input.GetRepeat(block);
        if (block.Button[kbUp] || block.Button[kbLeft]) {
            PlayEffect(CursorSound);
            // Adding the count before subtracting keeps the remainder from going negative: from 0,
            // (0 + 45 - 1) % 45 is 44, the end mark.
            e.Letter = (e.Letter + NameLetterCount - 1) % NameLetterCount;
        }
        if (block.Button[kbDown] || block.Button[kbRight]) {
            PlayEffect(CursorSound);
            e.Letter = (e.Letter + 1) % NameLetterCount;
        }
        // Written on every frame, so the letter under the cursor shows before it is decided.
        // Letter 17 gives 48 + 17 = 65, "A".
        e.Name[e.Pos] = char(NameLetterBase + e.Letter);
    }

    if (input.Pressed[kbClick] || input.Pressed[kbPause]) {
        PlayEffect(ClickSound);
        if (e.Letter == NameEndLetter || input.Pressed[kbPause] || e.Pos == LastCell) {
            // The terminator replaces the cell under the cursor. Pause at cell 1 therefore keeps
            // just the first letter, and a name holds at most three.
            e.Name[e.Pos] = 0;
            e.Pos = NameEntryDone;
        } else {
            // Letter is left alone, so the next cell starts on the letter just chosen.
            e.Pos++;
        }
    } else if (input.Pressed[kbCancel] && e.Pos > 0) {
        // Cuts the name at the cell being left, then takes the cursor's letter back from the
        // previous cell: "C" is 67, and 67 - 48 is 19. At cell 0 Cancel does nothing.
        e.Name[e.Pos] = 0;
        e.Pos--;
        e.Letter = int32_t(uint8_t(e.Name[e.Pos])) - NameLetterBase;
        // Only letters stand before the cursor; anything else would index past the alphabet.
        if (e.Letter < 0 || e.Letter >= NameLetterCount)
            e.Letter = FirstLetter;
    }

    if (HiScore)
        HiScore->SetName(Rank[p], e.Name);
}

// Pages wrap both ways: left from 0 gives (0 + 2) % 3 = 2, right from 2 gives 0. The pairs are
// tested in turn, so leaving wins over paging in the same frame.
void TSRanking::BrowseInput(TKeyInputEx& input)
{
    if (input.Pressed[kbClick] || input.Pressed[kbCancel]) {
        StartFadeOut();
    } else if (input.Pressed[kbLeft]) {
        PlayEffect(CursorSound);
        Page = (Page + PageCount - 1) % PageCount;
    } else if (input.Pressed[kbRight]) {
        PlayEffect(CursorSound);
        Page = (Page + 1) % PageCount;
    }
}

int32_t TSRanking::Frame()
{
    DrawWallpaper();

    // Green falls from 250 to 219 over 32 frames and then jumps back. COLORREF keeps red in the
    // low byte, so the first frame of a cycle gives 0x73FAFF. The unsigned cast keeps the
    // remainder within 0 to 31.
    const int32_t green = ShimmerTop - int32_t(uint32_t(FrameCount) % ShimmerPeriod);
    const TTextStyle style =
        MenuTextStyle(ShimmerRed | (green << 8) | (ShimmerBlue << 16), TitleHeight, TitleWeight, true, OutlineColor);
    if (GameObj)
        GameObj->TextStyle = style;

    if (DDraw) {
        // Bit 4 cleared: the arrows hop as the menu cursor does.
        const uint32_t g = uint32_t(FrameCount) & ~uint32_t(16);
        // With bit 4 gone, g % 32 runs only from 0 to 15, half a sine wave, so bob rises from 0 to
        // about 6 and falls back without going negative. Frame 20 gives g = 4 and bob = 4. The two
        // captions use opposite signs and move towards each other.
        const int32_t bob = int32_t(BobHeight * std::sin(2.0 * Pi * double(g % 32) / BobPeriod));
        // A difficulty outside the name table, or no game object, is shown as NORMAL.
        const int32_t d = GameObj && GameObj->Difficulty >= 0 && GameObj->Difficulty <= 2 ? GameObj->Difficulty : 1;
        char mode[24];
        std::snprintf(mode, sizeof(mode), "\"%s MODE\"", DifficultyNames[d]);
        DDraw->UnlockBack();
        DDraw->DrawText(mode, ModeX, FooterY);
        DDraw->DrawText("{previous page", PreviousX + bob, FooterY);
        DDraw->DrawText("next page|", NextX - bob, FooterY);

        if (Page == 1)
            DrawAreaRanking();
        else if (Page == 2)
            DrawCharacterRanking();
        else
            DrawTopTen();
    }

    return EndFrame();
}

int32_t TSRanking::ScreenInput()
{
    int32_t players = GameObj ? GameObj->PlayerCount : 1;
    if (players < 1)
        players = 1;
    if (players > 2)
        players = 2;
    // The fade is tested again before each player: once player 1 has left the screen, player 2's
    // input can no longer turn the page.
    for (int32_t p = 0; p < players && !FadingOut(); p++) {
        TKeyInputEx* input = p == 0 ? KeyInput1 : KeyInput2;
        if (!input)
            continue;
        input->Update();
        // The decision that ends a name is not also the one that leaves the screen.
        if (Entry[p].Pos < NameEntryDone)
            EntryInput(p, *input);
        else if (!Entering())
            BrowseInput(*input);
    }
    return 0;
}
