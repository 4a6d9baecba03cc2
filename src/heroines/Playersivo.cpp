/*
 * Turns a cone about the body, picks the enemies inside it and runs beams to them while Shot is
 * held outside talk. UpdateLockOn does this once per Update while Hp is above 0, in a fixed order:
 * turn, pick targets, draw the cone, run the beams, since later steps use the angle and targets
 * found earlier. OnSpawned makes the sprites in pairs, a beam and its head, and the other methods
 * reach a head through its beam's Work3.
 */
#include "heroines/Playersivo.h"

#include <cmath>
#include <cstdlib>

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Drawmode.h"
#include "world/Enemybase.h"
#include "world/Shotvolley.h"
#include "world/Spritegroup.h"

namespace {

const int8_t SivoId = 3;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t T10 = 10;
const int32_t HeadTemplate = 14;
const int32_t Targetable = 0x102;
const int32_t ConeLength = 700;
const double ConeHalfWidth = 0.2;
// In units of half a degree, 720 to a turn. It has to divide 90, the spacing of the eight
// directions, or TurnCone could swing about its goal without landing on it.
const int32_t TurnStep = 9;
const int32_t FullTurn = 720;
const int32_t HalfTurn = 360;
const int32_t BeamHp = 70;
const int32_t FullPowerBeamHp = 82;
const int32_t MaxPower = 5;
const int32_t HeadSpread = 40;  // px around the body
const int32_t HeadLinger = 20;  // frames before an idle head slides back
const int32_t HeadEasing = 5;
const int32_t ConeDX = 18;
const int32_t ConeDY = -2;
const uint32_t White = 0xffffffffu;

TPolyLine* Line(int32_t n)
{
    if (!GameObj || n < 0 || n >= int32_t(GameObj->PolyLines.size()))
        return nullptr;
    return &GameObj->PolyLines[size_t(n)];
}

}  // namespace

TPlayerSivo::TPlayerSivo()
{
    CharacterId = SivoId;
}

void TPlayerSivo::AllocShotGroups()
{
    AllocCharacterShotGroups(SivoId, PlayerNo);
}

void TPlayerSivo::OnSpawned()
{
    if (!GameObj)
        return;
    AimAngle = 0;
    Template20.Image = GameObj->AddPolyLine({nullptr, 3, 0, 0, 1});
    const uint32_t color = CharacterColor[SivoId];
    // Relies on the lines getting consecutive numbers: the template holds the first, and beam i
    // below uses Image + i. Another AddPolyLine inside this loop would break that.
    for (int32_t i = 0; i < BeamCount; i++) {
        const int32_t line = GameObj->AddPolyLine({nullptr, 2, color, 0, 1});
        if (i == 0)
            Template21.Image = line;
    }
    Template21.DrawMode = PolyLineMode;

    for (int32_t i = 0; i < BeamCount; i++) {
        const int32_t head = GameObj->CreateSprite(&Template[HeadTemplate], ParticleGroup, 0, 0);
        if (head > 0) {
            GameObj->Sprites[head].Behavior = nullptr;
            GameObj->Sprites[head].DrawMode = Hidden;
        }
        BeamSprite[i] = GameObj->CreateSprite(&Template21, PlayerPartGroup, 0, 0);
        if (BeamSprite[i] > 0) {
            TSpriteData& beam = GameObj->Sprites[BeamSprite[i]];
            beam.Image = WrapAdd(beam.Image, i);
            beam.DrawMode = Hidden;
            // In a beam Work3 is the index of its head; in a head Work3 and Work4 are the goal of
            // its offset.
            beam.Work3 = head;
        }
    }

    Template20.DrawMode = PolyLineMode;
    ConeSprite = GameObj->CreateSprite(&Template20, PlayerPartGroup, 0, 0);
    if (ConeSprite > 0)
        GameObj->Sprites[ConeSprite].DrawMode = Hidden;
}

void TPlayerSivo::Update(TKeyBlock& held, TKeyBlock& pressed)
{
    TPlayerBase::Update(held, pressed);
    if (Hp > 0)
        UpdateLockOn(held);
}

void TPlayerSivo::UpdateBodyFrame()
{
    // The body keeps its firing pose while the cone is up.
    if (GameObj && NamesRecord(ConeSprite) && GameObj->Sprites[ConeSprite].DrawMode == PolyLineMode)
        Shooting = 1;
    TPlayerBase::UpdateBodyFrame();
}

void TPlayerSivo::FallStep()
{
    TPlayerBase::FallStep();
    if (!GameObj)
        return;
    if (NamesRecord(ConeSprite))
        GameObj->Sprites[ConeSprite].DrawMode = Hidden;
    for (int32_t b : BeamSprite) {
        if (!NamesRecord(b))
            continue;
        TSpriteData& beam = GameObj->Sprites[b];
        beam.DrawMode = Hidden;
        if (NamesRecord(beam.Work3))
            GameObj->Sprites[beam.Work3].DrawMode = Hidden;
    }
}

void TPlayerSivo::FairyShoot()
{
    if (!GameObj)
        return;
    const TSpriteData& t = Template[Power < 2 ? T8 : Power < MaxPower ? T9
                                                                      : T10];
    FireShot(t, ShotGroup(PlayerNo, 7), RecordAt(FairySprite), 32, -2);
}

void TPlayerSivo::UpdateLockOn(const TKeyBlock& held)
{
    if (!GameObj)
        return;
    const TSpriteData& body = RecordAt(MainSprite);
    // Shown again on each call, which undoes the hiding done by FallStep.
    if (NamesRecord(ConeSprite))
        GameObj->Sprites[ConeSprite].DrawMode = PolyLineMode;
    const int32_t n = Power < 0 ? 1 : Power + 1 < BeamCount ? Power + 1
                                                            : BeamCount;

    TurnCone(held);
    TCone cone;
    // AimAngle 180 becomes pi / 2, straight down, since y grows downwards.
    cone.Angle = AimAngle * (2 * Pi) / FullTurn;
    cone.BodyX = body.X >> 7;
    cone.BodyY = body.Y >> 7;
    cone.X = cone.BodyX + ConeDX;
    cone.Y = cone.BodyY + ConeDY;

    int32_t target[BeamCount] = {};
    FindTargets(cone, n, target);
    DrawCone(cone, body.Age);
    RunBeams(cone, n, target, held.Button[kbShot] && !InTalk, (body.Age & 1) != 0);
}

void TPlayerSivo::TurnCone(const TKeyBlock& held)
{
    // The cone points away from the held direction, so the player aims behind while moving.
    const int d = TKeyInputEx::DirectionCode(held.Button[kbUp], held.Button[kbDown], held.Button[kbLeft],
        held.Button[kbRight]);
    if (!held.Button[kbShot] && d >= 1 && d <= 8) {
        int32_t t = ((d + 1) & 7) * 90;
        if (AimAngle != t) {
            // Lifting t by a turn makes t - AimAngle the forward distance. Below half a turn the
            // cone steps forward; otherwise it adds 711, which modulo 720 is 9 back. From 90 to a
            // goal of 0 the distance is 630, so 90 + 711 = 801 becomes 81.
            if (AimAngle > t)
                t += FullTurn;
            AimAngle += t - AimAngle < HalfTurn ? TurnStep : FullTurn - TurnStep;
            AimAngle %= FullTurn;
        }
    }
}

void TPlayerSivo::FindTargets(const TCone& cone, int32_t n, int32_t (&target)[BeamCount]) const
{
    const double f = cone.Angle;
    // Each pair is the inward normal of one cone edge, scaled by 100 and cut to whole numbers, so
    // a point is inside when both products are positive. At angle 0 they are (19, 98) and (19,
    // -98): dx 100, dy 10 gives 2880 and 920 and is inside, while dy 20 gives -60 for the second
    // and is not.
    const int64_t a1 = Trunc32(-std::sin(f - ConeHalfWidth) * 100);
    const int64_t b1 = Trunc32(std::cos(f - ConeHalfWidth) * 100);
    const int64_t a2 = Trunc32(std::sin(f + ConeHalfWidth) * 100);
    const int64_t b2 = Trunc32(-std::cos(f + ConeHalfWidth) * 100);
    int32_t candidate[BeamCount] = {};
    int64_t distance[BeamCount] = {};
    int32_t k = 0;
    const int32_t end = GameObj->FirstSlot[EnemyEndGroup];
    for (int32_t j = GameObj->FirstSlot[EnemyFirstGroup]; j < end && j < SentinelIndex; j++) {
        const TSpriteData& e = GameObj->Sprites[j];
        if (!(e.Type & Targetable))
            continue;
        const int64_t dx = int64_t(e.X >> 7) - cone.X;
        const int64_t dy = int64_t(e.Y >> 7) - cone.Y;
        if (a1 * dx + b1 * dy <= 0 || a2 * dx + b2 * dy <= 0 || GameObj->IsOffScreen(j))
            continue;
        const int64_t dist = std::llabs(dx) + std::llabs(dy);
        if (k < n) {
            candidate[k] = j;
            distance[k] = dist;
            k++;
            continue;
        }
        // With n candidates held, a nearer enemy replaces the farthest one, and an equal distance
        // changes nothing. Holding 300 and 120, an enemy at 200 takes the place of the 300.
        int32_t far = 0;
        for (int32_t c = 1; c < k; c++) {
            if (distance[c] > distance[far])
                far = c;
        }
        if (distance[far] > dist) {
            candidate[far] = j;
            distance[far] = dist;
        }
    }
    // With fewer enemies than beams the list repeats: given two candidates, a third beam shares
    // the first one's target. With none, the caller's zeros remain and mean no target.
    for (int32_t m = 0; m < n && k > 0; m++)
        target[m] = candidate[m % k];
}

void TPlayerSivo::DrawCone(const TCone& cone, int32_t age)
{
    if (!NamesRecord(ConeSprite))
        return;
    const double f = cone.Angle;
    const int32_t image = GameObj->Sprites[ConeSprite].Image;
    // The second-lowest colour byte climbs by 32 a frame from 0 to 224 and starts over after eight
    // frames.
    if (TPolyLine* line = Line(image))
        line->Color = uint32_t((age & 7) * 32) << 8;
    GameObj->SetPolyLinePoint(image, 0, cone.X + Trunc32(std::cos(f - ConeHalfWidth) * ConeLength),
        cone.Y + Trunc32(std::sin(f - ConeHalfWidth) * ConeLength));
    GameObj->SetPolyLinePoint(image, 1, cone.X, cone.Y);
    GameObj->SetPolyLinePoint(image, 2, cone.X + Trunc32(std::cos(f + ConeHalfWidth) * ConeLength),
        cone.Y + Trunc32(std::sin(f + ConeHalfWidth) * ConeLength));
}

void TPlayerSivo::RunBeams(const TCone& cone, int32_t n, const int32_t (&target)[BeamCount], bool firing, bool odd)
{
    const double f = cone.Angle;
    const int32_t x0 = cone.X;
    const int32_t y0 = cone.Y;
    for (int32_t m = 0; m < n; m++) {
        if (!NamesRecord(BeamSprite[m]))
            continue;
        TSpriteData& beam = GameObj->Sprites[BeamSprite[m]];
        if (!NamesRecord(beam.Work3))
            continue;
        TSpriteData& head = GameObj->Sprites[beam.Work3];

        // The head eases toward its offset (Work3, Work4) from the cone origin.
        head.X = WrapAdd(head.Work1, x0 * Px);
        head.Y = WrapAdd(head.Work2, y0 * Px);
        // X and Y were set from the offset before this step. Each step covers a fifth of the rest:
        // from 0 towards 1280 it goes 256, then 460. The int64_t keeps the difference from
        // overflowing.
        head.Work1 = int32_t(head.Work1 + (int64_t(head.Work3) - head.Work1) / HeadEasing);
        head.Work2 = int32_t(head.Work2 + (int64_t(head.Work4) - head.Work2) / HeadEasing);
        head.Param = odd ? 256 : 128;

        const int32_t t = target[m];
        if (t > 0 && firing && GameObj->Sprites[t].Behavior) {
            TSpriteData& enemy = GameObj->Sprites[t];
            head.DrawMode = Additive;
            head.Age = 0;
            // The heads spread over a half circle around the body, on the cone's side.
            const double u = (m + 1) * Pi / (n + 1) - Pi / 2;
            // A single beam puts u at 0, straight ahead of the body; three put it at -45, 0 and 45
            // degrees.
            const int32_t a = Trunc32(std::cos(u) * HeadSpread);
            const int32_t b = Trunc32(std::sin(u) * HeadSpread);
            // Turns the offset to the cone's angle and restates it from the cone origin instead of
            // the body, because x0 and y0 are added back when the head is placed.
            head.Work3 = Trunc32(std::cos(f) * a - std::sin(f) * b - x0 + cone.BodyX) * Px;
            head.Work4 = Trunc32(std::sin(f) * a + std::cos(f) * b - y0 + cone.BodyY) * Px;

            beam.DrawMode = PolyLineMode;
            beam.X = enemy.X;
            beam.Y = enemy.Y;
            GameObj->SetPolyLinePoint(beam.Image, 0, head.X >> 7, head.Y >> 7);
            GameObj->SetPolyLinePoint(beam.Image, 1, enemy.X >> 7, enemy.Y >> 7);
            beam.Hp = Power == MaxPower ? FullPowerBeamHp : BeamHp;
            if (TPolyLine* line = Line(beam.Image)) {
                line->Width = (odd ? 1 : 3) + (Power == MaxPower ? 2 : 0);
                line->Color = odd ? White : CharacterColor[SivoId];
            }

            // Hits land on odd frames only. Beams sharing a target each hit it, and Type and
            // Behavior are read anew for each, so what an earlier beam's OnHit changed is seen
            // here.
            if (odd && (enemy.Type & Targetable)) {
                if (TEnemyBase* behavior = dynamic_cast<TEnemyBase*>(enemy.Behavior))
                    behavior->OnHit(t, BeamSprite[m]);
            }
        } else {
            // The beam vanishes at once, but its head waits out HeadLinger, then eases back to the
            // cone origin and is hidden once within about a px of it.
            if (head.Age > HeadLinger) {
                head.Work3 = 0;
                head.Work4 = 0;
            }
            if (std::abs(head.Work1 >> 7) <= 1 && std::abs(head.Work2 >> 7) <= 1)
                head.DrawMode = Hidden;
            beam.DrawMode = Hidden;
        }
    }
}
