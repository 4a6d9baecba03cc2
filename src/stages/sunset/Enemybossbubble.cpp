/*
 * Runs the sunset boss as two records: a body that is steered and hit, and a bubble that is only
 * drawn and whose scale follows the body's hit points. BeforeStates picks this frame's bubble and
 * counts Tick, the handler of the current state steers the body, and AfterStates then moves the
 * entry bubbles and eggs and puts the bubble back on the body. The body's Work3 keeps the bubble's
 * index; there, as in Egg and Intro, 0 means no sprite. Init has to fill the templates before
 * Appear copies them. Places and speeds are in 1/128 px.
 */
#include "stages/sunset/Enemybossbubble.h"

#include <cmath>

#include "music/Musicobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "stages/sunset/Enyuyake.h"
#include "world/Drawmode.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

const int32_t BodyGroup = 2;
const int32_t BossMusic = 14;
const int32_t Hittable = 2;
const int32_t BossBubble = 0x8000;
// BossBubble and Hittable combined: a freed bubble can be hit and also turns back at the left edge
// in TEnBubbleS::Move.
const int32_t FreeBubble = 0x8002;
const int32_t BossScore = 10000;

const int32_t BodyHalf = 120 * Px;
const int32_t BodyHp = 80000;
const int32_t BubbleLeft = -64 * Px;
const int32_t BubbleRight = 63 * Px;
const int32_t BubbleHp = 10000;
const int32_t BalloonOffset = -50 * Px;
const int32_t BossParTime = 600;

const double EnterSpeed = 6.7;
const int32_t EnterFrames = 30;
const int32_t EnterBrake = 28;  // trunc(6.7 * 128 / 30)
const double FightSpeed = 1.2;
const int32_t FullScale = 256;  // the own bubble at twice its picture's size

// The radius is the own bubble's scale times 60: 120 px at full strength, 30 px at the end.
const double RadiusPerScale = 15360.0 / 256.0;
// Full strength gives 80000 * ScalePerHp = 1.5; with the 0.5 added in AfterStates that is 2.0, or
// 256 in 1/128 steps. At 0 hit points the 0.5 alone leaves scale 64, and 64 * 60 = 3840 is a
// radius of 30 px.
const double ScalePerHp = 1.5 * 1.25e-5;
const int32_t WobbleFrames = 60;
const int32_t WobbleFast = 10;
const int32_t WobblePeriod = 120;

const int32_t FrameRight = 512 * Px;
const int32_t FrameBottom = 384 * Px;
// Frames of the aimed phase and of the egg phase. An egg takes 128 / 2 = 64 frames to burst, so a
// pair is gone well before its phase ends.
const int32_t PhaseLength[2] = {199, 120};
const int32_t AimedPeriod = 50;
const int32_t AimedLast = 100;
const int32_t AimedSpeed = 320;
const int32_t EggsEnd = 3600;  // fight frames after which no more eggs are laid
const int32_t PhaseCut = 512;

const int32_t EggRim = 17 * Px;
const int32_t EggGrowth = 2;
const int32_t EggBurst = 128;
const int32_t EggFan = 3;
const double FanSpeed = 2.2;

const int32_t IntroStart[2] = {70, 146};
const int32_t IntroBrakeAfter[2] = {98, 172};
const int32_t IntroY[2] = {120 * Px, 192 * Px};
const int32_t IntroX = 576 * Px;
const double IntroAngle[2][2] = {{2.6, -3.5}, {-2.9, -5.7}};  // atan2 arguments (y, x)
const double IntroSpeed[2] = {8.7, 6.5};
const double FreeAngle[2][2] = {{-10, -2}, {2, -10}};
const int32_t IntroBrake[2] = {37, 27};

// VX, VY of speed px per frame along angle; the direction is cut to 1/128 first, as replays
// were recorded with it.
void SetVelocity(TSpriteData& s, double angle, double speed)
{
    // At 3 * Pi / 4 and speed 1.2 the cosine gives -90.5, cut to -90, so VX is -108 and VY is 108.
    // Multiplying before cutting would give slightly different speeds.
    s.VX = Trunc32(Trunc32(std::cos(angle) * 128) * speed);
    s.VY = Trunc32(Trunc32(std::sin(angle) * 128) * speed);
}

int32_t Radius(const TSpriteData& bubble)
{
    return Trunc32(bubble.Work3 * RadiusPerScale);
}

}  // namespace

TEnemyBossBubble::TEnemyBossBubble()
{
    BalloonDX = BalloonOffset;
    BalloonDY = BalloonOffset;
    ParTime = BossParTime;
    // Owned here and shared by the large bubbles, so it must not keep the state of a single
    // bubble.
    BubbleBehavior = new TEnBubbleL;
}

TEnemyBossBubble::~TEnemyBossBubble()
{
    delete BubbleBehavior;
}

void TEnemyBossBubble::Init()
{
    ResetBoss();
    Phase = 0;
    PhaseTime = 0;
    Tick = 0;
    Intro[0] = Intro[1] = 0;
    Egg[0] = Egg[1] = 0;

    TplBody = TSpriteData();
    // The body's record calls back into this object, so its hits and death arrive at HitTest and
    // Die above.
    TplBody.Behavior = static_cast<TEnemyBase*>(this);
    SetHitBox(TplBody, -BodyHalf, -BodyHalf, BodyHalf, BodyHalf);
    TplBody.Hp = BodyHp;
    // Type stays 0 during the entry and the talk; Waiting makes the body hittable when the fight
    // starts.
    TplBody.Type = 0;

    ResetTemplate(TplBubble, BubbleBehavior);
    TplBubble.DrawMode = Stretched;
    SetHitBox(TplBubble, BubbleLeft, BubbleLeft, BubbleRight, BubbleRight);
    TplBubble.Hp = BubbleHp;
}

void TEnemyBossBubble::LoadGraphics()
{
    LoadTalkImages();
    const TImageLoadInfo plain = {0, 0, 0};
    TplBubble.Image = GameObj->LoadImage("e_BubbleL.bmp", &plain);
}

void TEnemyBossBubble::Appear(int32_t x, int32_t y)
{
    if (MusicObj)
        MusicObj->Play(BossMusic);
    const int32_t body = GameObj->CreateSprite(&TplBody, BodyGroup, x, y);
    if (body == 0)
        return;
    // Set only once the record exists: BodySprite is the shooter that Fight hands to FireAimed.
    BodySprite = body;
    TSpriteData& b = GameObj->Sprites[body];
    b.Image = TplCard.Image;
    SetVelocity(b, Atan2(-1.6, -6.0), EnterSpeed);

    const int32_t own = GameObj->CreateSprite(&TplBubble, EnemyGroup, x, y);
    if (own != 0) {
        TSpriteData& bubble = GameObj->Sprites[own];
        // Only drawn: neither moved by the world nor hit.
        bubble.Behavior = nullptr;
        bubble.Work3 = FullScale;
        bubble.Work4 = FullScale;
    }
    // May be 0 when the group was full; BeforeStates then falls back on Scratch.
    b.Work3 = own;
}

bool TEnemyBossBubble::HitTest(int32_t a, int32_t b)
{
    // The circle's radius is HitRight, which AfterStates renews from the hit points, so the target
    // shrinks with the bubble.
    return HitTestRound(a, b);
}

void TEnemyBossBubble::Finish()
{
    CloseStage(1, -7);
}

void TEnemyBossBubble::BeforeStates(TSpriteData& body)
{
    // Without its own bubble the boss still fights; a scratch bubble keeps the sums going.
    Scratch = TSpriteData();
    // Without this scale the radius would be 0; with it Fight bounces the body at 120 px from the
    // edges.
    Scratch.Work3 = FullScale;
    TSpriteData* own = body.Work3 > 0 ? Record(body.Work3) : nullptr;
    Bubble = own ? own : &Scratch;
    Tick = WrapAdd(Tick, 1);
}

void TEnemyBossBubble::Entering(TSpriteData& body)
{
    // VX and VY both start negative, so one positive step brakes both. VX is about -824 and needs
    // 30 steps of 28; VY, about -214, is used up after 8 and is held at 0 meanwhile.
    if (Tick > EnterFrames) {
        body.VX = WrapAdd(body.VX, EnterBrake);
        body.VY = WrapAdd(body.VY, EnterBrake);
        if (body.VY > 0)
            body.VY = 0;
        if (body.VX >= 0) {
            body.VX = 0;
            body.VY = 0;
            State = BossWaiting;
            // Opens the talk. Waiting does nothing until InTalk is back at 0.
            InTalk = 1;
        }
    }
}

void TEnemyBossBubble::Waiting(TSpriteData& body)
{
    if (InTalk == 0) {
        SetVelocity(body, 3 * Pi / 4, FightSpeed);
        body.Type = Hittable;
        StartFight(body);
    }
}

void TEnemyBossBubble::AfterStates(TSpriteData& body)
{
    TSpriteData& bubble = *Bubble;
    // Both calls come before the new scale is set, so BlowEggs places the eggs on the rim as it
    // was last drawn, wobble included.
    IntroBubbles();
    BlowEggs(body, bubble);

    bubble.X = body.X;
    bubble.Y = body.Y;
    // Recomputed from the hit points every frame, so the wobble added below never piles up. At
    // 40000 points the scale is about 160, a radius near 75 px.
    bubble.Work3 = Trunc32((body.Hp * ScalePerHp + 0.5) * 128);
    bubble.Work4 = bubble.Work3;
    // Taken before the wobble is added, so the hit circle stays steady while the picture quivers.
    body.HitRight = Radius(bubble);

    // A bounce sets Work1 to 60. While it runs down the wobble turns 3 steps a frame, then 2 for
    // the last ten, and 1 at rest, when a full turn takes 120 frames.
    if (bubble.Work1 > 0) {
        bubble.Work1--;
        bubble.Work2 = WrapAdd(bubble.Work2, bubble.Work1 > WobbleFast ? 3 : 2);
    } else {
        bubble.Work2 = WrapAdd(bubble.Work2, 1);
    }
    // Cosine and sine drive the two scales a quarter turn apart, so one side swells while the
    // other shrinks. The amplitude falls from nearly 0.1 after a bounce to 0.05 at rest.
    const double phase = bubble.Work2 / double(WobblePeriod) * (2 * Pi);
    const double amplitude = bubble.Work1 * 0.05 / WobbleFrames + 0.05;
    bubble.Work3 = WrapAdd(bubble.Work3, Trunc32(std::cos(phase) * amplitude * 128));
    bubble.Work4 = WrapAdd(bubble.Work4, Trunc32(std::sin(phase) * amplitude * 128));
}

void TEnemyBossBubble::Fight(TSpriteData& body, TSpriteData& bubble)
{
    const int32_t r = Radius(bubble);
    PhaseTime = WrapAdd(PhaseTime, 1);

    if (body.X < r || body.X > FrameRight - r) {
        body.VX = WrapSub(0, body.VX);
        bubble.Work1 = WobbleFrames;
    }
    if (body.Y < r || body.Y > FrameBottom - r) {
        body.VY = WrapSub(0, body.VY);
        bubble.Work1 = WobbleFrames;
    }

    // The change is made before the phase is acted on, so the new phase sees PhaseTime 0 in this
    // same call: a shot at 0, 50 and 100, or one pair of eggs.
    if (PhaseTime >= PhaseLength[Phase & 1]) {
        PhaseTime = 0;
        Phase = (Phase + 1) & 1;
    }

    if ((Phase & 1) == 0) {
        if (PhaseTime >= 0 && PhaseTime % AimedPeriod == 0 && PhaseTime <= AimedLast)
            FireAimed(BodySprite, AimedSpeed);
        return;
    }
    if (FightTime > EggsEnd) {
        // Already past either phase length, so the next call goes back to the aimed phase instead
        // of idling through 120 frames.
        PhaseTime = PhaseCut;
        return;
    }
    if (PhaseTime != 0 || !CurrentPlayer || CurrentPlayer->Difficulty <= 0)
        return;
    for (int32_t& egg : Egg) {
        egg = GameObj->CreateSprite(&TplBubbleS, EnemyGroup, body.X, body.Y);
        if (egg == 0)
            continue;
        // Never hit and never moved by the world: the boss grows it on its rim.
        TSpriteData& e = GameObj->Sprites[egg];
        e.Behavior = nullptr;
        // Without the Hittable bit, unlike the fan bubbles, which keep the template's Type and add
        // BossBubble to it.
        e.Type = BossBubble;
        e.Work3 = 0;
        e.Work4 = 0;
    }
}

void TEnemyBossBubble::BlowEggs(const TSpriteData& body, const TSpriteData& bubble)
{
    if (Egg[0] == 0 && Egg[1] == 0)
        return;
    const int32_t r = Radius(bubble);
    int32_t burst = 0;
    for (int32_t k = 0; k < 2; k++) {
        if (!NamesRecord(Egg[k]))
            continue;
        // Departs: A record released under the boss's hands (a bomb) is no longer its egg.
        TSpriteData& egg = GameObj->Sprites[Egg[k]];
        // An egg has no Behavior, so a record that has one is another sprite that took over the
        // slot. Writing to it would move a stranger.
        if (!GameObj->SlotUsed[Egg[k]] || egg.Behavior) {
            Egg[k] = 0;
            continue;
        }
        const int32_t side = k == 0 ? -1 : 1;
        egg.X = body.X;
        // At full size the radius is 120 px, so the eggs sit 103 px above and below the middle.
        egg.Y = WrapAdd(body.Y, WrapMul(WrapSub(r, EggRim), side));
        egg.Work3 = WrapAdd(egg.Work3, EggGrowth);
        egg.Work4 = egg.Work3;
        if (egg.Work3 < EggBurst)
            continue;

        // The top egg fans upward, the bottom egg downward.
        for (int32_t j = 0; j < EggFan; j++) {
            // The angles are -135, -90 and -45 degrees, whose sines are negative, which is up on
            // the screen. The factor -side keeps that for the top egg and mirrors it for the
            // bottom one.
            const double angle = -3 * Pi / 4 + j * Pi / 4;
            TSpriteData* fan = nullptr;
            const int32_t made = GameObj->CreateSprite(&TplBubbleS, EnemyGroup, egg.X, egg.Y);
            if (made != 0)
                fan = &GameObj->Sprites[made];
            // Drawn even when the group is full, so that replays draw the same numbers.
            const int32_t phase = GameRandom() % WobblePeriod;
            if (!fan)
                continue;
            fan->VX = Trunc32(std::cos(angle) * FanSpeed * 128);
            fan->VY = Trunc32(std::sin(angle) * FanSpeed * (-side) * 128);
            fan->Type |= BossBubble;
            fan->Work1 = WobbleFrames;
            fan->Work2 = phase;
        }
        // Only after the fan is made, since its bubbles start from the egg's own X and Y.
        GameObj->ReleaseSprite(Egg[k]);
        Egg[k] = 0;
        burst++;
    }
    // One sound for the pair. If one egg was lost, the other bursts silently.
    if (burst == 2)
        PlaySound(ShotSound);
}

void TEnemyBossBubble::IntroBubbles()
{
    for (int32_t k = 0; k < 2; k++) {
        if (Tick == IntroStart[k]) {
            Intro[k] = GameObj->CreateSprite(&TplBubble, EnemyGroup, IntroX, IntroY[k]);
            if (Intro[k] != 0)
                SetVelocity(GameObj->Sprites[Intro[k]], Atan2(IntroAngle[k][0], IntroAngle[k][1]), IntroSpeed[k]);
        }
        if (!NamesRecord(Intro[k]))
            continue;
        TSpriteData& b = GameObj->Sprites[Intro[k]];
        // The slot may have been freed or reused after a hit; the Behavior tells whether it still
        // holds a large bubble.
        if (!GameObj->SlotUsed[Intro[k]] || b.Behavior != BubbleBehavior) {
            Intro[k] = 0;
            continue;
        }
        // The first bubble comes in falling and the second rising, so VY is braked from opposite
        // signs. Each part stops at exactly 0, which the test for a stopped bubble below relies
        // on.
        if (b.Type == 0 && Tick > IntroBrakeAfter[k]) {
            const int32_t step = IntroBrake[k];
            if (k == 0) {
                b.VX = b.VX + step > 0 ? 0 : b.VX + step;
                b.VY = b.VY - step < 0 ? 0 : b.VY - step;
            } else {
                b.VX = b.VX + step > 0 ? 0 : b.VX + step;
                b.VY = b.VY + step > 0 ? 0 : b.VY + step;
            }
        }
        // Stopped, it waits harmlessly until the fight runs, then it is an ordinary bubble.
        if (b.VX == 0 && b.VY == 0 && State == BossFighting) {
            b.Type = FreeBubble;
            SetVelocity(b, Atan2(FreeAngle[k][0], FreeAngle[k][1]), FightSpeed);
            // From here on the boss forgets the bubble, and its own Move alone decides its path.
            Intro[k] = 0;
        }
    }
}

void TEnemyBossBubble::Die(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    ClearBullets();
    // Forgotten at once, or BlowEggs would go on growing them and burst them into new fans after
    // the defeat.
    Egg[0] = Egg[1] = 0;
    PlaySound(ExplosionSound);
    State = BossBeaten;
    TSpriteData& body = *self;
    body.VX = 0;
    body.VY = 0;
    body.Age = 0;
    body.Type = 0;
    TSpriteData* own = body.Work3 > 0 ? Record(body.Work3) : nullptr;
    // Hidden rather than released, as the body's Work3 still names this record.
    if (own)
        own->DrawMode = Hidden;
    if (CurrentPlayer)
        CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, BossScore);
}
