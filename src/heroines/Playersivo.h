// Sivo, character 3: no forward shot; beams lock onto the nearest enemies inside an aimed cone.
#pragma once
#include "shell/Keyinputex.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"

class TPlayerSivo : public TPlayerBase {
public:
    static constexpr int BeamCount = 5;

    TPlayerSivo();
    void UpdateBodyFrame() override;
    void FairyShoot() override;
    void OnSpawned() override;
    void LoadCharacterImages() override {}
    void AllocShotGroups() override;
    void Reserved() override {}
    void Update(TKeyBlock& held, TKeyBlock& pressed) override;
    void FallStep() override;

    // Steers the cone, picks the targets and runs the beams for one frame.
    void UpdateLockOn(const TKeyBlock& held);

    // Template 20: the aim cone; template 21: the beams. Both are polyline sprites.
    TSpriteData Template20;
    TSpriteData Template21;
    int32_t AimAngle = 0;  // half degrees 0..719: 0 right, 180 down, 360 left, 540 up
    int32_t ConeSprite = 0;
    int32_t BeamSprite[BeamCount] = {};  // each beam's Work3 holds its head record

private:
    // The cone this frame: its angle in radians and its origin, and the body's place, in pixels.
    struct TCone {
        double Angle = 0;
        int32_t X = 0;
        int32_t Y = 0;
        int32_t BodyX = 0;
        int32_t BodyY = 0;
    };
    void TurnCone(const TKeyBlock& held);
    // The n nearest enemies inside the cone; with fewer, the found ones again in turn.
    void FindTargets(const TCone& cone, int32_t n, int32_t (&target)[BeamCount]) const;
    void DrawCone(const TCone& cone, int32_t age);
    void RunBeams(const TCone& cone, int32_t n, const int32_t (&target)[BeamCount], bool firing, bool odd);
};
