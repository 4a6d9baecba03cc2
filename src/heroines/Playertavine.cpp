#include "heroines/Playertavine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/Locale.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Mymath.h"
#include "world/Enemybase.h"
#include "world/Playerbase.h"
#include "world/Shotvolley.h"
#include "world/Spritegroup.h"

namespace {

const int8_t TavineId = 1;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t T10 = 10;
const int32_t MainGroup = 0;
const int32_t UpperGroup = 1;
const int32_t LowerGroup = 2;
const int32_t FairyGroup = 7;
const int32_t FairyGroupSize = 9;
const int32_t HunterSpeed = 900;
const int32_t HunterHp = 75;
const int32_t FanSpeed = 10 * 128;
const int32_t FanSize[6] = {1, 1, 3, 5, 6, 8};
const int32_t LastClearedStage = 6;
const int32_t VoiceSlot = 20;
const uint8_t Disguise = 2;
const int32_t GaugeFull = 256;
const int32_t FindsEnemies = 0x2;
const int32_t TargetFirstGroup = 2;
const int32_t StraightFrames = 2;
const int32_t Steering = 10;  // the velocity closes a tenth of the gap each frame

bool TwoPlayerGame()
{
    return GameObj && GameObj->PlayerCount == 2 && Players[0] && Players[1];
}

// The nearest enemy of groups 2..4 by |dx| + |dy|; the first wins a tie.
int32_t NearestEnemy(const TSpriteData& from)
{
    const int32_t first = std::max(GameObj->FirstSlot[TargetFirstGroup], 1);
    const int32_t end = std::min(GameObj->FirstSlot[EnemyEndGroup], SentinelIndex);
    int32_t best = 0;
    int64_t bestDistance = 0;
    for (int32_t i = first; i < end; i++) {
        const TSpriteData& e = GameObj->Sprites[i];
        if (!(e.Type & FindsEnemies))
            continue;
        const int64_t d = std::llabs(int64_t(e.X) - from.X) + std::llabs(int64_t(e.Y) - from.Y);
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

bool VoicesUnlocked()
{
    const int32_t stage = HiScore ? HiScore->HighestStage : 1;
    return !(UserDefaultLangID() == LangJapanese && stage <= LastClearedStage);
}

void TPSHunter::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    if (TPlayerBase* owner = PlayerOf(PlayerNo))
        CurrentPlayer = owner;
    TSpriteData& h = *self;

    if (h.Age > StraightFrames) {
        if (h.Work4 == 0)
            h.Work4 = NearestEnemy(h);
        if (h.Work4 > 0) {
            const TSpriteData* target = Record(h.Work4);
            if (target && (target->Type & FindsEnemies)) {
                const TMyPoint n = MyMath.Normalize(WrapSub(target->X, h.X), WrapSub(target->Y, h.Y));
                h.VX = WrapAdd(h.VX, n.x - h.VX / Steering);
                h.VY = WrapAdd(h.VY, n.y - h.VY / Steering);
            } else {
                // Lost: straight on at exactly 10 px per frame, and a new search next frame.
                h.Work4 = 0;
                const TMyPoint n = MyMath.Normalize(h.VX, h.VY);
                h.VX = n.x * Steering;
                h.VY = n.y * Steering;
            }
        }
    }

    const int32_t e =
        GameObj->FindHitInRange(GameObj->FirstSlot[EnemyFirstGroup], GameObj->FirstSlot[EnemyEndGroup], index);
    if (e > 0) {
        if (TEnemyBase* enemy = dynamic_cast<TEnemyBase*>(GameObj->Sprites[e].Behavior))
            enemy->OnHit(e, index);
        GameObj->ReleaseSprite(index);
        return;
    }

    // A hunter on a chase may leave the frame and come back.
    if (h.Age > StraightFrames && h.Work4 == 0 && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

TPlayerTavine::TPlayerTavine()
{
    CharacterId = TavineId;
    Hunter = new TPSHunter;
}

TPlayerTavine::~TPlayerTavine()
{
    delete Hunter;
}

void TPlayerTavine::SetPlayerNo(int32_t n)
{
    TPlayerBase::SetPlayerNo(n);
    Hunter->PlayerNo = n;
}

void TPlayerTavine::LoadCharacterImages()
{
    if (!GameObj)
        return;
    const TImageLoadInfo plain = {0, 0, 0};
    Template20.Image = GameObj->LoadImage("shot_hu.bmp", &plain);
    // Only her gauge fills in a two-player game, and the base loads its frame only for one player.
    if (TwoPlayerGame())
        Template[GaugeTemplate].Image = GameObj->LoadImage(std::string("gauge_") + FairyName[TavineId] + ".bmp", &plain);
}

void TPlayerTavine::OnSpawned()
{
    VoiceOn = VoicesUnlocked() ? 1 : 0;
    // A slot loaded at an earlier stage refuses the second load, which is harmless.
    if (VoiceOn && DSound)
        DSound->LoadResource(VoiceSlot, "onegai");

    TSpriteData& t = Template20;
    t.Behavior = Hunter;
    t.HitMask = 0x182;
    SetHitBox(t, -10, -10, 9, 9, Px);
    t.VX = HunterSpeed;
    t.VY = HunterSpeed;
    t.Hp = HunterHp;
}

void TPlayerTavine::AllocShotGroups()
{
    AllocCharacterShotGroups(TavineId, PlayerNo);
}

void TPlayerTavine::Shoot()
{
    if (!GameObj)
        return;
    const int32_t p = PlayerNo;
    const TSpriteData& body = RecordAt(MainSprite);

    FireShot(Template[Power < 2 ? T8 : Power < 4 ? T9
                                                 : T10],
        ShotGroup(p, MainGroup), body, 32, -2);
    if (Power < 1)
        return;

    // Of the 12 records of each side group, more than 8 must be free up to level 2, more than 4 up to
    // level 4.
    const int32_t mustBeFree = Power <= 2 ? 8 : Power <= 4 ? 4
                                                           : -1;
    const int32_t upper = ShotGroup(p, UpperGroup);
    const int32_t lower = ShotGroup(p, LowerGroup);
    if (GameObj->FreeCount(upper) <= mustBeFree || GameObj->FreeCount(lower) <= mustBeFree)
        return;

    FireShot(Template20, upper, body, 24, -12).VY = -HunterSpeed;
    FireShot(Template20, lower, body, 24, 8);
}

void TPlayerTavine::FairyShoot()
{
    if (!GameObj)
        return;
    const int32_t group = ShotGroup(PlayerNo, FairyGroup);
    // A new fan only once the last one is gone.
    if (GameObj->FreeCount(group) < FairyGroupSize)
        return;
    const int32_t n = FanSize[std::clamp(Power, 0, 5)];
    const TSpriteData& fairy = RecordAt(FairySprite);
    for (int32_t i = 0; i <= n; i++) {
        const double angle = i * Pi / n;
        TSpriteData& h = FireShot(Template20, group, fairy, 32, -2);
        h.VX = Trunc32(std::sin(angle) * FanSpeed);
        h.VY = Trunc32(std::cos(angle) * FanSpeed);
    }
}

void TPlayerTavine::Update(TKeyBlock& held, TKeyBlock& pressed)
{
    TPlayerBase::Update(held, pressed);
    // The gauge runs down only after this update, so this is the first frame of the disguise.
    if (VoiceOn == 1 && FairyAction == Disguise && FairyGauge == GaugeFull)
        PlaySound(VoiceSlot);
}
