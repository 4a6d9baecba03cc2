// The world around the sunset stage's enemies and its boss: the stage's groups, a test player
// whose body stands where a test puts it, the shared templates marked so that their copies can
// be told apart, and the bubble templates filled as the stage fills them.
#pragma once
#include "stages/sunset/Enyuyake.h"
#include "support/Stageworld.h"

class TYuyakeWorldTest : public TStageWorldTest {
protected:
    // Marks in Work2 of the templates the enemies copy without writing Work2.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotL = 101;
    static constexpr int32_t MarkCrystal = 102;

    void SetUp() override
    {
        TStageWorldTest::SetUp();
        const int32_t groups[][2] = {{0, 51}, {1, 6}, {2, 1}, {3, 80}, {4, 4}, {5, 22}, {6, 100},
                                     {24, 200}, {25, 380}};
        AllocGroups(groups);
        Mark(TplShotA, MarkShotA, 0x8004);
        Mark(TplShotL, MarkShotL, 0x8010);
        Mark(TplCrystal, MarkCrystal, 0x20);
        TplBomb.DrawMode = 1;
        TplFloatText.Image = World->AllocTextSlot();
        TplFloatText.DrawMode = 12;

        FillBubble(TplBubbleS, &BubbleS, 12, 300);
        TplBubbleS.Work1 = 60;
        FillBubble(TplBubbleM, &BubbleM, 32, 2500);

        Player[0].Difficulty = 1;
        Player[0].Spawn();
        Players[0] = CurrentPlayer = &Player[0];
        GameSeed(4321);
    }

    void TearDown() override
    {
        TplBubbleS = TSpriteData();
        TplBubbleM = TSpriteData();
        TStageWorldTest::TearDown();
    }

    // As the stage fills it: a box of half side r px, one pixel less to the right and below.
    static void FillBubble(TSpriteData& t, TSpriteBase* behavior, int32_t r, int32_t hp)
    {
        t = TSpriteData();
        t.Behavior = behavior;
        t.DrawMode = 5;
        t.Type = 2;
        SetHitBox(t, -r, -r, r - 1, r - 1, Px);
        t.Hp = hp;
    }

    TSpriteData& Body() { return BodyOf(0); }
    void PlaceBody(int32_t xPx, int32_t yPx)
    {
        Body().X = xPx * Px;
        Body().Y = yPx * Px;
    }

    // A record of group 3 at (x, y) px.
    int32_t Put(TSpriteBase* behavior, int32_t xPx, int32_t yPx)
    {
        TSpriteData t;
        t.Behavior = behavior;
        t.Type = 2;
        return Make(t, 3, xPx, yPx);
    }

    TSpriteData& R(int32_t i) { return World->Sprites[i]; }

    // Live records of group, oldest first.
    std::vector<int32_t> InGroup(int32_t group) const
    {
        std::vector<int32_t> found;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == group)
                found.push_back(i);
        std::sort(found.begin(), found.end(),
                  [this](int32_t a, int32_t b) { return World->SlotSerial[a] < World->SlotSerial[b]; });
        return found;
    }

    // Only among the bullets, or the items for the crystal: the enemies' own Work2 may match.
    std::vector<int32_t> Marked(int32_t mark) const
    {
        std::vector<int32_t> found;
        for (int32_t i : InGroup(mark == MarkCrystal ? 6 : 25))
            if (World->Sprites[i].Work2 == mark)
                found.push_back(i);
        return found;
    }

    TEnBubbleS BubbleS;
    TEnBubbleM BubbleM;
};
