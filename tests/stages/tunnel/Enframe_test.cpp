/*
 * Takes the frame boss from its appearance through the shrink and the fight to its defeat,
 * checking the bead outlines, the damage rules, the morphs and the firing patterns. A test adds a
 * player, calls Appear, and in most cases ToFight, which plays frames until State is 2; after that
 * it steps frames or calls Fight or OnHit directly. The boss keeps slot indices for its body,
 * beads and cores, and the tests follow these into World->Sprites, so a reset of the world has to
 * be followed by a new Appear.
 */
#include "stages/tunnel/Enframe.h"

#include "stages/tunnel/Enstage3.h"
#include "stages/tunnel/Stage3world.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Tests that loop over cases reuse the one Boss: they empty the groups, add the player again and
// call Appear, which begins with Init.
class EnframeTest : public TStage3WorldTest {
protected:
    void SetUp() override
    {
        TStage3WorldTest::SetUp();
        TplCard.Image = 7;
    }

    // Takes pixels and converts them to 1/128 px units; the default is the middle of a 512 x 384
    // screen.
    void Appear(int32_t xPx = 256, int32_t yPx = 192)
    {
        Boss.Init();
        Boss.Appear(xPx * Px, yPx * Px);
    }

    // One frame: the boss's body first, then the draw pass moves and ages every record.
    void Frame()
    {
        Boss.Move(Boss.BodySprite);
        World->DrawSprites();
    }

    // Returns the number of frames played. The cap of 500 makes a boss that never starts its fight
    // end in a failed check instead of an endless loop.
    int32_t ToFight()
    {
        int32_t n = 0;
        while (Boss.State != 2 && n < 500) {
            Frame();
            n++;
        }
        return n;
    }

    // A shot record at the middle of the screen, in group 25. Its Hp is the damage it brings: one
    // with 300 costs the body 300 when nothing reduces it.
    int32_t Shot(int32_t hp)
    {
        TSpriteData t;
        t.Hp = hp;
        t.HitRight = 640;
        return Make(t, 256 * Px, 192 * Px, 25);
    }

    TSpriteData& Body() { return World->Sprites[Boss.BodySprite]; }

    TEnFrame Boss;
};

TEST_F(EnframeTest, ShapesPlaceTheBeadsOnTheOutlineTheCircleAndItsReversedQuarters)
{
    AddPlayer(0, 256, 192);
    Appear();
    const TMyPoint(&s)[FrameShapeCount][FrameBeadCount] = Boss.Shapes;
    // Offsets from the boss's centre in pixels. In shape 0 each side takes nine beads, so bead 22
    // is four ninths of the way from bead 18 at (-180, 0) to bead 27 at (-220, 160), about (-198,
    // 71). Beads from 72 on are corners outside the ring of 72. Shape 1 is a circle of radius 192
    // that runs from the top by way of the left side.
    const struct {
        int32_t shape, bead;
        double x, y;
    } cases[] = {
        {0, 0, 0, -150}, {0, 9, -220, -160}, {0, 18, -180, 0}, {0, 27, -220, 160}, {0, 36, 0, 130},
        {0, 54, 180, 0}, {0, 72, -210, -150}, {0, 75, 210, -150}, {0, 22, -180 - 40 * 4 / 9.0, 160 * 4 / 9.0},
        {1, 0, 0, -192}, {1, 18, -192, 0}, {1, 36, 0, 192}, {1, 54, 192, 0}, {1, 73, -220, 0},
        {2, 0, 0, 0}, {2, 36, 0, 192}, {2, 74, 0, 220},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(s[c.shape][c.bead].x, c.x * Px, Px) << "shape " << c.shape << " bead " << c.bead;
        EXPECT_NEAR(s[c.shape][c.bead].y, c.y * Px, Px) << "shape " << c.shape << " bead " << c.bead;
    }
    // The top halves bow: a cubic through control points at y -130.
    for (int32_t p : {3, 4, 67}) {
        const int32_t e = p / 9;
        const double v0x = e == 0 ? 0 : 220, v0y = e == 0 ? -150 : -160;
        const double v1x = e == 0 ? -220 : 0, v1y = e == 0 ? -160 : -150;
        // The control points divide as whole numbers do, toward zero: from 0 to -220 they lie at
        // -73 and -146, and from 220 to 0 at 147 and 74.
        const double p1x = std::trunc((v1x - v0x) / 3) + v0x, p2x = std::trunc((v1x - v0x) * 2 / 3) + v0x;
        const double t = (p % 9) / 9.0, u = 1 - t;
        const double x = v0x * u * u * u + p1x * 3 * t * u * u + p2x * 3 * t * t * u + v1x * t * t * t;
        const double y = v0y * u * u * u - 130 * 3 * t * u * u - 130 * 3 * t * t * u + v1y * t * t * t;
        EXPECT_NEAR(s[0][p].x, x * Px, Px) << "bead " << p;
        EXPECT_NEAR(s[0][p].y, y * Px, Px) << "bead " << p;
    }
    // Shape 3 holds the circle's points with each quarter of 18 beads reversed: its bead 0 takes
    // circle bead 17, and its bead 18 takes circle bead 35. The four corners are not compared.
    for (int32_t q = 0; q < 4; q++)
        for (int32_t j = 0; j < 18; j++) {
            EXPECT_EQ(s[3][18 * q + j].x, s[1][18 * q + 17 - j].x);
            EXPECT_EQ(s[3][18 * q + j].y, s[1][18 * q + 17 - j].y);
        }
}

TEST_F(EnframeTest, FrameShrinksIntoGroupThreeWithTheCoresFirst)
{
    AddPlayer(0, 256, 192);
    Appear(256, 192);
    ASSERT_NE(Boss.BodySprite, 0);
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        ASSERT_NE(Boss.Beads[i], 0);
        EXPECT_EQ(World->SlotGroup[Boss.Beads[i]], 25);
        EXPECT_EQ(World->Sprites[Boss.Beads[i]].Param, 217);
    }
    // Scale starts at 217 and loses one a frame, so 89 frames bring it to 128, which is full size.
    // One more frame moves the records into group 3 and one starts the fight.
    EXPECT_EQ(ToFight(), 91);
    EXPECT_EQ(Boss.Scale, 128);
    EXPECT_EQ(Boss.MaxHp, 200000);
    // The start values lie beyond any slot in use, so the first core and the first bead replace
    // them.
    int32_t coreMax = 0, beadMin = SentinelIndex;
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        const TSpriteData& bead = World->Sprites[Boss.Beads[i]];
        EXPECT_EQ(World->SlotGroup[Boss.Beads[i]], 3);
        EXPECT_EQ(bead.DrawMode, 2);
        const bool core = i == 0 || i == 18 || i == 36 || i == 54;
        EXPECT_EQ(Boss.Cores[i] != 0, core) << "bead " << i;
        if (core) {
            EXPECT_EQ(World->Sprites[Boss.Cores[i]].Type, 2);
            // Work3 leads from a core back to the body. Core 0 is the body itself and so points to
            // its own slot.
            EXPECT_EQ(World->Sprites[Boss.Cores[i]].Work3, Boss.BodySprite);
            coreMax = std::max(coreMax, Boss.Cores[i]);
        } else {
            EXPECT_EQ(bead.Type, 0x80) << "bead " << i;
        }
        beadMin = std::min(beadMin, Boss.Beads[i]);
    }
    EXPECT_EQ(Boss.Cores[0], Boss.BodySprite);
    EXPECT_LT(coreMax, beadMin) << "a shot meets a core before the bead over it";
    // Unturned and at full size, each bead sits at its outline offset; the cores on their beads.
    Frame();
    for (int32_t i : {0, 18, 40, 73}) {
        EXPECT_EQ(World->Sprites[Boss.Beads[i]].X, 256 * Px + Boss.Shapes[0][i].x);
        EXPECT_EQ(World->Sprites[Boss.Beads[i]].Y, 192 * Px + Boss.Shapes[0][i].y);
    }
    EXPECT_EQ(World->Sprites[Boss.Cores[18]].X, World->Sprites[Boss.Beads[18]].X);
}

TEST_F(EnframeTest, StrongShotsDoHalfAndCoresTwoThirdsOnlyWhileEveryoneIsInside)
{
    // Above 300 a shot is halved and one is added: 301 / 2 + 1 = 151. Through a core the cost is
    // 100 lower, a third of the shot's Hp: 151 - 100 = 51 and 300 - 100 = 200. With the player at
    // 74 px, outside the outline, nothing is lost.
    const struct {
        int32_t playerX, shotHp;
        bool core;
        int32_t cost;
    } cases[] = {
        {256, 301, false, 151}, {256, 301, true, 51}, {256, 300, false, 300}, {256, 300, true, 200},
        {74, 301, false, 0}, {74, 300, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "player at " << c.playerX << " shot " << c.shotHp << " core " << c.core);
        Groups(80);
        // Groups has just released the player's record, so the old pointers are dropped before
        // AddPlayer makes a new player.
        Players[0] = CurrentPlayer = nullptr;
        AddPlayer(0, c.playerX, 192);
        Appear();
        ToFight();
        Frame();
        // Read after the last frame and straight before the hit, so the difference holds the cost
        // of this one shot.
        const int32_t before = Body().Hp;
        const int32_t shot = Shot(c.shotHp);
        if (c.core)
            Boss.CoreBehavior->OnHit(Boss.Cores[36], shot);
        else
            Boss.OnHit(Boss.BodySprite, shot);
        EXPECT_EQ(before - Body().Hp, c.cost);
        for (int32_t i : {0, 18, 36, 54}) {
            // Bit 0x40 must appear on the beads over the four cores when the shot costs something,
            // and must stay clear when it does not, whichever core was hit.
            EXPECT_EQ((World->Sprites[Boss.Beads[i]].DrawMode & 0x40) != 0, c.cost > 0)
                << "the flash shows on bead " << i;
        }
        EXPECT_EQ(World->Sprites[Boss.Cores[36]].Hp, 80000) << "the core itself takes nothing";
    }
}

TEST_F(EnframeTest, APlayerOutsideTheOutlineTurnsTheMorphToTheReversedCircle)
{
    // The boss stands at 256, so 75 and 437 are both 181 px away and count as inside, while 74 is
    // 182 px away and does not. An x2 of 0 means no second player. One at 10 px is outside, but
    // counts only while it has Hp.
    const struct {
        int32_t x1, x2;
        bool secondDown;
        int32_t target;
    } cases[] = {{74, 0, false, 3}, {75, 0, false, 1}, {200, 10, true, 1}, {200, 10, false, 3}, {437, 0, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "players at " << c.x1 << ", " << c.x2);
        Groups(80);
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        // Set back so that a case with one player does not inherit the second one from the case
        // before.
        World->PlayerCount = 1;
        AddPlayer(0, c.x1, 192);
        if (c.x2) {
            AddPlayer(1, c.x2, 192);
            Player[1].Hp = c.secondDown ? 0 : 3;
        }
        Appear();
        ToFight();
        // The choice falls on the frame after FightTime reaches 240, so up to here the target must
        // still be 0.
        while (Boss.FightTime < 240)
            Frame();
        EXPECT_EQ(Boss.TargetShape, 0);
        Frame();
        EXPECT_EQ(Boss.TargetShape, c.target);
        EXPECT_EQ(Boss.Inside, c.target == 1 ? 1 : 0);
        Frame();
        EXPECT_EQ(Boss.Inside, 1) << "everyone counts as inside while it morphs";
    }
}

TEST_F(EnframeTest, EasyCoreVolleysComeFromBeadZeroAndItsRingNeverFires)
{
    // A count of 0 is a real expectation on Easy; on the harder level it means that the number is
    // not checked. Pattern 2 runs for 200 frames there, enough to reach the fourth core, whose
    // turn begins after 3 x 52 = 156.
    const struct {
        int8_t level;
        int32_t phase, until;
        size_t shots;
        bool onlyBeadZero;
    } cases[] = {{0, 2, 136, 8, true}, {1, 2, 200, 0, false}, {0, 6, 80, 0, true}, {1, 6, 80, 72, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.level) << " pattern " << c.phase);
        Groups(80);
        Players[0] = CurrentPlayer = nullptr;
        AddPlayer(0, 256, 192, c.level);
        Appear();
        ToFight();
        // The pattern is forced by hand, from its first frame, so the case does not depend on the
        // order in which the boss picks them.
        Boss.Phase = c.phase;
        Boss.PhaseTime = 0;
        Boss.Pick = 1;
        if (c.level == 0)
            Boss.Pick = 0;
        std::set<int32_t> sources;
        size_t shots = 0;
        for (int32_t t = 1; t <= c.until; t++) {
            // Fight runs without a draw pass, so a new bullet still stands exactly where it was
            // fired, and comparing positions finds its bead.
            Boss.Fight();
            for (int32_t b : Marked(MarkShotA)) {
                shots++;
                for (int32_t i = 0; i < 72; i++)
                    if (World->Sprites[Boss.Beads[i]].X == World->Sprites[b].X &&
                        World->Sprites[Boss.Beads[i]].Y == World->Sprites[b].Y)
                        sources.insert(i);
                // Released at once, or the next frame would count the same bullet again.
                World->ReleaseSprite(b);
            }
        }
        if (c.shots || c.level == 0) {
            EXPECT_EQ(shots, c.shots);
        }
        if (c.onlyBeadZero) {
            EXPECT_TRUE(sources.empty() || sources == std::set<int32_t>{0});
        } else if (c.phase == 2) {
            // 52 frames a core, 8 shots each, one core after another.
            EXPECT_EQ(sources, (std::set<int32_t>{0, 18, 36, 54}));
        }
    }
}

TEST_F(EnframeTest, FinalFormBeginsAtAPatternBoundaryAndIsNeverLeft)
{
    AddPlayer(0, 256, 192, 1);
    Appear();
    ToFight();
    // Lets the first morph finish, because the test needs the boss settled in shape 1 before its
    // Hp falls.
    while (Boss.FightTime <= 240 + 256 + 2)
        Frame();
    ASSERT_EQ(Boss.Shape, 1);
    // One point below half, the smallest loss that must bring on the final form.
    Body().Hp = Boss.MaxHp / 2 - 1;
    for (int32_t f = 1; Boss.TargetShape == 0 && f < 400; f++) {
        Frame();
        if (Boss.TargetShape == 0) {
            // While no target is set, PhaseTime must not be 0: a pattern that wrapped round to 0
            // would mean that the boundary had passed without the change.
            EXPECT_NE(Boss.PhaseTime, 0) << "it starts on a boundary only";
        }
    }
    ASSERT_EQ(Boss.TargetShape, 2);
    EXPECT_EQ(Boss.PhaseTime, 512);
    int32_t morph = 0;
    while (Boss.TargetShape == 2 && morph < 300) {
        const size_t before = Count(MarkShotA);
        Frame();
        EXPECT_EQ(Count(MarkShotA), before) << "no pattern runs while it morphs";
        morph++;
    }
    EXPECT_EQ(morph, 128);
    EXPECT_EQ(Boss.Shape, 2);
    EXPECT_EQ(Boss.Phase, 7);
    // Longer than two stretches of 512 pattern frames, so a boss that could leave the form at a
    // boundary would have its chance.
    for (int32_t f = 0; f < 1200; f++) {
        Frame();
        ASSERT_EQ(Boss.Shape, 2);
        ASSERT_EQ(Boss.TargetShape, 0);
        ASSERT_EQ(Boss.Phase, 7);
    }
}

TEST_F(EnframeTest, TakenRecordsInGroupThreeStillLeaveTheBodyAndItsCores)
{
    AddPlayer(0, 256, 192);
    TSpriteData other;
    // The boss needs 76 beads and 4 cores, one of them the body, which is all 80 places of group
    // 3. With five taken, some beads have to go without, and 600 frames of fighting must cope with
    // that.
    for (int32_t n = 0; n < 5; n++)
        Make(other, 0, 0);
    Appear();
    ASSERT_NE(Boss.BodySprite, 0);
    for (int32_t i : {0, 18, 36, 54})
        EXPECT_NE(Boss.Cores[i], 0);
    ToFight();
    for (int32_t f = 0; f < 600; f++)
        Frame();
    EXPECT_EQ(Boss.State, 2);
}

TEST_F(EnframeTest, BeatenFrameFallsApart)
{
    AddPlayer(0, 256, 192);
    Appear();
    ToFight();
    Frame();
    const int32_t score = Player[0].Score;
    // With 1 Hp left, a shot of 5 is enough to beat it.
    Body().Hp = 1;
    Boss.OnHit(Boss.BodySprite, Shot(5));
    EXPECT_EQ(Boss.State, 99);
    EXPECT_EQ(Player[0].Score, score + 10000);
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        const TSpriteData& bead = World->Sprites[Boss.Beads[i]];
        EXPECT_EQ(bead.Type, 0);
        if (i == 0) {
            EXPECT_EQ(bead.VY, 0) << "the body's own bead stays";
            continue;
        }
        EXPECT_EQ(bead.Behavior, static_cast<TSpriteBase*>(Boss.BeadBehavior));
        // In whole numbers 19 * 128 / 10 is 243, so the sideways speed lies between -115 and 128,
        // just under 1 px a frame to the left and 1 px to the right.
        EXPECT_GE(bead.VX, 128 - 19 * 128 / 10);
        EXPECT_LE(bead.VX, 128);
        EXPECT_GE(bead.VY, 12);
        EXPECT_LE(bead.VY, 64);
    }
    const int32_t vy = World->Sprites[Boss.Beads[5]].VY;
    const int32_t x = World->Sprites[Boss.Beads[5]].X;
    // Called by hand without a draw pass: the bead's own Move adds 3 to its fall, and its position
    // stays put unless the boss still places it.
    World->Sprites[Boss.Beads[5]].Behavior->Move(Boss.Beads[5]);
    Boss.Move(Boss.BodySprite);
    EXPECT_EQ(World->Sprites[Boss.Beads[5]].VY, vy + 3);
    EXPECT_EQ(World->Sprites[Boss.Beads[5]].X, x) << "a beaten frame no longer places its beads";
}

} // namespace
