#include "heroines/Playersivo.h"

#include "heroines/Characters.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Shooterworld.h"
#include "support/Testsprites.h"
#include "world/Gameobj.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const int32_t StandX = 100;
const int32_t StandY = 200;
// The cone's origin: 18 px right of and 2 px above the body.
const int32_t X0 = StandX + 18;
const int32_t Y0 = StandY - 2;

class SivoTest : public TShooterWorldTest {
protected:
    void SetUp() override
    {
        TShooterWorldTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Begin(3));
        ASSERT_NE(dynamic_cast<TPlayerSivo*>(P.get()), nullptr);
        Body().X = StandX * Px;
    }

    TPlayerSivo& S() { return static_cast<TPlayerSivo&>(*P); }
    TSpriteData& Beam(int32_t m) { return World->Sprites[S().BeamSprite[m]]; }
    TSpriteData& Head(int32_t m) { return World->Sprites[Beam(m).Work3]; }

    // An enemy with hit points, px from the cone's origin.
    int32_t Enemy(int32_t dx, int32_t dy, int32_t group = 3)
    {
        TSpriteData e;
        e.Behavior = &Target;
        e.Type = 0x2;
        e.Hp = 100000;
        const int32_t i = World->CreateSprite(&e, group, (X0 + dx) * Px, (Y0 + dy) * Px);
        EXPECT_GT(i, 0);
        return i;
    }

    // Enemies at the offsets, returned in index order, which is the order they are looked at.
    std::vector<int32_t> Enemies(const std::vector<TMyPoint>& at)
    {
        std::vector<int32_t> out(at.size());
        // A group hands out its records from the top down.
        for (size_t k = at.size(); k-- > 0;)
            out[k] = Enemy(at[k].x, at[k].y);
        for (size_t k = 1; k < out.size(); k++)
            EXPECT_LT(out[k - 1], out[k]);
        return out;
    }

    // One lock-on frame at an odd body age (a hitting frame) unless told otherwise.
    void Frame(bool shot, int32_t age = 1)
    {
        TKeyBlock held = {};
        held.Button[kbShot] = shot;
        Body().Age = age;
        S().UpdateLockOn(held);
    }

    // The record each shown beam points at (its X, Y are its target's), by beam.
    std::vector<int32_t> BeamTargets()
    {
        std::vector<int32_t> out;
        for (int32_t m = 0; m < TPlayerSivo::BeamCount; m++) {
            if (Beam(m).DrawMode != 11)
                continue;
            int32_t found = 0;
            for (int32_t i = World->FirstSlot[1]; i < World->FirstSlot[5]; i++) {
                if (World->SlotUsed[i] && World->Sprites[i].X == Beam(m).X && World->Sprites[i].Y == Beam(m).Y)
                    found = i;
            }
            out.push_back(found);
        }
        return out;
    }

    TTarget Target;
};

TEST_F(SivoTest, ConeTurnsTheShorterWayToFaceAwayFromTheHeldDirection)
{
    struct Case {
        int button;       // kbUp .. kbRight, or two of them
        int second;       // -1 for none
        int32_t target;   // half degrees
        int32_t frames;   // to get there from 0
        int32_t first;    // the angle after one frame
    };
    const Case cases[] = {
        {kbRight, -1, 360, 40, 711},  // both ways equal: counterclockwise, by way of up
        {kbDown, -1, 540, 20, 711},
        {kbUp, -1, 180, 20, 9},
        {kbUp, kbRight, 270, 30, 9},  // up-right aims down-left
        {kbLeft, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        S().AimAngle = 0;
        TKeyBlock held = {};
        held.Button[c.button] = 1;
        if (c.second >= 0)
            held.Button[c.second] = 1;
        std::vector<int32_t> seen;
        for (int32_t f = 0; f < 60; f++) {
            S().UpdateLockOn(held);
            seen.push_back(S().AimAngle);
        }
        EXPECT_EQ(seen[0], c.first) << c.target;
        for (int32_t f = 0; f < 60; f++) {
            ASSERT_GE(seen[f], 0);
            ASSERT_LT(seen[f], 720);
            EXPECT_EQ(seen[f] == c.target, f + 1 >= c.frames) << c.target << " frame " << f;
        }
    }

    // With Shot held the direction buttons leave the cone alone.
    S().AimAngle = 90;
    TKeyBlock held = {};
    held.Button[kbShot] = 1;
    held.Button[kbRight] = 1;
    for (int32_t f = 0; f < 10; f++)
        S().UpdateLockOn(held);
    EXPECT_EQ(S().AimAngle, 90);
}

TEST_F(SivoTest, ConeOutlineStartsAtTheOriginAndReaches700Pixels)
{
    S().AimAngle = 180;  // down
    Frame(false, 3);
    const TSpriteData& cone = World->Sprites[S().ConeSprite];
    EXPECT_EQ(cone.DrawMode, 11);
    const int32_t line = cone.Image;
    // sin 0.2 and cos 0.2 times 700: 139.07 and 686.05.
    const TMyPoint expected[3] = {{X0 + 139, Y0 + 686}, {X0, Y0}, {X0 - 139, Y0 + 686}};
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(World->GetPolyLinePoint(line, i).x, expected[i].x) << i;
        EXPECT_EQ(World->GetPolyLinePoint(line, i).y, expected[i].y) << i;
    }
    EXPECT_EQ(World->PolyLines[size_t(line)].Color, 3u * 32 << 8);
}

TEST_F(SivoTest, BeamsRiseWithTheShotLevelAndHitOnOddFrames)
{
    struct Case {
        int32_t power, beams, damage;
    };
    const Case cases[] = {{0, 1, 70}, {1, 2, 70}, {2, 3, 70}, {3, 4, 70}, {4, 5, 70}, {5, 5, 82}};
    for (const Case& c : cases) {
        SetUp();
        P->Power = c.power;
        std::vector<int32_t> enemies;
        for (int32_t k = 0; k < 6; k++)
            enemies.push_back(Enemy(50 + 20 * k, 0));
        Frame(true, 2);  // an even frame: shown but no damage
        EXPECT_EQ(BeamTargets().size(), size_t(c.beams)) << c.power;
        int64_t lost = 0;
        for (int32_t e : enemies)
            lost += 100000 - World->Sprites[e].Hp;
        EXPECT_EQ(lost, 0) << c.power;

        Frame(true, 3);
        lost = 0;
        for (int32_t e : enemies)
            lost += 100000 - World->Sprites[e].Hp;
        EXPECT_EQ(lost, int64_t(c.beams) * c.damage) << c.power;
        EXPECT_EQ(World->PolyLines[size_t(Beam(0).Image)].Width, c.power == 5 ? 3 : 1) << c.power;
        EXPECT_EQ(World->PolyLines[size_t(Beam(0).Image)].Color, 0xffffffffu);
        Frame(true, 4);
        EXPECT_EQ(World->PolyLines[size_t(Beam(0).Image)].Width, c.power == 5 ? 5 : 3) << c.power;
        EXPECT_EQ(World->PolyLines[size_t(Beam(0).Image)].Color, CharacterColor[3]);

        // Shot up: no beam, whatever is in the cone.
        Frame(false, 5);
        EXPECT_TRUE(BeamTargets().empty()) << c.power;
        TearDown();
    }
}

TEST_F(SivoTest, BeamsTakeTheNearestAndShareFewTargets)
{
    P->Power = 4;
    const std::vector<int32_t> two = Enemies({{100, 0}, {60, 5}});
    Frame(true);
    EXPECT_EQ(BeamTargets(), (std::vector<int32_t>{two[0], two[1], two[0], two[1], two[0]}));

    // Seven in the cone, distances |dx| + |dy| 200, 100, 300, 50, 155, 120, 250: the first five are
    // taken, then 120 replaces the farthest (300) and 250 is nearer than none.
    SetUp();
    P->Power = 5;
    const std::vector<int32_t> e = Enemies({{200, 0}, {90, 10}, {300, 0}, {50, 0}, {150, -5}, {120, 0}, {250, 0}});
    Frame(true);
    EXPECT_EQ(BeamTargets(), (std::vector<int32_t>{e[0], e[1], e[5], e[3], e[4]}));

    // Equal distances: the first of the farthest goes.
    SetUp();
    P->Power = 1;
    const std::vector<int32_t> tie = Enemies({{100, 0}, {90, 10}, {50, 0}});
    Frame(true);
    EXPECT_EQ(BeamTargets(), (std::vector<int32_t>{tie[2], tie[1]}));
}

TEST_F(SivoTest, OnlyWhatIsInsideTheWedgeAndOnScreenIsTargeted)
{
    // Facing right the edges are 100 (sin, cos) of -+0.2 truncated: 19 dx + 98 dy > 0 and
    // 19 dx - 98 dy > 0; at dx 100 that is -19 .. 19.
    struct Case {
        int32_t dx, dy;
        bool inside;
    };
    const Case cases[] = {
        {100, 19, true}, {100, 20, false}, {100, -19, true}, {100, -20, false}, {5, 1, false},
        {-10, 0, false}, {0, 0, false}, {380, 0, true}, {400, 0, false},  // 400 px right is off screen
    };
    for (const Case& c : cases) {
        SetUp();
        const int32_t e = Enemy(c.dx, c.dy);
        Frame(true);
        EXPECT_EQ(BeamTargets(), c.inside ? std::vector<int32_t>{e} : std::vector<int32_t>{})
            << c.dx << "," << c.dy;
        TearDown();
    }

    // A nearer enemy outside the edge does not take the beam from a farther one inside.
    SetUp();
    P->Power = 0;
    Enemy(30, 20);
    const int32_t far = Enemy(300, 0);
    Frame(true);
    EXPECT_EQ(BeamTargets(), std::vector<int32_t>{far});

    // Records of other kinds, and ones outside groups 1..4, are never targets.
    SetUp();
    const int32_t plain = Enemy(100, 0);
    World->Sprites[plain].Type = 0x4;
    Enemy(110, 0, 6);
    TSpriteData item;
    item.Type = 0x100;
    item.Behavior = &Target;
    const int32_t shootable = World->CreateSprite(&item, 2, (X0 + 120) * Px, Y0 * Px);
    Frame(true);
    EXPECT_EQ(BeamTargets(), std::vector<int32_t>{shootable});
}

TEST_F(SivoTest, HeadsSpreadAroundTheBodyThenReturnToTheCone)
{
    P->Power = 0;
    const int32_t e = Enemy(100, 0);
    Frame(true);
    // One beam: u = 0, so the head aims 40 px ahead of the body: (22, 2) px from the cone's origin.
    EXPECT_EQ(Head(0).Work3, 22 * Px);
    EXPECT_EQ(Head(0).Work4, 2 * Px);
    EXPECT_EQ(Head(0).DrawMode, 8);
    // Placed, then eased a fifth of the way toward the offset it had before this frame.
    EXPECT_EQ(Head(0).Work1, 0);
    Frame(true);
    EXPECT_EQ(Head(0).X, X0 * Px);
    EXPECT_EQ(Head(0).Work1, 22 * Px / 5);
    Frame(true);
    EXPECT_EQ(Head(0).X, X0 * Px + 22 * Px / 5);
    EXPECT_EQ(World->GetPolyLinePoint(Beam(0).Image, 0).x, Head(0).X / Px);
    EXPECT_EQ(World->GetPolyLinePoint(Beam(0).Image, 1).x, X0 + 100);

    // The beam ends with the target; the head lingers 20 frames, then slides back and hides.
    World->ReleaseSprite(e);
    Head(0).Age = 20;
    Frame(true);
    EXPECT_EQ(Beam(0).DrawMode, 1);
    EXPECT_EQ(Head(0).Work3, 22 * Px);
    Head(0).Age = 21;
    int32_t f = 0;
    while (Head(0).DrawMode != 1 && f < 100) {
        Frame(true);
        f++;
    }
    EXPECT_LT(f, 100);
    EXPECT_LE(Head(0).Work1 / Px, 1);
    EXPECT_EQ(Head(0).Work3, 0);
}

TEST_F(SivoTest, ConeKeepsTheFiringPoseAndTheFallHidesEverything)
{
    P->Power = 5;
    Enemy(100, 0);
    TKeyBlock held = {};
    held.Button[kbShot] = 1;
    TKeyBlock none = {};
    P->Update(held, none);
    ASSERT_EQ(World->Sprites[S().ConeSprite].DrawMode, 11);
    P->Shooting = 0;
    P->UpdateBodyFrame();
    EXPECT_EQ(Body().Frame, 1);

    P->FallStep();
    EXPECT_EQ(World->Sprites[S().ConeSprite].DrawMode, 1);
    for (int32_t m = 0; m < TPlayerSivo::BeamCount; m++) {
        EXPECT_EQ(Beam(m).DrawMode, 1) << m;
        EXPECT_EQ(Head(m).DrawMode, 1) << m;
    }

    // A defeated Sivo shows no cone.
    SetUp();
    P->Hp = 0;
    P->Update(held, none);
    EXPECT_EQ(World->Sprites[S().ConeSprite].DrawMode, 1);
}

TEST_F(SivoTest, DisguisedFairyFiresEveryThirdFrameWithoutATarget)
{
    P->FairyAction = 2;
    P->FairyGauge = 256;
    TKeyBlock held = {};
    held.Button[kbShot] = 1;
    TKeyBlock none = {};
    const int32_t group = 15;
    for (int32_t f = 0; f < 9; f++)
        P->Update(held, none);
    EXPECT_EQ(World->FreeCount(group), 6 - 3);

    // Straight ahead from the fairy + (32, -2) px, the level's template.
    for (int32_t power : {1, 2, 5}) {
        SetUp();
        const int32_t images[] = {80, 90, 100};
        for (int32_t k = 0; k < 3; k++)
            P->Template[8 + k].Image = images[k];
        P->Power = power;
        TSpriteData& fairy = World->Sprites[P->FairySprite];
        fairy.X = 50 * Px;
        fairy.Y = 60 * Px;
        P->FairyShoot();
        int32_t found = 0;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (!World->SlotUsed[i] || World->SlotGroup[i] != group)
                continue;
            const TSpriteData& s = World->Sprites[i];
            found++;
            EXPECT_EQ(s.X, 82 * Px);
            EXPECT_EQ(s.Y, 58 * Px);
            EXPECT_EQ(s.VX, 1792);
            EXPECT_EQ(s.VY, 0);
            EXPECT_EQ(s.Image, power < 2 ? 80 : power < 5 ? 90 : 100) << power;
        }
        EXPECT_EQ(found, 1) << power;
        TearDown();
    }
}

}  // namespace
