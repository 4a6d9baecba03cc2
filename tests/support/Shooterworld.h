// A stage's world around one real character for the tests of the characters: the groups in the
// stage's order, the player's shot groups reserved by the character,
// the player spawned and playing at (200 px, 200 px), counted silent sound effects, and the
// user's language and score record that unlock the voices.
#pragma once
#include "heroines/Characters.h"
#include "platform/Audio.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Mymath.h"
#include "support/Testsprites.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class TShooterWorldTest : public ::testing::Test {
protected:
    static constexpr int32_t BodyX = 200;
    static constexpr int32_t BodyY = 200;
    static constexpr int32_t FairyX = 120;
    static constexpr int32_t FairyY = 150;

    void SetUp() override
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            SavedLocale.push_back(v ? std::string(v) : std::string("\x01"));
        }
        SetLanguage("en_US.UTF-8");
        UseSilentAudio(&Audio);
        Sound.reset(new TDSoundObj);
        ASSERT_TRUE(Sound->Create(nullptr));
        DSound = Sound.get();
        Score.HighestStage = 1;
        HiScore = &Score;
    }

    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        P.reset();
        GameObj = nullptr;
        HiScore = nullptr;
        DSound = nullptr;
        Sound.reset();
        UseSilentAudio(nullptr);
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (size_t i = 0; i < 3; i++) {
            if (SavedLocale[i] == "\x01")
                unsetenv(names[i]);
            else
                setenv(names[i], SavedLocale[i].c_str(), 1);
        }
    }

    static void SetLanguage(const char* locale) { setenv("LC_ALL", locale, 1); }

    // A fresh sound object, so that a voice slot loaded by an earlier spawn starts empty.
    void FreshSound()
    {
        DSound = nullptr;
        Sound.reset(new TDSoundObj);
        ASSERT_TRUE(Sound->Create(nullptr));
        DSound = Sound.get();
    }

    void Begin(int32_t id, int32_t playerNo = 0)
    {
        P.reset();
        World.reset(new TGameObj);
        GameObj = World.get();
        World->ResetSprites();
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        for (TSpriteData* t : {&TplParticle, &TplParticleS, &TplParticleL, &TplParticleO})
            t->Behavior = &Still;

        P.reset(MakeCharacter(id));
        ASSERT_NE(P, nullptr);
        P->SetPlayerNo(playerNo);
        const int32_t early[][2] = {{1, 10}, {2, 10}, {3, 80}, {4, 10}, {5, 22}, {6, 100}, {7, 20}};
        for (const auto& g : early)
            World->AllocGroup(g[0], g[1]);
        P->AllocShotGroups();
        for (const auto& g : Late)
            World->AllocGroup(g[0], g[1]);
        DressTemplates();

        Players[playerNo] = P.get();
        CurrentPlayer = P.get();
        P->FullGraphics = 1;
        P->Spawn();
        P->ResetForStage();
        P->State = 0;
        Body().X = BodyX * Px;
        Body().Y = BodyY * Px;
        Fairy().X = FairyX * Px;
        Fairy().Y = FairyY * Px;
    }

    // Marks the shot templates before the spawn, so that a test can tell them apart.
    virtual void DressTemplates() {}

    TSpriteData& Body() { return World->Sprites[P->MainSprite]; }
    TSpriteData& Fairy() { return World->Sprites[P->FairySprite]; }

    // A record of group at (x, y) px with a box of half-size px around it.
    int32_t Put(int32_t group, TSpriteBase* behavior, int32_t type, int32_t x, int32_t y, int32_t half = 4,
                int32_t hp = 100000)
    {
        TSpriteData r;
        r.Behavior = behavior;
        r.Type = type;
        r.Hp = hp;
        r.HitLeft = r.HitTop = -half * Px;
        r.HitRight = r.HitBottom = half * Px;
        const int32_t i = World->CreateSprite(&r, group, x * Px, y * Px);
        EXPECT_GT(i, 0) << "group " << group;
        return i;
    }

    int32_t Count(int32_t group) const
    {
        int32_t n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            n += World->SlotUsed[i] && World->SlotGroup[i] == group;
        return n;
    }

    void ReleaseGroup(int32_t group)
    {
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->SlotGroup[i] == group)
                World->ReleaseSprite(i);
        }
    }

    void Frame()
    {
        TKeyBlock none = {};
        P->Update(none, none);
    }

    int Plays(int32_t slot) const { return Audio.Plays[slot]; }

    // The groups after the player's, which a fixture may size differently before Begin.
    int32_t Late[4][2] = {{24, 100}, {25, 380}, {26, 39}, {27, 3}};
    std::unique_ptr<TGameObj> World;
    TStill Still;
    TTarget Enemy;
    std::unique_ptr<TPlayerBase> P;
    TSilentAudioRecord Audio;
    std::unique_ptr<TDSoundObj> Sound;
    THiScore Score;
    std::vector<std::string> SavedLocale;
};
