// The title: the logo over the wallpaper and the menu that starts games and replays and leads to
// the other screens. Its result tells the state machine where to go.
#pragma once
#include <cstdint>

#include "frontend/Tstitlebase.h"
#include "world/Gameobj.h"

class TScene;

// Row numbers of the title's menu.
enum TTitleRow : int32_t {
    trOnePlayer = 0,
    trTwoPlayers,
    trNetwork,
    trReplay,
    trLoadReplay,
    trSaveReplay,
    trRanking,
    trOption,
    trExit,
    TitleRowCount
};

// The title's answers besides the row numbers of the screens it opens: quit, and a game or a
// replay from start index s (base + s).
constexpr int32_t TitleQuit = -1;
constexpr int32_t TitleOnePlayer = 10;
constexpr int32_t TitleTwoPlayers = 20;
constexpr int32_t TitlePlayback = 30;

class TSTitle : public TSTitleBase {
public:
    TSTitle();

    // 0 while the title stays; -1 quits, 10 + s and 20 + s start a game at stage index s,
    // 30 + s plays the replay from its s-th stage, 2, 4..7 open the other screens.
    int32_t Frame() override;
    // startChoice preselects the start stage of both start rows.
    void Init(int32_t startChoice) override;
    void LoadExtra() override;

    void ResetSprites();
    // The rows for the records and the replay held now.
    void BuildMenu(int32_t startChoice, bool networked);

    TSpriteData TplLogo;

protected:
    int32_t ScreenInput() override;
    int32_t LeavingAnswer() override;
};

TScene* MakeTitle();
