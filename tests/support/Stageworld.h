// A world for the behaviours of a stage: the groups it reserves, the shared templates cleared so
// that a test sees only what it marks, and test players whose bodies stand where a test puts them.
#pragma once
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

class TStageWorldTest : public TWorldTest {
protected:

    void SetUp() override
    {
        TWorldTest::SetUp();
        ClearTemplates();
    }

    void TearDown() override
    {
        ClearTemplates();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    // Rows of group and size.
    template <size_t N>
    void AllocGroups(const int32_t (&groups)[N][2])
    {
        for (const auto& g : groups)
            World->AllocGroup(g[0], g[1]);
    }

    // Another test's stage may have filled them.
    static void ClearTemplates()
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
    }

    // Work2 is not written by the behaviours on the bullets they copy, so it tells copies apart.
    static void Mark(TSpriteData& t, int32_t mark, int32_t type)
    {
        t.Work2 = mark;
        t.Type = type;
    }

    TTestPlayer& AddPlayer(int n, int32_t xPx, int32_t yPx, int8_t difficulty = 1, int32_t group = 6)
    {
        TTestPlayer& p = Player[n];
        p.PlayerNo = n;
        p.Difficulty = difficulty;
        p.MainSprite = World->CreateSprite(&p.Template[0], group, xPx * Px, yPx * Px);
        Players[n] = &p;
        if (!CurrentPlayer)
            CurrentPlayer = &p;
        World->PlayerCount = std::max(World->PlayerCount, n + 1);
        return p;
    }

    TSpriteData& BodyOf(int n) { return World->Sprites[Player[n].MainSprite]; }

    int32_t Make(const TSpriteData& t, int32_t group, int32_t xPx, int32_t yPx)
    {
        const int32_t i = World->CreateSprite(&t, group, xPx * Px, yPx * Px);
        EXPECT_GT(i, 0);
        return i;
    }

    bool Alive(int32_t i) const { return World->SlotUsed[i] != 0; }

    // The live records carrying a mark, oldest first.
    std::vector<int32_t> Marked(int32_t mark, int32_t TSpriteData::*field = &TSpriteData::Work2) const
    {
        std::vector<int32_t> found;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->Sprites[i].*field == mark)
                found.push_back(i);
        std::sort(found.begin(), found.end(),
                  [this](int32_t a, int32_t b) { return World->SlotSerial[a] < World->SlotSerial[b]; });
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

    TTestPlayer Player[2];
};
