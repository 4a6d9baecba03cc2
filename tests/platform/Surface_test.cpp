/*
 * Tests surfaces by running the real drawing calls beside a slow model that works out each pixel
 * on its own. Most tests take a TPicture of the storage before a call, let Expected or a plain
 * loop work out the result, and compare every byte, row padding included, so a write outside the
 * target shows up. Calls that must be refused have to return false and leave the pixels alone. The
 * rest covers the states that shut each other out, such as locks and device contexts, the swap
 * with the back buffer, and release through the device that made an object.
 */
#include "platform/Surface.h"

#include "platform/Devicecontext.h"
#include "platform/Display.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const TPixelFormat* const Formats[] = {&PixelFormat8, &PixelFormat565, &PixelFormat888, &PixelFormatX888};
// Extra row bytes: none, even, and odd (which leaves 16-bit rows on odd addresses).
const int32_t ExtraPitches[] = {0, 6, 5};
// A filler other than zero, so that stray writes of zero pixels into padding or uncovered pixels
// are noticed.
const uint8_t Untouched = 0xA5;

// Rounds up to whole bytes, so a depth of 15 would take (15 + 7) / 8 = 2.
uint32_t BytesOf(const TPixelFormat& format) { return (format.BitCount + 7) / 8; }
// Four bytes are handled apart because shifting a 32-bit value by 32 is undefined; three bytes
// give 0xFFFFFF.
uint32_t MaskOf(uint32_t bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

// A surface's whole storage, padding included, as the model sees it.
struct TPicture {
    int32_t Width;
    int32_t Height;
    int32_t Pitch;
    uint32_t Bytes;
    // A copy taken at construction, so a picture keeps the old state while the surface is drawn
    // on.
    std::vector<uint8_t> Data;

    explicit TPicture(const TSurface& s)
        : Width(s.Width()), Height(s.Height()), Pitch(s.Pitch()), Bytes(s.BytesPerPixel()),
          Data(s.Bits(), s.Bits() + size_t(s.Pitch()) * size_t(s.Height()))
    {
    }
    // Puts the pixel together lowest byte first, so the bytes 34 12 (hex) read as 0x1234. Neither
    // this nor Set checks its coordinates.
    uint32_t Get(int64_t x, int64_t y) const
    {
        uint32_t value = 0;
        for (uint32_t i = 0; i < Bytes; i++)
            value |= uint32_t(Data[size_t(y) * size_t(Pitch) + size_t(x) * Bytes + i]) << (8 * i);
        return value;
    }
    void Set(int64_t x, int64_t y, uint32_t value)
    {
        for (uint32_t i = 0; i < Bytes; i++)
            Data[size_t(y) * size_t(Pitch) + size_t(x) * Bytes + i] = uint8_t(value >> (8 * i));
    }
};

// Names the first byte that differs, row and column, rather than printing whole surfaces.
::testing::AssertionResult SameBytes(const TPicture& actual, const TPicture& expected)
{
    // Only the common length is walked, and a difference in size is reported afterwards. Byte 45
    // at a pitch of 20 is named as byte 5 of row 2.
    for (size_t i = 0; i < actual.Data.size() && i < expected.Data.size(); i++) {
        if (actual.Data[i] != expected.Data[i])
            return ::testing::AssertionFailure()
                   << "byte " << i % size_t(actual.Pitch) << " of row " << i / size_t(actual.Pitch) << " is "
                   << int(actual.Data[i]) << ", expected " << int(expected.Data[i]);
    }
    if (actual.Data.size() != expected.Data.size())
        return ::testing::AssertionFailure() << "sizes differ";
    return ::testing::AssertionSuccess();
}

void SetPixel(TSurface& s, int32_t x, int32_t y, uint32_t value)
{
    // Written byte by byte, because an odd pitch puts 16-bit and wider pixels on unaligned
    // addresses.
    for (uint32_t i = 0; i < s.BytesPerPixel(); i++)
        s.Bits()[size_t(y) * size_t(s.Pitch()) + size_t(x) * s.BytesPerPixel() + i] = uint8_t(value >> (8 * i));
}

// Copies the whole storage for one pixel, which is fine only for small surfaces and few reads.
uint32_t GetPixel(const TSurface& s, int32_t x, int32_t y) { return TPicture(s).Get(x, y); }

// Fills the padding too, so the comparison of whole storage starts from known bytes.
void FillBytes(TSurface& s, uint8_t byte) { std::memset(s.Bits(), byte, size_t(s.Pitch()) * size_t(s.Height())); }

// Distinct values over every byte of the pixel, with a zero every few pixels for the keys.
uint32_t PatternValue(int32_t x, int32_t y, uint32_t bytes)
{
    // In row 0 this makes columns 0, 5 and 10 zero, in row 1 columns 1, 6 and 11, so the holes
    // move from row to row.
    if ((x * 7 + y * 3) % 5 == 0)
        return 0;
    // The product wraps in unsigned arithmetic and is cut to the pixel's size, so the model and
    // the surface hold the same value.
    return (0x9E3779B1u * uint32_t(x * 31 + y * 17 + 1)) & MaskOf(bytes);
}

std::unique_ptr<TSurface> PatternSurface(int32_t width, int32_t height, const TPixelFormat& format)
{
    auto s = std::make_unique<TSurface>(width, height, format);
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            SetPixel(*s, x, y, PatternValue(x, y, s->BytesPerPixel()));
    return s;
}

// Right and bottom are outside the rectangle, so an empty or inverted one contains nothing.
bool Contains(const TRect& r, int64_t x, int64_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// What a blit should do, written straight from the mapping rule, one pixel at a time.
struct TModel {
    TRect Dest;
    TRect Source;
    bool Keyed = false;
    // Both ends of the key range count as transparent; a single key colour has Low equal to High.
    uint32_t Low = 0;
    uint32_t High = 0;
    // Kept apart from Clip because an empty list hides everything, while no list hides nothing.
    bool ClipList = false;
    std::vector<TRect> Clip;
};

// Reads only from the source picture and writes only to a copy of the old destination, so passing
// the same picture for both models an overlapping blit as if from a separate copy.
TPicture Expected(const TPicture& before, const TPicture& source, const TModel& m)
{
    TPicture out = before;
    // The widths need 64 bits: the case from INT32_MIN to INT32_MAX is 4294967295 wide, more than
    // an int32_t holds.
    const int64_t dw = int64_t(m.Dest.Right) - m.Dest.Left, dh = int64_t(m.Dest.Bottom) - m.Dest.Top;
    const int64_t sw = int64_t(m.Source.Right) - m.Source.Left, sh = int64_t(m.Source.Bottom) - m.Source.Top;
    for (int64_t y = 0; y < out.Height; y++) {
        for (int64_t x = 0; x < out.Width; x++) {
            if (!Contains(m.Dest, x, y))
                continue;
            // Without a list each pixel on the surface is visible; with one, a single rectangle
            // that contains it is enough.
            bool visible = !m.ClipList;
            for (const TRect& c : m.Clip)
                visible = visible || Contains(c, x, y);
            if (!visible)
                continue;
            // The offset is measured from the unclipped rectangle, so clipping never shifts the
            // picture: with Left at -3 and no stretch, surface column 0 takes source column 3. In
            // the huge case column 0 takes 2147483648 * 12 / 4294967295 = 6, and so do the others.
            // Contains has made sure that the offset is not negative and that dw is above zero.
            int64_t sx = m.Source.Left + (x - m.Dest.Left) * sw / dw;
            int64_t sy = m.Source.Top + (y - m.Dest.Top) * sh / dh;
            uint32_t value = source.Get(sx, sy);
            // The key is compared with the raw pixel value as one number, not colour by colour. A
            // match leaves the old destination pixel.
            if (m.Keyed && value >= m.Low && value <= m.High)
                continue;
            out.Set(x, y, value);
        }
    }
    return out;
}

std::string Name(const TPixelFormat& format, int32_t extra)
{
    return std::to_string(format.BitCount) + " bits, pitch +" + std::to_string(extra);
}

// FlagWithoutKey asks for keying on a source that has no key set, which must copy every pixel,
// zeros included.
enum TKey { NoKey, FlagWithoutKey, ZeroKey, RangeKey };
// WindowClipper attaches a clipper that has a window but no list, so only the edges of the surface
// cut the picture; ListClipper limits drawing to the given rectangles as well.
enum TClip { NoClipper, WindowClipper, ListClipper };

// When WholeDest or WholeSource is set, the call gets a null rectangle and the one in the table is
// ignored. Rects matters only with ListClipper.
struct TBltCase {
    const char* Name;
    bool WholeDest;
    TRect Dest;
    bool WholeSource;
    TRect Source;
    TKey Key;
    TClip Clip;
    std::vector<TRect> Rects;
};

// Fills the rectangle's place in rows where it is not used.
const TRect Any = {0, 0, 0, 0};

// Destination 20x10, source 12x6.
const std::vector<TBltCase> BltCases = {
    {"whole onto whole stretches", true, Any, true, Any, NoKey, NoClipper, {}},
    {"plain copy with offsets", false, {3, 2, 9, 6}, false, {2, 1, 8, 5}, NoKey, NoClipper, {}},
    {"zero key, wide rows", false, {1, 1, 13, 7}, true, Any, ZeroKey, NoClipper, {}},
    {"range key", false, {5, 3, 17, 9}, true, Any, RangeKey, NoClipper, {}},
    {"key flag on a source without key", false, {1, 1, 13, 7}, true, Any, FlagWithoutKey, NoClipper, {}},
    {"twice as large", false, {2, 1, 10, 7}, false, {1, 1, 5, 4}, NoKey, NoClipper, {}},
    {"half as large", false, {4, 2, 10, 5}, true, Any, ZeroKey, NoClipper, {}},
    {"uneven stretch keyed", false, {0, 0, 7, 9}, false, {0, 0, 5, 3}, RangeKey, NoClipper, {}},
    {"top left outside, window clipper", false, {-3, -2, 9, 4}, true, Any, ZeroKey, WindowClipper, {}},
    {"bottom right outside stretched", false, {14, 6, 26, 18}, false, {0, 0, 6, 6}, NoKey, WindowClipper, {}},
    {"huge, window clipper", false, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true, Any, NoKey, WindowClipper, {}},
    {"wholly outside", false, {-30, 2, -10, 5}, true, Any, NoKey, WindowClipper, {}},
    {"clip list, stretched", true, Any, true, Any, NoKey, ListClipper, {{0, 0, 5, 10}, {12, 3, 30, 8}}},
    {"clip list, keyed", false, {2, 2, 14, 8}, true, Any, ZeroKey, ListClipper, {{4, -5, 8, 10}, {8, 5, 20, 6}}},
    {"clip list past the surface", false, {10, 4, 22, 10}, true, Any, NoKey, ListClipper, {{-9, -9, 40, 40}}},
    {"empty clip list", false, {-2, 0, 14, 6}, true, Any, NoKey, ListClipper, {}},
};

TEST(SurfaceTest, BltMatchesThePixelRuleAtEveryDepth)
{
    for (const TPixelFormat* format : Formats) {
        for (int32_t extra : ExtraPitches) {
            for (const TBltCase& c : BltCases) {
                SCOPED_TRACE(Name(*format, extra) + ": " + c.Name);
                const uint32_t bytes = BytesOf(*format);
                // Asks for a row length of its own, for example 20 * 2 + 5 = 45 bytes at 16 bits,
                // which puts every second row on an odd address.
                TSurface dest(20, 10, *format, int32_t(20 * bytes) + extra);
                // The surface must take the pitch exactly, or the padding cases would not test
                // what their names say.
                ASSERT_EQ(dest.Pitch(), int32_t(20 * bytes) + extra);
                FillBytes(dest, Untouched);
                auto source = PatternSurface(12, 6, *format);
                TModel m;
                m.Dest = c.WholeDest ? TRect{0, 0, 20, 10} : c.Dest;
                m.Source = c.WholeSource ? TRect{0, 0, 12, 6} : c.Source;
                if (c.Key == ZeroKey || c.Key == RangeKey) {
                    m.Keyed = true;
                    // The range runs from a quarter to half of the largest value: 63 to 127 at 8
                    // bits, 16383 to 32767 at 16.
                    m.Low = c.Key == ZeroKey ? 0 : MaskOf(bytes) / 4;
                    m.High = c.Key == ZeroKey ? 0 : MaskOf(bytes) / 2;
                    source->SetColorKey(m.Low, m.High);
                }
                THeadlessWindow window;
                TClipper clipper;
                // The model's clip stays off here, because Expected visits only pixels on the
                // surface anyway.
                if (c.Clip == WindowClipper)
                    clipper.SetHWnd(&window);
                if (c.Clip == ListClipper) {
                    clipper.SetClipList(c.Rects);
                    m.ClipList = true;
                    m.Clip = c.Rects;
                }
                if (c.Clip != NoClipper)
                    dest.SetClipper(&clipper);
                // Both pictures are taken after all the setting up, so any later difference comes
                // from the blit.
                const TPicture before(dest);
                const TPicture sourcePicture(*source);

                // Only NoKey leaves the flag out. FlagWithoutKey sets it while m.Keyed stays
                // false, so the model expects a plain copy.
                const uint32_t flags = c.Key == NoKey ? 0u : uint32_t(BltKeySrc);
                ASSERT_TRUE(dest.Blt(c.WholeDest ? nullptr : &c.Dest, source.get(),
                    c.WholeSource ? nullptr : &c.Source, flags));
                EXPECT_TRUE(SameBytes(TPicture(dest), Expected(before, sourcePicture, m)));
                // The source must come through a blit unchanged, its padding included.
                EXPECT_TRUE(SameBytes(TPicture(*source), sourcePicture));
            }
        }
    }
}

TEST(SurfaceTest, StretchTakesTheNearestPixelBelow)
{
    // Worked by hand: 3 columns over 5 take 0 0 1 1 2; 4 rows over 2 take 0 and 2.
    TSurface source(3, 4, PixelFormat8);
    // The values tell where they came from: 21 is row 2, column 0, and 3 is row 0, column 2.
    for (int32_t y = 0; y < 4; y++)
        for (int32_t x = 0; x < 3; x++)
            SetPixel(source, x, y, uint32_t(10 * y + x + 1));
    TSurface dest(5, 2, PixelFormat8);
    ASSERT_TRUE(dest.Blt(nullptr, &source, nullptr, 0));
    // Destination column 3 reads 3 * 3 / 5 = 1 and row 1 reads 1 * 4 / 2 = 2, so that pixel is 22.
    const uint32_t expected[2][5] = {{1, 1, 2, 2, 3}, {21, 21, 22, 22, 23}};
    for (int32_t y = 0; y < 2; y++)
        for (int32_t x = 0; x < 5; x++)
            EXPECT_EQ(GetPixel(dest, x, y), expected[y][x]) << x << "," << y;
}

// What keeps a surface busy at the moment of the blit; Idle leaves the bad arguments as the only
// cause of refusal.
enum TState { Idle, DestLocked, SourceLocked, DestContext, SourceContext };

struct TFailCase {
    const char* Name;
    bool NullSource;
    TRect Dest;
    TRect Source;
    bool Clipper;
    TState State;
};

TEST(SurfaceTest, BltRefusesBadArgumentsAndBusySurfaces)
{
    // Destination 8x6, source 4x4.
    const TFailCase cases[] = {
        {"no source", true, {0, 0, 4, 4}, {0, 0, 4, 4}, false, Idle},
        {"source left of its surface", false, {0, 0, 4, 4}, {-1, 0, 3, 4}, false, Idle},
        {"source above its surface", false, {0, 0, 4, 4}, {0, -1, 4, 3}, false, Idle},
        {"source past the right", false, {0, 0, 4, 4}, {1, 0, 5, 4}, false, Idle},
        {"source past the bottom", false, {0, 0, 4, 4}, {0, 1, 4, 5}, false, Idle},
        {"empty source", false, {0, 0, 4, 4}, {2, 0, 2, 4}, false, Idle},
        {"inverted source", false, {0, 0, 4, 4}, {0, 3, 4, 1}, false, Idle},
        {"empty destination", false, {2, 2, 6, 2}, {0, 0, 4, 4}, false, Idle},
        {"inverted destination with clipper", false, {6, 0, 2, 4}, {0, 0, 4, 4}, true, Idle},
        {"destination past the left", false, {-1, 0, 3, 4}, {0, 0, 4, 4}, false, Idle},
        {"destination past the top", false, {0, -1, 4, 3}, {0, 0, 4, 4}, false, Idle},
        {"destination past the right", false, {5, 0, 9, 4}, {0, 0, 4, 4}, false, Idle},
        {"destination past the bottom", false, {0, 3, 4, 7}, {0, 0, 4, 4}, false, Idle},
        {"huge destination", false, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 4, 4}, false, Idle},
        {"destination locked", false, {0, 0, 4, 4}, {0, 0, 4, 4}, false, DestLocked},
        {"source locked", false, {0, 0, 4, 4}, {0, 0, 4, 4}, false, SourceLocked},
        {"destination context out", false, {0, 0, 4, 4}, {0, 0, 4, 4}, true, DestContext},
        {"source context out", false, {0, 0, 4, 4}, {0, 0, 4, 4}, false, SourceContext},
    };
    for (const TFailCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSurface dest(8, 6, PixelFormat565);
        auto source = PatternSurface(4, 4, PixelFormat565);
        TClipper clipper;
        // The list covers the whole destination, so a refusal in the cases with a clipper cannot
        // come from everything being hidden.
        clipper.SetClipList({{0, 0, 8, 6}});
        if (c.Clipper)
            dest.SetClipper(&clipper);
        TSurfaceDesc desc;
        TDeviceContext* dc = nullptr;
        // Stays true for Idle. The assertion below stops the test if a lock or context could not
        // be had, since the refusal would then prove nothing.
        bool ready = true;
        if (c.State == DestLocked)
            ready = dest.Lock(desc);
        if (c.State == SourceLocked)
            ready = source->Lock(desc);
        if (c.State == DestContext)
            ready = dest.GetDC(dc);
        if (c.State == SourceContext)
            ready = source->GetDC(dc);
        ASSERT_TRUE(ready);
        const TPicture before(dest);
        EXPECT_FALSE(dest.Blt(&c.Dest, c.NullSource ? nullptr : source.get(), &c.Source, 0));
        // BltFast takes a position and no destination rectangle, so only the missing source and
        // the busy states carry over to it.
        if (c.NullSource || c.State != Idle) {
            EXPECT_FALSE(dest.BltFast(0, 0, c.NullSource ? nullptr : source.get(), nullptr, 0));
        }
        // The picture is read through Bits, which needs no lock and so works while the surface is
        // still busy.
        EXPECT_TRUE(SameBytes(TPicture(dest), before));
    }
}

TEST(SurfaceTest, PixelFormatsMustMatchInEveryField)
{
    EXPECT_TRUE(PixelFormat565 == (TPixelFormat{16, 0xF800, 0x7E0, 0x1F}));
    EXPECT_FALSE(PixelFormat565 == PixelFormat555);
    EXPECT_FALSE(PixelFormat888 == PixelFormatX888);
    // A single bit off in the last mask is enough to make two formats differ.
    EXPECT_FALSE(PixelFormat565 == (TPixelFormat{16, 0xF800, 0x7E0, 0x1E}));
    TPixelFormat read = {};
    TSurface s555(4, 4, PixelFormat555);
    ASSERT_TRUE(s555.GetPixelFormat(read));
    EXPECT_EQ(read, PixelFormat555);

    auto source = PatternSurface(4, 4, PixelFormat555);
    TSurface dest565(4, 4, PixelFormat565);
    TSurface dest8(8, 4, PixelFormat8);
    EXPECT_FALSE(dest565.Blt(nullptr, source.get(), nullptr, 0));
    EXPECT_FALSE(dest565.BltFast(0, 0, source.get(), nullptr, 0));
    EXPECT_FALSE(dest8.Blt(nullptr, source.get(), nullptr, 0));
    // New surfaces start zeroed, so any byte other than zero would mean that a refused copy had
    // written something.
    EXPECT_EQ(TPicture(dest565).Data, std::vector<uint8_t>(size_t(dest565.Pitch()) * 4, 0));
    EXPECT_EQ(TPicture(dest8).Data, std::vector<uint8_t>(size_t(dest8.Pitch()) * 4, 0));
}

TEST(SurfaceTest, BltWithinOneSurfaceCopiesAsIfFromACopy)
{
    // Each pair is the destination, then the source. A copy that always ran from the top left
    // would, in the first move, overwrite source pixels before it had read them.
    const TRect moves[][2] = {
        {{1, 1, 13, 7}, {0, 0, 12, 6}},  // down and right: rows and pixels meet what is not read yet
        {{0, 0, 12, 6}, {2, 1, 14, 7}},  // up and left
        {{3, 2, 15, 8}, {0, 2, 12, 8}},  // along the same rows
    };
    for (const TPixelFormat* format : {&PixelFormat565, &PixelFormat888}) {
        for (bool keyed : {false, true}) {
            for (const auto& move : moves) {
                SCOPED_TRACE(std::to_string(format->BitCount) + (keyed ? " keyed " : " ") +
                             std::to_string(move[0].Left) + "," + std::to_string(move[0].Top));
                auto s = PatternSurface(16, 8, *format);
                // The key is set in the runs without keying too; there it must be ignored, because
                // the call does not pass BltKeySrc.
                s->SetColorKey(0, 0);
                TModel m;
                m.Dest = move[0];
                m.Source = move[1];
                m.Keyed = keyed;
                const TPicture before(*s);
                ASSERT_TRUE(s->Blt(&move[0], s.get(), &move[1], keyed ? uint32_t(BltKeySrc) : 0u));
                // One picture serves as old destination and as source, since both were the same
                // surface before the call.
                EXPECT_TRUE(SameBytes(TPicture(*s), Expected(before, before, m)));
            }
        }
    }
}

TEST(SurfaceTest, KeyedRowCopyMatchesThePlainOne)
{
    // A fixed seed, so a failure comes back the same way on the next run.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    // About half the pixels are zero, so groups hold a mix of pixels to copy and pixels to leave.
    std::bernoulli_distribution zero(0.5);
    // The furthest write is 7 + 72 = 79 pixels in, so at least 17 pixels behind the row stay to
    // show an overrun.
    const int32_t Room = 96;
    std::vector<uint16_t> source(Room), fast(Room), plain(Room), expected(Room);
    // Up to two whole groups of the widest kernel (32 pixels) and every tail.
    for (int32_t count = 0; count <= 72; count++) {
        // Starts from 0 to 7 pixels shift the row by two bytes each, so both aligned and unaligned
        // addresses come up.
        for (int32_t destStart = 0; destStart < 8; destStart++) {
            for (int32_t sourceStart : {0, 1, 3, 7}) {
                for (uint16_t& v : source)
                    v = zero(random) ? 0 : uint16_t(any(random));
                for (int32_t i = 0; i < Room; i++)
                    fast[i] = uint16_t(any(random));
                plain = fast;
                expected = fast;
                const std::vector<uint16_t> before = fast;
                // The rule both copies must follow: zero pixels are skipped and leave what the
                // destination held.
                for (int32_t i = 0; i < count; i++) {
                    uint16_t v = source[size_t(sourceStart + i)];
                    if (v != 0)
                        expected[size_t(destStart + i)] = v;
                }
                CopyRowKeyed16(fast.data() + destStart, source.data() + sourceStart, count);
                CopyRowKeyed16Plain(plain.data() + destStart, source.data() + sourceStart, count);
                // The whole buffer is compared, so pixels before the start and behind the end must
                // have kept their values.
                ASSERT_EQ(fast, expected) << count << " at " << destStart << "/" << sourceStart;
                ASSERT_EQ(plain, expected) << count << " at " << destStart << "/" << sourceStart;
                // Each kernel copies whole groups from the start, as the plain copy would,
                // and leaves the rest of the row.
                for (const TKeyedRowKernel& kernel : KeyedRowKernelsOfThisProcessor()) {
                    std::vector<uint16_t> kernelDest = before;
                    // A kernel returns how many pixels it dealt with from the start, skipped zeros
                    // included, and the caller has to finish the rest.
                    const int32_t done = kernel.Copy(kernelDest.data() + destStart, source.data() + sourceStart, count);
                    // Fewer than 32 pixels may be left over. A kernel of 32 does 64 of 72 and
                    // leaves 8, and for a row of 31 it may do none.
                    ASSERT_TRUE(done >= 0 && done <= count && count - done < 32) << kernel.Name << " " << done;
                    for (int32_t i = 0; i < Room; i++) {
                        const bool copied = i >= destStart && i < destStart + done;
                        // Behind the last whole group the old pixels must still be there, even
                        // where the source has something to copy.
                        ASSERT_EQ(kernelDest[size_t(i)], copied ? expected[size_t(i)] : before[size_t(i)])
                            << kernel.Name << " " << count << " at " << destStart << "/" << sourceStart;
                    }
                }
            }
        }
    }
    // Rows that end where their buffers end: a kernel that read or wrote a group past the row
    // would leave the buffer (the sanitizer build sees it).
    for (int32_t count : {1, 15, 17, 31, 33, 63}) {
        // Allocated at exactly the row's length, with no spare pixels behind it.
        std::unique_ptr<uint16_t[]> from(new uint16_t[size_t(count)]);
        for (int32_t i = 0; i < count; i++)
            from[size_t(i)] = zero(random) ? 0 : uint16_t(any(random));
        for (const TKeyedRowKernel& kernel : KeyedRowKernelsOfThisProcessor()) {
            std::unique_ptr<uint16_t[]> to(new uint16_t[size_t(count)]);
            std::vector<uint16_t> want(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; i++)
                to[size_t(i)] = want[size_t(i)] = uint16_t(any(random));
            CopyRowKeyed16Plain(want.data(), from.get(), count);
            const int32_t done = kernel.Copy(to.get(), from.get(), count);
            // Finishes the row with the plain copy from where the kernel stopped: for 33 pixels
            // and a kernel of 32 that is one pixel. If the kernel did nothing, the plain copy does
            // the whole row.
            CopyRowKeyed16Plain(to.get() + done, from.get() + done, count - done);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), to.get())) << kernel.Name << " " << count;
        }
    }
}

TEST(SurfaceTest, BltFastCopiesUnstretchedInsideBothSurfacesOnly)
{
    // Ok is the result expected of the call. At (4, 4) the whole 6x4 source ends exactly at the
    // edges of the 10x8 destination and fits; one pixel further either way is refused rather than
    // cropped. With X at INT32_MAX the right edge does not fit 32 bits, and a sum that wrapped
    // round must not let it pass.
    struct TCase {
        int32_t X, Y;
        bool WholeSource;
        TRect Source;
        bool Ok;
    };
    // Destination 10x8, source 6x4.
    const TCase cases[] = {
        {0, 0, true, Any, true},
        {4, 4, true, Any, true},
        {5, 4, true, Any, false},
        {4, 5, true, Any, false},
        {-1, 0, true, Any, false},
        {0, -1, true, Any, false},
        {8, 6, false, {1, 1, 3, 3}, true},
        {9, 6, false, {1, 1, 3, 3}, false},
        {2, 2, false, {4, 0, 7, 2}, false},
        {2, 2, false, {-1, 0, 2, 2}, false},
        {INT32_MAX, 0, false, {1, 1, 3, 3}, false},
    };
    for (const TPixelFormat* format : Formats) {
        for (bool keyed : {false, true}) {
            for (const TCase& c : cases) {
                SCOPED_TRACE(std::to_string(format->BitCount) + " at " + std::to_string(c.X) + "," +
                             std::to_string(c.Y));
                TSurface dest(10, 8, *format);
                FillBytes(dest, Untouched);
                // A clipper that would hide everything: BltFast does not look at it.
                TClipper clipper;
                clipper.SetClipList({});
                dest.SetClipper(&clipper);
                auto source = PatternSurface(6, 4, *format);
                // The key is there in every run, so only the flag decides whether zeros are
                // skipped.
                source->SetColorKey(0, 0);
                const TPicture before(dest);
                const TRect from = c.WholeSource ? TRect{0, 0, 6, 4} : c.Source;
                ASSERT_EQ(dest.BltFast(c.X, c.Y, source.get(), c.WholeSource ? nullptr : &c.Source,
                              keyed ? uint32_t(BltKeySrc) : 0u),
                    c.Ok);
                if (!c.Ok) {
                    // A refused copy may not leave even a part that would have fitted.
                    EXPECT_TRUE(SameBytes(TPicture(dest), before));
                    continue;
                }
                TModel m;
                // The destination takes its size from the source, so the mapping in Expected comes
                // down to a copy one to one.
                m.Dest = {c.X, c.Y, c.X + from.Right - from.Left, c.Y + from.Bottom - from.Top};
                m.Source = from;
                m.Keyed = keyed;
                EXPECT_TRUE(SameBytes(TPicture(dest), Expected(before, TPicture(*source), m)));
            }
        }
    }
}

TEST(SurfaceTest, ColorFillWritesTheLowBytesInsideTheClip)
{
    // Four different bytes, so it shows which ones were written: two-byte pixels keep 0xBBAA,
    // three-byte ones 0xCCBBAA.
    const uint32_t Value = 0xDDCCBBAA;
    for (const TPixelFormat* format : Formats) {
        for (int32_t extra : ExtraPitches) {
            SCOPED_TRACE(Name(*format, extra));
            const uint32_t bytes = BytesOf(*format);
            TSurface s(9, 7, *format, int32_t(9 * bytes) + extra);
            FillBytes(s, Untouched);
            // Carried through the whole test and updated after each fill that should succeed, so
            // damage from an earlier step would still be seen later.
            TPicture expected(s);

            const TRect inside = {2, 1, 7, 4};
            ASSERT_TRUE(s.ColorFill(&inside, Value));
            for (int32_t y = 1; y < 4; y++)
                for (int32_t x = 2; x < 7; x++)
                    expected.Set(x, y, Value & MaskOf(bytes));
            EXPECT_TRUE(SameBytes(TPicture(s), expected));
            // The bytes themselves, lowest first.
            EXPECT_EQ(s.Bits()[s.Pitch() + 2 * int32_t(bytes)], 0xAA);

            // Without a clipper a rectangle past the edge is refused, not cropped; the part that
            // lies on the surface stays as it was.
            const TRect outside = {-1, 0, 3, 3};
            EXPECT_FALSE(s.ColorFill(&outside, 0));
            const TRect inverted = {5, 0, 3, 3};
            EXPECT_FALSE(s.ColorFill(&inverted, 0));
            EXPECT_TRUE(SameBytes(TPicture(s), expected));

            TClipper clipper;
            // The second rectangle reaches past the 9x7 surface, where only columns 5 to 8 of rows
            // 5 and 6 are left of it.
            clipper.SetClipList({{0, 0, 3, 2}, {5, 5, 20, 20}});
            s.SetClipper(&clipper);
            // With a clipper a rectangle past all four edges is accepted and cut to the list and
            // the surface.
            const TRect wide = {-4, -4, 30, 30};
            ASSERT_TRUE(s.ColorFill(&wide, 0x01020304));
            for (int32_t y = 0; y < 7; y++)
                for (int32_t x = 0; x < 9; x++)
                    if ((x < 3 && y < 2) || (x >= 5 && y >= 5))
                        expected.Set(x, y, 0x01020304 & MaskOf(bytes));
            EXPECT_TRUE(SameBytes(TPicture(s), expected));

            // With the clipper gone, the refusal that follows can only come from the lock, and the
            // last fill reaches every pixel.
            s.SetClipper(nullptr);
            TSurfaceDesc desc;
            ASSERT_TRUE(s.Lock(desc));
            EXPECT_FALSE(s.ColorFill(nullptr, 0));
            s.Unlock();
            ASSERT_TRUE(s.ColorFill(nullptr, 0x11223344));
            for (int32_t y = 0; y < 7; y++)
                for (int32_t x = 0; x < 9; x++)
                    expected.Set(x, y, 0x11223344 & MaskOf(bytes));
            // Even a fill of the whole surface must leave the padding behind each row at the
            // filler value.
            EXPECT_TRUE(SameBytes(TPicture(s), expected));
        }
    }
}

TEST(SurfaceTest, ConstructorPicksThePitchAndZeroesThePixels)
{
    // Without a given pitch, rows come out rounded up to 16 bytes: 5 and 16 bytes give 16, while
    // 18 (nine 16-bit pixels) and 21 (seven of three bytes) give 32.
    EXPECT_EQ(TSurface(5, 2, PixelFormat8).Pitch(), 16);
    EXPECT_EQ(TSurface(8, 2, PixelFormat565).Pitch(), 16);
    EXPECT_EQ(TSurface(9, 2, PixelFormat565).Pitch(), 32);
    EXPECT_EQ(TSurface(7, 2, PixelFormat888).Pitch(), 32);
    // A given pitch that is long enough is taken as it is, however much padding it means.
    EXPECT_EQ(TSurface(3, 2, PixelFormatX888, 100).Pitch(), 100);
    TSurface s(9, 3, PixelFormat888, 29);
    // The vector covers all 29 bytes of each row, so the two padding bytes must be zero as well.
    EXPECT_EQ(TPicture(s).Data, std::vector<uint8_t>(29 * 3, 0));
    // Nonsense sizes give an empty surface that refuses to be drawn on.
    TSurface negative(-4, -1, PixelFormat565);
    // Negative sizes count as zero, so code that loops over width and height has nothing to do.
    EXPECT_EQ(negative.Width(), 0);
    EXPECT_EQ(negative.Height(), 0);
    EXPECT_FALSE(negative.ColorFill(nullptr, 1));
    TSurface narrow(10, 2, PixelFormat565, 4);
    // Ten 16-bit pixels need 20 bytes, so a pitch of 4 may not be taken over, or the rows would
    // overlap.
    EXPECT_GE(narrow.Pitch(), 20);
}

TEST(SurfaceTest, LockAndDeviceContextExcludeEachOther)
{
    TSurface s(4, 3, PixelFormat565, 40);
    TSurfaceDesc desc = {};
    ASSERT_TRUE(s.Lock(desc));
    EXPECT_EQ(desc.Width, 4);
    EXPECT_EQ(desc.Height, 3);
    EXPECT_EQ(desc.Pitch, 40);
    EXPECT_EQ(desc.Format, PixelFormat565);
    // The description points at the surface's own storage and not at a copy, so writes through it
    // reach the pixels directly.
    EXPECT_EQ(desc.Bits, s.Bits());
    EXPECT_TRUE(s.Locked());
    // Locks do not nest: the second is refused, and the single Unlock below frees the surface.
    EXPECT_FALSE(s.Lock(desc));
    TDeviceContext* dc = nullptr;
    EXPECT_FALSE(s.GetDC(dc));
    s.Unlock();
    EXPECT_FALSE(s.Locked());

    ASSERT_TRUE(s.GetDC(dc));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->Target, &s);
    TDeviceContext* second = nullptr;
    // Only one context can be out at a time, and while it is, locking and filling are refused too.
    EXPECT_FALSE(s.GetDC(second));
    EXPECT_FALSE(s.Lock(desc));
    EXPECT_FALSE(s.ColorFill(nullptr, 1));
    TSurface other(4, 3, PixelFormat565);
    TDeviceContext* otherDc = nullptr;
    ASSERT_TRUE(other.GetDC(otherDc));
    // A context goes back only to the surface that gave it. After these two failed attempts the
    // surface must still be busy, which the refused Lock shows.
    EXPECT_FALSE(s.ReleaseDC(otherDc));
    EXPECT_FALSE(s.ReleaseDC(nullptr));
    EXPECT_FALSE(s.Lock(desc));
    EXPECT_TRUE(s.ReleaseDC(dc));
    // The context is already back, so a second release is refused, and it must not upset the Lock
    // that follows.
    EXPECT_FALSE(s.ReleaseDC(dc));
    EXPECT_TRUE(s.Lock(desc));
    s.Unlock();
    // The surface can give out a context again after a release and a lock, so neither leaves it
    // stuck.
    ASSERT_TRUE(s.GetDC(dc));
    EXPECT_TRUE(s.ReleaseDC(dc));
    EXPECT_TRUE(other.ReleaseDC(otherDc));
}

TEST(SurfaceTest, FlipSwapsWithTheBackBuffer)
{
    TMemoryDisplayRecord record;
    std::unique_ptr<TDisplayDevice> display = CreateMemoryDisplay(record);
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->SetCooperativeLevel(true));
    ASSERT_TRUE(display->SetDisplayMode(32, 8, 16));
    // The last argument asks for one back buffer, which GetAttachedSurface then finds.
    TSurface* primary = display->CreatePrimarySurface(32, 8, 1);
    ASSERT_NE(primary, nullptr);
    TSurface* back = display->GetAttachedSurface(primary);
    ASSERT_NE(back, nullptr);

    ASSERT_TRUE(primary->ColorFill(nullptr, 0x1111));
    ASSERT_TRUE(back->ColorFill(nullptr, 0x2222));
    // The last pixel gets a value of its own, so a swap that stopped short of the end would be
    // seen.
    SetPixel(*back, 31, 7, 0x3333);
    ASSERT_TRUE(primary->Flip());
    // The two pointers keep their roles after the flip and only the pixels behind them change
    // places, so callers need not fetch them again.
    EXPECT_EQ(GetPixel(*primary, 0, 0), 0x2222u);
    EXPECT_EQ(GetPixel(*primary, 31, 7), 0x3333u);
    EXPECT_EQ(GetPixel(*back, 31, 7), 0x1111u);

    TSurfaceDesc desc;
    ASSERT_TRUE(back->Lock(desc));
    // A lock on either of the two surfaces blocks the flip, so the pointer handed out by Lock
    // keeps its meaning.
    EXPECT_FALSE(primary->Flip());
    back->Unlock();
    ASSERT_TRUE(primary->Lock(desc));
    EXPECT_FALSE(primary->Flip());
    primary->Unlock();
    EXPECT_EQ(GetPixel(*primary, 31, 7), 0x3333u);

    TSurface* plain = display->CreateSurface(32, 8, nullptr);
    ASSERT_NE(plain, nullptr);
    // A surface without a back buffer has nothing to swap with.
    EXPECT_FALSE(plain->Flip());
}

TEST(SurfaceTest, ReleaseGoesThroughTheDeviceThatMadeTheObject)
{
    TMemoryDisplayRecord record;
    std::unique_ptr<TDisplayDevice> display = CreateMemoryDisplay(record);
    ASSERT_TRUE(display);
    TSurface* s = display->CreateSurface(4, 4, &PixelFormat565);
    TClipper* clipper = display->CreateClipper();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(clipper, nullptr);
    // Counted after both objects exist and compared by difference, so whatever else the device may
    // count does not matter.
    const int live = display->LiveObjects();
    // Release ends the object's life, so the pointer may not be used afterwards; only the device's
    // count is looked at.
    clipper->Release();
    EXPECT_EQ(display->LiveObjects(), live - 1);
    s->Release();
    EXPECT_EQ(display->LiveObjects(), live - 2);
    // Without a device the object frees itself; the leak checker sees it otherwise.
    (new TSurface(4, 4, PixelFormat8))->Release();
    (new TClipper())->Release();
}

} // namespace
