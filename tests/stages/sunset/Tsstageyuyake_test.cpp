/*
 * Plays the sunset stage frame by frame inside a harness and checks scenery, flight, enemies, the
 * kidnapped friend and the way to the boss. A callback runs after a frame is done: it reads the
 * stage's members and the global GameObj record table, and may spawn or release things that the
 * next frame then handles. The stage keeps record indexes in which 0 means none, so tests compare
 * them with 0 and look up the record afresh. Most of the checks therefore depend on exact frame
 * numbers, and a change in the order of the stage's steps shows up as a shift by one.
 */
#include "shell/Mymath.h"
#include "stages/sunset/Tsstageyuyake.h"

#include "harness/Harness.h"
#include "heroines/Playerkestra.h"
#include "heroines/Playernuri.h"
#include "shell/Globals.h"
#include "stages/sunset/Enemybossbubble.h"
#include "stages/sunset/Enyuyake.h"
#include "support/Stagerun.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const GameDir = LMV_GAME_DIR;

// The cast is unchecked. It holds because Play hands the harness a TSStageYuyake.
TSStageYuyake& Yuyake(TSStageBase& s)
{
    return static_cast<TSStageYuyake&>(s);
}

// Runs the stage for at most frames frames, calling each after every frame.
void Play(const std::string& key, const std::string& timetable, THarnessConfig config, int32_t frames,
    const std::function<void(int32_t, TSStageYuyake&)>& each)
{
    // The harness is declared before the stage, so the stage is destroyed first, while the harness
    // still exists.
    THarness harness(key, timetable, GameDir);
    // config is a copy, so setting Frames leaves the caller's object alone.
    config.Frames = frames;
    TSStageYuyake stage;
    TInputScript still;
    harness.Run(config, &stage, still, [&](int32_t frame, int32_t, TSStageBase& s) { each(frame, Yuyake(s)); });
}

// Takes pixels and stores fixed-point units, 128 to the pixel: x = -40 becomes -5120. Velocities
// use the same scale, so a VX of 512 is 4 px a frame.
TEncount Entry(int32_t kind, int32_t xPx, int32_t yPx)
{
    TEncount e;
    e.Kind = kind;
    e.X = xPx * Px;
    e.Y = yPx * Px;
    return e;
}

// The newest record of the enemy group, 0 when it is empty.
int32_t Newest()
{
    // Index 0 stands for no record, which is why the scan starts at 1. The serial decides and not
    // the index, since a released slot can be used again and the newest record may sit below older
    // ones.
    int32_t best = 0;
    for (int32_t i = 1; i < SentinelIndex; i++)
        if (GameObj->SlotUsed[i] && GameObj->SlotGroup[i] == 3 &&
            (best == 0 || GameObj->SlotSerial[i] > GameObj->SlotSerial[best]))
            best = i;
    return best;
}

int32_t CountGroup(int32_t group)
{
    return CountGroup(*GameObj, group);
}

// A reference into the live table: it shows later changes, and after a release it may show another
// sprite's data.
TSpriteData& At(int32_t i)
{
    return GameObj->Sprites[i];
}

TEST(TSStageYuyakeTest, SceneryByBackgroundDetail)
{
    // A new harness and stage for every detail level, so no records carry over from one to the
    // next.
    for (int32_t bg : {0, 1, 2}) {
        SCOPED_TRACE(bg);
        THarness harness("Yuyake", "", GameDir);
        THarnessConfig config;
        config.BG = bg;
        config.Frames = 8;   // past the opening fade
        TSStageYuyake stage;
        TInputScript still;
        harness.Run(config, &stage, still, nullptr);

        EXPECT_EQ(GameObj->ScrollX, -256);
        for (int32_t k = 0; k < 4; k++)
            ASSERT_GT(stage.Town[k], 0);
        if (bg == 2) {
            // The sky is drawn first: the lowest record of group 0, the dusk picture next to it.
            EXPECT_EQ(CountGroup(0), 2);
            // FirstSlot gives the lowest index of the group, which the next checks tie to the
            // drawing order: the sky there, SkyLower one index above it.
            const int32_t first = GameObj->FirstSlot[0];
            EXPECT_TRUE(GameObj->SlotUsed[first]);
            EXPECT_EQ(At(first).DrawMode, 3);
            EXPECT_EQ(stage.SkyLower, first + 1);
            EXPECT_EQ(At(stage.SkyLower).DrawMode, 1);
            EXPECT_EQ(At(stage.SkyLower).Frame, 1);
            EXPECT_GT(stage.Road[0], 0);
            EXPECT_GT(stage.Road[1], 0);
        } else {
            EXPECT_EQ(CountGroup(0), 0);
            EXPECT_EQ(stage.Road[0], 0);
            EXPECT_EQ(stage.Road[1], 0);
        }
        EXPECT_EQ(At(stage.Town[0]).DrawMode, bg == 0 ? 1 : 2);
        EXPECT_EQ(At(stage.Town[3]).DrawMode, bg == 0 ? 1 : 3);
        EXPECT_EQ(At(stage.Town[3]).Frame, 1);

        // Above the buildings only the clear colour shows without the sky; RGB565 0xEE11.
        const uint32_t pixel = harness.Window.Display.LastShown().At(300, 30);
        // The pixel is packed as 0xRRGGBB.
        const int32_t r = int32_t(pixel >> 16) & 255, g = int32_t(pixel >> 8) & 255, b = int32_t(pixel) & 255;
        if (bg == 2) {
            // Fails only when all three channels are near the clear colour; a sky pixel may share
            // one or two of them.
            EXPECT_FALSE(std::abs(r - 236) <= 8 && std::abs(g - 194) <= 8 && std::abs(b - 140) <= 8);
        } else {
            // 0xEE11 splits into 29, 48 and 17. Shifted up these give 232, 192, 136, and with the
            // top bits repeated 239, 195, 140; the margin of 8 accepts both ways of widening.
            EXPECT_NEAR(r, 236, 8);
            EXPECT_NEAR(g, 194, 8);
            EXPECT_NEAR(b, 140, 8);
        }
    }
}

TEST(TSStageYuyakeTest, BuildingsScrollAtHalfTheRoadsSpeedAndWrap)
{
    struct Seen {
        int32_t frame, townX, roadX;
    };
    // 1 px a frame for the buildings, 2 px for the road; each jumps from -256 px to +256 px.
    const std::vector<Seen> expected = {
        {1, -128, -256}, {127, -127 * 128, -127 * 256}, {128, -128 * 128, 32768}, {129, -129 * 128, 32768 - 256},
        {255, -255 * 128, 256}, {256, 32768, 0}, {257, 32768 - 128, -256},
    };
    // Index of the next row to be met. The rows must stand in ascending frame order, or a row
    // would be waited for in vain and the final count would fall short.
    size_t next = 0;
    Play("Yuyake", "", THarnessConfig(), 257, [&](int32_t frame, TSStageYuyake& s) {
        if (next >= expected.size() || frame != expected[next].frame)
            return;
        const TSpriteData& town = At(s.Town[0]);
        EXPECT_EQ(town.X, expected[next].townX) << "frame " << frame;
        EXPECT_EQ(town.Y, 120 * Px);
        // The road reaches -128 * 256 = -32768, that is -256 px, on frame 128 and is put at 32768
        // instead. By frame 255 it has gone 127 steps further: 32768 - 127 * 256 = 256.
        EXPECT_EQ(At(s.Road[0]).X, expected[next].roadX) << "frame " << frame;
        // The pieces stand 512 px apart, as far as the jump from -256 px to +256 px, so after a
        // wrap Town[0] takes the place Town[1] would have had.
        EXPECT_EQ(At(s.Town[1]).X, town.X + 512 * Px);
        EXPECT_EQ(At(s.Town[2]).X, town.X);
        EXPECT_EQ(At(s.Town[2]).Y, town.Y + 160 * Px);
        EXPECT_EQ(At(s.Town[3]).X, town.X + 512 * Px);
        EXPECT_EQ(At(s.Town[3]).Y, town.Y + 160 * Px);
        EXPECT_EQ(At(s.Road[1]).X, At(s.Road[0]).X + 512 * Px);
        next++;
    });
    EXPECT_EQ(next, expected.size());
}

TEST(TSStageYuyakeTest, TheFlightTurnsTheTownSinksAndLightsComeOn)
{
    // Each holds the first frame on which its event was seen, 0 until then. Later events are
    // tested only once an earlier one has happened, so a value that is 0 from the start isn't
    // taken for a return to 0.
    int32_t turnStart = 0, turned = 0, roadGone = 0, firstLight = 0, townGone = 0, level = 0, again = 0;
    bool lowerSkyShown = false;
    Play("Yuyake", "", THarnessConfig(), 1400, [&](int32_t frame, TSStageYuyake& s) {
        if (frame == 5)
            s.Spawn(Entry(91, 0, 0));
        // The first step already lifts ScrollY off 0: 256 * sin(pi / 128) is about 6. Step 32
        // gives 256 * sin(3pi / 4) = 181, so the 32 steps span a difference of 31 frames.
        if (turnStart == 0 && GameObj->ScrollY != 0)
            turnStart = frame;
        if (turned == 0 && GameObj->ScrollX == -181 && GameObj->ScrollY == 181)
            turned = frame;
        if (roadGone == 0 && turnStart != 0 && s.Road[0] == 0)
            roadGone = frame;
        // The sky's two records are in group 0 from the beginning; a third one is the first light.
        if (firstLight == 0 && CountGroup(0) > 2) {
            firstLight = frame;
            lowerSkyShown = At(s.SkyLower).DrawMode == 3;
        }
        if (townGone == 0 && turnStart != 0 && s.Town[0] == 0) {
            townGone = frame;
            EXPECT_EQ(s.TurnState, 2);
            EXPECT_EQ(CountGroup(1), 0);
        }
        if (level == 0 && townGone != 0 && GameObj->ScrollY == 0)
            level = frame;
        if (frame == 1000) {
            ASSERT_NE(level, 0);
            // Spawned after frame 1000 has run, so the 32 steps fall on frames 1001 to 1032. The
            // buildings are gone by now, and the flight has to be level for the count to start
            // from 0.
            s.Spawn(Entry(91, 0, 0));
        }
        if (again == 0 && frame > 1000 && GameObj->ScrollY == 181)
            again = frame;
    });
    ASSERT_NE(turnStart, 0);
    // From pi to 3pi/4 in 32 steps, the scroll keeping its 2 px.
    EXPECT_EQ(turned - turnStart, 31);
    ASSERT_NE(roadGone, 0);
    ASSERT_NE(firstLight, 0);
    EXPECT_GE(firstLight, roadGone);
    EXPECT_LE(firstLight, roadGone + 2);
    EXPECT_TRUE(lowerSkyShown);
    ASSERT_NE(townGone, 0);
    // One frame of slack beyond the 32 steps that the turn itself took.
    EXPECT_LE(level - townGone, 33);
    // Without the buildings nothing levels the flight again.
    EXPECT_EQ(again - 1000, 32);
}

TEST(TSStageYuyakeTest, ShootingTheCarrierRescuesTheFriendForABonus)
{
    THarness harness("Yuyake", "", GameDir);
    THarnessConfig config;
    config.Frames = 500;
    TSStageYuyake stage;
    TInputScript still;
    int32_t scoreBefore = 0, rescued = 0, removed = 0;
    harness.Run(config, &stage, still, [&](int32_t frame, int32_t, TSStageBase&) {
        TPlayerBase* player = Players[0];
        if (frame == 3) {
            stage.Spawn(Entry(90, -40, 200));
            // A failing ASSERT inside the callback leaves just this call; the run goes on with the
            // next frame.
            ASSERT_GT(stage.Carrier, 0);
            const TSpriteData& carrier = At(stage.Carrier);
            EXPECT_EQ(carrier.Frame, 1);
            EXPECT_EQ(carrier.VX, 512);
            EXPECT_EQ(carrier.Hp, 10000);
            EXPECT_EQ(carrier.HitLeft, -18 * Px);
            EXPECT_EQ(carrier.HitRight, 24 * Px);
            EXPECT_EQ(carrier.Work3, 0);
            // The player plays Kestra: the friend is Nuri.
            ASSERT_NE(dynamic_cast<TPlayerNuriC*>(stage.Captive), nullptr);
            const TSpriteData& body = At(stage.Captive->MainSprite);
            // The friend starts 100 px ahead of the carrier, -40 + 100 = 60, and the equal VX
            // keeps that distance.
            EXPECT_EQ(body.X, 60 * Px);
            EXPECT_EQ(body.VX, 512);
            EXPECT_EQ(stage.Captive->Eyes, 1);
            ASSERT_GT(stage.HelpSprite, 0);
            // A second kidnap while the first friend is carried does nothing.
            const int32_t carrierIndex = stage.Carrier;
            TPlayerBase* captive = stage.Captive;
            stage.Spawn(Entry(90, -40, 100));
            EXPECT_EQ(stage.Carrier, carrierIndex);
            EXPECT_EQ(stage.Captive, captive);
        }
        if (frame == 20) {
            // Placed 40 px above the body before the frame moved the body on.
            const TSpriteData& body = At(stage.Captive->MainSprite);
            EXPECT_EQ(At(stage.HelpSprite).X, body.X - body.VX);
            EXPECT_EQ(At(stage.HelpSprite).Y, body.Y - body.VY - 40 * Px);
            scoreBefore = player->Score;
            // Die is called between frames here, so CurrentPlayer is set by hand first; the points
            // are then expected in this player's score.
            CurrentPlayer = player;
            stage.MouseBehavior->Die(stage.Carrier);
        }
        // The stage notices the death one frame later: it clears Carrier but keeps the friend and
        // the help sprite, whose picture changes.
        if (frame == 21) {
            rescued = frame;
            EXPECT_EQ(stage.Carrier, 0);
            // 10000 is the sum the floating text names; the other 500 come on top of it.
            EXPECT_EQ(player->Score - scoreBefore, 10000 + 500);
            ASSERT_GT(stage.HelpSprite, 0);
            EXPECT_EQ(At(stage.HelpSprite).Frame, 1);
            EXPECT_EQ(stage.Captive->Eyes, 2);
            bool text = false;
            for (int32_t i = 1; i < SentinelIndex; i++)
                text = text || (GameObj->SlotUsed[i] && GameObj->SlotGroup[i] == 5 &&
                                   GameObj->SlotText(At(i).Image) == "bonus 10000");
            EXPECT_TRUE(text);
        }
        // Catches the first frame without a friend. If that never came, removed would stay 0 and
        // fail the last check.
        if (rescued != 0 && removed == 0 && !stage.Captive) {
            removed = frame;
            EXPECT_EQ(stage.HelpSprite, 0);
        }
    });
    EXPECT_EQ(rescued, 21);
    // Flying off to the left, it leaves once past -64 px.
    EXPECT_GT(removed, 21);
}

TEST(TSStageYuyakeTest, ACarrierThatGetsAwayPaysNothing)
{
    THarness harness("Yuyake", "", GameDir);
    THarnessConfig config;
    config.Characters[0] = 3;
    config.Frames = 30;
    TSStageYuyake stage;
    TInputScript still;
    int32_t scoreBefore = 0;
    harness.Run(config, &stage, still, [&](int32_t frame, int32_t, TSStageBase&) {
        if (frame == 3) {
            stage.Spawn(Entry(90, -40, 200));
            // Anyone but Kestra is followed by a carried-off Kestra.
            EXPECT_NE(dynamic_cast<TPlayerKestra*>(stage.Captive), nullptr);
        }
        if (frame == 20) {
            // As when it leaves the frame: its record is released, and maybe reused.
            GameObj->ReleaseSprite(stage.Carrier);
            scoreBefore = Players[0]->Score;
        }
        // Unlike after a rescue, the help sprite goes at once, while the friend stays with Eyes
        // still 1 and the score doesn't move.
        if (frame == 21) {
            EXPECT_EQ(stage.Carrier, 0);
            EXPECT_EQ(stage.HelpSprite, 0);
            EXPECT_EQ(Players[0]->Score, scoreBefore);
            ASSERT_NE(stage.Captive, nullptr);
            EXPECT_EQ(stage.Captive->Eyes, 1);
        }
    });
}

TEST(TSStageYuyakeTest, TimetableKindsMakeTheirEnemies)
{
    Play("Yuyake", "", THarnessConfig(), 2, [&](int32_t frame, TSStageYuyake& s) {
        if (frame != 2)
            return;
        s.Spawn(Entry(1, 540, 100));
        // Newest has to be asked right after each Spawn, before another record joins group 3.
        int32_t i = Newest();
        ASSERT_GT(i, 0);
        EXPECT_EQ(At(i).Behavior, static_cast<TSpriteBase*>(s.CardBehavior));
        EXPECT_EQ(At(i).VX, -384);
        EXPECT_TRUE(At(i).Work1 == 0 || At(i).Work1 == 1);
        EXPECT_EQ(At(i).Hp, 250);

        for (int32_t y : {100, 300}) {
            s.Spawn(Entry(2, 330, y));
            i = Newest();
            EXPECT_EQ(At(i).Behavior, static_cast<TSpriteBase*>(s.MascotBehavior));
            EXPECT_EQ(At(i).VX, 256);
            // The middle of the screen is y = 192: from 100 the mascot moves down, from 300 up.
            EXPECT_EQ(At(i).VY, y > 192 ? -256 : 256) << y;
        }

        s.Spawn(Entry(3, 560, 150));
        i = Newest();
        EXPECT_EQ(At(i).Behavior, static_cast<TSpriteBase*>(s.MouseBehavior));
        EXPECT_EQ(At(i).Frame, 0);
        EXPECT_EQ(At(i).VX, -384);
        // With Frame 0, flying left, the 24 px side of the box is on the left; kinds 90 and 98 use
        // Frame 1 and have it on the right.
        EXPECT_EQ(At(i).HitLeft, -24 * Px);

        // 1.5 px a frame toward (300, 252) from above the middle, toward (300, 132) from below.
        struct Aim {
            int32_t y, tx, ty;
        };
        for (const Aim& a : {Aim{100, 300, 252}, Aim{192, 300, 132}}) {
            s.Spawn(Entry(4, 560, a.y));
            i = Newest();
            // The direction is scaled to 192 units, 1.5 px. From (560, 100): dx = -260, dy = 152,
            // length about 301, so VX is about -166 and VY about 97. A start at exactly 192 counts
            // as below the middle. The margin of 2 allows for rounding.
            const double dx = a.tx - 560.0, dy = a.ty - double(a.y), len = std::sqrt(dx * dx + dy * dy);
            EXPECT_NEAR(At(i).VX, dx / len * 192, 2) << a.y;
            EXPECT_NEAR(At(i).VY, dy / len * 192, 2) << a.y;
        }

        s.Spawn(Entry(98, -40, 100));
        i = Newest();
        EXPECT_EQ(At(i).Frame, 1);
        EXPECT_EQ(At(i).Hp, 4800);
        EXPECT_EQ(At(i).VX, 0);
        EXPECT_EQ(At(i).HitLeft, -18 * Px);
        EXPECT_EQ(At(i).HitRight, 24 * Px);
        // This one carries the index of the player's body in Work3, where the carrier of kind 90
        // has 0.
        EXPECT_EQ(At(i).Work3, Players[0]->MainSprite);

        // Kind 5 is a mascot only before frame 1100.
        const int32_t frameCount = s.FrameCount;
        // The frame counter is moved to both sides of the limit and put back afterwards. Only the
        // spawn at 1099 adds a record; kind 5 at 1100 and the unknown kind 77 add none.
        s.FrameCount = 1099;
        int32_t before = CountGroup(3);
        s.Spawn(Entry(5, 330, 100));
        EXPECT_EQ(CountGroup(3), before + 1);
        s.FrameCount = 1100;
        s.Spawn(Entry(5, 330, 100));
        s.Spawn(Entry(77, 330, 100));
        EXPECT_EQ(CountGroup(3), before + 1);
        s.FrameCount = frameCount;
    });
}

TEST(TSStageYuyakeTest, TwoPlayersReadTheirOwnTimetable)
{
    THarnessConfig config;
    config.Players = 2;
    bool seen = false;
    Play("Yuyake2", "3, 10, 560, 100, 0, 1, 0\n", config, 12, [&](int32_t frame, TSStageYuyake& s) {
        if (frame == 1) {
            EXPECT_EQ(s.Encounters->Key, "Yuyake2");
            // The single line of text yields two entries. The size is asserted before entry 0 is
            // read.
            ASSERT_EQ(s.Encounters->Entries.size(), 2u);
            EXPECT_EQ(s.Encounters->Entries[0].Kind, 3);
        }
        seen = seen || CountGroup(3) == 1;
    });
    EXPECT_TRUE(seen);
}

TEST(TSStageYuyakeTest, TheRealStagePlaysThroughToTheBubbleBoss)
{
    const std::string timetable = ReadText(std::string(GameDir) + "/data/enc_Yuyake.txt");
    ASSERT_FALSE(timetable.empty());
    THarness harness("Yuyake", timetable, GameDir);
    THarnessConfig config;
    config.Frames = 9000;
    TSStageYuyake stage;
    TInputScript script;
    std::string error;
    // The script steers the player during the first 900 frames; after that no keys are given.
    ASSERT_TRUE(script.Parse("1-120 up\n121-400 down right\n401-700 up\n701-900 left\n", error)) << error;
    bool captive = false, lights = false, freeEntryBubble = false, pictures = true;
    int32_t fight = 0, lightsFrame = 0;
    // Drawn only on the frames looked at, the rest is quick.
    auto drawNext = [](bool draw) { GameObj->FrameSkip = draw ? 0 : 1000000; };
    harness.Run(config, &stage, script, [&](int32_t frame, int32_t, TSStageBase&) {
        captive = captive || stage.Captive != nullptr;
        // The count above 20 waits until many lights are out, so that the picture taken a frame
        // later shows them.
        if (lightsFrame == 0 && stage.TurnState == 2 && CountGroup(0) > 20)
            lightsFrame = frame;
        lights = lightsFrame != 0;
        TEnemyBossBubble* boss = static_cast<TEnemyBossBubble*>(stage.Boss);
        if (fight == 0 && boss->State == 2)
            fight = frame;
        for (int32_t i = 1; i < SentinelIndex; i++)
            freeEntryBubble = freeEntryBubble ||
                              (GameObj->SlotUsed[i] && At(i).Behavior == boss->BubbleBehavior && At(i).Type == 0x8002);
        const bool shown = frame == 400 || (lightsFrame != 0 && frame == lightsFrame + 1) || (fight != 0 && frame == fight + 300);
        // The write stands left of &&, so a picture is still written after an earlier one has
        // failed.
        if (shown)
            pictures = harness.WriteShownFrame(harness.Folder + "/frame" + std::to_string(frame) + ".png") && pictures;
        // FrameSkip set here acts on the following frame, so drawing is switched on one frame
        // ahead: frame 399 enables 400, the lights frame the one after it, and fight + 299 enables
        // fight + 300. These must match the frames in shown, or an undrawn picture would be saved.
        const bool next = frame + 1 == 400 || frame == lightsFrame || (fight != 0 && frame + 1 == fight + 300);
        drawNext(next);
        // Past the fight's first seconds nothing more is looked at: the rest ends at once.
        if (fight != 0 && frame > fight + 300 && GameObj->TransitionMode == 0) {
            // Entered only while no transition runs, so the closing one is started once and not
            // set back to level 0 on every frame.
            GameObj->TransitionMode = 1;
            GameObj->TransitionLevel = 0;
            GameObj->TransitionStep = 0;
        }
    });
    EXPECT_TRUE(captive);
    EXPECT_TRUE(lights);
    ASSERT_NE(fight, 0);
    EXPECT_TRUE(freeEntryBubble);
    EXPECT_TRUE(pictures);
}

} // namespace
