/*
 * Tests the stage's smaller enemies, its ground strips and its fallen cans one behavior at a time.
 * Each test fills a sprite record, places it with Make, then either calls Move, OnHit or Die on
 * the behavior directly or runs frames with Step, and reads the outcome from the record. A
 * behavior object is shared by the sprites of its kind; what differs between sprites, such as an
 * attack already made or the stage of a card's flight, sits in the Work fields. Bullets and cards
 * are found by mark, so tables that count bullets clear the previous row's first.
 */
#include "stages/nightflight/Envarkon.h"

#include "stages/nightflight/Varkonworld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class EnvarkonTest : public TVarkonWorld {
protected:
    // A seed whose first game draw has the parity asked for.
    static uint32_t SeedWithFirstDraw(bool even)
    {
        // Has no upper limit and ends with the first seed that fits. The generator is left one
        // draw past that seed, so a caller has to seed it again with the result, as the tests
        // below do.
        for (uint32_t seed = 1;; seed++) {
            GameSeed(seed);
            if (((GameRandom() & 1) == 0) == even)
                return seed;
        }
    }

    TEnBell Bell;
    TEnParfait Parfait;
    TEnGruCola Can;
    TSprNovaTerm Ship;
    TSprGround Ground;
    TSprKan Kan;
};

TEST_F(EnvarkonTest, StageCardTurnsBackAtTheLeftAndDashesAlongAPlayersRow)
{
    // Turning back: toward the middle height, 192 px counting as the lower half.
    const struct {
        int32_t y, vy;
    } turns[] = {{100, 270}, {191, 270}, {192, -270}, {300, -270}};
    for (const auto& c : turns) {
        const int32_t card = Make(TplCard, 3, 89, c.y);
        World->Sprites[card].VX = -512;
        Card.Move(card);
        EXPECT_EQ(World->Sprites[card].VX, 270) << c.y;
        EXPECT_EQ(World->Sprites[card].VY, c.vy) << c.y;
        World->ReleaseSprite(card);
    }

    // A player strictly within 20 px of its row makes it dash straight on.
    AddPlayer(0, 300, 100);
    const struct {
        int32_t dy;
        bool dash;
    } rows[] = {{0, true}, {19, true}, {-19, true}, {20, false}, {-20, false}};
    for (const auto& c : rows) {
        const int32_t card = Make(TplCard, 3, 200, 100 + c.dy);
        World->Sprites[card].VX = 270;
        World->Sprites[card].VY = 270;
        // The row is compared before the card moves: at -20 a step of 270 / 128 = 2.1 px would
        // bring it to -17.9, inside the limit, yet no dash is expected.
        Card.Move(card);
        EXPECT_EQ(World->Sprites[card].VX, c.dash ? 384 : 270) << c.dy;
        EXPECT_EQ(World->Sprites[card].VY, c.dash ? 0 : 270) << c.dy;
        World->ReleaseSprite(card);
    }

    // Flying left it is not released off screen; flying right it is.
    const int32_t incoming = Make(TplCard, 3, 540, 200);
    World->Sprites[incoming].VX = -512;
    Card.Move(incoming);
    EXPECT_TRUE(Alive(incoming));
    // After the first move it is still near 536 px, right of the screen, so the direction alone
    // decides.
    World->Sprites[incoming].VX = 384;
    Card.Move(incoming);
    EXPECT_FALSE(Alive(incoming));
}

TEST_F(EnvarkonTest, RingCardIsHarmlessWhileItGrowsThenDivesAtThePlayer)
{
    AddPlayer(0, 100, 200);
    const int32_t card = Make(TplCard, 3, 300, 200);
    TSpriteData& c = World->Sprites[card];
    c.Work1 = 1;
    c.Type = 0;
    c.Param = 12;
    c.DrawMode = 4;
    // 12 + 3 x 39 = 129 is the first value past 127.
    for (int frame = 1; frame < 39; frame++) {
        Card.Move(card);
        ASSERT_EQ(c.Type, 0) << frame;
        ASSERT_EQ(c.Work1, 1) << frame;
    }
    // The 39th move, from 126 to 129, ends the growth, arms the card through Type and aims it at
    // the player, all in one call.
    Card.Move(card);
    EXPECT_EQ(c.Type, 2);
    EXPECT_EQ(c.Work1, 2);
    EXPECT_EQ(c.DrawMode, 2);
    // Straight left at 3 px per frame.
    EXPECT_EQ(c.VX, -384);
    EXPECT_EQ(c.VY, 0);
}

TEST_F(EnvarkonTest, FlyingCardOffScreenStaysOnlyWhileComingIn)
{
    const struct {
        int32_t y, vy;
        bool stays;
    } cases[] = {
        {400, -64, true},   // below, coming up
        {400, 64, false},
        {-10, 64, true},    // above, coming down
        {-10, -64, false},
        {200, -64, true},   // on screen
    };
    for (const auto& c : cases) {
        const int32_t card = Make(TplCard, 3, 200, c.y);
        World->Sprites[card].Work1 = 2;
        // Half a pixel per frame is too little to bring the card back on screen within the one
        // move, so only its direction can keep it alive.
        World->Sprites[card].VY = c.vy;
        Card.Move(card);
        EXPECT_EQ(Alive(card), c.stays) << c.y << " " << c.vy;
        World->ReleaseSprite(card);
    }
}

TEST_F(EnvarkonTest, BellIsKnockedBackOnlyLeftOf510AndItsAccelerationRestarts)
{
    AddPlayer(0, 100, 200);
    TSpriteData shot;
    shot.Hp = 1;
    const int32_t s = World->CreateSprite(&shot, 5, 0, 0);
    const struct {
        int32_t x, vx;
    } cases[] = {{300, 384}, {509, 384}, {510, -500}, {530, -500}};
    for (const auto& c : cases) {
        TSpriteData t;
        t.Behavior = &Bell;
        t.Type = 0x8002;
        t.Hp = 4000;
        const int32_t bell = Make(t, 3, c.x, 200);
        World->Sprites[bell].VX = -500;
        // A leftover acceleration in every row; the hit clears it even at 510 and beyond, where
        // the speed stays as it was.
        World->Sprites[bell].Work3 = -9;
        Bell.OnHit(bell, s);
        EXPECT_EQ(World->Sprites[bell].VX, c.vx) << c.x;
        EXPECT_EQ(World->Sprites[bell].Work3, 0) << c.x;
        EXPECT_EQ(World->Sprites[bell].Hp, 3999) << c.x;
        World->ReleaseSprite(bell);
    }
}

TEST_F(EnvarkonTest, BellSettlesBelowFivePixelsAFrameAndStopsAtTheRightEdge)
{
    TSpriteData t;
    t.Behavior = &Bell;
    t.VX = -256;
    // Placed far to the right, since 300 frames at about 5 px each take it some 1500 px to the
    // left.
    const int32_t bell = Make(t, 3, 5000, 200);
    for (int frame = 0; frame < 300; frame++)
        Step(bell);
    const int32_t settled = World->Sprites[bell].VX;
    // 5 px x 128 = 640, so an integer below -639 means at least 5 px per frame; the extra step
    // shows that the speed no longer changes.
    EXPECT_LT(settled, -639);
    Step(bell);
    EXPECT_EQ(World->Sprites[bell].VX, settled);

    // Knocked back to the right edge it stops there, then speeds up to the left again.
    const int32_t back = Make(t, 3, 511, 200);
    World->Sprites[back].VX = 384;
    Bell.Move(back);
    EXPECT_EQ(World->Sprites[back].VX, 0);
}

TEST_F(EnvarkonTest, BeatenBellLeavesARingOfTwelveGrowingCards)
{
    AddPlayer(0, 100, 200);
    TSpriteData t;
    t.Behavior = &Bell;
    const int32_t bell = Make(t, 3, 300, 150);
    Bell.Die(bell);
    EXPECT_FALSE(Alive(bell));
    EXPECT_EQ(Player[0].Score, 1000);
    EXPECT_TRUE(Marked(MarkCrystal).empty());

    // The order matters further down: card n flies at n x 30 degrees, counted from straight down
    // toward the right, so card 3 has (384, 0).
    const std::vector<int32_t> cards = Marked(MarkCard);
    ASSERT_EQ(cards.size(), 12u);
    for (int32_t i : cards) {
        const TSpriteData& c = World->Sprites[i];
        EXPECT_EQ(c.Type, 0);
        EXPECT_EQ(c.Work1, 1);
        EXPECT_EQ(c.Param, 12);
        EXPECT_EQ(c.DrawMode, 4);
        EXPECT_EQ(c.X, 300 * Px);
        EXPECT_EQ(c.Y, 150 * Px);
    }
    // Card 0 straight down, card 3 to the right, card 6 up, card 9 left; 3 px per frame.
    const int32_t axes[][3] = {{0, 0, 384}, {3, 384, 0}, {6, 0, -384}, {9, -384, 0}};
    for (const auto& a : axes) {
        EXPECT_EQ(World->Sprites[cards[size_t(a[0])]].VX, a[1]) << a[0];
        EXPECT_EQ(World->Sprites[cards[size_t(a[0])]].VY, a[2]) << a[0];
    }
}

TEST_F(EnvarkonTest, ParfaitWalksOnTowardThePlayerOnlyRightOf210)
{
    const struct {
        int32_t x, targetX, vx;
    } cases[] = {{300, 100, -512}, {211, 100, -512}, {210, 100, 512}, {100, 50, 512}, {300, 400, 512}};
    AddPlayer(0, 0, 300);
    for (const auto& c : cases) {
        BodyOf(0).X = c.targetX * Px;
        TSpriteData t;
        t.Behavior = &Parfait;
        // Age 12 puts it at the moment of walking on; a fresh sprite would draw for a stop
        // instead, as in the next test.
        t.Age = 12;
        const int32_t p = Make(t, 3, c.x, 342);
        Parfait.Move(p);
        EXPECT_EQ(World->Sprites[p].VX, c.vx) << c.x << " " << c.targetX;
        // It faces its way.
        EXPECT_EQ(World->Sprites[p].Frame & 1, c.vx < 0 ? 0 : 1);
        World->ReleaseSprite(p);
    }
}

TEST_F(EnvarkonTest, ParfaitStopsOnAnEvenDrawAndFiresOnlyOffItsRowAndNotOnEasy)
{
    const struct {
        int8_t difficulty;
        bool even;
        int32_t playerY;
        int draws;
        int bullets;
    } cases[] = {
        {0, true, 100, 1, 0},   // Easy: a stop, no second draw, no bullet
        {0, false, 100, 1, 0},
        {1, true, 100, 2, 1},   // Normal: a second draw even with one player
        {1, false, 100, 1, 0},  // odd: nothing
        {1, true, 330, 2, 0},   // level with it: skipped
        {2, true, 100, 2, 1},
    };
    for (const auto& c : cases) {
        ReleaseAllOfGroup(25);
        Players[0] = nullptr;
        CurrentPlayer = nullptr;
        AddPlayer(0, 100, c.playerY, c.difficulty);
        const uint32_t seed = SeedWithFirstDraw(c.even);
        GameSeed(seed);
        for (int k = 0; k < c.draws; k++)
            GameRandom();
        // Drawing c.draws numbers ahead and keeping the state counts the draws made by Move: one
        // too many or too few leaves another state, even when nothing visible differs.
        const uint64_t expected = GameRandomState();
        GameSeed(seed);

        TSpriteData t;
        t.Behavior = &Parfait;
        t.VX = 512;
        const int32_t p = Make(t, 3, 300, 342);
        Parfait.Move(p);
        EXPECT_EQ(GameRandomState(), expected) << int(c.difficulty) << c.even << c.playerY;
        EXPECT_EQ(World->Sprites[p].VX, c.even ? 0 : 512);
        EXPECT_EQ(int(Marked(MarkShotA).size()), c.bullets);
        World->ReleaseSprite(p);
        World->ReleaseSprite(Player[0].MainSprite);
    }
}

TEST_F(EnvarkonTest, ParfaitBulletFloorsItsSpeed)
{
    // Up and to the left on the diagonal: 90 x 358 / 128 is 251.7, floored to -252.
    AddPlayer(0, 200, 242);
    GameSeed(SeedWithFirstDraw(true));
    TSpriteData t;
    t.Behavior = &Parfait;
    const int32_t p = Make(t, 3, 300, 342);
    Parfait.Move(p);
    const std::vector<int32_t> bullets = Marked(MarkShotA);
    ASSERT_EQ(bullets.size(), 1u);
    // Rounding down rather than toward zero makes leftward and upward bullets slightly faster;
    // cutting the fraction would give -251.
    EXPECT_EQ(World->Sprites[bullets[0]].VX, -252);
    EXPECT_EQ(World->Sprites[bullets[0]].VY, -252);
}

TEST_F(EnvarkonTest, SummonedParfaitPaysWithoutACrystal)
{
    AddPlayer(0, 100, 100);
    for (int32_t work1 : {0, 1}) {
        TSpriteData t;
        t.Behavior = &Parfait;
        t.Work1 = work1;
        const int32_t p = Make(t, 3, 300, 342);
        // Score and crystals carry over from the first pass, so both are compared as differences.
        const int32_t before = Player[0].Score;
        const size_t crystals = Marked(MarkCrystal).size();
        Parfait.Die(p);
        EXPECT_FALSE(Alive(p));
        EXPECT_EQ(Player[0].Score - before, 100);
        EXPECT_EQ(Marked(MarkCrystal).size() - crystals, work1 == 0 ? 1u : 0u);
    }
}

TEST_F(EnvarkonTest, CanFiresAtTheTopOfItsBounceByDifficultyAndPlace)
{
    const struct {
        int8_t difficulty;
        int32_t x;
        int bullets;
    } cases[] = {{0, 300, 0}, {0, 339, 0}, {0, 340, 4}, {1, 100, 8}, {2, 400, 8}};
    for (const auto& c : cases) {
        // Cleared at the start of a row and not at its end, because the check after the loop still
        // needs the eight bullets of the last row.
        ReleaseAllOfGroup(25);
        Players[0] = nullptr;
        CurrentPlayer = nullptr;
        AddPlayer(0, 100, 100, c.difficulty);
        TSpriteData t;
        t.Behavior = &Can;
        t.VY = -5;
        // Adding 6 to a VY of -5 gives 1: the can passes the top of its bounce in this very move,
        // which is the moment it fires.
        t.Work4 = 6;
        const int32_t can = Make(t, 3, c.x, 200);
        Can.Move(can);
        EXPECT_EQ(int(Marked(MarkShotA).size()), c.bullets) << int(c.difficulty) << " " << c.x;
        EXPECT_EQ(World->Sprites[can].Work1, 1);
        // Once fired it stays quiet until the next bounce.
        Can.Move(can);
        EXPECT_EQ(int(Marked(MarkShotA).size()), c.bullets);
        World->ReleaseSprite(can);
        World->ReleaseSprite(Player[0].MainSprite);
    }

    // 2.5 px per frame: 320 along the axes, 225 on the diagonals (90 x 2.5).
    const std::vector<int32_t> eight = Marked(MarkShotA);
    ASSERT_EQ(eight.size(), 8u);
    const int32_t expected[8][2] = {{0, 320}, {225, 225}, {320, 0}, {225, -225}, {0, -320}, {-225, -225},
                                    {-320, 0}, {-225, 225}};
    for (size_t e = 0; e < 8; e++) {
        EXPECT_EQ(World->Sprites[eight[e]].VX, expected[e][0]) << e;
        EXPECT_EQ(World->Sprites[eight[e]].VY, expected[e][1]) << e;
    }
}

TEST_F(EnvarkonTest, CeilingCanRisesThenFiresAboutAHundredPixelsBelowTheCeiling)
{
    AddPlayer(0, 100, 100);
    TSpriteData t;
    t.Behavior = &Can;
    t.Work4 = -6;
    // Starts as having fired already, so it stays quiet on the way up until the ceiling sends it
    // back.
    t.Work1 = 1;
    const int32_t can = Make(t, 3, 400, 100);
    int32_t fireY = 0;
    for (int frame = 0; frame < 400 && fireY == 0; frame++) {
        Step(can);
        if (!Marked(MarkShotA).empty())
            fireY = World->Sprites[can].Y;
    }
    // From 40 px down at 396/128 px per frame slowing by 6: about 104 px further.
    EXPECT_GT(fireY, 130 * Px);
    EXPECT_LT(fireY, 150 * Px);
}

TEST_F(EnvarkonTest, ShipThrowsOneFanOnThe16thFramePast280)
{
    TSpriteData t;
    t.Behavior = &Ship;
    // Just short of the limit of 1024, so that the ship reaches 8 px per frame during these 16
    // frames.
    t.VX = 1022;
    const int32_t ship = Make(t, 3, 281, 200);
    for (int frame = 1; frame < 16; frame++) {
        Step(ship);
        ASSERT_TRUE(Marked(MarkCard).empty()) << frame;
    }
    Step(ship);
    const std::vector<int32_t> cards = Marked(MarkCard);
    ASSERT_EQ(cards.size(), 10u);
    // Each speed is 128 plus 85 1/3 times (2n mod 5), cut and negated: n = 1 gives 2, so 298; n =
    // 3 gives 1, so 213. The pattern repeats after five cards.
    const int32_t vx[10] = {-128, -298, -469, -213, -384, -128, -298, -469, -213, -384};
    for (size_t n = 0; n < 10; n++) {
        const TSpriteData& c = World->Sprites[cards[n]];
        EXPECT_EQ(c.VX, vx[n]) << n;
        // Runs from -288 to 288 in steps of 64, so the middle pair flies at -32 and 32 and no card
        // goes level.
        EXPECT_EQ(c.VY, -288 + 64 * int32_t(n)) << n;
        EXPECT_EQ(c.Work1, 2);
        EXPECT_EQ(World->SlotGroup[cards[n]], 4);
    }
    EXPECT_EQ(World->Sprites[cards[0]].Y, World->Sprites[ship].Y - 32 * Px);
    EXPECT_EQ(World->Sprites[ship].VX, 1024);

    // It never brakes or fires again, and leaves past 592 px.
    while (Alive(ship))
        Step(ship);
    EXPECT_EQ(Marked(MarkCard).size(), 10u);
}

TEST_F(EnvarkonTest, GroundStripWrapsBy1024PastMinus256)
{
    TSpriteData t;
    t.Behavior = &Ground;
    const int32_t strip = Make(t, 1, -254, 368);
    // -256 scrolls by 2 px per frame: the first move ends exactly on -256 and does not wrap, the
    // second reaches -258 and comes back at 766.
    World->ScrollX = -256;
    Ground.Move(strip);
    EXPECT_EQ(World->Sprites[strip].X, -256 * Px);
    Ground.Move(strip);
    EXPECT_EQ(World->Sprites[strip].X, (-258 + 1024) * Px);
}

TEST_F(EnvarkonTest, CansComeToRestOnAStripOrALandedCanOnly)
{
    // A floor strip and a can already lying on it; a falling can above each.
    TSpriteData floor;
    floor.Behavior = &Ground;
    floor.Type = 0x80;
    floor.HitLeft = -256 * Px;
    floor.HitRight = 255 * Px;
    floor.HitTop = -1 * Px;
    floor.HitBottom = 15 * Px;
    Make(floor, 1, 256, 368);

    TSpriteData can;
    can.Behavior = &Kan;
    can.Type = 0x80;
    // Bit 0x80 in Type makes a sprite something to land on, and the same bit in HitMask makes a
    // can look for it. A can that has come to rest has HitMask 0.
    can.HitMask = 0x80;
    can.HitLeft = can.HitTop = -16 * Px;
    can.HitRight = can.HitBottom = 15 * Px;
    const int32_t onFloor = Make(can, 3, 100, 300);
    const int32_t onCan = Make(can, 3, 400, 200);
    const int32_t landed = Make(can, 3, 400, 352);
    // Marks it as landed. Two falling cans also carry Type 0x80 and yet do not stop each other, so
    // the cleared HitMask is what lets this one hold another.
    World->Sprites[landed].HitMask = 0;

    for (int frame = 0; frame < 200; frame++) {
        Step(onFloor);
        Step(onCan);
    }
    EXPECT_EQ(World->Sprites[onFloor].HitMask, 0);
    EXPECT_EQ(World->Sprites[onFloor].VY, 0);
    // The floor's top edge is at 368 - 1 = 367 px and the can reaches 15 px below its centre, so
    // resting means just overlapping that edge.
    EXPECT_GT(World->Sprites[onFloor].Y + 15 * Px, 367 * Px);
    EXPECT_LT(World->Sprites[onFloor].Y, 368 * Px);
    EXPECT_EQ(World->Sprites[onCan].HitMask, 0);
    EXPECT_LT(World->Sprites[onCan].Y, 352 * Px);

    // Two cans falling together do not stop on each other; the later one has the lower index
    // and moves first, as in the sprite pass.
    const int32_t a = Make(can, 3, 250, 100);
    const int32_t b = Make(can, 3, 250, 110);
    ASSERT_LT(b, a);
    for (int frame = 0; frame < 5; frame++) {
        // Boxes 31 px high with centres 10 px apart overlap from the start, so the pair would stop
        // here if falling cans held each other.
        Step(b);
        Step(a);
    }
    EXPECT_EQ(World->Sprites[a].HitMask, 0x80);
    EXPECT_EQ(World->Sprites[b].HitMask, 0x80);
    EXPECT_GT(World->Sprites[a].VY, 0);
}

} // namespace
