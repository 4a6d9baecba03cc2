/*
 * Flies a homing arrow frame by frame and keeps the points of its ribbon. The arrow's Work2 names
 * a lock marker and the marker's Work2 names the target; Move looks both up anew. After eight
 * straight frames it steers, tests for a hit, and either strikes or checks whether a lost arrow
 * can go. The marker's Work1 links the two records: TargetLost is read here, and Finished is
 * written when the arrow is released.
 */
#include "heroines/Psangelbow.h"

#include <cmath>

#include "heroines/Psshock.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Drawmode.h"
#include "world/Enemybase.h"
#include "world/Playerbase.h"
#include "world/Spritegroup.h"

namespace {

const int32_t FullLock = 0x80;
const int32_t HasHit = 1;
const int32_t TargetLost = 2;
const int32_t Finished = 3;
const int32_t StraightFrames = 8;
const int32_t Speed = 15;
const int32_t Pull = 3;
const int32_t Drag = 10;
const int32_t ShockCount = 3;
const int32_t SmallSparkCount = 8;
const int32_t LongTrail = 24;
const int32_t ShortTrail = 16;

}  // namespace

TMyPoint* TrailPoint(int32_t line, int32_t i)
{
    if (!GameObj || line < 0 || line >= int32_t(GameObj->PolyLines.size()) || i < 0 ||
        i >= TPSAngelBow::TrailPoints)
        return nullptr;
    TMyPoint* p = GameObj->PolyLines[size_t(line)].Points;
    // A ribbon that did not fit the pool shares its first points.
    if (!p || p < GameObj->PointPool || p + TPSAngelBow::TrailPoints > GameObj->PointPool + PointPoolSize)
        return nullptr;
    return p + i;
}

TPSAngelBow::TPSAngelBow()
{
    Shock = new TPSShock;
}

TPSAngelBow::~TPSAngelBow()
{
    delete Shock;
}

void TPSAngelBow::LoadShockImage()
{
    if (GameObj) {
        const TImageLoadInfo plain = {0, 0, 0};
        ShockTemplate.Image = GameObj->LoadImage("Shot_Shock.bmp", &plain);
    }
    ShockTemplate.Behavior = Shock;
    ShockTemplate.DrawMode = Scaled;
    ShockTemplate.Param = 128;
}

void TPSAngelBow::InitTrail(int32_t arrow, int32_t locks)
{
    const TSpriteData* a = Record(arrow);
    if (!a || arrow == 0 || a->Image < 0 || a->Image >= int32_t(GameObj->PolyLines.size()))
        return;
    TPolyLine& line = GameObj->PolyLines[size_t(a->Image)];
    const bool full = locks > 4;
    line.Count = full ? LongTrail : ShortTrail;
    line.Width = full ? 10 : 7;
    // All 24 points start on the arrow even when 16 are drawn: the undrawn tail is still read to
    // judge whether a lost arrow is off screen.
    for (int32_t i = 0; i < TrailPoints; i++) {
        if (TMyPoint* p = TrailPoint(a->Image, i))
            *p = {a->X >> 7, a->Y >> 7};
    }
}

void TPSAngelBow::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self || index == 0)
        return;
    if (TPlayerBase* owner = PlayerOf(PlayerNo))
        CurrentPlayer = owner;
    TSpriteData& a = *self;
    // Record 0 stands in for a missing marker or target and keeps the references valid; the tests
    // on mi and t keep it from being written or hit.
    const int32_t mi = NamesRecord(a.Work2) ? a.Work2 : 0;
    TSpriteData& m = GameObj->Sprites[mi];
    const int32_t t = NamesRecord(m.Work2) ? m.Work2 : 0;
    TSpriteData& target = GameObj->Sprites[t];

    if (a.Work1 == HasHit && !FadeAway(index, a, mi))
        return;
    ShiftTrail(a);
    if (a.Age < StraightFrames)
        return;
    if (mi > 0)
        Steer(a, m, target);

    // The range holds the target's record alone, so the arrow passes through other enemies.
    const int32_t h = t > 0 ? GameObj->FindHitInRange(t, t + 1, index) : -1;
    if (h <= 0) {
        ReleaseLostArrow(index, a, mi);
        return;
    }
    Strike(index, a, m, t);
}

// Takes one point off the drawn ribbon per call: a full one shrinks from 24 to 1 in 23 frames, and
// the next frame releases the arrow.
bool TPSAngelBow::FadeAway(int32_t index, TSpriteData& a, int32_t mi)
{
    TSpriteData& m = GameObj->Sprites[mi];
    TPolyLine* line = a.Image >= 0 && a.Image < int32_t(GameObj->PolyLines.size())
                          ? &GameObj->PolyLines[size_t(a.Image)]
                          : nullptr;
    if (line && line->Count > 1) {
        line->Count--;
    } else {
        if (mi > 0)
            m.Work1 = Finished;
        GameObj->ReleaseSprite(index);
        return false;
    }
    // The spent arrow halts and its ribbon shortens away.
    if (m.Work1 == TargetLost) {
        a.VX = 0;
        a.VY = 0;
        return false;
    }
    // With the target still held, Move goes on and the arrow keeps flying while it fades.
    return true;
}

void TPSAngelBow::ShiftTrail(const TSpriteData& a)
{
    // Runs from the tail up so that every point takes its neighbour's old place; the other way
    // round, the head would be copied into all of them.
    for (int32_t i = TrailPoints - 1; i >= 1; i--) {
        TMyPoint* to = TrailPoint(a.Image, i);
        const TMyPoint* from = TrailPoint(a.Image, i - 1);
        if (to && from)
            *to = *from;
    }
    if (TMyPoint* head = TrailPoint(a.Image, 0))
        *head = {a.X >> 7, a.Y >> 7};
}

void TPSAngelBow::Steer(TSpriteData& a, const TSpriteData& m, const TSpriteData& target)
{
    if (m.Work1 == TargetLost) {
        // A lost arrow keeps its heading at a fixed 15 px per frame.
        const TMyPoint u = MyMath.Normalize(a.VX, a.VY);
        a.VX = Speed * u.x;
        a.VY = Speed * u.y;
        a.HitMask = 0;
    } else {
        // The speed approaches 30 px per frame toward the target.
        const TMyPoint u = MyMath.Normalize(WrapSub(target.X, a.X), WrapSub(target.Y, a.Y));
        // At 3840 units, 30 px, a tenth of the velocity is 384, which equals the pull of 3 px, so
        // the arrow gains no more.
        a.VX = WrapAdd(a.VX, Pull * u.x - a.VX / Drag);
        a.VY = WrapAdd(a.VY, Pull * u.y - a.VY / Drag);
    }
}

void TPSAngelBow::ReleaseLostArrow(int32_t index, TSpriteData& a, int32_t mi)
{
    // Off screen is judged where the ribbon's tail is.
    TSpriteData& m = GameObj->Sprites[mi];
    const int32_t x = a.X;
    const int32_t y = a.Y;
    const TMyPoint* tail = TrailPoint(a.Image, TrailPoints - 1);
    // IsOffScreen takes the record's number, so the arrow is put on its tail for the test and put
    // back below; a released record needs no restoring.
    if (tail) {
        a.X = WrapMul(tail->x, Px);
        a.Y = WrapMul(tail->y, Px);
    }
    if (GameObj->IsOffScreen(index) && m.Work1 == TargetLost && mi > 0) {
        m.Work1 = Finished;
        GameObj->ReleaseSprite(index);
        return;
    }
    a.X = x;
    a.Y = y;
}

void TPSAngelBow::Strike(int32_t index, TSpriteData& a, const TSpriteData& m, int32_t t)
{
    TSpriteData& target = GameObj->Sprites[t];
    TPlayerBase* player = CurrentPlayer;
    if (player) {
        const int32_t s = GameObj->CreateSprite(&player->Template[LargeSparkTemplate], ParticleGroup, a.X, a.Y);
        // Both values are drawn even when no record was free, so the random sequence does not
        // depend on how full the particle group is.
        const int32_t param = 255 - MyMath.Random(10);
        const int32_t work4 = -8 - MyMath.Random(4);
        if (s > 0) {
            GameObj->Sprites[s].Param = param;
            GameObj->Sprites[s].Work4 = work4;
        }
    }
    // The sparks read the target's image and place, so they come before OnHit, which runs the
    // enemy's own code.
    if (m.Hp & FullLock)
        ShockSparks(a, target);
    if (TEnemyBase* enemy = dynamic_cast<TEnemyBase*>(target.Behavior))
        enemy->OnHit(t, index);
    // The record stays alive: HasHit sends the next Move into FadeAway.
    a.Work1 = HasHit;
    a.HitMask = 0;
}

void TPSAngelBow::ShockSparks(const TSpriteData& a, const TSpriteData& target)
{
    TPlayerBase* player = CurrentPlayer;
    PlaySound(BowHitSound);
    const int32_t w = DDraw ? DDraw->SlotWidth(target.Image) : 0;
    const int32_t hgt = DDraw ? DDraw->SlotHeight(target.Image) : 0;
    for (int32_t i = 0; i < ShockCount; i++) {
        const int32_t dx = (MyMath.Random(w) - w / 2) * Px;
        const int32_t dy = (MyMath.Random(hgt) - hgt / 2) * Px;
        const int32_t s = GameObj->CreateSprite(&ShockTemplate, ParticleGroup, WrapAdd(target.X, dx),
            WrapAdd(target.Y, dy));
        const int32_t wait = 15 + MyMath.Random(10);
        if (s > 0)
            GameObj->Sprites[s].Work1 = wait;
    }
    for (int32_t i = 0; i < SmallSparkCount && player; i++) {
        const int32_t s = GameObj->CreateSprite(&player->Template[SmallSparkTemplate], ParticleGroup, a.X, a.Y);
        const int32_t param = 256 - MyMath.Random(10);
        const int32_t work4 = -6 - MyMath.Random(4);
        const int32_t vx = (MyMath.Random(16) - 8) * Px;
        const int32_t vy = (MyMath.Random(16) - 8) * Px;
        if (s <= 0)
            continue;
        TSpriteData& spark = GameObj->Sprites[s];
        spark.Param = param;
        spark.Work4 = work4;
        spark.VX = vx;
        spark.VY = vy;
        // The direction becomes one of 32 frames: an angle of 0 gives 16, and pi gives 32, which
        // the mask wraps to 0.
        spark.Frame = Trunc32((Atan2(vy, vx) + Pi) / (Pi / 16)) & 31;
    }
}
