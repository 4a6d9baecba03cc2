// The test program's start-up: the world makes the heroines through the same hook as the game.
#include "heroines/Characters.h"
#include "world/Playerbase.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    NewCharacter = MakeCharacter;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
