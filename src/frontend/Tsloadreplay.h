// Moving replays between the recorder and the files in "user\": the load screen lists every
// replay file with its date and loads the one chosen.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/Tstitlebase.h"
#include "world/Gameobj.h"

class TScene;

// The rows the load list shows at once.
constexpr int32_t ReplayListRows = 15;

// The replay file a caption names: the caption up to its first ".dat" (or, when upperToo, its
// first ".DAT" if there is no ".dat"). Empty when it names none.
std::string ReplayFileName(const std::string& caption, bool upperToo);
// The modification time of the file at a game path as "yy/mm/dd hh:nn:ss"; false when the file
// does not exist.
bool ReplayFileTime(const std::string& gamePath, std::string& text);

// The texts of both replay screens: the centred, outlined title and the rows of the list.
TTextStyle ReplayTitleStyle();
TTextStyle ReplayListStyle();

class TSLoadReplay : public TSTitleBase {
public:
    TSLoadReplay();

    // 0 while the screen stays, -1 once it has faded out.
    int32_t Frame() override;
    void Init(int32_t value) override;

    // One row per replay file, sorted, or "NO FILE".
    void BuildList();
    // Keeps the cursor inside the visible rows, one row of margin above and below.
    void Scroll();

    int32_t Top;

protected:
    int32_t ScreenInput() override;
};

TScene* MakeLoadReplay();
