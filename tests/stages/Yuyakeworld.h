// The world around the sunset stage's enemies and its boss: the stage's groups, a test player
// whose body stands where a test puts it, the shared templates marked so that their copies can
// be told apart, and the bubble templates filled as the stage fills them.
#pragma once
#include "Enyuyake.h"
#include "Gameobj.h"
#include "Globals.h"
#include "Mymath.h"
#include "Sharedsprites.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

class TYuyakeWorldTest : public TWorldTest {
protected:
    static constexpr int32_t Px = 128;
    // Marks in Work2 of the templates the enemies copy without writing Work2.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotL = 101;
    static constexpr int32_t MarkCrystal = 102;

    void SetUp() override
    {
        TWorldTest::SetUp();
        const int32_t groups[][2] = {{0, 51}, {1, 6}, {2, 1}, {3, 80}, {4, 4}, {5, 22}, {6, 100},
                                     {24, 200}, {25, 380}};
        for (const auto& g : groups)
            World->AllocGroup(g[0], g[1]);
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplShotA.Type = 0x8004;
        TplShotA.Work2 = MarkShotA;
        TplShotL.Type = 0x8010;
        TplShotL.Work2 = MarkShotL;
        TplCrystal.Type = 0x20;
        TplCrystal.Work2 = MarkCrystal;
        TplBomb.DrawMode = 1;
        TplFloatText.Image = World->AllocTextSlot();
        TplFloatText.DrawMode = 12;

        TplBubbleS = TSpriteData();
        TplBubbleS.Behavior = &BubbleS;
        TplBubbleS.DrawMode = 5;
        TplBubbleS.Type = 2;
        TplBubbleS.HitLeft = TplBubbleS.HitTop = -12 * Px;
        TplBubbleS.HitRight = TplBubbleS.HitBottom = 11 * Px;
        TplBubbleS.Hp = 300;
        TplBubbleS.Work1 = 60;
        TplBubbleM = TSpriteData();
        TplBubbleM.Behavior = &BubbleM;
        TplBubbleM.DrawMode = 5;
        TplBubbleM.Type = 2;
        TplBubbleM.HitLeft = TplBubbleM.HitTop = -32 * Px;
        TplBubbleM.HitRight = TplBubbleM.HitBottom = 31 * Px;
        TplBubbleM.Hp = 2500;

        Player.Difficulty = 1;
        Player.Spawn();
        Players[0] = CurrentPlayer = &Player;
        GameSeed(4321);
    }

    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplBubbleS = TSpriteData();
        TplBubbleM = TSpriteData();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    TSpriteData& Body() { return World->Sprites[Player.MainSprite]; }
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
        const int32_t i = World->CreateSprite(&t, 3, xPx * Px, yPx * Px);
        EXPECT_GT(i, 0);
        return i;
    }

    TSpriteData& R(int32_t i) { return World->Sprites[i]; }
    bool Alive(int32_t i) const { return World->SlotUsed[i] != 0; }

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

    std::vector<int32_t> Marked(int32_t mark) const
    {
        std::vector<int32_t> found;
        for (int32_t i : InGroup(mark == MarkCrystal ? 6 : 25))
            if (World->Sprites[i].Work2 == mark)
                found.push_back(i);
        return found;
    }

    // One frame as the stage runs it: every behaviour, then the draw pass moves and ages.
    void Frame()
    {
        for (int32_t i = 1; i < SentinelIndex; i++) {
            TSpriteBase* behavior = World->Sprites[i].Behavior;
            if (World->SlotUsed[i] && behavior)
                behavior->Move(i);
        }
        World->DrawSprites();
    }

    TTestPlayer Player;
    TEnBubbleS BubbleS;
    TEnBubbleM BubbleM;
};
