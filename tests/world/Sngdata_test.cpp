/*
 * Feeds small line drawings to the loader and checks what it accepts, which segments it reports
 * and which pixels it draws. The bytes come from the Triangle array, from damaged copies of it or
 * from Drawing, and reach the database through memory or a temporary file. Accepted data is read
 * back through GetSegment and usually drawn on a 64 x 64 canvas, where single pixels are compared.
 * Refused data has to leave a database with no segments that can still be drawn without marking
 * the canvas.
 */
#include "world/Sngdata.h"

#include "platform/Devicecontext.h"
#include "platform/Surface.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The data pipeline's red straight triangle: points (10,10) (50,10) (50,40), pen 1, COLORREF 0xFF.
const unsigned char Triangle[] = {
    0x53, 0x4E, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x20, 0x41, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x48, 0x42,
    0x00, 0x00, 0x20, 0x42, 0x01, 0xFF, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
};

// A COLORREF keeps red in its low byte, while 5-6-5 keeps it in the top five bits: full red 0xFF
// becomes 31 << 11 = 0xF800.
const uint32_t Red565 = 0xF800;

struct TPoint {
    float X, Y;
};

// Appends the low byte first whatever the host's byte order: 1000, which is 0x3E8, becomes E8 03
// 00 00.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out += char((v >> (8 * i)) & 0xFF);
}

// Copies the bit pattern instead of converting the value, so NaN and infinity reach the file as
// they are.
void PutFloat(std::string& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, sizeof(v));
    Put32(out, v);
}

// One line of the given style, width and colour through indices, over the points.
std::string Drawing(const std::vector<TPoint>& points, uint8_t width, uint32_t colorAndStyle,
    const std::vector<uint16_t>& indices)
{
    // The explicit length keeps the terminating zero, which is the fourth byte of the signature.
    // Built from the bare literal, the string would stop before it.
    std::string out("SNG\0", 4);
    Put32(out, 0);
    Put32(out, uint32_t(points.size()));
    Put32(out, 1);
    for (const TPoint& p : points) {
        PutFloat(out, p.X);
        PutFloat(out, p.Y);
    }
    out += char(width);
    // The colour takes the low 24 bits and the style the top byte, so 0x010000FF is written as FF
    // 00 00 01: red, then style 1. Style 1 draws straight segments, style 0 a curve.
    Put32(out, colorAndStyle);
    // The count is a single byte, so a list of more than 255 indices would wrap here.
    out += char(indices.size());
    for (uint16_t i : indices) {
        out += char(i & 0xFF);
        out += char(i >> 8);
    }
    return out;
}

bool Load(TSngDataBase& db, const std::string& bytes)
{
    return db.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class TCanvas {
public:
    TCanvas() : Surface(new TSurface(64, 64, PixelFormat565)) {}

    // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The context is
    // released before Pixel reads the surface memory.
    void Draw(const TSngDataBase& db)
    {
        TDeviceContext* dc = nullptr;
        ASSERT_TRUE(Surface->GetDC(dc));
        db.Draw(*dc);
        Surface->ReleaseDC(dc);
    }

    // A pixel is two bytes, low byte first, and rows are Pitch() bytes apart, which need not be
    // 128. Coordinates are not checked and must lie within 0 to 63.
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = Surface->Bits() + size_t(y) * size_t(Surface->Pitch()) + size_t(x) * 2;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    }

    bool Black() const
    {
        for (int32_t y = 0; y < 64; y++)
            for (int32_t x = 0; x < 64; x++)
                if (Pixel(x, y) != 0)
                    return false;
        return true;
    }

    std::unique_ptr<TSurface> Surface;
};

} // namespace

TEST(SngDataTest, PipelineTriangleLoadsFromFileAndDrawsRedStraightSegments)
{
    TTempFolder folder;
    folder.Write("x.sng", std::string(reinterpret_cast<const char*>(Triangle), sizeof(Triangle)));
    TSngDataBase db;
    ASSERT_TRUE(db.LoadFromFile(folder.File("x.sng")));
    // Three indices give two segments; the outline is not closed back to the first point.
    ASSERT_EQ(db.GetSegmentCount(0), 2);
    const TSngSegment first = db.GetSegment(0, 0), second = db.GetSegment(0, 1);
    EXPECT_EQ(std::vector<int32_t>({first.X1, first.Y1, first.X2, first.Y2}), std::vector<int32_t>({10, 10, 50, 10}));
    EXPECT_EQ(std::vector<int32_t>({second.X1, second.Y1, second.X2, second.Y2}),
        std::vector<int32_t>({50, 10, 50, 40}));
    // Nothing beyond the drawing.
    EXPECT_EQ(db.GetSegmentCount(1), 0);
    EXPECT_EQ(db.GetSegmentCount(-1), 0);
    // Index 2 is one past the last segment and yields a zero value rather than a read beyond the
    // list.
    EXPECT_EQ(db.GetSegment(0, 2).X2, 0);

    TCanvas canvas;
    canvas.Draw(db);
    EXPECT_EQ(canvas.Pixel(30, 10), Red565);
    EXPECT_EQ(canvas.Pixel(50, 25), Red565);
    EXPECT_EQ(canvas.Pixel(30, 30), 0u);
}

TEST(SngDataTest, HeaderBytesFourToSevenAreNotRead)
{
    std::string bytes(reinterpret_cast<const char*>(Triangle), sizeof(Triangle));
    bytes.replace(4, 4, "\xDE\xAD\xBE\xEF");
    TSngDataBase db;
    EXPECT_TRUE(Load(db, bytes));
    EXPECT_EQ(db.GetSegmentCount(0), 2);
}

TEST(SngDataTest, BrokenFilesAreRefusedAndDrawNothing)
{
    const std::string triangle(reinterpret_cast<const char*>(Triangle), sizeof(Triangle));
    const std::vector<TPoint> two = {{10, 10}, {50, 50}};
    // Index 1 is valid for two points, so the count alone, one above the limit of 51, is what gets
    // this line refused.
    std::vector<uint16_t> tooMany(52, 1);
    // Keeps the first eight bytes, then claims 1000 points and no lines. At 8 bytes a point that
    // needs 8000 bytes, far more than the 100 supplied.
    std::string thousandPoints = triangle.substr(0, 8);
    Put32(thousandPoints, 1000);
    Put32(thousandPoints, 0);
    thousandPoints.resize(100, '\0');
    std::string manyLines = triangle;
    // Offset 12 is where the line count starts, after the signature, the unread field and the
    // point count. Filling its two low bytes claims far more lines than the data could hold.
    manyLines[12] = '\xFF';
    manyLines[13] = '\xFF';
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cuts fall at different depths: 15 bytes is one short of the 16-byte header, and another
    // case loses only the last byte. With two points, index 2 is the first invalid one. The 0xFFFF
    // case uses style 0, so curves must have their indices checked as well.
    struct TCase {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", triangle.substr(0, 15)},
        {"cut in the indices", triangle.substr(0, sizeof(Triangle) - 1)},
        {"cut in the points", triangle.substr(0, 30)},
        {"SNGX", "SNGX" + triangle.substr(4)},
        {"SNG then not 0", "SNG " + triangle.substr(4)},
        {"lower case", "sng" + triangle.substr(3)},
        {"1000 points in 100 bytes", thousandPoints},
        {"lines the size cannot hold", manyLines},
        {"52 indices", Drawing(two, 1, 0x010000FF, tooMany)},
        {"index past the points", Drawing(two, 1, 0x010000FF, {0, 2})},
        {"index far past the points", Drawing(two, 1, 0x000000FF, {0xFFFF, 0})},
        {"NaN", Drawing({{10, 10}, {nan, 50}}, 1, 0x010000FF, {0, 1})},
        {"infinity", Drawing({{-inf, 10}, {50, 50}}, 1, 0x010000FF, {0, 1})},
    };
    for (const TCase& c : cases) {
        TSngDataBase db;
        EXPECT_FALSE(Load(db, c.Bytes)) << c.Name;
        EXPECT_EQ(db.GetSegmentCount(0), 0) << c.Name;
        TCanvas canvas;
        canvas.Draw(db);
        EXPECT_TRUE(canvas.Black()) << c.Name;
    }
    TSngDataBase db;
    EXPECT_FALSE(db.LoadFromFile("/nonexistent/x.sng"));
}

TEST(SngDataTest, FiftyOneIndicesIsTheMostALineHolds)
{
    const std::vector<TPoint> two = {{10, 10}, {50, 10}};
    std::vector<uint16_t> full(51, 0);
    // Fifty zeros and a final 1: the first 49 segments have no length and only the last runs from
    // (10,10) to (50,10). Both styles must cope with the repeated points and still draw it.
    full[50] = 1;
    for (uint32_t style : {0x00u, 0x01u}) {
        TSngDataBase db;
        ASSERT_TRUE(Load(db, Drawing(two, 2, style << 24 | 0xFF, full))) << style;
        EXPECT_EQ(db.GetSegmentCount(0), 50);
        TCanvas canvas;
        canvas.Draw(db);
        EXPECT_EQ(canvas.Pixel(30, 10), Red565) << style;
    }
}

TEST(SngDataTest, CurveRunsFromTheFirstPointToTheLastOffTheCorners)
{
    // Two points: the curve is the straight run between them, ends included. A pen of 3 reaches
    // one pixel past each end and no further.
    {
        TSngDataBase db;
        ASSERT_TRUE(Load(db, Drawing({{10, 32}, {50, 32}}, 3, 0x0000FF, {0, 1})));
        TCanvas canvas;
        canvas.Draw(db);
        EXPECT_EQ(canvas.Pixel(9, 32), Red565);
        EXPECT_EQ(canvas.Pixel(30, 32), Red565);
        EXPECT_EQ(canvas.Pixel(51, 32), Red565);
        EXPECT_EQ(canvas.Pixel(8, 32), 0u);
        EXPECT_EQ(canvas.Pixel(52, 32), 0u);
    }
    // Round the corners of a square: near (50,10) the curve passes about (43,17), the straight
    // segments run through the corner itself.
    const std::vector<TPoint> square = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    for (uint32_t style : {0x00u, 0x01u}) {
        TSngDataBase db;
        ASSERT_TRUE(Load(db, Drawing(square, 1, style << 24 | 0xFF, {0, 1, 2, 3})));
        TCanvas canvas;
        canvas.Draw(db);
        // The corner pixel tells the styles apart, while the starting point is painted by both.
        EXPECT_EQ(canvas.Pixel(50, 10), style ? Red565 : 0u) << style;
        EXPECT_EQ(canvas.Pixel(10, 10), Red565) << style;
        // The curve's segments always stay the straight ones.
        const TSngSegment s = db.GetSegment(0, 0);
        EXPECT_EQ(std::vector<int32_t>({s.X1, s.Y1, s.X2, s.Y2}), std::vector<int32_t>({10, 10, 50, 10}));
    }
}

TEST(SngDataTest, FarCoordinatesAreTruncatedWithinReach)
{
    // Finite but far beyond any surface: drawn cut to the surface, without overflow.
    TSngDataBase db;
    ASSERT_TRUE(Load(db, Drawing({{-1e30f, 20}, {1e30f, 20}, {20.9f, -3.7f}}, 1, 0x010000FF, {0, 1, 2})));
    const TSngSegment s = db.GetSegment(0, 1);
    // The cut is towards zero: 20.9 gives 20 and -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(s.X2, 20);
    EXPECT_EQ(s.Y2, -3);
    // 1e30 does not fit an int32_t, so it has to be limited before the conversion. The exact limit
    // is left open; it need only lie beyond the surface, so that the line covers row 20 from edge
    // to edge.
    EXPECT_LT(db.GetSegment(0, 0).X1, -64);
    EXPECT_GT(db.GetSegment(0, 0).X2, 64);
    TCanvas canvas;
    canvas.Draw(db);
    EXPECT_EQ(canvas.Pixel(0, 20), Red565);
    EXPECT_EQ(canvas.Pixel(63, 20), Red565);
}
