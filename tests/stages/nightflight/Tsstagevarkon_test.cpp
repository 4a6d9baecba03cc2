/*
 * Runs the night stage directly on a bare world and once through the full harness, and checks what
 * its timetable entries do to the background, walkers, clear colour, solid edges, scroll and boss.
 * The direct tests build the stage with Start, feed it one entry with Spawn and advance it with
 * Updates, then read the results from the stage's sprite indices, where 0 stands for no sprite,
 * and from the world's records. The harness test plays the real timetable with scripted input,
 * notes the frames at which events show and compares the distances between them.
 */
#include "shell/Mymath.h"
#include "stages/nightflight/Tsstagevarkon.h"

#include "harness/Harness.h"
#include "shell/Globals.h"
#include "stages/nightflight/Enemykani.h"
#include "support/Stagerun.h"
#include "support/Worldtest.h"
#include "world/Eventscript.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The stage's own part on a bare world: no display, no players.
class TsstagevarkonTest : public TWorldTest {
protected:
    // The templates are cleared both here and in TearDown, so that neither an earlier nor a later
    // test shares what this stage filled in.
    void SetUp() override
    {
        TWorldTest::SetUp();
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
    }
    void TearDown() override
    {
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TWorldTest::TearDown();
    }

    // May be called several times in one test, because ResetSprites first drops what the last
    // round made. BG has to be set before the stage builds its sprites, since it decides which of
    // them exist, and the groups must be there before anything is put in them.
    void Start(int32_t bg)
    {
        World->ResetSprites();
        World->BG = bg;
        Stage.CreateBoss();
        Stage.ReserveGroups();
        World->AllocGroup(24, 100);
        World->AllocGroup(25, 380);
        Stage.InitStageSprites();
    }

    // Takes pixels and stores units of 1/128 px, so an x of 560 becomes 71680. The other fields of
    // the entry stay zero.
    void Spawn(int32_t kind, int32_t xPx = 0, int32_t yPx = 0)
    {
        TEncount e = {};
        e.Kind = kind;
        e.X = xPx * Px;
        e.Y = yPx * Px;
        Stage.Spawn(e);
    }

    void Updates(int n)
    {
        for (int k = 0; k < n; k++)
            Stage.UpdateBackground();
    }

    // Counts the entries that still hold a sprite index. The stage sets them to 0 when the stars
    // are gone, so the result drops to 0 after dawn.
    int32_t Stars() const
    {
        int32_t n = 0;
        for (int32_t s : Stage.Stars)
            n += s != 0;
        return n;
    }

    TSStageVarkon Stage;
};

TEST_F(TsstagevarkonTest, BackgroundDetailDecidesSkyMoonStarsAndDayPicture)
{
    // Detail 2 needs 1 moon, 12 stars, 1 sky and 2 tiles. That is 16 records, exactly what group 0
    // holds, hence the free count of 0 further down.
    const struct {
        int32_t bg;
        bool moon, sky, tiles;
        int32_t stars;
    } cases[] = {{0, false, false, false, 0}, {1, true, false, false, 12}, {2, true, true, true, 12}};
    for (const auto& c : cases) {
        Start(c.bg);
        EXPECT_EQ(Stage.Moon != 0, c.moon) << c.bg;
        EXPECT_EQ(Stage.SkySprite != 0, c.sky) << c.bg;
        EXPECT_EQ(Stage.BgTile[0] != 0 && Stage.BgTile[1] != 0, c.tiles) << c.bg;
        EXPECT_EQ(Stars(), c.stars) << c.bg;
        EXPECT_EQ(Stage.ClearColor, 0x5295);
        EXPECT_EQ(World->ScrollX, -256);
    }
    // Full detail: group 0 is full, drawn night gradient first and the hidden day picture last.
    EXPECT_EQ(World->FreeCount(0), 0);
    EXPECT_LT(Stage.SkySprite, Stage.Moon);
    for (int32_t s : Stage.Stars) {
        EXPECT_LT(Stage.Moon, s);
        EXPECT_LT(s, Stage.BgTile[1]);
        const TSpriteData& star = World->Sprites[s];
        EXPECT_LE(star.VX, -12);
        EXPECT_GE(star.VX, -128);
    }
    // Mode 1 keeps the day picture unseen, 7 blends it by Param and 3 draws it opaque. The dawn
    // tests follow a tile from 1 through 7 to 3.
    EXPECT_EQ(World->Sprites[Stage.BgTile[0]].DrawMode, 1);
    EXPECT_EQ(World->Sprites[Stage.SkySprite].DrawMode, 3);
}

TEST_F(TsstagevarkonTest, WalkersAndCansInTheUpperHalfAreUpsideDownAndRightOfTheMiddleWalkLeft)
{
    Start(0);
    // An x above 256 means walking left and a y below 192 means upside down, both strictly: (256,
    // 191) walks right upside down, (257, 192) walks left upright. Upside down is frame 2 for kind
    // 3, but frame 7 with Work4 at -6 for kind 4.
    const struct {
        int32_t kind, x, y;
        int32_t vx, frame, work4;
    } cases[] = {
        {3, 560, 342, -512, 0, 0}, {3, -40, 342, 512, 0, 0}, {3, 560, 40, -512, 2, 0}, {3, 256, 191, 512, 2, 0},
        {3, 257, 192, -512, 0, 0}, {4, 540, 300, -128, 0, 6}, {4, 100, 90, 128, 7, -6}, {4, 256, 192, 128, 0, 6},
    };
    for (const auto& c : cases) {
        const int32_t before = World->FreeCount(3);
        Spawn(c.kind, c.x, c.y);
        ASSERT_EQ(World->FreeCount(3), before - 1);
        // The newest record of the group is the one just handed out.
        int32_t newest = 0;
        // Records from earlier cases are still in group 3, so the highest serial number picks the
        // right one. Index 0 means none found yet, which is why the search starts at 1.
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == 3 &&
                (newest == 0 || World->SlotSerial[i] > World->SlotSerial[newest]))
                newest = i;
        const TSpriteData& s = World->Sprites[newest];
        EXPECT_EQ(s.VX, c.vx) << c.kind << " " << c.x << " " << c.y;
        EXPECT_EQ(s.Frame, c.frame) << c.kind << " " << c.x << " " << c.y;
        EXPECT_EQ(s.Work4, c.work4) << c.kind << " " << c.x << " " << c.y;
    }
}

TEST_F(TsstagevarkonTest, DawnWithoutDetailBrightensTheClearColourInAHundredFrames)
{
    Start(0);
    Spawn(90);
    EXPECT_EQ(Stage.DawnTime, 1);
    Updates(50);
    // Half way: red 39936 and green 1168 kept to their bits, blue 21.
    EXPECT_EQ(Stage.ClearColor, 0x9C95);
    Updates(50);
    EXPECT_EQ(Stage.ClearColor, 0xEEB5);
    // Ten frames past the end show that the colour stops there and does not run on into other
    // bits.
    Updates(10);
    EXPECT_EQ(Stage.ClearColor, 0xEEB5);
}

TEST_F(TsstagevarkonTest, DawnWithLightDetailFadesTheMoonAndStarsOutIn86Frames)
{
    Start(1);
    Spawn(90);
    // Kept here because the stage sets Moon to 0 at the end of the fade, while the slot must still
    // be checked for its release.
    const int32_t moon = Stage.Moon;
    EXPECT_EQ(World->Sprites[moon].DrawMode, 7);
    for (int32_t s : Stage.Stars)
        EXPECT_EQ(World->Sprites[s].DrawMode, 7);
    Updates(85);
    ASSERT_NE(Stage.Moon, 0);
    // One update before the end Param is 1, as a fall from 256 by 3 per frame gives: 256 - 85 * 3
    // = 1.
    EXPECT_EQ(World->Sprites[moon].Param, 1);
    for (int32_t s : Stage.Stars)
        EXPECT_EQ(World->Sprites[s].Param, 1);
    Updates(1);
    EXPECT_EQ(Stage.Moon, 0);
    EXPECT_EQ(Stars(), 0);
    EXPECT_FALSE(World->SlotUsed[moon]);
    // Light detail has no sky or tiles, so releasing the moon and the 12 stars empties the whole
    // group.
    EXPECT_EQ(World->FreeCount(0), 16);
    // The clear colour brightens meanwhile.
    Updates(14);
    EXPECT_EQ(Stage.ClearColor, 0xEEB5);
}

TEST_F(TsstagevarkonTest, DawnWithFullDetailFadesTheDayPictureInOverTheNight)
{
    Start(2);
    Spawn(90);
    const int32_t tile = Stage.BgTile[0];
    EXPECT_EQ(World->Sprites[tile].DrawMode, 7);
    Updates(85);
    EXPECT_EQ(World->Sprites[tile].DrawMode, 7);
    // 85 * 3 = 255 is the last blended value. The next update makes both tiles opaque and gives up
    // the night sprites in the same frame, so the night stays behind the picture for as long as it
    // shows through.
    EXPECT_EQ(World->Sprites[tile].Param, 255);
    EXPECT_NE(Stage.SkySprite, 0);
    Updates(1);
    EXPECT_EQ(World->Sprites[Stage.BgTile[0]].DrawMode, 3);
    EXPECT_EQ(World->Sprites[Stage.BgTile[1]].DrawMode, 3);
    EXPECT_EQ(Stage.SkySprite, 0);
    EXPECT_EQ(Stage.Moon, 0);
    EXPECT_EQ(Stars(), 0);
    // The tiles stand for the clear colour.
    EXPECT_EQ(Stage.ClearColor, 0x5295);
}

TEST_F(TsstagevarkonTest, DawnBringsSolidBandsAlongTheTopAndBottomEdges)
{
    Start(0);
    Spawn(90);
    ASSERT_EQ(World->FreeCount(1), 1);
    // Where a record finding solid parts is stopped, inside the first strip of each line.
    TSpriteData probe;
    // The box reaches 1 px each way, so y 15 covers 14 to 16 and y 18 covers 17 to 19: the top
    // band ends between them. The cases at x 1000 and 1300 show that the bottom band goes on far
    // to the right.
    probe.HitMask = 0x80;
    probe.HitLeft = probe.HitTop = -1 * Px;
    probe.HitRight = probe.HitBottom = 1 * Px;
    World->AllocGroup(8, 1);
    const struct {
        int32_t x, y;
        bool solid;
    } cases[] = {{700, 2, true}, {700, 15, true}, {700, 18, false}, {700, 200, false},
                 {700, 364, false}, {700, 368, true}, {1000, 380, true}, {1300, 380, true}};
    for (const auto& c : cases) {
        const int32_t q = World->CreateSprite(&probe, 8, c.x * Px, c.y * Px);
        EXPECT_EQ(World->FindHit(1, q) > 0, c.solid) << c.x << " " << c.y;
        // Group 8 holds a single record, so the probe has to go before the next case can make its
        // own.
        World->ReleaseSprite(q);
    }
}

TEST_F(TsstagevarkonTest, ScrollSlowsToACrawlOnceTheCrabHasEntered)
{
    Start(0);
    Updates(10);
    EXPECT_EQ(World->ScrollX, -256);
    Spawn(99, 560, 172);
    ASSERT_NE(Stage.Boss->BodySprite, 0);
    // The scroll eases by 2 per frame: -256 + 121 * 2 = -14, and one more step reaches -12, where
    // it stays.
    Updates(121);
    EXPECT_EQ(World->ScrollX, -14);
    Updates(1);
    EXPECT_EQ(World->ScrollX, -12);
    Updates(50);
    EXPECT_EQ(World->ScrollX, -12);
}

TEST_F(TsstagevarkonTest, TalkBeginsBeforeTheCrabEnters)
{
    // No cast flies in on a bare world.
    TPlayerBase* (*saved)(int32_t) = NewCharacter;
    // Other tests share this function pointer, so it is put back straight after the spawn, before
    // any check.
    NewCharacter = nullptr;
    Start(0);
    Spawn(93);
    NewCharacter = saved;
    EXPECT_EQ(Stage.Boss->InTalk, 1);
    EXPECT_TRUE(Stage.Script->Running);
    EXPECT_EQ(Stage.Boss->BodySprite, 0);
}

// The real stage from the generated data: night, dawn, the talk and the crab.
TEST(TsstagevarkonHarnessTest, NightTurnsToDayAndTheCrabWalksInAfterItsTalk)
{
    const std::string game = LMV_GAME_DIR;
    std::ifstream file(game + "/data/enc_Varkon.txt");
    ASSERT_TRUE(file.good());
    std::stringstream timetable;
    timetable << file.rdbuf();

    THarness harness("Varkon", timetable.str(), game);
    ASSERT_FALSE(harness.Folder.empty());
    std::filesystem::create_directories(harness.Folder + "/data/Japanese");
    for (const char* name : {"evt_Varkon.txt", "setting.txt"})
        std::filesystem::copy_file(game + "/data/Japanese/" + name, harness.Folder + "/data/Japanese/" + name);

    // Up and down in the night, then a press every 20 frames for the talk.
    const std::string script = "1-60 up\n61-180 down\n" + ShotEvery(20, 12000, 20);
    TInputScript input;
    std::string error;
    ASSERT_TRUE(input.Parse(script, error)) << error;

    THarnessConfig config;
    config.StageNo = 3;
    config.Frames = 12000;
    config.BG = 2;
    TSStageVarkon stage;
    // 0 means not seen yet, so these keep the first frame of their event. The exception is
    // talkEnd, which moves on while the script runs and ends at its last frame.
    int32_t dawn = 0, opaque = 0, talkStart = 0, talkEnd = 0, entered = 0, crawl = 0;
    bool nightSky = false, bossDuringTalk = false;
    int32_t startX = 0, walkedX = 0;
    // Frames to look at, only where asked for.
    const char* frames = std::getenv("LMV_FRAMES_DIR");
    auto shoot = [&](const std::string& name) {
        if (frames)
            harness.WriteShownFrame(std::string(frames) + "/varkon_" + name);
    };
    harness.Run(config, &stage, input, [&](int32_t frame, int32_t, TSStageBase&) {
        if (frame == 200) {
            nightSky = stage.SkySprite != 0 && stage.Moon != 0;
            shoot("night.png");
        }
        if (dawn == 0 && stage.DawnTime > 0)
            dawn = frame;
        if (dawn != 0 && opaque == 0 && GameObj->Sprites[stage.BgTile[0]].DrawMode == 3)
            opaque = frame;
        if (dawn != 0 && frame == dawn + 400)
            shoot("day.png");
        if (stage.Script->Running) {
            if (talkStart == 0)
                talkStart = frame;
            talkEnd = frame;
            bossDuringTalk = bossDuringTalk || stage.Boss->BodySprite != 0;
            if (frame == talkStart + 30)
                shoot("talk.png");
        }
        if (entered == 0 && stage.Boss->BodySprite != 0) {
            entered = frame;
            startX = GameObj->Sprites[stage.Boss->BodySprite].X;
        }
        if (entered != 0 && frame == entered + 300) {
            walkedX = GameObj->Sprites[stage.Boss->BodySprite].X;
            shoot("crab.png");
        }
        if (entered != 0 && crawl == 0 && GameObj->ScrollX == -12)
            crawl = frame;
    });

    EXPECT_TRUE(nightSky);
    ASSERT_GT(dawn, 0);
    // The day picture fades in over 86 frames, the frame of dawn included.
    EXPECT_EQ(opaque - dawn, 85);
    EXPECT_EQ(stage.Moon, 0);
    EXPECT_EQ(stage.SkySprite, 0);
    // The talk runs before the crab enters, and the crab comes right after it.
    ASSERT_GT(talkStart, dawn);
    EXPECT_FALSE(bossDuringTalk);
    ASSERT_GT(entered, talkEnd);
    EXPECT_LT(entered - talkEnd, 70);
    // It walks in from the right, and the scroll eases from 2 px to 12/128 px per frame.
    EXPECT_LT(walkedX, startX);
    // From -256 to -12 in steps of 2 takes 122 frames. The frame of entry already makes the first
    // step, which leaves a distance of 121.
    EXPECT_EQ(crawl - entered, 121);
}

} // namespace
