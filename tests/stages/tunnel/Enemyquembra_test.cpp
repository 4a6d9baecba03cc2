/*
 * Tests this boss's hit boxes, its CPU's waypoints and tremble, and the orbs and homing shots it
 * makes. ToFight brings the boss through its entrance and talk, and a player must be added before
 * it. Tests then either step whole frames, or set Phase, PhaseTime and MoveMode and call Fight
 * directly to reach one attack without playing up to it. Tests with several cases set up the
 * groups again and clear the player pointers before each case, since the world and the boss object
 * are shared between them.
 */
#include "stages/tunnel/Enemyquembra.h"

#include "stages/tunnel/Enstage3.h"
#include "stages/tunnel/Stage3world.h"

#include <cstdlib>

namespace {

class EnemyquembraTest : public TStage3WorldTest {
protected:
    void SetUp() override
    {
        TStage3WorldTest::SetUp();
        Groups(40);
    }

    // The order matters to readers of a position: Move places the parts, then the sprite pass acts
    // on the same records.
    void Frame()
    {
        Boss.Move(Boss.BodySprite);
        World->DrawSprites();
    }

    // In from 540 px, through a dialogue that ends at once, to the first frame of the fight.
    void ToFight()
    {
        Boss.Init();
        Boss.Appear(540 * Px, 192 * Px);
        // The limit of 200 frames ends the loop if the entrance never finishes; the ASSERT after
        // it then reports the failure.
        for (int32_t n = 0; Boss.State == 0 && n < 200; n++)
            Frame();
        ASSERT_EQ(Boss.State, 1);
        Boss.InTalk = 0;
        Frame();
        ASSERT_EQ(Boss.State, 2);
    }

    TSpriteData& Body() { return World->Sprites[Boss.BodySprite]; }
    TSpriteData& Cpu() { return World->Sprites[Boss.CpuSprite]; }

    // One object serves all the cases of a test; ToFight calls Init on it again each time.
    TEnemyQuembra Boss;
};

TEST_F(EnemyquembraTest, TheBodysSecondBoxReachesLeftAndTheCpuTakesNoHits)
{
    AddPlayer(0, 100, 192);
    ToFight();
    // A fixed place for the body, so the offsets don't depend on where the fight left it.
    Body().X = 400 * Px;
    Body().Y = 192 * Px;
    // Shots 4 px across, by their centre's offset from the body's in px.
    const struct {
        int32_t dx, dy;
        bool hit;
    } cases[] = {
        {0, 0, true}, {0, 125, true}, {0, -128, true}, {-60, 0, true}, {-60, 40, true}, {-71, 0, true},
        {-73, 0, false}, {-60, 48, false}, {-60, -23, false}, {29, 0, true}, {33, 0, false}, {13, 60, false},
    };
    // A shot reaches 2 px to each side of its centre. At -71 its right edge is at -69 and hits, at
    // -73 it is at -71 and misses, so the left box ends between the two. (13, 60) misses although
    // (0, 125) and (29, 0) hit: the tall box is narrow and the wide one short.
    for (const auto& c : cases) {
        TSpriteData t;
        t.HitLeft = -256;
        t.HitTop = -256;
        t.HitRight = 256;
        t.HitBottom = 256;
        const int32_t shot = Make(t, (400 + c.dx) * Px, (192 + c.dy) * Px, 25);
        EXPECT_EQ(Boss.HitTest(Boss.BodySprite, shot), c.hit) << "shot at " << c.dx << ", " << c.dy;
        World->ReleaseSprite(shot);
    }
    EXPECT_EQ(Cpu().Behavior, nullptr);
    EXPECT_EQ(Cpu().Type, 0);
    EXPECT_EQ(Body().Type, 2);
}

TEST_F(EnemyquembraTest, AfterItsFirstWaypointTheCpuMovesOnAtAge1024)
{
    const struct {
        int8_t level;
        int32_t first, next;
    } cases[] = {{1, 1, 2}, {2, 3, 0}};
    // Waypoint coordinates in px, indexed by Boss.Waypoint.
    const int32_t wx[5] = {350, 380, 350, 256, 40}, wy[5] = {334, 192, 50, 192, 192};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.level));
        Groups(40);
        Players[0] = CurrentPlayer = nullptr;
        AddPlayer(0, 100, 192, c.level);
        ToFight();
        EXPECT_EQ(Cpu().Age, 501);
        for (int32_t f = 0; f < 41; f++)
            Frame();
        EXPECT_EQ(Boss.MoveMode, 0);
        EXPECT_EQ(Boss.Waypoint, c.first);
        EXPECT_EQ(Boss.CpuX, wx[c.first] * Px);
        EXPECT_EQ(Boss.CpuY, wy[c.first] * Px);
        int32_t requestAge = 0;
        // MoveMode goes from 0 (waiting) through 1 (move requested) to 2 (under way). From Age 501
        // to 1024 is 523 frames, so 1200 leaves ample room and still ends a run that never moves.
        for (int32_t f = 0; f < 1200 && Boss.MoveMode != 2; f++) {
            const uint8_t before = Boss.MoveMode;
            // Read before the frame, so requestAge is the age the boss saw when it made the
            // request.
            const int32_t age = Cpu().Age;
            Frame();
            if (before == 0 && Boss.MoveMode == 1)
                requestAge = age;
            // Bullets are released as they come, so a long wait can't fill their group.
            for (int32_t b : Marked(MarkShotA))
                World->ReleaseSprite(b);
        }
        EXPECT_EQ(requestAge, 1024);
        ASSERT_EQ(Boss.MoveMode, 2);
        EXPECT_EQ(Boss.Waypoint, c.next);
        for (int32_t f = 0; f < 41; f++)
            Frame();
        EXPECT_EQ(Boss.CpuX, wx[c.next] * Px);
        EXPECT_EQ(Boss.CpuY, wy[c.next] * Px);
    }
}

TEST_F(EnemyquembraTest, OrbsAreSummonedOnlyUntilFightTime3600)
{
    const struct {
        int8_t level;
        int32_t fightTime;
        int32_t orbs;
    } cases[] = {{1, 100, 1}, {2, 100, 5}, {1, 3600, 1}, {1, 3601, 0}, {2, 5000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.level) << " fight time " << c.fightTime);
        Groups(40);
        Players[0] = CurrentPlayer = nullptr;
        AddPlayer(0, 100, 192, c.level);
        ToFight();
        // Records of group 3 already in use before the attack, taken off below so that only new
        // orbs count.
        const int32_t before = 40 - World->FreeCount(3);
        Boss.Waypoint = 4;
        Boss.MoveMode = 0;
        Boss.Phase = 7;
        Boss.PhaseTime = -1;
        Boss.FightTime = c.fightTime;
        // A single call with PhaseTime at -1 must make all the orbs. Time 3600 still summons and
        // 3601 does not, so the limit is inclusive.
        Boss.Fight();
        EXPECT_EQ(40 - World->FreeCount(3) - before, c.orbs);
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->Sprites[i].Behavior == static_cast<TSpriteBase*>(Boss.OrbBehavior)) {
                // Work3 ties the orb to the player by the index of the main sprite.
                EXPECT_EQ(World->Sprites[i].Work3, Player[0].MainSprite);
                EXPECT_EQ(World->Sprites[i].Type, 0x8002);
            }
    }
}

TEST_F(EnemyquembraTest, HomingShotsForTheSecondPlayerTakeTheSurvivorWhenOneIsDown)
{
    const struct {
        bool secondDown;
        int firstTarget, secondTarget;
    } cases[] = {{false, 0, 1}, {true, 0, 0}};
    for (const auto& c : cases) {
        Groups(40);
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        AddPlayer(0, 100, 100);
        AddPlayer(1, 100, 300);
        Player[1].Hp = c.secondDown ? 0 : 3;
        ToFight();
        Boss.MoveMode = 0;
        Boss.Phase = 4;
        Boss.PhaseTime = -1;
        std::vector<int32_t> targets;
        // 61 calls give four shots, aimed in turn at the first and second player. With the second
        // down, his two shots go to the first as well.
        for (int32_t t = 0; t <= 60; t++) {
            Boss.Fight();
            for (int32_t b : Marked(MarkShotH)) {
                targets.push_back(World->Sprites[b].Work3);
                EXPECT_EQ(World->Sprites[b].Work4, 896);
                // Released once noted, so no shot is counted again on the next step and the list
                // keeps the firing order.
                World->ReleaseSprite(b);
            }
        }
        const int32_t first = Player[c.firstTarget].MainSprite, second = Player[c.secondTarget].MainSprite;
        EXPECT_EQ(targets, (std::vector<int32_t>{first, second, first, second})) << "second down " << c.secondDown;
    }
}

TEST_F(EnemyquembraTest, TheCpuTremblesUntilTheBossIsBeaten)
{
    AddPlayer(0, 100, 192);
    ToFight();
    bool moved = false;
    for (int32_t f = 0; f < 60; f++) {
        Frame();
        // The sprite pass has already added VX to X, so it is taken off to leave the tremble
        // alone.
        const int32_t dx = Cpu().X - Cpu().VX - Boss.CpuX, dy = Cpu().Y - Boss.CpuY;
        EXPECT_LE(std::abs(dx), 4 * Px);
        EXPECT_LE(std::abs(dy), 4 * Px);
        // The limits above would also hold for a CPU that never trembles; this flag rules that
        // out.
        moved = moved || dx != 0 || dy != 0;
    }
    EXPECT_TRUE(moved);
    const int32_t score = Player[0].Score;
    Boss.Die(Boss.BodySprite);
    EXPECT_EQ(Boss.State, 99);
    EXPECT_EQ(Body().Type, 0);
    EXPECT_EQ(Body().DrawMode, 6);
    EXPECT_EQ(Player[0].Score, score + 10000);
    const uint64_t draws = GameRandomState();
    // Move alone, without the sprite pass, so no velocity is added and the CPU must sit exactly on
    // its path.
    Boss.Move(Boss.BodySprite);
    EXPECT_EQ(Cpu().X, Boss.CpuX);
    EXPECT_EQ(Cpu().Y, Boss.CpuY);
    EXPECT_EQ(GameRandomState(), draws) << "no tremble draws once beaten";
}

} // namespace
