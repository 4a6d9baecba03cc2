/*
 * Fires two parallel main shots, adds a slanted pair from power 1 and a steeper pair from power 3,
 * six shots in all. Power also picks the templates, and PlayerNo picks the shot groups. FairyShoot
 * sends a narrow pair of its own from the fairy's position.
 */
#include "heroines/Playerkestra.h"

#include "shell/Globals.h"
#include "world/Shotvolley.h"

namespace {

const int8_t KestraId = 0;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t SideShot = 11;
const int32_t WeakSideHp = 60;
const int32_t Vy20 = 629;  // with 1678: 14 px per frame about 20.6 degrees off the horizontal
const int32_t Vx20 = 1678;
const int32_t Vy56 = 1491;  // with 994: about 56.3 degrees
const int32_t Vx56 = 994;
// With 174 this is again about 14 px per frame, some 5.6 degrees off the horizontal.
const int32_t FairyVx = 1783;
const int32_t FairyVy = 174;

}  // namespace

TPlayerKestra::TPlayerKestra()
{
    CharacterId = KestraId;
}

void TPlayerKestra::LoadCharacterImages()
{
    // Frames 0..3 of template 11: shot_w1, shot_w1 flipped, shot_w2, shot_w2 flipped.
    Template[SideShot].Image = LoadSideShot("shot_w1.bmp", KestraId);
    // Has to follow shot_w1 directly, since frames 2 and 3 are reached by counting on from its
    // image.
    LoadSideShot("shot_w2.bmp", KestraId);
}

void TPlayerKestra::AllocShotGroups()
{
    AllocCharacterShotGroups(KestraId, PlayerNo);
}

void TPlayerKestra::Shoot()
{
    if (!GameObj)
        return;
    const int32_t p = PlayerNo;
    const TSpriteData& body = RecordAt(MainSprite);

    const TSpriteData& main = Template[Power < 2 ? T8 : T9];
    FireShot(main, ShotGroup(p, 0), body, 32, -8);
    FireShot(main, ShotGroup(p, 1), body, 32, 4);

    if (Power >= 1) {
        // At powers 1 to 3 the pair uses template 8 with Hp 60; from power 4 it uses the side
        // shot, keeps that template's Hp and takes frame 1 for the lower shot.
        const bool side = Power >= 4;
        const TSpriteData& t = Template[side ? SideShot : T8];
        const TShotPair pair = FirePair(t, p, 2, body, 28, -10, 6, Vx20, Vy20);
        if (side) {
            pair.Lower.Frame = 1;
        } else {
            pair.Upper.Hp = WeakSideHp;
            pair.Lower.Hp = WeakSideHp;
        }
    }

    if (Power >= 3) {
        // The same change for the steep pair comes at power 5, with frames 2 and 3.
        const bool side = Power >= 5;
        const TSpriteData& t = Template[side ? SideShot : T8];
        const TShotPair pair = FirePair(t, p, 4, body, 24, -12, 8, Vx56, Vy56);
        if (side) {
            pair.Upper.Frame = 2;
            pair.Lower.Frame = 3;
        } else {
            pair.Upper.Hp = WeakSideHp;
            pair.Lower.Hp = WeakSideHp;
        }
    }
}

void TPlayerKestra::FairyShoot()
{
    if (!GameObj)
        return;
    const int32_t p = PlayerNo;
    const TSpriteData& fairy = RecordAt(FairySprite);
    const TSpriteData& t = Template[Power < 3 ? T8 : T9];
    FirePair(t, p, 6, fairy, 30, -6, 2, FairyVx, FairyVy);
}
