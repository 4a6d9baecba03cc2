/*
 * Runs the shots players fire and the ring that wipes enemy bullets, each as the per-frame Move of
 * a sprite record. A shot looks for an enemy, hands the hit to that enemy's OnHit and releases
 * itself a frame later. The ring keeps one hidden record as hit box and clock and ten particles as
 * its picture; Start creates the hidden record, and Move does the rest, calling ReflectBullets
 * each frame until the duration is over.
 */
#include "world/Playershot.h"

#include <cmath>

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Enemybase.h"
#include "world/Playerbase.h"
#include "world/Spritegroup.h"

namespace {

const int32_t EnemyBullets = 12;
const int32_t EraseLeft = -32 * Px;  // around the meeting point
const int32_t EraseRight = 3968;
const int32_t RingRadius = 36;
const int32_t OpenFrames = 15;

}  // namespace

void ReflectBullets(int32_t seeker, const TSpriteData* spark, int32_t group)
{
    if (!GameObj)
        return;
    int32_t i = GameObj->FindHit(1, seeker);
    if (i > 0)
        PlaySound(CrystalHitSound);
    while (i > 0) {
        const TSpriteData& bullet = GameObj->Sprites[i];
        if (spark) {
            TSpriteData& s = GameObj->Sprites[GameObj->CreateSprite(spark, group, bullet.X, bullet.Y)];
            s.Param = 255;
            s.VX = WrapSub(0, bullet.VX);
            s.VY = WrapSub(0, bullet.VY);
            // 32 headings, offset by half a turn: a spark flying right has angle 0 and gets frame
            // 16; one flying left has angle Pi, which gives 32 and wraps to 0.
            s.Frame = Trunc32((Atan2(s.VY, s.VX) + Pi) / (Pi / 16)) & 31;
        }
        GameObj->ReleaseSprite(i);
        i = GameObj->FindHit(i + 1, seeker);
    }
}

void TPSShot::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    // The enemy code credits the shooter.
    if (TPlayerBase* owner = PlayerOf(PlayerNo))
        CurrentPlayer = owner;

    // Work1 was set on the frame of the hit; leaving before the search keeps the shot from hitting
    // a second time.
    if (self->Work1 == 1) {
        GameObj->ReleaseSprite(index);
        return;
    }

    int32_t e = GameObj->FindHitInRange(GameObj->FirstSlot[EnemyFirstGroup], GameObj->FirstSlot[EnemyEndGroup], index);
    if (e > 0) {
        // A record in these groups whose behaviour is no TEnemyBase still uses up the shot,
        // without an OnHit.
        if (TEnemyBase* enemy = dynamic_cast<TEnemyBase*>(GameObj->Sprites[e].Behavior))
            enemy->OnHit(e, index);
        GameObj->Sprites[index].Work1 = 1;
        return;
    }

    if (GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TSprEraseBulletObj::Reset()
{
    Effect = 0;
    for (int32_t& r : Ring)
        r = 0;
}

void TSprEraseBulletObj::Start(int32_t x, int32_t y, int32_t duration)
{
    if (!GameObj)
        return;
    if (Effect != 0) {
        TSpriteData& r = GameObj->Sprites[Effect];
        r.X = x;
        r.Y = y;
        r.Work4 = duration;
        // Age 1, not 0, makes Move skip the creation step and keep its particles, while the ring
        // opens again from near its centre.
        r.Age = 1;
        return;
    }

    const TSpriteData defaults;
    Effect = GameObj->CreateSprite(&defaults, PlayerBodyGroup, x, y);
    // A full group: no ring, and the scratch record must not become one.
    if (Effect == 0)
        return;
    TSpriteData& r = GameObj->Sprites[Effect];
    r.Behavior = this;
    r.DrawMode = Hidden;
    r.Work4 = duration;
    r.HitMask = EnemyBullets;
    r.HitLeft = EraseLeft;
    r.HitTop = EraseLeft;
    r.HitRight = EraseRight;
    r.HitBottom = EraseRight;
}

void TSprEraseBulletObj::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    const int32_t a = self->Age;

    TPlayerBase* current = CurrentPlayer ? CurrentPlayer : PlayerOf(0);
    ReflectBullets(index, current ? &current->Template[SmallSparkTemplate] : nullptr, ParticleGroup);

    // The ring alternates the two players' colours.
    if (a == 0) {
        for (int32_t i = 0; i < RingCount; i++) {
            if (Ring[i] != 0)
                GameObj->ReleaseSprite(Ring[i]);
            Ring[i] = 0;
            TPlayerBase* owner = PlayerOf(i & 1) ? PlayerOf(i & 1) : current;
            if (!owner)
                continue;
            Ring[i] = GameObj->CreateSprite(&owner->Template[RingTemplate], PlayerBodyGroup, 0, 0);
            if (Ring[i] != 0)
                GameObj->Sprites[Ring[i]].Behavior = nullptr;
        }
    }

    const TSpriteData& r = GameObj->Sprites[index];
    // The radius opens over the first 15 frames. With a duration of 60 the closing starts at age
    // 46, where left is 14, and takes Param from 256 down to 0 at age 60.
    const int64_t left = int64_t(r.Work4) - a;
    for (int32_t i = 0; i < RingCount; i++) {
        if (!NamesRecord(Ring[i]))
            continue;
        TSpriteData& p = GameObj->Sprites[Ring[i]];
        double f = a >= OpenFrames ? 1.0 : std::sin(a * Pi / 30);
        double h = left <= OpenFrames - 1 ? std::sin(double(OpenFrames - left) * Pi / 30) : 0.0;
        p.Param = Trunc32((1 - h) * 256);
        double angle = 2 * Pi * i / RingCount + a * Pi / 60;
        p.X = WrapAdd(r.X, Trunc32(f * std::cos(angle) * RingRadius * Px));
        p.Y = WrapAdd(r.Y, Trunc32(f * std::sin(angle) * RingRadius * Px));
        p.Frame = (p.Age >> 1) & 15;
    }

    if (a >= r.Work4) {
        GameObj->ReleaseSprite(index);
        for (int32_t& k : Ring) {
            if (k != 0)
                GameObj->ReleaseSprite(k);
        }
        // Clearing Effect lets the next Start create a new record instead of moving a released
        // one.
        Reset();
    }
}
