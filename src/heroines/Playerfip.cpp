/*
 * Sets up this character's shot pictures and hit box and fires volleys that grow from one shot at
 * power 0 to five at power 1 and seven from power 2. The images must be loaded before OnSpawned,
 * which builds Template20 from template 11 around the picture already stored there. Shoot and
 * FairyShoot pick templates by Power and use separate shot groups.
 */
#include "heroines/Playerfip.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Shotvolley.h"

namespace {

const int8_t FipId = 6;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t T10 = 10;
const int32_t SideShot = 11;
const int32_t WeakSideHp = 60;
const int32_t Vx20 = 1678;  // 14 px per frame about 20.6 degrees off the horizontal
const int32_t Vy20 = 629;
const int32_t Vx56 = 994;  // about 56.3 degrees
const int32_t Vy56 = 1491;
// 14 * 128, the same speed as the slanted pairs, whose vectors are also about 1792 long.
const int32_t Vy90 = 1792;
const int32_t FairyVx = 1536;
const int32_t FairyFan = 7;

}  // namespace

TPlayerFip::TPlayerFip()
{
    CharacterId = FipId;
}

void TPlayerFip::LoadCharacterImages()
{
    Template[SideShot].Image = LoadSideShot("shot_w1.bmp", FipId);
    // The result is not kept: frames 2 and 3 count on from the first image of template 11, so this
    // file has to be loaded directly after shot_w1.
    LoadSideShot("shot_w2.bmp", FipId);
    Template20.Image = LoadSideShot("shot_w3.bmp", FipId);
}

void TPlayerFip::OnSpawned()
{
    if (!GameObj)
        return;
    // 3 x 5 px around the centre.
    TSpriteData& body = RecordAt(MainSprite);
    body.HitLeft = -2 * Px;
    body.HitTop = -3 * Px;
    body.HitRight = 1 * Px;
    body.HitBottom = 2 * Px;
    // Shoots like template 11 with a picture of its own.
    const int32_t image = Template20.Image;
    Template20 = Template[SideShot];
    Template20.Image = image;
}

void TPlayerFip::AllocShotGroups()
{
    AllocCharacterShotGroups(FipId, PlayerNo);
}

void TPlayerFip::Shoot()
{
    if (!GameObj)
        return;
    const int32_t p = PlayerNo;
    const TSpriteData& body = RecordAt(MainSprite);

    // Template 8 serves up to power 2, template 9 powers 3 and 4, and template 10 from power 5.
    FireShot(Template[Power < 3 ? T8 : Power < 5 ? T9
                                                 : T10],
        ShotGroup(p, 0), body, 32, 1);
    if (Power < 1)
        return;

    {
        const bool side = Power >= 4;
        const TSpriteData& t = Template[side ? SideShot : T8];
        const TShotPair pair = FirePair(t, p, 1, body, 28, -6, 10, Vx20, Vy20);
        if (side)
            pair.Lower.Frame = 1;
    }

    {
        const bool side = Power >= 5;
        const TSpriteData& t = Template[side ? SideShot : T8];
        const TShotPair pair = FirePair(t, p, 3, body, 24, -8, 12, Vx56, Vy56);
        if (side) {
            pair.Upper.Frame = 2;
            pair.Lower.Frame = 3;
        }
    }

    if (Power >= 2) {
        const bool side = Power >= 3;
        const TSpriteData& t = side ? Template20 : Template[T8];
        const TShotPair pair = FirePair(t, p, 5, body, 24, -8, 10, 0, Vy90);
        if (side) {
            pair.Lower.Frame = 1;
        } else {
            // Reached only at power 2, where the vertical pair still uses template 8 and is given
            // its own Hp.
            pair.Upper.Hp = WeakSideHp;
            pair.Lower.Hp = WeakSideHp;
        }
    }
}

void TPlayerFip::FairyShoot()
{
    if (!GameObj)
        return;
    const TSpriteData& t = Template[Power < 2 ? T8 : Power < 5 ? T9
                                                               : T10];
    TSpriteData& shot = FireShot(t, ShotGroup(PlayerNo, 7), RecordAt(FairySprite), 32, 1);
    shot.VX = FairyVx;
    // Successive volleys fan out with the body's age; the remainder keeps the dividend's sign.
    shot.VY = (RecordAt(MainSprite).Age % FairyFan - 3) * Px;
}
