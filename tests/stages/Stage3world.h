// A world for the behaviours of stages 5 and 6: the groups those stages reserve, marked bullet
// templates, and test players with their bodies in group 0.
#pragma once
#include "Gameobj.h"
#include "Globals.h"
#include "Mymath.h"
#include "Playerbase.h"
#include "Sharedsprites.h"
#include "Tsstage3.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"

#include <gtest/gtest.h>

#include <vector>

// Gives a test a sprite world with reserved groups, bullet templates that carry a recognisable
// number, and up to two test players. Setup reserves the groups first, because records are created
// into them, then wipes and marks the shared templates and seeds the generator. A test adds
// players and records, drives one record at a time with Step, and counts bullets by the mark they
// copied. Stage templates and player pointers are globals, so teardown clears them before the next
// test.
class TStage3WorldTest : public TWorldTest {
protected:
    static constexpr int32_t Px = 128;
    // Marks in Work2 to tell the bullets of each template apart.
    static constexpr int32_t MarkShotA = 100;
    static constexpr int32_t MarkShotB = 101;
    static constexpr int32_t MarkShotExp = 102;
    static constexpr int32_t MarkShotH = 103;
    static constexpr int32_t MarkShotC = 104;

    void SetUp() override
    {
        TWorldTest::SetUp();
        Groups(80);
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        // Marking has to follow this wipe, since assigning a fresh TSpriteData replaces Work2 and
        // Type.
        TplShotC = TSpriteData();
        Mark(TplShotA, MarkShotA);
        Mark(TplShotB, MarkShotB);
        Mark(TplShotExp, MarkShotExp);
        Mark(TplShotH, MarkShotH);
        Mark(TplShotC, MarkShotC);
        TplFloatText.Image = World->AllocTextSlot();
        TplFloatText.DrawMode = 12;
        GameSeed(4321);
    }

    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplShotC = TSpriteData();
        // These globals point into the fixture's own Player array, which dies with the test
        // object.
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    void Groups(int32_t enemies)
    {
        // The reset lets a test call Groups again with another size for group 3 after SetUp
        // reserved 80. Do that before adding players or records.
        World->ResetSprites();
        World->AllocGroup(0, 4);
        World->AllocGroup(1, 14);
        World->AllocGroup(2, 2);
        World->AllocGroup(3, enemies);
        World->AllocGroup(5, 10);
        World->AllocGroup(6, 100);
        World->AllocGroup(24, 200);
        World->AllocGroup(25, 380);
    }

    static void Mark(TSpriteData& t, int32_t mark)
    {
        t.Work2 = mark;
        t.Type = 0x8004;
    }

    TTestPlayer& AddPlayer(int n, int32_t xPx, int32_t yPx, int8_t difficulty = 1)
    {
        TTestPlayer& p = Player[n];
        p.PlayerNo = n;
        p.Difficulty = difficulty;
        p.Hp = 3;
        p.MainSprite = World->CreateSprite(&p.Template[0], 0, xPx * Px, yPx * Px);
        Players[n] = &p;
        if (!CurrentPlayer)
            CurrentPlayer = &p;
        // Adding player 1 makes the count 2; adding player 0 leaves it as it was.
        World->PlayerCount = n == 1 ? 2 : World->PlayerCount;
        return p;
    }

    int32_t Make(const TSpriteData& t, int32_t x, int32_t y, int32_t group = 3)
    {
        return World->CreateSprite(&t, group, x, y);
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
        // Tested after Move because the behaviour may have released the record. With DrawMode 0 a
        // record runs its behaviour but neither moves nor ages.
        if (World->SlotUsed[i] && s.DrawMode != 0) {
            s.X += s.VX;
            s.Y += s.VY;
            s.Age++;
        }
    }

    bool Alive(int32_t i) const { return World->SlotUsed[i] != 0; }

    TTestPlayer Player[2];
};
