/*
 * Tests the stage object behind stages 5 and 6, from its parts up to whole runs. The fixture tests
 * call its steps directly: groups, timetable entries, boss choice and background. The tunnel tests
 * draw into real surfaces filled with a pattern that can be read back. The two runs play the stage
 * in a harness from a timetable and an input script, and a callback looks at the world on each
 * frame and notes when something first happens.
 */
#include "stages/tunnel/Tsstage3.h"

#include "harness/Harness.h"
#include "platform/Surface.h"
#include "shell/Ddrawobj.h"
#include "stages/tunnel/Enclock.h"
#include "stages/tunnel/Enemyquembra.h"
#include "stages/tunnel/Enframe.h"
#include "stages/tunnel/Enstage3.h"
#include "stages/tunnel/Stage3world.h"
#include "support/Stagerun.h"
#include "support/Worlddisplay.h"
#include "world/Eventscript.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// The build supplies the path. The two runs read their timetable and dialogue data below it.
const std::string GameDir = LMV_GAME_DIR;

class Tsstage3Test : public TStage3WorldTest {
protected:
    void SetUp() override
    {
        TStage3WorldTest::SetUp();
        // Made once the world is set up, and destroyed in TearDown before the world is, so the
        // stage never outlives it.
        Stage.reset(new TSStage3);
        Stage->StageNo = 5;
    }
    void TearDown() override
    {
        Stage.reset();
        TStage3WorldTest::TearDown();
    }

    // The groups and templates of a stage start, without pictures.
    void Start(int32_t stageNo, int32_t bg)
    {
        // The stage number and the detail level come first, because the group sizes depend on the
        // one and the background sprites on the other. Group 25 is reserved here for the bullets.
        // The old records and lines are cleared, so a test can start again for each case.
        Stage->StageNo = stageNo;
        World->BG = bg;
        World->ResetSprites();
        World->ClearPolyLinesAndTexts();
        Stage->ReserveGroups();
        World->AllocGroup(25, 380);
        Stage->InitStageSprites();
    }

    int32_t Spawn(int32_t kind, int32_t xPx, int32_t yPx, int32_t param = 0)
    {
        // The new record is found by comparing the used slots before and after. The set is in
        // rising order, so the lowest new slot is returned, or 0 when the entry made nothing.
        const std::set<int32_t> before = Live();
        TEncount entry;
        entry.Kind = kind;
        entry.X = xPx * Px;
        entry.Y = yPx * Px;
        entry.Param = param;
        Stage->Spawn(entry);
        for (int32_t i : Live())
            if (!before.count(i))
                return i;
        return 0;
    }

    std::set<int32_t> Live() const
    {
        std::set<int32_t> live;
        // Slot 0 is left out because an index of 0 stands for no record throughout these tests.
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i])
                live.insert(i);
        return live;
    }

    std::unique_ptr<TSStage3> Stage;
};

TEST_F(Tsstage3Test, GroupsFollowTheStage)
{
    // Stage 5 gives nearly all its room to group 3, where the frame needs 80 places. Stage 6
    // splits the same number between groups 3 and 4.
    const struct {
        int32_t stage;
        int32_t sizes[5];
    } cases[] = {{5, {1, 14, 1, 80, 1}}, {6, {1, 14, 1, 40, 40}}};
    for (const auto& c : cases) {
        Stage->StageNo = c.stage;
        World->ResetSprites();
        Stage->ReserveGroups();
        for (int32_t g = 0; g < 5; g++)
            EXPECT_EQ(World->FreeCount(g), c.sizes[g]) << "stage " << c.stage << " group " << g;
    }
    std::string key;
    Stage->StageNo = 5;
    Stage->GetStageKey(key);
    // The same key is part of the name of the timetable that the stage 5 run reads.
    EXPECT_EQ(key, "InNovaTerm");
    Stage->StageNo = 6;
    Stage->GetStageKey(key);
    EXPECT_EQ(key, "Last");
}

TEST_F(Tsstage3Test, EntriesMakeTheirEnemiesWithTheirSetUp)
{
    AddPlayer(0, 100, 192);
    Start(5, 0);
    const int32_t orb = Spawn(2, 300, 150);
    ASSERT_NE(orb, 0);
    EXPECT_EQ(World->Sprites[orb].Behavior, static_cast<TSpriteBase*>(Stage->Glimsora));
    // The place in the entry becomes the centre of the orbit, kept in Work1 and Work2, since the
    // orb's own position changes with its age.
    EXPECT_EQ(World->Sprites[orb].Work1, 300 * Px);
    EXPECT_EQ(World->Sprites[orb].Work2, 150 * Px);
    EXPECT_EQ(World->Sprites[orb].Hp, 2300);
    EXPECT_EQ(World->Sprites[orb].Param, 1);
    const int32_t mailer = Spawn(3, -20, 192);
    ASSERT_NE(mailer, 0);
    // 2 px a frame to the right, which brings it in from 20 px beyond the left edge. The next kind
    // comes from the right at 4 px a frame.
    EXPECT_EQ(World->Sprites[mailer].VX, 256);
    EXPECT_EQ(World->Sprites[mailer].Hp, 35000);
    const int32_t kaku = Spawn(4, 540, 100);
    ASSERT_NE(kaku, 0);
    EXPECT_EQ(World->Sprites[kaku].VX, -512);
    EXPECT_EQ(World->Sprites[kaku].Hp, 10000);
    const int32_t secret = Spawn(91, 180, 300);
    ASSERT_NE(secret, 0);
    // Group 2 has a single place in stage 5, and nothing else made in this test goes there.
    EXPECT_EQ(World->SlotGroup[secret], 2);
    EXPECT_EQ(World->Sprites[secret].Work1, 180 * Px);
    // Kinds that this stage does not make must leave the world unchanged.
    for (int32_t kind : {0, 6, 90, 98})
        EXPECT_EQ(Spawn(kind, 200, 200), 0) << "kind " << kind;
}

TEST_F(Tsstage3Test, CardsAimAtTheRightHalfAndBrakeBySixteenthsOfTheirDirection)
{
    AddPlayer(0, 100, 100);
    Start(5, 0);
    // Straight lines to (384 px, 192 px): the unit vector is exact.
    const struct {
        // The speed is 4 px a frame toward the target, and the brake is a sixty-fourth of it with
        // the opposite sign: from 484 px a VX of -512 and a Work3 of 8.
        int32_t x, y;
        int32_t vx, vy, work3, work4;
    } cases[] = {
        {484, 192, -512, 0, 8, 0},
        {200, 192, 512, 0, -8, 0},
        {384, 20, 0, 512, 0, -8},
    };
    for (const auto& c : cases) {
        const int32_t card = Spawn(1, c.x, c.y);
        ASSERT_NE(card, 0);
        const TSpriteData& s = World->Sprites[card];
        EXPECT_EQ(s.Behavior, static_cast<TSpriteBase*>(Stage->Badcard3));
        EXPECT_EQ(s.Hp, 500);
        EXPECT_EQ(s.Type, 2);
        EXPECT_EQ(s.VX, c.vx);
        EXPECT_EQ(s.VY, c.vy);
        EXPECT_EQ(s.Work3, c.work3);
        EXPECT_EQ(s.Work4, c.work4);
        World->ReleaseSprite(card);
    }
    // From 4 px a frame down by 1/16 px a frame: below 1 px a frame on the 49th frame, and then
    // it turns on the player.
    const int32_t card = Spawn(1, 484, 192);
    // After 48 frames 512 - 48 x 8 = 128 is left, exactly 1 px a frame and not yet below it. The
    // 49th leaves 120.
    for (int32_t f = 1; f <= 49; f++) {
        Step(card);
        EXPECT_EQ(World->Sprites[card].Work1, f == 49 ? 1 : 0) << "frame " << f;
    }
}

TEST_F(Tsstage3Test, EasyAndLateCardsAreLeftOut)
{
    // Two separate rules: on Easy both kinds are dropped when they start left of 100 px, and kind
    // 5 is also dropped from frame 2000 on. The pairs 99 and 100, 1999 and 2000 stand on either
    // side of the limits, and the last case shows that the frame limit does not touch kind 1.
    const struct {
        int32_t kind;
        int8_t level;
        int32_t xPx, frame;
        bool made;
    } cases[] = {
        {1, 0, 99, 0, false},
        {1, 0, 100, 0, true},
        {1, 1, 99, 0, true},
        {5, 0, 99, 0, false},
        {5, 1, 300, 1999, true},
        {5, 1, 300, 2000, false},
        {1, 1, 300, 2000, true},
    };
    AddPlayer(0, 100, 100);
    for (const auto& c : cases) {
        Start(5, 0);
        Player[0].Difficulty = c.level;
        // Set after Start, so nothing done there can change the frame that the entry is judged by.
        Stage->FrameCount = c.frame;
        EXPECT_EQ(Spawn(c.kind, c.xPx, 100) != 0, c.made)
            << "kind " << c.kind << " difficulty " << int(c.level) << " x " << c.xPx << " frame " << c.frame;
    }
}

TEST_F(Tsstage3Test, BossAndOpeningFollowStageDetailAndDifficulty)
{
    // Stage 5 brings the frame at each of the three levels, and the detail picks the transition
    // mode: 3 without background detail, 4 with it. In stage 6 the difficulty picks the boss: the
    // clock on Expert, the last boss below that.
    const struct {
        int32_t stage, bg;
        int8_t level;
        uint8_t mode;
        int32_t step;
        uint32_t tag;
        char boss;  // f frame, q last boss, c clock
    } cases[] = {
        {5, 0, 1, 3, 10, 0x20000000, 'f'},
        {5, 1, 0, 4, 10, 0x20000000, 'f'},
        {5, 2, 2, 4, 10, 0x20000000, 'f'},
        {6, 2, 0, 1, 50, 0x30000000, 'q'},
        {6, 0, 1, 1, 50, 0x30000000, 'q'},
        {6, 2, 2, 1, 50, 0x30000000, 'c'},
    };
    AddPlayer(0, 100, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " detail " << c.bg);
        Stage->StageNo = c.stage;
        World->BG = c.bg;
        Player[0].Difficulty = c.level;
        // Starts from a value other than 0, so the check below proves that CreateBoss sets it
        // back.
        World->TransitionLevel = 256;
        Stage->CreateBoss();
        EXPECT_EQ(World->TransitionMode, c.mode);
        EXPECT_EQ(World->TransitionStep, c.step);
        EXPECT_EQ(World->TransitionLevel, 0);
        EXPECT_EQ(World->TransitionCenterX, 256);
        EXPECT_EQ(World->TransitionCenterY, 192);
        EXPECT_EQ(Stage->PhaseTag, c.tag);
        // All three casts are compared with the expected letter, so the boss must be the right
        // type and neither of the others.
        EXPECT_EQ(dynamic_cast<TEnFrame*>(Stage->Boss) != nullptr, c.boss == 'f');
        EXPECT_EQ(dynamic_cast<TEnemyQuembra*>(Stage->Boss) != nullptr, c.boss == 'q');
        EXPECT_EQ(dynamic_cast<TEnClock*>(Stage->Boss) != nullptr, c.boss == 'c');
    }
}

TEST_F(Tsstage3Test, DetailDecidesTunnelAndGridSprites)
{
    // The tunnel needs full detail, the grid sprites at least level 1. The 14 lines themselves, 8
    // that move and 6 horizontal, are built at each level.
    const struct {
        int32_t bg;
        int32_t tunnel, grid;
    } cases[] = {{0, 0, 0}, {1, 0, 14}, {2, 1, 14}};
    for (const auto& c : cases) {
        Start(5, c.bg);
        EXPECT_EQ(CountGroup(*World, 0), c.tunnel) << "detail " << c.bg;
        EXPECT_EQ(CountGroup(*World, 1), c.grid) << "detail " << c.bg;
        EXPECT_EQ(World->ScrollX, -256);
        EXPECT_EQ(World->PolyLines.size(), 14u);
    }
    // The horizontal lines widen downward by 9 px a line.
    const int32_t first = Stage->TplGrid.Image;
    // The gaps are 35, 44, 53, 62 and 71, so 31 + 35 = 66 and 66 + 44 = 110. These six follow the
    // eight moving lines, hence the offset of 8.
    const int32_t ys[6] = {31, 66, 110, 163, 225, 296};
    for (int32_t i = 0; i < 6; i++) {
        EXPECT_EQ(World->GetPolyLinePoint(first + 8 + i, 0).y, ys[i]);
        EXPECT_EQ(World->GetPolyLinePoint(first + 8 + i, 1).y, ys[i]);
        EXPECT_EQ(World->GetPolyLinePoint(first + 8 + i, 1).x, 511);
    }
    // Looks at the world of the last case, the one with full detail.
    for (int32_t i = 1; i < SentinelIndex; i++) {
        if (World->SlotUsed[i] && World->SlotGroup[i] == 1) {
            EXPECT_EQ(World->Sprites[i].DrawMode, 11);
        }
    }
    EXPECT_EQ(World->PolyLines[size_t(first)].Color, 0xC83200u);
    EXPECT_EQ(TplShotC.Type, 0x8008);
    EXPECT_EQ(TplShotC.Behavior, static_cast<TSpriteBase*>(Stage->ShotC));
}

TEST_F(Tsstage3Test, MovingLinesFanOutAndSlideLeftEverySixtyFourFrames)
{
    const struct {
        int32_t frame;
        int32_t topX0, bottomX0;
    } cases[] = {{0, 63, -129}, {1, 62, -131}, {63, 0, -255}, {64, 63, -129}, {1000, 63 - 40, -129 - 80}};
    Start(5, 1);
    const int32_t first = Stage->TplGrid.Image;
    for (const auto& c : cases) {
        Stage->FrameCount = c.frame;
        Stage->UpdateBackground();
        for (int32_t l = 0; l < 8; l++) {
            EXPECT_EQ(World->GetPolyLinePoint(first + l, 0).x, c.topX0 + 64 * l) << "frame " << c.frame;
            EXPECT_EQ(World->GetPolyLinePoint(first + l, 0).y, 0);
            EXPECT_EQ(World->GetPolyLinePoint(first + l, 1).x, c.bottomX0 + 128 * l) << "frame " << c.frame;
            EXPECT_EQ(World->GetPolyLinePoint(first + l, 1).y, 387);
        }
    }
    // Without background detail the lines stay where they were.
    Start(5, 0);
    // Kept from before the update: at frame 10 a moving grid would shift the tops by 10 px and the
    // bottoms by 20 px.
    const TMyPoint top = World->GetPolyLinePoint(first, 0);
    const TMyPoint bottom = World->GetPolyLinePoint(first + 7, 1);
    Stage->FrameCount = 10;
    Stage->UpdateBackground();
    EXPECT_EQ(World->GetPolyLinePoint(first, 0).x, top.x);
    EXPECT_EQ(World->GetPolyLinePoint(first + 7, 1).x, bottom.x);
}

// The tunnel over real surfaces: a picture whose pixels tell their row and column.
class TunnelTest : public TWorldDisplayTest {
protected:
    void SetUp() override
    {
        // Makes a 512 x 384 picture and a 64 x 48 tunnel. The check that the second slot is higher
        // than the first catches a surface that could not be made, before anything is written.
        // Bytes has to be known before the first Put, which uses it for its offsets.
        TWorldDisplayTest::SetUp();
        Source = Slot(512, 384);
        Tunnel = Slot(64, 48);
        ASSERT_GT(Tunnel, Source);
        TSurface* s = Display->Slots[Source];
        Bytes = s->BytesPerPixel();
        for (int32_t y = 0; y < 384; y++)
            for (int32_t x = 0; x < 512; x++)
                Put(s, x, y, Texel(x, y));
    }

    int32_t Slot(int32_t w, int32_t h)
    {
        const TImageLoadInfo blank = {0, w, h};
        return World->CreateBlankSurface(blank);
    }

    // Nine bits of column and the row's low seven bits fit 16 bits.
    static uint32_t Texel(int32_t x, int32_t y) { return uint32_t(x) | (uint32_t(y & 127) << 9); }

    // Rows are found by the pitch, which can be wider than the visible pixels. The low bytes of v
    // are copied, as many as a pixel has.
    void Put(TSurface* s, int32_t x, int32_t y, uint32_t v)
    {
        std::memcpy(s->Bits() + size_t(y) * size_t(s->Pitch()) + size_t(x) * Bytes, &v, size_t(Bytes));
    }
    uint32_t Get(int32_t id, int32_t x, int32_t y) const
    {
        TSurface* s = Display->Slots[id];
        // Cleared first, because a pixel fills just part of the four bytes.
        uint32_t v = 0;
        std::memcpy(&v, s->Bits() + size_t(y) * size_t(s->Pitch()) + size_t(x) * Bytes, size_t(Bytes));
        return v;
    }

    int32_t Source = 0;
    int32_t Tunnel = 0;
    int32_t Bytes = 2;
};

TEST_F(TunnelTest, RowsRunUpThroughThePictureAndSwellTowardTheMiddle)
{
    // With two bytes a pixel the pattern takes up the whole pixel: the low nine bits are the
    // column, and shifting by nine leaves the row modulo 128.
    ASSERT_EQ(Bytes, 2);
    // At frame 700 both directions have wrapped: the top row shows column (32 + 700) & 511 = 220
    // from picture row 1083 % 384 = 315. At frame 5 the row has wrapped once, from 388 to 4.
    const int32_t frames[] = {0, 5, 700};
    // For the middle row at frame 0, the first column is (32 - 128) & 511 = 416 and the picture
    // row 383 - 96 = 287. The next pixel shows column 420. The mask keeps columns left of 0 inside
    // the picture.
    for (int32_t f : frames) {
        RenderTunnel(Source, Tunnel, f);
        // The top row shows one texel, hw + F, from row 383 + F.
        const uint32_t top = Texel((32 + f) & 511, (383 + f) % 384);
        // The whole top row must be one colour, since the step between its pixels is zero there.
        for (int32_t x = 0; x < 64; x++)
            EXPECT_EQ(Get(Tunnel, x, 0), top) << "frame " << f << " x " << x;
        // The middle row (s = 4) spans 256 texels from hw - 4 hw + F, four at a step, and its
        // picture row lies 4 x 24 rows further up.
        for (int32_t x = 0; x < 64; x++)
            EXPECT_EQ(Get(Tunnel, x, 24), Texel((32 - 128 + f + 4 * x) & 511, (383 - 96 + f) % 384))
                << "frame " << f << " x " << x;
        // Every row steps by the picture row 4 further up.
        for (int32_t k = 0; k < 48; k++)
            EXPECT_EQ(Get(Tunnel, 0, k) >> 9, uint32_t(((383 - 4 * k + f) % 384) & 127)) << "row " << k;
    }
}

TEST_F(TunnelTest, APictureTooSmallForTheTextureLeavesTheTunnelAsItWas)
{
    // Valid as a slot, but far below the size that the texture is read at.
    const int32_t small = Slot(8, 8);
    ASSERT_GT(small, Tunnel);
    TSurface* t = Display->Slots[Tunnel];
    // A known value in each pixel, so that a single write by the calls below could show.
    for (int32_t y = 0; y < 48; y++)
        for (int32_t x = 0; x < 64; x++)
            Put(t, x, y, 0x1234);
    RenderTunnel(small, Tunnel, 3);
    // The next two calls pass an index below and one beyond the slots; both must return without
    // drawing.
    RenderTunnel(-1, Tunnel, 3);
    RenderTunnel(Source, SlotCapacity + 5, 3);
    for (int32_t y = 0; y < 48; y += 7)
        for (int32_t x = 0; x < 64; x += 9)
            EXPECT_EQ(Get(Tunnel, x, y), 0x1234u);
    // Leaving early must not leave a surface locked, neither the good picture nor the small one.
    EXPECT_FALSE(Display->Slots[Source]->Locked());
    EXPECT_FALSE(Display->Slots[small]->Locked());
}

// Packs a shown 24-bit colour into 16 bits by keeping the top 5, 6 and 5 bits of its three bytes.
// 0xE8D4A8 becomes 29, 53 and 21, which is 0xEEB5. The lower bits are lost, so neighbouring shades
// compare as equal.
int32_t Background565(uint32_t shown)
{
    return int32_t(((shown >> 19) & 31) << 11 | ((shown >> 10) & 63) << 5 | ((shown >> 3) & 31));
}

// The real timetable with a player weaving up and down and shooting: every kind of enemy comes,
// then the frame shrinks into place around the centre and starts its fight, beads and cores in
// all of group 3, the cores first.
TEST(Tsstage3Run, StageFivePlaysItsWavesAndTheFrameAssembles)
{
    const std::string timetable = ReadText(GameDir + "/data/enc_InNovaTerm.txt");
    // Stops here if the timetable cannot be read; otherwise the run would fail later for want of
    // enemies, with a less telling message.
    ASSERT_FALSE(timetable.empty());
    THarness harness("InNovaTerm", timetable, GameDir);
    std::string script;
    // Each round moves the player up for 200 frames and down for the next 200: up on 1-200, down
    // on 201-400, up again from 401.
    for (int32_t f = 1; f < 12000; f += 400)
        script += std::to_string(f) + "-" + std::to_string(f + 199) + " up\n" + std::to_string(f + 200) + "-" +
                  std::to_string(f + 399) + " down\n";
    script += ShotEvery(10, 12000, 10);
    TInputScript input;
    std::string error;
    ASSERT_TRUE(input.Parse(script, error)) << error;
    THarnessConfig config;
    config.StageNo = 5;
    // The frame appears near frame 7200 with this input.
    config.Frames = 8000;
    config.BG = 2;
    // Null unless the variable is set. It decides below both whether frames are drawn and whether
    // pictures are written.
    const char* frames = std::getenv("LMV_FRAMES_DIR");

    // The stage opens with a paced wait, which would spin on the harness's still clock if a
    // deadline were left just ahead of it.
    WaitStarted = 0;
    TSStage3 stage;
    // Fills up over the run, because enemies come and go and no single frame shows each kind.
    std::set<std::string> met;
    int32_t appeared = 0, fight = 0;
    harness.Run(config, &stage, input, [&](int32_t frame, int32_t, TSStageBase& s) {
        TGameObj& w = *harness.World;
        // Drawing is skipped but for runs that write frames out for a look (LMV_FRAMES_DIR).
        w.FrameSkip = frames ? 0 : 2;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            // The pointer is read before the slot is known to be in use, but it is just compared
            // with the stage's behaviours and not followed.
            const TSpriteBase* b = w.Sprites[i].Behavior;
            if (!w.SlotUsed[i] || !b)
                continue;
            if (b == stage.Badcard3)
                met.insert("card");
            if (b == stage.Glimsora)
                met.insert("glimsora");
            if (b == stage.Mailer)
                met.insert("mailer");
            if (b == stage.Kaku)
                met.insert("kaku");
            // Told by its group rather than by its behaviour: group 2 is where the secret's entry
            // puts its record.
            if (w.SlotGroup[i] == 2)
                met.insert("secret");
        }
        // The cast holds because stage 5 has the frame as its boss at each difficulty.
        TEnFrame& boss = static_cast<TEnFrame&>(*s.Boss);
        if (frame == 300) {
            EXPECT_EQ(CountGroup(w, 0), 1);
            EXPECT_EQ(CountGroup(w, 1), 14);
            EXPECT_EQ(stage.TplTunnel.Param, 1024);
            if (frames)
                harness.WriteShownFrame(std::string(frames) + "/stage5_waves.png");
        }
        // The zero in appeared marks that it has not been seen yet, so this block runs once. The
        // fight below is caught in the same way.
        if (boss.BodySprite != 0 && appeared == 0) {
            appeared = frame;
            // It shrinks on the frame it appears.
            EXPECT_EQ(boss.Scale, 216);
            EXPECT_GE(CountGroup(w, 25), 76);
        }
        if (appeared && frame == appeared + 45 && frames)
            harness.WriteShownFrame(std::string(frames) + "/stage5_frame.png");
        if (boss.State == 2 && fight == 0) {
            fight = frame;
            EXPECT_EQ(boss.Scale, 128);
            // 76 beads and 4 cores fill the group to its last place.
            EXPECT_EQ(CountGroup(w, 3), 80);
            // Beads without a core hold 0 in Cores, which can never raise the highest slot, so
            // they need no test of their own.
            int32_t highestCore = 0, lowestBead = SentinelIndex;
            for (int32_t i = 0; i < FrameBeadCount; i++) {
                if (boss.Cores[i] > highestCore)
                    highestCore = boss.Cores[i];
                // A failed ASSERT leaves just this callback; the run goes on with the next frame.
                ASSERT_NE(boss.Beads[i], 0);
                EXPECT_EQ(w.SlotGroup[boss.Beads[i]], 3);
                if (boss.Beads[i] < lowestBead)
                    lowestBead = boss.Beads[i];
            }
            EXPECT_LT(highestCore, lowestBead);
            EXPECT_EQ(w.Sprites[boss.BodySprite].Type, 2);
        }
        if (fight && frame == fight + 400 && frames)
            harness.WriteShownFrame(std::string(frames) + "/stage5_fight.png");
    });
    for (const char* kind : {"card", "glimsora", "mailer", "kaku", "secret"})
        EXPECT_TRUE(met.count(kind)) << kind;
    // Without the first sighting the difference below would mean nothing. A fight that never began
    // leaves 0 there and makes it negative, which fails too.
    ASSERT_NE(appeared, 0);
    // 89 frames of shrinking, one to move into group 3, one to start.
    EXPECT_NEAR(fight - appeared, 91, 2);
}

// Stage 6 on Normal: the CPU glides in, the dialogue makes the body appear, and once the lines
// are through the body can be hit and the CPU eases to its first waypoint.
TEST(Tsstage3Run, StageSixBringsTheLastBossInThroughItsDialogue)
{
    // A single entry takes the place of a timetable. Its 540 and 192 are the spot from which the
    // CPU starts, as the check of CpuX below relies on.
    THarness harness("Last", "99, 10, 540, 192, 0, 1, 0\n", GameDir);
    LinkDialogue(harness, GameDir);
    std::string script = ShotEvery(200, 600, 20);
    TInputScript input;
    std::string error;
    ASSERT_TRUE(input.Parse(script, error)) << error;
    THarnessConfig config;
    config.StageNo = 6;
    config.Frames = 900;
    config.BG = 1;
    const char* frames = std::getenv("LMV_FRAMES_DIR");

    // Set again for this run, since it is global and would keep what an earlier run left in it.
    WaitStarted = 0;
    TSStage3 stage;
    int32_t talk = 0, shown = 0, fight = 0;
    int32_t cleared = 0;
    harness.Run(config, &stage, input, [&](int32_t frame, int32_t, TSStageBase& s) {
        // Right for this run alone: on Expert stage 6 has the clock as its boss, and the cast
        // would not fit.
        TEnemyQuembra& boss = static_cast<TEnemyQuembra&>(*s.Boss);
        // Counts the pixels of row 200 that show the clear colour once the opening has had 60
        // frames. In the grid test above the horizontal lines lie at 163 and 225, so just the
        // slanted ones would cross this row.
        if (frame == 60)
            for (int32_t x = 0; x < 512; x++)
                cleared += Background565(harness.Window.Display.LastShown().At(x, 200)) == 0xEEB5;
        // In units, 69120 - 71 x 435 = 38235, which is 298.7 px. One step earlier it is 38670, or
        // 302.1 px, so the talk starts on the first step that passes 300 px.
        if (boss.State == 1 && talk == 0) {
            talk = frame;
            // 71 steps of 435 take it from 540 px to just past 300 px.
            EXPECT_EQ(boss.CpuX, 540 * 128 - 71 * 435);
            EXPECT_TRUE(s.Script->Running);
        }
        // There is no body until the dialogue calls for it, and index 0 must not be taken for a
        // record.
        const TSpriteData* body = boss.BodySprite ? &harness.World->Sprites[boss.BodySprite] : nullptr;
        // State must still be 1, so the body has to become visible during the talk and not when
        // the fight starts.
        if (body && body->DrawMode == 2 && boss.State == 1 && shown == 0)
            shown = frame;
        if (boss.State == 2 && fight == 0) {
            fight = frame;
            EXPECT_EQ(body->Type, 2);
            EXPECT_EQ(boss.MaxHp, 400000);
            // 500, then aged by the frame's draw pass.
            EXPECT_EQ(harness.World->Sprites[boss.CpuSprite].Age, 501);
        }
        // The exact position shows that 40 frames are enough for the CPU to settle on its waypoint
        // and not just come near it.
        if (fight && frame == fight + 40) {
            EXPECT_EQ(boss.CpuX, 380 * 128);
            EXPECT_EQ(boss.CpuY, 192 * 128);
            if (frames)
                harness.WriteShownFrame(std::string(frames) + "/stage6_fight.png");
        }
        if (talk && frame == talk + 60 && frames)
            harness.WriteShownFrame(std::string(frames) + "/stage6_talk.png");
    });
    // Of the 512 pixels in the row, up to 111 may be covered by lines and other sprites.
    EXPECT_GT(cleared, 400) << "the clear colour shows between the grid lines";
    // Comes before the checks on shown and fight, since neither can be reached unless the talk
    // began.
    ASSERT_NE(talk, 0);
    EXPECT_NE(shown, 0) << "the Action line materialises the body during the talk";
    ASSERT_NE(fight, 0);
}

} // namespace
