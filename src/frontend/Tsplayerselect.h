// The character select: a row of the seven faces, a large picture and the name of each player's
// character, and for one player a panel of her shot and strengths. Two players at one machine use
// their own readers; in network play both machines run it in the lock-step.
#pragma once
#include <cstdint>

#include "shell/Mymath.h"
#include "shell/Tscene.h"
#include "world/Gameobj.h"

struct TKeyBlock;

// One player's buttons in the two bytes of this screen's lock-step record: the repeat block's
// directions, Shot and Charge, and the new presses of Charge, Crystal, Click and Cancel.
void PackSelectInput(const TKeyBlock& repeat, const TKeyBlock& pressed, uint8_t (&bytes)[2]);
// Both blocks are cleared first: what the record does not carry reads as not pressed.
void UnpackSelectInput(const uint8_t (&bytes)[2], TKeyBlock& repeat, TKeyBlock& pressed);

class TSPlayerSelect : public TScene {
public:
    TSPlayerSelect();

    // Drops every picture of the world, loads the faces, pictures, names and the particle, and
    // paints the backdrop.
    void LoadResources() override;
    // 0 while the screen stays; then player 1's id + 1 in bits 0-3 and player 2's in bits 4-7,
    // or -1 after a cancel.
    int32_t Frame() override;
    void GetInput(TNetInput& input) override;
    void Init(int32_t value) override;

    void ResetSprites();
    void ScrollBackdrop();
    void MoveSprites();

    bool TwoPlayers() const;

    TSpriteData TplBackdrop;
    TSpriteData TplParticle;
    TSpriteData TplPortrait[CharacterCount];
    int32_t PictureImage[CharacterCount];
    int32_t NameImage[CharacterCount];
    int32_t BackdropSprite[2];
    int32_t NameSprite[2];
    int32_t PictureSprite[2];
    // The character under each cursor; AbsentCursor for a second player who is not there.
    int32_t Cursor[2];
    // Id + 1 once chosen, 0 while choosing, -1 after a cancel.
    int32_t Chosen[2];

private:
    void PaintBackdrop(int32_t surface);
    void DrawPanel();
    // This frame's blocks of player p, from the reader or the released record.
    void PlayerInput(int32_t p, TKeyBlock& repeat, TKeyBlock& pressed);
    void MoveCursor(int32_t p, int32_t step);
};

const int32_t AbsentCursor = 9;

TScene* MakePlayerSelect();
