// The Expert boss of stage 6: a clock face with a back plate and two hands, carried in by a small
// CPU picture. It paints the time of day on its face when its pictures load. Player 1 playing
// character 3 meets it with a second fight script of its own.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "shell/Mymath.h"
#include "world/Enemyboss.h"

class TEnGlimsora3;
class TSprClockLaser;

constexpr int32_t ClockOrderCount = 10;

class TEnClock : public TEnemyBoss {
public:
    TEnClock();
    ~TEnClock() override;

    void Action() override;
    void Finish() override;
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Die(int32_t index) override;
    void OnHit(int32_t e, int32_t s) override;
    bool HitTest(int32_t a, int32_t b) override;

    // State 2, every frame.
    void Fight();
    // Pattern kind 0 of both scripts.
    void Opening();
    // The main script's step.
    void MainScript();
    // The second script's step, for player 1 on character 3.
    void FightVariant();

    TSpriteData TplBody;
    TSpriteData TplCpu;  // also the back plate
    TSpriteData TplHand;
    TSpriteData TplOrb;
    TSpriteData TplLaser;
    TEnGlimsora3* OrbBehavior = nullptr;
    TSprClockLaser* LaserBehavior = nullptr;
    int32_t CpuSprite = 0;
    int32_t CpuX = 0;  // before the shake, 1/128 px
    int32_t CpuY = 0;
    int32_t BackSprite = 0;
    int32_t HandSprite[2] = {};
    int32_t ScriptChar = 0;  // player 1's character at Init, 6 counted as 0
    float HandAngle = 0.0f;  // radians, turns the hand offsets
    int32_t MotionCounter = 0;
    int32_t MoveMode = 0;  // second script: 0 still, 1 glide, 2 circle
    int32_t GlideTime = 0;
    int32_t StartX = 0;
    int32_t StartY = 0;
    int32_t EndX = 0;
    int32_t EndY = 0;
    TMyPoint HandTarget[2] = {};  // offsets from the face centre, 1/128 px
    float HandSpeed = 0.0f;       // px per frame
    int32_t WorkA = 0;
    int32_t WorkB = 0;
    int32_t SubTime = 0;
    int32_t SubMode = 0;
    int32_t Order[ClockOrderCount] = {};
    int32_t DamageCarry = 0;  // damage not yet paid as score, 0..31

private:
    // The face is the body, whichever of the clock's records is moved.
    TSpriteData* MovedBody(int32_t index) override { return LiveRecord(BodySprite); }
    void Entering(TSpriteData& face) override;
    void Waiting(TSpriteData& face) override;
    void Fighting(TSpriteData& face) override { Fight(); }
    void AfterStates(TSpriteData& face) override;
    void MoveHands();
    // The face, hand h, player i's body (P(i)) and the target; null for none.
    TSpriteData* Face() const;
    TSpriteData* Hand(int32_t h) const;
    void MainKind(int32_t kind);
    void MainKind1();
    void MainKind2();
    void MainKind3();
    void MainKind4();
    void MainKind5();
    void MainKind6();
    void MainKind7();
    void MainKind8();
    void MainKind9();
    void VariantMotion();
    // The eased glide of the second script from where the face stands to (x, y).
    void GlideTo(const TSpriteData& face, int32_t x, int32_t y);
    // Both hands on the face's vertical, spread apart above and below, 1/128 px.
    void HandsApart(int32_t spread, float speed);
    void VariantKind(int32_t kind);
    void Dashes();
    void SweepingBeam();
    void Orbit();
    void HandBeams();
    void Crossing();
    void FinalCircle();
    // An orb flying from the face to slot (x, y) px: Work1 the mode, Work3 its lifetime.
    TSpriteData* SlotOrb(int32_t x, int32_t y, int32_t mode, int32_t life);
    // A beam created at (x, y) on record parent, drawing polyline Image + line, full width in px.
    TSpriteData* Beam(int32_t parent, int32_t x, int32_t y, int32_t line, int32_t width);
};

// The tint of the back plate and the painted digits (COLORREF) for a ScriptChar.
uint32_t ClockTint(int32_t scriptChar);
// The time painted on the face: hours 00-23 and minutes, "hh:nn".
std::string ClockFaceText(const std::tm& local);
