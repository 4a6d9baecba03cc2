// The sunset stage's boss: a card inside a large soap bubble that shrinks with its hit points,
// drifting and bouncing in the frame, with aimed shots, eggs that burst into fans of small
// bubbles, and two large bubbles that float in with it.
#pragma once
#include <cstdint>

#include "world/Enemyboss.h"
#include "world/Gameobj.h"

class TEnBubbleL;

class TEnemyBossBubble : public TEnemyBoss {
public:
    TEnemyBossBubble();
    ~TEnemyBossBubble() override;
    TEnemyBossBubble(const TEnemyBossBubble&) = delete;
    TEnemyBossBubble& operator=(const TEnemyBossBubble&) = delete;

    void Finish() override;
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Die(int32_t index) override;
    // A circle of the body's HitRight.
    bool HitTest(int32_t a, int32_t b) override;

    void Fight(TSpriteData& body, TSpriteData& bubble);
    void IntroBubbles();
    void BlowEggs(const TSpriteData& body, const TSpriteData& bubble);

    TSpriteData TplBody;
    TSpriteData TplBubble;
    TEnBubbleL* BubbleBehavior;
    int32_t Tick = 0;       // frames since Appear, in every state
    int32_t Intro[2] = {};  // the entry bubbles while the boss steers them
    int32_t Egg[2] = {};    // top, bottom

private:
    void BeforeStates(TSpriteData& body) override;
    void Entering(TSpriteData& body) override;
    void Waiting(TSpriteData& body) override;
    void Fighting(TSpriteData& body) override { Fight(body, *Bubble); }
    void AfterStates(TSpriteData& body) override;

    TSpriteData Scratch;
    TSpriteData* Bubble = &Scratch;  // this frame's bubble: the boss's own, or the scratch one
};
