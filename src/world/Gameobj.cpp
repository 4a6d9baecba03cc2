/*
 * Holds the world's sprite records and what is drawn with them: polylines, text slots, pictures
 * from files and the wipes between scenes. ResetSprites empties the table, AllocGroup then deals
 * its slots out to groups, and CreateSprite and ReleaseSprite take slots from a group's stack and
 * put them back. DrawSprites draws, moves and ages the records in index order, while the FindHit
 * methods pair hit masks with types and let a record's behaviour decide. FrameSkip suppresses
 * drawing only: positions, ages, draw modes and transition levels advance on skipped frames too.
 * LoadImage keeps one surface id for each name and colour, which records then refer to through
 * Image.
 */
#include "world/Gameobj.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/Bitmap.h"
#include "platform/Devicecontext.h"
#include "platform/Font.h"
#include "platform/Jpeg.h"
#include "platform/Path.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "world/Drawmode.h"
#include "world/Sngdata.h"

namespace {

// The last index a sprite can have. Index 0 is never handed out, so it can stand for no sprite.
const int32_t LastRecord = 999;
const int32_t FrameWidth = 512;
const int32_t FrameHeight = 384;
const int32_t FlashIntensity = 256;
const uint8_t FlashPhase = 0x80;
const uint8_t BaseModeMask = 0x3f;

// Whole pixels of a 1/128 px value, rounded down as an arithmetic shift would.
int32_t Pixels(int64_t value)
{
    // Division rounds toward zero, so negative remainders need one less: -1 gives -1 and -129
    // gives -2. Without this, pixel 0 would cover twice the distance of the others.
    int64_t q = value / 128;
    if (value % 128 < 0)
        q--;
    return int32_t(q);
}

bool IsPlainMode(uint8_t mode)
{
    return mode <= ColorMasked || (mode >= PolyLineMode && mode <= BoxMode);
}

// Departs: The flash and blink phases step the same on drawn and skipped frames.
uint8_t NextMode(uint8_t mode)
{
    // Plain modes stay as they are. Any other mode gains the phase bit on one frame and is cut
    // back to its low six bits on the next, which makes DrawRecord alternate two ways of drawing.
    if (IsPlainMode(mode))
        return mode;
    if (!(mode & FlashPhase))
        return uint8_t(mode | FlashPhase);
    return uint8_t(mode & BaseModeMask);
}

bool ValidGroup(int32_t group)
{
    return group >= 0 && group < GroupCount;
}

// A series is recognised by Flags being exactly this value; the other flags are tested as bits,
// and with RotateFlag the low four bits choose how much of a circle the frames cover.
const uint8_t SeriesFlag = 1;
const uint8_t RotateFlag = 0x10;
const uint8_t MirrorFlag = 0x20;
const uint8_t FlipFlag = 0x40;
const uint8_t TurnFlag = 0x80;
const int32_t FallbackSide = 8;
// Blank surfaces are asked for by code, never by a file; past this a request is a mistake.
const int32_t MaxBlankSide = 4096;

// value >> 7 as an arithmetic shift: rounded down, also for negative values.
int64_t Shr7(int64_t value)
{
    int64_t q = value / 128;
    if (value % 128 < 0)
        q--;
    return q;
}

// The extension with its dot, lower case; empty when the last component has none.
std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    // A dot before the last slash belongs to a folder, so "old.bmp\face" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

void MakeFallback(TBitmap& bitmap)
{
    // Stands in for a picture that cannot be read, so that a failed load still gets a surface. It
    // has 8 bits per pixel, unlike loaded files, and has to pass ConvertTo24 before any three-byte
    // work.
    bitmap.SetSize(FallbackSide, FallbackSide, pf8bit);
    for (int32_t y = 0; y < FallbackSide; y++) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < FallbackSide; x++)
            row[x] = 255;
    }
}

int32_t AddSurface(const TBitmap& bitmap)
{
    return DDraw ? DDraw->AddBitmap(bitmap) : 0;
}

uint8_t TintByte(int32_t base, int32_t target, int32_t f)
{
    // Moves base toward target by f/128: f = 0 gives base and f = 128 gives target exactly. From
    // 200 toward 255 with f = 64 it is 200 + 27 = 227.
    return uint8_t(base + Shr7(int64_t(target - base) * f));
}

// Grey sources become shades of the colour: exactly it at 127, black toward 0, white toward 255.
void Tint(TBitmap& bitmap, uint32_t color)
{
    // The colour number has red in its low byte, while a pixel's bytes run blue, green, red.
    const int32_t cb = int32_t((color >> 16) & 255);
    const int32_t cg = int32_t((color >> 8) & 255);
    const int32_t cr = int32_t(color & 255);
    for (int32_t y = 0; y < bitmap.Height(); y++) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); x++) {
            uint8_t* pixel = row + size_t(x) * 3;
            // The first channel alone is taken as the grey level, so a coloured source is judged
            // by its blue. The bitmap must have three bytes per pixel.
            const int32_t v = pixel[0];
            // Black is the display's transparent colour.
            if (v == 0)
                continue;
            // Below 128 f counts down from 127 toward black; from 128 on it counts up and reaches
            // 128 at 255, which is pure white.
            const int32_t f = v < 128 ? 127 - v : v - 127;
            const int32_t t = v < 128 ? 0 : 255;
            pixel[0] = TintByte(cb, t, f);
            pixel[1] = TintByte(cg, t, f);
            pixel[2] = TintByte(cr, t, f);
        }
    }
}

// Departs: Near-black pixels of a photograph become black, so that they show as transparent. Each channel
// is held against the colour's own channel.
void Darken(TBitmap& bitmap, uint32_t color)
{
    const uint8_t cb = uint8_t(color >> 16);
    const uint8_t cg = uint8_t(color >> 8);
    const uint8_t cr = uint8_t(color);
    for (int32_t y = 0; y < bitmap.Height(); y++) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); x++) {
            uint8_t* pixel = row + size_t(x) * 3;
            // All three channels have to be at or under their limits: with a limit of 16 each,
            // (16, 16, 16) turns black and (16, 17, 16) stays.
            if (pixel[0] <= cb && pixel[1] <= cg && pixel[2] <= cr)
                pixel[0] = pixel[1] = pixel[2] = 0;
        }
    }
}

int32_t BytesPerPixel(const TBitmap& bitmap)
{
    // Holds for the two formats used here, 8 and 24 bits.
    return bitmap.PixelFormat() == pf8bit ? 1 : 3;
}

void CopyPixel(const TBitmap& source, int32_t sx, int32_t sy, uint8_t* dest, int32_t bytes)
{
    const uint8_t* from = source.ScanLine(sy) + size_t(sx) * size_t(bytes);
    for (int32_t b = 0; b < bytes; b++)
        dest[b] = from[b];
}

// Nearest-pixel rotation about the centre in 1/128 px; replays draw the same frames only with
// these truncations and shifts.
void Rotate(const TBitmap& source, TBitmap& dest, double angle)
{
    const int32_t w = source.Width();
    const int32_t h = source.Height();
    const int32_t bytes = BytesPerPixel(source);
    // The centre lies between pixels for even sizes: a width of 8 gives 3.5 * 128 = 448.
    const int64_t cx = int64_t((w * 0.5 - 0.5) * 128);
    const int64_t cy = int64_t((h * 0.5 - 0.5) * 128);
    const int64_t c = int64_t(std::cos(angle) * 128);
    const int64_t s = int64_t(std::sin(angle) * 128);
    for (int32_t m = 0; m < h; m++) {
        // Works backward from each target pixel to the source pixel it shows, so the turned
        // picture has no holes. rx and ry are the source position of the row's left end; along the
        // row the position moves by the cosine in x and against the sine in y.
        const int64_t my = int64_t(m) * 128 - cy;
        const int64_t rx = cx - Shr7(cx * c) + Shr7(my * s);
        const int64_t ry = Shr7(my * c) + cy + Shr7(cx * s);
        uint8_t* row = dest.ScanLine(m);
        for (int32_t i = 0; i < w; i++) {
            // Adding 64, half a pixel, before the shift rounds to the nearest pixel. At angle 0, c
            // is 128 and s is 0, so sx comes out as i and the picture is copied unchanged.
            const int64_t sx = Shr7(rx + Shr7(int64_t(i) * 128 * c) + 64);
            const int64_t sy = Shr7(ry - Shr7(int64_t(i) * 128 * s) + 64);
            uint8_t* to = row + size_t(i) * size_t(bytes);
            if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                CopyPixel(source, int32_t(sx), int32_t(sy), to, bytes);
            } else {
                // Pixels that come from outside the source become 0.
                for (int32_t b = 0; b < bytes; b++)
                    to[b] = 0;
            }
        }
    }
}

void Reverse(const TBitmap& source, TBitmap& dest, bool columns, bool rows)
{
    // Both flags together turn the picture by half a circle. The target must be another bitmap of
    // the same size and format, as pixels are read after their mirrored places have been written.
    const int32_t w = source.Width();
    const int32_t h = source.Height();
    const int32_t bytes = BytesPerPixel(source);
    for (int32_t y = 0; y < h; y++) {
        uint8_t* row = dest.ScanLine(y);
        for (int32_t x = 0; x < w; x++)
            CopyPixel(source, columns ? w - 1 - x : x, rows ? h - 1 - y : y, row + size_t(x) * size_t(bytes), bytes);
    }
}

}  // namespace

TTextStyle::TTextStyle()
{
    SetFace(FontProportional);
}

void TTextStyle::SetFace(const std::string& face)
{
    // One byte is always left for the closing zero, so a longer face name is cut; the rest of the
    // field is zeroed as well.
    const size_t length = std::min(face.size(), sizeof(Face) - 1);
    std::memcpy(Face, face.data(), length);
    std::memset(Face + length, 0, sizeof(Face) - length);
}

TGameObj::TGameObj()
{
    // Until AllocGroup has filled the stacks, CreateSprite finds each group empty and returns 0.
    for (int32_t g = 0; g < GroupCount; g++)
        FirstSlot[g] = LastRecord;
    for (int32_t i = 0; i < SentinelIndex; i++) {
        SlotGroup[i] = 0;
        SlotSerial[i] = 0;
        SlotUsed[i] = 0;
    }
    // Unused points are parked outside the frame.
    for (TMyPoint& point : PointPool)
        point = {-100, -100};
}

TGameObj::~TGameObj() = default;

namespace {

TFontDesc FontDescOf(const TTextStyle& style)
{
    // Shared by PrepareText and DrawText, so that both ask for the same font.
    TFontDesc desc;
    desc.Height = style.Height;
    desc.Escapement = style.Escapement;
    desc.Weight = style.Weight;
    desc.CharSet = style.CharSet;
    desc.Quality = 2;
    desc.PitchAndFamily = 16;
    // The length is bounded by the field, whether or not a zero closes it.
    desc.Face.assign(style.Face, strnlen(style.Face, sizeof(style.Face)));
    return desc;
}

}  // namespace

void TGameObj::PrepareText(const TTextStyle& style, const std::string& text)
{
    // Drawn into the back buffer, which is neither keyed nor of 8 bits in the usual modes.
    PrepareFont(FontDescOf(style), text.data(), int32_t(text.size()), false);
}

void TGameObj::DrawText(const std::string& text, int32_t x, int32_t y)
{
    // The outline is the same text drawn four times, one pixel to each side, in the outline
    // colour. Outline is set to 0 first, or each copy would draw an outline of its own without
    // end; then the style is restored and the text goes on top.
    if (TextStyle.Outline) {
        const TTextStyle kept = TextStyle;
        TextStyle.Color = kept.OutlineColor;
        TextStyle.Outline = 0;
        DrawText(text, x - 1, y);
        DrawText(text, x + 1, y);
        DrawText(text, x, y - 1);
        DrawText(text, x, y + 1);
        TextStyle = kept;
    }

    if (!DDraw)
        return;
    // GDI cannot draw into a frame that a blend left locked.
    if (TextStyle.Surface == BackSurfaceId)
        DDraw->UnlockBack();
    TDeviceContext* dc = nullptr;
    if (!DDraw->GetDC(dc, TextStyle.Surface))
        return;
    TFont* font = CreateFont(FontDescOf(TextStyle));
    TFont* previous = dc->SelectFont(font);
    dc->SetBkMode(BkTransparent);
    if (TextStyle.Centered)
        dc->SetTextAlign(TaCenter | TaBaseline);
    dc->SetTextColor(uint32_t(TextStyle.Color));
    dc->TextOut(x, y, text.data(), int32_t(text.size()));
    // The old font has to be selected again before the new one is deleted: GDI does not delete a
    // font that is still selected.
    dc->SelectFont(previous);
    DeleteFont(font);
    DDraw->ReleaseDC(dc, TextStyle.Surface);
}

bool TGameObj::IsLeadByteOf(int32_t language, uint8_t b)
{
    // Other languages are single-byte, so no byte leads a pair there.
    switch (language) {
    case 0:  // Shift-JIS
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 2:  // Big5
        return (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xF9);
    default:
        return false;
    }
}

int32_t TGameObj::AllocTextSlot()
{
    // Slots are numbered from 1, and 0 means that none is left. SlotText returns an empty text for
    // 0, so a text record without a slot draws nothing.
    if (TextSlotsUsed < 0 || TextSlotsUsed >= TextSlotCount)
        return 0;
    return ++TextSlotsUsed;
}

void TGameObj::SetSlotText(int32_t slot, const std::string& text)
{
    if (slot >= 1 && slot <= TextSlotCount)
        TextSlot[slot - 1] = text;
}

const std::string& TGameObj::SlotText(int32_t slot) const
{
    // A static empty string lets the method return a reference for slot numbers out of range too.
    static const std::string none;
    return slot >= 1 && slot <= TextSlotCount ? TextSlot[slot - 1] : none;
}

void TGameObj::ClearPolyLinesAndTexts()
{
    // The lines point into PointPool, so lines and points are dropped together. Indices handed out
    // earlier by AddPolyLine and AllocTextSlot no longer hold.
    PolyLines.clear();
    PointsUsed = 0;
    for (TMyPoint& point : PointPool)
        point = {-100, -100};
    TextSlotsUsed = 0;
    for (std::string& text : TextSlot)
        text.clear();
}

int32_t TGameObj::AddPolyLine(TPolyLine line)
{
    // Departs: A count beyond the pool would let the drawing read past it.
    if (line.Count < 0)
        line.Count = 0;
    if (line.Count > PointPoolSize)
        line.Count = PointPoolSize;
    // A line that no longer fits gets the start of the pool and takes nothing from it: its points
    // are then those of the earliest lines, and moving one moves the other.
    if (PointsUsed + line.Count > PointPoolSize) {
        line.Points = PointPool;
    } else {
        line.Points = PointPool + PointsUsed;
        PointsUsed += line.Count;
    }
    PolyLines.push_back(line);
    // The index is what a record in PolyLineMode carries as Image plus Frame.
    return int32_t(PolyLines.size()) - 1;
}

void TGameObj::UpdateTransition()
{
    // A finished closing stays black and reads as finished: mode set, level 0, step 0.
    if (TransitionLevel == 0 && TransitionStep < 0)
        TransitionStep = 0;
    if (TransitionMode == 0)
        return;
    // The level runs from 0, closed, to 256, full view. Drawing comes before the step, so the
    // level shown is the one reached on the call before.
    if (FrameSkip <= 0 && DDraw) {
        if (TransitionMode == 1)
            DDraw->Fade(TransitionLevel);
        else if (TransitionMode == 2)
            DDraw->Fade(512 - TransitionLevel);
        else if (TransitionMode == 3)
            CircleWipe();
        else if (TransitionMode == 4)
            SilhouetteWipe();
    }
    // An opening ends on the frame after it reached full view.
    if (TransitionLevel == 256 && TransitionStep > 0)
        TransitionMode = 0;
    // A step of -8 closes from 256 in 32 calls. The sum is taken in 64 bits and clamped, so a step
    // of any size stops at 0 or 256.
    int64_t level = int64_t(TransitionLevel) + TransitionStep;
    TransitionLevel = int32_t(std::clamp<int64_t>(level, 0, 256));
}

void TGameObj::ResetTransition()
{
    TransitionMode = 0;
    TransitionLevel = 256;
    TransitionStep = 0;
    TransitionCenterX = 0;
    TransitionCenterY = 0;
    Result = 0;
    if (DDraw) {
        // Called outside the transition's own stepping, so the full brightness is set directly
        // instead of through the level.
        DDraw->WaitFrame(3);
        DDraw->Fade(256);
    }
}

uint8_t* TGameObj::LockFrameForWipe(int32_t& pitch, int32_t& bytes, int32_t& width, int32_t& height)
{
    TDDrawObj* display = DDraw;
    pitch = 0;
    // A caller that gets bits back has to unlock the back surface itself; after a null there is
    // nothing to unlock.
    uint8_t* bits = display->LockSurface(pitch, BackSurfaceId);
    if (!bits)
        return nullptr;
    uint32_t bitCount = display->BackLockBitCount;
    bytes = bitCount == 15 || bitCount == 16 ? 2 : bitCount == 24 ? 3
                                               : bitCount == 32   ? 4
                                                                  : 1;
    // Never past the surface, whatever the display was made with.
    width = std::min(FrameWidth, display->Back->Width());
    height = std::min(FrameHeight, display->Back->Height());
    // Rows must not run past the pitch: 512 pixels of 4 bytes need 2048, so with a pitch of 1024
    // the width falls to 256.
    if (int64_t(width) * bytes > pitch)
        width = pitch / bytes;
    return bits;
}

void TGameObj::CircleWipe()
{
    TDDrawObj* display = DDraw;
    int32_t pitch, bytes, width, height;
    uint8_t* bits = LockFrameForWipe(pitch, bytes, width, height);
    if (!bits)
        return;

    const double cx = TransitionCenterX;
    const double cy = TransitionCenterY;
    // The distance to the farthest corner is the radius at full view, so the circle then covers
    // the frame wherever its centre lies. From a centre at (0, 0) it is 640, and level 128 gives a
    // radius of 320.
    double far = 0;
    const double corners[4][2] = {{0, 0}, {FrameWidth, 0}, {0, FrameHeight}, {FrameWidth, FrameHeight}};
    for (const auto& corner : corners)
        far = std::max(far, std::hypot(corner[0] - cx, corner[1] - cy));
    // The cap keeps r * r within 64 bits for a centre far outside the frame.
    const int64_t big = int64_t(std::min(far, 1e9));
    const int64_t r = (std::clamp<int64_t>(TransitionLevel, 0, 256) * big) >> 8;
    const int64_t centreX = TransitionCenterX;
    const int64_t centreY = TransitionCenterY;

    for (int32_t i = 0; i < height; i++) {
        uint8_t* row = bits + size_t(i) * size_t(pitch);
        // Rows the circle does not reach are black throughout. This also keeps dy within r, so the
        // root below is never taken of a negative number; at r = 0 every row ends here.
        if (i <= centreY - r || i > centreY + r) {
            std::memset(row, 0, size_t(width) * size_t(bytes));
            continue;
        }
        const int64_t dy = centreY - i;
        // Half the width of the circle in this row: with r = 5 and dy = 3 it is 4, and what lies
        // left of centreX - 4 and right of centreX + 4 is blackened.
        const int64_t d = int64_t(std::sqrt(double(r * r - dy * dy)));
        if (centreX - d >= 0) {
            int64_t last = std::min<int64_t>(centreX - d, width - 1);
            std::memset(row, 0, size_t(last + 1) * size_t(bytes));
        }
        if (centreX + d < FrameWidth) {
            int64_t first = std::max<int64_t>(centreX + d, 0);
            if (first < width)
                std::memset(row + size_t(first) * size_t(bytes), 0, size_t(width - first) * size_t(bytes));
        }
    }
    display->UnlockSurface(BackSurfaceId);
}

void TGameObj::SilhouetteWipe()
{
    TDDrawObj* display = DDraw;
    int32_t pitch, bytes, width, height;
    uint8_t* bits = LockFrameForWipe(pitch, bytes, width, height);
    if (!bits)
        return;
    // Loaded at the first wipe and kept for later ones.
    if (!WipeOutline) {
        // A drawing that cannot be read stays empty: the wipe then blackens every row.
        WipeOutline.reset(new TSngDataBase);
        WipeOutline->LoadFromFile("bmp\\FeedSivo.sng");
    }

    const int64_t level = std::clamp<int64_t>(TransitionLevel, 0, 256);
    // a is the width, in units of the drawing, that the frame's 512 pixels span. At level 256 it
    // is 131584 / 257 = 512, one unit per pixel; at level 127 it is 1028 and the figure has about
    // half its size; at level 0 it is all but a point.
    const int64_t a = 131584 / (level + 1);
    // The height seen keeps the frame's proportions, and top and left hold the drawing's middle in
    // the middle of the frame: at a = 512 they are 0 and -1.
    const int64_t span = (a * 384) >> 9;
    const int64_t top = 192 - ((a * 384) >> 10);
    const int64_t left = 255 - (a >> 1);

    // Collected anew for each wipe frame, because the row loop below thins the list out as it
    // goes.
    WipeEdges.clear();
    for (int32_t line = 0; line < WipeOutline->LineCount; line++) {
        int32_t count = WipeOutline->GetSegmentCount(line);
        for (int32_t k = 0; k < count; k++) {
            TSngSegment edge = WipeOutline->GetSegment(line, k);
            // Far beyond any window; keeps the crossing arithmetic in range.
            const int32_t Limit = 1 << 24;
            edge.X1 = std::clamp(edge.X1, -Limit, Limit);
            edge.Y1 = std::clamp(edge.Y1, -Limit, Limit);
            edge.X2 = std::clamp(edge.X2, -Limit, Limit);
            edge.Y2 = std::clamp(edge.Y2, -Limit, Limit);
            WipeEdges.push_back(edge);
        }
    }

    struct TCrossing {
        int64_t X;
        int64_t Direction;
    };
    // The seventh place is kept for the crossing added at the right border.
    const int32_t MaxCrossings = 6;
    TCrossing crossings[MaxCrossings + 1];
    size_t edgeCount = WipeEdges.size();
    for (int32_t n = 0; n < height; n++) {
        // t is the row's height in units of the drawing, and crossings are computed back into
        // pixels.
        const int64_t t = n * span / 383 + top;
        int32_t found = 0;
        size_t kept = 0;
        for (size_t e = 0; e < edgeCount; e++) {
            const TSngSegment edge = WipeEdges[e];
            const int64_t y1 = edge.Y1;
            const int64_t y2 = edge.Y2;
            // Rows only go down: an edge wholly above this one is done with.
            if (y1 < t && y2 < t)
                continue;
            // Edges still needed are moved to the front. kept never passes e, so no unread edge is
            // overwritten.
            WipeEdges[kept++] = edge;
            // Level edges have no single crossing and would divide by zero. Edges that lie below
            // this row are kept but not yet counted.
            if ((t < y1 && t < y2) || y1 == y2 || found >= MaxCrossings)
                continue;
            const int64_t x1 = edge.X1;
            const int64_t x2 = edge.X2;
            const int64_t x = (((x2 - x1) * (t - y1) / (y2 - y1) + x1 - left) * 512) / a;
            const int64_t direction = y2 - y1;
            // Two edges that meet in this row give the same x. If one goes down and the other up,
            // the corner is a tip and both drop out; if they go the same way, the outline passes
            // through and counts once.
            if (found > 0 && crossings[found - 1].X == x) {
                if ((crossings[found - 1].Direction > 0) != (direction > 0))
                    found--;
                continue;
            }
            crossings[found++] = {x, direction};
        }
        edgeCount = kept;

        uint8_t* row = bits + size_t(n) * size_t(pitch);
        // A row that the outline does not touch lies outside the figure.
        if (found == 0) {
            std::memset(row, 0, size_t(width) * size_t(bytes));
            continue;
        }
        // Closes the row, so that what lies right of the last crossing is blackened as well.
        crossings[found++] = {511, 1};
        // Insertion sort by x; there are at most seven entries.
        for (int32_t i = 1; i < found; i++)
            for (int32_t j = i; j > 0 && crossings[j - 1].X > crossings[j].X; j--)
                std::swap(crossings[j - 1], crossings[j]);
        int64_t start = 0;
        for (int32_t i = 0; i < found; i++) {
            const int64_t end = crossings[i].X;
            // A stretch is black when the crossing at its right end runs downward. With crossings
            // at 100 down and 400 up, 0..100 and 400..511 are blackened and the figure between
            // them stays visible. The drawing's left edges therefore have to run downward.
            if (crossings[i].Direction > 0) {
                int64_t first = std::max<int64_t>(start, 0);
                int64_t last = std::min<int64_t>(end, width - 1);
                if (first <= last)
                    std::memset(row + size_t(first) * size_t(bytes), 0, size_t(last - first + 1) * size_t(bytes));
            }
            start = end;
        }
    }
    display->UnlockSurface(BackSurfaceId);
}

TMyPoint TGameObj::GetPolyLinePoint(int32_t line, int32_t index) const
{
    if (line < 0 || line >= int32_t(PolyLines.size()))
        return {0, 0};
    // The point is found through the line's own pointer, so it may be one that several lines
    // share.
    const TPolyLine& polyline = PolyLines[size_t(line)];
    if (index < 0 || index >= polyline.Count || !polyline.Points)
        return {0, 0};
    return polyline.Points[index];
}

void TGameObj::SetPolyLinePoint(int32_t line, int32_t index, int32_t x, int32_t y)
{
    if (line < 0 || line >= int32_t(PolyLines.size()))
        return;
    TPolyLine& polyline = PolyLines[size_t(line)];
    if (index < 0 || index >= polyline.Count || !polyline.Points)
        return;
    polyline.Points[index] = {x, y};
}

void TGameObj::ResetSprites()
{
    // Every cleared or released record is a copy of DefaultRecord, so this is what marks a slot as
    // free and keeps DrawSprites off it.
    DefaultRecord.DrawMode = FreeMode;

    Sprites[SentinelIndex] = DefaultRecord;
    // The sentinel has a behaviour and a type of its own, so hit scans can test it like any
    // record; FindHit reports a hit on it as none.
    Sprites[SentinelIndex].Behavior = &Sentinel;
    Sprites[SentinelIndex].Type = SentinelType;

    SerialCounter = 1001;

    for (int32_t i = 0; i < SentinelIndex; i++) {
        Sprites[i] = DefaultRecord;
        SlotGroup[i] = 0;
        SlotSerial[i] = i + 1;
        SlotUsed[i] = 0;
    }

    for (int32_t g = 0; g < GroupCount; g++) {
        // The stacks are left empty, so each group needs AllocGroup again before a sprite can be
        // created.
        FirstSlot[g] = LastRecord;
        FreeSlots[g].clear();
    }

    // Slot 0 is left out, since CreateSprite returns 0 for failure.
    NextSlot = 1;
}

void TGameObj::AllocGroup(int32_t group, int32_t count)
{
    if (!ValidGroup(group) || NextSlot > LastRecord)
        return;
    // Groups take their slots one after another, and DrawSprites goes by index, so a group
    // reserved later is drawn over those before it.
    FirstSlot[group] = NextSlot;
    // Departs: Past the last record nothing more is reserved, so no index is handed out twice.
    for (int32_t n = 0; n < count && NextSlot <= LastRecord; n++) {
        // Pushed in rising order and taken from the back: a first group of three holds 1, 2, 3 and
        // hands out 3 first.
        FreeSlots[group].push_back(NextSlot);
        NextSlot++;
    }
}

void TGameObj::SortGroupSlots(int32_t group)
{
    if (!ValidGroup(group))
        return;
    // Releases leave the stack in any order; sorted, it hands out the highest free slot first
    // again, as after AllocGroup.
    std::sort(FreeSlots[group].begin(), FreeSlots[group].end());
}

int32_t TGameObj::CreateSprite(const TSpriteData* source, int32_t group, int32_t x, int32_t y)
{
    if (!source || !ValidGroup(group) || FreeSlots[group].empty())
        return 0;
    // The stack's back is the slot used next, so one just released is the first to be used again
    // unless the group is sorted in between.
    int32_t i = FreeSlots[group].back();
    FreeSlots[group].pop_back();

    SlotGroup[i] = group;

    // The whole source record is copied; the position is all that the arguments replace.
    Sprites[i] = *source;
    Sprites[i].X = x;
    Sprites[i].Y = y;

    // Each creation gets a new serial, so a slot that was released and used again can be told from
    // the sprite it held before.
    SlotSerial[i] = SerialCounter;
    SerialCounter = WrapAdd(SerialCounter, 1);
    if (SerialCounter == 0)
        SerialCounter = 1;  // 0 means released
    SlotUsed[i] = 1;
    return i;
}

int32_t TGameObj::ReleaseSprite(int32_t index)
{
    if (index < 0 || index > LastRecord)
        return index;
    if (index != 0) {
        // Releasing a free slot again does nothing. Pushed twice, its index would be handed out to
        // two sprites at once.
        if (!SlotUsed[index])
            return index;
        // The stack had room for this index when it was handed out.
        FreeSlots[SlotGroup[index]].push_back(index);
        SlotUsed[index] = 0;
    }
    // Index 0 is reset as well but never joins a stack.
    Sprites[index] = DefaultRecord;
    SlotSerial[index] = 0;
    return index;
}

int32_t TGameObj::FreeCount(int32_t group) const
{
    return ValidGroup(group) ? int32_t(FreeSlots[group].size()) : 0;
}

void TGameObj::DrawRecord(const TSpriteData& sprite) const
{
    TDDrawObj* display = DDraw;
    // The surface to draw; PolyLineMode and TextMode use the same sum as the index of a line or a
    // text slot. The caller has made sure that there is a display.
    int32_t s = WrapAdd(sprite.Image, sprite.Frame);
    int32_t x = Pixels(sprite.X);
    int32_t y = Pixels(sprite.Y);
    uint8_t mode = sprite.DrawMode;

    switch (mode) {
    case FreeMode:
    case Hidden:
        return;
    // The plain draws unlock the back buffer first, because a blend may have left it locked; the
    // blending modes do without.
    case Shown:
        display->UnlockBack();
        display->Draw(s, x, y);
        return;
    case Opaque:
        display->UnlockBack();
        display->DrawOpaque(s, x, y);
        return;
    case Scaled:
        display->UnlockBack();
        display->DrawScaled(s, x, y, sprite.Param, sprite.Param);
        return;
    case Stretched:
        display->UnlockBack();
        display->DrawScaled(s, x, y, sprite.Work3, sprite.Work4);
        return;
    case Jittered:
        display->UnlockBack();
        display->DrawJitter(s, x, y, sprite.Param);
        return;
    case Blended:
        display->DrawAlpha(s, x, y, sprite.Param);
        return;
    case Additive:
        display->DrawAdd(s, x, y, sprite.Param);
        return;
    case ColorMasked:
        display->DrawColorMask(s, x, y, sprite.Param, uint16_t(sprite.Work2));
        return;
    case PolyLineMode:
        if (s >= 0 && s < int32_t(PolyLines.size()) && PolyLines[size_t(s)].Points) {
            display->UnlockBack();
            display->DrawPolyline(PolyLines[size_t(s)]);
        }
        return;
    case TextMode: {
        const std::string& text = SlotText(s);
        if (!text.empty()) {
            display->UnlockBack();
            // Centres the text on the record's position by counting 12 px a byte: ten bytes start
            // 60 px to the left.
            display->DrawTextStr(text, x - 6 * int32_t(text.size()), y - 8);
        }
        return;
    }
    case BoxMode: {
        // The box is the record's hit box, with Param as opacity and Work2 as colour. Edges at
        // -640 and 640 make it 10 px wide.
        TFrameRect rect;
        rect.X = Pixels(int64_t(sprite.X) + sprite.HitLeft);
        rect.Y = Pixels(int64_t(sprite.Y) + sprite.HitTop);
        rect.Width = Pixels(int64_t(sprite.HitRight) - sprite.HitLeft);
        rect.Height = Pixels(int64_t(sprite.HitBottom) - sprite.HitTop);
        display->UnlockBack();
        display->FillRectBlend(rect, sprite.Param, uint16_t(sprite.Work2));
        return;
    }
    default:
        // Any mode not listed flashes: added to the background while the phase bit is clear, drawn
        // plainly while it is set. NextMode flips the bit each frame.
        if (!(mode & FlashPhase)) {
            display->DrawAdd(s, x, y, FlashIntensity);
        } else {
            display->UnlockBack();
            display->Draw(s, x, y);
        }
        return;
    }
}

void TGameObj::DrawSprites()
{
    // Counted down before it is tested, so a FrameSkip of 3 leaves out two frames and draws the
    // third. The guard stops the count from wrapping round to positive.
    if (FrameSkip > INT32_MIN)
        FrameSkip--;
    bool drawn = FrameSkip <= 0 && DDraw;

    for (int32_t i = 1; i <= LastRecord; i++) {
        TSpriteData& sprite = Sprites[i];
        if (sprite.DrawMode == FreeMode)
            continue;
        if (drawn)
            DrawRecord(sprite);
        else if (sprite.DrawMode == Jittered && DDraw)
            DDraw->SkipJitter(WrapAdd(sprite.Image, sprite.Frame));
        // The record is drawn before it moves, so a new sprite first shows exactly where it was
        // created.
        sprite.DrawMode = NextMode(sprite.DrawMode);
        sprite.X = WrapAdd(sprite.X, sprite.VX);
        sprite.Y = WrapAdd(sprite.Y, sprite.VY);
        sprite.Age = WrapAdd(sprite.Age, 1);
    }

    // The last record may have been a blend that left the back buffer locked.
    if (drawn)
        DDraw->UnlockBack();
}

bool TGameObj::Hits(int32_t a, int32_t b) const
{
    // The types of a are matched against the mask of b, and a's behaviour then makes the exact
    // test, so swapping the two can change the answer.
    const TSpriteData& candidate = Sprites[a];
    if (!candidate.Behavior)
        return false;
    if (!(Sprites[b].HitMask & candidate.Type))
        return false;
    return candidate.Behavior->HitTest(a, b);
}

int32_t TGameObj::FindHit(int32_t start, int32_t target) const
{
    if (target < 0 || target > SentinelIndex)
        return -1;
    // Departs: The sentinel ends the scan even for a mask it does not match.
    for (int32_t a = std::max(start, 0); a <= SentinelIndex; a++) {
        if (Hits(a, target))
            return a < SentinelIndex ? a : -1;
    }
    return -1;
}

int32_t TGameObj::FindHitInRange(int32_t start, int32_t end, int32_t target) const
{
    if (target < 0 || target > SentinelIndex)
        return -1;
    // The end is exclusive and never reaches the sentinel.
    int32_t last = std::min(end, SentinelIndex);
    for (int32_t a = std::max(start, 0); a < last; a++) {
        if (Hits(a, target))
            return a;
    }
    return -1;
}

bool TGameObj::IsOffScreen(int32_t index) const
{
    if (index < 0 || index > SentinelIndex)
        return true;
    const TSpriteData& sprite = Sprites[index];
    // The size is that of Image alone, without Frame, so frames of other sizes do not change the
    // result. Without a display the size is 0 and the position decides.
    int32_t w = DDraw ? DDraw->SlotWidth(sprite.Image) : 0;
    int32_t h = DDraw ? DDraw->SlotHeight(sprite.Image) : 0;
    int64_t x = Pixels(sprite.X);
    int64_t y = Pixels(sprite.Y);
    int64_t hw = w >> 1;
    int64_t hh = h >> 1;

    // A picture 32 px wide is gone at x -16 on the left but only past x 528 on the right, because
    // the two comparisons treat the border differently.
    if (x - hw > FrameWidth || x + hw <= 0)
        return true;
    if (y - hh > FrameHeight || y + hh <= 0)
        return true;
    return false;
}

int32_t TGameObj::LoadImage(const std::string& name, const TImageLoadInfo* request)
{
    const TImageLoadInfo none = {0, 0, 0};
    const TImageLoadInfo& info = request ? *request : none;
    // The colour is part of the key, so one file tinted in two colours is loaded once for each. An
    // empty name is not looked up, and each such request makes a surface of its own.
    const std::string key = name + std::to_string(info.Color);
    if (!name.empty()) {
        auto found = ImageCache.find(key);
        if (found != ImageCache.end())
            return found->second;
    }
    const std::string path = name.empty() ? std::string() : "bmp\\" + name;
    const int32_t id = LoadSurfaces(path, info);
    ImageCache[key] = id;
    return id;
}

void TGameObj::ReleaseImages()
{
    if (DDraw)
        DDraw->ReleaseBitmaps();
    // Cleared along with the surfaces, or LoadImage would go on returning ids of pictures that are
    // gone.
    ImageCache.clear();
}

int32_t TGameObj::LoadSurfaces(const std::string& path, const TImageLoadInfo& request)
{
    // Returns the id of the first surface; further frames are added right after it, which is how
    // Frame can count on from Image.
    if (path.empty())
        return CreateBlankSurface(request);

    const std::string ext = LowerExtension(path);
    if (ext == ".sng") {
        // A drawing that cannot be read leaves its surface black.
        int32_t id = CreateBlankSurface(request);
        // A refused size made no surface: slot 0 belongs to another picture then.
        if (request.Count <= 0 || request.Color <= 0)
            return id;
        TSngDataBase drawing;
        TDeviceContext* dc = nullptr;
        if (drawing.LoadFromFile(path) && DDraw->GetDC(dc, id)) {
            drawing.Draw(*dc);
            DDraw->ReleaseDC(dc, id);
        }
        return id;
    }

    TBitmap bitmap;
    if (ext == ".jpg") {
        if (!LoadJpegFile(NativePath(path), bitmap))
            MakeFallback(bitmap);
        if (request.Color != 0) {
            // Darken steps three bytes per pixel, so the picture is brought to 24 bits first.
            bitmap.ConvertTo24();
            Darken(bitmap, uint32_t(request.Color));
        }
        return AddSurface(bitmap);
    }

    // No request can use more frames than there are slots.
    if (request.Flags == SeriesFlag) {
        // "star.bmp" with a Count of 3 loads star00.bmp, star01.bmp and star02.bmp; a file that is
        // missing still fills its place with the fallback.
        const size_t dot = path.size() - ext.size();
        const std::string base = path.substr(0, dot);
        const std::string suffix = path.substr(dot);
        const int32_t count = std::min(request.Count, SlotCapacity);
        int32_t first = 0;
        for (int32_t j = 0; j < count; j++) {
            LoadBitmapFile(base + "0" + std::to_string(j) + suffix, bitmap);
            const int32_t id = AddSurface(bitmap);
            if (j == 0)
                first = id;
        }
        return first;
    }

    LoadBitmapFile(path, bitmap);
    if (request.Color != 0) {
        bitmap.ConvertTo24();
        Tint(bitmap, uint32_t(request.Color));
    }
    const int32_t id = AddSurface(bitmap);

    TBitmap frame;
    // The turned and mirrored copies are made byte by byte, so the target needs the same size,
    // format and palette as the source.
    frame.SetSize(bitmap.Width(), bitmap.Height(), bitmap.PixelFormat());
    std::copy(std::begin(bitmap.Palette), std::end(bitmap.Palette), std::begin(frame.Palette));

    if (request.Flags & RotateFlag) {
        // The frames share a full circle, half of one or a quarter. With a Count of 16 the steps
        // are 22.5, 11.25 or 5.625 degrees.
        const uint8_t turn = request.Flags & 0x0f;
        const int32_t divisor = turn == 1 ? 2 : turn == 2 ? 4
                                                          : 1;
        const int32_t count = std::min(request.Count, SlotCapacity);
        // Starts at 1 because the unturned picture, added above, is frame 0.
        for (int32_t l = 1; l < count; l++) {
            const double angle = double(l) * double(TwoPi) / double(request.Count) / double(divisor);
            Rotate(bitmap, frame, angle);
            AddSurface(frame);
        }
    } else if (request.Flags & MirrorFlag) {
        Reverse(bitmap, frame, true, false);
        AddSurface(frame);
    }
    // Both of these can follow either branch above. With the mirror, flip and turn flags all set
    // the order is original, mirrored, upside down, turned by half.
    if (request.Flags & FlipFlag) {
        Reverse(bitmap, frame, false, true);
        AddSurface(frame);
    }
    if (request.Flags & TurnFlag) {
        Reverse(bitmap, frame, true, true);
        AddSurface(frame);
    }
    return id;
}

void TGameObj::LoadBitmapFile(const std::string& path, TBitmap& bitmap)
{
    // Files of every depth arrive at 24 bits per pixel.
    if (!bitmap.LoadFromFile(NativePath(path)))
        MakeFallback(bitmap);
}

int32_t TGameObj::CreateBlankSurface(const TImageLoadInfo& request)
{
    // Here Count is the width and Color the height. A size out of range returns 0, as does a
    // missing display.
    if (request.Count <= 0 || request.Color <= 0 || request.Count > MaxBlankSide || request.Color > MaxBlankSide)
        return 0;
    TBitmap bitmap;
    bitmap.SetSize(request.Count, request.Color, pf24bit);
    return AddSurface(bitmap);
}
