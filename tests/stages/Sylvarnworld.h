// A world for the behaviours of stage 4: the groups the stage reserves, marked bullet templates,
// and test players with their bodies in group 6.
#pragma once
#include "Gameobj.h"
#include "Globals.h"
#include "Mymath.h"
#include "Playerbase.h"
#include "Sharedsprites.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"

#include <gtest/gtest.h>

#include <vector>

class TSylvarnWorldTest : public TWorldTest {
protected:
    static constexpr int32_t Px = 128;
    // Marks in Work2 to tell the bullets of each template apart.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotExp = 102;
    static constexpr int32_t MarkCrystal = 105;
    static constexpr int32_t MarkTrail = 106;

    void SetUp() override
    {
        TWorldTest::SetUp();
        World->AllocGroup(0, 1);
        World->AllocGroup(1, 6);
        World->AllocGroup(2, 2);
        World->AllocGroup(3, 80);
        World->AllocGroup(4, 1);
        World->AllocGroup(6, 100);
        World->AllocGroup(24, 100);
        World->AllocGroup(25, 380);
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplShotA.Work2 = MarkShotA;
        TplShotA.Type = 0x8004;
        TplShotExp.Work2 = MarkShotExp;
        TplShotExp.Type = 0x8000;
        TplCrystal.Work2 = MarkCrystal;
        TplCrystal.Type = 0x20;
        TplTrail.Work2 = MarkTrail;
        GameSeed(4321);
    }

    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    TTestPlayer& AddPlayer(int n, int32_t xPx, int32_t yPx, int8_t difficulty = 1)
    {
        TTestPlayer& p = Player[n];
        p.PlayerNo = n;
        p.Difficulty = difficulty;
        p.Hp = 3;
        p.MainSprite = World->CreateSprite(&p.Template[0], 6, xPx * Px, yPx * Px);
        Players[n] = &p;
        if (!CurrentPlayer)
            CurrentPlayer = &p;
        World->PlayerCount = n == 1 ? 2 : 1;
        return p;
    }

    // The live records carrying a mark in Work2.
    std::vector<int32_t> Marked(int32_t mark) const
    {
        std::vector<int32_t> found;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->Sprites[i].Work2 == mark)
                found.push_back(i);
        return found;
    }
    size_t Count(int32_t mark) const { return Marked(mark).size(); }

    // One record alone, moved and aged the way the draw pass does it.
    void Step(int32_t i)
    {
        TSpriteData& s = World->Sprites[i];
        if (s.Behavior)
            s.Behavior->Move(i);
        if (World->SlotUsed[i] && s.DrawMode != 0) {
            s.X += s.VX;
            s.Y += s.VY;
            s.Age++;
        }
    }

    bool Alive(int32_t i) const { return World->SlotUsed[i] != 0; }

    TTestPlayer Player[2];
};
