/*
 * Fires the volleys of character 0 and readies its images and shot groups. Shoot grows a fan from
 * two shots to six as Power rises, while FairyShoot sends two shots from the fairy's record
 * instead of the body's. Shoot takes groups 0 to 5 and FairyShoot 6 and 7, so the two volleys use
 * different groups. LoadCharacterImages has to fill template 11 before Shoot reaches level 4.
 */
#include "Playerkestra.h"

#include "Characters.h"
#include "Globals.h"

namespace {

const int8_t KestraId = 0;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t SideShot = 11;
const int32_t WeakSideHp = 60;
const int32_t Vy20 = 629;    // with 1678: 14 px per frame about 20.6 degrees off the horizontal
const int32_t Vx20 = 1678;
const int32_t Vy56 = 1491;   // with 994: about 56.3 degrees
const int32_t Vx56 = 994;
// 1783 and 174 again make about 14 px per frame, some 5.6 degrees off the horizontal.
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
    // Loaded second, so that its two pictures follow as frames 2 and 3; Shoot picks the frames by
    // these numbers.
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

    // A pair below its own upgrade, level 4 here and level 5 for the steeper one, borrows template
    // 8 with Hp 60; so level 3 fires six shots, four of them weakened.
    if (Power >= 1) {
        const bool side = Power >= 4;
        const TSpriteData& t = Template[side ? SideShot : T8];
        TSpriteData& upper = FireShot(t, ShotGroup(p, 2), body, 28, -10);
        TSpriteData& lower = FireShot(t, ShotGroup(p, 3), body, 28, 6);
        upper.VX = Vx20;
        upper.VY = -Vy20;
        lower.VX = Vx20;
        lower.VY = Vy20;
        if (side) {
            lower.Frame = 1;
        } else {
            upper.Hp = WeakSideHp;
            lower.Hp = WeakSideHp;
        }
    }

    if (Power >= 3) {
        const bool side = Power >= 5;
        const TSpriteData& t = Template[side ? SideShot : T8];
        TSpriteData& upper = FireShot(t, ShotGroup(p, 4), body, 24, -12);
        TSpriteData& lower = FireShot(t, ShotGroup(p, 5), body, 24, 8);
        upper.VX = Vx56;
        upper.VY = -Vy56;
        lower.VX = Vx56;
        lower.VY = Vy56;
        if (side) {
            upper.Frame = 2;
            lower.Frame = 3;
        } else {
            upper.Hp = WeakSideHp;
            lower.Hp = WeakSideHp;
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
    TSpriteData& upper = FireShot(t, ShotGroup(p, 6), fairy, 30, -6);
    upper.VX = FairyVx;
    upper.VY = -FairyVy;
    TSpriteData& lower = FireShot(t, ShotGroup(p, 7), fairy, 30, 2);
    lower.VX = FairyVx;
    lower.VY = FairyVy;
}
