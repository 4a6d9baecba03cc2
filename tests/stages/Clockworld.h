// The world around the clock boss for its tests: stage 6's groups, one or two players, the clock
// made and brought in as the stage does it, and the frame loop of the stage (behaviours, then the
// sprite pass).
#pragma once
#include "Enclock.h"
#include "Enclockorb.h"
#include "Gameobj.h"
#include "Globals.h"
#include "Mymath.h"
#include "Playerbase.h"
#include "Sharedsprites.h"
#include "Tsstage3.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"

#include <gtest/gtest.h>

#include <memory>

class TClockWorldTest : public TWorldTest {
protected:
    static constexpr int32_t Px = 128;

    void SetUp() override
    {
        TWorldTest::SetUp();
        World->AllocGroup(3, 40);
        World->AllocGroup(4, 40);
        World->AllocGroup(6, 20);
        World->AllocGroup(24, 100);
        World->AllocGroup(25, 380);
        World->AllocGroup(26, 39);
        // Marks that tell the bullets apart; the stage gives them their behaviours.
        TplShotA = TSpriteData();
        TplShotA.Work2 = 'A';
        TplShotB = TSpriteData();
        TplShotB.Work2 = 'B';
        TplShotC = TSpriteData();
        TplShotC.Work2 = 'C';
        TplShotExp = TSpriteData();
        TplShotExp.Work2 = 'E';
        TplShotO = TSpriteData();
        TplShotO.Work2 = 'O';
        TplShotH = TSpriteData();
        TplShotL = TSpriteData();
        GameSeed(4321);
    }

    void TearDown() override
    {
        Boss.reset();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplShotC = TSpriteData();
        TWorldTest::TearDown();
    }

    TTestPlayer& AddPlayer(int n, int8_t character, int32_t x, int32_t y)
    {
        TTestPlayer& p = Player[n];
        p.PlayerNo = n;
        p.CharacterId = character;
        p.Hp = 3;
        p.Difficulty = 2;
        p.MainSprite = World->CreateSprite(&p.Template[0], 6, x * Px, y * Px);
        Players[n] = &p;
        if (!CurrentPlayer)
            CurrentPlayer = &p;
        World->PlayerCount = n + 1;
        return p;
    }

    // Made, initialised and entered at (x, y) px, as the stage does it.
    TEnClock& MakeClock(int32_t x = 600, int32_t y = 192)
    {
        Boss.reset(new TEnClock);
        Boss->Init();
        Boss->LoadGraphics();
        Boss->Appear(x * Px, y * Px);
        return *Boss;
    }

    // The dialogue is over: the next frame starts the fight.
    void StartFight()
    {
        Boss->State = 1;
        Boss->InTalk = 0;
        Frame();
    }

    void Frame()
    {
        for (int32_t i = 1; i < SentinelIndex; i++) {
            TSpriteBase* behavior = World->Sprites[i].Behavior;
            if (behavior)
                behavior->Move(i);
        }
        World->DrawSprites();
    }

    TSpriteData& Face() { return World->Sprites[Boss->BodySprite]; }
    TSpriteData& Hand(int h) { return World->Sprites[Boss->HandSprite[h]]; }
    TSpriteData& Body(int n) { return World->Sprites[Player[n].MainSprite]; }

    // Live records of group whose Work2 is mark (any when mark is 0).
    int Count(int32_t group, int32_t mark = 0) const
    {
        int n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotSerial[i] != 0 && World->SlotGroup[i] == group &&
                (mark == 0 || World->Sprites[i].Work2 == mark))
                n++;
        return n;
    }

    TTestPlayer Player[2];
    std::unique_ptr<TEnClock> Boss;
};

// The generator's state after that many draws from seed; it leaves the generator there.
inline uint64_t StateAfter(uint32_t seed, int draws)
{
    GameSeed(seed);
    for (int i = 0; i < draws; i++)
        GameRandom();
    return GameRandomState();
}
