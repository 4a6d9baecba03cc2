/*
 * Checks how a heroine shoots and how her homing hunters fly, on a world that holds only what each
 * test puts there. Volleys are fired through Shoot and FairyShoot, and their sprites are then
 * found by scanning the world's slots by group. The flight tests instead create one hunter and
 * call Move on it directly, so they control its age, which decides when it starts to search. A
 * hunter's target is read from Work4, where 0 means none. The last tests cover the voice and its
 * lock, and the images loaded for one and two players.
 */
#include "heroines/Playertavine.h"

#include "support/Currentfolder.h"
#include "support/Shooterworld.h"
#include "support/Worlddisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Group numbers for PlayerNo 0. The Hunter helper adds 8 per player number, so the fan group of
// PlayerNo 1 is 15 + 8 = 23.
const int32_t MainGroup = 8;
const int32_t UpperGroup = 9;
const int32_t LowerGroup = 10;
const int32_t FanGroup = 15;

class TavineTest : public TShooterWorldTest {
protected:
    // The cast is unchecked and dereferences P, so each test calls Begin first.
    TPlayerTavine& T() { return static_cast<TPlayerTavine&>(*P); }

    // A hunter of the player's fan group at (x, y) px.
    int32_t Hunter(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t age)
    {
        const int32_t i = World->CreateSprite(&T().Template20, FanGroup + 8 * P->PlayerNo, x * Px, y * Px);
        // Index 0 is never a usable sprite: the slot scans start at 1, and Work4 uses 0 for "no
        // target".
        EXPECT_GT(i, 0);
        TSpriteData& h = World->Sprites[i];
        h.VX = vx;
        h.VY = vy;
        // Set after creation so that a test can start a hunter inside its straight frames (age 0
        // to 2) or past them.
        h.Age = age;
        return i;
    }

    // One frame of a hunter: its behaviour, then the move and ageing of the sprite pass.
    void Step(int32_t i)
    {
        // Move may release the sprite, on a hit or off the frame. The slot is therefore checked
        // before the sprite is touched again.
        T().Hunter->Move(i);
        if (!World->SlotUsed[i])
            return;
        TSpriteData& h = World->Sprites[i];
        // The position follows the velocity Move has just set, so steering takes effect in the
        // same frame.
        h.X += h.VX;
        h.Y += h.VY;
        h.Age++;
    }

    bool Alive(int32_t i) const { return World->SlotUsed[i] != 0; }
};

TEST_F(TavineTest, VolleyIsTheMainShotAndTwoDiagonalHuntersFromLevelOne)
{
    Begin(1);
    // Three distinct images in templates 8 to 10 show which template the main shot used: the index
    // is 8 + power / 2, so power 3 gives template 9 and image 90.
    const int32_t images[3] = {80, 90, 100};
    for (int32_t k = 0; k < 3; k++)
        P->Template[8 + k].Image = images[k];
    const int32_t mainImage[6] = {80, 80, 90, 90, 100, 100};
    for (int32_t power = 0; power <= 5; power++) {
        // Without this, shots of the previous level would add to the counts, and hunters still in
        // flight could hold back the new pair.
        for (int32_t g : {MainGroup, UpperGroup, LowerGroup})
            ReleaseGroup(g);
        P->Power = power;
        P->Shoot();
        ASSERT_EQ(Count(MainGroup), 1) << power;
        int32_t main = 0;
        // The count above is 1, so the scan can only end on that one shot.
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->SlotUsed[i] && World->SlotGroup[i] == MainGroup)
                main = i;
        EXPECT_EQ(World->Sprites[main].Image, mainImage[power]) << power;
        EXPECT_EQ(World->Sprites[main].X, (BodyX + 32) * Px);
        EXPECT_EQ(World->Sprites[main].Y, (BodyY - 2) * Px);
        EXPECT_EQ(Count(UpperGroup), power >= 1 ? 1 : 0) << power;
        EXPECT_EQ(Count(LowerGroup), power >= 1 ? 1 : 0) << power;
    }

    // The groups are not emptied after the last pass, so these are the two hunters of power 5.
    for (int32_t i = 1; i < SentinelIndex; i++) {
        if (!World->SlotUsed[i] || (World->SlotGroup[i] != UpperGroup && World->SlotGroup[i] != LowerGroup))
            continue;
        const TSpriteData& h = World->Sprites[i];
        const bool upper = World->SlotGroup[i] == UpperGroup;
        EXPECT_EQ(h.Behavior, static_cast<TSpriteBase*>(T().Hunter));
        EXPECT_EQ(h.X, (BodyX + 24) * Px);
        // The pair starts 10 px above and below the main shot's height: -2 - 10 = -12 and -2 + 10
        // = 8.
        EXPECT_EQ(h.Y, (BodyY + (upper ? -12 : 8)) * Px);
        EXPECT_EQ(h.VX, 900);
        EXPECT_EQ(h.VY, upper ? -900 : 900);
        EXPECT_EQ(h.Hp, 75);
        EXPECT_EQ(h.HitMask, 0x182);
        EXPECT_EQ(h.HitLeft, -1280);
        EXPECT_EQ(h.HitBottom, 1152);
    }
}

TEST_F(TavineTest, HuntersInFlightHoldTheHuntersButNeverTheMainShot)
{
    struct Case {
        int32_t power, upper, lower;  // hunters already flying in each group
        // Tells only whether the pair of hunters is fired; the main shot is expected in every
        // case.
        bool fires;
    };
    // Levels 1..2 need more than 8 of the 12 records of each group free, 3..4 more than 4.
    const Case cases[] = {
        {1, 3, 3, true}, {1, 4, 4, false}, {2, 4, 0, false}, {2, 0, 4, false},
        {3, 4, 4, true}, {3, 7, 7, true}, {3, 8, 8, false}, {4, 8, 0, false},
        {5, 8, 8, true}, {5, 11, 11, true},
    };
    for (const Case& c : cases) {
        // A new start for each case, so that hunters of the case before do not count as flying.
        Begin(1);
        // These fillers are never moved, so their position does not matter; only the records they
        // occupy do.
        for (int32_t k = 0; k < c.upper; k++)
            World->CreateSprite(&T().Template20, UpperGroup, 0, 0);
        for (int32_t k = 0; k < c.lower; k++)
            World->CreateSprite(&T().Template20, LowerGroup, 0, 0);
        P->Power = c.power;
        P->Shoot();
        EXPECT_EQ(Count(MainGroup), 1) << c.power << " " << c.upper << " " << c.lower;
        // Both hunters come or neither does. With power 2 and 4 upper hunters, 12 - 4 = 8 records
        // are free, which is not more than 8, so the empty lower group gets none either.
        EXPECT_EQ(Count(UpperGroup), c.upper + (c.fires ? 1 : 0)) << c.power << " " << c.upper << " " << c.lower;
        EXPECT_EQ(Count(LowerGroup), c.lower + (c.fires ? 1 : 0)) << c.power << " " << c.upper << " " << c.lower;
    }

    // With both groups full a level-five volley still fires its main shot and nothing else.
    Begin(1);
    P->Power = 5;
    // Twelve volleys fill both hunter groups; a thirteenth main shot shows that firing went on
    // after that.
    for (int32_t v = 0; v < 14; v++)
        P->Shoot();
    EXPECT_EQ(Count(UpperGroup), 12);
    EXPECT_EQ(Count(LowerGroup), 12);
    EXPECT_EQ(Count(MainGroup), 13);
}

TEST_F(TavineTest, FairyFanSpreadsOverTheHalfCircleAndWaitsForTheLastOneToGo)
{
    Begin(1);
    // Fan size by power, from 0 to 5.
    const int32_t hunters[6] = {2, 2, 4, 6, 7, 9};
    for (int32_t power = 0; power <= 5; power++) {
        // FairyShoot fires only into an empty fan group, so each level needs the last fan gone.
        ReleaseGroup(FanGroup);
        P->Power = power;
        P->FairyShoot();
        ASSERT_EQ(Count(FanGroup), hunters[power]) << power;
        bool down = false, up = false;
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (!World->SlotUsed[i] || World->SlotGroup[i] != FanGroup)
                continue;
            const TSpriteData& h = World->Sprites[i];
            EXPECT_EQ(h.X, (FairyX + 32) * Px);
            EXPECT_EQ(h.Y, (FairyY - 2) * Px);
            EXPECT_GE(h.VX, 0) << power;
            const double speed = std::sqrt(double(h.VX) * h.VX + double(h.VY) * h.VY);
            // The components are whole numbers, so the length of a slanted velocity can miss 1280
            // slightly.
            EXPECT_NEAR(speed, 1280, 2) << power;
            down = down || (h.VX == 0 && h.VY == 1280);
            up = up || (h.VX == 0 && h.VY == -1280);
        }
        // The two ends of the fan are exactly vertical. At powers 0 and 1, with two hunters, the
        // ends are the whole fan.
        EXPECT_TRUE(down && up) << power;
    }

    // Level five: the middle one of nine flies straight ahead; the full group waits.
    bool ahead = false;
    for (int32_t i = 1; i < SentinelIndex; i++)
        ahead = ahead || (World->SlotUsed[i] && World->SlotGroup[i] == FanGroup && World->Sprites[i].VX == 1280 &&
                          World->Sprites[i].VY == 0);
    EXPECT_TRUE(ahead);
    // Any one hunter will do: with one of nine gone, eight remain and the next call must add
    // nothing. Only the emptied group gets a full fan again.
    int32_t one = 0;
    for (int32_t i = 1; i < SentinelIndex; i++)
        if (World->SlotUsed[i] && World->SlotGroup[i] == FanGroup)
            one = i;
    World->ReleaseSprite(one);
    P->FairyShoot();
    EXPECT_EQ(Count(FanGroup), 8);
    ReleaseGroup(FanGroup);
    P->FairyShoot();
    EXPECT_EQ(Count(FanGroup), 9);
}

TEST_F(TavineTest, HunterWithoutEnemiesFliesStraightAndLeavesTheFrame)
{
    Begin(1);
    const int32_t h = Hunter(100, 100, 900, 900, 0);
    // Ten frames go well past age 3, so the search has run and found nothing, and the velocity
    // must still be untouched.
    for (int32_t f = 0; f < 10; f++)
        Step(h);
    EXPECT_EQ(World->Sprites[h].VX, 900);
    EXPECT_EQ(World->Sprites[h].VY, 900);
    EXPECT_EQ(World->Sprites[h].Work4, 0);

    // Off the frame: kept through its three straight frames, released after.
    const int32_t young = Hunter(-60, 100, -900, 0, 2);
    // Move is called without Step, so the age stays 2 and the position stays put. Only the age set
    // by hand below makes the difference between kept and released.
    T().Hunter->Move(young);
    EXPECT_TRUE(Alive(young));
    World->Sprites[young].Age = 3;
    T().Hunter->Move(young);
    EXPECT_FALSE(Alive(young));
}

TEST_F(TavineTest, HunterPicksTheNearestEnemyAfterThreeFramesAndSteersToIt)
{
    Begin(1);
    // Not searched: an enemy of group 1 and a bullet, both nearer.
    Put(1, &Enemy, 0x2, 100, 130);
    Put(3, &Still, 0x4, 100, 125);
    const int32_t farther = Put(2, &Enemy, 0x2, 160, 100);       // 60 px
    const int32_t tieFirst = Put(2, &Enemy, 0x2, 100, 150);      // 50 px, lower index
    // The distance is the sum of both axes, so this one ties with the enemy at 50 px. Measured in
    // a straight line it would be about 36 px and would win.
    const int32_t tieSecond = Put(4, &Enemy, 0x2, 130, 120);     // 30 + 20 px
    // A tie goes to the lower index, so the expectation below holds only if the slots were handed
    // out in this order.
    ASSERT_LT(tieFirst, tieSecond);

    const int32_t h = Hunter(100, 100, 900, 900, 0);
    for (int32_t age = 0; age <= 2; age++) {
        T().Hunter->Move(h);
        EXPECT_EQ(World->Sprites[h].Work4, 0) << age;
        EXPECT_EQ(World->Sprites[h].VX, 900) << age;
        World->Sprites[h].Age++;
    }
    // The age is now 3: this one call both picks the target and bends the velocity.
    T().Hunter->Move(h);
    EXPECT_EQ(World->Sprites[h].Work4, tieFirst);
    EXPECT_NE(World->Sprites[h].Work4, farther);

    // Straight below: (0, 128) toward it, a tenth of the velocity taken away.
    EXPECT_EQ(World->Sprites[h].VX, 900 + 0 - 90);
    EXPECT_EQ(World->Sprites[h].VY, 900 + 128 - 90);
}

TEST_F(TavineTest, HunterThatLostItsTargetGoesStraightAtTenPixelsThenTakesTheNextNearest)
{
    Begin(1);
    const int32_t target = Put(2, &Enemy, 0x2, 200, 100);
    const int32_t other = Put(3, &Enemy, 0x2, 100, 300);
    // Starting at age 3 makes the first Move search at once; the target is 100 px away, the other
    // enemy 200 px.
    const int32_t h = Hunter(100, 100, 900, 900, 3);
    T().Hunter->Move(h);
    ASSERT_EQ(World->Sprites[h].Work4, target);
    EXPECT_EQ(World->Sprites[h].VX, 938);  // 900 + 128 - 90
    EXPECT_EQ(World->Sprites[h].VY, 810);  // 900 + 0 - 90

    World->ReleaseSprite(target);
    // The call that notices the loss only clears Work4 and straightens the flight. The new search
    // waits for the next call.
    T().Hunter->Move(h);
    EXPECT_EQ(World->Sprites[h].Work4, 0);
    // (938, 810) has length 1239.3: unit (96.9, 83.7) / 128, truncated, times 10.
    EXPECT_EQ(World->Sprites[h].VX, 960);
    EXPECT_EQ(World->Sprites[h].VY, 830);

    T().Hunter->Move(h);
    EXPECT_EQ(World->Sprites[h].Work4, other);
}

TEST_F(TavineTest, HunterHitsOnceForSeventyFiveCreditsItsPlayerAndChasesOffScreen)
{
    Begin(1, 1);
    const int32_t enemy = Put(2, &Enemy, 0x2, 300, 100, 4, 1000);
    // Its straight frames do not keep it from hitting.
    const int32_t h = Hunter(305, 100, 900, 900, 0);
    // Cleared first, so that the check below proves Move itself set it before the hit was counted.
    CurrentPlayer = nullptr;
    T().Hunter->Move(h);
    EXPECT_EQ(CurrentPlayer, P.get());
    EXPECT_EQ(World->Sprites[enemy].Hp, 1000 - 75);
    EXPECT_FALSE(Alive(h));

    // On a chase it stays alive beyond the frame.
    const int32_t chaser = Hunter(-60, 100, -900, 0, 5);
    T().Hunter->Move(chaser);
    EXPECT_EQ(World->Sprites[chaser].Work4, enemy);
    EXPECT_TRUE(Alive(chaser));
}

TEST_F(TavineTest, VoicePlaysOnceWhenTheDisguiseStartsUnlessLocked)
{
    struct Case {
        const char* locale;
        int32_t highestStage;
        bool score;
        // In Japanese the voice needs a record with stage 7 reached; the other two languages have
        // it even at stage 1 or 6.
        bool unlocked;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", 6, true, false},
        {"ja_JP.UTF-8", 7, true, true},
        {"en_US.UTF-8", 1, true, true},
        {"de_DE.UTF-8", 6, true, true},
        {"ja_JP.UTF-8", 7, false, false},  // no record: the fresh one, not cleared
    };
    for (const Case& c : cases) {
        SetLanguage(c.locale);
        Score.HighestStage = c.highestStage;
        HiScore = c.score ? &Score : nullptr;
        // A new sound object before Begin, since the previous case loaded buffer 20 by hand and
        // would hide whether Begin loads it.
        FreshSound();
        Begin(1);
        EXPECT_EQ(T().VoiceOn, c.unlocked ? 1 : 0) << c.locale << " " << c.highestStage;
        EXPECT_EQ(Sound->Buffer[20] != nullptr, c.unlocked) << c.locale << " " << c.highestStage;
        // Loaded anyway, so that only the lock can keep it silent.
        Sound->LoadResource(20, "onegai");
        ASSERT_NE(Sound->Buffer[20], nullptr);

        const int before = Plays(20);
        // Action 2 with the gauge at 256 is the start that triggers the voice.
        P->FairyAction = 2;
        P->FairyGauge = 256;
        Frame();
        EXPECT_EQ(Plays(20) - before, c.unlocked ? 1 : 0) << c.locale << " " << c.highestStage;
        // The gauge drops and comes back to 256 with action 0. The total is still compared with
        // the same baseline, so a second play would fail.
        P->FairyGauge = 255;
        Frame();
        P->FairyAction = 0;
        P->FairyGauge = 256;
        Frame();
        EXPECT_EQ(Plays(20) - before, c.unlocked ? 1 : 0) << c.locale << " " << c.highestStage;
    }
}

class TavineImageTest : public TWorldDisplayTest {};

TEST_F(TavineImageTest, TwoPlayerGameLoadsHerGaugeFrame)
{
    // The bitmaps are named without a folder, so they are looked up in the current one.
    TCurrentFolder here(Folder.Path);
    ASSERT_TRUE(here.Entered);
    const TImageLoadInfo plain = {0, 0, 0};
    TPlayerTavine one;
    TPlayerTavine two;
    // A marker value: with one player the gauge image must be left as it was.
    one.Template[19].Image = -7;
    one.LoadCharacterImages();
    EXPECT_EQ(one.Template[19].Image, -7);
    // Loading the same file again yields the number it already has, which identifies the image in
    // the template.
    EXPECT_EQ(World->LoadImage("shot_hu.bmp", &plain), one.Template20.Image);

    World->PlayerCount = 2;
    Players[0] = &one;
    Players[1] = &two;
    two.LoadCharacterImages();
    // Both players are locals, so the global pointers must not outlive them.
    Players[0] = Players[1] = nullptr;
    EXPECT_EQ(World->LoadImage("gauge_lask.bmp", &plain), two.Template[19].Image);
    EXPECT_NE(two.Template[19].Image, two.Template20.Image);
}

}  // namespace
