/*
 * Settles what a shot does to an enemy, supplies the shared death effects and aimed fire, and
 * moves four kinds of enemy with them. OnHit takes the shot's Hp from the enemy's and calls the
 * virtual Die once nothing is left; Die combines sparks, explosion, crystals, score and revenge
 * bullets. Those helpers read the enemy's record, so they must run before it is released. Score,
 * sparks and difficulty come from the global CurrentPlayer, which has to name the player to credit
 * beforehand. Movement is mostly a function of Age, and draws from the game generator must keep
 * their order for replays.
 */
#include "world/Enemybase.h"

#include <cmath>

#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

// Either bit is enough to let a shot take Hp.
const int32_t Damageable = 0x2 | 0x100;
const uint8_t FlashPending = 0x40;
const uint8_t FlashPhase = 0x80;
const int32_t WideShot = 50 * Px;
const int32_t AimedRange = 64 * Px;
const double RevengeSpeed = 2.8;
const int32_t SparkCount = 5;

// Entries 2-4 are the triangle, 5-9 the centre and four corners.
const int32_t CrystalOffsetCount = 9;
const int32_t CrystalOffset[CrystalOffsetCount][2] = {
    {0, 0},
    {-24, 24},
    {24, 24},
    {0, -28},
    {0, 0},
    {-32, -32},
    {32, -32},
    {-32, 32},
    {32, 32},
};

const int32_t SecretScore = 10000;
const char* const SecretText = "secret 10000";
const int32_t SecretHiddenEnd = 255;
const int32_t SecretTextRight = 440 * Px;

const int32_t CardScore = 100;
const int32_t CardDropped = 2;
const int32_t CardBurstAge = 90;
const int32_t CardPathEnd = 511;
const TMyPoint CardPathA[7] = {{600, 50}, {536, 50}, {0, 50}, {512, 300}, {0, 320}, {536, 150}, {600, 150}};
// Path A turned upside down about y = 190: the two y values of each pair of points add up to 380.
const TMyPoint CardPathB[7] = {{600, 330}, {536, 330}, {0, 330}, {512, 80}, {0, 60}, {536, 230}, {600, 230}};

const int32_t MouseScore = 1000;
const int32_t MouseFirePeriod = 28;
const int32_t MouseSafeAge = 120;
// The repeated points make the mouse stop for a while.
const TMyPoint MousePath[10] = {
    {600, 0},
    {560, 0},
    {400, 0},
    {350, 0},
    {350, 0},
    {350, 0},
    {200, 0},
    {50, 0},
    {-100, 0},
    {-250, 0},
};
const TMyPoint MousePathMirrored[10] = {
    {-90, 0},
    {-50, 0},
    {100, 0},
    {150, 0},
    {150, 0},
    {150, 0},
    {300, 0},
    {450, 0},
    {600, 0},
    {750, 0},
};
// Departs: Beyond the last segment the spline would read past the path.
const int64_t MousePathEnd = 8 * 16384 - 1;

const int32_t CatScore = 5000;
const int32_t CatStopX = 400 * Px;
const int32_t CatStep = 2 * Px;
const int32_t CatTop = 50 * Px;
const int32_t CatBottom = 334 * Px;
const int32_t CatBounceEnd = 450;
const int32_t CatFireStart = 30;
const int32_t CatMuzzle = 50 * Px;

const double BulletSpeed = 3;

// The body record of the credited player, or null without one.
const TSpriteData* CreditedBody()
{
    return CurrentPlayer && CurrentPlayer->MainSprite > 0 ? Record(CurrentPlayer->MainSprite) : nullptr;
}

// A revenge bullet at (x, y) toward the credited player's body.
void Revenge(int32_t x, int32_t y, double speed)
{
    const TSpriteData* body = CreditedBody();
    if (!body)
        return;
    TSpriteData* bullet = CreateRecord(TplShotKM, BulletGroup, x, y);
    if (!bullet)
        return;
    // The unit vector has length 128, one pixel, so speed is in pixels per frame: straight right
    // at 2.8 gives VX = 358.
    TMyPoint u = MyMath.Normalize(WrapSub(body->X, x), WrapSub(body->Y, y));
    bullet->VX = Trunc32(u.x * speed);
    bullet->VY = Trunc32(u.y * speed);
}

// A point of the hit box span from left to right, drawn from the game generator; a span of
// zero draws nothing.
int32_t RandomWithin(int32_t position, int32_t left, int32_t right)
{
    // The remainder stays below a positive span, so the right edge itself is not reached. The sum
    // is made in 64 bits and wraps only when it is narrowed at the end.
    int64_t base = int64_t(position) + left;
    int64_t span = int64_t(right) - left;
    if (span != 0)
        base += GameRandom() % span;
    return int32_t(uint32_t(uint64_t(base)));
}

void Bullet(const TSpriteData& shape, int32_t x, int32_t y, double angle, double speed)
{
    TSpriteData* bullet = CreateRecord(shape, BulletGroup, x, y);
    if (!bullet)
        return;
    // The angle is in radians and y grows downward: angle 0 at speed 3 gives VX = 384, and Pi / 2
    // sends the bullet down.
    bullet->VX = Trunc32(std::cos(angle) * speed * Px);
    bullet->VY = Trunc32(std::sin(angle) * speed * Px);
}

// The spline at t, in 1/128 px.
void PlaceOnPath(TSpriteData& s, const TMyPoint* path, int32_t t)
{
    TMyPoint p = MyMath.BSpline(path, t);
    s.X = WrapMul(p.x, Px);
    s.Y = WrapMul(p.y, Px);
}

}  // namespace

void TEnemyBase::OnHit(int32_t e, int32_t s)
{
    TSpriteData* enemy = Record(e);
    const TSpriteData* shot = Record(s);
    if (!enemy || !shot)
        return;

    if (enemy->Type & Damageable) {
        enemy->Hp = WrapSub(enemy->Hp, shot->Hp);
        // A killing hit stops here without flash or hit spark, because Die may already have
        // released the record or, for a secret, turned it into something else.
        if (enemy->Hp < 1) {
            Die(e);
            return;
        }
        // A hit during a flash still costs Hp but neither restarts the flash nor plays the sound.
        // The added bit turns Shown, 2, into 0x42, which is none of the plain modes, so the sprite
        // pass flashes it. A throttled sound does not hold back the flash.
        if (!(enemy->DrawMode & (FlashPending | FlashPhase))) {
            if (DSound && !DSound->Throttled())
                DSound->Play(DamageSound);
            enemy->DrawMode |= FlashPending;
        }
    }

    // Shots whose box reaches more than 50 px to the right leave no spark; their damage has been
    // dealt above.
    if (shot->HitRight > WideShot || !CurrentPlayer)
        return;
    TSpriteData* spark = CreateRecord(CurrentPlayer->Template[SmallSparkTemplate], ParticleGroup,
        WrapAdd(shot->X, shot->VX), WrapAdd(shot->Y, shot->VY));
    if (!spark)
        return;
    // Back against the shot at about 8 px per frame, with up to 1 px of scatter.
    TMyPoint u = MyMath.Normalize(shot->VX, shot->VY);
    spark->Param = 256 - MyMath.Random(10);
    spark->Work4 = -10;
    spark->VX = MyMath.Random(256) - 8 * u.x - 128;
    spark->VY = MyMath.Random(256) - 8 * u.y - 128;
    // The angle, moved from -Pi..Pi to 0..2 Pi, is cut into 32 steps. Flying right is angle 0 and
    // gives frame 16; an angle of exactly Pi gives 32, which the mask folds back to 0.
    spark->Frame = Trunc32((Atan2(spark->VY, spark->VX) + Pi) / (Pi / 16)) & 31;
}

void TEnemyBase::Sparks(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self || !CurrentPlayer)
        return;
    for (int32_t n = 0; n < SparkCount; n++) {
        TSpriteData* spark = CreateRecord(CurrentPlayer->Template[SparkTemplate], ParticleGroup, self->X, self->Y);
        if (!spark)
            continue;
        spark->Param = 255 - MyMath.Random(10);
        spark->VX = (MyMath.Random(14) - 7) * Px;
        spark->VY = (MyMath.Random(14) - 7) * Px;
    }
}

void TEnemyBase::Explode(int32_t index, int32_t n)
{
    const TSpriteData* self = Record(index);
    if (!self || !CurrentPlayer)
        return;
    for (int32_t k = 0; k < n; k++) {
        int32_t x = WrapAdd(self->X, (MyMath.Random(50) - 25) * Px);
        int32_t y = WrapAdd(self->Y, (MyMath.Random(50) - 25) * Px);
        TSpriteData* spark = CreateRecord(CurrentPlayer->Template[LargeSparkTemplate], ParticleGroup, x, y);
        if (!spark)
            continue;
        spark->Param = 255 - MyMath.Random(10);
        spark->Work4 = -8 - MyMath.Random(3);
    }

    TSpriteData* bomb = CreateRecord(TplBomb, ParticleGroup, self->X, self->Y);
    if (!bomb)
        return;
    // Picture size and player number are copied into the bomb, so it does not need the enemy's
    // record, which the callers release right afterwards.
    bomb->Work1 = DDraw ? DDraw->SlotWidth(self->Image) : 0;
    bomb->Work2 = DDraw ? DDraw->SlotHeight(self->Image) : 0;
    bomb->Work3 = CurrentPlayer->PlayerNo;
}

void TEnemyBase::DieSmall(int32_t index)
{
    Sparks(index);
    const TSpriteData* self = Record(index);
    // Only Expert answers a kill with a bullet; it starts where the enemy stood.
    if (self && CreditedDifficulty() == Expert)
        Revenge(self->X, self->Y, RevengeSpeed);
}

void TEnemyBase::DieBig(int32_t index, int32_t n)
{
    Explode(index, n);
    const TSpriteData* self = Record(index);
    if (!self || CreditedDifficulty() != Expert)
        return;
    // Two bullets for each n, so n = 3 fires 6, each from its own random point of the hit box.
    // Every round draws speed, then x, then y, even if no bullet can be made; changing that order
    // would change replays.
    for (int32_t k = 0; k < 2 * n; k++) {
        // Single precision, as replays were recorded with it.
        float speed = 3.6f - float(GameRandom() % 10) * 0.1f;
        int32_t x = RandomWithin(self->X, self->HitLeft, self->HitRight);
        int32_t y = RandomWithin(self->Y, self->HitTop, self->HitBottom);
        Revenge(x, y, double(speed));
    }
}

void TEnemyBase::FireAimed(int32_t index, int32_t speed)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    // Drawn before the distance test, so that replays draw it on every call.
    const TSpriteData* target = Record(TPlayerBase::TargetSprite());
    if (!target)
        return;
    int32_t dx = WrapSub(target->X, self->X);
    int32_t dy = WrapSub(target->Y, self->Y);
    float length = float(std::sqrt(double(dx) * dx + double(dy) * dy));
    // A target at 64 px or nearer is not fired at, which also keeps a zero distance away from
    // Normalize.
    if (!(length > float(AimedRange)))
        return;
    TSpriteData* bullet = CreateRecord(TplShotA, BulletGroup, self->X, self->Y);
    if (!bullet)
        return;
    TMyPoint u = MyMath.Normalize(dx, dy);
    // Here speed is in 1/128 px per frame, unlike in Revenge and Bullet: 384 means 3 px. The shift
    // by 7 takes out the unit vector's length of 128.
    bullet->VX = FloorShift(int64_t(u.x) * speed, 7);
    bullet->VY = FloorShift(int64_t(u.y) * speed, 7);
}

void TEnemyBase::DropCrystals(int32_t index, int32_t n)
{
    const TSpriteData* self = Record(index);
    if (!self || n <= 0)
        return;
    // Picks the pattern by count: 3 uses indices 1 to 3, 5 uses 4 to 8, and other counts start at
    // index 0. The later limit of 9 therefore cannot carry the loop past the table.
    int32_t first = 0;
    if (n == 3)
        first = 1;
    else if (n == 5)
        first = 4;
    if (n > CrystalOffsetCount)
        n = CrystalOffsetCount;
    for (int32_t k = first; k < first + n; k++) {
        CreateRecord(TplCrystal, PlayerBodyGroup, WrapAdd(self->X, CrystalOffset[k][0] * Px),
            WrapAdd(self->Y, CrystalOffset[k][1] * Px));
    }
}

bool TEnemyBase::HitTestRect(int32_t a, int32_t b, const TRect& r) const
{
    // The rectangle is relative to record a and replaces its own hit box, while b is tested with
    // its own. The comparisons are strict, so boxes that merely touch do not count as a hit.
    const TSpriteData* self = Record(a);
    const TSpriteData* other = Record(b);
    if (!self || !other)
        return false;
    // 64 bits: positions plus box edges may pass the int32 range.
    return int64_t(other->X) + other->HitLeft < int64_t(self->X) + r.Right && int64_t(other->X) + other->HitRight > int64_t(self->X) + r.Left && int64_t(other->Y) + other->HitTop < int64_t(self->Y) + r.Bottom && int64_t(other->Y) + other->HitBottom > int64_t(self->Y) + r.Top;
}

void TEnSecret::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // While hidden it stays off the path and waits to be shot. Once Die has shown it, Age drives
    // the flight; the mask holds t to at most 255 * 320 = 81600, inside the path's five segments
    // of 16384.
    if (s.DrawMode == Shown) {
        int32_t x = s.Work1 / Px;
        int32_t y = s.Work2 / Px;
        // The program halves the spawn position with its coordinates exchanged; replays keep it.
        const TMyPoint path[7] = {{x, y}, {x, y}, {256, 192}, {y / 2, x / 2}, {100, 100}, {600, 200}, {600, 200}};
        PlaceOnPath(s, path, (s.Age & 255) * 320);
    }

    if ((s.DrawMode == Hidden && s.Age >= SecretHiddenEnd) || GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnSecret::Die(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    AddScore(SecretScore);
    if (CurrentPlayer)
        CurrentPlayer->StageSecrets = WrapAdd(CurrentPlayer->StageSecrets, 1);
    PlaySound(ExplosionSound);
    Sparks(index);

    // Revealed, it flies its path and can no longer be hit.
    s.DrawMode = Shown;
    s.Type = 0;
    // Move derives the place on the path from Age, so this makes the flight begin at t = 0. The
    // record is deliberately kept here; Move releases it later.
    s.Age = 0;

    if (CurrentPlayer) {
        TSpriteData* spark = CreateRecord(CurrentPlayer->Template[LargeSparkTemplate], ParticleGroup, s.X, s.Y);
        if (spark) {
            spark->Param = 255;
            spark->Work4 = -8;
        }
    }
    TSpriteData* text = CreateRecord(TplFloatText, PlayerGroup, s.X < SecretTextRight ? s.X : SecretTextRight, s.Y);
    if (text)
        GameObj->SetSlotText(text->Image, SecretText);
}

void TEnBadcard::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // A dropped card moves by its velocity alone and bursts for the player who beat the boss.
    if (s.Work1 == CardDropped) {
        if (s.Age == CardBurstAge) {
            // The credit must be switched before Die, whose sparks are taken from CurrentPlayer.
            // Work3 is checked because it indexes Players; with any other value the present player
            // stays credited.
            if ((s.Work3 == 0 || s.Work3 == 1) && Players[s.Work3])
                CurrentPlayer = Players[s.Work3];
            Die(index);
        }
        return;
    }

    // The largest t is 511 * 160 = 81760, just under 5 * 16384 = 81920, so the card is released at
    // age 511 before the masked age could start the path again.
    PlaceOnPath(s, s.Work1 == 0 ? CardPathA : CardPathB, (s.Age & 511) * 160);
    if (s.Age >= CardPathEnd)
        GameObj->ReleaseSprite(index);
}

void TEnBadcard::Die(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    // A dropped card gives sparks and sound only: no crystal, no score and no revenge bullet.
    if (self->Work1 == CardDropped) {
        Sparks(index);
    } else {
        DropCrystals(index, 1);
        AddScore(CardScore);
        DieSmall(index);
    }
    PlaySound(ExplosionSound);
    GameObj->ReleaseSprite(index);
}

void TEnNezumi::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    bool mirrored = s.Work1 == 1;
    int32_t difficulty = CreditedDifficulty();

    // The product is made in 64 bits so that a large Age cannot overflow before the clamp. From
    // age 293 on, 293 * 448 = 131264 exceeds the limit and the mouse stays at the path's end.
    int64_t t = int64_t(s.Age) * 448;
    if (t < 0)
        t = 0;
    if (t > MousePathEnd)
        t = MousePathEnd;
    int32_t oldX = s.X;
    s.X = WrapMul(MyMath.BSpline(mirrored ? MousePathMirrored : MousePath, int32_t(t)).x, Px);

    // An unchanged X means the mouse is resting on the repeated points, so it fires only while
    // stopped, at ages divisible by 28. A mirrored mouse fires on Expert alone and so never
    // reaches the Easy branch.
    if (s.X == oldX && s.Age % MouseFirePeriod == 0 && (!mirrored || difficulty == Expert)) {
        PlaySound(ShotSound);
        if (difficulty == Easy) {
            for (int32_t k = 0; k < 2; k++)
                Bullet(TplShotA, s.X, s.Y, 0.9 * Pi + k * Pi / 5, BulletSpeed);
        } else {
            // Six bullets 36 degrees apart span a half circle in the direction of travel: the left
            // half from Pi / 2, or the right half from -Pi / 2 when mirrored.
            double base = mirrored ? -Pi / 2 : Pi / 2;
            for (int32_t k = 0; k < 6; k++)
                Bullet(TplShotA, s.X, s.Y, base + k * Pi / 5, BulletSpeed);
        }
    }

    // Up to age 120 a mouse may be outside the screen while it comes in, as the mirrored path
    // starts at x = -90. Mirrored mice on Easy get no such grace.
    if ((s.Age > MouseSafeAge || (difficulty == Easy && mirrored)) && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnNezumi::Die(int32_t index)
{
    DropCrystals(index, 3);
    DieSmall(index);
    // On Expert both calls fire revenge bullets, 1 from DieSmall and 6 from here.
    DieBig(index, 3);
    GameObj->ReleaseSprite(index);
    PlaySound(ExplosionSound);
    AddScore(MouseScore);
}

void TEnCat::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    if (s.X > CatStopX)
        s.X -= CatStep;
    // VY changes only beyond the limits, so the cat swings between y = 50 and 334 px. After age
    // 449 it is no longer turned back and drifts on until it can be released off screen.
    if (s.Age < CatBounceEnd) {
        if (s.Y < CatTop)
            s.VY = CatStep;
        if (s.Y > CatBottom)
            s.VY = -CatStep;
    }

    // The first volley comes at age 64, then one every 64 frames; the lower bound rules out age 0.
    if (s.Age > CatFireStart && (s.Age & 63) == 0) {
        PlaySound(ShotSound);
        const TSpriteData* target = Record(TPlayerBase::TargetSprite());
        // Both muzzles, 50 px above and below, share the one target drawn for the volley but aim
        // separately. Without a target only the sound is played.
        for (int32_t side = -1; target && side <= 1; side += 2) {
            int32_t y = WrapAdd(s.Y, side * CatMuzzle);
            double aim = Atan2(double(target->Y) - y, double(target->X) - s.X);
            if (CreditedDifficulty() == Easy) {
                Bullet(TplShotA, s.X, y, aim, BulletSpeed);
                continue;
            }
            // A half circle centred on the target.
            for (int32_t k = 0; k < 7; k++)
                Bullet(TplShotA, s.X, y, aim - Pi / 2 + k * Pi / 6, BulletSpeed);
        }
    }

    if (s.Age > CatBounceEnd && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnCat::Die(int32_t index)
{
    DropCrystals(index, 5);
    DieBig(index, 10);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
    PlaySound(ExplosionSound);
    AddScore(CatScore);
}

TSpriteData* CreateRecord(const TSpriteData& source, int32_t group, int32_t x, int32_t y)
{
    // Index 0 counts as a failure like a negative one, so callers must test for null before
    // filling in the record.
    const int32_t i = GameObj->CreateSprite(&source, group, x, y);
    return i > 0 ? &GameObj->Sprites[i] : nullptr;
}


int32_t CreditedDifficulty()
{
    // With nobody credited the answer is Normal, which rules out revenge bullets and fire from
    // mirrored mice.
    return CurrentPlayer ? CurrentPlayer->Difficulty : Normal;
}

void AddScore(int32_t points)
{
    if (CurrentPlayer)
        CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, points);
}
