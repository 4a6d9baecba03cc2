#include "shell/Mymath.h"
#include "stages/sky/Tsstage1.h"

#include "harness/Harness.h"
#include "shell/Globals.h"
#include "stages/sky/Enemygrumb.h"
#include "support/Stagerun.h"
#include "support/Worldtest.h"
#include "world/Enemybase.h"
#include "world/Eventscript.h"
#include "world/Gameobj.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string GameDir = LMV_GAME_DIR;

// The stage's templates and groups over a bare world, for its timetable entries.
class Tsstage1Test : public TWorldTest {
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        World->BG = 0;
        Stage.reset(new TSStage1);
        Stage->ReserveGroups();
        Stage->InitStageSprites();
    }
    void TearDown() override
    {
        Stage.reset();
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TWorldTest::TearDown();
    }

    // The record made by one entry (x, y in px), 0 when none.
    int32_t SpawnOne(int32_t kind, int32_t x, int32_t y, int32_t group)
    {
        const int32_t before = CountGroup(*World, group);
        TEncount entry;
        entry.Kind = kind;
        entry.X = x * Px;
        entry.Y = y * Px;
        Stage->Spawn(entry);
        if (CountGroup(*World, group) == before)
            return 0;
        int32_t newest = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == group &&
                (newest == 0 || World->SlotSerial[i] > World->SlotSerial[newest]))
                newest = i;
        return newest;
    }

    std::unique_ptr<TSStage1> Stage;
};

TEST_F(Tsstage1Test, CardsPickTheirPathByTheEntrysHeightAndIgnoreItsX)
{
    struct Case {
        int32_t x, y;  // px
        int32_t path;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{0, 2, 1}, Case{300, 0, 0}, Case{-50, 300, 1}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        const int32_t card = SpawnOne(1, c.x, c.y, 3);
        ASSERT_GT(card, 0);
        const TSpriteData& r = World->Sprites[card];
        EXPECT_EQ(r.Behavior, static_cast<TSpriteBase*>(Stage->BadcardBehavior));
        EXPECT_EQ(r.Work1, c.path);
        EXPECT_EQ(r.X, 600 * Px);
        EXPECT_EQ(r.Y, 0);
        EXPECT_EQ(r.Hp, 250);
        EXPECT_EQ(r.Type, 2);
    }
}

TEST_F(Tsstage1Test, MouseEntryWithANegativeXRunsMirroredWithAMirroredBox)
{
    struct Case {
        int32_t x;
        int32_t work1, frame, left, right;  // box edges in px
    };
    for (const Case& c : {Case{0, 0, 0, -24, 6}, Case{250, 0, 0, -24, 6}, Case{-1, 1, 1, -6, 24}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.x);
        const int32_t mouse = SpawnOne(2, c.x, 140, 3);
        ASSERT_GT(mouse, 0);
        const TSpriteData& r = World->Sprites[mouse];
        EXPECT_EQ(r.Behavior, static_cast<TSpriteBase*>(Stage->NezumiBehavior));
        EXPECT_EQ(r.X, 600 * Px);
        EXPECT_EQ(r.Y, 140 * Px);
        EXPECT_EQ(r.Work1, c.work1);
        EXPECT_EQ(r.Frame, c.frame);
        EXPECT_EQ(r.HitLeft, c.left * Px);
        EXPECT_EQ(r.HitRight, c.right * Px);
        EXPECT_EQ(r.HitTop, -25 * Px);
        EXPECT_EQ(r.HitBottom, 30 * Px);
    }
    // The template itself stays as it was.
    EXPECT_EQ(Stage->TplNezumi.HitLeft, -24 * Px);
}

TEST_F(Tsstage1Test, CatsSecretsAndFullGroups)
{
    const int32_t cat = SpawnOne(3, 560, 120, 3);
    ASSERT_GT(cat, 0);
    EXPECT_EQ(World->Sprites[cat].X, 560 * Px);
    EXPECT_EQ(World->Sprites[cat].Y, 120 * Px);
    EXPECT_EQ(World->Sprites[cat].VY, 256);
    EXPECT_EQ(World->Sprites[cat].Hp, 20000);

    // The secret item's group holds one: a second entry while the first is there makes nothing.
    const int32_t secret = SpawnOne(91, 300, 96, 2);
    ASSERT_GT(secret, 0);
    EXPECT_EQ(World->Sprites[secret].Work1, 300 * Px);
    EXPECT_EQ(World->Sprites[secret].Work2, 96 * Px);
    EXPECT_EQ(SpawnOne(91, 100, 100, 2), 0);
    EXPECT_EQ(World->Sprites[secret].X, 300 * Px);

    // Kinds the stage does not know, and enemies while all 80 records are taken, make nothing.
    EXPECT_EQ(SpawnOne(4, 300, 100, 3), 0);
    EXPECT_EQ(SpawnOne(0, 300, 100, 3), 0);
    while (World->FreeCount(3) > 0)
        SpawnOne(1, 0, 0, 3);
    EXPECT_EQ(CountGroup(*World, 3), 80);
    for (int32_t kind : {1, 2, 3})
        EXPECT_EQ(SpawnOne(kind, -1, 300, 3), 0) << "kind " << kind;
}

TEST(Tsstage1Run, BackgroundDetailDecidesTilesAndCloudsWhichScrollLeft)
{
    struct Case {
        int32_t bg;
        int32_t tiles, clouds;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 0}, Case{2, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << "background detail " << c.bg);
        THarness harness("Jyouku", "", GameDir);
        THarnessConfig config;
        config.BG = c.bg;
        config.StageNo = 2;
        config.Frames = 12;
        TSStage1 stage;
        int32_t tileX[13] = {};
        int32_t cloudX[13][3] = {};
        int32_t cloudIndex[3] = {};
        harness.Run(config, &stage, TInputScript(), [&](int32_t frame, int32_t, TSStageBase& s) {
            if (frame == 1) {
                // In the order they were made.
                std::vector<int32_t> made;
                for (int32_t i = 1; i < SentinelIndex; i++)
                    if (harness.World->SlotUsed[i] && harness.World->SlotGroup[i] == 1)
                        made.push_back(i);
                std::sort(made.begin(), made.end(), [&](int32_t a, int32_t b) {
                    return harness.World->SlotSerial[a] < harness.World->SlotSerial[b];
                });
                for (size_t k = 0; k < made.size() && k < 3; k++)
                    cloudIndex[k] = made[k];
            }
            if (s.BgTile[0] != 0)
                tileX[frame] = harness.World->Sprites[s.BgTile[0]].X;
            for (int32_t k = 0; k < c.clouds; k++)
                cloudX[frame][k] = harness.World->Sprites[cloudIndex[k]].X;
        });
        EXPECT_EQ(CountGroup(*harness.World, 0), c.tiles);
        EXPECT_EQ(CountGroup(*harness.World, 1), c.clouds);
        EXPECT_EQ(stage.BgTile[0] != 0, c.tiles > 0);
        if (c.tiles > 0) {
            // A quarter of the scroll of -256: half a pixel per frame.
            for (int32_t f = 2; f <= 12; f++)
                EXPECT_EQ(tileX[f] - tileX[f - 1], -64) << "frame " << f;
            EXPECT_EQ(harness.World->Sprites[stage.BgTile[1]].X, tileX[12] + 512 * Px);
        }
        for (int32_t k = 0; k < c.clouds; k++) {
            const TSpriteData& cloud = harness.World->Sprites[cloudIndex[k]];
            EXPECT_EQ(cloud.DrawMode, 9);
            EXPECT_EQ(cloud.Work2, 0xFFFF);
            // 2, 2.5 and 3 px per frame to the left, and the parallax step of -0.5 truncated
            // with the position takes another 1/128 px; a cloud that left comes back on the right.
            const int32_t vx[3] = {-256, -320, -384};
            EXPECT_EQ(cloud.VX, vx[k]);
            for (int32_t f = 2; f <= 12; f++) {
                const int32_t step = cloudX[f][k] - cloudX[f - 1][k];
                if (cloudX[f][k] != (80 + 512) * Px + vx[k]) {
                    EXPECT_EQ(step, vx[k] - 1) << "cloud " << k << " frame " << f;
                }
            }
        }
        if (c.bg == 0) {
            // Nothing covers the left edge: the clear colour 0x75FC shows.
            const uint32_t p = harness.Window.Display.LastShown().At(5, 100);
            EXPECT_EQ((p >> 19) & 31, 14u);
            EXPECT_EQ((p >> 10) & 63, 47u);
            EXPECT_EQ((p >> 3) & 31, 28u);
        }
    }
}

// The real timetable and dialogue with a player who does not shoot: every kind of enemy comes,
// the storm cloud stops at 420 px for its talk while the timetable stands still, and once Shot
// has gone through the lines the fight starts and the boss fires.
TEST(Tsstage1Run, StagePlaysThroughItsWavesToTheBossAndItsFight)
{
    const std::string timetable = ReadText(GameDir + "/data/enc_Jyouku.txt");
    ASSERT_FALSE(timetable.empty());
    THarness harness("Jyouku", timetable, GameDir);
    LinkDialogue(harness, GameDir);
    const std::string script = "1-400 up\n401-800 down\n2000-2300 up\n" + ShotEvery(20, 9000, 20);
    TInputScript input;
    std::string error;
    ASSERT_TRUE(input.Parse(script, error)) << error;
    THarnessConfig config;
    config.StageNo = 2;
    config.Frames = 9000;
    // Drawing is skipped but for the frames written out for a look (LMV_FRAMES_DIR).
    const char* frames = std::getenv("LMV_FRAMES_DIR");
    harness.World->FrameSkip = 2;

    TSStage1 stage;
    std::set<std::string> met;
    TBossWatch watch;
    int32_t lastFrame = 0;
    harness.Run(config, &stage, input, [&](int32_t frame, int32_t, TSStageBase& s) {
        TGameObj& w = *harness.World;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            const TSpriteData& r = w.Sprites[i];
            if (!w.SlotUsed[i] || !r.Behavior)
                continue;
            if (r.Behavior == static_cast<TSpriteBase*>(stage.BadcardBehavior))
                met.insert(r.Work1 ? "card B" : "card A");
            if (r.Behavior == static_cast<TSpriteBase*>(stage.NezumiBehavior))
                met.insert(r.Work1 ? "mouse mirrored" : "mouse");
            if (r.Behavior == static_cast<TSpriteBase*>(stage.CatBehavior))
                met.insert("cat");
            if (w.SlotGroup[i] == 2)
                met.insert("secret");
        }
        watch.Look(frame, w, s, 120000);
        lastFrame = frame;
        auto look = [&](int32_t f) {
            return frames && (f % 500 == 0 || (watch.TalkFrame && f == watch.TalkFrame + 30) ||
                                 (watch.FightFrame && f == watch.FightFrame + 60));
        };
        if (look(frame))
            harness.WriteShownFrame(std::string(frames) + "/sky_" + std::to_string(frame) + ".png");
        w.FrameSkip = look(frame + 1) ? 0 : 2;
        // Some of the fight is enough: the run ends as after a fade to black.
        if (watch.FightFrame != 0 && frame > watch.FightFrame + 400) {
            w.TransitionMode = 1;
            w.TransitionLevel = 0;
            w.TransitionStep = 0;
        }
    });
    for (const char* kind : {"card A", "card B", "mouse", "mouse mirrored", "cat", "secret"})
        EXPECT_EQ(met.count(kind), 1u) << kind;
    ASSERT_GT(watch.TalkFrame, 0);
    EXPECT_TRUE(watch.ClockStood);
    ASSERT_GT(watch.FightFrame, watch.TalkFrame);
    // Eight presses, 20 frames apart, go through the lines.
    EXPECT_LT(watch.FightFrame - watch.TalkFrame, 240);
    EXPECT_GT(watch.FiredFrame, 0);
    EXPECT_LE(watch.FiredFrame - watch.FightFrame, 2);
    EXPECT_LT(lastFrame, 9000);
}

} // namespace
