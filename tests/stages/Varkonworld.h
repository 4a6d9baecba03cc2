// A world for the night-flight stage's behaviours and its crab: the stage's groups, the shared
// templates marked so that their copies can be told apart, and test players in group 6.
#pragma once
#include "Envarkon.h"
#include "Gameobj.h"
#include "Globals.h"
#include "Mymath.h"
#include "Playerbase.h"
#include "Sharedsprites.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Sets up the sprite groups, marked templates and players that these behaviours need, and offers
// ways to run and find records. Copies made from a template keep its Work2, so a test can let a
// behaviour fire and then ask Marked what came out, in order of creation. The card template also
// carries a live behaviour object owned by the fixture. Groups must be reserved before players or
// records are made, and teardown clears the global templates and player pointers that refer to the
// fixture.
class TVarkonWorld : public TWorldTest {
protected:
    static constexpr int32_t Px = 128;
    // Marks in Work2, which none of these behaviours writes on the bullets.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotL = 101;
    static constexpr int32_t MarkShotO = 102;
    static constexpr int32_t MarkCrystal = 103;
    static constexpr int32_t MarkCard = 104;

    void SetUp() override
    {
        TWorldTest::SetUp();
        // Each pair is a group and the number of records reserved for it: {3, 80} gives group 3
        // room for 80.
        const int32_t groups[][2] = {{0, 16}, {1, 5}, {2, 1}, {3, 80}, {4, 10}, {5, 22}, {6, 100}, {24, 300}, {25, 380}};
        for (const auto& g : groups)
            World->AllocGroup(g[0], g[1]);
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplShotA.Work2 = MarkShotA;
        TplShotA.Type = 0x8004;
        TplShotL.Work2 = MarkShotL;
        TplShotL.Type = 0x8010;
        TplShotO.Work2 = MarkShotO;
        TplShotO.Type = 0x8004;
        TplCrystal.Work2 = MarkCrystal;
        TplCrystal.Type = 0x20;
        // The template stores the address of a fixture member, so TearDown must wipe it before the
        // fixture is destroyed.
        TplCard.Behavior = &Card;
        TplCard.Type = 2;
        TplCard.Hp = 500;
        TplCard.Work2 = MarkCard;
        TplBomb.DrawMode = 1;
        GameSeed(2024);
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
        p.MainSprite = World->CreateSprite(&p.Template[0], 6, xPx * Px, yPx * Px);
        Players[n] = &p;
        if (!CurrentPlayer)
            CurrentPlayer = &p;
        // Add player 0 before player 1: the last call decides the count, so the reverse order
        // would leave it at 1 with two bodies placed.
        World->PlayerCount = n + 1;
        return p;
    }

    TSpriteData& BodyOf(int n) { return World->Sprites[Player[n].MainSprite]; }

    int32_t Make(const TSpriteData& t, int32_t group, int32_t xPx, int32_t yPx)
    {
        const int32_t i = World->CreateSprite(&t, group, xPx * Px, yPx * Px);
        // A non-fatal check, because the ASSERT macros of gtest need a function that returns void.
        // After a failure the caller still receives the index, which is then 0 or less.
        EXPECT_GT(i, 0);
        return i;
    }

    // One record alone, moved and aged the way the draw pass does it.
    void Step(int32_t i)
    {
        TSpriteData& s = World->Sprites[i];
        if (s.Behavior)
            s.Behavior->Move(i);
        // A record with DrawMode 0 has run its behaviour above, but keeps its position and age.
        if (s.DrawMode != 0) {
            s.X += s.VX;
            s.Y += s.VY;
            s.Age++;
        }
    }

    bool Alive(int32_t i) const { return World->SlotUsed[i] != 0; }

    // The records carrying a mark in Work2, oldest first.
    std::vector<int32_t> Marked(int32_t mark) const
    {
        std::vector<int32_t> found;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->Sprites[i].Work2 == mark)
                found.push_back(i);
        // Slot order need not be creation order, so the serial decides; tests can then rely on the
        // first entry being the oldest.
        std::sort(found.begin(), found.end(),
                  [this](int32_t a, int32_t b) { return World->SlotSerial[a] < World->SlotSerial[b]; });
        return found;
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
    TTestPlayer Player[2];
};
