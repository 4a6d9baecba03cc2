// The crab that ends the night-flight stage: a body joined by four thick legs to two arms under
// the ceiling and two feet on the floor. It walks sideways in strides, turns at the edges with a
// fan of turning bullets, summons parfaits, fires long shots once worn down, and bursts into a
// pile of cans when beaten.
#pragma once
#include <cstdint>

#include "world/Enemyboss.h"

class TEnPipe;
class TEnLand;
class TEnBadcard;
class TSprKan;

constexpr int32_t KaniPartCount = 4;

class TEnemyKani : public TEnemyBoss {
public:
    TEnemyKani();
    ~TEnemyKani() override;

    void Finish() override;
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Die(int32_t index) override;
    bool HitTest(int32_t a, int32_t b) override;

    TSpriteData TplBody;
    TSpriteData TplArm;
    TSpriteData TplFoot;
    TSpriteData TplLeg;
    TSpriteData TplCan;
    TEnPipe* PipeBehavior;
    TEnLand* LandBehavior;
    TEnBadcard* CardBehavior;
    TSprKan* KanBehavior;
    int32_t Legs[KaniPartCount] = {};
    int32_t Limbs[KaniPartCount] = {};  // 0 and 1 the arms, 2 and 3 the feet
    uint8_t Facing = 0;                 // 0 walking right, 1 walking left
    int32_t StrideTime = 0;
    int32_t StepState = 0;                   // 0 standing, 1 limbs stepping, 2 body following
    int32_t BaseX = 0;                       // body x at the start of the stride; moves with the scroll
    int32_t StrideDur = 10;                  // frames per half stride
    const TSpriteData* SummonTpl = nullptr;  // the stage's parfait

private:
    void Entering(TSpriteData& body) override;
    void Waiting(TSpriteData& body) override;
    void Fighting(TSpriteData& body) override { Fight(body); }
    void Beaten(TSpriteData& body) override { DeathSequence(body); }
    void AfterStates(TSpriteData& body) override { PlaceParts(body); }
    // The fight's frame: the turn at an edge, the walk, the phase clock, then the phase's attack.
    void Fight(TSpriteData& body);
    void TurnAtEdge(const TSpriteData& body);
    void Walk(TSpriteData& body);
    void NextPhase();
    void FireLongShots(int32_t bx, int32_t by);
    void Summon();
    void FireFan(int32_t bx, int32_t by, int32_t difficulty);
    void DeathSequence(TSpriteData& body);
    void ExplodePart(int32_t part, int32_t n);
    void PlaceParts(const TSpriteData& body);
};
