/*
 * Checks the collision tests that sprite behaviours inherit: box against box, circle against box
 * and beam against a point, and lastly the sentinel's fixed answer. Each test writes positions and
 * hit boxes straight into world records with Box and then asks about a pair of record indices. The
 * same hit fields mean different things to each test: edges for a box, a radius for a circle, a
 * margin for a beam.
 */
#include "shell/Mymath.h"
#include "world/Spritebase.h"

#include "shell/Globals.h"
#include "support/Worldtest.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Adds no behaviour of its own, so the hit tests called on it are the base class's.
class TPlain : public TSpriteBase {
public:
    void Move(int32_t index) override {}
};

class SpritebaseTest : public TWorldTest {
protected:
    // The four edges are offsets from x and y, in the same units as the position. Other fields,
    // such as Image, keep their values.
    void Box(int32_t i, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        TSpriteData& s = World->Sprites[i];
        s.X = x;
        s.Y = y;
        s.HitLeft = left;
        s.HitTop = top;
        s.HitRight = right;
        s.HitBottom = bottom;
    }

    TPlain Plain;
};

// Touching edges do not count. The first box spans 0 to side, so a second one starting at side
// misses and one starting at side - 1 overlaps by a single unit. Both argument orders must agree.
TEST_F(SpritebaseTest, BoxesHitOnlyWhenTheyOverlap)
{
    struct Case {
        int32_t x, y;  // of record 2, whose box is the same 10 x 10 px square
        bool hit;
    };
    const int32_t side = 10 * Px;
    const Case cases[] = {
        {side, 0, false}, {side - 1, 0, true},      // right
        {-side, 0, false}, {-side + 1, 0, true},    // left
        {0, side, false}, {0, side - 1, true},      // below
        {0, -side, false}, {0, -side + 1, true},    // above
        {0, 0, true},
    };
    for (const Case& c : cases) {
        Box(1, 0, 0, 0, 0, side, side);
        Box(2, c.x, c.y, 0, 0, side, side);
        EXPECT_EQ(Plain.HitTest(1, 2), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(Plain.HitTest(2, 1), c.hit) << c.x << "," << c.y;
    }
}

// Record 1 is the circle, with its centre at X, Y and its radius of 10 px in HitRight. At (-8,-8)
// the corner is about 11.3 px away, a miss although the bounding squares overlap; at (-6,-6) it is
// about 8.5 px, a hit.
TEST_F(SpritebaseTest, CircleMissesBeyondTheCorner)
{
    struct Case {
        int32_t dx, dy;  // centre relative to the box's top-left corner, px
        bool hit;
    };
    const Case cases[] = {{-8, -8, false}, {-6, -6, true}, {-11, 5, false}, {-9, 5, true}, {5, 5, true},
        {38, 38, false}, {36, 36, true}};
    for (const Case& c : cases) {
        Box(2, 100 * Px, 100 * Px, 0, 0, 30 * Px, 30 * Px);
        Box(1, (100 + c.dx) * Px, (100 + c.dy) * Px, 0, 0, 10 * Px, 0);
        EXPECT_EQ(Plain.HitTestRound(1, 2), c.hit) << c.dx << "," << c.dy;
    }
}

TEST_F(SpritebaseTest, BeamTestsTheCentreAlongItsFirstSegment)
{
    TMyPoint points[2] = {{0, 0}, {100, 0}};
    World->PolyLines.push_back({points, 2, 0xFFFFFF, 0, 8});
    Box(1, 100 * Px, 100 * Px, 0, 0, 0, 0);
    World->Sprites[1].Image = 0;

    struct Case {
        int32_t x, y;
        bool hit;
    };
    // The beam runs from (100,100) to (200,100) with a width of 8, reaching 4 px to either side:
    // 103 hits and 105 misses. Record 2's wide box would overlap in each case, so the misses show
    // that only its centre counts.
    const Case cases[] = {{150, 103, true}, {150, 105, false}, {201, 100, false}, {199, 100, true},
        {150, 97, true}, {99, 100, false}};
    for (const Case& c : cases) {
        Box(2, c.x * Px, c.y * Px, -50 * Px, -50 * Px, 50 * Px, 50 * Px);
        EXPECT_EQ(Plain.HitTestBeam(1, 2), c.hit) << c.x << "," << c.y;
    }

    // A downward beam: the margin extends it at both ends.
    TMyPoint down[2] = {{5, 5}, {5, 105}};
    World->PolyLines.push_back({down, 2, 0xFFFFFF, 0, 2});
    World->Sprites[1].Image = 1;
    World->Sprites[1].HitRight = 4 * Px;
    World->Sprites[1].HitBottom = 4 * Px;
    Box(2, 102 * Px, 203 * Px, 0, 0, 0, 0);
    EXPECT_TRUE(Plain.HitTestBeam(1, 2));
    // The 100 px run is counted from the record's position, not from the points' offset of 5. It
    // ends at 200 and the 4 px margin takes it to 204, so 203 hits and 205 misses.
    Box(2, 102 * Px, 205 * Px, 0, 0, 0, 0);
    EXPECT_FALSE(Plain.HitTestBeam(1, 2));
}

TEST_F(SpritebaseTest, BeamWithoutAUsablePolylineMisses)
{
    TMyPoint points[2] = {{0, 0}, {100, 0}};
    World->PolyLines.push_back({points, 1, 0, 0, 8});
    World->PolyLines.push_back({nullptr, 2, 0, 0, 8});
    Box(1, 100 * Px, 100 * Px, 0, 0, 0, 0);
    // This spot would be on the beam if the polyline were usable, so each miss is due to the image
    // alone: one point, null points, then indices just past the end, negative and far too large.
    Box(2, 101 * Px, 100 * Px, 0, 0, 0, 0);
    for (int32_t image : {0, 1, 2, -1, 1000}) {
        World->Sprites[1].Image = image;
        EXPECT_FALSE(Plain.HitTestBeam(1, 2)) << image;
    }
}

TEST_F(SpritebaseTest, SentinelMovesNothingAndAlwaysHits)
{
    TGameObj::TSprSentinel sentinel;
    sentinel.Move(5);
    // No records are prepared, because the answer does not depend on the pair.
    EXPECT_TRUE(sentinel.HitTest(1000, 0));
    EXPECT_TRUE(sentinel.HitTest(3, 999));
}

}  // namespace
