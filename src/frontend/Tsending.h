// The ending after the last stage: congratulations, the ending pictures and the ending
// conversation on Normal and Expert, a word about the Normal level on Easy.
#pragma once
#include <cstdint>

#include "frontend/Tstitlebase.h"
#include "world/Gameobj.h"

class TEventScript;

class TSEnding : public TSTitleBase {
public:
    TSEnding();
    ~TSEnding() override;

    // 0 while the ending stays, 1 once it has closed.
    int32_t Frame() override;
    // The argument is not used.
    void Init(int32_t value) override;
    void LoadExtra() override;

    void ResetSprites();

    TSpriteData TplPicture;
    TEventScript* Script;
    int32_t PictureSprite;

private:
    // One press of Click or Cancel from either player.
    void Decide();
};

TScene* MakeEnding();
