/*
 * Moves and ends the small things of a stage: cards, bells, parfaits, cans, a ship, ground strips
 * and the crab's cans. State lives in the sprite record, in its Work fields, Param, Age and
 * speeds, so one behaviour object can serve many sprites, and a field's meaning differs from class
 * to class. The methods set VX and VY but don't add them to the position. The bell and the ship
 * make cards whose Work1 picks the mode that TEnBadcardVarkon::Move runs. The Die methods release
 * the record last, since the effects before that still take its index.
 */
#include "stages/nightflight/Envarkon.h"

#include <cmath>
#include <cstdlib>

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

namespace {

const double Pi = 3.141592653589793;
const int32_t Px = 128;
const int32_t Easy = 0;

const int32_t EnemyGroup = 3;
const int32_t ThrownGroup = 4;
const int32_t BulletGroup = 25;

const int32_t ExplosionSound = 0;
const int32_t ShotSound = 6;

// Cards.
const int32_t CardStraight = 0;
const int32_t CardGrowing = 1;
const int32_t CardFlying = 2;
const int32_t CardGrown = 127;
const int32_t CardGrowStep = 3;
const double CardAimSpeed = 3.0;
const int32_t CardTurnX = 90 * Px;
const int32_t CardSlant = 270;
const int32_t CardDash = 384;
const int32_t RowRange = 20 * Px;
const int32_t MiddleY = 192 * Px;
const int32_t ScreenBottom = 383 * Px;
const int32_t CardScore = 100;

// Bells.
const int32_t BellTopSpeed = -639;
const int32_t BellRightX = 510 * Px;
const int32_t BellKnockBack = 384;
const int32_t BellCards = 12;
const int32_t BellCardParam = 12;
const int32_t BellScore = 1000;

// Parfaits.
const int32_t ParfaitWalkEnd = 1200;
const int32_t ParfaitLeftX = 10 * Px;
const int32_t ParfaitRightX = 500 * Px;
const int32_t ParfaitSpeed = 512;
const int32_t ParfaitTurnBackX = 210 * Px;
const int32_t ParfaitWalkOn = 12;
const int32_t ParfaitBulletSpeed = 358;
const float ParfaitAimRange = 64.0f * Px;
const int32_t ParfaitScore = 100;
const int32_t SecondPicture = 4;

// Cans.
const int32_t CanTurnEnd = 600;
const int32_t CanFloorY = 344 * Px;
const int32_t CanCeilingY = 40 * Px;
const int32_t CanBounce = 396;
const int32_t CanTop = 12;
const double CanBulletSpeed = 2.5;
const int32_t CanEasyX = 340 * Px;
const int32_t CanReleaseAge = 24;
const int32_t CanScore = 200;

// The ship.
const int32_t ShipBrakeX = 280 * Px;
const int32_t ShipLeaveSpeed = 1024;
const int32_t ShipBrake = 64;
const int32_t ShipCards = 10;
const int32_t ShipCardRise = 32 * Px;
const int32_t ShipEndX = 592 * Px;

// Floor and ceiling strips.
const int32_t GroundWrapX = -256 * Px;
const int32_t GroundWrap = 1024 * Px;

// The crab's cans.
const int32_t KanFrames = 14;
const int32_t KanGravity = 11;

const TSpriteData* BodyOf(const TPlayerBase* p)
{
    return p && p->MainSprite > 0 ? Record(p->MainSprite) : nullptr;
}

}  // namespace

void TEnBadcardVarkon::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    if (s.Work1 == CardGrowing) {
        // A bell's card starts at 12 and passes 127 on its 39th frame, at 129.
        s.Param = WrapAdd(s.Param, CardGrowStep);
        if (s.Param <= CardGrown)
            return;
        s.DrawMode = 2;
        s.Work1 = CardFlying;
        s.Type = 2;
        // The card aims once, at where the target stands now. Without a target it keeps the speed
        // it has.
        const TSpriteData* target = Record(TPlayerBase::TargetSprite());
        if (target) {
            const TMyPoint u = MyMath.Normalize(WrapSub(target->X, s.X), WrapSub(target->Y, s.Y));
            s.VX = Trunc32(u.x * CardAimSpeed);
            s.VY = Trunc32(u.y * CardAimSpeed);
        }
        return;
    }

    if (s.Work1 == CardFlying) {
        // A card still coming in from above or below the frame would vanish before it is seen.
        const bool comingUp = s.Y > ScreenBottom && s.VY < 0;
        const bool comingDown = s.Y < 0 && s.VY > 0;
        if (GameObj->IsOffScreen(index) && !comingUp && !comingDown)
            GameObj->ReleaseSprite(index);
        return;
    }

    if (s.Work1 != CardStraight)
        return;
    // Left of 90 px the card turns back to the right at a slant: upward from 192 px or lower on
    // the screen, downward from above that.
    if (s.X < CardTurnX) {
        s.VX = CardSlant;
        s.VY = s.Y >= MiddleY ? -CardSlant : CardSlant;
    }
    // Only a card on its way right dashes at a player within 20 px of its height or is released
    // off screen. One moving left may therefore start beyond the right edge.
    if (s.VX > 0) {
        for (int32_t i = 0; i < GameObj->PlayerCount && i < 2; i++) {
            const TSpriteData* body = BodyOf(Players[i]);
            if (body && int64_t(body->Y) > int64_t(s.Y) - RowRange && int64_t(body->Y) < int64_t(s.Y) + RowRange) {
                s.VX = CardDash;
                s.VY = 0;
            }
        }
        if (GameObj->IsOffScreen(index))
            GameObj->ReleaseSprite(index);
    }
}

void TEnBadcardVarkon::Die(int32_t index)
{
    DropCrystals(index, 1);
    AddScore(CardScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
}

void TEnBell::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    s.Frame = (s.Age >> 3) & 1;
    // Work3 drops by 1 every four frames and is added to VX, so the bell speeds up to the left
    // ever faster until VX is below -639, then coasts.
    if (s.VX >= BellTopSpeed) {
        if (s.X >= BellRightX && s.VX > 0)
            s.VX = 0;
        s.VX = WrapAdd(s.VX, s.Work3);
        if ((s.Age & 3) == 0)
            s.Work3 = WrapSub(s.Work3, 1);
    }
    if (s.X < 0 && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

// A hit throws the bell back to the right at 3 px a frame and clears Work3. As 384 is above -639,
// Move starts speeding it up again, even if it was coasting.
void TEnBell::OnHit(int32_t e, int32_t s)
{
    TSpriteData* self = Record(e);
    if (self) {
        if (self->X < BellRightX)
            self->VX = BellKnockBack;
        self->Work3 = 0;
    }
    TEnemyBase::OnHit(e, s);
}

void TEnBell::Die(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    // A ring of cards that grow before they dive; card 0 goes straight down, card 3 right.
    for (int32_t i = 0; i < BellCards; i++) {
        TSpriteData* card = CreateRecord(TplCard, EnemyGroup, self->X, self->Y);
        if (!card)
            continue;
        const double angle = 2 * Pi * i / BellCards;
        card->DrawMode = 4;
        card->Work1 = CardGrowing;
        card->Type = 0;
        card->VX = Trunc32(std::sin(angle) * 3 * Px);
        card->VY = Trunc32(std::cos(angle) * 3 * Px);
        card->Param = BellCardParam;
    }
    AddScore(BellScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    DieBig(index, 2);
    GameObj->ReleaseSprite(index);
}

void TEnParfait::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    if (s.Age < ParfaitWalkEnd) {
        if ((s.X < ParfaitLeftX && s.VX < 0) || (s.X > ParfaitRightX && s.VX > 0))
            s.VX = WrapSub(0, s.VX);
    }

    if ((s.Age & 7) == 0 && s.VX != 0)
        s.Frame ^= SecondPicture;

    // A stop begins when the low six bits of Age are 0 and ends when they are 12, so it lasts 12
    // frames.
    if (s.VX == 0 && (s.Age & 63) == ParfaitWalkOn) {
        // Drawn before the test, so that replays draw it on every stop.
        const TSpriteData* target = Record(TPlayerBase::TargetSprite());
        const bool left = target && target->X < s.X;
        s.VX = left && s.X > ParfaitTurnBackX ? -ParfaitSpeed : ParfaitSpeed;
    }

    // Once every 64 frames a random bit decides on a stop. On Easy the parfait stops without
    // shooting.
    if ((s.Age & 63) == 0 && (GameRandom() & 1) == 0) {
        if (CreditedDifficulty() != Easy) {
            const int32_t count = GameObj->PlayerCount >= 1 ? GameObj->PlayerCount : 1;
            // With two players the first one tried is random. A player level with the parfait is
            // passed over for the other, but one within 64 px ends the search without a shot.
            const int32_t b = GameRandom() % count;
            for (int32_t i = 0; i < count; i++) {
                const TSpriteData* body = BodyOf(Players[(b + i) & 1]);
                if (!body)
                    continue;
                const bool level = int64_t(body->Y) >= int64_t(s.Y) - RowRange &&
                                   int64_t(body->Y) <= int64_t(s.Y) + RowRange;
                if (level)
                    continue;
                const int32_t dx = WrapSub(body->X, s.X);
                const int32_t dy = WrapSub(body->Y, s.Y);
                if (float(std::hypot(double(dx), double(dy))) > ParfaitAimRange) {
                    TSpriteData* bullet = CreateRecord(TplShotA, BulletGroup, s.X, s.Y);
                    if (bullet) {
                        const TMyPoint u = MyMath.Normalize(dx, dy);
                        bullet->VX = FloorShift(int64_t(u.x) * ParfaitBulletSpeed, 7);
                        bullet->VY = FloorShift(int64_t(u.y) * ParfaitBulletSpeed, 7);
                    }
                }
                break;
            }
        }
        s.VX = 0;
    }

    // Bit 0 is the direction, and a standing parfait counts as facing right. Bit 1 stays as the
    // creator set it.
    s.Frame = (s.Frame & ~1) | (s.VX < 0 ? 0 : 1);

    if (s.Age > ParfaitWalkEnd && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnParfait::Die(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    if (self->Work1 == 0)
        DropCrystals(index, 1);
    AddScore(ParfaitScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
}

void TEnGruCola::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    if (s.Age < CanTurnEnd) {
        if ((s.VX < -1 && s.X < 0) || (s.VX > 1 && s.X > 512 * Px))
            s.VX = WrapSub(0, s.VX);
    }

    // Work4 is the pull and works with either sign, as floor and ceiling both throw the can back.
    // Each bounce clears Work1 and so allows one more ring.
    s.VY = WrapAdd(s.VY, s.Work4);
    if (s.Y > CanFloorY) {
        s.VY = -CanBounce;
        s.Work1 = 0;
    }
    if (s.Y < CanCeilingY) {
        s.VY = CanBounce;
        s.Work1 = 0;
    }

    // With a Work4 of 5, VY passes -11, -6, -1, 4 and 9 after a floor bounce, five frames inside
    // the band; Work1 keeps that to one ring. A pull above 23 could step across the band without
    // firing.
    if (std::abs(int64_t(s.VY)) < CanTop && s.Work1 == 0) {
        // Eight ways on Normal and Expert; on Easy the four axes, and only right of 340 px.
        const bool easy = CreditedDifficulty() == Easy;
        const int32_t step = easy ? 2 : 1;
        const bool fires = !easy || s.X >= CanEasyX;
        for (int32_t e = 0; fires && e < 8; e += step) {
            TSpriteData* bullet = CreateRecord(TplShotA, BulletGroup, s.X, s.Y);
            if (!bullet)
                continue;
            const double angle = 2 * Pi * e / 8;
            // Cut to whole units twice: a diagonal gives 90 and then 225, an axis 128 and then
            // 320.
            bullet->VX = Trunc32(Trunc32(std::sin(angle) * Px) * CanBulletSpeed);
            bullet->VY = Trunc32(Trunc32(std::cos(angle) * Px) * CanBulletSpeed);
        }
        // Set even when Easy holds the fire, so a can that peaks left of 340 px has used up that
        // arc.
        s.Work1 = 1;
    }

    // The first 24 frames give a can made outside the screen time to come in.
    if (s.Age > CanReleaseAge && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnGruCola::Die(int32_t index)
{
    DropCrystals(index, 1);
    DieSmall(index);
    PlaySound(ExplosionSound);
    AddScore(CanScore);
    GameObj->ReleaseSprite(index);
}

void TSprNovaTerm::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // An incoming VX of 512 is braked to 0 in eight frames. A VX of 1024 marks the ship as
    // leaving, so it must not come in at exactly that speed.
    if (s.X > ShipBrakeX && s.VX != ShipLeaveSpeed)
        s.VX = WrapSub(s.VX, ShipBrake);

    if (s.VX <= 0) {
        PlaySound(ShotSound);
        // A fan thrown to the left: five speeds in a shuffled order, rising to falling.
        for (int32_t n = 0; n < ShipCards; n++) {
            TSpriteData* card = CreateRecord(TplCard, ThrownGroup, s.X, WrapSub(s.Y, ShipCardRise));
            if (!card)
                continue;
            card->Work1 = CardFlying;
            // The remainder runs 0, 2, 4, 1, 3 twice, giving 1, 2.33, 3.67, 1.67 and 3 px a frame,
            // while VY climbs evenly from -288 to 288.
            card->VX = Trunc32((-1 - ((7 * n) % 5) * 2 * (1.0 / 3)) * Px);
            card->VY = Trunc32((0.5 * n - 2.25) * Px);
        }
        s.VX = ShipLeaveSpeed;
    }

    if (s.X > ShipEndX)
        GameObj->ReleaseSprite(index);
}

void TSprGround::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    s.X = WrapAdd(s.X, GameObj->ScrollX);
    // Adding the full width instead of setting a fixed x keeps the strips' spacing: -260 px
    // becomes 764.
    if (s.X < GroundWrapX)
        s.X = WrapAdd(s.X, GroundWrap);
}

void TSprKan::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Cans at rest, marked by a HitMask of 0, go with the scroll too, so this comes before the
    // test.
    s.X = WrapAdd(s.X, GameObj->ScrollX);
    if (s.HitMask == 0)
        return;

    s.Frame = (s.Age >> 1) % KanFrames;
    // Added before the search below; a can with VY 0 that finds itself would otherwise pass for
    // one at rest.
    s.VY = WrapAdd(s.VY, KanGravity);

    // It finds itself too, or another falling can: only a record at rest stops it.
    const int32_t h = GameObj->FindHit(1, index);
    if (h > 0 && GameObj->Sprites[h].VY == 0) {
        s.VY = 0;
        s.HitMask = 0;
    }
}
