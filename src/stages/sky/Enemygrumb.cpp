#include "stages/sky/Enemygrumb.h"

#include <cmath>

#include "music/Musicobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

// The second fighting state: circling the centre.
const int32_t GrumbOrbiting = 3;

const int32_t BodyGroup = 3;
const int32_t CardGroup = 2;

const int32_t BossParTime = 600;
const int32_t BodyHp = 120000;
const int32_t BalloonOffset = -40 * Px;
const int32_t BossMusic = 15;
const int32_t DefeatScore = 10000;
const uint8_t MirroredCopy = 0x20;

const int32_t TalkX = 420 * Px;
const int32_t EnterStep = 192;  // 1.5 px per frame
const int32_t BounceTop = 50 * Px;
const int32_t BounceBottom = 334 * Px;
const int32_t BounceSpeed = 2 * Px;
const int32_t OrbitStartY = 192 * Px;
const double OrbitHpShare = 0.7;
const int32_t CloseX = 340 * Px;  // a player this far right cuts phase 0 short
const int32_t PhaseCut = 255;

const int32_t PhaseLength[3] = {210, 128, 128};
const int32_t BurstWait = 210;

// Phase 1: the velocity ellipses (across, down) in px per frame, turned by 45 degrees.
const int32_t RingSize[2][2] = {{2, 4}, {6, 3}};
const int32_t RingBullets = 24;
const int32_t RingGap = 20;

const int32_t PairEnd = 100;
const int32_t PairSpeed = 4;

const int32_t OrbitFrames = 512;
const int32_t OrbitMask = OrbitFrames - 1;
const int32_t OrbitBack = 510;  // two steps back along the orbit
const double OrbitCentreX = 256;
const double OrbitCentreY = 192;
const double OrbitRadiusX = 164;
const double OrbitRadiusY = 100;
const int32_t OrbitFirePeriod = 10;
const double OrbitShotSpeed = 1.5;
const int32_t MirrorLine = 256 * Px;

// A bullet from the body toward the point (x, y) in 1/128 px at speed px per frame.
void AimAt(const TSpriteData& shape, const TSpriteData& body, int32_t x, int32_t y, double speed)
{
    TSpriteData* bullet = CreateRecord(shape, BulletGroup, body.X, body.Y);
    if (!bullet)
        return;
    const TMyPoint u = MyMath.Normalize(WrapSub(x, body.X), WrapSub(y, body.Y));
    bullet->VX = Trunc32(u.x * speed);
    bullet->VY = Trunc32(u.y * speed);
}

// The orbit point of step a; the angle is single precision, as replays were recorded with it.
TMyPoint OrbitPoint(int32_t a)
{
    const float theta = TwoPi * float(a) / float(OrbitFrames);
    return {Trunc32((std::cos(double(theta)) * OrbitRadiusX + OrbitCentreX) * Px),
        Trunc32((OrbitCentreY - std::sin(double(theta)) * OrbitRadiusY) * Px)};
}

}  // namespace

TEnemyGrumb::TEnemyGrumb()
{
    TplBody = TSpriteData();
    BalloonDX = BalloonOffset;
    BalloonDY = BalloonOffset;
    ParTime = BossParTime;
}

void TEnemyGrumb::Init()
{
    ResetBoss();
    Phase = 0;
    PhaseTime = 0;
    ShotCount = 0;
    // Type stays 0: the body is neither shot nor touched before the fight.
    TplBody.Behavior = static_cast<TEnemyBase*>(this);
    SetHitBox(TplBody, -24, -20, 23, 19, Px);
    TplBody.Hp = BodyHp;
}

void TEnemyGrumb::LoadGraphics()
{
    LoadTalkImages();
    if (!GameObj)
        return;
    // Image + 1 is the mirror picture, Image + 2 the beaten one.
    const TImageLoadInfo mirrored = {MirroredCopy, 0, 0};
    const TImageLoadInfo plain = {0, 0, 0};
    TplBody.Image = GameObj->LoadImage("e_grumb1.bmp", &mirrored);
    GameObj->LoadImage("e_grumb2.bmp", &plain);
}

void TEnemyGrumb::Appear(int32_t x, int32_t y)
{
    BodySprite = GameObj->CreateSprite(&TplBody, BodyGroup, x, y);
}

void TEnemyGrumb::Entering(TSpriteData& body)
{
    if (body.X > TalkX) {
        body.X -= EnterStep;
    } else {
        if (MusicObj)
            MusicObj->Play(BossMusic);
        State = BossWaiting;
        InTalk = 1;
    }
}

void TEnemyGrumb::Waiting(TSpriteData& body)
{
    // The dialogue clears InTalk at its end.
    if (!InTalk) {
        body.VY = BounceSpeed;
        body.Type = 2;
        StartFight(body);
    }
}

void TEnemyGrumb::OtherState(TSpriteData& body)
{
    if (State == GrumbOrbiting)
        Orbit(body);
}

void TEnemyGrumb::Leaving(TSpriteData& body)
{
    // The closing circle of the stage-clear wipe follows the sinking boss.
    GameObj->TransitionCenterX = FloorShift(body.X, 7);
    GameObj->TransitionCenterY = FloorShift(body.Y, 7);
}

void TEnemyGrumb::Bounce(TSpriteData& body)
{
    if (body.Y < BounceTop)
        body.VY = BounceSpeed;
    if (body.Y > BounceBottom)
        body.VY = -BounceSpeed;

    if (Phase < 0 || Phase > 2)
        Phase = 0;
    if (PhaseTime >= PhaseLength[Phase]) {
        Phase = (Phase + 1) % 3;
        PhaseTime = 0;
    }

    const int32_t difficulty = CreditedDifficulty();
    if (Phase == 0) {
        // Two bursting bullets to the top and the bottom edge, where they turn into spawners.
        if (PhaseTime == 0) {
            const int32_t n = difficulty == Easy ? 1 : 2;
            for (int32_t i = 0; i < n; i++) {
                TSpriteData* bullet = CreateRecord(TplShotExp, BulletGroup, body.X, body.Y);
                if (!bullet)
                    continue;
                const TMyPoint u =
                    MyMath.Normalize(WrapSub((325 + 35 * i) * Px, body.X), WrapSub(384 * i * Px, body.Y));
                const int32_t speed = 4 + 3 * i;
                bullet->VX = WrapMul(u.x, speed);
                bullet->VY = WrapMul(u.y, speed);
                bullet->Hp = -1;
            }
            ShotCount = BurstWait;
        }
        if (PhaseTime > 30 && difficulty > Easy) {
            for (int32_t i = 0; i < GameObj->PlayerCount; i++) {
                const TPlayerBase* player = PlayerOf(i);
                const TSpriteData* near = player && player->MainSprite > 0 ? Record(player->MainSprite) : nullptr;
                if (near && near->X > CloseX && player->Hp > 0)
                    PhaseTime = PhaseCut;
            }
        }
    } else if (Phase == 1) {
        const int32_t rings = difficulty == Easy ? 1 : 2;
        for (int32_t k = 0; k < rings; k++) {
            if (PhaseTime != RingGap * k)
                continue;
            PlaySound(ShotSound);
            const double a = RingSize[k][0] * Px;
            const double b = RingSize[k][1] * Px;
            for (int32_t j = 0; j < RingBullets; j++) {
                TSpriteData* bullet = CreateRecord(TplShotA, BulletGroup, body.X, body.Y);
                if (!bullet)
                    continue;
                const double phi = 2 * Pi * j / RingBullets;
                const int32_t px = Trunc32(std::cos(phi) * a);
                const int32_t py = Trunc32(std::sin(phi) * b);
                bullet->VX = Trunc32(px * std::cos(Pi / 4) - py * std::sin(Pi / 4));
                bullet->VY = Trunc32(py * std::cos(Pi / 4) + px * std::sin(Pi / 4));
            }
        }
    } else if ((PhaseTime & 15) == 0 && PhaseTime < PairEnd) {
        for (int32_t i = 0; i < 2; i++)
            AimAt(TplShotA, body, 200 * Px, (128 + 128 * i) * Px, PairSpeed);
    }

    PhaseTime = WrapAdd(PhaseTime, 1);
    if (ShotCount > 0)
        ShotCount--;

    // Only on the centre line: a body at an odd pixel row never gets there and keeps bouncing.
    if (body.Hp < MaxHp * OrbitHpShare && body.Y == OrbitStartY && ShotCount == 0) {
        State = GrumbOrbiting;
        body.VY = 0;
        body.Age = 0;
    }
}

void TEnemyGrumb::Orbit(TSpriteData& body)
{
    const int32_t a = body.Age & OrbitMask;
    const TMyPoint p = OrbitPoint(a);
    body.X = p.x;
    body.Y = p.y;
    body.Frame = body.X > MirrorLine ? 0 : 1;

    if (body.Age % OrbitFirePeriod != 0)
        return;
    const TMyPoint back = OrbitPoint((a + OrbitBack) & OrbitMask);
    ShotCount++;
    const int32_t difficulty = CreditedDifficulty();
    int32_t limit = 12;
    if (difficulty == Expert) {
        limit = 2;
    } else if (difficulty != Easy) {
        const int32_t third = MaxHp > 0 ? Trunc32(3.0 * body.Hp / (MaxHp * OrbitHpShare)) : 0;
        limit = WrapAdd(WrapMul(third, 4), 4);
    }
    const TSpriteData* shape = &TplShotA;
    if (ShotCount >= limit) {
        ShotCount = 0;
        // On Easy the would-be bursting shot is left out.
        if (difficulty == Easy)
            return;
        shape = &TplShotExp;
    }
    AimAt(*shape, body, back.x, back.y, OrbitShotSpeed);
}

void TEnemyGrumb::Die(int32_t index)
{
    ClearBullets();
    TSpriteData* self = Record(index);
    State = BossBeaten;
    if (!self)
        return;
    TSpriteData& body = *self;
    body.Age = 0;
    body.Type = 0;
    body.Frame = 2;

    // A revealed secret item (harmless, so not cleared) leaves group 2 no room for the card.
    TSpriteData* card = CreateRecord(TplCard, CardGroup, body.X, body.Y);
    if (card) {
        card->VY = -Px;
        card->Type = 0;
        card->Work1 = 2;
        card->Work3 = CurrentPlayer ? CurrentPlayer->PlayerNo : 0;
    }
    if (CurrentPlayer)
        CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, DefeatScore);
}

void TEnemyGrumb::Finish()
{
    State = BossLeaving;
    TSpriteData* body = Record(BodySprite);
    if (body)
        body->VY = 2 * Px;
    CloseStage(3, -5);
}
