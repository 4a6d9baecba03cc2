// The boss of stage 5: a frame of 76 beads around a centre, four of them carrying cores. It
// shrinks into view, turns, and morphs between an outline, a circle, the circle with its
// quarters reversed, and the final circle with the body drawn into the middle. It can be hurt
// only while every living player is inside it.
#pragma once
#include <cstdint>

#include "shell/Mymath.h"
#include "world/Enemyboss.h"

class TSprEnBead;
class TEnBeadCore;

constexpr int32_t FrameBeadCount = 76;
constexpr int32_t FrameShapeCount = 4;

class TEnFrame : public TEnemyBoss {
public:
    TEnFrame();
    ~TEnFrame() override;

    void Finish() override;
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Die(int32_t index) override;
    // A shot on the body record.
    void OnHit(int32_t e, int32_t s) override;

    void Fight();
    // The beads into group, each keeping its place.
    void BuildBeads(int32_t group);
    // A shot on one of the three cores besides the body.
    void OnCoreHit(int32_t shot);

    TSpriteData TplBead;
    TSpriteData TplBody;
    TSpriteData TplCore;
    TSprEnBead* BeadBehavior;
    TEnBeadCore* CoreBehavior;
    int32_t Beads[FrameBeadCount] = {};
    int32_t Cores[FrameBeadCount] = {};  // 0 for a bead without core
    int32_t CenterX = 0;
    int32_t CenterY = 0;
    int32_t Scale = 217;      // size x 128
    int32_t TargetShape = 0;  // 0 while no morph runs
    int32_t Shape = 0;
    int32_t Morph = 0;  // 0..255
    int32_t Angle = 0;  // 1/131072 of a turn
    int32_t Spin = 0;
    uint8_t Inside = 0;
    // The core of the core volley; in the final form the angle counter of the spray.
    int32_t Pick = 0;
    TMyPoint Shapes[FrameShapeCount][FrameBeadCount] = {};  // offsets from the centre, 1/128 px

private:
    // The body drives the frame, whichever bead is moved.
    TSpriteData* MovedBody(int32_t index) override { return LiveRecord(BodySprite); }
    void Entering(TSpriteData& body) override;
    void Waiting(TSpriteData& body) override;
    void Fighting(TSpriteData& body) override { Fight(); }
    void AfterStates(TSpriteData& body) override;
    // The steps of the fight's frame, in the order Fight takes them.
    void TurnSpin();
    void MorphBeads();
    void NextPhase(const TSpriteData& body, int32_t level);
    void FireFinalStreams(const TSpriteData& body, int32_t level);
    void FireFromStars();
    // Pick's value that points the final form's streams at the credited player; Pick without one.
    int32_t AimAtCredited(const TSpriteData& body) const;
    void BuildShapes();
    void PlaceBeads();
    void UpdateInside();
    void RunPattern(int32_t t);
    // The record of bead i, null while it has none.
    TSpriteData* Bead(int32_t i) const;
};
