/*
 * Runs a stage boss: a body with a five-link arm whose end, the TEnMouse sprite, is a separate
 * target that charges up and fires a beam. Init fills the sprite templates and reserves the arm's
 * lines, so it has to come before Appear, which links the records through Work3. State then leads
 * from Entering through Waiting and the fight to Beaten, while AfterStates moves the screen and
 * the arm. Fight picks one of five bullet patterns from Phase and PhaseTime, and calls
 * Mouse->Trigger to order a beam. Positions are in 1/128 pixel, and a sprite index of 0 stands for
 * no sprite.
 */
#include "stages/floor/Enemynovaterm.h"

#include <algorithm>
#include <cmath>

#include "music/Musicobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "stages/floor/Tsstage2.h"
#include "world/Drawmode.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

namespace {

const int32_t PartsGroup = 2;
const int32_t BossTrack = 17;

const int32_t BodyHp = 200000;
const int32_t MouseHp = 100000;
const int32_t LinkCount = 5;
const uint32_t LinkColor = 0x3278;
const int32_t LinkLength = 30 * Px;
const int32_t ArmOffsetX = 65 * Px;  // right of the body
const int32_t ArmOffsetY = 256;
const int32_t MouseHang = 3072;  // the picture hangs 24 px left of the tip
const int32_t CollapseAge = 10;

const int32_t StopX = 420 * Px;
const int32_t EnterStep = 192;
const int32_t FightAge = 90;
const int32_t ScreenRise = 35 * Px;  // above the body
const int32_t ScreenStep = 12;
const int32_t ScreenFull = 128;
const int32_t ScreenFadeAfter = 115;

// The dash: 50 frames of PhaseTime moving right at 2 px a frame, then left at 8 px a frame until
// the body is 50 px from the left edge.
const int32_t DashOut = 50;
const int32_t DashRight = 256;
const int32_t DashLeft = 1024;
const int32_t DashEndX = 6400;
// Must stay above every entry of PatternLength: storing it in PhaseTime makes Fight see the
// pattern as over on its next call.
const int32_t EndPattern = 256;
const int32_t PatternCount = 5;
const int32_t PatternLength[PatternCount] = {210, 128, 128, 200, 250};
const int32_t ExpertLaserPeriod = 180;
const int32_t CardsUntil = 3600;

const int32_t ChargeFrames = 60;
const int32_t BeamReach = 640;
const int32_t BeamWidth = 40;
const int32_t FanParticles = 16;
const int32_t MouseScore = 30000;
const int32_t BodyScore = 10000;

const int32_t BoxRise = 34 * Px;  // above the body: the screen's middle
const uint16_t BoxWhite = 0xFFFF;
const int32_t CaptureRange = 10 * Px;
const int32_t PullSpeed = 5;
// Far to the right of anything visible (6000 px and 2048 px): captured sprites are parked here
// rather than released.
const int32_t HiddenBodyX = 768000;
const int32_t HiddenFairyX = 262144;

// A bullet from shape at (x, y); the record or null when its group is full.
TSpriteData* Shot(const TSpriteData& shape, int32_t x, int32_t y)
{
    const int32_t i = GameObj->CreateSprite(&shape, BulletGroup, x, y);
    return i > 0 ? &GameObj->Sprites[i] : nullptr;
}

// Looks only at the first link. The arm collapses from its outer end, so this link is the last to
// lose its Hp, and it answers for the whole arm.
bool LinkAlive(const TSpriteData& body)
{
    const TSpriteData* link = LiveRecord(body.Work3);
    return link && link->Hp > 0;
}

}  // namespace

void TEnMouse::Reset()
{
    ChargeCount = 0;
    Charging = 0;
    Killer = 0;
}

// Only raises the flag; Move does the charging. A call during a charge changes nothing, because
// ChargeCount is not restarted.
void TEnMouse::Trigger()
{
    Charging = 1;
}

void TEnMouse::Move(int32_t index)
{
    // Type is 0 before the fight, until Waiting sets it to 2, and again after Die, so the arm end
    // neither charges nor fires at those times.
    TSpriteData* self = Record(index);
    if (!self || self->Type == 0)
        return;
    TSpriteData& s = *self;

    // The body is beaten: the arm end goes down with it and scores nothing.
    const TSpriteData* body = LiveRecord(Body);
    if (body && body->Hp <= 0) {
        // The score is saved before the hit and put back after it, which cancels the points Die
        // would add.
        const int32_t score = CurrentPlayer ? CurrentPlayer->Score : 0;
        OnHit(index, index);
        if (CurrentPlayer)
            CurrentPlayer->Score = score;
        return;
    }

    // A charge lasts 60 calls. The count reaches 60 inside this block, so the beam below goes out
    // in the same call as the last charging step.
    if (Charging && ChargeCount < ChargeFrames) {
        if (ChargeCount == 0)
            PlaySound(ChargeSound);
        if ((s.Age & 1) == 0) {
            // The offset is -80 to 79 px on each axis. A tenth of it, negated, becomes the
            // velocity, so the spark covers the way back to the tip in ten frames.
            const int32_t dx = (GameRandom() % 160 - 80) * Px;
            const int32_t dy = (GameRandom() % 160 - 80) * Px;
            const int32_t p = GameObj->CreateSprite(&TplTrail, ParticleGroup, WrapAdd(s.X, dx), WrapAdd(s.Y, dy));
            // Drawn whether or not the record was made, so that replays draw the same.
            const int32_t param = GameRandom() % 10 + 100;
            if (p > 0) {
                TSpriteData& spark = GameObj->Sprites[p];
                if (Spark)
                    spark.Behavior = Spark;
                spark.VX = -dx / 10;
                spark.VY = -dy / 10;
                spark.Work3 = index;
                spark.Work1 = dx;
                spark.Work2 = dy;
                spark.Param = param;
                spark.Work4 = 15;
            }
        }
        ChargeCount++;
    }

    if (ChargeCount == ChargeFrames) {
        PlaySound(BeamSound);
        GameObj->CreateSprite(&TplLaser, EnemyGroup, s.X, s.Y);
        // Every beam shares the one polyline: a new beam moves the one before.
        const int32_t x = FloorShift(s.X, 7);
        // Polyline points are whole pixels, so the 1/128 pixel position is shifted down by 7 bits.
        const int32_t y = FloorShift(s.Y, 7);
        GameObj->SetPolyLinePoint(TplLaser.Image, 0, x, y);
        GameObj->SetPolyLinePoint(TplLaser.Image, 1, x - BeamReach, y);
        // The image number indexes PolyLines directly here, so it is checked against the list's
        // bounds first.
        if (TplLaser.Image >= 0 && TplLaser.Image < int32_t(GameObj->PolyLines.size()))
            GameObj->PolyLines[size_t(TplLaser.Image)].Width = BeamWidth;
        for (int32_t i = 0; i < FanParticles; i++) {
            const int32_t p = GameObj->CreateSprite(&TplTrail, ParticleGroup, s.X, s.Y);
            // The fan opens to the left, along the beam: i = 0 gives 135 degrees, i = 8 gives 180
            // and i = 15 about 219.
            const float a = float(i * Pi / 32 + (Pi - Pi / 4));
            const int32_t speed = GameRandom() % 1024 + 1;
            const int32_t param = 255 - GameRandom() % 10;
            if (p <= 0)
                continue;
            TSpriteData& spark = GameObj->Sprites[p];
            spark.Behavior = TplParticle.Behavior;
            spark.VX = Trunc32(std::cos(double(a)) * speed);
            spark.VY = Trunc32(std::sin(double(a)) * speed);
            spark.Param = param;
            spark.Work4 = -5;
        }
        ChargeCount = 0;
        Charging = 0;
    }
}

// Called for a shot-down arm end as well as for one that falls with the body. It only starts the
// collapse; MoveArm releases the record later.
void TEnMouse::Die(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    DieBig(index, 3);
    DieSmall(index);
    // The record stays: the arm hangs from it until it collapses.
    self->DrawMode = Hidden;
    // Type 0 stops Move from acting again, and Age 0 starts the ten-frame wait that MoveArm checks
    // before the first link falls.
    self->Type = 0;
    self->Age = 0;
    AddScore(MouseScore);
    PlaySound(ExplosionSound);
    // Kept because the links explode many frames later, when CurrentPlayer may be someone else.
    Killer = CurrentPlayer ? CurrentPlayer->PlayerNo : 0;
}

TEnemyNovaTerm::TEnemyNovaTerm()
    : Mouse(new TEnMouse), Laser(new TSprLaser), ChargeSpark(new TSprParticleTame)
{
    BalloonDX = -40 * Px;
    BalloonDY = -40 * Px;
    ParTime = 600;
    // Lent, not given: the destructor below deletes the spark behaviour separately from Mouse.
    Mouse->Spark = ChargeSpark;
}

// The templates and Mouse->Spark hold plain pointers to these three objects, so no sprite may
// still use them as its behaviour afterwards.
TEnemyNovaTerm::~TEnemyNovaTerm()
{
    delete Mouse;
    delete Laser;
    delete ChargeSpark;
}

void TEnemyNovaTerm::Finish()
{
    CloseStage(1, -7);
}

void TEnemyNovaTerm::Init()
{
    ResetBoss();
    for (int32_t i = 0; i < LinkCount; i++) {
        // Only the first line's number is kept. Appear adds 0 to 4 to it, so the five lines must
        // get consecutive numbers and no other line may be added in between.
        const int32_t line = GameObj->AddPolyLine({nullptr, 2, LinkColor, 0, 2});
        if (i == 0)
            TplArm.Image = line;
    }
    Phase = 0;
    PhaseTime = 0;
    BobCount = 0;
    Dash = 0;
    Aim = 0;
    SuctionSprite = 0;
    ScreenSprite = 0;
    TplLaser.Behavior = Laser;
    TplTrail.Behavior = ChargeSpark;

    TplBody.Behavior = static_cast<TEnemyBase*>(this);
    TplBody.DrawMode = Shown;
    // The body and the arm end start with Type 0; Waiting switches both to 2 once the talk is
    // over.
    TplBody.Type = 0;
    SetHitBox(TplBody, -70, -70, 70, 70, Px);
    TplBody.Hp = BodyHp;

    TplArm.Behavior = nullptr;
    TplArm.DrawMode = PolyLineMode;
    TplArm.Type = 0;
    SetHitBox(TplArm, 0, 0, 0, 0);
    // Links have an empty hit box, so this Hp is a mark rather than health: 1 while the link
    // holds, 0 once MoveArm has begun to drop it.
    TplArm.Hp = 1;

    TplMouse.Behavior = Mouse;
    TplMouse.DrawMode = Shown;
    TplMouse.Type = 0;
    SetHitBox(TplMouse, -20, -15, 19, 14, Px);
    TplMouse.Hp = MouseHp;

    TplScreen.Behavior = nullptr;
    TplScreen.DrawMode = Hidden;
    TplScreen.Type = 0;
    TplScreen.Work3 = 128;
    TplScreen.Work4 = 12;
}

void TEnemyNovaTerm::LoadGraphics()
{
    LoadTalkImages();
    const TImageLoadInfo plain = {0, 0, 0};
    TplBody.Image = GameObj->LoadImage("e_novaterm.bmp", &plain);
    TplMouse.Image = GameObj->LoadImage("e_n_mouse.bmp", &plain);
    TplScreen.Image = GameObj->LoadImage("e_n_screen.jpg", &plain);
}

void TEnemyNovaTerm::Appear(int32_t x, int32_t y)
{
    ScreenSprite = GameObj->CreateSprite(&TplScreen, PartsGroup, 0, 0);
    BodySprite = GameObj->CreateSprite(&TplBody, PartsGroup, x, y);
    Mouse->Body = BodySprite;

    // The chain runs through Work3: body, the five links, the arm end.
    TSpriteData* previous = LiveRecord(BodySprite);
    // Each link is created at its predecessor's position and takes the next line number. If a
    // record is missing, previous becomes null, the chain ends there and no arm end is made.
    for (int32_t i = 0; i < LinkCount && previous; i++) {
        const int32_t link = GameObj->CreateSprite(&TplArm, EnemyGroup, previous->X, previous->Y);
        previous->Work3 = link;
        previous = LiveRecord(link);
        if (previous)
            previous->Image = WrapAdd(previous->Image, i);
    }
    if (previous)
        previous->Work3 = GameObj->CreateSprite(&TplMouse, EnemyGroup, previous->X, previous->Y);
    Mouse->Reset();
}

void TEnemyNovaTerm::Entering(TSpriteData& body)
{
    // Slides in at 1.5 px a frame to 420 px, then starts the music and the talk. Waiting holds the
    // boss until InTalk is 0 again.
    if (body.X > StopX) {
        body.X -= EnterStep;
    } else {
        if (MusicObj)
            MusicObj->Play(BossTrack);
        State = BossWaiting;
        InTalk = 1;
    }
}

void TEnemyNovaTerm::Waiting(TSpriteData& body)
{
    if (InTalk == 0) {
        body.Type = 2;
        body.Age = FightAge;
        StartFight(body);
        TSpriteData* part = &body;
        // Six steps along Work3: five links, then the arm end. A broken chain leaves part null,
        // and then only the body is activated.
        for (int32_t n = 0; n < LinkCount + 1 && part; n++)
            part = LiveRecord(part->Work3);
        if (part) {
            part->Type = 2;
            part->Age = FightAge;
        }
    }
}

void TEnemyNovaTerm::Beaten(TSpriteData& body)
{
    // DeathSequence answers true until the white box has faded for the first time, so the defeat
    // effects stop when the players start being pulled in.
    if (DeathSequence(MovedIndex))
        DefeatEffects();
}

void TEnemyNovaTerm::AfterStates(TSpriteData& body)
{
    if (TSpriteData* screen = LiveRecord(ScreenSprite)) {
        if (screen->DrawMode != Hidden) {
            // ThrowCards shows the screen with Work4 at 12. It rises by 12 a frame and is capped
            // at 128, where the draw mode alternates each frame. From PhaseTime 116 it falls by
            // 12, passes 8 and goes below zero at 126, so the screen is hidden before the pattern
            // ends at 128.
            if (PhaseTime > ScreenFadeAfter)
                screen->Work4 -= ScreenStep;
            else if (screen->Work4 < ScreenFull)
                screen->Work4 = std::min(screen->Work4 + ScreenStep, ScreenFull);
            if (screen->Work4 < 0)
                screen->DrawMode = Hidden;
            else if (screen->Work4 >= ScreenFull)
                screen->DrawMode = (PhaseTime & 1) ? 5 : 8;
        }
        screen->X = body.X;
        screen->Y = WrapSub(body.Y, ScreenRise);
    }

    // Runs outside the fight too, since the arm has to follow the body while it enters and fall
    // apart after it is beaten.
    MoveArm(body);
}

// Places the arm from the body outwards: each link's far end becomes the next record's position,
// so one pass in chain order is enough. The same pass drops the outermost link of a dying arm.
void TEnemyNovaTerm::MoveArm(TSpriteData& body)
{
    int32_t li = body.Work3;
    TSpriteData* link = LiveRecord(li);
    if (!link)
        return;
    const TSpriteData* target = Record(TPlayerBase::PlayerSprite(0));
    const int32_t tx = target ? target->X : 0;
    const int32_t ty = target ? target->Y : 0;

    link->X = WrapAdd(body.X, ArmOffsetX);
    link->Y = WrapAdd(body.Y, ArmOffsetY);
    for (int32_t c = 0; c < LinkCount; c++) {
        TSpriteData& l = *link;
        // Each link turns a little each frame toward the target, the outer ones faster.
        int32_t n = Trunc32((Atan2(double(ty) - l.Y, double(tx) - l.X) + Pi) * 1024 / double(TwoPi));
        // During a dash, requested or running, the angle is mirrored, so the arm swings
        // differently.
        if (Dash != 0)
            n = -n;
        n = WrapSub(n, l.Work2);
        // The angle was taken half a turn off the target, and the link turns away from it, which
        // brings it round to the target. With the target straight left n starts as 1024; a link at
        // 500 gets 524 here and steps up, one at 512 gets 512 and steps down, so it hovers around
        // 512, which is left. Adding 1023 - c and masking is the same as subtracting c + 1.
        if ((n >= -511 && n <= -1) || n > 512)
            l.Work2 = WrapAdd(l.Work2, c + 1);
        else
            l.Work2 = WrapAdd(l.Work2, 1023 - c);
        l.Work2 &= 1023;

        GameObj->SetPolyLinePoint(l.Image, 0, FloorShift(l.X, 7), FloorShift(l.Y, 7));
        // The angle in single precision, its cosine in double: replays depend on both.
        const float a = float(l.Work2) * TwoPi / 1024.0f;
        const int32_t ex = WrapAdd(l.X, Trunc32(std::cos(double(a)) * LinkLength));
        const int32_t ey = WrapAdd(l.Y, Trunc32(std::sin(double(a)) * LinkLength));
        GameObj->SetPolyLinePoint(l.Image, 1, FloorShift(ex, 7), FloorShift(ey, 7));

        const int32_t ni = l.Work3;
        TSpriteData* next = LiveRecord(ni);
        if (!next)
            return;
        // For the fifth link, next is the arm end, which is carried along in the same way.
        next->X = ex;
        next->Y = ey;
        // The arm falls apart from its end, one link every 10 frames.
        if (next->Hp <= 0 && next->Age == CollapseAge) {
            GameObj->ReleaseSprite(ni);
            PlaySound(ExplosionSound);
            // The explosion is credited to the player who brought down the arm end, whoever is
            // current at the moment.
            if (TPlayerBase* killer = PlayerOf(Mouse->Killer))
                CurrentPlayer = killer;
            Sparks(li);
            l.DrawMode = Hidden;
            // With Hp 0 and Age 0 this link now meets the test above ten frames later, seen from
            // the link before it. The first link has no link before it, so it is only hidden and
            // never released; LinkAlive and DeathSequence rely on finding it like that.
            l.Hp = 0;
            l.Work3 = 0;
            l.Age = 0;
            return;
        }
        li = ni;
        link = next;
    }
    // Reached only when the chain is complete, so link is the arm end here. Its X is set afresh on
    // each pass, so the offset does not add up.
    link->X = WrapSub(link->X, MouseHang);
}

void TEnemyNovaTerm::Fight(int32_t index)
{
    TSpriteData& body = GameObj->Sprites[index];
    const int32_t d = CreditedDifficulty();

    PhaseTime = WrapAdd(PhaseTime, 1);
    // Expert fires by the fight clock, independent of the pattern; the other difficulties trigger
    // the beam from within patterns.
    if (d == Expert && FightTime % ExpertLaserPeriod == 0)
        Mouse->Trigger();

    // PhaseTime restarted at 0 when the dash began, so it counts the dash here. No pattern runs
    // meanwhile.
    if (Dash == 2) {
        if (PhaseTime < DashOut) {
            body.X = WrapAdd(body.X, DashRight);
        } else if (body.X > DashEndX) {
            body.X = WrapSub(body.X, DashLeft);
        } else {
            // Lets the next call move on to the next pattern, which starts while the body is still
            // returning to its place.
            PhaseTime = EndPattern;
            Dash = 0;
        }
        return;
    }

    // After a dash the body comes back at 1.5 px a frame; the bobbing pauses until it has arrived.
    if (body.X < StopX) {
        body.X = WrapAdd(body.X, EnterStep);
    } else {
        // Bobs between 62 and 322 px in a cycle of 512 frames.
        body.Y = Trunc32((std::sin(double(TwoPi) * BobCount / 512) * 130 + 192) * 128);
        BobCount = (BobCount + 1) & 511;
    }
    // Only a request, made once every 1024 frames of Age. The dash waits for the running pattern
    // to finish.
    if ((body.Age & 1023) == 1023)
        Dash = 1;

    // A phase written from outside could index past the table.
    if (Phase < 0 || Phase >= PatternCount)
        Phase = 0;
    if (PhaseTime >= PatternLength[Phase]) {
        PhaseTime = 0;
        // Phase is left alone here; it advances when the dash is over, so no pattern is lost.
        if (Dash == 1) {
            Dash = 2;
            return;
        }
        Phase = (Phase + 1) % PatternCount;
    }

    const int32_t t = PhaseTime;
    switch (Phase) {
    case 0:
        FirePincer(body, t);
        break;
    case 1:
        FireRings(body, t);
        break;
    case 2:
        ThrowCards(body, t);
        break;
    case 3:
        FireContracting(body, t);
        break;
    default:
        FireBursting(body, t);
        break;
    }
}

void TEnemyNovaTerm::FirePincer(const TSpriteData& body, int32_t t)
{
    const int32_t d = CreditedDifficulty();
    if (t == 150 && d != Expert)
        Mouse->Trigger();
    // On Easy this pattern fires no bullets and only gives time for the beam; with the arm gone it
    // ends at once.
    if (d == Easy) {
        if (!LinkAlive(body))
            PhaseTime = EndPattern;
        return;
    }
    // The target is chosen once and kept for the rest of the pattern, but its position is read
    // anew for each shot.
    if (t == 1)
        Aim = TPlayerBase::TargetSprite();
    if (t % 8 != 0)
        return;

    const TSpriteData* aim = Record(Aim);
    const int32_t ax = aim ? aim->X : 0;
    const int32_t ay = aim ? aim->Y : 0;
    const double dx = double(ax) - body.X;
    const double dy = double(ay) - body.Y;
    // Alternately to either side of the aim line.
    const float a = float(Atan2(dy, dx) - Pi / 2 + ((t >> 3) & 1) * Pi);
    const int32_t sx = WrapAdd(body.X, Trunc32(std::cos(double(a)) * 65 * 128));
    const int32_t sy = WrapAdd(body.Y, Trunc32(std::sin(double(a)) * 65 * 128));
    TSpriteData* shot = Shot(TplShotA, sx, sy);
    if (!shot)
        return;
    // Normalize gives a vector one pixel (128) long, so multiplying by the distance in pixels
    // restores the full way. For a target 200 px to the left, u.x is -128, the product -25600 and
    // its half -12800, which puts mx 100 px right of the target, midway to the body.
    const TMyPoint u = MyMath.Normalize(WrapSub(ax, body.X), WrapSub(ay, body.Y));
    const int32_t length = Trunc32(std::hypot(dx, dy) / Px);
    // Toward the midpoint between body and aim; the half rounds toward zero.
    const int32_t mx = WrapSub(ax, WrapMul(u.x, length) / 2);
    const int32_t my = WrapSub(ay, WrapMul(u.y, length) / 2);
    const TMyPoint v = MyMath.Normalize(WrapSub(mx, sx), WrapSub(my, sy));
    // 4 px a frame. Shots from both sides head for the same midpoint and cross there.
    shot->VX = v.x * 4;
    shot->VY = v.y * 4;
}

void TEnemyNovaTerm::FireRings(const TSpriteData& body, int32_t t)
{
    // Rings at t = 0, 32, 64 and 96, starting alternately 60 px above and below the body.
    if ((t & 31) != 0)
        return;
    const int32_t n = CreditedDifficulty() == Easy ? 8 : 24;
    PlaySound(ShotSound);
    const int32_t y = WrapAdd(body.Y, ((t >> 5) & 1) ? 60 * Px : -60 * Px);
    for (int32_t j = 0; j < n; j++) {
        TSpriteData* shot = Shot(TplShotA, body.X, y);
        if (!shot)
            continue;
        const float a = TwoPi * float(j) / float(n);
        shot->VX = Trunc32(std::cos(double(a)) * 3 * 128);
        shot->VY = Trunc32(std::sin(double(a)) * 3 * 128);
    }
}

void TEnemyNovaTerm::ThrowCards(const TSpriteData& body, int32_t t)
{
    // Late in the fight the pattern is skipped by ending it as soon as it starts.
    if (FightTime > CardsUntil) {
        PhaseTime = EndPattern;
        return;
    }
    if (t == 80 && CreditedDifficulty() == Normal)
        Mouse->Trigger();
    if (t == 0) {
        if (TSpriteData* screen = LiveRecord(ScreenSprite)) {
            screen->DrawMode = Stretched;
            screen->Work4 = ScreenStep;
        }
    }
    // Leaves t = 24, 32 and so on up to 96: ten throws of two cards, while the screen is showing.
    if (t % 8 != 0 || t < 21 || t > 99)
        return;
    for (int32_t j = 0; j < 2; j++) {
        const int32_t i = GameObj->CreateSprite(&TplCard, EnemyGroup, body.X, WrapSub(body.Y, 4096));
        if (i <= 0)
            continue;
        TSpriteData& card = GameObj->Sprites[i];
        card.Work1 = 2;
        card.Type |= 0x8000;
        // Aimed at two fixed points, 128 and 256 px down at x = 200 px, not at a player.
        const TMyPoint u = MyMath.Normalize(WrapSub(200 * Px, body.X), WrapSub((128 + 128 * j) * Px, body.Y));
        card.VX = u.x * 4;
        card.VY = u.y * 4;
    }
}

void TEnemyNovaTerm::FireContracting(const TSpriteData& body, int32_t t)
{
    const int32_t d = CreditedDifficulty();
    // Two volleys, at t = 64 and 100; Easy gets only the first.
    if (t != 64 && (t != 100 || d == Easy))
        return;
    PlaySound(ShotSound);
    const TSpriteData* target = Record(TPlayerBase::TargetSprite());
    const int32_t tx = target ? target->X : 0;
    const int32_t ty = target ? target->Y : 0;
    // Easy sends one ring straight at the target. Otherwise the first of three is turned back 45
    // degrees, so the second is the aimed one and the others flank it.
    const float a0 = float(Atan2(double(ty) - body.Y, double(tx) - body.X) - (d == Easy ? 0 : Pi / 4));
    const int32_t rings = d == Easy ? 1 : 3;
    const float step = float(0.1 * double(TwoPi));
    for (int32_t r = 0; r < rings; r++) {
        const double heading = r * Pi / 4 + a0;
        const int32_t hx = Trunc32(std::cos(heading) * 3 * 128);
        const int32_t hy = Trunc32(std::sin(heading) * 3 * 128);
        for (int32_t j = 0; j < 10; j++) {
            const float b = step * float(j);
            const int32_t cx = Trunc32(std::cos(double(b)) * 128);
            const int32_t cy = Trunc32(std::sin(double(b)) * 128);
            // Ten bullets, 36 degrees apart, on a circle of 40 px. The inward speed of 1.25 px a
            // frame closes the circle after 32 frames, and then it opens again on the other side.
            TSpriteData* shot = Shot(TplShotA, WrapAdd(body.X, cx * 40), WrapAdd(body.Y, cy * 40));
            if (!shot)
                continue;
            // The ring travels toward its heading while it shrinks through its centre.
            shot->VX = Trunc32(hx + cx * -1.25);
            shot->VY = Trunc32(hy + cy * -1.25);
        }
    }
}

void TEnemyNovaTerm::FireBursting(const TSpriteData& body, int32_t t)
{
    // This pattern is the answer to losing the arm: it is skipped while the first link holds, and
    // always on Easy.
    if (CreditedDifficulty() == Easy || LinkAlive(body)) {
        PhaseTime = EndPattern;
        return;
    }
    // Seventeen shots, t = 0 to 128, each turned 22.5 degrees further; the last repeats the first
    // direction.
    if (t % 8 != 0 || t > 128)
        return;
    TSpriteData* shot = Shot(TplShotExp, body.X, body.Y);
    if (!shot)
        return;
    const float a = float(double(TwoPi) * 0.0625 * (t >> 3));
    shot->VX = Trunc32(std::cos(double(a)) * 640);
    shot->VY = Trunc32(std::sin(double(a)) * 640);
    shot->Hp = -1;
    shot->Work4 = 1;
}

void TEnemyNovaTerm::Die(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    ClearBullets();
    State = BossBeaten;
    // Restarts the clock for DeathSequence, which waits for Age 60. The arm end notices the body's
    // lost Hp in its own Move.
    self->Age = 0;
    self->Type = 0;
    if (TSpriteData* screen = LiveRecord(ScreenSprite))
        screen->DrawMode = Hidden;
    AddScore(BodyScore);
}

// Called repeatedly after the defeat. It waits for the arm to fall, plays the white box once, then
// pulls the players in. The box's Work1 holds the progress: bit 0 for the first fade, one further
// bit for each captured sprite.
bool TEnemyNovaTerm::DeathSequence(int32_t index)
{
    const TSpriteData& body = GameObj->Sprites[index];
    const TSpriteData* link = LiveRecord(body.Work3);
    if (body.Age < 60 || (link && link->DrawMode != Hidden))
        return true;

    const int32_t px = body.X;
    const int32_t py = WrapSub(body.Y, BoxRise);
    if (SuctionSprite == 0) {
        TSpriteData shape;
        shape.DrawMode = BoxMode;
        shape.Work2 = BoxWhite;
        shape.Param = 255;
        SuctionSprite = GameObj->CreateSprite(&shape, BulletGroup, px, py);
        // The bullet group was full; the next call tries again.
        if (SuctionSprite == 0)
            return true;
    }
    TSpriteData* boxRecord = LiveRecord(SuctionSprite);
    if (!boxRecord)
        return true;
    TSpriteData& box = *boxRecord;

    // The white box grows out of the screen while it fades.
    if (box.Param > 0) {
        box.X = px;
        box.Y = py;
        // Grows only during the first fade: at Age 10, l is 60 and the box reaches 178 px to each
        // side. Later flashes keep the size of the screen, 58 px to each side.
        const int32_t l = box.Work1 == 0 ? WrapMul(box.Age, 6) : 0;
        SetHitBox(box, WrapMul(-(58 + 2 * l), Px), WrapMul(-(27 + l), Px), WrapMul(58 + 2 * l, Px),
            WrapMul(26 + l, Px));
        // From 255 a fade takes 51 calls.
        box.Param -= 5;
        if (box.Param <= 0) {
            box.DrawMode = Hidden;
            box.Param = 0;
            // Ends the first fade for good. Each later flash passes here again when it fades,
            // which only repeats the same settings.
            box.Work1 |= 1;
            for (TPlayerBase* p : Players) {
                if (!p)
                    continue;
                p->State = CapturedState;
                p->Shooting = 0;
                if (TSpriteData* b = LiveRecord(p->MainSprite))
                    b->Frame = 0;
            }
        }
    }

    if (box.Work1 == 0)
        return true;
    for (int32_t i = 0; i < 2; i++) {
        TPlayerBase* p = Players[i];
        if (!p || p->Hp <= 0)
            continue;
        // Pulled 5 px a frame into the screen; each arrival flashes the box.
        const int32_t parts[2][3] = {{p->MainSprite, 4 << i, HiddenBodyX}, {p->FairySprite, 16 << i, HiddenFairyX}};
        // Main sprites use bits 4 and 8, fairies 16 and 32, so each of the four is captured and
        // flashes the box just once.
        for (int32_t k = 0; k < 2; k++) {
            TSpriteData* r = LiveRecord(parts[k][0]);
            if (!r || (box.Work1 & parts[k][1]))
                continue;
            // Points from the box to the sprite, so subtracting it pulls the sprite in.
            const TMyPoint u = MyMath.Normalize(WrapSub(r->X, px), WrapSub(r->Y, py));
            r->X = WrapSub(r->X, u.x * PullSpeed);
            r->Y = WrapSub(r->Y, u.y * PullSpeed);
            // The range is twice the step, so a sprite cannot jump across the centre without being
            // caught.
            if (std::hypot(double(r->X) - px, double(r->Y) - py) < CaptureRange) {
                PlaySound(CrystalSound);
                box.Work1 |= parts[k][1];
                box.DrawMode = BoxMode;
                box.Param = 255;
                r->X = parts[k][2];
            }
            // The attached parts are placed again after each move, including the one that parks
            // the sprite off screen.
            if (k == 0)
                p->UpdateParts();
            else
                p->PlaceFairyParts();
        }
    }
    return false;
}
