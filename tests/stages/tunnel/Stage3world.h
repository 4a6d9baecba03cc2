// A world for the behaviours of stages 5 and 6: the groups those stages reserve, marked bullet
// templates, and test players with their bodies in group 0.
#pragma once
#include "stages/tunnel/Tsstage3.h"
#include "support/Stageworld.h"

class TStage3WorldTest : public TStageWorldTest {
protected:
    // Marks in Work2 to tell the bullets of each template apart.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotB = 101;
    static constexpr int32_t MarkShotExp = 102;
    static constexpr int32_t MarkShotH = 103;
    static constexpr int32_t MarkShotC = 104;

    void SetUp() override
    {
        TStageWorldTest::SetUp();
        Groups(80);
        TplShotC = TSpriteData();
        Mark(TplShotA, MarkShotA, 0x8004);
        Mark(TplShotB, MarkShotB, 0x8004);
        Mark(TplShotExp, MarkShotExp, 0x8004);
        Mark(TplShotH, MarkShotH, 0x8004);
        Mark(TplShotC, MarkShotC, 0x8004);
        TplFloatText.Image = World->AllocTextSlot();
        TplFloatText.DrawMode = 12;
        GameSeed(4321);
    }

    void TearDown() override
    {
        TplShotC = TSpriteData();
        TStageWorldTest::TearDown();
    }

    void Groups(int32_t enemies)
    {
        World->ResetSprites();
        const int32_t groups[][2] = {{0, 4}, {1, 14}, {2, 2}, {3, enemies}, {5, 10}, {6, 100}, {24, 200}, {25, 380}};
        AllocGroups(groups);
    }

    TTestPlayer& AddPlayer(int n, int32_t xPx, int32_t yPx, int8_t difficulty = 1)
    {
        TTestPlayer& p = TStageWorldTest::AddPlayer(n, xPx, yPx, difficulty, 0);
        p.Hp = 3;
        return p;
    }

    // At (x, y) in 1/128 px.
    int32_t Make(const TSpriteData& t, int32_t x, int32_t y, int32_t group = 3)
    {
        return World->CreateSprite(&t, group, x, y);
    }
};
