/*
 * Exercises the sprite pool: first its bookkeeping alone, then the way DrawSprites turns its
 * records into pixels of a 16-bit frame. AllocGroup reserves a run of records for a group,
 * CreateSprite takes a free one and fills it from a template, and ReleaseSprite gives it back, so
 * a group must be reserved before anything is created in it. Record 0 is not handed out, which
 * lets CreateSprite return 0 for failure, and a sentinel record ends the hit searches. Positions,
 * speeds and hit boxes are in 1/128 pixel, and DrawSprites draws, moves and ages the records in
 * one pass.
 */
#include "world/Gameobj.h"

#include "platform/Bitmap.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "support/Worlddisplay.h"
#include "support/Worldtest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Move does nothing, and the hit test is the one inherited from TSpriteBase, so a record using
// this class hits purely by its box and type.
class TBox : public TSpriteBase {
public:
    void Move(int32_t index) override {}
};

// The pool on its own, set as the global world.
class GameobjPoolTest : public TWorldTest {
protected:
    TSpriteData Template;
};

TEST_F(GameobjPoolTest, GroupsHandOutTheirHighestFreeIndexFirst)
{
    // The first reservation starts at record 1, so the three records are 1 to 3 and NextSlot
    // becomes 4.
    World->AllocGroup(5, 3);
    EXPECT_EQ(World->FirstSlot[5], 1);
    EXPECT_EQ(World->NextSlot, 4);
    EXPECT_EQ(World->CreateSprite(&Template, 5, 0, 0), 3);
    EXPECT_EQ(World->CreateSprite(&Template, 5, 0, 0), 2);
    EXPECT_EQ(World->CreateSprite(&Template, 5, 0, 0), 1);
    // The group is used up, and 0 reports that; no record is borrowed from elsewhere.
    EXPECT_EQ(World->CreateSprite(&Template, 5, 0, 0), 0);
    EXPECT_EQ(World->FreeCount(5), 0);

    World->ReleaseSprite(2);
    EXPECT_EQ(World->FreeCount(5), 1);
    EXPECT_EQ(World->CreateSprite(&Template, 5, 0, 0), 2);
}

TEST_F(GameobjPoolTest, SortingRestoresHighestFirst)
{
    struct Case {
        int32_t first, second;
    };
    // Record 2 stays in use. Releasing 3 and then 1 leaves 1 on top of the free stack, so without
    // sorting the next creation would give 1; releasing 1 and then 3 is already in order and must
    // stay so.
    for (Case c : {Case{1, 3}, Case{3, 1}}) {
        World->ResetSprites();
        World->AllocGroup(5, 3);
        for (int n = 0; n < 3; n++)
            World->CreateSprite(&Template, 5, 0, 0);
        World->ReleaseSprite(c.first);
        World->ReleaseSprite(c.second);
        World->SortGroupSlots(5);
        EXPECT_EQ(World->CreateSprite(&Template, 5, 0, 0), 3) << c.first;
        EXPECT_EQ(World->CreateSprite(&Template, 5, 0, 0), 1) << c.first;
    }
}

TEST_F(GameobjPoolTest, CreationCopiesTheTemplateAndPlacesIt)
{
    World->AllocGroup(2, 1);
    Template.Type = 0x8004;
    Template.VX = -7;
    Template.Work4 = 99;
    // 1280 and -640 are 10 and -5 pixels. The position comes from these arguments, the other
    // fields from the template.
    int32_t i = World->CreateSprite(&Template, 2, 1280, -640);
    ASSERT_EQ(i, 1);
    EXPECT_EQ(World->Sprites[i].Type, 0x8004);
    EXPECT_EQ(World->Sprites[i].VX, -7);
    EXPECT_EQ(World->Sprites[i].Work4, 99);
    EXPECT_EQ(World->Sprites[i].X, 1280);
    EXPECT_EQ(World->Sprites[i].Y, -640);
    EXPECT_EQ(World->Sprites[i].DrawMode, 2);
    EXPECT_EQ(World->SlotGroup[i], 2);

    World->ReleaseSprite(i);
    // A released record goes back to its resting values at once. Draw mode 0 keeps DrawSprites
    // from drawing or moving it while it is free.
    EXPECT_EQ(World->Sprites[i].Type, 0);
    EXPECT_EQ(World->Sprites[i].DrawMode, 0);
    EXPECT_EQ(World->Sprites[i].HitMask, 0x4000);
    EXPECT_EQ(World->Sprites[i].Param, 128);
}

TEST_F(GameobjPoolTest, SerialsChangePerCreationAndClearOnRelease)
{
    World->AllocGroup(0, 2);
    int32_t before = World->SlotSerial[2];
    EXPECT_EQ(before, 3);
    int32_t i = World->CreateSprite(&Template, 0, 0, 0);
    ASSERT_EQ(i, 2);
    int32_t first = World->SlotSerial[i];
    EXPECT_NE(first, before);
    World->ReleaseSprite(i);
    EXPECT_EQ(World->SlotSerial[i], 0);
    ASSERT_EQ(World->CreateSprite(&Template, 0, 0, 0), i);
    // The same record is in use again under another serial. Code that keeps an index together with
    // its serial can thus tell a later sprite from the one it meant.
    EXPECT_NE(World->SlotSerial[i], first);
    EXPECT_NE(World->SlotSerial[i], 0);
}

TEST_F(GameobjPoolTest, SentinelSurvivesEveryReset)
{
    for (int pass = 0; pass < 2; pass++) {
        // The type has its low 15 bits set and the hit test succeeds, so a search whose mask has
        // one of those bits stops here at the latest.
        const TSpriteData& sentinel = World->Sprites[SentinelIndex];
        EXPECT_EQ(sentinel.Type, 0x7fff);
        ASSERT_EQ(sentinel.Behavior, &World->Sentinel);
        EXPECT_TRUE(sentinel.Behavior->HitTest(SentinelIndex, 1));
        EXPECT_EQ(sentinel.DrawMode, 0);
        // The type is spoiled on purpose, so that the second pass proves ResetSprites writes the
        // sentinel anew.
        World->Sprites[SentinelIndex].Type = 0;
        World->ResetSprites();
    }
}

TEST_F(GameobjPoolTest, ReleasingRecordZeroPushesNothing)
{
    World->AllocGroup(0, 1);
    // The record is cleared like any other, but its index must not reach a free stack: a later
    // creation would then return 0 for a real record, which callers read as failure.
    World->Sprites[0].Type = 5;
    EXPECT_EQ(World->ReleaseSprite(0), 0);
    EXPECT_EQ(World->Sprites[0].Type, 0);
    EXPECT_EQ(World->SlotSerial[0], 0);
    EXPECT_EQ(World->FreeCount(0), 1);
}

TEST_F(GameobjPoolTest, BadReleasesLeaveTheStacksAlone)
{
    World->AllocGroup(3, 2);
    // Highest first, so this is record 2, and record 1 stays free throughout.
    int32_t i = World->CreateSprite(&Template, 3, 0, 0);
    World->ReleaseSprite(i);
    World->ReleaseSprite(i);  // already free
    World->ReleaseSprite(1);  // reserved, never created
    World->ReleaseSprite(-1);
    World->ReleaseSprite(1000);
    World->ReleaseSprite(5000);
    EXPECT_EQ(World->FreeCount(3), 2);
    EXPECT_EQ(World->Sprites[SentinelIndex].Type, 0x7fff);
    EXPECT_EQ(World->Sprites[SentinelIndex].Behavior, &World->Sentinel);
    int32_t a = World->CreateSprite(&Template, 3, 0, 0);
    int32_t b = World->CreateSprite(&Template, 3, 0, 0);
    // Had the second release pushed record 2 again, both creations would return it and two sprites
    // would share one record.
    EXPECT_NE(a, b);
    EXPECT_EQ(World->CreateSprite(&Template, 3, 0, 0), 0);
}

TEST_F(GameobjPoolTest, ReservationsStopAtTheLastRecord)
{
    // This takes records 1 to 998. A request that does not fit is cut short and not refused, so
    // the next group gets one record of five and the one after it none.
    World->AllocGroup(0, 998);
    World->AllocGroup(1, 5);  // only record 999 is left
    World->AllocGroup(2, 5);
    EXPECT_EQ(World->FreeCount(0), 998);
    EXPECT_EQ(World->FreeCount(1), 1);
    EXPECT_EQ(World->FreeCount(2), 0);
    EXPECT_EQ(World->FirstSlot[1], 999);
    EXPECT_EQ(World->CreateSprite(&Template, 1, 0, 0), 999);
    EXPECT_EQ(World->CreateSprite(&Template, 1, 0, 0), 0);
}

TEST_F(GameobjPoolTest, GroupsOutsideTheTableCreateNothing)
{
    // -1 and 28 lie just outside the group table on either side. NextSlot still being 1 afterwards
    // shows that no records were used up for these groups.
    for (int32_t group : {-1, 28, 1000}) {
        World->AllocGroup(group, 3);
        EXPECT_EQ(World->CreateSprite(&Template, group, 0, 0), 0) << group;
        EXPECT_EQ(World->FreeCount(group), 0) << group;
        World->SortGroupSlots(group);
    }
    EXPECT_EQ(World->NextSlot, 1);
    EXPECT_EQ(World->CreateSprite(nullptr, 0, 0, 0), 0);
}

TEST_F(GameobjPoolTest, FindHitTakesTheLowestHittingIndex)
{
    TBox box;
    World->AllocGroup(0, 10);
    std::vector<int32_t> made;
    for (int n = 0; n < 10; n++)
        made.push_back(World->CreateSprite(&Template, 0, 0, 0));
    // Records 10 down to 1; give 4, 6 and 8 overlapping boxes of type 2.
    for (int32_t i : {4, 6, 8}) {
        World->Sprites[i].Behavior = &box;
        World->Sprites[i].Type = 2;
        World->Sprites[i].HitLeft = -640;
        World->Sprites[i].HitRight = 640;
        World->Sprites[i].HitTop = -640;
        World->Sprites[i].HitBottom = 640;
    }
    TSpriteData& query = World->Sprites[10];
    query.HitLeft = -128;
    query.HitRight = 128;
    query.HitTop = -128;
    query.HitBottom = 128;

    query.HitMask = 0x2;
    // The first argument is where the search starts: from 5 it passes over record 4 and finds 6,
    // and from 9 it reaches the sentinel, which is reported as -1. A negative start is treated as
    // the beginning.
    EXPECT_EQ(World->FindHit(1, 10), 4);
    EXPECT_EQ(World->FindHit(5, 10), 6);
    EXPECT_EQ(World->FindHit(9, 10), -1);
    EXPECT_EQ(World->FindHit(-50, 10), 4);
    EXPECT_EQ(World->FindHitInRange(1, 10, 10), 4);
    EXPECT_EQ(World->FindHitInRange(5, 8, 10), 6);
    // Record 8 would hit, but the upper bound is exclusive. Equal or reversed bounds give an empty
    // range, and bounds beyond the pool are cut to it.
    EXPECT_EQ(World->FindHitInRange(7, 8, 10), -1);
    EXPECT_EQ(World->FindHitInRange(4, 4, 10), -1);
    EXPECT_EQ(World->FindHitInRange(9, 2, 10), -1);
    EXPECT_EQ(World->FindHitInRange(-10, 5000, 10), 4);

    query.HitMask = 0x4000;
    EXPECT_EQ(World->FindHit(1, 10), -1);
    query.HitMask = 0x8000;  // no bit the sentinel carries: still ends there
    EXPECT_EQ(World->FindHit(1, 10), -1);
    // The last argument is the record whose box and mask are used; an index outside the pool finds
    // nothing.
    EXPECT_EQ(World->FindHit(1, 1001), -1);
    EXPECT_EQ(World->FindHit(1, -1), -1);
    EXPECT_EQ(World->FindHitInRange(0, 1000, 5000), -1);
}

// The pool drawing into a headless 16-bit frame.
class GameobjDrawTest : public TWorldDisplayTest {
protected:
    void SetUp() override
    {
        TWorldDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        // The Red and Blue constants below are 16-bit pixel values with five red bits on top, so
        // the tests make sense only at this depth.
        ASSERT_EQ(Display->BitsPerPixel, 16);
        World->ResetSprites();
        World->AllocGroup(0, 10);

        // A 4 x 4 red square.
        TBitmap red;
        red.SetSize(4, 4, pf24bit);
        // 24-bit pixels are stored as blue, green, red, so offset 2 is the red byte.
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 4; x++)
                red.ScanLine(y)[x * 3 + 2] = 0xFF;
        RedSlot = Display->AddBitmap(red);
        TBitmap wide;
        // Only the size of this picture matters: 8 rows for the jitter test and half sizes of 8
        // and 4 for the off-screen test.
        wide.SetSize(16, 8, pf24bit);
        WideSlot = Display->AddBitmap(wide);
    }

    // Takes pixels and converts them to 1/128 pixel. On a fresh pool the first call returns record
    // 10, the highest of the group.
    int32_t Make(uint8_t mode, int32_t xPx, int32_t yPx)
    {
        TSpriteData t;
        t.Image = RedSlot;
        t.DrawMode = mode;
        return World->CreateSprite(&t, 0, xPx * 128, yPx * 128);
    }

    int32_t RedSlot = 0;
    int32_t WideSlot = 0;
};

const uint16_t Red = 0xF800;
const uint16_t Blue = 0x0010;

TEST_F(GameobjDrawTest, HitFlashDrawsAdditiveThenKeyedThenTheBaseMode)
{
    // 0x40 marks the flash on top of base mode 2. The first frame adds 0x80 and gives 0xC2, and
    // the second drops both bits and leaves 2.
    int32_t i = Make(0x42, 100, 100);
    Display->Clear(Blue);
    World->DrawSprites();
    // The two colours share no bits, so their sum equals Red | Blue.
    EXPECT_EQ(FramePixel(100, 100), Red | Blue);  // added onto the blue frame
    EXPECT_EQ(World->Sprites[i].DrawMode, 0xC2);

    Display->Clear(Blue);
    World->DrawSprites();
    EXPECT_EQ(FramePixel(100, 100), Red);  // copied over it
    EXPECT_EQ(World->Sprites[i].DrawMode, 2);

    World->DrawSprites();
    EXPECT_EQ(World->Sprites[i].DrawMode, 2);
}

TEST_F(GameobjDrawTest, BlinkModesAlternate)
{
    struct Case {
        uint8_t mode;
        uint8_t next;
    };
    // Modes 10, 14 and 63 start a blink by gaining 0x80, and 0x8A loses it again. Mode 5 does not
    // blink: from 0x45 it goes through 0xC5 back to 5, and a stray 0x80 is dropped.
    const Case cases[] = {{10, 0x8A}, {0x8A, 10}, {14, 0x8E}, {63, 0xBF}, {0x45, 0xC5}, {0xC5, 5}, {0x85, 5},
        {5, 5}, {13, 13}, {11, 11}};
    for (const Case& c : cases) {
        // Record 1 is reserved but was not created, so DrawSprites goes by the draw mode and not
        // by whether a record was handed out.
        World->Sprites[1].DrawMode = c.mode;
        World->DrawSprites();
        EXPECT_EQ(World->Sprites[1].DrawMode, c.next) << int(c.mode);
    }
}

TEST_F(GameobjDrawTest, HiddenRecordsMoveAndStoppedOnesDoNot)
{
    // Mode 1 is invisible but still moves and ages; mode 0 takes no part in the pass.
    int32_t hidden = Make(1, 50, 60);
    int32_t stopped = Make(0, 50, 60);
    for (int32_t i : {hidden, stopped}) {
        World->Sprites[i].VX = 3;
        World->Sprites[i].VY = -2;
    }
    Display->Clear(0);
    World->DrawSprites();
    EXPECT_EQ(FramePixel(50, 60), 0);
    EXPECT_EQ(World->Sprites[hidden].X, 50 * 128 + 3);
    EXPECT_EQ(World->Sprites[hidden].Y, 60 * 128 - 2);
    EXPECT_EQ(World->Sprites[hidden].Age, 1);
    EXPECT_EQ(World->Sprites[stopped].X, 50 * 128);
    EXPECT_EQ(World->Sprites[stopped].Age, 0);
}

TEST_F(GameobjDrawTest, DrawnWhereItStoodBeforeTheMove)
{
    int32_t i = Make(2, 100, 100);
    // One frame moves it 50 pixels, far enough that the old and the new place cannot overlap.
    World->Sprites[i].VX = 50 * 128;
    Display->Clear(0);
    World->DrawSprites();
    EXPECT_EQ(FramePixel(100, 100), Red);
    EXPECT_EQ(FramePixel(150, 100), 0);
    EXPECT_EQ(World->Sprites[i].X, 150 * 128);
}

TEST_F(GameobjDrawTest, NegativePositionsRoundDown)
{
    // -1/128 px lies in pixel -1: the square covers -3..0, so pixel 0 is lit.
    int32_t i = Make(2, 0, 100);
    World->Sprites[i].X = -1;
    Display->Clear(0);
    World->DrawSprites();
    EXPECT_EQ(FramePixel(0, 100), Red);
    // Dividing by 128 would round -1 to pixel 0, and the square would then cover -2 to 1 and light
    // this pixel.
    EXPECT_EQ(FramePixel(1, 100), 0);
}

TEST_F(GameobjDrawTest, SkippedFramesMoveAndStepTheFlashButDrawNothing)
{
    int32_t i = Make(0x42, 100, 100);
    World->Sprites[i].VY = 128;
    World->FrameSkip = 3;
    Display->Clear(0);
    World->DrawSprites();
    EXPECT_EQ(FramePixel(100, 100), 0);
    EXPECT_EQ(World->FrameSkip, 2);
    EXPECT_EQ(World->Sprites[i].Y, 101 * 128);
    EXPECT_EQ(World->Sprites[i].Age, 1);
    EXPECT_EQ(World->Sprites[i].DrawMode, 0xC2);

    // The counter is lowered before it is tested, so a value of 1 draws in this same frame.
    World->FrameSkip = 1;
    World->DrawSprites();
    EXPECT_EQ(World->FrameSkip, 0);
    EXPECT_EQ(FramePixel(100, 101), Red);
    EXPECT_EQ(World->Sprites[i].DrawMode, 2);
}

TEST_F(GameobjDrawTest, AJitteredRecordTakesOneEffectsNumberPerRowDrawnOrNot)
{
    // The wide picture has 8 rows; a flashing record draws another way and takes none.
    int32_t jittered = Make(6, 100, 100);
    World->Sprites[jittered].Image = WideSlot;
    World->Sprites[jittered].Param = 200;
    for (int32_t skip : {0, 3}) {
        World->FrameSkip = skip;
        const uint8_t before = TMyMath::Index;
        World->DrawSprites();
        // The index is a byte and wraps: from 250, eight numbers lead to 2, and the cast turns 2 -
        // 250 back into 8. Taking the same amount on skipped frames keeps later effects numbers
        // independent of the frame skip.
        EXPECT_EQ(uint8_t(TMyMath::Index - before), 8) << "frame skip " << skip;
    }
    World->Sprites[jittered].DrawMode = 6 | 0x40;
    const uint8_t before = TMyMath::Index;
    World->FrameSkip = 3;
    World->DrawSprites();
    EXPECT_EQ(TMyMath::Index, before);
}

TEST_F(GameobjDrawTest, ModesWithoutTheirObjectDrawNothing)
{
    std::vector<int32_t> made;
    for (uint8_t mode : {11, 12}) {
        int32_t i = Make(mode, 100, 100);
        // No polyline 7 is listed and the text slot it would mean is empty. Nothing is drawn, yet
        // the records still move by one pixel.
        World->Sprites[i].Image = 7;
        World->Sprites[i].VX = 128;
        made.push_back(i);
    }
    Display->Clear(0);
    World->DrawSprites();
    EXPECT_EQ(FramePixel(100, 100), 0);
    for (int32_t i : made)
        EXPECT_EQ(World->Sprites[i].X, 101 * 128);
}

TEST_F(GameobjDrawTest, PolylineModeDrawsTheListedLine)
{
    TMyPoint points[2] = {{10, 50}, {60, 50}};
    // The entry points at the local array, which must therefore outlive DrawSprites. The record's
    // Image is the index in this list.
    World->PolyLines.push_back({points, 2, 0xFFFFFF, 0, 1});
    int32_t i = Make(11, 200, 200);
    World->Sprites[i].Image = 0;
    Display->Clear(0);
    World->DrawSprites();
    EXPECT_NE(FramePixel(30, 50), 0);
    EXPECT_EQ(FramePixel(30, 52), 0);
    // The line keeps its own coordinates, and the record's position plays no part.
    EXPECT_EQ(FramePixel(200, 200), 0);
}

TEST_F(GameobjDrawTest, BoxModeFillsTheHitBox)
{
    int32_t i = Make(13, 100, 100);
    // Around (100,100) this gives columns 98 to 102 and rows 99 to 100, as the right and bottom
    // edges, 103 and 101, are exclusive. With Param at 256 the fill has exactly the colour in
    // Work2.
    World->Sprites[i].HitLeft = -2 * 128;
    World->Sprites[i].HitTop = -1 * 128;
    World->Sprites[i].HitRight = 3 * 128;
    World->Sprites[i].HitBottom = 1 * 128;
    World->Sprites[i].Param = 256;
    World->Sprites[i].Work2 = Red;
    Display->Clear(0);
    World->DrawSprites();
    EXPECT_EQ(FramePixel(98, 99), Red);
    EXPECT_EQ(FramePixel(102, 100), Red);
    EXPECT_EQ(FramePixel(97, 99), 0);
    EXPECT_EQ(FramePixel(103, 99), 0);
    EXPECT_EQ(FramePixel(98, 101), 0);
}

TEST_F(GameobjDrawTest, OffScreenByTheHalfWidth)
{
    struct Case {
        int32_t x, y;
        bool off;
    };
    // 16 x 8 picture: half width 8, half height 4.
    const Case cases[] = {{520, 100, false}, {521, 100, true}, {-8, 100, true}, {-7, 100, false},
        {100, 388, false}, {100, 389, true}, {100, -4, true}, {100, -3, false}};
    World->Sprites[1].Image = WideSlot;
    for (const Case& c : cases) {
        World->Sprites[1].X = c.x * 128;
        World->Sprites[1].Y = c.y * 128;
        EXPECT_EQ(World->IsOffScreen(1), c.off) << c.x << "," << c.y;
    }
}

}  // namespace
