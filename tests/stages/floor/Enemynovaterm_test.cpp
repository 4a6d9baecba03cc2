/*
 * Exercises the boss, its jointed arm and the mouse at the arm's end, from the entrance through
 * the attack patterns to the final suction. The tests usually jump straight to a stage of the
 * fight by writing State, Phase, PhaseTime or Hp, and then call Move by hand. The body record
 * leads to the arm through a chain of Work3 indices, and the first link's Hp tells the boss
 * whether the arm has fallen. Bullets are recognised by their Work2 marks, sparks and beams by
 * their behaviour pointer. Appear must come before any use of the body or the chain.
 */
#include "stages/floor/Enemynovaterm.h"

#include "Sylvarnworld.h"
#include "stages/floor/Tsstage2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Differs from the marks of the base fixture (100, 102, 105, 106), so Count never mixes cards with
// other bullets.
const int32_t MarkCard = 107;

class EnemynovatermTest : public TSylvarnWorldTest {
protected:
    void SetUp() override
    {
        TSylvarnWorldTest::SetUp();
        // Template values go in after the base SetUp, which wipes the stage templates and would
        // undo them.
        TplLaser = TSpriteData();
        TplLaser.DrawMode = 11;
        TplLaser.Type = 0x8010;
        // A line of two points without coordinates yet; the beam test reads points 0 and 1 once
        // the mouse has fired.
        TplLaser.Image = World->AddPolyLine({nullptr, 2, 0xF0FF64, 0xF0FF64, 40});
        TplCard.Work2 = MarkCard;
        TplCard.Type = 0x8002;
        // Points at a fixture member so that the beam test can tell these sparks from the charge
        // sparks by address.
        TplParticle.Behavior = &Fading;
        Boss.Init();
    }

    void TearDown() override
    {
        TplLaser = TSpriteData();
        TSylvarnWorldTest::TearDown();
    }

    TSpriteData& Body() { return World->Sprites[Boss.BodySprite]; }

    // The chain from the body: the five links, then the arm end.
    std::vector<int32_t> Chain()
    {
        std::vector<int32_t> chain;
        // Each Work3 holds the index of the next part. The walk ends at an index of 0 or less, and
        // the limit of six keeps a wrong or circular link from looping forever.
        for (int32_t i = Body().Work3; i > 0 && chain.size() < 6; i = World->Sprites[i].Work3)
            chain.push_back(i);
        return chain;
    }

    // The boss moves, then every live record ages as in the draw pass.
    void Frame()
    {
        // No other behaviour is called here and VX and VY are not applied, so movement seen
        // through Frame comes from the boss's own Move.
        Boss.Move(Boss.BodySprite);
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i])
                World->Sprites[i].Age++;
    }

    int32_t Live(int32_t group) const
    {
        int32_t n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            n += World->SlotUsed[i] && World->SlotGroup[i] == group;
        return n;
    }

    TSprParticle Fading;
    TEnemyNovaTerm Boss;
};

TEST_F(EnemynovatermTest, ArmHangsFromTheShoulderInThirtyPixelLinks)
{
    AddPlayer(0, 100, 300);
    Boss.Appear(420 * Px, 192 * Px);
    ASSERT_GT(Boss.BodySprite, 0);
    ASSERT_GT(Boss.ScreenSprite, 0);
    EXPECT_EQ(World->SlotGroup[Boss.BodySprite], 2);
    EXPECT_EQ(World->SlotGroup[Boss.ScreenSprite], 2);
    EXPECT_EQ(Boss.Mouse->Body, Boss.BodySprite);
    const std::vector<int32_t> chain = Chain();
    ASSERT_EQ(chain.size(), 6u);
    // The five links use consecutive polylines starting at the arm template's image, one per link,
    // because each has its own end points.
    for (int32_t k = 0; k < 5; k++) {
        EXPECT_EQ(World->Sprites[chain[k]].Image, Boss.TplArm.Image + k);
        EXPECT_EQ(World->Sprites[chain[k]].DrawMode, 11);
        EXPECT_EQ(World->SlotGroup[chain[k]], 3);
    }
    const TSpriteData& end = World->Sprites[chain[5]];
    EXPECT_EQ(end.Behavior, Boss.Mouse);
    // The arm end starts with Type 0 and gets 2 when the fight begins, as the next test checks.
    EXPECT_EQ(end.Type, 0);

    for (int32_t f = 0; f < 3; f++)
        Frame();
    const TSpriteData& first = World->Sprites[chain[0]];
    EXPECT_EQ(first.X, Body().X + 65 * Px);
    EXPECT_EQ(first.Y, Body().Y + 2 * Px);
    for (int32_t k = 0; k < 4; k++) {
        const TSpriteData& a = World->Sprites[chain[k]];
        const TSpriteData& b = World->Sprites[chain[k + 1]];
        // Positions are in 1/128 px, so 30 px is 3840 units; the tolerance of 2 units allows for
        // rounding of the joint coordinates.
        EXPECT_NEAR(std::hypot(double(b.X - a.X), double(b.Y - a.Y)), 30 * Px, 2);
        // Its polyline runs from the link to the next one, in whole pixels.
        const TMyPoint p0 = World->GetPolyLinePoint(a.Image, 0);
        const TMyPoint p1 = World->GetPolyLinePoint(a.Image, 1);
        // Shifting by 7 divides by 128: a link at 53760 units gives 420.
        EXPECT_EQ(p0.x, a.X >> 7);
        EXPECT_EQ(p1.x, b.X >> 7);
        EXPECT_EQ(p1.y, b.Y >> 7);
    }
    // The mouse hangs 24 px left of the fifth link's tip.
    const TSpriteData& fifth = World->Sprites[chain[4]];
    EXPECT_NEAR(std::hypot(double(end.X + 24 * Px - fifth.X), double(end.Y - fifth.Y)), 30 * Px, 2);
}

TEST_F(EnemynovatermTest, EntersStopsForItsTalkAndThenFights)
{
    AddPlayer(0, 100, 300);
    Boss.Appear(600 * Px, 192 * Px);
    int32_t frames = 0;
    // The limit of 1000 makes a boss that never stops fail the count below instead of hanging the
    // test.
    while (Boss.State == 0 && frames < 1000) {
        Frame();
        frames++;
    }
    // 180 px at 1.5 px a frame, then one frame to stop.
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(Body().X, 420 * Px);
    EXPECT_EQ(Boss.State, 1);
    EXPECT_EQ(Boss.InTalk, 1);
    // One more frame with InTalk still set shows that the boss waits, with Type 0, until the
    // dialogue clears the flag.
    Frame();
    EXPECT_EQ(Boss.State, 1);
    EXPECT_EQ(Body().Type, 0);

    Boss.InTalk = 0;
    Frame();
    EXPECT_EQ(Boss.State, 2);
    EXPECT_EQ(Body().Type, 2);
    EXPECT_EQ(Body().Age, 91);  // 90, then aged once
    EXPECT_EQ(Boss.MaxHp, 200000);
    EXPECT_EQ(World->Sprites[Chain()[5]].Type, 2);
}

TEST_F(EnemynovatermTest, KillingTheArmEndCreditsItsKillerWhileTheArmFallsApart)
{
    AddPlayer(0, 100, 300);
    TTestPlayer& second = AddPlayer(1, 100, 100);
    Boss.Appear(420 * Px, 192 * Px);
    // State 1 with InTalk set holds the boss in its talk, so no attack pattern runs while the arm
    // falls apart. The arm end is then given Type 2 by hand, as the start of the fight would do.
    Boss.State = 1;
    Boss.InTalk = 1;
    // Indices are taken while the chain is whole, because parts released later can no longer be
    // reached by walking it.
    const std::vector<int32_t> chain = Chain();
    World->Sprites[chain[5]].Type = 2;

    TSpriteData shot;
    shot.Hp = 100000;
    const int32_t s = World->CreateSprite(&shot, 25, 0, 0);
    // The hit is credited to CurrentPlayer, so the second player is made current just for this
    // call.
    CurrentPlayer = &second;
    Boss.Mouse->OnHit(chain[5], s);
    EXPECT_EQ(second.Score, 30000);
    EXPECT_EQ(Player[0].Score, 0);
    EXPECT_EQ(Boss.Mouse->Killer, 1);
    EXPECT_EQ(World->Sprites[chain[5]].Type, 0);

    // One part every 10 frames, from the end: the arm end, then links 5 to 2; link 1 stays hidden.
    CurrentPlayer = &Player[0];
    // Player 0 is made current again so that the last check proves the boss itself switched back
    // to the killer.
    const struct {
        int32_t frame;
        int32_t gone;  // parts released so far
    } timeline[] = {{9, 0}, {10, 1}, {19, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {80, 5}};
    int32_t f = 0;
    for (const auto& t : timeline) {
        // f carries over between rows and the bound is inclusive: the row for frame 9 makes ten
        // calls and finds nothing gone, and the eleventh call, frame 10, releases the arm end.
        for (; f <= t.frame; f++)
            Frame();
        int32_t gone = 0;
        for (int32_t k = 1; k < 6; k++)
            gone += !Alive(chain[k]);
        EXPECT_EQ(gone, t.gone) << "frame " << t.frame;
    }
    EXPECT_TRUE(Alive(chain[0]));
    EXPECT_EQ(World->Sprites[chain[0]].DrawMode, 1);
    // Hp 0 on the surviving first link is the lasting sign of a fallen arm; the pattern test sets
    // the same value to get that state.
    EXPECT_EQ(World->Sprites[chain[0]].Hp, 0);
    // The sparks of each falling link were the killer's.
    EXPECT_EQ(CurrentPlayer, &second);
}

TEST_F(EnemynovatermTest, BeatenBodyTakesTheArmEndWithoutScoring)
{
    AddPlayer(0, 100, 300);
    Boss.Appear(420 * Px, 192 * Px);
    const int32_t end = Chain()[5];
    World->Sprites[end].Type = 2;
    // With the body's Hp at 0, the mouse's own Move has to retire the arm end. The score stays at
    // 500, unlike the 30000 given for shooting it down.
    Body().Hp = 0;
    Player[0].Score = 500;
    Boss.Mouse->Move(end);
    EXPECT_EQ(World->Sprites[end].Hp, 0);
    EXPECT_EQ(World->Sprites[end].Type, 0);
    EXPECT_EQ(World->Sprites[end].DrawMode, 1);
    EXPECT_EQ(Player[0].Score, 500);
}

TEST_F(EnemynovatermTest, ChargedMouseFiresOneBeamWithItsSparks)
{
    AddPlayer(0, 100, 300);
    Boss.Appear(420 * Px, 192 * Px);
    const int32_t end = Chain()[5];
    World->Sprites[end].Type = 2;
    // The stage clears the trail template's behaviour after the boss set it.
    TplTrail.Behavior = nullptr;
    Boss.Mouse->Trigger();
    int32_t beam = 0;
    for (int32_t f = 0; f < 60; f++) {
        // The search runs before each Move, so it proves that no beam exists after 0 to 59 moves;
        // the 60th must create it. Group 3 also holds the arm links, hence the test on the
        // behaviour.
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == 3 && World->Sprites[i].Behavior == Boss.Laser)
                beam = i;
        EXPECT_EQ(beam, 0) << "frame " << f;
        Boss.Mouse->Move(end);
        // The age is advanced by hand because only the mouse is run; the charge sparks depend on
        // it, and 60 successive ages contain 30 even ones.
        World->Sprites[end].Age++;
    }
    for (int32_t i = 1; i < SentinelIndex; i++)
        if (World->SlotUsed[i] && World->SlotGroup[i] == 3 && World->Sprites[i].Behavior == Boss.Laser)
            beam = i;
    ASSERT_GT(beam, 0);
    const TSpriteData& mouse = World->Sprites[end];
    EXPECT_EQ(World->Sprites[beam].X, mouse.X);
    const TMyPoint p0 = World->GetPolyLinePoint(TplLaser.Image, 0);
    const TMyPoint p1 = World->GetPolyLinePoint(TplLaser.Image, 1);
    EXPECT_EQ(p0.x, mouse.X >> 7);
    // The beam is level and reaches 640 px to the left of the mouse.
    EXPECT_EQ(p1.x, (mouse.X >> 7) - 640);
    EXPECT_EQ(p1.y, p0.y);
    EXPECT_EQ(Boss.Mouse->Charging, 0);
    EXPECT_EQ(Boss.Mouse->ChargeCount, 0);

    // 30 charge sparks (even ages) closing in on the mouse, then a fan of 16.
    int32_t tame = 0, fan = 0;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        if (!World->SlotUsed[i] || World->SlotGroup[i] != 24)
            continue;
        const TSpriteData& p = World->Sprites[i];
        if (p.Behavior == Boss.ChargeSpark) {
            tame++;
            EXPECT_EQ(p.Work3, end);
            // The speed is a tenth of the offset kept in Work1, towards the mouse: an offset of
            // 1280 gives -128, or one pixel a step.
            EXPECT_EQ(p.VX, -p.Work1 / 10);
        } else if (p.Behavior == &Fading) {
            fan++;
            EXPECT_LT(p.VX, 0);
        }
    }
    EXPECT_EQ(tame, 30);
    EXPECT_EQ(fan, 16);
}

// One whole pattern from its first frame: what the boss fired, and whether it asked for a beam.
struct TPatternCase {
    int32_t phase;
    int8_t difficulty;
    // When set, the first link's Hp is zeroed before the pattern starts.
    bool armGone;
    int32_t fightTime;
    size_t shotsA, shotsExp, cards;
    bool laser;
};

TEST_F(EnemynovatermTest, PatternsFireByDifficulty)
{
    // Counts follow from the firing times: every 8 frames from 0 to 208 is 27 shots, from 0 to 128
    // is 17, and two cards at each of the 10 times from 24 to 96 make 20. Pattern 3 fires rings of
    // 10, so six rings give 60.
    const TPatternCase cases[] = {
        {0, 0, false, 0, 0, 0, 0, true},       // Easy: only the beam
        {0, 1, false, 0, 27, 0, 0, true},      // t = 0, 8, .. 208
        {1, 0, false, 0, 32, 0, 0, false},     // four rings of 8
        {1, 1, false, 0, 96, 0, 0, false},     // four rings of 24
        {2, 1, false, 0, 0, 0, 20, true},      // two cards at t = 24 .. 96
        {2, 0, false, 0, 0, 0, 20, false},
        {2, 1, false, 3601, 0, 0, 0, false},   // skipped late in the fight
        {3, 0, false, 0, 10, 0, 0, false},     // one ring at t = 64
        {3, 1, false, 0, 60, 0, 0, false},     // three rings at 64 and at 100
        {4, 1, false, 0, 0, 0, 0, false},      // only after the arm has fallen
        {4, 1, true, 0, 0, 17, 0, false},      // t = 0, 8, .. 128
        {4, 0, true, 0, 0, 0, 0, false},       // never on Easy
    };
    for (const TPatternCase& c : cases) {
        // The records of the previous case must go before SetUp reserves the groups again.
        World->ResetSprites();
        SetUp();
        AddPlayer(0, 100, 300, c.difficulty);
        Boss.Appear(420 * Px, 192 * Px);
        Boss.State = 2;
        Body().Type = 2;
        Body().Age = 100;
        Boss.FightTime = c.fightTime;
        Boss.Phase = c.phase;
        // Move advances the counter by one, so the first call runs the pattern at time 0 and shots
        // due at that time are counted.
        Boss.PhaseTime = -1;
        if (c.armGone)
            World->Sprites[Chain()[0]].Hp = 0;
        // What stands after the pattern's last frame; the frame that ends it starts the next.
        size_t shotsA = 0, shotsExp = 0, cards = 0;
        bool laser = false;
        for (int32_t frames = 0; frames < 400; frames++) {
            Boss.Move(Boss.BodySprite);
            // The age is held at 100 so that it cannot reach the point where a dash is requested;
            // the dash test uses 1023 for that.
            Body().Age = 100;
            // Leaving before the counts are read keeps the next pattern's shots out. If the very
            // first Move changes the phase, the totals stay at zero, which is what a skipped
            // pattern expects.
            if (Boss.Phase != c.phase)
                break;
            // Only the boss is run, so bullets stay where they were made and the number standing
            // equals the number fired.
            shotsA = Count(MarkShotA);
            shotsExp = Count(MarkShotExp);
            cards = Count(MarkCard);
            laser = Boss.Mouse->Charging != 0;
        }
        const auto label = ::testing::Message() << "pattern " << c.phase << " difficulty " << int(c.difficulty);
        EXPECT_EQ(shotsA, c.shotsA) << label;
        EXPECT_EQ(shotsExp, c.shotsExp) << label;
        EXPECT_EQ(cards, c.cards) << label;
        EXPECT_EQ(laser, c.laser) << label;
        for (int32_t i : Marked(MarkCard)) {
            EXPECT_EQ(World->Sprites[i].Work1, 2);
            EXPECT_TRUE(World->Sprites[i].Type & 0x8000);
        }
        for (int32_t i : Marked(MarkShotExp))
            EXPECT_EQ(World->Sprites[i].Hp, -1);
    }
}

TEST_F(EnemynovatermTest, DashWaitsForThePatternsEndAndSweepsLeft)
{
    AddPlayer(0, 100, 300);
    Boss.Appear(420 * Px, 192 * Px);
    Boss.State = 2;
    Body().Type = 2;
    // At this age the next Move only requests the dash (Dash 1), since pattern 1 is still running.
    // The age is then set to 0 so that the request is not made twice.
    Body().Age = 1023;
    Boss.Phase = 1;
    Boss.PhaseTime = 100;
    Boss.Move(Boss.BodySprite);
    EXPECT_EQ(Boss.Dash, 1);
    Body().Age = 0;
    // The pattern runs out at 128; then the dash starts instead of the next pattern.
    for (int32_t f = 0; f < 27; f++)
        Boss.Move(Boss.BodySprite);
    EXPECT_EQ(Boss.Dash, 2);
    EXPECT_EQ(Boss.Phase, 1);
    const int32_t x = Body().X;
    for (int32_t f = 0; f < 49; f++)
        Boss.Move(Boss.BodySprite);
    // Before sweeping left the boss backs off to the right by 256 units, or 2 px, a move: 98 px in
    // 49 moves.
    EXPECT_EQ(Body().X, x + 49 * 256);
    int32_t frames = 0;
    while (Boss.Dash == 2 && frames < 400) {
        Boss.Move(Boss.BodySprite);
        frames++;
    }
    EXPECT_LE(Body().X, 50 * Px);
    // 256 lies past the pattern's end at 128, so the next Move goes straight on to pattern 2.
    EXPECT_EQ(Boss.PhaseTime, 256);
    Boss.Move(Boss.BodySprite);
    EXPECT_EQ(Boss.Phase, 2);
}

TEST_F(EnemynovatermTest, WhiteBoxPullsEveryLivingPlayerAndFairyIn)
{
    struct {
        bool secondDown;
        int32_t flashes;
    } cases[] = {{false, 4}, {true, 2}};
    for (const auto& c : cases) {
        World->ResetSprites();
        SetUp();
        // AddPlayer fills CurrentPlayer only when it is null, so the pointers of the previous case
        // are cleared first.
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TTestPlayer& one = AddPlayer(0, 100, 300);
        TTestPlayer& two = AddPlayer(1, 200, 100);
        one.FairySprite = World->CreateSprite(&one.Template[1], 6, 60 * Px, 250 * Px);
        two.FairySprite = World->CreateSprite(&two.Template[1], 6, 250 * Px, 40 * Px);
        if (c.secondDown)
            two.Hp = 0;
        Boss.Appear(420 * Px, 192 * Px);
        Body().Hp = 0;
        Boss.Die(Boss.BodySprite);
        EXPECT_EQ(Boss.State, 99);
        EXPECT_EQ(World->Sprites[Boss.ScreenSprite].DrawMode, 1);
        // Gives the first link the draw mode it has once the arm has finished falling apart.
        World->Sprites[Chain()[0]].DrawMode = 1;
        // Remembered to show that a player who is down is not moved at all.
        const int32_t twoX = World->Sprites[two.MainSprite].X;

        int32_t flashes = 0, frames = 0, lastParam = -1;
        bool captured = false;
        while (frames < 600) {
            Frame();
            frames++;
            if (Boss.SuctionSprite == 0)
                continue;
            const TSpriteData& box = World->Sprites[Boss.SuctionSprite];
            // A flash is a jump of Param back to 255 from another value. Starting lastParam at -1
            // keeps the box's first appearance from counting, and a 255 held over several frames
            // counts once.
            if (box.Param == 255 && lastParam != 255 && lastParam >= 0)
                flashes++;
            lastParam = box.Param;
            captured = captured || one.State == 4;
        }
        ASSERT_GT(Boss.SuctionSprite, 0);
        EXPECT_EQ(World->Sprites[Boss.SuctionSprite].DrawMode, 1);
        EXPECT_TRUE(captured);
        EXPECT_EQ(flashes, c.flashes) << c.secondDown;
        // In pixels these are 6000 for the player and 2048 for the fairy, far from their starting
        // places at 100 and 60.
        EXPECT_EQ(World->Sprites[one.MainSprite].X, 768000);
        EXPECT_EQ(World->Sprites[one.FairySprite].X, 262144);
        if (c.secondDown) {
            EXPECT_EQ(World->Sprites[two.MainSprite].X, twoX);
        } else {
            EXPECT_EQ(World->Sprites[two.FairySprite].X, 262144);
        }
    }
}

} // namespace
