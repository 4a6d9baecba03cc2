// The clock boss's main fight script: the face sways on a slow figure while ten pattern kinds
// play in a shuffled order, and kind 9 holds the end of the fight.
#include <cmath>

#include "stages/tunnel/Clockparts.h"
#include "stages/tunnel/Enclock.h"
#include "stages/tunnel/Enclockorb.h"
#include "stages/tunnel/Tsstage3.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

using namespace ClockParts;

namespace {

// Frames each kind lasts, indexed by kind and not by slot in Order. The pattern methods mostly
// stop firing earlier, which leaves a pause: kind 2 goes quiet after 760 of its 800 frames.
const int32_t KindLength[ClockOrderCount] = {120, 200, 800, 400, 1400, 840, 600, 1200, 30, 2800};
// Slots 1 to 8 of Order form the repeating lap; slot 0 comes before it and slot 9 is the end of
// the fight.
const int32_t LastShuffled = 8;
const int32_t FinalPhase = 9;
// Share of MaxHp below which the final slot is chosen. It is tested when a kind ends, so a running
// pattern is not cut short.
const double FinalShare = 0.4;
// Written to PhaseTime to skip the rest of a kind. It must stay above the largest KindLength so
// that the next MainScript call moves on.
const int32_t EndNow = 65535;
const int32_t HoldShuffle = 7;

const int32_t SwayX = 430 * Px;
const int32_t SwayWidth = 20;
const int32_t SwayHeight = 50;

// Frames per sub-mode 0, 1 and 2 of kind 4. Shots fill the first part and the remainder is a rest.
const int32_t SubLength[3] = {50, 120, 50};
const int32_t TurnMode = 2;
const int32_t LongShotSpeed = -960;   // 7.5 px per frame to the left
const int32_t StreamSpeed = -6 * Px;  // per frame to the left
const int32_t MuzzleX = 60 * Px;
const int32_t FarAway = 256 * Px;
const int32_t LateFight = 7200;

// Fixed-point speed, 5 px per frame, equal to the 5.0 the homing shot is launched with.
const int32_t HomingSpeed = 640;
const int32_t RingSpeed = 595;  // 4.65 px per frame
const int32_t TurningType = 0x8008;
const int32_t CrossGroup = StageTopGroup;

// At is the PhaseTime at which the orb appears; X and Y are whole pixels, not yet multiplied by
// Px.
struct TOrbSlot {
    int32_t At, X, Y;
};
// Rows mirror each other about y = 192: 302 and 82 lie 110 px either side. The first eight come in
// pairs 20 frames apart, the last four singly 60 frames apart.
const TOrbSlot Kind6Orbs[12] = {
    {0, 240, 302},
    {0, 240, 82},
    {20, 240, 342},
    {20, 240, 42},
    {40, 280, 302},
    {40, 280, 82},
    {60, 280, 342},
    {60, 280, 42},
    {240, 480, 342},
    {300, 480, 42},
    {360, 440, 342},
    {420, 440, 42},
};
// Each orb is given this minus its start frame, so one made at frame 420 gets 140 and all the
// spans end at frame 560.
const int32_t Kind6OrbLife = 560;

// One pass of coin-flip swaps between neighbours. An entry moves back one slot at most but can be
// carried far forward: slot 1 reaches slot 8 if all seven flips swap. Slot last + 1 is written
// too, so last = 7 keeps slots 0 and 9 fixed.
void Reshuffle(int32_t* order, int32_t last)
{
    for (int32_t i = 1; i <= last; i++) {
        if (GameRandom() & 1) {
            const int32_t t = order[i];
            order[i] = order[i + 1];
            order[i + 1] = t;
        }
    }
}

// Null when player i has no live sprite; callers must test it or pass it to the Aim overload that
// turns null into angle 0.
TSpriteData* Body(int32_t i)
{
    return LiveRecord(TPlayerBase::PlayerSprite(i));
}

}  // namespace

// Looked up afresh by each method, since the face may be gone; a null result ends the pattern for
// that frame.
TSpriteData* TEnClock::Face() const
{
    return LiveRecord(BodySprite);
}

// The range test comes before HandSprite is indexed. Firing loops skip a null hand, so the other
// one goes on shooting alone.
TSpriteData* TEnClock::Hand(int32_t h) const
{
    return h == 0 || h == 1 ? LiveRecord(HandSprite[h]) : nullptr;
}

// The orb is created on the face, and its destination (x, y) travels packed in Work2. Returns null
// if the face is gone or the group is full.
TSpriteData* TEnClock::SlotOrb(int32_t x, int32_t y, int32_t mode, int32_t life)
{
    const TSpriteData* face = Face();
    if (!face)
        return nullptr;
    TSpriteData* orb = Make(TplOrb, BossGroup, face->X, face->Y);
    if (!orb)
        return nullptr;
    orb->DrawMode = Scaled;
    orb->Param = 51;
    orb->Type = Harmless;
    orb->Work1 = mode;
    orb->Work2 = OrbSlot(x, y);
    orb->Work3 = life;
    return orb;
}

// The image is the laser's base image plus line, so line must stay within the laser's pictures.
TSpriteData* TEnClock::Beam(int32_t parent, int32_t x, int32_t y, int32_t line, int32_t width)
{
    const int32_t i = GameObj->CreateSprite(&TplLaser, BeamGroup, x, y);
    TSpriteData* beam = LiveRecord(i);
    if (!beam)
        return nullptr;
    beam->Image = TplLaser.Image + line;
    beam->Work3 = parent;
    beam->Work4 = width;
    // The parent's serial is kept beside its index so that a reused slot can be told from the
    // original parent. NamesRecord guards the array read; 0 stands for no parent.
    beam->Work1 = NamesRecord(parent) ? GameObj->SlotSerial[parent] : 0;
    return beam;
}

// Moves the face, picks the next kind if the current one has run out, then plays one frame of it.
// PhaseTime is read and reset here but not advanced, and the patterns rely on it stepping by one
// per call.
void TEnClock::MainScript()
{
    TSpriteData* face = Face();
    if (!face)
        return;

    // The masks give periods of 256 and 1024 frames, so four horizontal swings fit one vertical
    // swing. Both divide 2^32, so the counter can wrap without a jump in position.
    const float sx = float(2 * Pi * (MotionCounter & 255) / 256);
    const float sy = float(2 * Pi * (MotionCounter & 1023) / 1024);
    face->X = SwayX + Trunc32(std::sin(double(sx)) * SwayWidth * Px);
    face->Y = Trunc32((std::sin(double(sy)) * SwayHeight + 192) * Px);
    MotionCounter = WrapAdd(MotionCounter, 1);

    // Must precede the Order lookup, which would otherwise read outside the array.
    if (Phase < 0 || Phase >= ClockOrderCount)
        Phase = 0;
    const int32_t kind = Order[Phase];
    if (kind < 0 || kind >= ClockOrderCount || PhaseTime >= KindLength[kind]) {
        // The lap's last slot has just finished, so its order can change without disturbing a
        // running kind.
        if (Phase == LastShuffled)
            Reshuffle(Order, HoldShuffle);
        PhaseTime = 0;
        if (face->Hp < MaxHp * FinalShare) {
            // The counters are cleared on entry alone; when the final kind repeats, its spin
            // carries on from where it was.
            if (Phase != FinalPhase) {
                WorkA = 0;
                WorkB = 0;
            }
            Phase = FinalPhase;
        } else {
            // Slot 0 leads to 1, 7 to 8, and 8 back to 1, so the opening is not part of the lap.
            Phase = Phase % LastShuffled + 1;
        }
        // Kind 4 keeps its own clock across frames; without this it would resume in whatever
        // sub-mode its last run stopped.
        if (Order[Phase] == 4) {
            SubTime = 0;
            SubMode = 1;
        }
    }
    // Order is read again because Phase may have changed above; a new kind then gets its frame 0
    // in this same call.
    MainKind(Order[Phase]);
}

void TEnClock::MainKind(int32_t kind)
{
    switch (kind) {
    case 0: Opening(); break;
    case 1: MainKind1(); break;
    case 2: MainKind2(); break;
    case 3: MainKind3(); break;
    case 4: MainKind4(); break;
    case 5: MainKind5(); break;
    case 6: MainKind6(); break;
    case 7: MainKind7(); break;
    case 8: MainKind8(); break;
    case 9: MainKind9(); break;
    default: break;
    }
}

// Each hand fires a ring of 12 every third frame up to frame 60. Speed climbs from 2.5 to 8.5 px
// per frame, so later rings gain on earlier ones. The rings are turned 22.5 degrees in opposite
// directions.
void TEnClock::Opening()
{
    const int32_t pt = PhaseTime;
    if (pt > 60)
        return;
    if (pt == 1) {
        // Targets are 100 px either side of zero: i = 0 gives -100, i = 1 gives +100.
        for (int32_t i = 0; i < 2; i++)
            HandTarget[i] = {0, (200 * i - 100) * Px};
        HandSpeed = 2.0f;
    }
    if (pt % 3 != 0)
        return;
    PlaySound(ShotSound);
    const double s = pt * 0.1 + 2.5;
    for (int32_t h = 0; h < 2; h++) {
        const TSpriteData* hand = Hand(h);
        if (!hand)
            continue;
        for (int32_t k = 0; k < 12; k++)
            Shoot(TplShotA, BulletGroup, hand->X, hand->Y, float(2 * Pi * k / 12 + (2 * h - 1) * Pi / 8), s);
    }
}

void TEnClock::MainKind1()
{
    const int32_t pt = PhaseTime;
    if (pt > 170 || pt % 3 != 0)
        return;
    PlaySound(ShotSound);
    // The ramp meets the constant: at frame 60 it would give 60 * 0.1 + 4.5 = 10.5.
    const double s = pt < 60 ? pt * 0.1 + 4.5 : 10.5;
    const int32_t t = pt < 170 ? pt : 170;
    for (int32_t h = 0; h < 2; h++) {
        const TSpriteData* hand = Hand(h);
        if (!hand)
            continue;
        const int32_t g = 1 - 2 * h;
        for (int32_t k = 0; k < 4; k++) {
            // Four arms at right angles follow the hand's own angle, plus a sweep that reaches 36
            // degrees at frame 170, mirrored between the hands.
            const float a = float(HandAngle - g * (Pi / 5) * t / 170 + k * Pi / 2);
            Shoot(TplShotC, BulletGroup, hand->X, hand->Y, a, s);
        }
    }
}

void TEnClock::MainKind2()
{
    const int32_t pt = PhaseTime;
    const int32_t n = pt > 600 ? 15 : 18;
    const TSpriteData* face = Face();
    if (pt > 760 || pt % n != 0 || !face)
        return;
    PlaySound(ShotSound);
    for (int32_t k = 0; k < 32; k++) {
        // Each of the 32 spokes, 11.25 degrees apart, draws its own shift of 0, 3.75 or 7.5
        // degrees. Its two bullets add 1.875 and 3.75, so they stay within the spoke's sector
        // while the gaps between spokes vary.
        const double a = 2 * Pi * k / 32 + (GameRandom() % 3) * (2 * Pi / 96);
        Shoot(TplShotC, BulletGroup, face->X, face->Y, float(a + 2 * Pi / 192), 5.6);
        Shoot(TplShotC, BulletGroup, face->X, face->Y, float(a + 2 * 2 * Pi / 192), 5.6);
    }
}

void TEnClock::MainKind3()
{
    const int32_t pt = PhaseTime;
    const TSpriteData* face = Face();
    if (pt > 360 || !face)
        return;
    double w = Pi / 12;
    // The half-angle around the aim closes from 60 to 18 degrees over 120 frames, 39 at frame 60,
    // and then stays at 15.
    if (pt < 120) {
        const double u = pt / 120.0;
        w = (Pi / 10) * u + (1 - u) * (Pi / 3);
    }
    if (pt % 3 == 0) {
        PlaySound(ShotSound);
        for (int32_t h = 0; h < 2; h++) {
            const TSpriteData* hand = Hand(h);
            const TSpriteData* q = Body(h);
            if (!hand)
                continue;
            // Hand h aims at player h; without that body the aim is 0, which points right.
            const float aim = Aim(*hand, q);
            for (int32_t j = 0; j < 2; j++)
                Shoot(h == 0 ? TplShotA : TplShotC, BulletGroup, hand->X, hand->Y, float(aim - w + 2 * w * j), 10.5);
        }
    }
    if (pt % 30 == 0) {
        for (int32_t p = 0; p < 2; p++) {
            const int32_t g = 1 - 2 * p;
            const int32_t mx = face->X;
            const int32_t my = WrapAdd(face->Y, g * 50 * Px);
            const TSpriteData* q = Body(p);
            const float aim = q ? Aim(mx, my, q->X, q->Y) : 0.0f;
            // Two shots 1.5 degrees either side of the aim, straddling the player.
            const float a = float(aim - Pi / 120);
            Shoot(TplShotA, BulletGroup, mx, my, a, 4.5);
            Shoot(TplShotA, BulletGroup, mx, my, float(a + Pi / 60), 4.5);
        }
    }
}

// Three layers run together: a sub-mode timed by SubTime, bursts every 80 frames, and hand volleys
// whose style and stored aim live in the hands' Work3 and Work4.
void TEnClock::MainKind4()
{
    const int32_t pt = PhaseTime;
    TSpriteData* face = Face();
    if (pt > 1360 || !face)
        return;
    const TSpriteData* q = Body(0);

    // The range test on SubMode comes first because it indexes SubLength.
    if (SubMode < 0 || SubMode > 2 || SubTime >= SubLength[SubMode]) {
        SubTime = 0;
        // Adding two coin flips makes sub-mode 1 twice as likely as 0 or 2.
        SubMode = GameRandom() & 1;
        SubMode += GameRandom() & 1;
    }
    if (SubMode == 1) {
        if (SubTime % 8 == 0 && SubTime < 80) {
            PlaySound(ShotSound);
            Shoot(TplShotA, BulletGroup, face->X, face->Y, Aim(*face, q), 6.0);
        }
    } else if (SubMode == 0) {
        if (SubTime % 6 == 0 && SubTime < 30) {
            PlaySound(ShotSound);
            if (TSpriteData* s = Shoot(TplShotO, OrbGroup, face->X, face->Y, Aim(*face, q), 12.0))
                s->Work1 = TurnMode;
        }
    } else if (SubTime % 15 == 0 && SubTime < 30) {
        PlaySound(LaserSound);
        // The pair sits 50 px above and below the face at SubTime 0, then 20 px at SubTime 15.
        const int32_t o = 50 - (SubTime / 15) * 30;
        for (int32_t i = 0; i < 2; i++) {
            const int32_t y = WrapAdd(face->Y, Trunc32(std::cos(i * Pi) * o * Px));
            if (TSpriteData* s = Make(TplShotL, BulletGroup, face->X, y))
                s->VX = LongShotSpeed;
        }
    }
    SubTime++;

    if (pt % 80 == 0 && pt > 120) {
        const int32_t mx = WrapAdd(face->X, MuzzleX);
        if (GameRandom() & 1) {
            const float base = q ? Aim(WrapSub(face->X, 50 * Px), face->Y, q->X, q->Y) : 0.0f;
            for (int32_t n = 0; n < 12; n++) {
                // Speed and angle are drawn even if the bullet could not be made, so a full group
                // does not alter the sequence of random numbers. The angle runs from 11.25 degrees
                // below base to 10.125 above.
                const double s = (GameRandom() % 3) * 0.9 + 2.5;
                TSpriteData* b = Make(TplShotB, BulletGroup, mx, face->Y);
                const float a = float(base - Pi / 16 + (GameRandom() % 20) * Pi / 160);
                if (b) {
                    SetCourse(*b, a, s);
                    b->Frame = DirectionFrame(a);
                }
            }
        }
        // A second flip, independent of the first, so a burst frame may give both bursts, one or
        // none.
        if ((GameRandom() & 1) == 0) {
            PlaySound(ShotSound);
            // The 45 degree turn changes after two bursts, not each time: frames 160 and 240 have
            // it, 320 and 400 do not.
            const double b = ((pt >> 5) & 1) * Pi / 4;
            for (int32_t k = 0; k < 4; k++) {
                for (int32_t m = 0; m < 6; m++) {
                    const float a = float(m * Pi / 24 + k * Pi / 2 + b);
                    if (TSpriteData* s = Shoot(TplShotB, BulletGroup, mx, face->Y, a, 3.1))
                        s->Frame = DirectionFrame(a);
                }
            }
        }
    }

    // Hand 0 holds the volley style for both hands, flipped every 360 frames from frame 0. If it
    // is gone, flag is -1 and neither style fires, even with hand 1 alive.
    TSpriteData* hand0 = Hand(0);
    if (pt % 360 == 0 && hand0)
        hand0->Work3 ^= 1;
    const int32_t flag = hand0 ? hand0->Work3 : -1;
    if (pt % 3 == 0 && pt % 36 < 9 && flag == 0) {
        PlaySound(ShotSound);
        for (int32_t h = 0; h < 2; h++) {
            TSpriteData* hand = Hand(h);
            if (!hand)
                continue;
            // The aim is stored as an integer scaled by Px. Within each 36 frames it is taken at 0
            // and reused at 3 and 6, so three volleys follow the same lines.
            if (pt % 9 == 0)
                hand->Work4 = Trunc32(Aim(*hand, q) * Px);
            float a = float(float(hand->Work4) / Px - Pi / 3);
            for (int32_t n = 0; n < 3; n++) {
                a = float(a + Pi / 6);
                Shoot(TplShotC, BulletGroup, hand->X, hand->Y, a, 4.0);
            }
        }
    } else if (pt % 3 == 0 && pt % 40 < 15 && flag == 1) {
        PlaySound(ShotSound);
        const double s = (pt % 40 / 3) * 0.05 + 3.2;
        for (int32_t h = 0; h < 2; h++) {
            TSpriteData* hand = Hand(h);
            if (!hand)
                continue;
            const int32_t g = 2 * h - 1;
            // Frames here are also multiples of 3, so the aim is renewed at multiples of 120; the
            // volleys at 42 and 81 reuse the one from frame 0.
            if (pt % 40 == 0)
                hand->Work4 = Trunc32(Aim(*hand, q) * Px);
            // Over five steps the offset shrinks from 5.625 degrees to 0, mirrored between the
            // hands.
            const float a = float(float(hand->Work4) / Px + g * Pi / 32 - ((pt % 40) * g / 3) * Pi / 128);
            Shoot(TplShotC, BulletGroup, hand->X, hand->Y, a, s);
        }
    }
}

void TEnClock::MainKind5()
{
    const int32_t pt = PhaseTime;
    const TSpriteData* face = Face();
    if (pt > 800 || !face)
        return;
    // WorkA is +1 or -1 for the whole kind and sets which way the arms first swing.
    if (pt == 0)
        WorkA = 1 - 2 * (GameRandom() & 1);
    double lim = Pi / 2, off = 0;
    // All four arms start on one line and spread into a cross. At frame 60, lim is 45 and off is
    // -45 degrees, so hand 0's arms stand at -45, -90, -135 and -180.
    if (pt < 120) {
        const double u = pt / 120.0;
        lim = (Pi / 2) * u;
        off = (1 - u) * (-Pi / 2);
    }
    if (pt % 3 == 0) {
        PlaySound(ShotSound);
        const int32_t t = pt > 180 ? pt - 180 : 0;
        for (int32_t h = 0; h < 2; h++) {
            const TSpriteData* hand = Hand(h);
            if (!hand)
                continue;
            const int32_t g = 1 - 2 * h;
            for (int32_t k = 0; k < 4; k++) {
                // The swing reaches 30 degrees either way with a period of 300 frames, and begins
                // after frame 180 once the cross is open.
                const float a = float(std::sin(2 * Pi * t / 300) * WorkA * Pi / 6 + g * off - g * lim * k);
                TSpriteData* s = Make(TplShotC, BulletGroup, hand->X, hand->Y);
                if (s) {
                    // The negated cosine makes angle 0 point left, so SetCourse cannot be used
                    // here.
                    s->VX = Trunc32(-std::cos(double(a)) * 10.5 * Px);
                    s->VY = Trunc32(std::sin(double(a)) * 10.5 * Px);
                }
            }
        }
    }
    if (pt % 75 == 0) {
        const double b = (GameRandom() % 100) / 100.0 * (2 * Pi / 50);
        for (int32_t k = 0; k < 18; k++) {
            const double ak = 2 * Pi * k / 18;
            for (int32_t m = 0; m < 2; m++) {
                const int32_t g = 1 - 2 * m;
                // Bullets start in pairs, 10 px to each side of 18 points on a 50 px circle, and g
                // * b turns the two apart.
                const int32_t x = WrapAdd(face->X, Trunc32((std::cos(ak) * 50 + std::cos(ak + g * Pi / 2) * 10) * Px));
                const int32_t y = WrapAdd(face->Y, Trunc32((std::sin(ak) * 50 + std::sin(ak + g * Pi / 2) * 10) * Px));
                Shoot(TplShotA, BulletGroup, x, y, float(g * b + ak), 4.0);
            }
        }
    }
    if (pt % 15 == 0 && pt < 740) {
        for (int32_t i = 0; i < 2; i++) {
            // Random directions over the quarter circle facing left, from -135 to -225 degrees.
            const float a = float(-3 * Pi / 4 - (GameRandom() & 127) * Pi / 254);
            const int32_t y = WrapAdd(face->Y, (100 * i - 50) * Px);
            if (TSpriteData* s = Shoot(TplShotB, BulletGroup, face->X, y, a, 2.5))
                s->Frame = DirectionFrame(a);
        }
    }
}

void TEnClock::MainKind6()
{
    // Late in the fight this kind is skipped: the value set here also trips the pt test below, so
    // nothing is fired.
    if (FightTime > LateFight && PhaseTime == 0)
        PhaseTime = EndNow;
    const int32_t pt = PhaseTime;
    const TSpriteData* face = Face();
    if (pt > 560 || !face)
        return;
    if (pt % 5 == 0) {
        PlaySound(ShotSound);
        for (int32_t h = 0; h < 2; h++) {
            const TSpriteData* hand = Hand(h);
            if (!hand)
                continue;
            if (TSpriteData* s = Make(TplShotA, BulletGroup, hand->X, hand->Y))
                s->VX = StreamSpeed;
        }
    }
    for (const TOrbSlot& slot : Kind6Orbs)
        if (slot.At == pt)
            SlotOrb(slot.X, slot.Y, OrbFire, Kind6OrbLife - pt);
    if (pt % 80 == 0) {
        const TSpriteData* q = LiveRecord(TPlayerBase::TargetSprite());
        // Two shots 22.5 degrees either side of the aim, which pass a player who stays still.
        const float a = float(Aim(*face, q) - Pi / 8);
        for (int32_t j = 0; j < 2; j++) {
            const float b = float(a + j * Pi / 4);
            if (TSpriteData* s = Shoot(TplShotB, BulletGroup, face->X, face->Y, b, 3.3))
                s->Frame = DirectionFrame(b);
        }
    }
}

void TEnClock::MainKind7()
{
    // With two players this kind is skipped without a shot.
    if (GameObj->PlayerCount == 2)
        PhaseTime = EndNow;
    const int32_t pt = PhaseTime;
    const TSpriteData* face = Face();
    if (pt > 1160 || !face)
        return;
    const double s = pt < 60 ? pt * 0.1 + 4.5 : 10.5;
    // The frames used cover less than half of the 2400-frame period, so the lean stays on one
    // side: it peaks at 22.5 degrees at frame 720 and is about 9 at frame 1160.
    const double w = pt > 120 ? std::sin(2 * Pi * (pt - 120) / 2400) * Pi / 8 : 0.0;
    if (pt % 3 == 0) {
        PlaySound(ShotSound);
        for (int32_t h = 0; h < 2; h++) {
            const TSpriteData* hand = Hand(h);
            if (!hand)
                continue;
            const int32_t g = 1 - 2 * h;
            for (int32_t k = 0; k < 12; k++)
                Shoot(k == 6 ? TplShotA : TplShotC, BulletGroup, hand->X, hand->Y,
                    float(g * 2 * Pi * k / 12 + g * w), s);
        }
    }
    if (pt % 20 == 0 && pt < 1100) {
        for (int32_t i = 0; i < 2; i++) {
            const int32_t g = 1 - 2 * i;
            TSpriteData* b = Make(TplShotB, BulletGroup, face->X, WrapAdd(face->Y, g * 50 * Px));
            // Drawn before b is tested, so a failed creation still uses up the same random
            // numbers.
            const int32_t vx = Trunc32((-2.0 - (GameRandom() % 10) * 0.1) * Px);
            const int32_t vy = Trunc32(((GameRandom() % 10) * 0.2 - 1.0) * Px);
            if (b) {
                b->VX = vx;
                b->VY = vy;
                b->Frame = DirectionFrame(float(Atan2(vy, vx)));
            }
        }
    }
    // Fires at frames 249, 499, 749 and 999, not at frame 0.
    if (pt % 250 == 249) {
        PlaySound(LaserSound);
        const float a = float((GameRandom() % 100) * Pi / 300 + 5 * Pi / 6);
        TSpriteData* h = Shoot(TplShotH, BulletGroup, face->X, face->Y, a, 5.0);
        const int32_t target = TPlayerBase::TargetSprite();
        if (h) {
            h->Work3 = target;
            h->Work4 = HomingSpeed;
        }
    }
}

// Punishes distance: a ring is fired at frame 15 if no live player has come within 256 px of the
// face by then. Coming closer ends the kind at once.
void TEnClock::MainKind8()
{
    const TSpriteData* face = Face();
    if (!face)
        return;
    for (int32_t i = 0; i < 2; i++) {
        const TSpriteData* p = Body(i);
        if (!p)
            continue;
        const float d = float(std::hypot(double(p->X) - face->X, double(p->Y) - face->Y));
        if (d < FarAway) {
            PhaseTime = EndNow;
            return;
        }
    }
    if (PhaseTime != 15)
        return;
    PlaySound(ShotSound);
    // A random turn of less than 12 degrees, the spacing of the 30 bullets, so the gaps cannot be
    // learned.
    const double b = (GameRandom() % 100) / 100.0 * (2 * Pi / 30);
    for (int32_t k = 0; k < 30; k++)
        Shoot(TplShotA, BulletGroup, face->X, face->Y, float(b + 2 * Pi * k / 30), 7.5);
}

void TEnClock::MainKind9()
{
    const int32_t pt = PhaseTime;
    const TSpriteData* face = Face();
    if (!face)
        return;
    // WorkB is the spin rate. It climbs to 100 and, from frame 1400, falls to -100 over 200
    // frames, so the rings slow down and then turn the other way.
    if (pt < 1400) {
        if (WorkB < 100)
            WorkB++;
    } else if (WorkB > -100) {
        WorkB--;
    }
    // Runs each frame, before the volley test. At rate 100 the angle moves 0.45 degrees a frame,
    // or 6.3 between volleys 14 frames apart.
    WorkA = WrapSub(WorkA, WorkB);
    if (pt % 14 != 0)
        return;
    PlaySound(ShotSound);
    for (int32_t k = 0; k < 8; k++) {
        const float a = float(2 * Pi * WorkA / 80000 + k * Pi / 4);
        TSpriteData* s = Make(TplShotO, BulletGroup, face->X, face->Y);
        if (!s)
            continue;
        // RingSpeed is already in fixed-point units, so there is no factor Px as in SetCourse.
        s->VX = Trunc32(std::cos(double(a)) * RingSpeed);
        s->VY = Trunc32(std::sin(double(a)) * RingSpeed);
        s->Work1 = 1;
        s->Work4 = WorkB;
        s->Work3 = RingSpeed;
        s->Type = TurningType;
    }
    // True when no player has more than 1 Hp; then hand 1 holds its fire and half the cross shots
    // disappear.
    bool worn = true;
    for (int32_t i = 0; i < GameObj->PlayerCount && i < 2; i++) {
        const TPlayerBase* p = PlayerOf(i);
        if (p && p->Hp > 1)
            worn = false;
    }
    const int32_t n = worn ? 1 : 2;
    for (int32_t h = 0; h < n; h++) {
        const TSpriteData* hand = Hand(h);
        if (!hand)
            continue;
        const int32_t g = 2 * h - 1;
        for (int32_t j = 0; j < 4; j++) {
            // FightTime, not PhaseTime, drives the turn, so it does not jump when the kind
            // repeats. Each hand makes a full turn in 700 frames, in opposite directions.
            double a = g * 2 * Pi * FightTime / 700 + j * Pi / 2;
            if (h == 0)
                a += Pi / 4;
            Shoot(h == 0 ? TplShotA : TplShotC, CrossGroup, hand->X, hand->Y, float(a), 7.0);
        }
    }
}
