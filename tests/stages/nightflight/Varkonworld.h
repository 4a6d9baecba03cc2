// A world for the night-flight stage's behaviours and its crab: the stage's groups, the shared
// templates marked so that their copies can be told apart, and test players in group 6.
#pragma once
#include "stages/nightflight/Envarkon.h"
#include "support/Stageworld.h"

class TVarkonWorld : public TStageWorldTest {
protected:
    // Marks in Work2, which none of these behaviours writes on the bullets.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotL = 101;
    static constexpr int32_t MarkShotO = 102;
    static constexpr int32_t MarkCrystal = 103;
    static constexpr int32_t MarkCard = 104;

    void SetUp() override
    {
        TStageWorldTest::SetUp();
        const int32_t groups[][2] = {{0, 16}, {1, 5}, {2, 1}, {3, 80}, {4, 10}, {5, 22}, {6, 100}, {24, 300}, {25, 380}};
        AllocGroups(groups);
        Mark(TplShotA, MarkShotA, 0x8004);
        Mark(TplShotL, MarkShotL, 0x8010);
        Mark(TplShotO, MarkShotO, 0x8004);
        Mark(TplCrystal, MarkCrystal, 0x20);
        TplCard.Behavior = &Card;
        Mark(TplCard, MarkCard, 2);
        TplCard.Hp = 500;
        TplBomb.DrawMode = 1;
        GameSeed(2024);
    }

    int32_t CountIn(int32_t group) const
    {
        int32_t n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            n += World->SlotUsed[i] && World->SlotGroup[i] == group;
        return n;
    }

    void ReleaseAllOfGroup(int32_t group)
    {
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == group)
                World->ReleaseSprite(i);
    }

    TEnBadcardVarkon Card;
};
