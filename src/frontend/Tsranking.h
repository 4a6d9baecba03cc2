// The ranking after a game: the players' scores go into the top ten of the difficulty, each
// ranked player enters a name, and then the top ten, the stage bests and the character bests can
// be paged through.
#pragma once
#include <cstdint>

#include "frontend/Tstitlebase.h"

class TScene;
class TKeyInputEx;

// Letters of the name entry are the characters 48 + Letter: digits, ":" to "@", the capitals,
// "[" and the backslash, which the bitmap font draws as the end mark.
constexpr int32_t NameLetterCount = 45;
constexpr int32_t NameLetterBase = 48;
constexpr int32_t NameEndLetter = 44;
constexpr int32_t NameEntryDone = 4;

// The ranking's answer once it has faded out: done, the title follows.
constexpr int32_t RankingClosed = 1;

struct TNameEntry {
    char Name[5];
    int32_t Pos;     // 0..3 being entered, 4 finished or not entering
    int32_t Letter;  // 0..44, the letter under the cursor
};

class TSRanking : public TSTitleBase {
public:
    TSRanking();

    // 0 while the screen stays, RankingClosed once it has faded out.
    int32_t Frame() override;
    // stageReached: the stage the game ended on, 7 after the last stage (6 on Easy).
    void Init(int32_t stageReached) override;

    void DrawTopTen();
    void DrawAreaRanking();
    void DrawCharacterRanking();
    // One frame of player p's reader, updated already.
    void EntryInput(int32_t p, TKeyInputEx& input);
    void BrowseInput(TKeyInputEx& input);
    bool Entering() const;

    int32_t Rank[2];
    TNameEntry Entry[2];
    int32_t Page;

protected:
    int32_t ScreenInput() override;
    int32_t LeavingAnswer() override { return RankingClosed; }
};

TScene* MakeRanking();
