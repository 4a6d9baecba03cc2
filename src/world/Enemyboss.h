// The base of the stage bosses: a dialogue actor that is also the behaviour of its own body
// record, with the fight timer, the hit-point bar, the result panel and its bonuses.
#pragma once
#include <cstdint>

#include "world/Actor.h"
#include "world/Enemybase.h"

// The course of a boss, in State. Some bosses fight in a second state after BossFighting.
constexpr int32_t BossEntering = 0;
constexpr int32_t BossWaiting = 1;  // before the fight, most for their dialogue
constexpr int32_t BossFighting = 2;
constexpr int32_t BossBeaten = 99;
constexpr int32_t BossLeaving = 100;

class TEnemyBoss : public TActor, public TEnemyBase {
public:
    TEnemyBoss();
    ~TEnemyBoss() override = default;

    int32_t GetSpriteIndex() override { return BodySprite; }
    // The boss speaker of dialogue scripts.
    int32_t GetCharacterId() override { return 99; }
    // The end of the result panel: each boss starts the stage-clear transition.
    virtual void Finish() {}
    // Reset before the stage: each boss calls ResetBoss and fills its templates.
    virtual void Init() {}
    virtual void LoadGraphics() {}
    // Creates the body and parts at (x, y) in 1/128 px.
    virtual void Appear(int32_t x, int32_t y) {}

    // Every frame of the boss: finds the body, counts the fight time while the body has hit
    // points, and runs the step of the state; each boss fills in the steps of its own course.
    void Move(int32_t index) override;

    void ResetBoss();
    int32_t TimeBonus(int32_t i) const;
    int32_t LifeBonus(int32_t i) const;
    // Once per frame while BodySprite is not 0, drawn or not: the result panel pays the bonuses.
    void DrawHud();
    // A player in play pressed Shot while the body is beaten.
    void ResultButton();
    // First thing in every boss's Die: bullets, other records marked for clearing and pickups
    // turn into sparks.
    void ClearBullets();
    // Every frame of state 99.
    void DefeatEffects();
    // The end of the result panel: the stage closes with the transition mode at step and is cleared.
    void CloseStage(int32_t mode, int32_t step);

protected:
    // The body Move works on: the record the boss is the behaviour of, unless the boss drives
    // its body from another record.
    virtual TSpriteData* MovedBody(int32_t index) { return LiveRecord(index); }
    // Before and after the state's step, every frame the body is there.
    virtual void BeforeStates(TSpriteData& body) {}
    virtual void AfterStates(TSpriteData& body) {}
    // The steps of the shared states; a boss's states past BossFighting go to OtherState.
    virtual void Entering(TSpriteData& body) {}
    virtual void Waiting(TSpriteData& body) {}
    virtual void Fighting(TSpriteData& body) {}
    virtual void OtherState(TSpriteData& body) {}
    virtual void Beaten(TSpriteData& body) { DefeatEffects(); }
    virtual void Leaving(TSpriteData& body) {}
    // The end of the waiting: the fight and its timer start, and the HUD takes the body's Hp.
    void StartFight(const TSpriteData& body);

    // The record Move was called for, this frame.
    int32_t MovedIndex = 0;

public:
    int32_t BodySprite = 0;   // 0 before Appear
    int32_t State = 0;        // 0 entering, 1 waiting for the dialogue, 2 (3) fighting, 99 beaten, 100 leaving
    int32_t FightTime = 0;    // frames while the body's Hp > 0, from the start of the fight
    int32_t MaxHp = 0;        // the body's Hp when the fight started; 0 before (no HUD)
    int32_t ResultCount = 0;  // result panel, 0..91
    int32_t ParTime = 0;      // frames
    int32_t Phase = 0;
    int32_t PhaseTime = 0;
    int32_t Killer = 0;  // index of the player credited with the defeat
};
