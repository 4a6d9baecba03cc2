#include "Playerbase.h"

#include "Gameobj.h"
#include "Globals.h"
#include "Mymath.h"
#include "support/Testplayer.h"
#include "support/Worldtest.h"

#include <gtest/gtest.h>

namespace {

class PlayerbaseTest : public TWorldTest {
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        One.MainSprite = 11;
        Two.MainSprite = 22;
    }

    void TearDown() override
    {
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

}  // namespace
