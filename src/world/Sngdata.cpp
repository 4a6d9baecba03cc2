// Vector drawings read from .sng files.
#include "world/Sngdata.h"

#include "platform/Bytes.h"
#include "platform/Devicecontext.h"
#include "shell/Loadfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const size_t HeaderSize = 16;
const size_t VertexSize = 8;
// Pen width, colour and style, index count: a line with no indices.
const size_t MinLineSize = 6;
const int32_t SamplesPerPoint = 5;
// 5N + 2 samples for the longest line.
const int32_t MaxSamples = SamplesPerPoint * TLine::MaxIndices + 2;
// Far outside any surface, yet keeps a pen's walk along a segment short.
const float CoordLimit = 32767.0f;

// Turns a coordinate into whole pixels without an undefined cast: NaN gives 0, and anything beyond
// the limit is clamped before the conversion. So 40000.5 becomes 32767 and -3.7 becomes -3.
int32_t Truncate(float value)
{
    if (!(value == value))
        return 0;
    return int32_t(std::max(-CoordLimit, std::min(CoordLimit, value)));
}

TDcPoint PointAt(const TVertex& v)
{
    return TDcPoint{Truncate(v.X), Truncate(v.Y)};
}

}  // namespace

bool TSngStream::Read(void* to, size_t count)
{
    // Compared with what is left rather than as Pos + count, which could wrap. A refused read
    // moves nothing and leaves the target as it was.
    if (count > Size - Pos)
        return false;
    std::memcpy(to, Data + Pos, count);
    Pos += count;
    return true;
}

bool TVertex::Read(TSngStream& stream)
{
    uint8_t bytes[VertexSize];
    if (!stream.Read(bytes, sizeof(bytes)))
        return false;
    // Bit patterns through memcpy: the file's floats are IEEE single precision, as ours.
    const uint32_t x = ReadU32(bytes), y = ReadU32(bytes + 4);
    std::memcpy(&X, &x, sizeof(X));
    std::memcpy(&Y, &y, sizeof(Y));
    // On false the stream has already moved on and X and Y hold the bad values, so the caller has
    // to drop the vertex.
    return std::isfinite(X) && std::isfinite(Y);
}

TLine::TLine()
{
    SetDefaults();
}

void TLine::SetDefaults()
{
    Count = 0;
    Capacity = 50;
    // Index keeps its full length whatever Count is, so Read can fill it without resizing.
    Index.assign(MaxIndices, 0);
    PenWidth = 2;
    Color = 0x50;
    Style = 0;
}

bool TLine::Read(TSngStream& stream)
{
    uint8_t head[MinLineSize];
    if (!stream.Read(head, sizeof(head)))
        return false;
    // The top byte of this word is the style and the low 24 bits the colour: 0x01000050 gives
    // Style 1 and Color 0x50.
    const uint32_t colorAndStyle = ReadU32(head + 1);
    PenWidth = head[0];
    Color = colorAndStyle & 0xFFFFFF;
    Style = uint8_t(colorAndStyle >> 24);
    // Tested before Count is set, because both the byte buffer below and Index have room for
    // MaxIndices entries and no more.
    if (head[5] > MaxIndices)
        return false;
    Count = head[5];
    uint8_t bytes[2 * MaxIndices];
    if (!stream.Read(bytes, 2 * size_t(Count)))
        return false;
    for (int32_t i = 0; i < Count; i++)
        Index[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
}

void TLine::Draw(TDeviceContext& dc, const std::vector<TVertex>& points) const
{
    if (Count < 2)
        return;
    // Style 0 is the smooth curve; every other style joins the points with straight strokes.
    if (Style == 0) {
        DrawCurve(dc, points);
        return;
    }
    TDcPoint corners[MaxIndices];
    for (int32_t i = 0; i < Count; i++)
        corners[i] = PointAt(points[Index[i]]);
    dc.Polyline(corners, Count, PenWidth, Color);
}

// Samples a uniform cubic B-spline with the line's points as control points. The curve starts on
// the first point and ends on the last, but in general only passes near those between.
void TLine::DrawCurve(TDeviceContext& dc, const std::vector<TVertex>& points) const
{
    if (Count < 1)
        return;
    const int32_t last = Count - 1;
    // Three indices give 16 spans and 17 samples, with t running from 0 to 4. The longest line, 51
    // indices, gives 257 samples, which is exactly MaxSamples.
    const int32_t spans = SamplesPerPoint * Count + 1;
    TDcPoint samples[MaxSamples];
    for (int32_t i = 0; i <= spans; i++) {
        const float t = float(double(i) / spans * (Count + 1));
        const int32_t k = int32_t(std::floor(t));
        const float u = t - float(k);
        const float u2 = u * u, u3 = u2 * u;
        const float weights[4] = {
            ((u2 - u) * 3 - u3 + 1) / 6,
            u3 / 2 - u2 + 2.0f / 3,
            (u + u2 - u3) / 2 + 1.0f / 6,
            u3 / 6,
        };
        float x = 0, y = 0;
        for (int32_t m = 0; m < 4; m++) {
            // Repeats the end points beyond both ends of the line. With three indices and k = 0,
            // the positions -2, -1, 0, 1 become 0, 0, 0, 1, which pulls the curve onto its first
            // point.
            const int32_t q = std::max(0, std::min(last, k + m - 2));
            const TVertex& v = points[Index[q]];
            x += weights[m] * v.X;
            y += weights[m] * v.Y;
        }
        samples[i] = TDcPoint{Truncate(x), Truncate(y)};
    }
    dc.Polyline(samples, spans + 1, PenWidth, Color);
}

bool TSngDataBase::LoadFromFile(const std::string& fileName)
{
    TLoadFileStream file;
    uint8_t* data = nullptr;
    const int32_t size = file.Load(fileName, data);
    if (size <= 0)
        return false;
    return LoadFromMemory(data, size_t(size));
}

bool TSngDataBase::LoadFromMemory(const uint8_t* data, size_t size)
{
    // Emptied first, so that the early returns below leave nothing of an earlier drawing.
    Clear();
    if (!data || size < HeaderSize)
        return false;
    std::memcpy(Header.Magic, data, sizeof(Header.Magic));
    Header.Reserved = ReadU32(data + 4);
    Header.VertexCount = ReadU32(data + 8);
    Header.LineCount = ReadU32(data + 12);
    if (std::memcmp(Header.Magic, "SNG", 4) != 0) {
        Header = TSngHeader();
        return false;
    }
    // Checked before anything is sized by them.
    const uint64_t needed = uint64_t(Header.VertexCount) * VertexSize + uint64_t(Header.LineCount) * MinLineSize;
    // The subtraction cannot wrap after the size test above. Each line counts at its smallest, so
    // this is a lower bound: 10 vertices and 2 lines need at least 92 bytes. Longer lines are
    // caught by the stream.
    if (needed > size - HeaderSize) {
        Header = TSngHeader();
        return false;
    }
    TSngStream stream{data, size, HeaderSize};
    Vertices.resize(Header.VertexCount);
    for (TVertex& v : Vertices) {
        if (!v.Read(stream)) {
            Clear();
            return false;
        }
    }
    Lines.resize(Header.LineCount);
    for (TLine& line : Lines) {
        bool ok = line.Read(stream);
        // Checks each index here once, because Draw and GetSegment look up Vertices by it without
        // a test.
        for (int32_t i = 0; ok && i < line.Count; i++)
            ok = line.Index[i] < Header.VertexCount;
        if (!ok) {
            Clear();
            return false;
        }
    }
    VertexCount = int32_t(Header.VertexCount);
    LineCount = int32_t(Header.LineCount);
    return true;
}

void TSngDataBase::Clear()
{
    Vertices.clear();
    Lines.clear();
    VertexCount = 0;
    LineCount = 0;
    Header = TSngHeader();
}

void TSngDataBase::Draw(TDeviceContext& dc) const
{
    for (const TLine& line : Lines)
        line.Draw(dc, Vertices);
}

int32_t TSngDataBase::GetSegmentCount(int32_t line) const
{
    if (line < 0 || line >= LineCount)
        return 0;
    return std::max(0, Lines[line].Count - 1);
}

TSngSegment TSngDataBase::GetSegment(int32_t line, int32_t segment) const
{
    // GetSegmentCount gives 0 for a line that does not exist, so this one test covers both
    // arguments before Lines is indexed.
    if (segment < 0 || segment >= GetSegmentCount(line))
        return TSngSegment{0, 0, 0, 0};
    const TLine& l = Lines[line];
    const TDcPoint from = PointAt(Vertices[l.Index[segment]]);
    const TDcPoint to = PointAt(Vertices[l.Index[segment + 1]]);
    return TSngSegment{from.X, from.Y, to.X, to.Y};
}
