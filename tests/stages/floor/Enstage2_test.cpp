/*
 * Checks the card, stop and cat behaviours one Move or Die at a time, without playing a stage.
 * Each test creates a sprite in group 3, writes the fields the behaviour reads (such as Age or
 * Work1) straight into its slot, makes the call and reads back position, velocity, shots, crystals
 * or score. Shots and crystals are found by the marks the base fixture puts on their templates.
 * The cases of a test share one world and one random generator, so leftovers are released and the
 * generator is reseeded where a count or a draw matters.
 */
#include "shell/Mymath.h"
#include "stages/floor/Enstage2.h"

#include "Sylvarnworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct TPoint {
    double x, y;
};

// The uniform quadratic B-spline over p[s..s+2] at parameter t (14 fraction bits).
TPoint Spline(const TPoint* p, int32_t t)
{
    // The upper bits pick the segment and the lower 14 the place within it. Age 300 gives t =
    // 57600, so s = 3 and u = 8448 / 16384 = 0.515625. Because p[s + 2] is read, an eight-point
    // path allows s up to 5, so t must stay below 98304, which is age 512.
    const int32_t s = t >> 14;
    const double u = (t & 16383) / 16384.0;
    // The weights add up to 1 for every u. At u = 0 they are 1/2, 1/2 and 0, at u = 1 they are 0,
    // 1/2 and 1/2, so each segment runs from one midpoint to the next and joins its neighbour
    // without a gap.
    const double w0 = (1 - u) * (1 - u) / 2, w1 = (-2 * u * u + 2 * u + 1) / 2, w2 = u * u / 2;
    return {w0 * p[s].x + w1 * p[s + 1].x + w2 * p[s + 2].x, w0 * p[s].y + w1 * p[s + 1].y + w2 * p[s + 2].y};
}

// The last two points repeat the third and fourth, so segments 1 and 5 both end at (20, 185). That
// shared point is what lets a card loop.
const TPoint PathA[8] = {{650, 50}, {400, 50}, {20, 50}, {20, 320}, {490, 320}, {490, 50}, {20, 50}, {20, 320}};
// Path A mirrored about y = 185.
const TPoint PathB[8] = {{650, 320}, {400, 320}, {20, 320}, {20, 50}, {490, 50}, {490, 320}, {20, 320}, {20, 50}};

class Enstage2Test : public TSylvarnWorldTest {
protected:
    void SetUp() override
    {
        // Has to come first: it reserves the groups, among them the 80 slots of group 3 that the
        // tests put their enemies in.
        TSylvarnWorldTest::SetUp();
        Card.Behavior = &CardBehavior;
        Card.Type = 0x8002;
        Card.Hp = 500;
        Stop.Behavior = &StopBehavior;
        Stop.Type = 2;
        Stop.Hp = 4200;
        Cat.Behavior = &CatBehavior;
        Cat.Type = 2;
        Cat.Hp = 21000;
    }

    TEnBadcard2 CardBehavior;
    TEnStop StopBehavior;
    TEnCat2 CatBehavior;
    TSpriteData Card, Stop, Cat;
};

TEST_F(Enstage2Test, CardFollowsItsPathAndLoopsWithoutAJump)
{
    AddPlayer(0, 100, 200);
    struct {
        int32_t work1, age;
        const TPoint* path;
    } cases[] = {{0, 0, PathA}, {1, 0, PathB}, {0, 300, PathA}, {1, 300, PathB}, {0, 511, PathA}};
    for (const auto& c : cases) {
        const int32_t i = World->CreateSprite(&Card, 3, 600 * Px, 0);
        World->Sprites[i].Work1 = c.work1;
        World->Sprites[i].Age = c.age;
        CardBehavior.Move(i);
        const TPoint want = Spline(c.path, c.age * 192);
        EXPECT_NEAR(World->Sprites[i].X / double(Px), want.x, 1.0) << c.work1 << " " << c.age;
        EXPECT_NEAR(World->Sprites[i].Y / double(Px), want.y, 1.0) << c.work1 << " " << c.age;
        World->ReleaseSprite(i);
    }
    // The start of the first path: half way between its first two points.
    EXPECT_NEAR(Spline(PathA, 0).x, 525, 1e-9);

    // Age 512 becomes 170, where the loop through segments 2 to 5 starts again.
    const int32_t i = World->CreateSprite(&Card, 3, 600 * Px, 0);
    TSpriteData& card = World->Sprites[i];
    card.Age = 511;
    CardBehavior.Move(i);
    const int32_t x = card.X, y = card.Y;
    // Age 170 is close to the end of segment 1, at about (20, 182.9), and age 511 close to the end
    // of segment 5, at about (20, 181.9), so the wrap moves the card by about one pixel.
    card.Age = 512;
    CardBehavior.Move(i);
    EXPECT_EQ(card.Age, 170);
    EXPECT_LE(std::abs(card.X - x), 6 * Px);
    EXPECT_LE(std::abs(card.Y - y), 6 * Px);
}

TEST_F(Enstage2Test, CardDrawsOnlyOnItsFiringFramesAndFiresFromNormalOn)
{
    // A seed whose first draw is a multiple of 4, so that a firing frame fires.
    uint32_t seed = 1;
    for (;; seed++) {
        GameSeed(seed);
        if (GameRandom() % 4 == 0)
            break;
    }
    struct {
        int8_t difficulty;
        int32_t age;
        // Kept apart because at difficulty 0 a firing frame still takes its draw but yields no
        // shot.
        bool draws, fires;
    } cases[] = {
        {1, 150, true, true}, {2, 300, true, true}, {0, 150, true, false},
        {1, 149, false, false}, {1, 75, false, false},  // 75 is a multiple of 75 but not above 85
    };
    for (const auto& c : cases) {
        for (int32_t s : Marked(MarkShotA))
            World->ReleaseSprite(s);
        // Each case needs a player of its own difficulty, so the former one is unhooked and its
        // body released before AddPlayer makes the next.
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        if (Player[0].MainSprite)
            World->ReleaseSprite(Player[0].MainSprite);
        AddPlayer(0, 100, 300, c.difficulty);
        // Reseeded after the player is set up and right before the state is saved, so that the
        // first draw inside Move is the multiple of 4 found above.
        GameSeed(seed);
        const uint64_t before = GameRandomState();
        const int32_t i = World->CreateSprite(&Card, 3, 600 * Px, 0);
        World->Sprites[i].Age = c.age;
        CardBehavior.Move(i);
        EXPECT_EQ(GameRandomState() != before, c.draws) << int(c.difficulty) << " " << c.age;
        EXPECT_EQ(Count(MarkShotA), c.fires ? 1u : 0u) << int(c.difficulty) << " " << c.age;
        World->ReleaseSprite(i);
    }
}

TEST_F(Enstage2Test, DeathsDropTheirCrystalsAndScore)
{
    AddPlayer(0, 100, 200);
    struct {
        TSpriteData* shape;
        int32_t work1;
        size_t crystals;
        int32_t score;
    } cases[] = {
        {&Card, 0, 1, 100}, {&Card, 1, 1, 100}, {&Card, 2, 0, 100},  // a thrown card drops nothing
        {&Stop, 0, 3, 1000}, {&Cat, 0, 5, 5000},
    };
    for (const auto& c : cases) {
        for (int32_t s : Marked(MarkCrystal))
            World->ReleaseSprite(s);
        Player[0].Score = 0;
        const int32_t i = World->CreateSprite(c.shape, 3, 300 * Px, 200 * Px);
        World->Sprites[i].Work1 = c.work1;
        // Die belongs to TEnemyBase, so a shape added to the table must have a behaviour derived
        // from it. Die also frees the slot, which is why the loop does not release it.
        static_cast<TEnemyBase*>(c.shape->Behavior)->Die(i);
        EXPECT_FALSE(Alive(i));
        EXPECT_EQ(Count(MarkCrystal), c.crystals) << c.score << " " << c.work1;
        EXPECT_EQ(Player[0].Score, c.score);
    }
}

TEST_F(Enstage2Test, ThrownCardsAndStopsLeaveOnlyOffScreen)
{
    AddPlayer(0, 100, 200);
    struct {
        TSpriteData* shape;
        // The screen is 512 px wide, so x = 600 is outside and x = 300 inside. Ages 30 and 31 are
        // the two sides of the stop's limit.
        int32_t work1, age, x;
        bool stays;
    } cases[] = {
        {&Card, 2, 0, 600, false}, {&Card, 2, 0, 300, true},
        // A card on its path never leaves by itself.
        {&Card, 0, 10, 600, true},
        {&Stop, 0, 30, 600, true}, {&Stop, 0, 31, 600, false}, {&Stop, 0, 31, 300, true},
    };
    for (const auto& c : cases) {
        const int32_t i = World->CreateSprite(c.shape, 3, c.x * Px, 200 * Px);
        World->Sprites[i].Work1 = c.work1;
        World->Sprites[i].Age = c.age;
        c.shape->Behavior->Move(i);
        EXPECT_EQ(Alive(i), c.stays) << c.work1 << " " << c.age << " " << c.x;
        // A sprite that left has already given its slot back.
        if (Alive(i))
            World->ReleaseSprite(i);
    }
}

// One cat standing at x px for 128 frames of age: the shots it fires.
struct TBurst {
    int32_t shots = 0;
    int32_t target = 0;  // Work3 at the first shot
    std::vector<double> offAim;  // each shot's angle from the aim line
};

TEST_F(Enstage2Test, CatBurstsFollowTheDifficultyAndItsSide)
{
    struct {
        int8_t difficulty;
        int32_t x;
        int32_t shots;
    } cases[] = {{2, 400, 21}, {2, 100, 21}, {1, 400, 17}, {0, 400, 5}, {0, 256, 5}, {0, 255, 0}, {0, 100, 0}};
    for (const auto& c : cases) {
        for (int32_t s : Marked(MarkShotA))
            World->ReleaseSprite(s);
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        if (Player[0].MainSprite)
            World->ReleaseSprite(Player[0].MainSprite);
        const TTestPlayer& p = AddPlayer(0, 60, 330, c.difficulty);
        // One cat serves all 128 frames, so what it keeps in its work fields, such as the target
        // in Work3, lasts from shot to shot. Only Age is set from outside.
        const int32_t i = World->CreateSprite(&Cat, 3, c.x * Px, 200 * Px);
        TBurst burst;
        for (int32_t age = 0; age < 128; age++) {
            World->Sprites[i].Age = age;
            const size_t before = Count(MarkShotA);
            CatBehavior.Move(i);
            if (Count(MarkShotA) == before)
                continue;
            if (burst.shots++ == 0)
                burst.target = World->Sprites[i].Work3;
            // Only the cat is moved in this loop, so the shot still stands where it was fired and
            // its start can be compared exactly. The last marked slot is taken as the newest shot.
            const TSpriteData& shot = World->Sprites[Marked(MarkShotA).back()];
            const TSpriteData& body = World->Sprites[p.MainSprite];
            // Measured from the cat's centre sideways and from the muzzle upright.
            const double aim = std::atan2(double(body.Y - shot.Y), double(body.X - World->Sprites[i].X));
            // The remainder brings the difference into -Pi to Pi. Directions of 3.1 and -3.1
            // differ by 6.2 as numbers, but by only about 0.08 as angles.
            burst.offAim.push_back(std::remainder(std::atan2(double(shot.VY), double(shot.VX)) - aim, 2 * Pi));
            EXPECT_EQ(shot.Y, World->Sprites[i].Y - 50 * Px);
            EXPECT_EQ(shot.X, World->Sprites[i].X + (c.x < 256 ? -20 : 20) * Px);
            EXPECT_NEAR(std::hypot(double(shot.VX), double(shot.VY)), 5 * Px, 2);
        }
        EXPECT_EQ(burst.shots, c.shots) << int(c.difficulty) << " " << c.x;
        if (burst.shots > 0) {
            EXPECT_EQ(burst.target, p.MainSprite);
        }
        for (double off : burst.offAim) {
            if (c.difficulty == 0) {
                EXPECT_NEAR(off, 0, 0.02);
            } else {
                // Above difficulty 0 a shot may stray up to Pi / 16 (11.25 degrees) to either
                // side; 0.02 allows for velocities held as whole numbers.
                EXPECT_LE(std::abs(off), Pi / 16 + 0.02);
            }
        }
        World->ReleaseSprite(i);
    }
}

TEST_F(Enstage2Test, CatStopsAfterItsWalkAndLeavesSideways)
{
    AddPlayer(0, 60, 330, 0);
    struct {
        // The cat keeps its speed through age 60, stands from 61 to 450 and gets a new speed at
        // 451, its sign chosen by the side it stands on. x is in 1/128 px here, to reach the exact
        // middle, 256 * 128 = 32768.
        int32_t x, age, vx;
    } cases[] = {
        {400 * Px, 60, -256}, {400 * Px, 61, 0}, {400 * Px, 450, 0},
        {32768, 451, -256},  // exactly the middle leaves to the left
        {32769, 451, 256}, {100 * Px, 451, -256},
    };
    for (const auto& c : cases) {
        const int32_t i = World->CreateSprite(&Cat, 3, c.x, 200 * Px);
        World->Sprites[i].VX = -256;
        World->Sprites[i].Age = c.age;
        CatBehavior.Move(i);
        EXPECT_EQ(World->Sprites[i].VX, c.vx) << c.x << " " << c.age;
        World->ReleaseSprite(i);
    }
    // Gone once it is off screen after its stay, not before.
    const int32_t early = World->CreateSprite(&Cat, 3, 600 * Px, 200 * Px);
    World->Sprites[early].Age = 450;
    CatBehavior.Move(early);
    EXPECT_TRUE(Alive(early));
    World->Sprites[early].Age = 451;
    CatBehavior.Move(early);
    EXPECT_FALSE(Alive(early));
}

} // namespace
