/*
 * Checks the playable characters made by MakeCharacter: their speed, hit points and shot groups,
 * the exact shots of each volley by level, their hit boxes, and the pictures they load. The shot
 * tests start a character with Begin, fire through Volley or FairyVolley, and compare the sprite
 * records found in the world with a table. Both helpers clear the old shots first, so the levels
 * can be tried in any order within a test. The picture test runs on a separate fixture with a real
 * image folder.
 */
#include "heroines/Characters.h"

#include "heroines/Playerfip.h"
#include "heroines/Playerkestra.h"
#include "heroines/Playerrula.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "support/Currentfolder.h"
#include "support/Shooterworld.h"
#include "support/Testsprites.h"
#include "support/Worlddisplay.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Playershot.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Images that tell the shot templates apart: T8, T9, T10, T11 and Fip's template 20.
const int32_t I8 = 80;
const int32_t I9 = 90;
const int32_t I10 = 100;
const int32_t I11 = 110;
const int32_t I20 = 200;

// One shot as it leaves the player: group relative to 8 + 8p, template image, damage, offset in
// px from the body (or fairy), velocity, frame.
struct TShot {
    int32_t group, image, hp, dx, dy, vx, vy, frame;

    // Sorts by group, place and velocity only. Image, damage and frame are left out, so a shot
    // that is wrong in one of those still lines up with its expected partner and the failure shows
    // just that difference.
    bool operator<(const TShot& o) const
    {
        return std::tie(group, dy, dx, vx, vy) < std::tie(o.group, o.dy, o.dx, o.vx, o.vy);
    }
    bool operator==(const TShot& o) const
    {
        return std::tie(group, image, hp, dx, dy, vx, vy, frame) ==
               std::tie(o.group, o.image, o.hp, o.dx, o.dy, o.vx, o.vy, o.frame);
    }
};

// Googletest finds this operator and prints readable shots when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TShot& s)
{
    return os << "{g" << s.group << " img" << s.image << " hp" << s.hp << " (" << s.dx << "," << s.dy << ") v("
              << s.vx << "," << s.vy << ") f" << s.frame << "}";
}

class CharacterTest : public TShooterWorldTest {
protected:
    void DressTemplates() override
    {
        const int32_t images[] = {I8, I9, I10, I11};
        // Each template gets its own number, so the image found on a shot tells which template it
        // was made from.
        for (int32_t k = 0; k < 4; k++)
            P->Template[8 + k].Image = images[k];
        // The cast gives null for the other characters, which are left with the four images above.
        if (TPlayerFip* fip = dynamic_cast<TPlayerFip*>(P.get()))
            fip->Template20.Image = I20;
    }

    // The shots in flight, relative to origin (px) and to the player's first shot group.
    std::vector<TShot> Shots(int32_t ox, int32_t oy)
    {
        // Player 0 owns groups 8 to 15 and player 1 groups 16 to 23. Subtracting the first one
        // lets the same tables serve both.
        const int32_t first = 8 + 8 * P->PlayerNo;
        std::vector<TShot> out;
        // Record 0 is skipped here and in the other scans; the tests treat only an index above 0
        // as a created sprite.
        for (int32_t i = 1; i < SentinelIndex; i++) {
            const int32_t g = World->SlotGroup[i];
            // The range spans both players on purpose: a shot in the wrong player's groups is kept
            // and shows up with a group number outside 0 to 7.
            if (!World->SlotUsed[i] || g < 8 || g > 23)
                continue;
            const TSpriteData& r = World->Sprites[i];
            EXPECT_EQ(r.Behavior, static_cast<TSpriteBase*>(P->Shot)) << "record " << i;
            EXPECT_EQ(r.HitMask, 0x182) << "record " << i;
            // The division drops any fraction of a pixel before the origin is taken off, so the
            // offsets are whole pixels while the velocities stay in world units.
            out.push_back({g - first, r.Image, r.Hp, r.X / Px - ox, r.Y / Px - oy, r.VX, r.VY, r.Frame});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Empties the shot groups of both players, so that a full group left by an earlier volley
    // cannot hold back the next one.
    void ClearShots()
    {
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->SlotGroup[i] >= 8 && World->SlotGroup[i] <= 23)
                World->ReleaseSprite(i);
        }
    }

    std::vector<TShot> Volley(int32_t power)
    {
        ClearShots();
        P->Power = power;
        P->Shoot();
        return Shots(BodyX, BodyY);
    }

    // Like Volley, but measured from the fairy, which is where these shots start.
    std::vector<TShot> FairyVolley(int32_t power)
    {
        ClearShots();
        P->Power = power;
        P->FairyShoot();
        return Shots(FairyX, FairyY);
    }

    // Lets a table list its shots in the order that reads best; Shots returns them sorted, so the
    // expected list has to be sorted the same way.
    static std::vector<TShot> Sorted(std::vector<TShot> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST(CharacterFactory, MakesTheThreeCharactersAndIsTheDefault)
{
    // Compares function pointers: the factory hook must already point at MakeCharacter without any
    // test setting it.
    EXPECT_EQ(NewCharacter, &MakeCharacter);
    struct Case {
        int32_t id;
        bool made;
    };
    // Ids 0 to 6 are valid. One below, one above and one far above must each give null.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true},
        {-1, false}, {7, false}, {1000, false}};
    for (const Case& c : cases) {
        std::unique_ptr<TPlayerBase> p(MakeCharacter(c.id));
        ASSERT_EQ(p != nullptr, c.made) << c.id;
        if (p) {
            EXPECT_EQ(p->GetCharacterId(), c.id);
        }
    }
    // The temporary unique_ptr lives until the end of the full expression, so the object still
    // exists while the cast is checked.
    EXPECT_NE(dynamic_cast<TPlayerKestra*>(std::unique_ptr<TPlayerBase>(MakeCharacter(0)).get()), nullptr);
    EXPECT_NE(dynamic_cast<TPlayerRula*>(std::unique_ptr<TPlayerBase>(MakeCharacter(2)).get()), nullptr);
    EXPECT_NE(dynamic_cast<TPlayerFip*>(std::unique_ptr<TPlayerBase>(MakeCharacter(6)).get()), nullptr);
}

TEST_F(CharacterTest, SpeedHitPointsAndShotGroupsFollowTheCharacter)
{
    struct Case {
        int32_t id, speed, maxHp;
        int32_t sizes[8];
    };
    // The sizes are the slots of the eight groups in order, which is also the limit on how many
    // shots of each group can fly at once.
    const Case cases[] = {
        {0, 460, 4, {8, 8, 5, 5, 5, 5, 4, 4}},
        {2, 512, 3, {8, 8, 8, 8, 7, 0, 0, 6}},
        {6, 512, 2, {6, 4, 4, 4, 4, 4, 4, 7}},
    };
    for (const Case& c : cases) {
        // Run for both player numbers, so the groups are seen to move by eight with the player.
        for (int32_t p = 0; p < 2; p++) {
            Begin(c.id, p);
            EXPECT_EQ(P->Speed, c.speed) << c.id;
            EXPECT_EQ(P->Hp, c.maxHp) << c.id;  // 9 at construction, limited at the stage start
            for (int32_t k = 0; k < 8; k++) {
                EXPECT_EQ(World->FreeCount(8 + 8 * p + k), c.sizes[k]) << c.id << " player " << p << " group " << k;
                // The other player's eight groups must have no room at all, since only one player
                // was begun.
                EXPECT_EQ(World->FreeCount(8 + 8 * (1 - p) + k), 0) << c.id << " player " << p;
            }
        }
    }
}

TEST_F(CharacterTest, ShotsPerVolleyRiseWithTheShotLevel)
{
    struct Case {
        int32_t id;
        int32_t counts[6];
    };
    // Six counts for levels 0 to 5. The count stops growing before the top level; from there on
    // the tests below see only images, damage and frames change.
    const Case cases[] = {{0, {2, 4, 4, 6, 6, 6}}, {2, {1, 3, 3, 5, 5, 5}}, {6, {1, 5, 7, 7, 7, 7}}};
    for (const Case& c : cases) {
        Begin(c.id);
        for (int32_t power = 0; power <= 5; power++)
            EXPECT_EQ(Volley(power).size(), size_t(c.counts[power])) << c.id << " power " << power;
    }
}

// Velocities: 14 px per frame straight on, at 20.6 and at 56.3 degrees, and straight up or down.
const int32_t S = 1792;

TEST_F(CharacterTest, KestraFansOutAndSwitchesToTheSidePictureAtLevelFour)
{
    Begin(0);
    // The straight pair uses groups 0 and 1, the shallow pair 2 and 3, the steep pair 4 and 5.
    // Each pair starts a little further back than the one before.
    const std::vector<TShot> level3 = {
        {0, I9, 100, 32, -8, S, 0, 0}, {1, I9, 100, 32, 4, S, 0, 0},
        {2, I8, 60, 28, -10, 1678, -629, 0}, {3, I8, 60, 28, 6, 1678, 629, 0},
        {4, I8, 60, 24, -12, 994, -1491, 0}, {5, I8, 60, 24, 8, 994, 1491, 0},
    };
    EXPECT_EQ(Volley(3), Sorted(level3));

    // Only the shallow pair changes here: template 11, damage 110 instead of 60, and frame 0 for
    // the upward shot and 1 for the downward one.
    const std::vector<TShot> level4 = {
        {0, I9, 100, 32, -8, S, 0, 0}, {1, I9, 100, 32, 4, S, 0, 0},
        {2, I11, 110, 28, -10, 1678, -629, 0}, {3, I11, 110, 28, 6, 1678, 629, 1},
        {4, I8, 60, 24, -12, 994, -1491, 0}, {5, I8, 60, 24, 8, 994, 1491, 0},
    };
    EXPECT_EQ(Volley(4), Sorted(level4));

    // The steep pair follows at level 5 and takes frames 2 and 3, so each of the four directions
    // has its own frame.
    const std::vector<TShot> level5 = {
        {0, I9, 100, 32, -8, S, 0, 0}, {1, I9, 100, 32, 4, S, 0, 0},
        {2, I11, 110, 28, -10, 1678, -629, 0}, {3, I11, 110, 28, 6, 1678, 629, 1},
        {4, I11, 110, 24, -12, 994, -1491, 2}, {5, I11, 110, 24, 8, 994, 1491, 3},
    };
    EXPECT_EQ(Volley(5), Sorted(level5));

    // Fired after level 5 to show that nothing is carried over: the steep pair is gone and the
    // straight shots are back to image 80 and damage 50.
    const std::vector<TShot> level1 = {
        {0, I8, 50, 32, -8, S, 0, 0}, {1, I8, 50, 32, 4, S, 0, 0},
        {2, I8, 60, 28, -10, 1678, -629, 0}, {3, I8, 60, 28, 6, 1678, 629, 0},
    };
    EXPECT_EQ(Volley(1), Sorted(level1));
}

TEST_F(CharacterTest, RulaFiresStraightWithStrongerShotsByLevel)
{
    Begin(2);
    // The middle shot is in group 4, with the inner pair in 2 and 3 and the outer pair in 0 and 1.
    // Every shot flies level, so a level changes only the number of shots, their image and their
    // damage.
    const std::vector<TShot> level1 = {
        {4, I9, 100, 32, -2, S, 0, 0}, {2, I8, 50, 24, -12, S, 0, 0}, {3, I8, 50, 24, 8, S, 0, 0},
    };
    EXPECT_EQ(Volley(1), Sorted(level1));

    // The outer pair keeps the image it has at level 3 but does 75 instead of 50, so the image
    // alone does not give the damage.
    const std::vector<TShot> level4 = {
        {4, I10, 150, 32, -2, S, 0, 0},
        {2, I9, 100, 24, -12, S, 0, 0}, {3, I9, 100, 24, 8, S, 0, 0},
        {0, I8, 75, 16, -22, S, 0, 0}, {1, I8, 75, 16, 18, S, 0, 0},
    };
    EXPECT_EQ(Volley(4), Sorted(level4));

    const std::vector<TShot> level5 = {
        {4, I10, 150, 32, -2, S, 0, 0},
        {2, I10, 125, 24, -12, S, 0, 0}, {3, I10, 125, 24, 8, S, 0, 0},
        {0, I9, 100, 16, -22, S, 0, 0}, {1, I9, 100, 16, 18, S, 0, 0},
    };
    EXPECT_EQ(Volley(5), Sorted(level5));

    // Level 3 already fires all five shots; levels 4 and 5 only strengthen them.
    const std::vector<TShot> level3 = {
        {4, I9, 100, 32, -2, S, 0, 0},
        {2, I9, 100, 24, -12, S, 0, 0}, {3, I9, 100, 24, 8, S, 0, 0},
        {0, I8, 50, 16, -22, S, 0, 0}, {1, I8, 50, 16, 18, S, 0, 0},
    };
    EXPECT_EQ(Volley(3), Sorted(level3));
}

TEST_F(CharacterTest, RulaHoldsTheWholeVolleyWhileSevenMainShotsFly)
{
    Begin(2);
    P->Power = 5;
    // Shoot is called with no world step between, so no shot moves away or ends and the total must
    // be exactly five per volley.
    for (int32_t v = 1; v <= 7; v++) {
        P->Shoot();
        EXPECT_EQ(Shots(BodyX, BodyY).size(), size_t(5 * v)) << v;
    }
    // Group 12 is the main shot's group 4 with seven slots. The side groups have eight, so they
    // still have a slot free when the eighth volley is refused.
    ASSERT_EQ(World->FreeCount(12), 0);
    P->Shoot();
    EXPECT_EQ(Shots(BodyX, BodyY).size(), 35u);

    // One main shot gone frees the next volley, side shots and all.
    for (int32_t i = 1; i < SentinelIndex; i++) {
        if (World->SlotUsed[i] && World->SlotGroup[i] == 12) {
            // Just one main shot is taken away, leaving 34. The next volley adds five, which makes
            // 39.
            World->ReleaseSprite(i);
            break;
        }
    }
    P->Shoot();
    EXPECT_EQ(Shots(BodyX, BodyY).size(), 35u - 1 + 5);
}

TEST_F(CharacterTest, FipFiresUpAndDownWithTheThirdSidePictureFromLevelThree)
{
    Begin(6);
    // Groups 5 and 6 fire straight up and straight down. They are the two shots that raise the
    // count from five to seven at this level.
    const std::vector<TShot> level2 = {
        {0, I8, 50, 32, 1, S, 0, 0},
        {1, I8, 50, 28, -6, 1678, -629, 0}, {2, I8, 50, 28, 10, 1678, 629, 0},
        {3, I8, 50, 24, -8, 994, -1491, 0}, {4, I8, 50, 24, 12, 994, 1491, 0},
        {5, I8, 60, 24, -8, 0, -S, 0}, {6, I8, 60, 24, 10, 0, S, 0},
    };
    EXPECT_EQ(Volley(2), Sorted(level2));

    // Two things change from level 2: the forward shot moves to template 9, and the vertical pair
    // takes template 20 with one frame for each direction.
    const std::vector<TShot> level3 = {
        {0, I9, 100, 32, 1, S, 0, 0},
        {1, I8, 50, 28, -6, 1678, -629, 0}, {2, I8, 50, 28, 10, 1678, 629, 0},
        {3, I8, 50, 24, -8, 994, -1491, 0}, {4, I8, 50, 24, 12, 994, 1491, 0},
        {5, I20, 110, 24, -8, 0, -S, 0}, {6, I20, 110, 24, 10, 0, S, 1},
    };
    EXPECT_EQ(Volley(3), Sorted(level3));

    // The four slanted shots now use template 11 with frames 0 to 3, while the vertical pair stays
    // as it was at level 3.
    const std::vector<TShot> level5 = {
        {0, I10, 150, 32, 1, S, 0, 0},
        {1, I11, 110, 28, -6, 1678, -629, 0}, {2, I11, 110, 28, 10, 1678, 629, 1},
        {3, I11, 110, 24, -8, 994, -1491, 2}, {4, I11, 110, 24, 12, 994, 1491, 3},
        {5, I20, 110, 24, -8, 0, -S, 0}, {6, I20, 110, 24, 10, 0, S, 1},
    };
    EXPECT_EQ(Volley(5), Sorted(level5));

    // Template 20 is template 11 with its own picture.
    TPlayerFip& fip = static_cast<TPlayerFip&>(*P);
    EXPECT_EQ(fip.Template20.Image, I20);
    EXPECT_EQ(fip.Template20.HitLeft, P->Template[11].HitLeft);
    EXPECT_EQ(fip.Template20.HitBottom, P->Template[11].HitBottom);
}

TEST_F(CharacterTest, SecondPlayerFiresIntoItsOwnGroups)
{
    // The second argument picks player number 1, so the groups in the list are counted from 16.
    Begin(0, 1);
    const std::vector<TShot> shots = Volley(1);
    ASSERT_EQ(shots.size(), 4u);
    // A shot fired into player 0's groups would fail here: group 8 would read as 8 - 16 = -8.
    for (const TShot& s : shots)
        EXPECT_TRUE(s.group >= 0 && s.group <= 3) << s;  // relative to group 16
    EXPECT_EQ(World->FreeCount(8), 0);  // player 1's groups stay unreserved
}

TEST_F(CharacterTest, FairyVolleysFollowTheLevel)
{
    Begin(0);
    // Two shots with a slight spread, about 5.6 degrees up and down, again at close to 14 px per
    // frame.
    const std::vector<TShot> kestra2 = {{6, I8, 50, 30, -6, 1783, -174, 0}, {7, I8, 50, 30, 2, 1783, 174, 0}};
    EXPECT_EQ(FairyVolley(2), Sorted(kestra2));
    const std::vector<TShot> kestra3 = {{6, I9, 100, 30, -6, 1783, -174, 0}, {7, I9, 100, 30, 2, 1783, 174, 0}};
    EXPECT_EQ(FairyVolley(3), Sorted(kestra3));

    Begin(2);
    // One entry per level. The steps come at levels 2 and 5, while the pair above changes at level
    // 3.
    const int32_t rulaImage[6] = {I8, I8, I9, I9, I9, I10};
    const int32_t rulaHp[6] = {50, 50, 100, 100, 100, 150};
    for (int32_t power = 0; power <= 5; power++) {
        const std::vector<TShot> one = {{7, rulaImage[power], rulaHp[power], 32, -2, S, 0, 0}};
        EXPECT_EQ(FairyVolley(power), one) << power;
    }
}

TEST_F(CharacterTest, FipFairyShotsDriftWithTheBodysAge)
{
    Begin(6);
    // Volleys three frames apart: (age mod 7) - 3 px per frame.
    const int32_t cases[][2] = {{0, -3}, {3, 0}, {6, 3}, {9, -1}, {12, 2}, {15, -2}, {7, -3}};
    for (const auto& c : cases) {
        Body().Age = c[0];
        // 1536 is 12 px per frame forward; only the sideways part depends on the age.
        const std::vector<TShot> one = {{7, I9, 100, 32, 1, 1536, c[1] * Px, 0}};
        EXPECT_EQ(FairyVolley(4), one) << "age " << c[0];
    }
    Body().Age = 0;
    EXPECT_EQ(FairyVolley(1)[0].image, I8);
    EXPECT_EQ(FairyVolley(2)[0].image, I9);
    EXPECT_EQ(FairyVolley(5)[0].image, I10);
}

TEST_F(CharacterTest, OnlyFipHasTheSmallHitBox)
{
    struct Case {
        int32_t dx, dy;  // px from the body's centre
        bool hitsBase, hitsFip;
    };
    // The base box reaches 5 px left, 7 up, 4 right, 4 down; Fip's 2 left, 3 up, 1 right, 2 down.
    const Case cases[] = {
        {0, 0, true, true}, {-4, 0, true, false}, {3, 0, true, false}, {0, -5, true, false},
        {0, 3, true, false}, {-1, -2, true, true}, {0, 1, true, true}, {6, 0, false, false},
    };
    for (int32_t id : {0, 2, 6}) {
        Begin(id);
        for (const Case& c : cases) {
            TSpriteData bullet;
            bullet.Behavior = &Still;
            bullet.Type = 0x8004;
            const int32_t b = World->CreateSprite(&bullet, 25, Body().X + c.dx * Px, Body().Y + c.dy * Px);
            ASSERT_GT(b, 0);
            // Searching from the first slot of group 25 to that of group 27 covers groups 25 and
            // 26, and the test bullet is in 25.
            const bool hit = World->FindHitInRange(World->FirstSlot[25], World->FirstSlot[27], P->MainSprite) > 0;
            EXPECT_EQ(hit, id == 6 ? c.hitsFip : c.hitsBase) << id << " (" << c.dx << "," << c.dy << ")";
            // The bullet has to go before the next row, or its hit would be counted for that one
            // too.
            World->ReleaseSprite(b);
        }
    }
}

TEST_F(CharacterTest, OnlyKestrasHurtStateClearsTheBullets)
{
    for (int32_t id : {0, 2, 6}) {
        Begin(id);
        TSpriteData bullet;
        bullet.Behavior = &Still;
        bullet.Type = 0x8004;
        const int32_t b = World->CreateSprite(&bullet, 25, 400 * Px, 50 * Px);
        ASSERT_GT(b, 0);
        P->State = 2;
        Body().Age = 10;
        // No key is held or pressed, so a cleared bullet can only come from the hurt state itself.
        TKeyBlock none = {};
        P->Update(none, none);
        EXPECT_EQ(World->SlotUsed[b] != 0, id != 0) << id;
    }
}

class CharacterImageTest : public TWorldDisplayTest {};

TEST_F(CharacterImageTest, SidePicturesAreTintedAndFollowedByTheirFlippedCopies)
{
    // The image names below have no folder, so they are looked up in the current one; this object
    // makes the test folder current.
    TCurrentFolder here(Folder.Path);
    ASSERT_TRUE(here.Entered);
    ASSERT_EQ(World->LoadImage("title.bmp", nullptr), 0);  // so the side pictures do not start at 0
    const TImageLoadInfo plain = {0, 0, 0};

    for (int32_t id : {0, 6}) {
        std::unique_ptr<TPlayerBase> p(MakeCharacter(id));
        p->LoadCharacterImages();
        const int32_t first = p->Template[11].Image;
        EXPECT_GT(first, 0) << id;
        // Must match the request made by LoadCharacterImages in every field. An equal request then
        // returns the number already given, which turns LoadImage into a way to look a picture up.
        const TImageLoadInfo flipped = {0x40, 0, int32_t(CharacterColor[id])};
        EXPECT_EQ(World->LoadImage("shot_w1.bmp", &flipped), first) << id;
        // Each side picture takes two numbers, itself and its flipped copy, so the second starts
        // at first + 2 and the third at first + 4.
        EXPECT_EQ(World->LoadImage("shot_w2.bmp", &flipped), first + 2) << id;
        if (id == 6) {
            EXPECT_EQ(World->LoadImage("shot_w3.bmp", &flipped), first + 4);
            EXPECT_EQ(static_cast<TPlayerFip&>(*p).Template20.Image, first + 4);
        }
        // An untinted request is a different picture.
        EXPECT_NE(World->LoadImage("shot_w1.bmp", &plain), first) << id;
    }

    const size_t loaded = World->ImageCache.size();
    TPlayerRula rula;
    rula.LoadCharacterImages();
    // Rula has no side pictures to load, so the cache must not grow.
    EXPECT_EQ(World->ImageCache.size(), loaded);
}

}  // namespace
