// The clock boss's second fight script, for player 1 on character 3: the face glides, dashes,
// orbits and circles, with beams on the face, the hands and orbs of four tints.
#include <cmath>

#include "stages/tunnel/Clockparts.h"
#include "stages/tunnel/Enclock.h"
#include "stages/tunnel/Enclockorb.h"
#include "stages/tunnel/Tsstage3.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"

using namespace ClockParts;

namespace {

// Frames a phase lasts, indexed by the kind stored in Order and not by Phase. A phase ends once
// PhaseTime reaches its entry, so kind 1 runs up to frame 799. The beam and orb lives set inside
// the phases are counted back from these ends, so change them together.
const int32_t KindLength[7] = {120, 800, 800, 1000, 1000, 500, 280000};
const int32_t LastShuffled = 5;
const int32_t HoldShuffle = 4;
const int32_t FinalPhase = 6;
const double FinalShare = 0.4;
const int32_t LateFight = 7200;

const int32_t Glide = 1;
const int32_t Circle = 2;
const int32_t GlideFrames = 90;
const int32_t GlideCycle = 100;
const int32_t Turn = 3000;  // circle positions in one turn
const int32_t OrbitTurn = 1500;

const int32_t DashPause = 20;
const int32_t DashRight = 480 * Px;
const int32_t DashLeft = 30 * Px;
const int32_t DashBottom = 320 * Px;
const int32_t DashTop = 60 * Px;
// Dash speeds are in 1/128 px a frame: a dash starts at 1 px and gains 4% a frame until it reaches
// 7 px. The last step can overshoot slightly, to 930 at most.
const int32_t DashStart = 128;
const int32_t DashTopSpeed = 896;
const int32_t ClimbSpeed = 384;
const int32_t Level = 40 * Px;
const int32_t LevelAfter = 50;

const int32_t SweepBeamWidth = 30;
const int32_t SweepLife = 790;
const int32_t OrbBeamWidth = 8;
const int32_t HandBeamWidth = 10;
const int32_t HandBeamLife = 960;
const int32_t Tint2 = 8;  // the extra orb tints follow the first, 8 frames each
const int32_t Tint3 = 16;
const int32_t Tint4 = 24;
const int32_t LeftBeam = 402;  // pi x 128

const int32_t ExpFuse3 = 3;
const int32_t ExpFuse2 = 2;

TSpriteData* Body(int32_t i)
{
    return LiveRecord(TPlayerBase::PlayerSprite(i));
}

// The picture of a direction bullet pointing along a, rounded to the nearest of its 32 steps.
int32_t RoundFrame(float a)
{
    // Adding half a step (2 pi / 64) before truncating gives the nearest step: pi / 2 becomes 8.5
    // and so 8. The mask wraps an angle just below a full turn back to picture 0.
    return Trunc32((double(a) + 2 * Pi / 64) / (2 * Pi) * 32) & 31;
}

// Moves the face one step of speed px towards (ex, ey). When no more than one step is left it
// lands exactly on the point, so it can't swing back and forth around it.
void Approach(TSpriteData& face, int32_t ex, int32_t ey, double speed, bool& arrived)
{
    const int32_t dx = WrapSub(ex, face.X);
    const int32_t dy = WrapSub(ey, face.Y);
    const float d = float(std::hypot(double(dx), double(dy)) / Px);
    arrived = !(d > speed);
    if (arrived) {
        face.X = ex;
        face.Y = ey;
        return;
    }
    const TMyPoint u = MyMath.Normalize(dx, dy);
    face.X = Trunc32(face.X + u.x * speed);
    face.Y = Trunc32(face.Y + u.y * speed);
}

}  // namespace

// Runs before the phase method in each frame, so a phase sees the position and GlideTime already
// advanced. Any other MoveMode leaves the face to the phase method.
void TEnClock::VariantMotion()
{
    TSpriteData* face = Face();
    if (!face)
        return;
    if (MoveMode == Glide) {
        if (GlideTime <= GlideFrames) {
            // Cosine easing: the share of the way is 0 at frame 0, 0.5 at frame 45 and 1 at frame
            // 90, with a soft start and stop. Frames 91 to 99 hold the face still.
            const float f = float(0.5 - std::cos(GlideTime * Pi / GlideFrames) * 0.5);
            face->X = Trunc32(StartX + (double(EndX) - StartX) * f);
            face->Y = Trunc32(StartY + (double(EndY) - StartY) * f);
        }
        // GlideTime falling back to 0 is the signal that the glide is over, which the phases see
        // at PhaseTime 100. They must then change MoveMode, or the same glide starts again from
        // StartX in the next frame.
        GlideTime++;
        if (GlideTime >= GlideCycle)
            GlideTime = 0;
    } else if (MoveMode == Circle) {
        const double a = 2 * Pi * (MotionCounter % Turn) / Turn;
        face->Y = Trunc32((std::sin(a) * 150 + 192) * Px);
        face->X = Trunc32((std::cos(a) * 150 + 256) * Px);
        // In circle mode StartX is no longer a position but the step per frame: 2 gives a turn in
        // 1500 frames, 5 in 600.
        MotionCounter = WrapAdd(MotionCounter, StartX);
    }
}

// Call it in the setup frame of a phase, when PhaseTime is 0. The move itself begins with the next
// call of VariantMotion.
void TEnClock::GlideTo(const TSpriteData& face, int32_t x, int32_t y)
{
    MoveMode = Glide;
    GlideTime = 0;
    StartX = face.X;
    StartY = face.Y;
    EndX = x;
    EndY = y;
}

// The targets are offsets from the face before HandAngle is applied. MoveHands eases the hands
// towards them by speed px a frame and then turns them around the face.
void TEnClock::HandsApart(int32_t spread, float speed)
{
    HandTarget[0] = {0, -spread};
    HandTarget[1] = {0, spread};
    HandSpeed = speed;
}

// Moves the face, picks the next phase if the current one has run out, then runs one frame of it.
// Health and fight time are looked at only at a phase change, so a running phase is played to its
// end.
void TEnClock::FightVariant()
{
    TSpriteData* face = Face();
    if (!face)
        return;
    VariantMotion();

    if (Phase < 0 || Phase > FinalPhase)
        Phase = 0;
    const int32_t kind = Order[Phase];
    if (kind < 0 || kind > FinalPhase || PhaseTime >= KindLength[kind]) {
        // One pass of random neighbour swaps over slots 1 to 5 before the next round. Slot 0, the
        // opening, and slot 6, the final phase, must stay in place because Phase reaches them by
        // number.
        if (Phase == LastShuffled) {
            for (int32_t i = 1; i <= HoldShuffle; i++) {
                if (GameRandom() & 1) {
                    const int32_t t = Order[i];
                    Order[i] = Order[i + 1];
                    Order[i + 1] = t;
                }
            }
        }
        // PhaseTime 0 is what makes the next phase method run its setup. WorkA and WorkB mean
        // something different in each phase, so leftovers must not carry over.
        PhaseTime = 0;
        WorkA = 0;
        WorkB = 0;
        if (face->Hp < MaxHp * FinalShare || FightTime > LateFight) {
            if (Phase != FinalPhase)
                MotionCounter = 0;
            Phase = FinalPhase;
        } else {
            // Cycles 1 to 5: 0 leads to 1, 4 to 5, and 5 back to 1, so the opening is not
            // repeated.
            Phase = Phase % LastShuffled + 1;
        }
    }
    VariantKind(Order[Phase]);
}

void TEnClock::VariantKind(int32_t kind)
{
    switch (kind) {
    case 0: Opening(); break;
    case 1: Dashes(); break;
    case 2: SweepingBeam(); break;
    case 3: Orbit(); break;
    case 4: HandBeams(); break;
    case 5: Crossing(); break;
    case 6: FinalCircle(); break;
    default: break;
    }
}

// After the glide WorkA selects the leg: 0 is a sideways dash, 1 and 2 are vertical climbs. WorkB
// holds the speed of the leg, and 0 there means that the direction has yet to be chosen. SubTime
// counts frames since the last stop, including the pause.
void TEnClock::Dashes()
{
    TSpriteData* face = Face();
    const TSpriteData* q = Body(0);
    const int32_t pt = PhaseTime;
    if (!face)
        return;
    if (pt == 0) {
        const int32_t ux = Sign(q ? WrapSub(face->X, q->X) : 0, true);
        GlideTo(*face, ux * 224 + CenterX, face->Y);
        // Starting on 2 makes the first leg a climb that is followed by a dash, and keeps the dash
        // bullets quiet during the opening glide.
        WorkA = 2;
        SubTime = 0;
        HandsApart(0, 5.0f);
    } else if (GlideTime == 0) {
        MoveMode = 0;
        SubTime++;
        if (SubTime > DashPause) {
            bool stop = false;
            if (WorkA == 0) {
                if (WorkB == 0)
                    WorkB = face->X > CenterX ? -DashStart : DashStart;
                face->X = WrapAdd(face->X, WorkB);
                // Growth stops once the speed has reached the limit in either direction. The first
                // step takes 128 to 133.
                if (WorkB > -DashTopSpeed && WorkB < DashTopSpeed)
                    WorkB = Trunc32(WorkB * 1.04);
                if (WorkB > 0 && face->X > DashRight) {
                    face->X = DashRight;
                    stop = true;
                } else if (WorkB < 0 && face->X < DashLeft) {
                    face->X = DashLeft;
                    stop = true;
                }
                if (stop) {
                    SubTime = 0;
                    WorkA = 1;
                    WorkB = 0;
                }
            } else {
                // Climbs head for the target's height, or down when there is no live target.
                if (WorkB == 0) {
                    const TSpriteData* t = LiveRecord(TPlayerBase::TargetSprite());
                    WorkB = t && t->Y < face->Y ? -ClimbSpeed : ClimbSpeed;
                }
                face->Y = WrapAdd(face->Y, WorkB);
                if (WorkB > 0 && face->Y > DashBottom) {
                    face->Y = DashBottom;
                    stop = true;
                } else if (WorkB < 0 && face->Y < DashTop) {
                    face->Y = DashTop;
                    stop = true;
                } else if (q && q->Y > face->Y - Level && q->Y < face->Y + Level && SubTime > LevelAfter) {
                    // Besides the screen limits, a climb ends within 40 px of player 1's height,
                    // but only after SubTime 50. That leaves about 30 frames of movement after the
                    // 20-frame pause, even if the face starts out level.
                    stop = true;
                }
                if (stop) {
                    SubTime = 0;
                    // From 1 the next leg is 2 or 0 with even chance, from 2 it is 0. So one or
                    // two climbs come between dashes.
                    WorkA++;
                    if (WorkA == 2)
                        WorkA += GameRandom() & 1;
                    WorkA %= 3;
                    WorkB = 0;
                }
            }
        }
    }

    // Two opposite streams that turn once in 256 frames. This stands outside the movement branch,
    // so they also fire in the pause before a dash.
    if (pt % 7 == 0 && WorkA == 0) {
        PlaySound(ShotSound);
        for (int32_t k = 0; k < 2; k++)
            Shoot(TplShotC, BulletGroup, face->X, face->Y, float(k * Pi + 2 * Pi * pt / 256), 2.3);
    }
    if (pt % 15 == 0 && WorkA > 0) {
        if (TSpriteData* s = Make(TplShotExp, BulletGroup, face->X, face->Y)) {
            s->Hp = 60;
            s->Work4 = ExpFuse3;
        }
    }
    // Five frames after a dash ends, two rings of 24 bullets go out at speeds 3.7 and 4.7, each
    // from its own random angle.
    if (WorkA == 1 && SubTime == 5) {
        PlaySound(ShotSound);
        for (int32_t k = 0; k < 2; k++) {
            const double b = (GameRandom() & 255) * 2 * Pi / 256;
            for (int32_t j = 0; j < 24; j++)
                Shoot(TplShotA, BulletGroup, face->X, face->Y, float(b + 2 * Pi * j / 24), 3.7 + k);
        }
    }
}

// Ten orbs appear one by one while the face glides to the centre; then the face fires one wide
// beam and turns it. WorkA is the beam's sprite index, and 0 means none yet, so a failed creation
// is tried again in the next frame. WorkB cycles the orb pattern.
void TEnClock::SweepingBeam()
{
    TSpriteData* face = Face();
    const int32_t pt = PhaseTime;
    if (!face)
        return;
    if (pt == 0) {
        GlideTo(*face, CenterX, CenterY);
        WorkB = GameRandom() % 10;
        HandsApart(0, 5.0f);
    } else if (GlideTime == 0) {
        MoveMode = 0;
        if (WorkA == 0) {
            const float a = Aim(*face, Body(0));
            if (TSpriteData* beam = Beam(BodySprite, face->X, face->Y, 0, SweepBeamWidth)) {
                WorkA = int32_t(beam - GameObj->Sprites);
                // The beam's angle is kept in Work4 as radians times 128. At one unit a frame it
                // turns about 5.4 radians in its 690 frames, a little short of a full turn.
                face->Work4 = Trunc32(a * Px);
                // With Age set to 0, a beam made at frame 100 gets 690 frames and so ends at frame
                // 790. Age also drives the shake in Fight, so the reset restarts that cycle too.
                face->Work3 = SweepLife - pt;
                face->Age = 0;
            }
        } else {
            if (pt % 4 == 0)
                PlaySound(LaserSound);
            // The beam turns clockwise on the screen by 1/128 radian a frame.
            face->Work4 = WrapAdd(face->Work4, 1);
        }
    }

    if (pt % 10 == 0 && pt < 100) {
        const int32_t i = pt / 10;
        const double scale = WorkB % 3 == 1 ? 0.5 : 1.0;
        // Orbs stand 36 degrees apart with up to 28.5 degrees of random shift, so they keep their
        // order around the ring.
        const float a = float((GameRandom() % 20) * Pi / 120 + 2 * Pi * i / 10);
        const int32_t x = Trunc32(std::cos(double(a)) * 200 * scale + 256);
        const int32_t y = Trunc32(std::sin(double(a)) * 150 * scale + 192);
        TSpriteData* orb = SlotOrb(x, y, OrbHold, SweepLife - pt);
        if (orb) {
            orb->Image = TplOrb.Image + Tint3;
            orb->Hp = 10000;
            // Pattern 0 fires inwards from the outer ring, 1 outwards from a ring of half size,
            // and 2 outwards from the outer ring.
            orb->Work4 = WorkB % 3 == 0 ? Trunc32((double(a) + Pi) * Px) : Trunc32(a * Px);
            const int32_t o = int32_t(orb - GameObj->Sprites);
            if (TSpriteData* beam = Beam(o, 0, 0, i + 1, OrbBeamWidth))
                beam->Work2 = BeamGrowColor;
        }
        WorkB = (WorkB + 1) % 10;
    }
}

// The face first travels straight to the top or bottom of a 120 px circle, then follows it. EndX
// other than 0 marks the travelling part. MoveMode must be 0, since GlideTime is reused here as
// the circling direction and VariantMotion would count it on.
void TEnClock::Orbit()
{
    TSpriteData* face = Face();
    const int32_t pt = PhaseTime;
    const TSpriteData* q = LiveRecord(TPlayerBase::TargetSprite());
    if (!face)
        return;
    if (pt == 0) {
        const int32_t uy = Sign(q ? WrapSub(face->Y, q->Y) : 0, true);
        MoveMode = 0;
        EndX = CenterX;
        EndY = uy * 120 + CenterY;
        MotionCounter = 0;
        HandsApart(100 * Px, 4.0f);
        SubTime = 0;
    } else if (EndX != 0) {
        bool arrived = false;
        Approach(*face, EndX, EndY, 2.0, arrived);
        if (arrived) {
            EndX = 0;
            GlideTime = 2 * (GameRandom() & 1) - 1;
            // Of 1500 positions, 1125 is the top of the circle and 375 the bottom, so circling
            // starts where the face already stands.
            MotionCounter = face->Y < CenterY ? 1125 : 375;
        }
    } else {
        const double a = 2 * Pi * (MotionCounter % OrbitTurn) / OrbitTurn;
        face->Y = Trunc32((std::sin(a) * 120 + 192) * Px);
        face->X = Trunc32((std::cos(a) * 120 + 256) * Px);
        MotionCounter = WrapAdd(MotionCounter, GlideTime);
        // Three single shots at SubTime 0, 6 and 12 of every 120 frames. The aim is taken at the
        // first and kept in WorkA, so all three fly along one line.
        if (SubTime % 6 == 0 && SubTime % 120 < 18) {
            if (SubTime % 120 == 0)
                WorkA = Trunc32(Aim(*face, q) * Px);
            PlaySound(ShotSound);
            Shoot(TplShotA, BulletGroup, face->X, face->Y, float(WorkA) / Px, 4.2);
        }
        // Half a cycle later come three pairs, 30 degrees to either side of a fresh aim, which
        // leave the direct line open.
        if (SubTime % 6 == 0 && (SubTime + 60) % 120 < 18) {
            if ((SubTime + 60) % 120 == 0)
                WorkA = Trunc32(Aim(*face, q) * Px);
            PlaySound(ShotSound);
            Shoot(TplShotA, BulletGroup, face->X, face->Y, float(float(WorkA) / Px - Pi / 6), 4.2);
            Shoot(TplShotA, BulletGroup, face->X, face->Y, float(float(WorkA) / Px + Pi / 6), 4.2);
        }
        SubTime++;
    }

    // Keeps the hands side by side across the line to player 1. The last frame, 999, sets the
    // angle back to 0 because later phases give hand offsets in plain screen directions.
    HandAngle = pt == 999 ? 0.0f : float(Aim(*face, Body(0)) + Pi);
    if (pt % 16 == 0) {
        PlaySound(ShotSound);
        const TSpriteData* hand = Hand((pt / 16) & 1);
        if (hand) {
            const float a = Aim(*hand, q);
            if (TSpriteData* s = Shoot(TplShotB, BulletGroup, hand->X, hand->Y, a, 2.5))
                s->Frame = RoundFrame(a);
        }
    }
    // Three orbs in a 25 px triangle, placed across the centre from the face. Their count of 220
    // outlasts the 200-frame interval by 20.
    if (pt % 200 == 0) {
        const int32_t ux = Sign(WrapSub(CenterX, face->X), false);
        const int32_t uy = Sign(WrapSub(CenterY, face->Y), false);
        const int32_t cx = 256 + FloorShift(ux * 150, 7);
        const int32_t cy = 192 + FloorShift(uy * 100, 7);
        for (int32_t i = 0; i < 3; i++) {
            const double a = 2 * Pi * i / 3;
            SlotOrb(Trunc32(std::cos(a) * 25 + cx), Trunc32(std::sin(a) * 25 + cy), OrbFire, 220);
        }
    }
}

// The face moves to the side away from the target, and the hands go to the screen edge behind it
// and fire level beams across. WorkB is that side, -1 or 1, for the whole phase; WorkA becomes
// non-zero once a beam exists.
void TEnClock::HandBeams()
{
    TSpriteData* face = Face();
    const int32_t pt = PhaseTime;
    const TSpriteData* q = LiveRecord(TPlayerBase::TargetSprite());
    if (!face)
        return;
    if (pt == 0) {
        const int32_t ux = Sign(q ? WrapSub(face->X, q->X) : 0, true);
        GlideTo(*face, ux * 180 + CenterX, CenterY);
        WorkB = ux / 128;
    } else if (GlideTime == 0) {
        MoveMode = 0;
        if (WorkA == 0) {
            for (int32_t h = 0; h < 2; h++) {
                TSpriteData* hand = Hand(h);
                if (!hand)
                    continue;
                TSpriteData* beam = Beam(HandSprite[h], hand->X, hand->Y, h, HandBeamWidth);
                if (!beam)
                    continue;
                WorkA = int32_t(beam - GameObj->Sprites);
                hand->Work4 = Trunc32(Atan2(0, -WorkB) * Px);
                hand->Work3 = HandBeamLife - pt;
                hand->Age = 0;
            }
        } else if (pt < HandBeamLife && pt % 4 == 0) {
            PlaySound(LaserSound);
        }
    }

    HandSpeed = 3.1f;
    const TSpriteData* hand0 = Hand(0);
    // Offset from the face to the edge on its own side: at x 436 and WorkB 1 it is 512 - 436 = 76
    // px.
    const int32_t edge = WrapSub((WorkB * 256 + 256) * Px, face->X);
    for (int32_t h = 0; h < 2; h++) {
        // -1 for the upper hand and 1 for the lower, so one comparison multiplied by g serves
        // both.
        const int32_t g = 2 * h - 1;
        if (pt > HandBeamLife) {
            HandTarget[h] = {0, 0};
            HandSpeed = 5.0f;
        } else if (MoveMode == 0 && hand0 && hand0->Age > 30) {
            // Each hand follows a player's height, but not nearer the face than 100 px.
            const TSpriteData* p = Body(1);
            // The hand follows player 2 unless player 1 is more than 100 px away on this hand's
            // side.
            const TSpriteData* one = Players[0] ? LiveRecord(Players[0]->MainSprite) : nullptr;
            if (one && (int64_t(one->Y) - face->Y - g * 100 * Px) * g > 0)
                p = Body(0);
            int64_t y = p ? int64_t(p->Y) - face->Y : 0;
            // For the upper hand, a player 50 px above the face gives y = -50, which becomes -100.
            // Without a live player to follow, y is 0 and the hand also waits at 100 px.
            if ((y - g * 100 * Px) * g < 0)
                y = g * 100 * Px;
            HandTarget[h] = {edge, int32_t(y)};
            HandSpeed = 1.2f;
        } else {
            HandTarget[h] = {edge, WrapSub(383 * h * Px, face->Y)};
        }
    }

    if (pt > HandBeamLife)
        return;
    if (pt == 480) {
        for (int32_t i = 0; i < 3; i++) {
            TSpriteData* orb = Make(TplOrb, OrbGroup, 552 * Px, WrapAdd(face->Y, (40 * i - 40) * Px));
            if (!orb)
                continue;
            orb->VX = -230;
            orb->Work1 = OrbBounce;
            orb->Image = TplOrb.Image + Tint4;
            orb->Hp = 20000;
        }
    } else if (pt % 120 == 0 && pt > 120 && pt < 800) {
        // Rows come at frames 240, 360, 600 and 720, from the right, left, left and right, since
        // 480 is taken by the branch above. c is 1 at 360 and 720, which gives those rows the
        // second tint and 3000 more health.
        const int32_t g = 1 - 2 * ((pt / 120) & 1);
        const int32_t c = 1 - ((pt / 180) & 1);
        for (int32_t i = 0; i < 5; i++) {
            TSpriteData* orb = Make(TplOrb, OrbGroup, (256 + 296 * g) * Px, (112 + 40 * i) * Px);
            if (!orb)
                continue;
            orb->VX = Trunc32(-g * 2.0 * Px);
            orb->Work1 = OrbPlain;
            orb->Image += Tint2 * c;
            orb->Hp += 3000 * c;
        }
    }
    if (pt == 400 || pt == 700) {
        // The pair lands at x 100 to 229 at frame 400, and at 250 to 379 at frame 700.
        const int32_t tx = GameRandom() % 130 + (pt - 400) / 2 + 100;
        SlotOrb(tx, 352, OrbFire, HandBeamLife - pt);
        SlotOrb(tx, 32, OrbFire, HandBeamLife - pt);
    }
    if (pt % 90 == 0 && pt > 100) {
        PlaySound(ShotSound);
        const TSpriteData* q2 = LiveRecord(TPlayerBase::TargetSprite());
        const int32_t mx = WrapAdd(face->X, WorkB * 50 * Px);
        const float a = q2 ? Aim(mx, face->Y, q2->X, q2->Y) : 0.0f;
        if (TSpriteData* s = Shoot(TplShotB, BulletGroup, mx, face->Y, a, 4.5))
            s->Frame = RoundFrame(a);
    }
}

// The face glides to a corner and then drifts level to the other side at 1.3 px a frame, about 380
// px in some 290 frames.
void TEnClock::Crossing()
{
    TSpriteData* face = Face();
    const int32_t pt = PhaseTime;
    if (!face)
        return;
    if (pt == 0) {
        GlideTo(*face, Sign(WrapSub(face->X, CenterX), true) * 200 + CenterX,
            Sign(WrapSub(CenterY, face->Y), true) * 150 + CenterY);
        SubTime = 0;
        HandsApart(0, 4.0f);
        return;
    }
    if (GlideTime != 0)
        return;
    // MoveMode is still Glide only in the first frame after the glide, so the drift's end point is
    // chosen once, from where the face then stands.
    if (MoveMode == Glide) {
        MoveMode = 0;
        EndX = Sign(WrapSub(CenterX, face->X), false) * 180 + CenterX;
        EndY = face->Y;
    }
    bool arrived = false;
    Approach(*face, EndX, EndY, 1.3, arrived);
    // Volleys leave at phase frames 100, 190, 280 and 370: nine bullets on one line, at speeds 1.0
    // to 4.2, that spread out as they fly.
    if (SubTime % 90 == 0 && pt < 410) {
        const float a = Aim(*face, LiveRecord(TPlayerBase::TargetSprite()));
        for (int32_t i = 0; i < 9; i++) {
            TSpriteData* s = Shoot(i & 1 ? TplShotExp : TplShotA, BulletGroup, face->X, face->Y, a, 1.0 + 0.4 * i);
            if (s && (i & 1)) {
                s->Hp = 90;
                s->Work4 = ExpFuse2;
            }
        }
    }
    SubTime++;
    if (pt == 200) {
        const int32_t ux = Sign(WrapSub(CenterX, EndX), false);
        for (int32_t i = 0; i < 3; i++) {
            const double a = 2 * Pi * i / 3;
            const int32_t x = Trunc32(std::cos(a) * 25 + 256 + FloorShift(ux * 190, 7));
            const int32_t y = Trunc32(std::sin(a) * 25 + 192);
            if (TSpriteData* orb = SlotOrb(x, y, OrbFire, 500 - pt)) {
                // The slot is given to SlotOrb first; then the orb itself is moved 24 px outside
                // the screen on the side where the drift began.
                orb->X = (256 + FloorShift(ux * 280, 7)) * Px;
                orb->Y = CenterY;
            }
        }
    }
}

void TEnClock::FinalCircle()
{
    TSpriteData* face = Face();
    const int32_t pt = PhaseTime;
    const TSpriteData* q = LiveRecord(TPlayerBase::TargetSprite());
    if (!face)
        return;
    TSpriteData* hand0 = Hand(0);
    const int32_t length = KindLength[FinalPhase];
    if (pt == 0) {
        const int32_t ux = Sign(q ? WrapSub(face->X, q->X) : 0, true);
        GlideTo(*face, ux * 150 + CenterX, CenterY);
        // Position 1500 is the left end of the circle and 0 the right, matching the glide's end,
        // so the face doesn't jump when circling begins.
        MotionCounter = ux < 0 ? 1500 : 0;
        if (hand0)
            hand0->Work3 = 0;
        HandsApart(100 * Px, 4.0f);
    } else if (GlideTime == 0) {
        MoveMode = Circle;
        // Must be set together with MoveMode, because until now StartX holds the glide's start
        // position. The circle speeds up below 10% health.
        StartX = face->Hp < MaxHp * 0.1 ? 5 : 2;
        if (pt % 18 == 0) {
            PlaySound(ShotSound);
            for (int32_t i = 0; i < 12; i++) {
                const float a = float(2 * Pi * FightTime / 1000 + 2 * Pi * i / 12);
                const int32_t x = WrapAdd(face->X, Trunc32(std::cos(double(a)) * 50 * Px));
                const int32_t y = WrapAdd(face->Y, Trunc32(std::sin(double(a)) * 50 * Px));
                // Even bullets fly straight out from a slowly turning ring. Odd ones are turned
                // back by twice the ring's angle, so their directions rotate the other way: with
                // the ring at 45 degrees, theirs are shifted to -45.
                const float b = float(a - (2 * Pi * FightTime / 500) * (i & 1));
                Shoot(i & 1 ? TplShotA : TplShotC, BulletGroup, x, y, b, 3.6);
            }
        }
        const int32_t n = face->Hp < MaxHp * 0.2 ? 30 : 50;
        if (pt % n == 0 && pt > 800) {
            const float a = float(Aim(*face, q) - Pi / 3 + (GameRandom() % 100) * Pi / 150);
            if (TSpriteData* s = Shoot(TplShotExp, BulletGroup, face->X, face->Y, a, 3.0)) {
                s->Hp = 60;
                s->Work4 = ExpFuse3;
            }
        }
        if (pt == 500) {
            for (int32_t h = 0; h < 2; h++) {
                TSpriteData* hand = Hand(h);
                if (!hand || !Beam(HandSprite[h], hand->X, hand->Y, h, HandBeamWidth))
                    continue;
                hand->Work4 = LeftBeam;
                hand->Work3 = (length - 500) - pt;
                hand->Age = 0;
            }
        } else if (hand0 && hand0->Work3 > 0 && pt % 6 == 0 && pt < length - 500) {
            PlaySound(LaserSound);
        }
    }

    // From PT 500 to 680 the hand beams close from sideways onto the centre, then follow it.
    const float g = Aim(face->X, face->Y, CenterX, CenterY);
    HandAngle = float(g + Pi);
    for (int32_t h = 0; h < 2; h++) {
        TSpriteData* hand = Hand(h);
        if (!hand)
            continue;
        const int32_t s = 2 * h - 1;
        // At frame 500 each beam points outwards along its hand's own side, at 590 it is halfway,
        // and from 680 both run parallel through points 100 px to either side of the line to the
        // centre.
        hand->Work4 = pt < 680 ? Trunc32((g - s * Pi / 2 + s * (Pi / 2) * (pt - 500) / 180) * Px) : Trunc32(g * Px);
    }
}
