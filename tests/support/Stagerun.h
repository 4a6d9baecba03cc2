// What the tests that play a stage through the harness share: the game's data, and press scripts.
#pragma once
#include "harness/Harness.h"
#include "shell/Mymath.h"
#include "world/Encount.h"
#include "world/Enemyboss.h"
#include "world/Eventscript.h"
#include "world/Gameobj.h"
#include "world/Tsstagebase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

// Empty for a file that cannot be read.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The harness brings the pictures; the stage's dialogue comes from the game's data tree as well.
inline void LinkDialogue(const THarness& harness, const std::string& game)
{
    std::error_code error;
    for (const char* language : {"Japanese", "German", "Chinese"})
        std::filesystem::create_directory_symlink(game + "/data/" + language, harness.Folder + "/data/" + language,
            error);
}

inline int32_t CountGroup(const TGameObj& world, int32_t group)
{
    int32_t n = 0;
    for (int32_t i = 1; i < SentinelIndex; i++)
        n += world.SlotUsed[i] && world.SlotGroup[i] == group;
    return n;
}

// A boss coming in as the stage plays it: it stops at 420 px, not yet hittable, to talk while the
// timetable's clock stands still; once the lines are through it fights at its full Hp and fires.
struct TBossWatch {
    int32_t TalkFrame = 0;
    int32_t TalkClock = -1;
    int32_t FightFrame = 0;
    int32_t FiredFrame = 0;
    bool ClockStood = true;

    // Each frame; true on the one the fight starts.
    bool Look(int32_t frame, const TGameObj& w, TSStageBase& s, int32_t maxHp)
    {
        const TEnemyBoss& boss = *s.Boss;
        const TSpriteData* body = boss.BodySprite ? &w.Sprites[boss.BodySprite] : nullptr;
        if (boss.State == 1 && TalkFrame == 0) {
            TalkFrame = frame;
            TalkClock = s.Encounters->Clock;
            EXPECT_EQ(body->X, 420 * Px);
            EXPECT_TRUE(s.Script->Running);
            EXPECT_EQ(body->Type, 0);
        }
        if (boss.State == 1)
            ClockStood = ClockStood && s.Encounters->Clock == TalkClock;
        bool started = false;
        if (boss.State == 2 && FightFrame == 0) {
            FightFrame = frame;
            started = true;
            EXPECT_FALSE(s.Script->Running);
            EXPECT_EQ(boss.MaxHp, maxHp);
            EXPECT_EQ(body->Type, 2);
        }
        if (FightFrame != 0 && FiredFrame == 0 && CountGroup(w, 25) > 0)
            FiredFrame = frame;
        return started;
    }
};

// Shot on every step-th frame from first, before end.
inline std::string ShotEvery(int32_t first, int32_t end, int32_t step)
{
    std::string script;
    for (int32_t f = first; f < end; f += step)
        script += std::to_string(f) + " shot\n";
    return script;
}
