// A world for the behaviours of stage 4: the groups the stage reserves, marked bullet templates,
// and test players with their bodies in group 6.
#pragma once
#include "support/Stageworld.h"

class TSylvarnWorldTest : public TStageWorldTest {
protected:
    // Marks in Work2 to tell the bullets of each template apart.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotExp = 102;
    static constexpr int32_t MarkCrystal = 105;
    static constexpr int32_t MarkTrail = 106;

    void SetUp() override
    {
        TStageWorldTest::SetUp();
        const int32_t groups[][2] = {{0, 1}, {1, 6}, {2, 2}, {3, 80}, {4, 1}, {6, 100}, {24, 100}, {25, 380}};
        AllocGroups(groups);
        Mark(TplShotA, MarkShotA, 0x8004);
        Mark(TplShotExp, MarkShotExp, 0x8000);
        Mark(TplCrystal, MarkCrystal, 0x20);
        TplTrail.Work2 = MarkTrail;
        GameSeed(4321);
    }

    TTestPlayer& AddPlayer(int n, int32_t xPx, int32_t yPx, int8_t difficulty = 1)
    {
        TTestPlayer& p = TStageWorldTest::AddPlayer(n, xPx, yPx, difficulty);
        p.Hp = 3;
        return p;
    }
};
