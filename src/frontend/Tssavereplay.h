// The save screen: ten numbered slots for the character of the replay held (or for two-player
// games), and the choice of the whole game or one stage of it.
#pragma once
#include <cstdint>

#include "frontend/Tstitlebase.h"

class TScene;

class TSSaveReplay : public TSTitleBase {
public:
    TSSaveReplay();
    ~TSSaveReplay() override;

    // 0 while the screen stays, -1 once it has faded out.
    int32_t Frame() override;
    void Init(int32_t value) override;

    void BuildSlots();
    void DrawStageMenu();
    // Writes stage indices first..last of the replay held into the slot under the cursor.
    void SaveSlot(uint8_t first, uint8_t last);

    TMenuTable* StageMenu;
    int32_t StageMenuOpen;

protected:
    int32_t ScreenInput() override;
};

TScene* MakeSaveReplay();
