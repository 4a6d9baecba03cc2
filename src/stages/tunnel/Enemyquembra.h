// The last boss of stages 6 on Easy and Normal: a tall body near the right edge, the only part
// that can be hurt, and a CPU part that glides between waypoints and fires every pattern. Below a
// third of its hit points the CPU retreats to the far left for a last set of patterns.
#pragma once
#include <cstdint>

#include "world/Enemyboss.h"

class TEnGlimsora2;

class TEnemyQuembra : public TEnemyBoss {
public:
    TEnemyQuembra();
    ~TEnemyQuembra() override;

    // The dialogue's Action line: the body materialises.
    void Action() override;
    void Finish() override;
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Die(int32_t index) override;
    // The body's own box, and a second one that reaches out to the left.
    bool HitTest(int32_t a, int32_t b) override;

    void Fight();

    TSpriteData TplBody;
    TSpriteData TplCpu;
    TSpriteData TplOrb;
    TEnGlimsora2* OrbBehavior;
    int32_t CpuSprite = 0;
    int32_t CpuX = 0;  // 1/128 px; the patterns fire from here
    int32_t CpuY = 0;
    int32_t Waypoint = 1;  // 0..4
    // The clock of a move; at waypoint 4 the clock of the CPU's bobbing.
    int32_t MoveTime = 0;
    int32_t FromX = 0;
    int32_t FromY = 0;
    uint8_t FinalStarted = 0;
    int32_t Aim = 0;       // body record aimed at by the twin streams and the held middle
    uint8_t MoveMode = 0;  // 0 still, 1 move requested, 2 moving
    int32_t Bob = 0;

private:
    // The body drives the boss, whichever of its records is moved.
    TSpriteData* MovedBody(int32_t index) override { return LiveRecord(BodySprite); }
    void Entering(TSpriteData& body) override;
    void Waiting(TSpriteData& body) override;
    void Fighting(TSpriteData& body) override { Fight(); }
    void AfterStates(TSpriteData& body) override;
    void RunPattern(int32_t t);
};
