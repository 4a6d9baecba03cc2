/*
 * Checks the small enemies one record at a time: growth, orbit, firing pace, turning and release.
 * A test fills a template with a behaviour and its start values, makes a record from it, and then
 * calls Move directly or plays whole frames with Step or Watch. Bullets are told apart by their
 * mark and released after each count, so the next frame starts from none.
 */
#include "stages/tunnel/Enstage3.h"

#include "stages/tunnel/Stage3world.h"

#include <cmath>

namespace {

class Enstage3Test : public TStage3WorldTest {
protected:
    // The ages at which a record fired bullets of the mark, and how many each time.
    struct TVolley {
        int32_t Age;
        size_t Shots;
        // Taken from the end of the list of marked bullets. Watch has released that bullet by the
        // time it returns, so the index no longer leads to a live record.
        int32_t First;
    };
    // Plays frames by hand: Move, then the speed is added, then the age goes up. The age is read
    // before Move, so a volley carries the age that the behaviour saw. Move may release the
    // record, which is why Alive is asked again before its fields are touched.
    std::vector<TVolley> Watch(int32_t e, int32_t mark, int32_t frames)
    {
        std::vector<TVolley> volleys;
        for (int32_t f = 0; f < frames && Alive(e); f++) {
            const size_t before = Count(mark);
            const int32_t age = World->Sprites[e].Age;
            World->Sprites[e].Behavior->Move(e);
            const std::vector<int32_t> now = Marked(mark);
            if (now.size() > before)
                volleys.push_back({age, now.size() - before, now.back()});
            for (int32_t b : now)
                World->ReleaseSprite(b);
            if (!Alive(e))
                break;
            TSpriteData& s = World->Sprites[e];
            s.X += s.VX;
            s.Y += s.VY;
            s.Age++;
        }
        return volleys;
    }

    // Speeds are stored in 1/128 px, so a VX of 576 alone gives 4.5 px a frame.
    static double Speed(const TSpriteData& s) { return std::hypot(double(s.VX), double(s.VY)) / Px; }

    // What differs between enemies is kept in their records, such as Age and the Work fields, so
    // one object of each behaviour serves all records made here.
    TEnBadcard3 Card;
    TEnGlimsora Glimsora;
    TEnMailer Mailer;
    TEnKaku Kaku;
    TEnGlimsora2 Orb;
};

TEST_F(Enstage3Test, GlimsoraGrowsToFullSizeAtAge127AndFiresOnlyOnceHittable)
{
    TSpriteData t;
    t.Behavior = &Glimsora;
    t.DrawMode = 4;
    t.Param = 1;
    // Param follows the age up to 126 and then jumps from 126 to 128, full size, at age 127.
    const struct {
        int32_t age, param;
    } growth[] = {{0, 0}, {63, 63}, {126, 126}, {127, 128}};
    AddPlayer(0, 40, 40);
    for (const auto& g : growth) {
        const int32_t e = Make(t, 0, 0);
        World->Sprites[e].Age = g.age;
        Glimsora.Move(e);
        EXPECT_EQ(World->Sprites[e].Param, g.param) << "age " << g.age;
        EXPECT_EQ(World->Sprites[e].Type, 0) << "still growing at age " << g.age;
        // The age has not moved on between the two calls, so the change of Type comes from the
        // Param that the first call left at 128.
        Glimsora.Move(e);
        EXPECT_EQ(World->Sprites[e].Type, g.param == 128 ? 2 : 0) << "the frame after age " << g.age;
        World->ReleaseSprite(e);
    }

    for (int8_t level : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(level));
        Player[0].Difficulty = level;
        TSpriteData c = t;
        c.Work1 = 300 * Px;
        c.Work2 = 192 * Px;
        const int32_t e = Make(c, c.Work1, c.Work2);
        // Covers ages 0 to 779. Shots may come at 128, 192, 256 and so on, one at a time, and on
        // Easy not at all.
        const std::vector<TVolley> volleys = Watch(e, MarkShotA, 780);
        for (const TVolley& v : volleys) {
            EXPECT_GE(v.Age, 128);
            EXPECT_EQ(v.Age % 64, 0);
            EXPECT_EQ(v.Shots, 1u);
        }
        if (level == 0)
            EXPECT_TRUE(volleys.empty());
        else
            EXPECT_FALSE(volleys.empty());
        World->ReleaseSprite(e);
    }
}

TEST_F(Enstage3Test, GlimsoraCirclesItsCentreOnAWideningOrbit)
{
    TSpriteData t;
    t.Behavior = &Glimsora;
    t.Work1 = 200 * Px;
    t.Work2 = 150 * Px;
    t.Param = 128;
    AddPlayer(0, 40, 40, 0);
    // A quarter turn takes 75 frames; from age 800 the 140 px radius grows by 80/128 px a frame.
    const struct {
        // The radius grows by 1 px a frame until it reaches 140 px, or 17920 units, so at age 75
        // it is 75 px. At age 1000 it is 17920 + 200 x 80 = 33920 units, or 265 px. A full turn
        // takes 300 frames.
        int32_t age;
        double radius, turn;
    } cases[] = {{75, 75 * 128.0, 0.25}, {150, 17920, 0.5}, {1000, 17920 + 200 * 80.0, 1000 / 300.0}};
    for (const auto& c : cases) {
        // Made at (0, 0), far from its orbit: the position must come from the centre in Work1 and
        // Work2 and from the age, not from where the record was.
        const int32_t e = Make(t, 0, 0);
        World->Sprites[e].Age = c.age;
        Glimsora.Move(e);
        const double a = c.turn * 2 * 3.141592653589793;
        EXPECT_NEAR(World->Sprites[e].X, t.Work1 + std::sin(a) * c.radius, 2) << "age " << c.age;
        EXPECT_NEAR(World->Sprites[e].Y, t.Work2 + std::cos(a) * c.radius, 2) << "age " << c.age;
        World->ReleaseSprite(e);
    }
}

TEST_F(Enstage3Test, MailerFiresRingsFromItsFirstStandingFrameAtTheDifficultysPace)
{
    const struct {
        int8_t level;
        size_t ring;
        int32_t period;
        double speed;
    } cases[] = {{0, 8, 80, 4.5}, {1, 16, 28, 4.5}, {2, 16, 20, 2.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.level));
        Groups(80);
        AddPlayer(0, 100, 192, c.level);
        TSpriteData t;
        t.Behavior = &Mailer;
        t.VX = 256;
        // One step short of the stop at 450 px.
        const int32_t e = Make(t, 449 * Px, 192 * Px);
        std::vector<int32_t> standing;
        for (int32_t f = 0; f < 240; f++) {
            const size_t before = Count(MarkShotB);
            Step(e);
            const std::vector<int32_t> shots = Marked(MarkShotB);
            if (shots.size() == before)
                continue;
            // Work4 counts the frames it has stood. Volleys fall on 1 and then one period apart:
            // on Easy 1, 81 and 161.
            standing.push_back(World->Sprites[e].Work4);
            EXPECT_EQ(shots.size() - before, c.ring);
            const TSpriteData& first = World->Sprites[shots.back()];
            // Step has added the enemy's speed since the shot, so VX is taken off again. The
            // bullets start 1152 units, or 9 px, to the left of it.
            EXPECT_EQ(first.X, World->Sprites[e].X - World->Sprites[e].VX - 1152);
            EXPECT_NEAR(Speed(first), c.speed, 0.02);
            for (int32_t b : shots)
                World->ReleaseSprite(b);
        }
        ASSERT_FALSE(standing.empty());
        for (size_t k = 0; k < standing.size(); k++)
            EXPECT_EQ(standing[k], 1 + int32_t(k) * c.period);
    }
}

TEST_F(Enstage3Test, KakuFiresRingsOnceItDriftsRightOrAtOnceOnExpert)
{
    // It enters at 4 px a frame to the left. On the two lower levels nothing may be fired before
    // age 114; Expert fires at age 0.
    const struct {
        int8_t level;
        int32_t firstAge;
        bool onlyOne;
        double speed;
    } cases[] = {{0, 114, true, 3.1}, {1, 114, false, 3.1}, {2, 0, false, 2.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int(c.level));
        Groups(80);
        AddPlayer(0, 100, 192, c.level);
        TSpriteData t;
        t.Behavior = &Kaku;
        t.VX = -512;
        const int32_t e = Make(t, 540 * Px, 100 * Px);
        std::vector<TVolley> volleys;
        for (int32_t f = 0; f < 1200 && Alive(e); f++) {
            const size_t before = Count(MarkShotA);
            const int32_t age = World->Sprites[e].Age;
            Step(e);
            const std::vector<int32_t> shots = Marked(MarkShotA);
            if (shots.size() > before) {
                volleys.push_back({age, shots.size() - before, shots.back()});
                EXPECT_NEAR(Speed(World->Sprites[shots.back()]), c.speed, 0.02);
            }
            for (int32_t b : shots)
                World->ReleaseSprite(b);
        }
        EXPECT_FALSE(Alive(e)) << "it curves off the screen and is released";
        ASSERT_FALSE(volleys.empty());
        EXPECT_EQ(volleys[0].Age, c.firstAge);
        EXPECT_EQ(volleys[0].Shots, 12u);
        // Compares two truth values, so the harder levels must fire more than once just as Easy
        // must fire exactly once.
        EXPECT_EQ(volleys.size() == 1, c.onlyOne);
    }
}

TEST_F(Enstage3Test, CardTurnsOnThePlayerAndIsReleasedOffScreenOnlyAfterTurning)
{
    AddPlayer(0, 100, 300);
    TSpriteData t;
    t.Behavior = &Card;
    // Slow enough to turn at once: the target lies straight below.
    t.VX = 100;
    t.X = 100 * Px;
    const int32_t e = Make(t, 100 * Px, 100 * Px);
    Card.Move(e);
    EXPECT_EQ(World->Sprites[e].Work1, 1);
    EXPECT_EQ(World->Sprites[e].VX, 0);
    EXPECT_EQ(World->Sprites[e].Work3, 0);
    // Work3 and Work4 are now the change of speed a frame, here straight down. From 0, 32 steps of
    // 32 reach 1024, and the other 8 of the 40 steps show that the speed stays there.
    EXPECT_EQ(World->Sprites[e].Work4, 32);
    // A quarter pixel a frame each frame, until it flies at 8 px a frame.
    for (int32_t f = 0; f < 40; f++)
        Step(e);
    EXPECT_EQ(World->Sprites[e].VY, 1024);

    // The card flies at 4 px a frame, too fast to turn in this one Move, so Work1 keeps the value
    // given. A card that has not turned yet may still be on its way in and must survive beyond the
    // edge.
    const struct {
        int32_t work1;
        bool released;
    } offScreen[] = {{0, false}, {1, true}};
    for (const auto& c : offScreen) {
        TSpriteData far = t;
        far.VX = -512;
        far.Work3 = 8;
        far.Work1 = c.work1;
        const int32_t k = Make(far, 700 * Px, 192 * Px);
        Card.Move(k);
        EXPECT_EQ(!Alive(k), c.released) << "Work1 " << c.work1;
        if (Alive(k))
            World->ReleaseSprite(k);
    }
}

TEST_F(Enstage3Test, HomingOrbKeepsFlyingAtADeadPlayersBody)
{
    AddPlayer(0, 300, 100);
    // A living player straight below is the bait: an orb that changed its target would get a VX of
    // 0 and a VY of 204.
    AddPlayer(1, 100, 300);
    Player[0].Hp = 0;
    TSpriteData t;
    t.Behavior = &Orb;
    t.Work3 = Player[0].MainSprite;
    const int32_t e = Make(t, 100 * Px, 100 * Px);
    Orb.Move(e);
    EXPECT_EQ(World->Sprites[e].VX, 204);  // 1.6 x 128
    EXPECT_EQ(World->Sprites[e].VY, 0);
    // The body is moved to straight below the orb. The next Move must point the whole speed there
    // at once, with no gradual turn.
    World->Sprites[Player[0].MainSprite].Y = 400 * Px;
    World->Sprites[Player[0].MainSprite].X = 100 * Px;
    Orb.Move(e);
    EXPECT_EQ(World->Sprites[e].VX, 0);
    EXPECT_EQ(World->Sprites[e].VY, 204);
}

} // namespace
