/*
 * Runs a boss in two parts: a body that sways by the right edge, and a CPU part from which the
 * patterns fire. Fight moves both, decides when a pattern ends and hands PhaseTime to RunPattern,
 * except while the CPU glides, when it returns early. MoveMode links the two: a move is first
 * requested, then starts when the running pattern's time is up. CpuX and CpuY hold the steady
 * position; AfterStates adds the tremble to the sprite alone, so aiming and movement don't shake.
 */
#include "stages/tunnel/Enemyquembra.h"

#include <cmath>

#include "platform/Surface.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "stages/tunnel/Enstage3.h"
#include "world/Drawmode.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

const int32_t BodyGroup = 2;
const int32_t PartGroup = 3;

const int32_t BodyX = 420 * Px;
const int32_t EntryStopX = 300 * Px;
const int32_t EntryStep = 435;  // 3.4 px per frame
const int32_t BodyHp = 400000;
const int32_t OrbHp = 250;
const int32_t DefeatScore = 10000;
// Longer than any Duration, so storing it in PhaseTime ends the pattern on the next frame.
const int32_t NoPattern = 512;
const int32_t LastWaypoint = 4;
const int32_t EaseFrames = 30;
const int32_t MoveFrames = 40;
const int32_t SummonEnds = 3600;
const int32_t HoldTop = 167 * Px;
const int32_t HoldBottom = 217 * Px;
// In pixels the box runs from 70 left and 20 above to 30 right and 45 below.
const TRect ReachBox = {-8960, -2560, 3840, 5760};

// Whole pixels. Points 0 to 3 are visited in turn; 4 is the last stand at the left.
const TMyPoint Waypoints[5] = {{350, 334}, {380, 192}, {350, 50}, {256, 192}, {40, 192}};
// Frames per Phase: 0 to 4 form the normal cycle, 5 to 7 run at the last waypoint.
const int32_t Duration[8] = {210, 128, 280, 250, 120, 250, 250, 30};

TSpriteData* Burst(int32_t x, int32_t y)
{
    // Record 0 means that no sprite could be created, so callers must test for null.
    const int32_t s = GameObj->CreateSprite(&TplShotExp, BulletGroup, x, y);
    return s ? &GameObj->Sprites[s] : nullptr;
}

}  // namespace

TEnemyQuembra::TEnemyQuembra() : OrbBehavior(new TEnGlimsora2)
{
    BalloonDX = -50 * Px;
    BalloonDY = -50 * Px;
    ParTime = 1680;
}

TEnemyQuembra::~TEnemyQuembra()
{
    delete OrbBehavior;
}

void TEnemyQuembra::Init()
{
    ResetBoss();
    Phase = 0;
    PhaseTime = 0;
    Bob = 0;
    Waypoint = 1;
    FinalStarted = 0;
    Aim = 0;
    MoveMode = 0;
    MoveTime = 0;
    CpuSprite = 0;
    // The body starts with Type 0 and gets Type 2 in Waiting, when the fight starts.
    FillTemplate(TplBody, static_cast<TEnemyBase*>(this), 1, 0, -1280, -16640, 1280, 16512, BodyHp);
    TplBody.Param = 0;
    FillTemplate(TplCpu, nullptr, 2, 0, 0, 0, 0, 0, 0);
    FillTemplate(TplOrb, OrbBehavior, 2, 0x8002, -2560, -2304, 2304, 2176, OrbHp);
}

void TEnemyQuembra::LoadGraphics()
{
    LoadTalkImages();
    const TImageLoadInfo plain = {0, 0, 0};
    TplBody.Image = GameObj->LoadImage("e_quembra.bmp", &plain);
    TplCpu.Image = GameObj->LoadImage("e_cpu.bmp", &plain);
    const TImageLoadInfo tinted = {0, 0, 0xFFF73A};
    TplOrb.Image = GameObj->LoadImage("e_glimsora.bmp", &tinted);
}

void TEnemyQuembra::Appear(int32_t x, int32_t y)
{
    BodySprite = GameObj->CreateSprite(&TplBody, BodyGroup, BodyX, y);
    CpuX = x;
    CpuY = y;
    CpuSprite = GameObj->CreateSprite(&TplCpu, PartGroup, x, y);
}

void TEnemyQuembra::Action()
{
    // Jittered is also the signal for Waiting to fade the body in: Param climbs from 0 by 6 a
    // frame and passes 256 after 43 frames.
    if (TSpriteData* body = BodySprite > 0 ? Record(BodySprite) : nullptr)
        body->DrawMode = Jittered;
}

bool TEnemyQuembra::HitTest(int32_t a, int32_t b)
{
    return TSpriteBase::HitTest(a, b) || HitTestRect(a, b, ReachBox);
}

void TEnemyQuembra::Die(int32_t index)
{
    ClearBullets();
    State = BossBeaten;
    if (TSpriteData* body = Record(BodySprite)) {
        body->Age = 0;
        body->Type = 0;
        // It shakes until the result panel is done.
        body->DrawMode = Jittered;
        body->Param = 200;
    }
    AddScore(DefeatScore);
}

void TEnemyQuembra::Finish()
{
    PlaySound(ExplosionSound);
    CloseStage(2, -7);
}

void TEnemyQuembra::Entering(TSpriteData& body)
{
    if (CpuX > EntryStopX) {
        CpuX -= EntryStep;
    } else {
        State = BossWaiting;
        InTalk = 1;
        // The glide is only prepared here. Its clock advances in Fight, so the CPU rests at this
        // spot during the talk and leaves for its waypoint when the fight opens.
        MoveMode = 2;
        MoveTime = 0;
        FromX = CpuX;
        FromY = CpuY;
    }
}

void TEnemyQuembra::Waiting(TSpriteData& body)
{
    if (body.DrawMode == Jittered) {
        body.Param += 6;
        if (body.Param >= 256)
            body.DrawMode = Shown;
    }
    if (InTalk == 0) {
        // Forced here because the talk may end before the fade is complete.
        body.DrawMode = Shown;
        body.Type = 2;
        // Fight flickers the body when the low seven bits of Age are below 9, so starting at 90
        // puts the first flicker 38 frames away.
        body.Age = 90;
        if (CpuSprite > 0)
            GameObj->Sprites[CpuSprite].Age = 500;
        if (CreditedDifficulty() == Expert)
            Waypoint = 3;
        StartFight(body);
    }
}

void TEnemyQuembra::AfterStates(TSpriteData& body)
{
    // The CPU trembles in every state but the last; two draws a frame, replays depend on them.
    int32_t dx = 0, dy = 0;
    if (State != BossBeaten) {
        // Each offset is -4 to 3 px. The draws are made even when there is no CPU sprite, which
        // keeps the random sequence the same.
        dx = (GameRandom() % 8 - 4) * Px;
        dy = (GameRandom() % 8 - 4) * Px;
    }
    if (CpuSprite > 0) {
        GameObj->Sprites[CpuSprite].X = WrapAdd(CpuX, dx);
        GameObj->Sprites[CpuSprite].Y = WrapAdd(CpuY, dy);
    }
}

void TEnemyQuembra::Fight()
{
    TSpriteData* body = Record(BodySprite);
    if (!body)
        return;
    // Counted before the early return below, so the pattern clock also runs during a glide.
    PhaseTime++;

    // Y swings 130 px around 192 in 512 frames, X 20 px around 400 in 1024. At Bob 128 the sine is
    // 1 and Y is 322 px.
    body->Y = Trunc32((std::sin(float(TwoPi / 512 * (Bob & 511))) * 130 + 192) * Px);
    body->X = Trunc32((std::cos(float(TwoPi / 1024 * (Bob & 1023))) * 20 + 400) * Px);
    Bob = WrapAdd(Bob, 1);

    const int32_t pulse = body->Age & 127;
    if (pulse < 9) {
        body->DrawMode = Jittered;
        body->Param = 255 - GameRandom() % (pulse * 4 + 32);
        if (pulse == 8)
            body->DrawMode = Shown;
    }

    // No pattern runs while the CPU moves: 30 frames of easing, then 10 of rest.
    if (MoveMode == 2) {
        if (MoveTime <= EaseFrames) {
            // Half a cosine wave: MoveTime 0 gives 0, 15 gives 0.5 and 30 gives 1, so the glide
            // starts and stops softly. Working from FromX and FromY each time keeps rounding from
            // adding up.
            const float f = float(0.5 - std::cos(float(MoveTime * Pi / EaseFrames)) * 0.5);
            const int32_t toX = Waypoints[Waypoint].x * Px;
            const int32_t toY = Waypoints[Waypoint].y * Px;
            CpuX = Trunc32(FromX + (double(toX) - FromX) * f);
            CpuY = Trunc32(FromY + (double(toY) - FromY) * f);
        }
        if (MoveTime == MoveFrames) {
            MoveMode = 0;
            MoveTime = 0;
        }
        MoveTime++;
        return;
    }

    const bool resting = Waypoint == LastWaypoint && MoveMode == 0;
    if (resting) {
        // MoveTime has become the bob's clock, with a period of 400 frames. Patterns 5 and 6
        // change it to alter the bob, and a negative value still works because the remainder keeps
        // its sign and sine is odd.
        CpuY = Trunc32((std::sin(float(0.0025 * TwoPi * (MoveTime % 400))) * 130 + 192) * Px);
        MoveTime++;
    } else {
        const TSpriteData* cpu = CpuSprite > 0 ? Record(CpuSprite) : nullptr;
        // This only requests a move; the glide waits until the current pattern has used up its
        // time.
        if (cpu && (cpu->Age & 511) == 0) {
            MoveMode = 1;
            Waypoint = (Waypoint + 1) % 4;
        }
        // Must come after the step above: if a request for waypoint 4 is still waiting when Age
        // reaches a multiple of 512, that step turns 4 into 1, and this puts it back.
        if (body->Hp < MaxHp / 3 && Waypoint < LastWaypoint) {
            MoveMode = 1;
            Waypoint = LastWaypoint;
        }
    }

    const int32_t phase = Phase >= 0 && Phase < 8 ? Phase : 0;
    if (PhaseTime >= Duration[phase]) {
        if (resting) {
            PhaseTime = 0;
            if (!FinalStarted) {
                FinalStarted = 1;
                Phase = 5;
            } else {
                // After the first 5 the order is 7, 6, 5: 5 % 3 + 5 is 7, 7 % 3 + 5 is 6, and 6 %
                // 3 + 5 is 5.
                Phase = phase % 3 + 5;
            }
        } else if (MoveMode == 1) {
            // The pattern and its clock stay; the next pattern begins once the move is over.
            MoveMode = 2;
            MoveTime = 0;
            FromX = CpuX;
            FromY = CpuY;
        } else {
            // Reached after a glide too, since PhaseTime is then still past the Duration.
            PhaseTime = 0;
            Phase = (phase + 1) % 5;
        }
    }

    // A new pattern is called with t 0 on the frame it is chosen, which the summoning in case 7
    // relies on.
    RunPattern(PhaseTime);
}

void TEnemyQuembra::RunPattern(int32_t t)
{
    const bool expert = CreditedDifficulty() == Expert;
    const int32_t x = CpuX;
    const int32_t y = CpuY;

    switch (Phase) {
    case 0:
        if (t >= 31 && (t & 31) == 0) {
            PlaySound(ShotSound);
            // Each volley is four groups of six shots 7.5 degrees apart, and every second volley
            // is turned by 45 degrees so that it covers the gaps.
            const double o = ((t >> 5) & 1) * Pi / 4;
            for (int32_t q = 0; q < 4; q++)
                for (int32_t j = 0; j < 6; j++)
                    FireBullet(TplShotA, x, y, float(j * Pi / 24 + q * Pi / 2 + o), 2.8);
        }
        if (t == 79) {
            const float b = float((GameRandom() % 256) * double(TwoPi) / 256);
            for (int32_t q = 0; q < 4; q++) {
                TSpriteData* shot = FireBullet(TplShotExp, x, y, float(q * Pi / 2 + b), 2);
                if (shot) {
                    shot->Work4 = 1;
                    shot->Hp = 60;
                }
            }
        }
        return;
    case 1:
        if (t > 30 && (t & 3) == 0) {
            PlaySound(ShotSound);
            for (int32_t j = 0; j < 16; j++)
                FireBullet(TplShotA, x, y, float(TwoPi * j / 16 + PiDiv16 / 32 * t), 5);
        }
        return;
    case 2:
        // Ten pairs, at t 0 to 144, drift left at half a pixel a frame while one goes up and the
        // other down at 4 px.
        if (t < 150 && (t & 15) == 0) {
            for (int32_t side = -1; side <= 1; side += 2) {
                TSpriteData* shot = Burst(x, y);
                if (shot) {
                    shot->VX = -64;
                    shot->VY = 512 * side;
                    shot->Hp = -1;
                    shot->Work4 = 2;
                }
            }
        }
        return;
    case 3: {
        // The target record is chosen again each frame up to t 30, then kept. The angle still
        // follows it, because its position is read at each shot.
        if (t < 31) {
            Aim = TPlayerBase::TargetSprite();
            return;
        }
        if (t >= 220 || (t & 3) != 0)
            return;
        PlaySound(ShotSound);
        const TSpriteData* aim = Aim > 0 ? Record(Aim) : nullptr;
        const float a = aim ? float(Atan2(double(aim->Y) - y, double(aim->X) - x)) : float(Pi);
        const double v = ((t >> 3) & 3) * double(0.7f) + 4.5;
        // The two streams stand r to either side of the aim line. As r swings between 16 and -16
        // px over 64 frames, they weave across each other.
        const int32_t r = Trunc32(std::cos(Pi / 16 * (t >> 1)) * 16 * Px);
        for (int32_t j = 0; j < 2; j++) {
            const double side = j * Pi + a - Pi / 2;
            TSpriteData* shot = FireBullet(TplShotB, WrapAdd(x, Trunc32(std::cos(side) * r)),
                WrapAdd(y, Trunc32(std::sin(side) * r)), a, v);
            if (shot)
                shot->Frame = DirectionFrame(a);
        }
        return;
    }
    case 4:
        // Four shots at t 0, 20, 40 and 60 leave at 45, 135, 225 and 315 degrees, alternating
        // between the two players' records.
        if (t <= 60 && t % 20 == 0) {
            PlaySound(LaserSound);
            const float a = float((t / 20) * Pi / 2 + Pi / 4);
            TSpriteData* shot = FireBullet(TplShotH, x, y, a, 7);
            if (shot) {
                shot->Work3 = TPlayerBase::PlayerSprite((t / 20) & 1);
                shot->Work4 = 896;
            }
        }
        return;
    case 5:
        if (t < 31 || t > 220)
            return;
        // The CPU bobs three times as fast.
        MoveTime += 2;
        if ((t & 15) == 0) {
            PlaySound(ShotSound);
            const int32_t n = expert ? 16 : 13;
            // Rings alternate: t 32 gives round shots at 2.5 px a frame, t 48 pointed ones at 3.5.
            const bool pointed = ((t >> 4) & 1) == 1;
            const double speed = ((t >> 4) & 1) + 2.5;
            for (int32_t j = 0; j < n; j++) {
                const float a = float(double(TwoPi) * j / n);
                TSpriteData* shot = FireBullet(pointed ? TplShotB : TplShotA, x, y, a, speed);
                if (shot && pointed)
                    shot->Frame = DirectionFrame(a);
            }
        }
        return;
    case 6: {
        if (t > 232)
            return;
        if (y <= HoldTop || y >= HoldBottom) {
            // Nothing fires while the bob runs back toward the middle at double speed.
            MoveTime -= 3;
            return;
        }
        // Cancels the step Fight has just added, so the CPU stands still inside the middle band
        // while it fires.
        MoveTime -= 1;
        if (t < 32)
            return;
        if (t % 32 == 0) {
            const int32_t n = expert ? 24 : 20;
            for (int32_t j = 0; j < n; j++)
                FireBullet(TplShotA, x, y, float(double(TwoPi) * j / n), 3.5);
        }
        if (t % 40 == 0)
            Aim = TPlayerBase::TargetSprite();
        // Four shots per 40 frames, at offsets 0, 4, 8 and 12, following the record chosen at
        // offset 0.
        if ((t & 3) == 0 && t % 40 < 15) {
            PlaySound(ShotSound);
            const TSpriteData* aim = Aim > 0 ? Record(Aim) : nullptr;
            if (aim) {
                const float a = float(Atan2(double(aim->Y) - y, double(aim->X) - x));
                TSpriteData* shot = FireBullet(TplShotB, x, y, a, 5);
                if (shot)
                    shot->Frame = DirectionFrame(a);
            }
        }
        return;
    }
    case 7:
        if (FightTime > SummonEnds) {
            PhaseTime = NoPattern;
            return;
        }
        if (t != 0)
            return;
        // Expert spaces five orbs evenly on a circle of 24 px; otherwise a single orb appears on
        // the CPU itself.
        for (int32_t j = 0; j < (expert ? 5 : 1); j++) {
            int32_t ox = 0, oy = 0;
            if (expert) {
                ox = Trunc32(std::cos(double(TwoPi) * j / 5) * 24 * Px);
                oy = Trunc32(std::sin(double(TwoPi) * j / 5) * 24 * Px);
            }
            const int32_t s = GameObj->CreateSprite(&TplOrb, PartGroup, WrapAdd(x, ox), WrapAdd(y, oy));
            if (s)
                GameObj->Sprites[s].Work3 = TPlayerBase::TargetSprite();
        }
        return;
    default:
        return;
    }
}
