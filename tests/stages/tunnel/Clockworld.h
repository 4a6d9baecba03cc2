// The world around the clock boss for its tests: stage 6's groups, one or two players, the clock
// made and brought in as the stage does it, and the frame loop of the stage (behaviours, then the
// sprite pass).
#pragma once
#include "stages/tunnel/Enclock.h"
#include "stages/tunnel/Enclockorb.h"
#include "stages/tunnel/Tsstage3.h"
#include "support/Stageworld.h"

#include <memory>

class TClockWorldTest : public TStageWorldTest {
protected:
    void SetUp() override
    {
        TStageWorldTest::SetUp();
        const int32_t groups[][2] = {{3, 40}, {4, 40}, {6, 20}, {24, 100}, {25, 380}, {26, 39}};
        AllocGroups(groups);
        // Marks that tell the bullets apart; the stage gives them their behaviours.
        TplShotC = TSpriteData();
        Mark(TplShotA, 'A', 0);
        Mark(TplShotB, 'B', 0);
        Mark(TplShotC, 'C', 0);
        Mark(TplShotExp, 'E', 0);
        Mark(TplShotO, 'O', 0);
        GameSeed(4321);
    }

    void TearDown() override
    {
        Boss.reset();
        TplShotC = TSpriteData();
        TStageWorldTest::TearDown();
    }

    TTestPlayer& AddPlayer(int n, int8_t character, int32_t x, int32_t y)
    {
        TTestPlayer& p = TStageWorldTest::AddPlayer(n, x, y, 2);
        p.CharacterId = character;
        p.Hp = 3;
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

    TSpriteData& Face() { return World->Sprites[Boss->BodySprite]; }
    TSpriteData& Hand(int h) { return World->Sprites[Boss->HandSprite[h]]; }

    // Live records of group whose Work2 is mark (any when mark is 0); counts by group, not the base's by mark.
    int Count(int32_t group, int32_t mark = 0) const
    {
        int n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotSerial[i] != 0 && World->SlotGroup[i] == group &&
                (mark == 0 || World->Sprites[i].Work2 == mark))
                n++;
        return n;
    }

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
