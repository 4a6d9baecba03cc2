/*
 * Checks the player with character id 4 by driving it directly and comparing exact sprite state.
 * The fixture starts a player with Begin, puts enemies or bullets beside the body, then either
 * calls one method such as Shoot or Ring->Move or runs whole frames with Frame. Control in the
 * longest test runs from aura contact to a filling gauge, to the burst, and back to normal. Ages,
 * power and gauge are often written by hand just before a call, because parity and thresholds
 * decide the result. The last test needs image files, so it uses another fixture.
 */
#include "heroines/Playerpeline.h"

#include "shell/Soundslot.h"
#include "support/Currentfolder.h"
#include "support/Shooterworld.h"
#include "support/Worlddisplay.h"
#include "world/Spritegroup.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sprite groups of the first player. The second player's are 8 higher, as Ring() and the gauge
// check show, so tests that count by these constants must run as player 0.
const int32_t MainGroup = 8;
const int32_t RingGroup = 9;
const int32_t FairyGroup = 15;
const int32_t SparkGroup = 24;

class PelineTest : public TShooterWorldTest {
protected:
    // The cast is unchecked, so it holds only once Begin(4) has made P this character.
    TPlayerPeline& Pe() { return static_cast<TPlayerPeline&>(*P); }
    TSpriteData& Aura() { return World->Sprites[Pe().AuraSprite]; }

    // Places a copy of the spawned ring template directly, without going through Shoot, so the
    // volley pacing does not matter. Coordinates are in pixels. An index of 0 or less counts as a
    // failed creation.
    int32_t Ring(int32_t x, int32_t y)
    {
        const int32_t i = World->CreateSprite(&Pe().Template20, RingGroup + 8 * P->PlayerNo, x * Px, y * Px);
        EXPECT_GT(i, 0);
        return i;
    }

    // Something at body + (dx, dy) px that touches the aura but not the body.
    int32_t Near(int32_t type, int32_t dx, int32_t dy, TSpriteBase* behavior = nullptr)
    {
        // Bit 0x2 picks both the group and the default behavior, so 0x4, 0x10 and 0x1 all go to
        // the bullet group. The cast on &Enemy gives the two branches a common pointer type,
        // without which the conditional would not compile.
        const int32_t group = type & 0x2 ? 2 : BulletGroup;
        return Put(group, behavior ? behavior : (type & 0x2 ? static_cast<TSpriteBase*>(&Enemy) : &Still), type,
                   BodyX + dx, BodyY + dy, 2);
    }

    // A second object of the same class as Still. Only its address differs, and that is enough for
    // the burst to tell a revenge bullet from an ordinary one.
    TStill Revenge;
};

TEST_F(PelineTest, SpawnSetsUpTheRingTheAuraTheBurstRingAndTheGuardGauge)
{
    for (int32_t p = 0; p < 2; p++) {
        Begin(4, p);
        const TSpriteData& ring = Pe().Template20;
        EXPECT_EQ(ring.Behavior, static_cast<TSpriteBase*>(Pe().Ring));
        EXPECT_EQ(ring.DrawMode, 4);
        EXPECT_EQ(ring.HitMask, 0x102);
        EXPECT_EQ(ring.VX, 1920);
        EXPECT_EQ(ring.Hp, 300);
        EXPECT_EQ(ring.HitTop, -6144);
        EXPECT_EQ(ring.HitBottom, 6016);

        EXPECT_EQ(World->SlotGroup[Pe().AuraSprite], 7);
        EXPECT_EQ(Aura().DrawMode, 1);
        EXPECT_EQ(Aura().HitMask, 0x16);
        const TSpriteData& burst = World->Sprites[Pe().BurstRingSprite];
        EXPECT_EQ(World->SlotGroup[Pe().BurstRingSprite], 6);
        EXPECT_EQ(burst.DrawMode, 1);
        // These two must stop the test on failure, since the image number indexes PolyLines just
        // below.
        ASSERT_GE(burst.Image, 0);
        ASSERT_LT(burst.Image, int32_t(World->PolyLines.size()));
        const TPolyLine& line = World->PolyLines[size_t(burst.Image)];
        // Twenty segments need 21 points because the last one repeats the first to close the
        // circle.
        EXPECT_EQ(line.Count, 21);
        EXPECT_EQ(line.Color, CharacterColor[4]);
        EXPECT_EQ(line.EdgeColor, 0u);
        EXPECT_EQ(line.Width, 5);

        const int32_t gaugeGroup = 10 + 8 * p;
        EXPECT_EQ(World->SlotGroup[Pe().GuardBarSprite], gaugeGroup);
        const TSpriteData& bar = World->Sprites[Pe().GuardBarSprite];
        EXPECT_EQ(bar.X, 13 * Px);
        EXPECT_EQ(bar.Y, (35 + 313 * p) * Px);
        EXPECT_EQ(bar.DrawMode, 13);
        EXPECT_EQ(bar.Work2, CharacterColor565[4]);
        EXPECT_EQ(bar.Param, 200);
        EXPECT_EQ(Count(gaugeGroup), 2);
        // The group's other sprite sits at x 63, the middle of a full bar: the bar starts at 13
        // and is 100 px wide when full, so 13 + 100 / 2 = 63.
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->SlotGroup[i] == gaugeGroup && i != Pe().GuardBarSprite) {
                EXPECT_EQ(World->Sprites[i].X, 63 * Px);
                EXPECT_EQ(World->Sprites[i].Y, (35 + 313 * p) * Px);
            }
        }
    }
}

// The ring's Hp is also its damage, and each hit costs it 50. The first enemy loses 300, the
// second 250, and the ring is left with 200. Enemies are met in index order, not creation order,
// hence the min and max.
TEST_F(PelineTest, RingPiercesAndWeakensWithEveryHit)
{
    Begin(4);
    const int32_t a = Near(0x2, 100, -20);
    const int32_t b = Near(0x2, 100, 20);
    const int32_t r = Ring(BodyX + 100, BodyY);
    Pe().Ring->Move(r);
    const int32_t first = std::min(a, b);
    const int32_t second = std::max(a, b);
    EXPECT_EQ(World->Sprites[first].Hp, 100000 - 300);
    EXPECT_EQ(World->Sprites[second].Hp, 100000 - 250);
    EXPECT_EQ(World->Sprites[r].Hp, 200);
    EXPECT_EQ(World->Sprites[r].Param, 85);  // 200/300 of 128
}

TEST_F(PelineTest, RingHitsEverySecondFrameAndIsGoneAfterTheSixthHit)
{
    Begin(4, 1);
    const int32_t e = Near(0x2, 100, 0);
    const int32_t r = Ring(BodyX + 100, BodyY);
    // Running totals, not single hits: 300, then 250, 200, 150, 100 and 50 more. The sixth hit
    // brings the ring to Hp 0 and frees its slot.
    const int32_t dealt[6] = {300, 550, 750, 900, 1000, 1050};
    for (int32_t age = 0; age <= 10; age++) {
        World->Sprites[r].Age = age;
        // Cleared before each call to prove that Move itself sets the current player, here the
        // second one.
        CurrentPlayer = nullptr;
        Pe().Ring->Move(r);
        EXPECT_EQ(CurrentPlayer, P.get());
        // Hits land on even ages, so ages 0 and 1 both give 1 hit and age 10 gives 6.
        const int32_t hits = age / 2 + 1;
        EXPECT_EQ(100000 - World->Sprites[e].Hp, dealt[hits - 1]) << age;
        EXPECT_EQ(World->SlotUsed[r] != 0, hits < 6) << age;
        if (age == 8) {
            // Hp 50: drawn at a sixth of its size, its box a sixth of its height.
            const TSpriteData& ring = World->Sprites[r];
            // 50 * 128 / 300 is 21.3, cut to 21. The box's top and bottom are checked as ranges to
            // allow for rounding, while its left and right must be exact.
            EXPECT_EQ(ring.Param, 21);
            EXPECT_GE(ring.HitTop, -8 * Px);
            EXPECT_LE(ring.HitTop, -7 * Px);
            EXPECT_GE(ring.HitBottom, 7 * Px);
            EXPECT_LE(ring.HitBottom, 8 * Px);
            EXPECT_EQ(ring.HitLeft, -1536);
            EXPECT_EQ(ring.HitRight, 1408);
        }
    }
}

TEST_F(PelineTest, RingOffTheFrameIsReleasedOnAnyFrame)
{
    Begin(4);
    const int32_t r = Ring(530, 100);
    // An odd age is not a hitting frame, so this shows that the off-frame check does not wait for
    // one.
    World->Sprites[r].Age = 1;
    Pe().Ring->Move(r);
    EXPECT_FALSE(World->SlotUsed[r]);
}

TEST_F(PelineTest, ARingEveryFourthVolleyPacedByTheLevel)
{
    struct Case {
        // Power caps the rings in flight: none at 0, one at 1 and 2, two at 3, three from 4 up. At
        // power 3 the twelfth volley is therefore skipped, while at 4 it adds a third ring. The
        // main shot's image changes at powers 2 and 5.
        int32_t power;
        int32_t rings[12];  // rings in flight after volleys 1..12, none of them gone
        int32_t mainImage;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 80},
        {1, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 80},
        {2, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 90},
        {3, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2}, 90},
        {4, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}, 90},
        {5, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}, 100},
    };
    for (const Case& c : cases) {
        Begin(4);
        for (int32_t k = 0; k < 3; k++)
            P->Template[8 + k].Image = 80 + 10 * k;
        P->Power = c.power;
        for (int32_t v = 0; v < 12; v++) {
            // Clears the previous main shot so the count below covers this volley alone. Rings are
            // kept, since their number in flight is what is being tested.
            ReleaseGroup(MainGroup);
            P->Shoot();
            EXPECT_EQ(Count(RingGroup), c.rings[v]) << c.power << " volley " << v + 1;
            ASSERT_EQ(Count(MainGroup), 1);
        }
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (World->SlotUsed[i] && World->SlotGroup[i] == MainGroup) {
                EXPECT_EQ(World->Sprites[i].Image, c.mainImage) << c.power;
                EXPECT_EQ(World->Sprites[i].X, (BodyX + 32) * Px);
                EXPECT_EQ(World->Sprites[i].Y, (BodyY - 2) * Px);
            }
            // Only Shoot is called, so no frame moves the rings and even the oldest is still at
            // its starting point.
            if (World->SlotUsed[i] && World->SlotGroup[i] == RingGroup) {
                EXPECT_EQ(World->Sprites[i].X, (BodyX + 32) * Px);
                EXPECT_EQ(World->Sprites[i].Y, (BodyY - 2) * Px);
            }
        }
    }

    // Level one: with the ring gone the next fourth volley fires again.
    Begin(4);
    P->Power = 1;
    // Volley 4 fires and volley 8 is blocked by the ring still in flight. A blocked volley is not
    // made up later: after the release, 9 to 11 stay empty and 12 fires.
    for (int32_t v = 0; v < 8; v++)
        P->Shoot();
    ASSERT_EQ(Count(RingGroup), 1);
    ReleaseGroup(RingGroup);
    for (int32_t v = 0; v < 3; v++)
        P->Shoot();
    EXPECT_EQ(Count(RingGroup), 0);
    P->Shoot();
    EXPECT_EQ(Count(RingGroup), 1);
}

TEST_F(PelineTest, FairyShotsDriftWithTheBodysAge)
{
    Begin(4);
    for (int32_t k = 0; k < 3; k++)
        P->Template[8 + k].Image = 80 + 10 * k;
    // Body age, expected vertical speed in pixels, power. The speeds fit age % 7 - 3: age 9 gives
    // 2 - 3 = -1, and age 13 gives 6 - 3 = 3.
    const int32_t cases[][3] = {{0, -3, 4}, {3, 0, 4}, {6, 3, 1}, {9, -1, 5}, {13, 3, 2}};
    const int32_t image[6] = {80, 80, 90, 90, 90, 100};
    for (const auto& c : cases) {
        ReleaseGroup(FairyGroup);
        Body().Age = c[0];
        P->Power = c[2];
        P->FairyShoot();
        ASSERT_EQ(Count(FairyGroup), 1);
        for (int32_t i = 1; i < SentinelIndex; i++) {
            if (!World->SlotUsed[i] || World->SlotGroup[i] != FairyGroup)
                continue;
            const TSpriteData& s = World->Sprites[i];
            EXPECT_EQ(s.VX, 1536);
            EXPECT_EQ(s.VY, c[1] * Px) << "age " << c[0];
            EXPECT_EQ(s.Image, image[c[2]]);
            EXPECT_EQ(s.X, (FairyX + 32) * Px);
            EXPECT_EQ(s.Y, (FairyY - 2) * Px);
        }
    }
}

TEST_F(PelineTest, WhatTouchesTheAuraFillsTheGauge)
{
    struct Case {
        // Gains add up over everything touched: 16 for 0x2, 32 for 0x4 and 80 for 0x10 make 128
        // together. Two of the same kind count twice.
        int32_t types[3];  // 0 for none
        uint8_t state;
        int32_t gain;
    };
    const Case cases[] = {
        {{0x2, 0, 0}, 0, 16},
        {{0x4, 0, 0}, 0, 32},
        {{0x10, 0, 0}, 0, 80},
        {{0x2, 0x4, 0x10}, 0, 128},
        {{0x4, 0x4, 0}, 0, 64},
        {{0x4, 0x2, 0}, 2, 0},  // hurt: no guard
        {{0x1, 0, 0}, 0, 0},    // not something the aura looks for
    };
    for (const Case& c : cases) {
        Begin(4);
        int32_t dy = -20;
        int32_t touched = 0;
        for (int32_t t : c.types) {
            if (t != 0) {
                Near(t, 18, dy);
                dy += 10;
                // 0x16 is 0x2, 0x4 and 0x10 combined, the aura's own hit mask, so type 0x1 is
                // placed but expected to give neither gauge nor spark.
                touched += (t & 0x16) != 0;
            }
        }
        P->State = c.state;
        Frame();
        EXPECT_EQ(Pe().GuardGauge, c.gain) << c.types[0] << " " << c.types[1] << " state " << int(c.state);
        // Sparks fly off toward what it touched on frames of even age.
        EXPECT_EQ(Count(SparkGroup), c.state == 0 ? touched : 0) << c.types[0];
    }

    // No spark on a frame of odd age.
    Begin(4);
    Near(0x4, 18, 0);
    // Age is set by hand so the parity is known. The gauge still gains its 32 here, so only the
    // spark depends on even age.
    Aura().Age = 1;
    Frame();
    EXPECT_EQ(Pe().GuardGauge, 32);
    EXPECT_EQ(Count(SparkGroup), 0);
    Aura().Age = 2;
    Frame();
    ASSERT_EQ(Count(SparkGroup), 1);
    for (int32_t i = 1; i < SentinelIndex; i++) {
        if (!World->SlotUsed[i] || World->SlotGroup[i] != SparkGroup)
            continue;
        const TSpriteData& s = World->Sprites[i];
        EXPECT_EQ(s.X, (BodyX + 16) * Px);  // 16 px toward the bullet straight to the right
        EXPECT_EQ(s.Y, BodyY * Px);
        EXPECT_GE(s.VX, 8 * 128 - 128);
        EXPECT_LT(s.VX, 8 * 128 + 128);
        EXPECT_GE(s.VY, -128);
        EXPECT_LT(s.VY, 128);
        EXPECT_EQ(s.Work4, -10);
    }
}

TEST_F(PelineTest, ABulletHeldInTheAuraStartsTheBurstOnTheTwoHundredAndFirstFrame)
{
    Begin(4);
    ASSERT_TRUE(P->CharacterId == 4);
    Sound->LoadResource(CrystalHitSound, "onegai");
    // Marks &Revenge as the behavior of revenge bullets. The held bullet starts with &Still and so
    // counts as ordinary until its pointer is changed below.
    TplShotKM.Behavior = &Revenge;
    const int32_t bullet = Near(0x4, 18, 0);
    const int32_t cx = BodyX, cy = BodyY;

    // The gauge must go above 6400, not just reach it. Frame 200 ends at exactly 200 * 32 = 6400
    // with no burst, and the next contact starts it.
    for (int32_t f = 1; f <= 200; f++) {
        Frame();
        ASSERT_EQ(Pe().GuardGauge, 32 * f);
        ASSERT_EQ(Pe().BurstTimer, 0);
        if (f == 10) {
            EXPECT_EQ(Plays(CrystalHitSound), 2);  // every fifth frame
        }
    }
    // The bar shows the gauge as it was before this frame: 199 * 32 = 6368, which is 99.5 percent
    // and is cut to 99.
    EXPECT_EQ(World->Sprites[Pe().GuardBarSprite].HitRight, 99 * Px);  // shown a frame late
    EXPECT_EQ(Body().HitMask, 0x9e);

    Frame();  // 201
    EXPECT_EQ(World->Sprites[Pe().GuardBarSprite].HitRight, 100 * Px);
    EXPECT_EQ(Pe().GuardGauge, 0);
    // The timer loses one per frame, from 99 on frame 201 to 0 on frame 300. The frame numbers
    // below all count from this start.
    EXPECT_EQ(Pe().BurstTimer, 99);
    EXPECT_EQ(Plays(19), 1);
    // The normal mask 0x9e contains the bullet bit 0x4 and this one does not, which fits bullets
    // at the body doing no harm during the burst.
    EXPECT_EQ(Body().HitMask, 0x4000);
    EXPECT_EQ(P->Eyes, 3);
    EXPECT_EQ(Aura().Hp, 470);
    EXPECT_EQ(Aura().DrawMode, 8);
    EXPECT_EQ(Aura().Param, 256);
    EXPECT_EQ(World->Sprites[Pe().BurstRingSprite].DrawMode, 11);

    // During the burst an ordinary bullet adds 21 and a revenge bullet 32.
    Frame();  // 202
    EXPECT_EQ(Pe().GuardGauge, 21);
    EXPECT_EQ(Aura().DrawMode, 4);
    const int32_t line = World->Sprites[Pe().BurstRingSprite].Image;
    // Frame 201 is step 0 of the growing ring and this is step 1: 520 / 38 is 13.7, cut to 13.
    // Step 38 on frame 239 reaches the full 520. Points 0, 5 and 10 lie right, below and left of
    // the center.
    const int32_t r1 = 13;  // 1/38 of 520 px
    EXPECT_EQ(World->GetPolyLinePoint(line, 0).x, cx + r1);
    EXPECT_EQ(World->GetPolyLinePoint(line, 0).y, cy);
    EXPECT_EQ(World->GetPolyLinePoint(line, 10).x, cx - r1);
    EXPECT_EQ(World->GetPolyLinePoint(line, 5).y, cy + r1);
    EXPECT_EQ(World->GetPolyLinePoint(line, 20).x, cx + r1);
    World->Sprites[bullet].Behavior = &Revenge;
    Frame();  // 203
    EXPECT_EQ(Pe().GuardGauge, 21 + 32);
    World->ReleaseSprite(bullet);

    // Bullets that reach the body are erased, one a frame, and do no harm.
    const int32_t hp = P->Hp;
    const int32_t onBody[2] = {Near(0x4, 0, 0), Near(0x4, 1, 1)};
    Frame();  // 204
    // Either bullet may go first; only the rate of one per frame is fixed.
    EXPECT_EQ(int(World->SlotUsed[onBody[0]]) + int(World->SlotUsed[onBody[1]]), 1);
    Frame();  // 205
    EXPECT_FALSE(World->SlotUsed[onBody[0]] || World->SlotUsed[onBody[1]]);
    EXPECT_EQ(P->Hp, hp);

    for (int32_t f = 206; f <= 239; f++)
        Frame();
    EXPECT_EQ(World->Sprites[Pe().BurstRingSprite].DrawMode, 11);
    EXPECT_EQ(World->GetPolyLinePoint(line, 0).x, cx + 520);
    Frame();  // 240: the ring is gone after 39 frames
    EXPECT_EQ(World->Sprites[Pe().BurstRingSprite].DrawMode, 1);

    for (int32_t f = 241; f <= 299; f++)
        Frame();
    EXPECT_EQ(Body().HitMask, 0x4000);
    Frame();  // 300: the last burst frame
    EXPECT_EQ(Pe().BurstTimer, 0);
    EXPECT_EQ(Body().HitMask, 0x9e);
    EXPECT_EQ(Aura().DrawMode, 1);
    // The eyes outlast the burst by 20 frames, so they are still changed on frame 319.
    for (int32_t f = 301; f <= 319; f++)
        Frame();
    EXPECT_EQ(P->Eyes, 3);
    Frame();  // 320
    EXPECT_EQ(P->Eyes, 0);
    EXPECT_EQ(Plays(19), 1);
}

TEST_F(PelineTest, DuringTheBurstTheAuraHitsEnemiesOnFramesOfEvenAge)
{
    Begin(4);
    const int32_t e = Near(0x2, 18, 0);
    P->Power = 3;
    // Exactly at the limit, so the enemy's 16 is enough to pass it. The frame that starts the
    // burst does no damage yet.
    Pe().GuardGauge = 6400;
    Frame();  // +16 starts the burst
    ASSERT_EQ(Pe().BurstTimer, 99);
    EXPECT_EQ(World->Sprites[e].Hp, 100000);
    // 40 per power level on top of the aura's base of 470, so 590 here.
    const int32_t damage = 3 * 40 + 470;

    Aura().Age = 2;
    Frame();
    EXPECT_EQ(World->Sprites[e].Hp, 100000 - damage);
    // A frame that deals damage adds just 1 to the gauge, which was emptied when the burst began.
    // The odd frame after it deals none and adds the usual 16, making 17.
    EXPECT_EQ(Pe().GuardGauge, 1);
    Aura().Age = 3;
    Frame();
    EXPECT_EQ(World->Sprites[e].Hp, 100000 - damage);
    EXPECT_EQ(Pe().GuardGauge, 1 + 16);
}

TEST_F(PelineTest, BurstSoundIsTheVoiceOnlyWhenUnlocked)
{
    struct Case {
        const char* locale;
        int32_t highestStage;
        int32_t sound;
    };
    // With the Japanese locale the highest stage decides, and 7 is enough for sound 19. With the
    // English one even stage 1 gives 19.
    const Case cases[] = {{"ja_JP.UTF-8", 6, 10}, {"ja_JP.UTF-8", 7, 19}, {"en_US.UTF-8", 1, 19}};
    for (const Case& c : cases) {
        // Language, score and a fresh sound object must be in place before Begin, since the sound
        // is already chosen when Begin returns.
        SetLanguage(c.locale);
        Score.HighestStage = c.highestStage;
        FreshSound();
        Sound->LoadResource(10, "onegai");  // stands in for the laser sound
        Begin(4);
        EXPECT_EQ(Pe().BurstSound, c.sound) << c.locale;
        EXPECT_EQ(Sound->Buffer[19] != nullptr, c.sound == 19) << c.locale;
        // Must come after the buffer check, which tells whether Begin itself loaded slot 19.
        // Loading it earlier would hide that.
        Sound->LoadResource(19, "Ahya");
        Near(0x4, 18, 0);
        Pe().GuardGauge = 6400;
        const int before10 = Plays(10), before19 = Plays(19);
        Frame();
        EXPECT_EQ(Plays(10) - before10, c.sound == 10 ? 1 : 0) << c.locale;
        EXPECT_EQ(Plays(19) - before19, c.sound == 19 ? 1 : 0) << c.locale;
    }
}

class PelineImageTest : public TWorldDisplayTest {};

TEST_F(PelineImageTest, LoadsTheRingTheTintedAuraAndTheGaugeFrame)
{
    TCurrentFolder here(Folder.Path);
    ASSERT_TRUE(here.Entered);
    const TImageLoadInfo plain = {0, 0, 0};
    const TImageLoadInfo tinted = {0, 0, int32_t(CharacterColor[4])};
    // Takes image number 0, so a template image still at 0 cannot match one of the numbers below
    // by accident.
    ASSERT_EQ(World->LoadImage("title.bmp", nullptr), 0);
    TPlayerPeline p;
    p.LoadCharacterImages();
    // Loading the same file with the same settings again gives back the existing number, which is
    // how these lines identify what the player loaded. The tint counts as a setting, so the
    // untinted particle at the end must get a different number.
    EXPECT_EQ(World->LoadImage("Shot_Ring.bmp", &plain), p.Template20.Image);
    EXPECT_EQ(World->LoadImage("particle_l.bmp", &tinted), p.Template21.Image);
    EXPECT_EQ(World->LoadImage("gaugePeli.bmp", &plain), p.Template23.Image);
    EXPECT_NE(World->LoadImage("particle_l.bmp", &plain), p.Template21.Image);
}

}  // namespace
