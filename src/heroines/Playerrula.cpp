/*
 * Fires straight volleys that widen with Power: a centre shot, an inner pair from level 1 and an
 * outer pair from level 3, with the centre's shot group deciding when a volley may go.
 */
#include "heroines/Playerrula.h"

#include "shell/Globals.h"
#include "world/Shotvolley.h"

namespace {

const int8_t RulaId = 2;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t T10 = 10;
const int32_t MainGroup = 4;  // 12 + 8p: its size paces the volleys
const int32_t StrongInnerHp = 125;
const int32_t StrongOuterHp = 75;

}  // namespace

TPlayerRula::TPlayerRula()
{
    CharacterId = RulaId;
}

void TPlayerRula::AllocShotGroups()
{
    AllocCharacterShotGroups(RulaId, PlayerNo);
}

void TPlayerRula::Shoot()
{
    if (!GameObj)
        return;
    const int32_t p = PlayerNo;
    // With all main shots on screen the whole volley waits, side shots too.
    if (GameObj->FreeCount(ShotGroup(p, MainGroup)) <= 0)
        return;
    const TSpriteData& body = RecordAt(MainSprite);

    FireShot(Template[Power < 4 ? T9 : T10], ShotGroup(p, MainGroup), body, 32, -2);

    // The pairs sit evenly about the centre shot's y offset of -2: the inner at -12 and 8, the
    // outer at -22 and 18.
    if (Power >= 1) {
        const TSpriteData& t = Template[Power == 1 ? T8 : Power < 5 ? T9
                                                                    : T10];
        TSpriteData& upper = FireShot(t, ShotGroup(p, 2), body, 24, -12);
        TSpriteData& lower = FireShot(t, ShotGroup(p, 3), body, 24, 8);
        // Set on the fired records, not on the template, which the centre shot uses as well.
        if (Power >= 5) {
            upper.Hp = StrongInnerHp;
            lower.Hp = StrongInnerHp;
        }
    }

    if (Power >= 3) {
        // Stays one template behind the inner pair: T8 at Power 3 and 4, T9 at 5.
        const TSpriteData& t = Template[Power < 5 ? T8 : T9];
        TSpriteData& upper = FireShot(t, ShotGroup(p, 0), body, 16, -22);
        TSpriteData& lower = FireShot(t, ShotGroup(p, 1), body, 16, 18);
        if (Power == 4) {
            upper.Hp = StrongOuterHp;
            lower.Hp = StrongOuterHp;
        }
    }
}

void TPlayerRula::FairyShoot()
{
    if (!GameObj)
        return;
    const TSpriteData& t = Template[Power < 2 ? T8 : Power < 5 ? T9
                                                               : T10];
    FireShot(t, ShotGroup(PlayerNo, 7), RecordAt(FairySprite), 32, -2);
}
