/*
 * Checks the talk balloon that an actor shows beside its sprite. ShowTalkBalloon is called once
 * per frame and DrawSprites after it: the first call takes a record from the balloon group, later
 * ones move that same record, and HideTalkBalloon gives it back. BalloonSprite 0 stands for no
 * balloon, so sprite record 0 must survive a hide. The first fixture works with sprite records
 * alone, the second loads real pictures to check how they are numbered and shared.
 */
#include "world/Actor.h"

#include "shell/Globals.h"
#include "support/Currentfolder.h"
#include "support/Worlddisplay.h"
#include "support/Worldtest.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

namespace {

// Supplies the two answers TActor asks of its subclasses. Body is the index of the sprite that the
// balloon follows, and tests change it freely.
class TTestActor : public TActor {
public:
    int32_t GetSpriteIndex() override { return Body; }
    int32_t GetCharacterId() override { return 99; }
    int32_t Body = 0;
};

const int32_t BalloonGroup = 7;

class ActorTest : public TWorldTest {
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        World->AllocGroup(6, 4);
        World->AllocGroup(BalloonGroup, 3);
        TSpriteData body;
        // The balloon is expected at the body's position plus BalloonDX and BalloonDY. Positions
        // here are multiples of 128; 1920 and -4096 are 15 and -32 such steps.
        Speaker.Body = World->CreateSprite(&body, 6, 100 * 128, 200 * 128);
        Speaker.BalloonDX = 1920;
        Speaker.BalloonDY = -4096;
        Speaker.TalkTemplate.Image = 40;
    }

    TTestActor Speaker;
};

TEST_F(ActorTest, StartsOutOfTalkWithoutABalloon)
{
    // A fresh actor, because SetUp has already changed the fields of Speaker.
    TTestActor actor;
    EXPECT_EQ(actor.InTalk, 0);
    EXPECT_EQ(actor.BalloonSprite, 0);
    EXPECT_EQ(actor.TalkTemplate.Behavior, nullptr);
    EXPECT_EQ(actor.TalkTemplate.DrawMode, 2);
    EXPECT_EQ(actor.TalkTemplate.Param, 128);
    EXPECT_EQ(actor.TalkTemplate.HitMask, 0x4000);
}

TEST_F(ActorTest, MirroredBalloonAlternatesBetweenBothPicturesEveryEightFrames)
{
    Speaker.BalloonSide = 1;
    // Frames 0 to 7 expect surface 41, 8 to 15 expect 43, 16 to 23 are back at 41; 40 frames cover
    // five such stretches.
    for (int32_t frame = 0; frame < 40; frame++) {
        Speaker.ShowTalkBalloon();
        const TSpriteData& balloon = World->Sprites[Speaker.BalloonSprite];
        // talk00 mirrored is surface first + 1, talk01 mirrored first + 3.
        const int32_t expected = (frame / 8) % 2 == 0 ? 41 : 43;
        ASSERT_EQ(balloon.Image + balloon.Frame, expected) << "frame " << frame;
        World->DrawSprites();
    }
}

TEST_F(ActorTest, BalloonFollowsTheSpeakerInOneRecord)
{
    Speaker.ShowTalkBalloon();
    const int32_t balloon = Speaker.BalloonSprite;
    ASSERT_NE(balloon, 0);
    EXPECT_EQ(World->FreeCount(BalloonGroup), 2);

    TSpriteData& body = World->Sprites[Speaker.Body];
    for (int32_t frame = 1; frame <= 5; frame++) {
        body.X += 300;
        body.Y -= 700;
        Speaker.ShowTalkBalloon();
        ASSERT_EQ(Speaker.BalloonSprite, balloon);
        // Computed from the start, not from the previous frame, so an offset added twice would
        // show. At frame 5 X is 12800 + 1500 + 1920 = 16220.
        EXPECT_EQ(World->Sprites[balloon].X, 100 * 128 + 300 * frame + 1920);
        EXPECT_EQ(World->Sprites[balloon].Y, 200 * 128 - 700 * frame - 4096);
        World->DrawSprites();
    }
    EXPECT_EQ(World->FreeCount(BalloonGroup), 2);
}

TEST_F(ActorTest, HideReleasesTheBalloonAndANewOneIsMadeOnTheNextShow)
{
    // Without a balloon nothing in the pool changes.
    const TSpriteData recordZero = World->Sprites[0];
    Speaker.HideTalkBalloon();
    EXPECT_EQ(Speaker.BalloonSprite, 0);
    EXPECT_EQ(World->FreeCount(BalloonGroup), 3);
    EXPECT_EQ(World->Sprites[0].DrawMode, recordZero.DrawMode);
    EXPECT_EQ(World->Sprites[Speaker.Body].DrawMode, 2);

    Speaker.ShowTalkBalloon();
    const int32_t first = Speaker.BalloonSprite;
    Speaker.HideTalkBalloon();
    EXPECT_EQ(Speaker.BalloonSprite, 0);
    EXPECT_EQ(World->Sprites[first].DrawMode, 0);
    EXPECT_EQ(World->FreeCount(BalloonGroup), 3);
    // A second hide must not release the record again, or the group would count more free records
    // than it has.
    Speaker.HideTalkBalloon();
    EXPECT_EQ(World->FreeCount(BalloonGroup), 3);

    Speaker.ShowTalkBalloon();
    EXPECT_NE(Speaker.BalloonSprite, 0);
    EXPECT_EQ(World->FreeCount(BalloonGroup), 2);
}

TEST_F(ActorTest, FullGroupOrBadBodyIndexIsHarmless)
{
    // Three other speakers take the whole group: this balloon falls into record 0, never drawn.
    TTestActor others[3];
    for (TTestActor& other : others) {
        other.Body = Speaker.Body;
        other.ShowTalkBalloon();
        ASSERT_NE(other.BalloonSprite, 0);
    }
    // With the group full the index comes back as 0, the same value as no balloon. The position is
    // still written to record 0, and the hide that follows must not free one of the others'
    // records.
    Speaker.ShowTalkBalloon();
    EXPECT_EQ(Speaker.BalloonSprite, 0);
    EXPECT_EQ(World->Sprites[0].X, 100 * 128 + 1920);
    Speaker.HideTalkBalloon();
    EXPECT_EQ(World->FreeCount(BalloonGroup), 0);

    // Below the range, on the sentinel, just past the end and far beyond it. others[0] already has
    // its balloon, so this covers the update of an existing one.
    for (int32_t body : {-1, SentinelIndex, SpriteCount, 1 << 30}) {
        others[0].Body = body;
        others[0].ShowTalkBalloon();
    }
    EXPECT_EQ(World->Sprites[SentinelIndex].Type, SentinelType);
}

class ActorImageTest : public TWorldDisplayTest {};

TEST_F(ActorImageTest, BothBalloonsLoadWithMirroredCopiesSharedByEveryActor)
{
    // The picture names are relative, so the test has to run inside the folder that holds them.
    TCurrentFolder here(Folder.Path);
    ASSERT_TRUE(here.Entered);
    // Something loaded before, so that the balloon's surfaces do not start at 0.
    ASSERT_EQ(World->LoadImage("title.bmp", nullptr), 0);
    TTestActor one;
    TTestActor two;
    one.LoadTalkImages();
    two.LoadTalkImages();
    const int32_t first = one.TalkTemplate.Image;
    ASSERT_EQ(first, 1);
    EXPECT_EQ(two.TalkTemplate.Image, first);

    // Each picture is followed by its mirrored copy, so talk01 comes two surfaces later.
    const TImageLoadInfo mirrored = {0x20, 0, 0};
    // Asking again for a loaded picture returns its old number. The balloons take surfaces 1 to 4
    // after the title's 0, and the empty slot 5 below shows that the second actor loaded no copies
    // of its own.
    EXPECT_EQ(World->LoadImage("talk00.bmp", &mirrored), first);
    EXPECT_EQ(World->LoadImage("talk01.bmp", &mirrored), first + 2);
    for (int32_t id = first; id < first + 4; id++)
        EXPECT_GT(Display->SlotWidth(id), 0) << id;
    EXPECT_EQ(Display->SlotWidth(first + 4), 0);
}

} // namespace
