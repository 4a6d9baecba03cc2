/*
 * Decides whether two sprite records hit each other, as boxes, as a beam or as a circle against a
 * box, and gives behaviours guarded access to records, players and sounds. The hit tests index
 * GameObj's records directly, so they need a world and valid indices, while Record and LiveRecord
 * answer null instead. Positions and box edges are in 1/128 px, and a box is relative to its
 * record's position.
 */
#include "world/Spritebase.h"

#include <cmath>

#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Gameobj.h"

namespace {

// Half of a 1/128 px sum, rounded down as an arithmetic shift would.
int64_t HalfDown(int64_t value)
{
    // Division truncates towards zero, so a negative odd value needs one less: -3 / 2 is -1 with
    // remainder -1, and the result is -2.
    int64_t q = value / 2;
    if (value % 2 < 0)
        q--;
    return q;
}

}  // namespace

bool TSpriteBase::HitTest(int32_t a, int32_t b)
{
    const TSpriteData& p = GameObj->Sprites[a];
    const TSpriteData& q = GameObj->Sprites[b];
    // 64 bits: positions plus box edges may pass the int32 range.
    return int64_t(q.X) + q.HitLeft < int64_t(p.X) + p.HitRight && int64_t(p.X) + p.HitLeft < int64_t(q.X) + q.HitRight && int64_t(q.Y) + q.HitTop < int64_t(p.Y) + p.HitBottom && int64_t(p.Y) + p.HitTop < int64_t(q.Y) + q.HitBottom;
}

bool TSpriteBase::HitTestBeam(int32_t a, int32_t b) const
{
    const TSpriteData& beam = GameObj->Sprites[a];
    const TSpriteData& other = GameObj->Sprites[b];
    const std::vector<TPolyLine>& lines = GameObj->PolyLines;
    if (beam.Image < 0 || beam.Image >= int32_t(lines.size()))
        return false;
    const TPolyLine& line = lines[size_t(beam.Image)];
    if (!line.Points || line.Count < 2)
        return false;

    double dx = double(line.Points[1].x) - line.Points[0].x;
    double dy = double(line.Points[1].y) - line.Points[0].y;

    // The polyline's points are in pixels; times 128 the length is in the unit of the positions.
    double length = std::trunc(std::hypot(dx, dy) * 128);

    // The mean of the right and bottom edges, used as slack on all sides of the beam: 384 and 640
    // give 512, which is 4 px.
    int64_t margin = HalfDown(int64_t(beam.HitRight) + beam.HitBottom);

    int64_t halfWidth = margin + HalfDown(int64_t(line.Width) * 128);

    float angle = float(Atan2(dy, dx));
    double c = std::cos(double(angle));
    double s = std::sin(double(angle));

    double m = double(other.X) - beam.X;
    double n = double(other.Y) - beam.Y;

    // Turns the offset between the two positions into the beam's own axes. Only the other record's
    // position counts here, not its box.
    double along = std::trunc(m * c + n * s);
    double across = std::trunc(-m * s + n * c);

    return -double(margin) < along && along < double(margin) + length && -double(halfWidth) < across && across < double(halfWidth);
}

bool TSpriteBase::HitTestRound(int32_t a, int32_t b) const
{
    const TSpriteData& circle = GameObj->Sprites[a];
    const TSpriteData& other = GameObj->Sprites[b];
    int64_t r = circle.HitRight;
    int64_t ax = circle.X;
    int64_t ay = circle.Y;
    int64_t left = int64_t(other.X) + other.HitLeft;
    int64_t right = int64_t(other.X) + other.HitRight;
    int64_t top = int64_t(other.Y) + other.HitTop;
    int64_t bottom = int64_t(other.Y) + other.HitBottom;

    if (!(left < ax + r && ax - r < right && top < ay + r && ay - r < bottom))
        return false;

    struct TCorner {
        int64_t x, y;
        bool beyond;
    };
    // The square around the circle overlaps the box by now, so a miss is possible only past a
    // corner. With radius 10 and the centre 8 left of and 8 above a corner, the distance is 11 and
    // the test fails.
    const TCorner corners[4] = {
        {left, top, ax < left && ay < top},
        {left, bottom, ax < left && ay > bottom},
        {right, top, ax > right && ay < top},
        {right, bottom, ax > right && ay > bottom},
    };
    for (const TCorner& corner : corners) {
        double distance = std::trunc(std::hypot(double(ax - corner.x), double(ay - corner.y)));
        if (double(r) < distance && corner.beyond)
            return false;
    }
    return true;
}

TSpriteData* Record(int32_t index)
{
    if (!GameObj || index < 0 || index >= SentinelIndex)
        return nullptr;
    return &GameObj->Sprites[index];
}

TSpriteData* LiveRecord(int32_t index)
{
    return index > 0 ? Record(index) : nullptr;
}

TPlayerBase* PlayerOf(int32_t n)
{
    return n == 0 || n == 1 ? Players[n] : nullptr;
}

void PlaySound(int32_t slot)
{
    if (DSound)
        DSound->Play(slot);
}
