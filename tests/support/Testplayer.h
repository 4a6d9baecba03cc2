// A player for tests of what stands around the players (behaviours, enemies, the stage): it
// counts the calls of the stage, keeps the last input it was given, and moves its body record by
// the held direction; a test sets any field it needs.
#pragma once
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"

#include <cstring>

class TTestPlayer : public TPlayerBase {
public:
    // The character's own sizes.
    void AllocShotGroups() override
    {
        Calls.AllocShotGroups++;
        if (!GameObj || CharacterId < 0 || CharacterId > 6)
            return;
        for (int32_t g = 0; g < 8; g++)
            if (ShotGroupSizes[CharacterId][g] > 0)
                GameObj->AllocGroup(8 + 8 * PlayerNo + g, ShotGroupSizes[CharacterId][g]);
    }
    void FairyShoot() override {}
    void OnSpawned() override {}
    void LoadCharacterImages() override {}
    void LoadGraphics(bool full) override
    {
        Calls.LoadGraphics++;
        FullGraphics = full ? 1 : 0;
    }
    // The body in group 6, where the stage keeps the players' records.
    void Spawn() override
    {
        Calls.Spawn++;
        if (GameObj)
            MainSprite = GameObj->CreateSprite(&Template[0], 6, (100 + 40 * PlayerNo) * 128, 192 * 128);
    }
    void ResetForStage() override { Calls.ResetForStage++; }
    void SpawnForTalk() override
    {
        Spawn();
        ResetForStage();
    }
    void RemoveSprites() override
    {
        Calls.RemoveSprites++;
        if (GameObj && MainSprite)
            GameObj->ReleaseSprite(MainSprite);
        MainSprite = 0;
    }
    void EnterStep() override { Calls.EnterStep++; }
    void FallStep() override { Calls.FallStep++; }
    void UpdateParts() override { Calls.UpdateParts++; }
    void Update(TKeyBlock& held, TKeyBlock& pressed) override
    {
        Calls.Update++;
        std::memcpy(&Held, &held, sizeof(Held));
        std::memcpy(&Pressed, &pressed, sizeof(Pressed));
        if (GameObj && MainSprite > 0 && MainSprite < SentinelIndex) {
            TSpriteData& body = GameObj->Sprites[MainSprite];
            body.X += (held.Button[kbRight] - held.Button[kbLeft]) * 256;
            body.Y += (held.Button[kbDown] - held.Button[kbUp]) * 256;
        }
    }
    void UpdateFairy() override { Calls.UpdateFairy++; }
    bool CastStep() override
    {
        Calls.CastStep++;
        return LeaveCast;
    }

    struct {
        int AllocShotGroups = 0, LoadGraphics = 0, Spawn = 0, ResetForStage = 0, RemoveSprites = 0;
        int EnterStep = 0, FallStep = 0, UpdateParts = 0, Update = 0, UpdateFairy = 0, CastStep = 0;
    } Calls;
    TKeyBlock Held = {};
    TKeyBlock Pressed = {};
    bool LeaveCast = false;
};
