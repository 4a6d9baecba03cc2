// A test of the world object on its own: a fresh world, set as the global one, with its sprite
// pool reset.
#pragma once
#include "shell/Globals.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <memory>

class TWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        World.reset(new TGameObj);
        GameObj = World.get();
        World->ResetSprites();
    }
    void TearDown() override
    {
        GameObj = nullptr;
        World.reset();
    }

    std::unique_ptr<TGameObj> World;
};
