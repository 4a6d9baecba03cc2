/*
 * Checks the player's rules: whom enemies aim at, movement, damage, crystals, shots, and the
 * fairy's flight, gauge and actions. The aiming tests just put two bare players into the globals
 * Players and CurrentPlayer. The play tests let Begin build a world and spawn its players, then
 * mostly run Update, UpdateFairy and DrawSprites in that order and read the outcome from the
 * sprites whose indices the players hold. The player code works through the globals, so
 * CurrentPlayer should name the player being stepped, and the tear-down must clear what points
 * into a fixture.
 */
#include "world/Playerbase.h"

#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "support/Testplayer.h"
#include "support/Testsprites.h"
#include "support/Worldtest.h"
#include "world/Enemybase.h"
#include "world/Gameobj.h"
#include "world/Playershot.h"
#include "world/Replay.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

class PlayerbaseTest : public TWorldTest {
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        // No sprites are created here; the two distinct indices only show which player was picked.
        One.MainSprite = 11;
        Two.MainSprite = 22;
    }

    void TearDown() override
    {
        // One and Two die with the fixture, so the globals must stop pointing at them before the
        // next test.
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        TWorldTest::TearDown();
    }

    void TwoPlayers(int32_t hp1, int32_t hp2)
    {
        World->PlayerCount = 2;
        One.Hp = hp1;
        Two.Hp = hp2;
        Players[0] = &One;
        Players[1] = &Two;
        // Player 2 is made current so that a result of 11 shows a real choice and not simply the
        // current player.
        CurrentPlayer = &Two;
    }

    TTestPlayer One;
    TTestPlayer Two;
};

TEST_F(PlayerbaseTest, StartsWithNineHitPointsAndNoScore)
{
    TTestPlayer p;
    EXPECT_EQ(p.Hp, 9);
    EXPECT_EQ(p.Score, 0);
    EXPECT_EQ(p.Crystals, 0);
    EXPECT_EQ(p.PlayerNo, 0);
    EXPECT_EQ(p.FullGraphics, 0);
    EXPECT_EQ(p.Template[19].DrawMode, 2);
    EXPECT_EQ(p.Template[19].HitMask, 0x4000);
}

TEST_F(PlayerbaseTest, OnePlayerGameAimsAtTheCurrentPlayerWithoutADraw)
{
    Players[0] = &One;
    CurrentPlayer = &One;
    One.Hp = 0;  // even a defeated one
    // The seed is fixed and the generator's state compared afterwards, because a draw taken here
    // would shift every later result of GameRandom.
    GameSeed(5);
    uint64_t state = GameRandomState();
    EXPECT_EQ(TPlayerBase::TargetSprite(), 11);
    EXPECT_EQ(GameRandomState(), state);

    CurrentPlayer = nullptr;
    Players[0] = nullptr;
    EXPECT_EQ(TPlayerBase::TargetSprite(), 0);  // no player: the scratch record
}

TEST_F(PlayerbaseTest, TwoPlayerGameAimsAtTheOneStillAlive)
{
    struct Case {
        int32_t hp1, hp2;
        int32_t body;
    };
    // Zero and negative hit points both count as defeated. With both players down the answer is
    // 22, still without a draw.
    const Case cases[] = {{0, 3, 22}, {-1, 3, 22}, {3, 0, 11}, {0, 0, 22}};
    for (const Case& c : cases) {
        TwoPlayers(c.hp1, c.hp2);
        GameSeed(5);
        uint64_t state = GameRandomState();
        EXPECT_EQ(TPlayerBase::TargetSprite(), c.body) << c.hp1 << "," << c.hp2;
        EXPECT_EQ(GameRandomState(), state);
    }
}

TEST_F(PlayerbaseTest, TwoLivePlayersAreChosenByOneGameRandomDrawEach)
{
    TwoPlayers(3, 3);
    const uint32_t seed = 4242;
    int32_t expected[20];
    // Works out the rule from the same seed: an even draw means player 1. The equal end state then
    // shows that twenty calls used exactly twenty draws.
    GameSeed(seed);
    for (int32_t& e : expected)
        e = GameRandom() % 2 == 0 ? 11 : 22;
    uint64_t end = GameRandomState();

    GameSeed(seed);
    bool both[2] = {false, false};
    for (int32_t e : expected) {
        int32_t body = TPlayerBase::TargetSprite();
        EXPECT_EQ(body, e);
        both[body == 22] = true;
    }
    EXPECT_EQ(GameRandomState(), end);
    EXPECT_TRUE(both[0] && both[1]);
}

TEST_F(PlayerbaseTest, PlayerSpriteFallsBackToTheLivingPlayer)
{
    Players[0] = &One;
    EXPECT_EQ(TPlayerBase::PlayerSprite(1), 11);  // one-player game: always player 1

    struct Case {
        int32_t hp1, hp2, i;
        int32_t body;
    };
    // The third number is the index asked for, counted from 0. A request for a defeated player
    // goes to the other, so {0, 3, 0} gives 22.
    const Case cases[] = {{3, 3, 0, 11}, {3, 3, 1, 22}, {0, 3, 0, 22}, {3, 0, 1, 11}};
    for (const Case& c : cases) {
        TwoPlayers(c.hp1, c.hp2);
        EXPECT_EQ(TPlayerBase::PlayerSprite(c.i), c.body) << c.hp1 << "," << c.hp2 << "," << c.i;
    }
}

TEST(PlayerbaseLevels, LevelForCrystalsCountsTheThresholdsReached)
{
    // Pairs sit just below and on a threshold: 10, 40 and 270. Level 4 at 269 means two more lie
    // between 40 and 269. Below the first the level is 0, even for a negative total, and past the
    // last it stays 5.
    const int32_t cases[][2] = {{0, 0}, {9, 0}, {10, 1}, {39, 1}, {40, 2}, {269, 4}, {270, 5}, {100000, 5}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TPlayerBase::LevelForCrystals(c[0]), c[1]) << c[0];
}

// A character with nothing of its own: only the operations every character must give.
class TPlainPlayer : public TPlayerBase {
public:
    void FairyShoot() override { FairyVolleys++; }
    void OnSpawned() override { Spawned++; }
    void LoadCharacterImages() override {}
    void AllocShotGroups() override {}

    int FairyVolleys = 0;
    int Spawned = 0;
};

TKeyBlock Keys(std::initializer_list<int> buttons)
{
    TKeyBlock k = {};
    for (int b : buttons)
        k.Button[b] = 1;
    return k;
}

// A stage's world around real players: the groups in the stage's order and the shared templates.
class PlayerPlayTest : public ::testing::Test {
protected:
    void SetUp() override { Begin(1); }

    void TearDown() override
    {
        // Begin points the shared templates at this fixture's Still and Particle, which die with
        // it, so they are reset along with the global pointers.
        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        Players[0] = Players[1] = CurrentPlayer = nullptr;
        Replay = nullptr;
        GameObj = nullptr;
    }

    // A fresh world with the players spawned and playing at (200 px, 200 px).
    void Begin(int32_t players)
    {
        // Begin may run several times in one test. The world is new each time but P and Q are not,
        // so what a test sets on them beforehand, such as CharacterId or a template's Image, is
        // there when Spawn runs.
        World.reset(new TGameObj);
        GameObj = World.get();
        World->ResetSprites();
        World->PlayerCount = players;
        const int32_t groups[][2] = {{1, 10}, {2, 10}, {3, 80}, {4, 10}, {5, 22}, {6, 100}, {7, 20},
            {24, 100}, {25, 380}, {26, 39}, {27, 3}};
        // The groups must exist before Spawn or Make puts sprites in them; the tests use 3 for
        // enemies, 6 for crystals and 25 for bullets.
        for (const auto& g : groups)
            World->AllocGroup(g[0], g[1]);

        for (TSpriteData& t : StageTemplate)
            t = TSpriteData();
        TplCrystal.Behavior = &Still;
        TplCrystal.Type = 0x20;
        TplCrystal.HitLeft = TplCrystal.HitTop = -2048;
        TplCrystal.HitRight = TplCrystal.HitBottom = 1920;
        for (TSpriteData* t : {&TplParticle, &TplParticleS, &TplParticleL, &TplParticleO})
            t->Behavior = &Particle;

        Players[0] = &P;
        Players[1] = players == 2 ? &Q : nullptr;
        for (int32_t i = 0; i < players; i++) {
            TPlainPlayer& p = i == 0 ? P : Q;
            p.SetPlayerNo(i);
            p.FullGraphics = 1;
            CurrentPlayer = &p;
            p.Spawn();
            p.ResetForStage();
            // ResetForStage leaves State at 1, the fly-in, so 0 has to be set after it to start in
            // play. Player 2 then stands 40 pixels to the right of player 1.
            p.State = 0;
            Body(p).X = (200 + 40 * i) * Px;
            Body(p).Y = 200 * Px;
            p.UpdateParts();  // as the fly-in leaves them
        }
        CurrentPlayer = &P;
    }

    // Update wants buttons it may change.
    void Play(TPlayerBase& p, TKeyBlock held, TKeyBlock pressed) { p.Update(held, pressed); }

    // The reference goes into the current World's sprite array, so it must not be kept across a
    // call of Begin.
    TSpriteData& Body(TPlayerBase& p) { return World->Sprites[p.MainSprite]; }
    TSpriteData& Fairy(TPlayerBase& p) { return World->Sprites[p.FairySprite]; }
    TSpriteData& At(int32_t i) { return World->Sprites[i]; }

    // One frame as the stage runs it for player 1 alone.
    void Frame(TKeyBlock held = {}, TKeyBlock pressed = {})
    {
        // UpdateFairy runs after Update, so an action chosen by a button already counts for the
        // fairy's gauge in the same frame.
        CurrentPlayer = &P;
        P.Update(held, pressed);
        P.UpdateFairy();
        World->DrawSprites();
    }

    int32_t Make(TSpriteBase* behavior, int32_t group, int32_t type, int32_t x, int32_t y)
    {
        TSpriteData t;
        t.Behavior = behavior;
        t.Type = type;
        t.HitLeft = t.HitTop = -256;
        t.HitRight = t.HitBottom = 256;
        return World->CreateSprite(&t, group, x, y);
    }
    int32_t Bullet(int32_t x, int32_t y) { return Make(&Still, 25, 0x8004, x, y); }
    int32_t Crystal(int32_t x, int32_t y) { return World->CreateSprite(&TplCrystal, 6, x, y); }
    int32_t Count(TSpriteBase* behavior, int32_t group)
    {
        int32_t n = 0;
        for (int32_t i = 1; i < SentinelIndex; i++)
            n += World->SlotGroup[i] == group && World->SlotUsed[i] && World->Sprites[i].Behavior == behavior;
        return n;
    }

    std::unique_ptr<TGameObj> World;
    TStill Still;
    TSprParticle Particle;
    TPlainPlayer P;
    TPlainPlayer Q;
};

TEST_F(PlayerPlayTest, MovesByTheDirectionWithAnArithmeticShiftAndLeans)
{
    struct Case {
        std::initializer_list<int> held;
        int32_t dx, dy, lean;
    };
    // Speed 460: 460 along an axis, floor(+-90 x 460 / 128) = 323 or -324 on a diagonal.
    const Case cases[] = {
        {{kbRight}, 460, 0, 2},
        {{kbUp, kbLeft}, -324, -324, 1},
        {{kbDown, kbRight}, 323, 323, 2},
        {{kbUp, kbRight}, 323, -324, 2},
        {{kbDown, kbLeft}, -324, 323, 1},
        {{kbUp}, 0, -460, 1},
        {{kbDown}, 0, 460, 2},
        {{}, 0, 0, 0},
    };
    ASSERT_EQ(P.Speed, 460);
    // Each case starts from the same point, so moves do not add up. The horizontal key decides the
    // lean: up alone gives 1, yet up with right gives 2.
    for (const Case& c : cases) {
        TSpriteData& body = Body(P);
        body.X = 200 * Px;
        body.Y = 200 * Px;
        Play(P, Keys(c.held), {});
        EXPECT_EQ(body.X - 200 * Px, c.dx);
        EXPECT_EQ(body.Y - 200 * Px, c.dy);
        EXPECT_EQ(P.Lean, c.lean);
    }
}

TEST_F(PlayerPlayTest, StaysInsideTheFrame)
{
    Body(P).X = 488 * Px;
    Body(P).Y = 7 * Px;
    // One step is about 2.5 pixels and the limit is 1 pixel away, so the first frame already
    // reaches it; the others show that pushing on moves nothing.
    for (int i = 0; i < 3; i++)
        Frame(Keys({kbUp, kbRight}));
    EXPECT_EQ(Body(P).X, 489 * Px);
    EXPECT_EQ(Body(P).Y, 6 * Px);

    Body(P).X = 7 * Px;
    Body(P).Y = 376 * Px;
    for (int i = 0; i < 3; i++)
        Frame(Keys({kbDown, kbLeft}));
    EXPECT_EQ(Body(P).X, 6 * Px);
    EXPECT_EQ(Body(P).Y, 377 * Px);
}

TEST_F(PlayerPlayTest, HitsAreIgnoredWhileHurtInTalkOrStopped)
{
    TReplay replay;
    for (int k = 0; k < 3; k++) {
        Begin(1);
        P.Hp = 3;
        Body(P).Age = 17;
        if (k == 0)
            P.State = 2;
        if (k == 1)
            P.InTalk = 1;
        if (k == 2) {
            replay.Stopped = 1;
            Replay = &replay;
        }
        int32_t b = Bullet(Body(P).X, Body(P).Y);
        // Damage is called directly, so the collision test plays no part. The bullet must survive
        // too: an ignored hit does not use it up.
        P.Damage(b);
        EXPECT_EQ(P.Hp, 3) << k;
        EXPECT_EQ(P.State, k == 0 ? 2 : 0) << k;
        EXPECT_EQ(Body(P).Age, 17) << k;
        EXPECT_EQ(At(b).Behavior, &Still) << k;
        Replay = nullptr;
    }
}

TEST_F(PlayerPlayTest, TheEnemyIsTestedBeforeTheBulletsAndOnlyBulletsAreReleased)
{
    TTarget enemy;
    P.Hp = 3;
    int32_t e = Make(&enemy, 3, 0x2, Body(P).X, Body(P).Y);
    int32_t b = Bullet(Body(P).X, Body(P).Y);
    Frame();
    // Enemy and bullet both overlap the body, but only one hit point goes and the bullet stays, so
    // the enemy's hit ended the testing for this frame.
    EXPECT_EQ(P.Hp, 2);
    EXPECT_EQ(P.State, 2);
    EXPECT_EQ(P.Eyes, 1);
    EXPECT_EQ(At(e).Behavior, &enemy);
    EXPECT_EQ(At(b).Behavior, &Still);  // one hit a frame

    Begin(1);
    P.Hp = 3;
    b = Bullet(Body(P).X, Body(P).Y);
    Frame();
    EXPECT_EQ(P.Hp, 2);
    EXPECT_EQ(At(b).Behavior, nullptr);
}

TEST_F(PlayerPlayTest, HurtProtectsForTheHitFrameAndFiftyEightMore)
{
    for (int later : {58, 59}) {
        Begin(1);
        P.Hp = 2;
        Bullet(Body(P).X, Body(P).Y);
        Frame();
        ASSERT_EQ(P.State, 2);
        EXPECT_EQ(P.Hp, 1);
        EXPECT_EQ(P.Pinch, 1);
        // The hit is frame 0 and the loop runs frames 1 to later - 1, so the new bullet meets
        // frame 58, still protected, or frame 59, which takes the last hit point and leads to
        // State 3.
        for (int f = 1; f < later; f++) {
            Frame();
            EXPECT_EQ(P.Pinch, 0);
        }
        int32_t b = Bullet(Body(P).X, Body(P).Y);
        Frame();
        if (later == 58) {
            EXPECT_EQ(P.State, 2);
            EXPECT_EQ(P.Hp, 1);
            EXPECT_NE(At(b).Behavior, nullptr);
        } else {
            EXPECT_EQ(P.State, 3);
            EXPECT_EQ(P.Hp, 0);
            EXPECT_EQ(P.FairyState, 0);
        }
    }
}

TEST_F(PlayerPlayTest, EveryStageStartGivesOneHitPointUpToTheMaximum)
{
    struct Case {
        int8_t id;
        int32_t hp, expected;
    };
    // Maxima: Kestra 4, Tavine 3, Fip 2.
    const Case cases[] = {{0, 0, 1}, {0, 4, 4}, {0, 9, 4}, {1, 2, 3}, {6, 9, 2}};
    // The result is the smaller of hp + 1 and the maximum: for character 0, 0 becomes 1, while 4
    // and 9 both end at 4.
    for (const Case& c : cases) {
        P.CharacterId = c.id;
        P.Hp = c.hp;
        P.Score = 1234;
        P.ResetForStage();
        EXPECT_EQ(P.Hp, c.expected) << int(c.id) << "," << c.hp;
        EXPECT_EQ(P.State, 1);
        EXPECT_EQ(P.StageStartScore, 1234);
    }
}

TEST_F(PlayerPlayTest, FlyInStartsOnThePathOfThePlayerAndEndsInPlay)
{
    struct Case {
        int32_t players, no;
        int32_t x, y;  // px at age 0: the middle of the path's first two points
    };
    const Case cases[] = {
        {1, 0, 125, 415},  // A: (120, 450), (130, 380)
        {2, 0, 0, 205},    // B: (-99, 210), (100, 200)
        {2, 1, 125, 480},  // A lower: (120, 515), (130, 445)
    };
    for (const Case& c : cases) {
        Begin(c.players);
        TPlainPlayer& p = c.no == 0 ? P : Q;
        p.State = 1;
        Body(p).Age = 0;
        CurrentPlayer = &p;
        p.EnterStep();
        EXPECT_NEAR(Body(p).X / Px, c.x, 1) << c.players << "," << c.no;
        EXPECT_NEAR(Body(p).Y / Px, c.y, 1) << c.players << "," << c.no;
        int steps = 1;
        // The bound of 100 ends the loop if the path never finishes; the 64th step is expected to
        // put the player in play.
        while (p.State == 1 && steps < 100) {
            World->DrawSprites();
            p.EnterStep();
            steps++;
        }
        EXPECT_EQ(steps, 64);
        EXPECT_EQ(p.State, 0);
        EXPECT_EQ(Body(p).Age, 0);
    }
}

TEST_F(PlayerPlayTest, CrystalsOfAStageAreWorthTenTimesTheirNumber)
{
    const int32_t before = P.Score;
    // All three overlap the body, yet one is taken each frame. The n-th is worth 10 x n, so the
    // gains add up to 10, 30 and 60, while the text shows the latest worth alone.
    Crystal(Body(P).X, Body(P).Y);
    Crystal(Body(P).X, Body(P).Y);
    Crystal(Body(P).X, Body(P).Y);
    const char* texts[] = {"10", "20", "30"};
    const int32_t gains[] = {10, 30, 60};
    for (int i = 0; i < 3; i++) {
        Frame();  // one crystal a frame
        EXPECT_EQ(P.Score - before, gains[i]);
        EXPECT_EQ(P.StageCrystals, i + 1);
        EXPECT_EQ(World->SlotText(At(P.ScoreTextSprite).Image), texts[i]);
    }
    EXPECT_EQ(At(P.ScoreTextSprite).Y, Body(P).Y - 35 * Px);
    EXPECT_EQ(P.Crystals, 3);
}

TEST_F(PlayerPlayTest, TheShotLevelRisesAtTheThresholds)
{
    struct Case {
        int32_t crystals, power, after;
        const char* text;
    };
    const Case cases[] = {
        {9, 0, 1, "shot level 2"},
        {39, 1, 2, "shot level 3"},
        {269, 4, 5, "shot level MAX"},
        {270, 5, 5, nullptr},
        {10, 0, 0, nullptr},  // a total already past a threshold raises nothing
    };
    // A level is gained when the new total lands on a threshold: 9 to 10 raises Power from 0 to 1,
    // but 10 to 11 leaves it at 0. The text shows Power + 1, or MAX at 5.
    for (const Case& c : cases) {
        Begin(1);
        P.Crystals = c.crystals;
        P.Power = c.power;
        // Cleared first, so that an empty text afterwards proves nothing was written.
        World->SetSlotText(At(P.LevelTextSprite).Image, "");
        Crystal(Body(P).X, Body(P).Y);
        Frame();
        EXPECT_EQ(P.Crystals, c.crystals + 1);
        EXPECT_EQ(P.Power, c.after) << c.crystals;
        EXPECT_EQ(Count(P.LevelUp, 24), c.text ? 1 : 0) << c.crystals;
        EXPECT_EQ(World->SlotText(At(P.LevelTextSprite).Image), c.text ? c.text : "") << c.crystals;
    }
}

TEST_F(PlayerPlayTest, AClaimedCrystalIsLeftToItsPlayer)
{
    Begin(2);
    Fairy(Q).X = Body(P).X;  // player 2's fairy reaches it first
    Fairy(Q).Y = Body(P).Y;
    int32_t c = Crystal(Body(P).X, Body(P).Y);
    CurrentPlayer = &Q;
    Q.UpdateFairy();
    // The fairy's claim is stored in Work3 as its player's MainSprite. P overlaps the crystal as
    // well, but must leave it until Work3 holds P's own index.
    EXPECT_EQ(At(c).Work3, Q.MainSprite);

    Fairy(Q).X = 0;  // and moves on
    Frame();
    EXPECT_EQ(P.Crystals, 0);
    EXPECT_EQ(At(c).Behavior, &Still);

    At(c).Work3 = P.MainSprite;
    Frame();
    EXPECT_EQ(P.Crystals, 1);
    EXPECT_EQ(At(c).Behavior, nullptr);
}

TEST_F(PlayerPlayTest, VolleysComeOnEveryThirdFrameAndAtOnceAfterARelease)
{
    P.FairyAction = 2;  // the disguised fairy fires with every volley
    // A full gauge keeps the disguise going through the test, as the action ends when the gauge
    // reaches 0.
    P.FairyGauge = 256;
    const TKeyBlock shot = Keys({kbShot});
    Frame();
    // Volleys fall on frames 0, 3 and 6 of holding the button. A release ends the wait, so the
    // next press fires at once.
    const int expected[] = {1, 1, 1, 2, 2, 2, 3};
    for (int f = 0; f < 7; f++) {
        Frame(shot);
        EXPECT_EQ(P.FairyVolleys, expected[f]) << f;
        EXPECT_EQ(P.Shooting, 1);
    }
    Frame();
    EXPECT_EQ(P.Shooting, 0);
    Frame(shot);
    EXPECT_EQ(P.FairyVolleys, 4);

    P.InTalk = 1;
    for (int f = 0; f < 6; f++)
        Frame(shot);
    EXPECT_EQ(P.FairyVolleys, 4);
    EXPECT_EQ(P.Shooting, 0);
}

TEST_F(PlayerPlayTest, ChargeThrowsTheFairyAlongTheHeldDirection)
{
    struct Case {
        std::initializer_list<int> held;
        int32_t vx, vy, frame;
    };
    // A diagonal throw is scaled by 90/128 on each axis, like the player's movement: 1024 x 90 /
    // 128 = 720. Frame 1 goes with a throw to the left.
    const Case cases[] = {
        {{}, 1024, 0, 0},  // right when no direction is held
        {{kbLeft}, -1024, 0, 1},
        {{kbUp}, 0, -1024, 0},
        {{kbDown, kbLeft}, -720, 720, 1},
    };
    for (const Case& c : cases) {
        Begin(1);
        Play(P, Keys(c.held), Keys({kbCharge}));
        EXPECT_EQ(P.FairyState, 2);
        EXPECT_EQ(Fairy(P).VX, c.vx);
        EXPECT_EQ(Fairy(P).VY, c.vy);
        EXPECT_EQ(Fairy(P).Frame, c.frame);
        EXPECT_EQ(P.FlightFrames, 0);
    }

    // Goes on from the last case, with the fairy in flight: a second press stops it where it is.
    Play(P, {}, Keys({kbCharge}));
    EXPECT_EQ(P.FairyState, 1);
    EXPECT_EQ(Fairy(P).VX, 0);
    EXPECT_EQ(Fairy(P).VY, 0);
    EXPECT_EQ(Fairy(P).HitMask, 0x20);
}

TEST_F(PlayerPlayTest, AReturningFairyComesBackOnlyWhileChargeIsHeld)
{
    struct Case {
        int8_t id;
        int32_t step;  // trunc(x - 128 x 3) - x, or with 3.7 for the slower characters
    };
    // The position is truncated, not the step: 38400 - 473.6 gives 37926.
    const Case cases[] = {{0, -384}, {3, -474}, {2, -384}};
    for (const Case& c : cases) {
        P.CharacterId = c.id;
        Begin(1);
        P.FairyState = 1;
        Fairy(P).X = Body(P).X + 100 * Px;
        Fairy(P).Y = Body(P).Y;
        const int32_t x = Fairy(P).X;
        Frame(Keys({kbCharge}));
        EXPECT_EQ(Fairy(P).X - x, c.step) << int(c.id);
        EXPECT_EQ(Fairy(P).Frame, 1);
        EXPECT_GT(P.FairyEyeSprite, 0);
        // Without the button the fairy stays where the first frame left it, so the offset is
        // unchanged, and the eye sprite shown during the pull is gone.
        Frame();
        EXPECT_EQ(Fairy(P).X - x, c.step);
        EXPECT_EQ(P.FairyEyeSprite, 0);
    }
    P.CharacterId = 0;

    // Still returning from the last case, the fairy is put onto the body, where it is caught even
    // without charge.
    Fairy(P).X = Body(P).X;
    Frame();
    EXPECT_EQ(P.FairyState, 0);
    EXPECT_EQ(Body(P).HitMask, 0x9e);
    EXPECT_EQ(Fairy(P).Type, 0x40);
}

TEST_F(PlayerPlayTest, AThrownFairyStopsAtTheEdges)
{
    struct Case {
        int32_t x, y, vx, vy;
        bool stops;
    };
    const Case cases[] = {
        {-700, 100 * Px, -1024, 0, true},
        {-5000, 100 * Px, 1024, 0, false},   // beyond the left edge but coming back
        {-1000, 100 * Px, 0, -1024, false},  // not moving left
        {65000, 100 * Px, 1024, 0, true},
        {65000, 100 * Px, -1024, 0, false},
        {200 * Px, 49100, 1024, 0, true},    // below the frame whatever the direction
        {200 * Px, -700, 0, -1024, true},
        {200 * Px, 100 * Px, 1024, 0, false},
    };
    for (const Case& c : cases) {
        Begin(1);
        P.FairyState = 2;
        Fairy(P).X = c.x;
        Fairy(P).Y = c.y;
        Fairy(P).VX = c.vx;
        Fairy(P).VY = c.vy;
        P.UpdateFairy();
        EXPECT_EQ(P.FairyState, c.stops ? 1 : 2) << c.x << "," << c.y;
        EXPECT_EQ(Fairy(P).VX, c.stops ? 0 : c.vx);
        EXPECT_EQ(P.FlightFrames, 1);
    }
}

TEST_F(PlayerPlayTest, AThrownFairyHurtsTheEnemiesItOverlaps)
{
    TTarget enemy;
    P.FairyState = 2;
    int32_t e = Make(&enemy, 3, 0x2, Fairy(P).X, Fairy(P).Y);
    At(e).Hp = 120;
    P.UpdateFairy();
    P.UpdateFairy();
    EXPECT_EQ(At(e).Hp, 20);  // 50 a frame
    EXPECT_EQ(Fairy(P).HitMask, 0x20);

    // With the disguise the overlap does no harm, so the 20 left stays 20 instead of falling below
    // zero.
    P.FairyAction = 2;  // disguised
    P.UpdateFairy();
    EXPECT_EQ(At(e).Hp, 20);
}

TEST_F(PlayerPlayTest, TheGaugeFillsInTwoHundredFiftySixFramesAndAnActionRunsItDown)
{
    for (int f = 0; f < 255; f++)
        P.UpdateFairy();
    EXPECT_EQ(P.FairyGauge, 255);
    P.InTalk = 1;
    P.UpdateFairy();
    EXPECT_EQ(P.FairyGauge, 255);
    P.InTalk = 0;
    P.UpdateFairy();
    EXPECT_EQ(P.FairyGauge, 256);
    P.UpdateFairy();
    EXPECT_EQ(P.FairyGauge, 256);
    EXPECT_EQ(At(P.GaugeBarSprite).HitRight, 128 * Px);

    // The press starts the action in Update and UpdateFairy drains one unit in the same frame, so
    // 255 remain and 255 more frames empty it. Filling resumes one frame later.
    Frame({}, Keys({kbCrystal}));
    EXPECT_EQ(P.FairyAction, 1);
    ASSERT_GT(P.BarrierSprite, 0);
    EXPECT_EQ(P.FairyGauge, 255);
    for (int f = 0; f < 255; f++)
        Frame();
    EXPECT_EQ(P.FairyGauge, 0);
    EXPECT_EQ(P.FairyAction, 0);
    EXPECT_EQ(P.BarrierSprite, 0);
    Frame();
    EXPECT_EQ(P.FairyGauge, 1);
}

TEST_F(PlayerPlayTest, TheBarrierTurnsBulletsBack)
{
    Fairy(P).X = Body(P).X - 64 * Px;  // where it rests
    Fairy(P).Y = Body(P).Y;
    P.FairyGauge = 256;
    Frame({}, Keys({kbCrystal}));
    ASSERT_GT(P.BarrierSprite, 0);
    // The barrier's reach lies between the two distances: 20 pixels is inside it, 30 outside.
    int32_t near = Bullet(Fairy(P).X + 20 * Px, Fairy(P).Y);
    int32_t far = Bullet(Fairy(P).X + 30 * Px, Fairy(P).Y);
    At(near).VX = 300;
    Frame();
    EXPECT_EQ(At(near).Behavior, nullptr);
    EXPECT_EQ(At(far).Behavior, &Still);
    int32_t sparks = 0;
    // The turned bullet is looked for in the bullets' group by its reversed speed, 300 to -300,
    // and by Param 255.
    for (int32_t i = 1; i < SentinelIndex; i++)
        sparks += World->SlotGroup[i] == 25 && World->SlotUsed[i] && World->Sprites[i].VX == -300 &&
                  World->Sprites[i].Param == 255;
    EXPECT_EQ(sparks, 1);
}

TEST_F(PlayerPlayTest, TwoPlayerGamesOnlyFillTavinesGaugeAndOfferOnlyTheDisguise)
{
    P.CharacterId = 0;
    Q.CharacterId = 1;
    Begin(2);
    EXPECT_EQ(P.GaugeBarSprite, 0);
    EXPECT_GT(Q.GaugeBarSprite, 0);
    EXPECT_EQ(At(Q.GaugeBarSprite).Y, (36 + 311) * Px);
    // 300 frames are more than the 256 a gauge needs, yet player 1's stays at 1 throughout. Each
    // fairy is updated with its own player current.
    for (int f = 0; f < 300; f++) {
        CurrentPlayer = &P;
        P.UpdateFairy();
        EXPECT_EQ(P.FairyGauge, 1);
        CurrentPlayer = &Q;
        Q.UpdateFairy();
    }
    EXPECT_EQ(Q.FairyGauge, 256);

    CurrentPlayer = &Q;
    Play(Q, {}, Keys({kbCrystal}));
    EXPECT_EQ(Q.FairyAction, 0);
    Play(Q, {}, Keys({kbDisguise}));
    EXPECT_EQ(Q.FairyAction, 2);
}

TEST_F(PlayerPlayTest, TheDisguisedFairyWearsThePlayersPicture)
{
    P.Template[0].Image = 40;
    P.Template[4].Image = 50;
    Begin(1);
    ASSERT_EQ(Fairy(P).Image, 50);
    P.FairyGauge = 256;
    Frame({}, Keys({kbDisguise}));
    EXPECT_EQ(P.FairyAction, 2);
    EXPECT_EQ(Fairy(P).Image, 40);
    EXPECT_EQ(Fairy(P).Frame, 1);
    EXPECT_EQ(P.BarrierSprite, 0);
    EXPECT_EQ(At(P.WhiskerLSprite).DrawMode, 1);
    // Asking for frame 0 has no effect while disguised; the frame returns to 0 when the gauge runs
    // out.
    P.SetFairyFrame(0);
    EXPECT_EQ(Fairy(P).Frame, 1);

    P.FairyGauge = 1;
    Frame();
    EXPECT_EQ(P.FairyAction, 0);
    EXPECT_EQ(Fairy(P).Image, 50);
    EXPECT_EQ(Fairy(P).Frame, 0);
    EXPECT_EQ(At(P.WhiskerLSprite).DrawMode, 2);
}

TEST_F(PlayerPlayTest, ThrownFairiesCollideOnlyWithDifferentVelocities)
{
    struct Case {
        int32_t qvx, qvy;
        int32_t flightP, flightQ;
        int32_t duration;  // 0: no collision
    };
    // Both fairies share one spot, so their velocities decide: equal ones pass. With the same
    // velocities, longer flights give a longer effect: 10 and 10 frames give 20, 25 and 30 give
    // 160.
    const Case cases[] = {
        {1024, 0, 10, 30, 0},
        {-1024, 0, 10, 30, 90},
        {0, 1024, 10, 10, 20},
        {0, 1024, 25, 30, 160},
    };
    for (const Case& c : cases) {
        Begin(2);
        for (TPlainPlayer* p : {&P, &Q}) {
            p->FairyState = 2;
            Fairy(*p).X = 300 * Px;
            Fairy(*p).Y = 100 * Px;
        }
        Fairy(P).VX = 1024;
        Fairy(Q).VX = c.qvx;
        Fairy(Q).VY = c.qvy;
        P.FlightFrames = c.flightP;
        Q.FlightFrames = c.flightQ;
        CurrentPlayer = &P;
        P.UpdateFairy();
        if (c.duration == 0) {
            EXPECT_EQ(P.FairyState, 2);
            EXPECT_EQ(Q.FairyState, 2);
            EXPECT_EQ(P.EraseBullet->Effect, 0);
            continue;
        }
        EXPECT_EQ(P.FairyState, 1);
        EXPECT_EQ(Q.FairyState, 1);
        EXPECT_EQ(Fairy(Q).VX, 0);
        EXPECT_EQ(Fairy(Q).HitMask, 0x20);
        ASSERT_GT(P.EraseBullet->Effect, 0);
        EXPECT_EQ(At(P.EraseBullet->Effect).Work4, c.duration);
    }
}

TEST_F(PlayerPlayTest, BodyFrameBroomAndEyesFollowThePose)
{
    struct Case {
        int32_t shooting, lean;
        int32_t frame;
        bool broom;
        int32_t ex, ey;  // Kestra's eye offsets in px
    };
    // At rest the body keeps frame 0 even with a lean of 2; while shooting the frame is 1 + Lean.
    // The broom shows on frames 0 and 1, where its DrawMode is 2 and not 1.
    const Case cases[] = {
        {0, 2, 0, true, 4, -9},
        {1, 0, 1, true, 4, -9},
        {1, 1, 2, false, 3, -10},
        {1, 2, 3, false, 6, -9},
    };
    for (const Case& c : cases) {
        P.Shooting = c.shooting;
        P.Lean = c.lean;
        P.UpdateParts();
        EXPECT_EQ(Body(P).Frame, c.frame);
        EXPECT_EQ(At(P.BroomSprite).DrawMode, c.broom ? 2 : 1);
        if (c.broom) {
            EXPECT_EQ(At(P.BroomSprite).X, Body(P).X - 16 * Px);
            EXPECT_EQ(At(P.BroomGlowSprite).Y, Body(P).Y + 8 * Px);
        }
        EXPECT_EQ(At(P.EyesSprite).X, Body(P).X + c.ex * Px);
        EXPECT_EQ(At(P.EyesSprite).Y, Body(P).Y + c.ey * Px);
        EXPECT_EQ(At(P.PickupBox).X, Body(P).X);
    }
}

TEST_F(PlayerPlayTest, ACastMemberStaysWhileInTalkAndLeavesToTheLeftAfter)
{
    TPlainPlayer cast;
    cast.CharacterId = 4;
    cast.SpawnForTalk();
    cast.InTalk = 1;
    // A cast member is spawned without a fairy and without the call of OnSpawned, and CastStep
    // moves it in place of Update.
    EXPECT_EQ(cast.Spawned, 0);
    EXPECT_EQ(cast.FairySprite, 0);
    EXPECT_EQ(At(cast.MainSprite).HitMask, 0x4000);
    // 300 frames outlast the path, which shows that CastStep keeps returning false for as long as
    // InTalk is set.
    for (int f = 0; f < 300; f++) {
        ASSERT_FALSE(cast.CastStep());
        World->DrawSprites();
    }
    EXPECT_EQ(cast.State, 2);
    // Peline's path at age 63: 0.0031, 0.5720 and 0.4249 of (150, 200), (105, 185), (60, 240).
    EXPECT_NEAR(At(cast.MainSprite).X / Px, 86, 1);
    EXPECT_NEAR(At(cast.MainSprite).Y / Px, 208, 1);

    cast.InTalk = 0;
    int frames = 0;
    // CastStep returns true once the character is more than 64 pixels past the left edge; the
    // count keeps a character that never leaves from hanging the test.
    while (!cast.CastStep() && frames < 1000) {
        World->DrawSprites();
        frames++;
    }
    EXPECT_LT(frames, 1000);
    EXPECT_LT(At(cast.MainSprite).X, -64 * Px);
    EXPECT_GE(At(cast.MainSprite).VX, -cast.Speed - 12);
    cast.RemoveSprites();
    EXPECT_EQ(cast.MainSprite, 0);
}

}  // namespace
