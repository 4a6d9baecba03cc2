/*
 * Soaks up contact with enemies and their fire until it can be paid back as a burst, beside the
 * ordinary shots and a piercing ring. Update runs the base update, then Guard, which moves the
 * aura to the body and fills GuardGauge, then RunBurst, so a burst begun in Guard gets its first
 * frame in the same call. Both need the sprites that OnSpawned creates and share the body's
 * HitMask, which a burst replaces and its last frame restores.
 */
#include "heroines/Playerpeline.h"

#include <cmath>

#include "heroines/Playertavine.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Enemybase.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Shotvolley.h"
#include "world/Spritegroup.h"

namespace {

const int8_t PelineId = 4;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t T10 = 10;
const int32_t MainGroup = 0;
const int32_t RingGroup = 1;
const int32_t GaugeGroup = 2;
const int32_t FairyGroup = 7;
const int32_t RingGroupSize = 3;
const int32_t BurstRingGroup = PlayerBodyGroup;
const int32_t AuraGroup = PlayerPartGroup;
const int32_t GuardFirstGroup = 2;
const int32_t BulletFirstGroup = 3;
const int32_t GuardEndGroup = HudGroup;

const int32_t FindsEnemies = 0x2;
const int32_t EnemyBullet = 0x4;
const int32_t QueriesNothing = 0x4000;

const int32_t RingHp = 300;
const int32_t RingHitLoss = 50;
const int32_t RingGone = 30;
const int32_t RingSpeed = 1920;
const int32_t FairyVx = 1536;
const int32_t FairyFan = 7;
const int32_t RingEvery = 4;

const int32_t BurstThreshold = 6400;
const int32_t BurstFrames = 100;
const int32_t EyesFrames = 120;
const int32_t AhyaEyes = 3;
const int32_t RingGrowFrames = 38;
const double RingRadius = 520;
const int32_t RingPoints = 21;
const int32_t RingSides = 20;
const int32_t RingWidth = 5;
const int32_t GuardSoundGap = 3;
const int32_t VoiceBurstSound = 19;

const int32_t EnemyGain = 16;
const int32_t BurstEnemyGain = 1;
const int32_t BulletGain = 32;
const int32_t BurstBulletGain = 21;
const int32_t BeamGain = 80;

const int32_t GaugeBarX = 13;
const int32_t GaugeFrameX = 63;
const int32_t GaugeTop = 35;
const int32_t GaugeRowStep = 313;
const int32_t GaugeHalfHeight = 768;  // 12 px high

TSpriteData& At(int32_t index)
{
    return RecordAt(index);
}

int32_t First(int32_t group)
{
    return GameObj->FirstSlot[group];
}

}  // namespace

void TPSRing::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    if (TPlayerBase* owner = PlayerOf(PlayerNo))
        CurrentPlayer = owner;
    TSpriteData& r = *self;

    if (GameObj->IsOffScreen(index)) {
        GameObj->ReleaseSprite(index);
        return;
    }
    if (r.Age % 2 != 0)
        return;

    // It pierces: every enemy inside is hit, each one weakening it.
    const int32_t end = First(EnemyEndGroup);
    for (int32_t e = GameObj->FindHitInRange(First(EnemyFirstGroup), end, index); e > 0;
         e = GameObj->FindHitInRange(e + 1, end, index)) {
        if (TEnemyBase* enemy = dynamic_cast<TEnemyBase*>(GameObj->Sprites[e].Behavior))
            enemy->OnHit(e, index);
        // OnHit has already run, so the enemy met the ring before this loss. From 300, five hits
        // leave 50 and the sixth brings 0, which is below RingGone.
        r.Hp = WrapSub(r.Hp, RingHitLoss);
        if (r.Hp <= RingGone) {
            GameObj->ReleaseSprite(index);
            return;
        }
    }

    // Scale and box height follow the Hp left, while the width stays. At 150 Hp x is 0.5, so Param
    // is 64 and the box runs from -24 to 23 px.
    const double x = r.Hp / double(RingHp);
    r.Param = Trunc32(x * 128);
    SetHitBox(r, -12 * Px, WrapMul(Trunc32(x * -48), Px), 11 * Px, WrapMul(Trunc32(x * 47), Px));
}

TPlayerPeline::TPlayerPeline()
{
    CharacterId = PelineId;
    // One behaviour object serves the rings of this player, so what differs between them, such as
    // Hp, stays in the sprite record. The player owns it.
    Ring = new TPSRing;
}

TPlayerPeline::~TPlayerPeline()
{
    delete Ring;
}

void TPlayerPeline::SetPlayerNo(int32_t n)
{
    TPlayerBase::SetPlayerNo(n);
    // Move finds the ring's owner through this number, so it must change together with the
    // player's.
    Ring->PlayerNo = n;
}

void TPlayerPeline::LoadCharacterImages()
{
    if (!GameObj)
        return;
    const TImageLoadInfo plain = {0, 0, 0};
    const TImageLoadInfo tinted = {0, 0, int32_t(CharacterColor[PelineId])};
    Template20.Image = GameObj->LoadImage("Shot_Ring.bmp", &plain);
    Template21.Image = GameObj->LoadImage("particle_l.bmp", &tinted);
    Template23.Image = GameObj->LoadImage("gaugePeli.bmp", &plain);
}

void TPlayerPeline::AllocShotGroups()
{
    AllocCharacterShotGroups(PelineId, PlayerNo);
}

void TPlayerPeline::OnSpawned()
{
    if (!GameObj)
        return;
    const TPolyLine circle = {nullptr, RingPoints, CharacterColor[PelineId], 0, RingWidth};
    Template22.Image = GameObj->AddPolyLine(circle);
    Template22.DrawMode = Hidden;

    if (VoicesUnlocked()) {
        BurstSound = VoiceBurstSound;
        if (DSound)
            DSound->LoadResource(VoiceBurstSound, "Ahya");
    } else {
        BurstSound = BeamSound;
    }

    GuardGauge = 0;
    BurstTimer = 0;
    BurstRingSprite = 0;
    GuardSoundTimer = 0;
    RingCount = 0;
    EyesTimer = 0;

    TSpriteData& ring = Template20;
    ring.Behavior = Ring;
    ring.DrawMode = Scaled;
    ring.Param = 128;
    ring.HitMask = 0x102;
    SetHitBox(ring, -12, -48, 11, 47, Px);
    ring.VX = RingSpeed;
    ring.Hp = RingHp;

    TSpriteData& aura = Template21;
    aura.DrawMode = Hidden;
    aura.HitMask = 0x16;
    SetHitBox(aura, -24, -32, 24, 31, Px);
    AuraSprite = GameObj->CreateSprite(&aura, AuraGroup, 0, 0);

    BurstRingSprite = GameObj->CreateSprite(&Template22, BurstRingGroup, 0, 0);

    const int32_t p = PlayerNo;
    // Player 0's gauge is centred at 35 px and player 1's at 35 + 313 = 348 px.
    const int32_t y = (GaugeTop + GaugeRowStep * p) * Px;
    GuardBarSprite = GameObj->CreateSprite(&Template23, ShotGroup(p, GaugeGroup), GaugeBarX * Px, y);
    if (GuardBarSprite > 0) {
        TSpriteData& bar = At(GuardBarSprite);
        bar.DrawMode = BoxMode;
        bar.Work2 = CharacterColor565[PelineId];
        bar.Param = 200;
    }
    GameObj->CreateSprite(&Template23, ShotGroup(p, GaugeGroup), GaugeFrameX * Px, y);
}

void TPlayerPeline::Shoot()
{
    if (!GameObj)
        return;
    const int32_t p = PlayerNo;
    const TSpriteData& body = RecordAt(MainSprite);

    FireShot(Template[Power < 2 ? T8 : Power < 5 ? T9
                                                 : T10],
        ShotGroup(p, MainGroup), body, 32, -2);

    // Counted at Power 0 too, and before the test, so rings are due on volleys 4, 8 and 12. One
    // held back for want of room waits four more volleys.
    RingCount = WrapAdd(RingCount, 1);
    if (Power < 1 || RingCount % RingEvery != 0)
        return;
    // One ring at a time up to level 2, two at level 3, then as many as the group holds.
    const int32_t group = ShotGroup(p, RingGroup);
    const int32_t free = GameObj->FreeCount(group);
    if ((Power <= 2 && free < RingGroupSize) || (Power == 3 && free < 2))
        return;
    FireShot(Template20, group, body, 32, -2);
}

void TPlayerPeline::FairyShoot()
{
    if (!GameObj)
        return;
    const TSpriteData& t = Template[Power < 2 ? T8 : Power < 5 ? T9
                                                               : T10];
    TSpriteData& shot = FireShot(t, ShotGroup(PlayerNo, FairyGroup), RecordAt(FairySprite), 32, -2);
    // The body's Age steps VY through the fan, so the spread depends on when shots are fired. Age
    // 9 gives 9 % 7 - 3 = -1, slightly upwards; Age 10 flies level.
    shot.VX = FairyVx;
    // The remainder keeps the dividend's sign.
    shot.VY = (RecordAt(MainSprite).Age % FairyFan - 3) * Px;
}

void TPlayerPeline::Update(TKeyBlock& held, TKeyBlock& pressed)
{
    TPlayerBase::Update(held, pressed);
    if (!GameObj)
        return;
    Guard();
    RunBurst();
}

void TPlayerPeline::Guard()
{
    TSpriteData& body = At(MainSprite);
    TSpriteData& aura = At(AuraSprite);
    TSpriteData& burstRing = At(BurstRingSprite);
    aura.X = body.X;
    aura.Y = body.Y;
    burstRing.X = body.X;
    burstRing.Y = body.Y;

    // Shows the gauge before this frame's touches are added. Its width is a 64th of the gauge in
    // px: 3200 gives 50, and the threshold of 6400 gives 100.
    SetHitBox(At(GuardBarSprite), 0, -GaugeHalfHeight, WrapMul(GuardGauge >> 6, Px), GaugeHalfHeight);

    const int32_t end = First(GuardEndGroup);
    // Outside PlayState nothing is searched, so the gauge stands still, though a running burst
    // goes on counting down.
    int32_t w = State == PlayState ? GameObj->FindHitInRange(First(GuardFirstGroup), end, AuraSprite) : 0;
    // Under steady contact the sound comes on every fifth frame: the timer is set to 0, counts to
    // 4 over the next four, and only then exceeds the gap.
    if (w > 0 && GuardSoundTimer > GuardSoundGap) {
        PlaySound(CrystalHitSound);
        GuardSoundTimer = 0;
    } else {
        GuardSoundTimer = WrapAdd(GuardSoundTimer, 1);
    }

    const bool burst = BurstTimer >= 1;
    const bool even = aura.Age % 2 == 0;
    while (w > 0) {
        const TSpriteData& touched = GameObj->Sprites[w];
        // During a burst an enemy is hit on even frames and then adds just 1, but it still adds 16
        // on odd ones, so two burst frames bring 17 instead of 32.
        if (touched.Type & FindsEnemies) {
            if (burst && even) {
                if (TEnemyBase* enemy = dynamic_cast<TEnemyBase*>(touched.Behavior))
                    enemy->OnHit(w, AuraSprite);
                GuardGauge = WrapAdd(GuardGauge, BurstEnemyGain);
            } else {
                GuardGauge = WrapAdd(GuardGauge, EnemyGain);
            }
        } else if (touched.Type & EnemyBullet) {
            // Revenge bullets fill the gauge in full even during a burst.
            const bool revenge = TplShotKM.Behavior && touched.Behavior == TplShotKM.Behavior;
            GuardGauge = WrapAdd(GuardGauge, burst && !revenge ? BurstBulletGain : BulletGain);
        } else {
            GuardGauge = WrapAdd(GuardGauge, BeamGain);
        }

        if (even) {
            const TMyPoint n = MyMath.Normalize(WrapSub(touched.X, body.X), WrapSub(touched.Y, body.Y));
            TSpriteData& s = At(GameObj->CreateSprite(&Template[SmallSparkTemplate], ParticleGroup,
                WrapAdd(body.X, 16 * n.x), WrapAdd(body.Y, 16 * n.y)));
            s.Param = 256 - MyMath.Random(10);
            s.Work4 = -10;
            s.VX = MyMath.Random(256) + 8 * n.x - 128;
            s.VY = MyMath.Random(256) + 8 * n.y - 128;
            // Turns the flight direction into one of 32 pictures, pi / 16 apart; adding pi makes
            // it non-negative. Flying straight right gives 16, and the mask folds 32 back to 0.
            s.Frame = Trunc32((Atan2(s.VY, s.VX) + Pi) / (Pi / 16)) & 31;
        }
        w = GameObj->FindHitInRange(w + 1, end, AuraSprite);
    }

    // The gauge must pass the threshold, not just reach it: 200 bullet touches at 32 make exactly
    // 6400, and one more starts the burst. The surplus is dropped. The gauge fills during a burst
    // too, and passing again sets the timer back to 100.
    if (GuardGauge > BurstThreshold) {
        PlaySound(BurstSound);
        body.HitMask = QueriesNothing;
        burstRing.DrawMode = PolyLineMode;
        aura.Hp = Power * 40 + 470;
        GuardGauge = 0;
        BurstTimer = BurstFrames;
        EyesTimer = EyesFrames;
    }
}

void TPlayerPeline::RunBurst()
{
    TSpriteData& body = At(MainSprite);
    TSpriteData& aura = At(AuraSprite);
    TSpriteData& burstRing = At(BurstRingSprite);

    if (BurstTimer > 0) {
        // One bullet a frame is erased at the body, which nothing can hit meanwhile.
        body.HitMask = Template[BodyTemplate].HitMask;
        // The body's usual mask has to be back for this search, as QueriesNothing would find
        // nothing. Only the first record found is looked at; if it is no bullet, none is erased
        // this frame.
        const int32_t b = GameObj->FindHitInRange(First(BulletFirstGroup), First(GuardEndGroup), MainSprite);
        if (b > 0 && (GameObj->Sprites[b].Type & EnemyBullet))
            GameObj->ReleaseSprite(b);
        body.HitMask = QueriesNothing;

        SetEyes(AhyaEyes);
        aura.DrawMode = BurstTimer % 2 != 0 ? Scaled : Additive;
        // Falls with the timer: 256 on the first frame, 128 when BurstTimer is 50, and 2 on the
        // last.
        aura.Param = Trunc32(BurstTimer * 2 * 0.01 * 128);

        // Frames since the burst began, 0 on the first. The radius is 0 then, 260 px at k = 19 and
        // 520 at k = 38, after which the ring is hidden.
        const int32_t k = BurstFrames - BurstTimer;
        if (k > RingGrowFrames) {
            burstRing.DrawMode = Hidden;
        } else {
            const double radius = Trunc32(k / double(RingGrowFrames) * RingRadius);
            const int32_t cx = FloorShift(burstRing.X, 7);
            const int32_t cy = FloorShift(burstRing.Y, 7);
            for (int32_t i = 0; i < RingPoints; i++) {
                // Twenty sides need 21 points: the last, at i = 20, has turned a full 2 * pi and
                // closes the circle.
                const double angle = i * 2 * Pi / RingSides;
                GameObj->SetPolyLinePoint(burstRing.Image, i, WrapAdd(cx, Trunc32(std::cos(angle) * radius)),
                    WrapAdd(cy, Trunc32(std::sin(angle) * radius)));
            }
        }

        // Counted down after use, so the clean-up runs within the burst's last frame and the body
        // gets its usual mask back there.
        BurstTimer--;
        if (BurstTimer == 0) {
            aura.DrawMode = Hidden;
            body.HitMask = Template[BodyTemplate].HitMask;
        }
    }

    // Starts 20 frames longer than the burst, so the look outlasts it. The eyes return to 0 only
    // if they are still the burst's, which leaves a look set elsewhere alone.
    if (EyesTimer > 0) {
        EyesTimer--;
        if (EyesTimer == 0 && Eyes == AhyaEyes)
            SetEyes(0);
    }
}
