// The sprite behaviours that stages, players, enemies and bosses share, and the shared templates.
#pragma once
#include <cstdint>

#include "world/Gameobj.h"
#include "world/Spritebase.h"

// Crystal pickup: flies to record Work3, or drifts with the background when that is 0.
class TSprSeed : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Fades by Work4 per frame while slowing down.
class TSprParticle : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// A turning ring particle of 16 frames.
class TSprParticleO : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

class TSprEnShotA : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Its frame is the direction its creator chose.
class TSprEnShotB : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

class TSprEnShotC : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

class TSprEnShotKM : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Homing bullet: Work3 the target record, Work4 the steering strength.
class TSprEnShotH : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Bursting bullet: Hp the fuse (negative for none), Work4 the kind.
class TSprEnShotExp : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Turning bullet: Work1 the mode.
class TSprEnShotO : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// A parallax cloud (Work2 128 moves with the background) that wraps to the right edge.
class TSprCloud : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// A beam drawn as polyline number Image.
class TSprLaser : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Charge particle: follows record Work3 at the offset (Work1, Work2).
class TSprParticleTame : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Hidden bomb spray of player Work3 over an area of Work1 x Work2 px.
class TSprBombObj : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Level-up ring of player Work3 with its sixteen sparkles; one effect at a time per object.
class TSprLevelUp : public TSpriteBase {
public:
    static constexpr int SparkleCount = 16;

    void Move(int32_t index) override;

    // 0 where a sparkle could not be created or none runs.
    int32_t Sparkle[SparkleCount] = {};
    // The serials the sparkles were created with, so a reused record is never released.
    int32_t SparkleSerial[SparkleCount] = {};
    // The ring record that drives the sparkles; a ring started later takes them over.
    int32_t Ring = 0;
    int32_t RingSerial = 0;

private:
    void ReleaseSparkles();
};

// Filled by the stage base at every stage start; the behaviours only read them.
constexpr int StageTemplateCount = 16;
extern TSpriteData StageTemplate[StageTemplateCount];
extern TSpriteData& TplParticle;
extern TSpriteData& TplParticleS;
extern TSpriteData& TplParticleL;
extern TSpriteData& TplParticleO;
extern TSpriteData& TplCard;
extern TSpriteData& TplShotA;
extern TSpriteData& TplShotB;
extern TSpriteData& TplShotExp;
extern TSpriteData& TplShotH;
extern TSpriteData& TplShotO;
extern TSpriteData& TplShotL;
extern TSpriteData& TplShotKM;
extern TSpriteData& TplTrail;
extern TSpriteData& TplCrystal;
extern TSpriteData& TplBomb;
extern TSpriteData& TplFloatText;
