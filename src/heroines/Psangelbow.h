// Nuri's homing arrow: it trails a ribbon, hits only the target its lock marker names, and a full
// lock ends in shock sparks.
#pragma once
#include "shell/Soundslot.h"
#include "world/Gameobj.h"
#include "world/Playershot.h"

// The sounds Nuri loads for her bow into the character slots.
constexpr int32_t BowSound = CharacterSoundFirst;
constexpr int32_t BowHitSound = CharacterSoundFirst + 1;

class TPSShock;

class TPSAngelBow : public TPSShot {
public:
    static constexpr int TrailPoints = 24;

    TPSAngelBow();
    ~TPSAngelBow() override;
    TPSAngelBow(const TPSAngelBow&) = delete;
    TPSAngelBow& operator=(const TPSAngelBow&) = delete;
    void Move(int32_t index) override;

    void LoadShockImage();
    // A ribbon of 24 points and width 10 for an arrow of more than 4 locks, else 16 and 7.
    static void InitTrail(int32_t arrow, int32_t locks);

    TPSShock* Shock;
    TSpriteData ShockTemplate;

private:
    // After the hit the ribbon shortens; false once the arrow is gone or halted this frame.
    bool FadeAway(int32_t index, TSpriteData& a, int32_t mi);
    void ShiftTrail(const TSpriteData& a);
    void Steer(TSpriteData& a, const TSpriteData& m, const TSpriteData& target);
    // An arrow that missed, once its target is lost and its tail off screen, is gone.
    void ReleaseLostArrow(int32_t index, TSpriteData& a, int32_t mi);
    void Strike(int32_t index, TSpriteData& a, const TSpriteData& m, int32_t t);
    // A full lock's hit: shock sparks over the target and small sparks from the arrow.
    void ShockSparks(const TSpriteData& a, const TSpriteData& target);
};

// Point i of the ribbon polyline line, read and written within the points it reserved even beyond
// its drawn count; null for a point that does not exist.
TMyPoint* TrailPoint(int32_t line, int32_t i);
