// The boss of the sky stage: a storm cloud that flies in, talks, bounces at the right side of the
// frame through three attack phases, and below 70 percent of its hit points circles the middle of
// the frame dropping bullets behind it.
#pragma once
#include <cstdint>

#include "world/Enemyboss.h"

class TEnemyGrumb : public TEnemyBoss {
public:
    TEnemyGrumb();

    void Finish() override;
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Die(int32_t index) override;

    TSpriteData TplBody;
    // State 2: frames left before the orbit may start; state 3: shots since the last bursting one.
    int32_t ShotCount = 0;

private:
    void Entering(TSpriteData& body) override;
    void Waiting(TSpriteData& body) override;
    void Fighting(TSpriteData& body) override { Bounce(body); }
    void OtherState(TSpriteData& body) override;
    void Leaving(TSpriteData& body) override;
    void Bounce(TSpriteData& body);
    void Orbit(TSpriteData& body);
};
