// The bitmap font: 16 columns of 12 x 16 cells, code c in cell (c % 16, c / 16). Letters come from a
// Debian font through FreeType, hinted for one-bit rendering so that their edges stay crisp when
// the game scales the screen up; the pictograms the menus rely on are drawn here. Every glyph gets
// a dark rim so that it reads on any background. Black is transparent.
#include "Bmpfile.h"
#include "Builders.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <strings.h>

namespace {

const int CellWidth = 12, CellHeight = 16, Columns = 16;
const int FontWidth = CellWidth * Columns, FontHeight = CellHeight * 16;

struct TColour {
    uint8_t R, G, B;
};

const TColour TextCore = {255, 255, 240};
const TColour TextRim = {40, 40, 60};

// One cell before colouring: 0 empty, else a tone index into the cell's palette.
struct TCell {
    uint8_t Tone[CellHeight][CellWidth] = {};
};

struct TPictogram {
    unsigned char Code;
    const char* Rows[CellHeight]; // '.' empty, '+' light, '#' base, '*' shade
    TColour Light, Base, Shade, Rim;
};

const TColour White = {255, 255, 240};
const TColour Crystal[4] = {{235, 255, 255}, {110, 225, 250}, {40, 150, 200}, {20, 70, 100}};
const TColour Gold[4] = {{255, 245, 160}, {255, 205, 70}, {245, 140, 30}, {80, 40, 20}};

const TColour Heart[4] = {{255, 205, 220}, {250, 105, 145}, {200, 50, 95}, {75, 20, 45}};

// The arrows share the text colours; the mirrored arrows are made from these.
const TPictogram Pictograms[] = {
    // A heart on the letters' height: one hit point of the HUD and the stat rows, and the menu
    // pointer; side by side the rims touch, so a row of them reads as a count.
    {'[',
     {"............", "............", "............", "..###..###..", ".#++#..####.", ".#+#######*.",
      ".#########*.", "..#######*..", "...#####*...", "....###*....", ".....#*.....", "............",
      "............", "............", "............", "............"},
     Heart[0], Heart[1], Heart[2], Heart[3]},
    // The route of a ranking row, "1]6": smaller than the arrows, so it reads as "to", not as a key.
    {']',
     {"............", "............", "............", "............", "............", ".......#....",
      ".......##...", "..########..", "..########..", ".......##...", ".......#....", "............",
      "............", "............", "............", "............"},
     White, White, White, TextRim},
    {'{',
     {"............", "............", "............", ".....#......", "....##......", "...###......",
      "..#########.", ".##########.", ".##########.", "..#########.", "...###......", "....##......",
      ".....#......", "............", "............", "............"},
     White, White, White, TextRim},
    {'}',
     {"............", ".....##.....", "....####....", "...######...", "..########..", ".##########.",
      "....####....", "....####....", "....####....", "....####....", "....####....", "....####....",
      "....####....", "....####....", "............", "............"},
     White, White, White, TextRim},
    {'_',
     {"............", "............", ".....+#.....", "....++##....", "...+++###...", "..++++####..",
      ".+++++#####.", ".+++++#####.", ".#####*****.", ".#####*****.", "..####****..", "...###***...",
      "....##**....", ".....#*.....", "............", "............"},
     Crystal[0], Crystal[1], Crystal[2], Crystal[3]},
    // The end mark of name entry: a return arrow.
    {'\\',
     {"............", "............", "........##..", "........##..", "........##..", "....#...##..",
      "...##...##..", "..###...##..", ".#########..", ".#########..", "..###.......", "...##.......",
      "....#.......", "............", "............", "............"},
     White, White, White, TextRim},
    // Player numbers: heavier and warmer than the font's digits.
    {0xB1,
     {"............", "............", ".....+++....", "....++++....", "...+++++....", "..++.+++....",
      ".....###....", ".....###....", ".....###....", ".....###....", ".....###....", ".....***....",
      "..********..", "..********..", "............", "............"},
     Gold[0], Gold[1], Gold[2], Gold[3]},
    {0xB2,
     {"............", "............", "...++++++...", "..++++++++..", ".+++....+++.", "........+++.",
      ".......###..", "......###...", ".....###....", "....###.....", "...###......", "..***.......",
      ".**********.", ".**********.", "............", "............"},
     Gold[0], Gold[1], Gold[2], Gold[3]},
};

TCell FromRows(const char* const rows[CellHeight], bool mirror, bool flip)
{
    TCell cell;
    for (int y = 0; y < CellHeight; y++) {
        for (int x = 0; x < CellWidth; x++) {
            const char c = rows[flip ? CellHeight - 1 - y : y][mirror ? CellWidth - 1 - x : x];
            cell.Tone[y][x] = c == '+' ? 1 : c == '#' ? 2 : c == '*' ? 3 : 0;
        }
    }
    return cell;
}

// The rim: every empty pixel touching a drawn one, diagonals included, inside the cell.
void Paint(TRgbImage& font, int code, const TCell& cell, const TColour palette[4])
{
    const int left = (code % Columns) * CellWidth, top = (code / Columns) * CellHeight;
    for (int y = 0; y < CellHeight; y++) {
        for (int x = 0; x < CellWidth; x++) {
            int tone = cell.Tone[y][x];
            if (tone == 0) {
                for (int dy = -1; dy <= 1 && tone == 0; dy++)
                    for (int dx = -1; dx <= 1 && tone == 0; dx++) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < CellWidth && ny < CellHeight && cell.Tone[ny][nx])
                            tone = 4;
                    }
            }
            if (tone == 0)
                continue;
            const TColour c = palette[tone - 1];
            uint8_t* p = font.At(left + x, top + y);
            p[0] = c.R;
            p[1] = c.G;
            p[2] = c.B;
        }
    }
}

std::string FindFace(const std::string& name, std::string& file, int& index)
{
    if (!FcInit())
        return "fontconfig cannot start";
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern)
        return "face '" + name + "' cannot be read as a fontconfig name";
    FcChar8* wanted = nullptr;
    std::string family;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &wanted) == FcResultMatch)
        family = reinterpret_cast<const char*>(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string error;
    FcChar8* found = nullptr;
    FcChar8* foundFamily = nullptr;
    // fontconfig always answers something; a stand-in face would change every glyph silently.
    if (!match || FcPatternGetString(match, FC_FILE, 0, &found) != FcResultMatch ||
        FcPatternGetString(match, FC_FAMILY, 0, &foundFamily) != FcResultMatch ||
        (!family.empty() && strcasecmp(family.c_str(), reinterpret_cast<const char*>(foundFamily)) != 0)) {
        error = "face '" + name + "' is not installed (fonts-dejavu-core has DejaVu Sans Mono)";
    } else {
        file = reinterpret_cast<const char*>(found);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
    }
    if (match)
        FcPatternDestroy(match);
    return error;
}

struct TGlyph {
    int Left = 0, Top = 0, Width = 0, Rows = 0, Advance = 0;
    std::vector<uint8_t> Bits; // one byte per pixel
};

bool IsPictogram(int code)
{
    for (const TPictogram& pictogram : Pictograms)
        if (pictogram.Code == code || (pictogram.Code == '{' && code == '|') || (pictogram.Code == '}' && code == '~'))
            return true;
    return false;
}

std::string LoadGlyphs(FT_Face face, int width, int height, std::vector<TGlyph>& glyphs)
{
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(width), static_cast<FT_UInt>(height)))
        return "the face cannot be set to " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    glyphs.assign(128, TGlyph());
    for (int code = 0x21; code < 0x7f; code++) {
        if (IsPictogram(code))
            continue;
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            return "the face has no glyph for '" + std::string(1, static_cast<char>(code)) + "'";
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        TGlyph& glyph = glyphs[code];
        glyph.Left = slot->bitmap_left;
        glyph.Top = slot->bitmap_top;
        glyph.Width = static_cast<int>(bitmap.width);
        glyph.Rows = static_cast<int>(bitmap.rows);
        glyph.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
        glyph.Bits.assign(static_cast<size_t>(glyph.Width) * glyph.Rows, 0);
        for (int y = 0; y < glyph.Rows; y++) {
            const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
            for (int x = 0; x < glyph.Width; x++) {
                const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                                        : row[x] >= 128;
                glyph.Bits[static_cast<size_t>(y) * glyph.Width + x] = on;
            }
        }
    }
    return std::string();
}

// The rim takes one pixel on every side, so letters get 10 x 14 pixels, on one shared baseline.
bool Fits(const std::vector<TGlyph>& glyphs, int& baseline)
{
    int above = 0, below = 0;
    for (const TGlyph& glyph : glyphs) {
        if (glyph.Bits.empty())
            continue;
        if (glyph.Width > CellWidth - 2)
            return false;
        above = std::max(above, glyph.Top);
        below = std::max(below, glyph.Rows - glyph.Top);
    }
    if (above + below > CellHeight - 2)
        return false;
    baseline = 1 + above + (CellHeight - 2 - above - below) / 2;
    return true;
}

} // namespace

// Options: face=NAME, a fontconfig name with '_' for blanks (DejaVu_Sans_Mono:bold).
std::string BuildFont(const TBuildContext& context, const TManifestEntry& entry)
{
    if ((entry.Width || entry.Height) && (entry.Width != FontWidth || entry.Height != FontHeight))
        return "the font is 192x256 pixels: 16 columns of 12 x 16 cells";
    std::string name = entry.Option("face", "DejaVu_Sans_Mono:bold");
    std::replace(name.begin(), name.end(), '_', ' ');
    std::string file;
    int index = 0;
    std::string error = FindFace(name, file, index);
    if (!error.empty())
        return error;

    FT_Library library;
    if (FT_Init_FreeType(&library))
        return "FreeType cannot start";
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), index, &face)) {
        FT_Done_FreeType(library);
        return "the face file " + file + " cannot be read";
    }
    // The largest size whose letters all fit the cell, made wider than tall up to the cell's
    // width, so that the fixed advance of 12 pixels does not leave wide gaps.
    std::vector<TGlyph> glyphs;
    int baseline = 0, height = 0;
    for (int h = CellHeight + 4; h >= 6 && height == 0 && error.empty(); h--) {
        error = LoadGlyphs(face, h, h, glyphs);
        if (error.empty() && Fits(glyphs, baseline))
            height = h;
    }
    int width = height;
    for (int w = height * 3 / 2; w > height && error.empty(); w--) {
        error = LoadGlyphs(face, w, height, glyphs);
        if (error.empty() && Fits(glyphs, baseline)) {
            width = w;
            break;
        }
    }
    if (error.empty() && height == 0)
        error = "no size of the face fits a 12 x 16 cell";
    if (error.empty())
        error = LoadGlyphs(face, width, height, glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!error.empty())
        return error;
    Fits(glyphs, baseline);

    TRgbImage font;
    font.Resize(FontWidth, FontHeight);
    const TColour textPalette[4] = {TextCore, TextCore, TextCore, TextRim};
    for (int code = 0x21; code < 0x7f; code++) {
        const TGlyph& glyph = glyphs[code];
        if (glyph.Bits.empty())
            continue;
        // Centred on the advance, as the face places it, but kept inside the rim.
        const int left = std::clamp((CellWidth - glyph.Advance) / 2 + glyph.Left, 1, CellWidth - 1 - glyph.Width);
        const int top = baseline - glyph.Top;
        TCell cell;
        for (int y = 0; y < glyph.Rows; y++)
            for (int x = 0; x < glyph.Width; x++)
                if (glyph.Bits[static_cast<size_t>(y) * glyph.Width + x])
                    cell.Tone[top + y][left + x] = 2;
        Paint(font, code, cell, textPalette);
    }
    for (const TPictogram& pictogram : Pictograms) {
        const TColour palette[4] = {pictogram.Light, pictogram.Base, pictogram.Shade, pictogram.Rim};
        Paint(font, pictogram.Code, FromRows(pictogram.Rows, false, false), palette);
        if (pictogram.Code == '{')
            Paint(font, '|', FromRows(pictogram.Rows, true, false), palette);
        if (pictogram.Code == '}')
            Paint(font, '~', FromRows(pictogram.Rows, false, true), palette);
    }
    return WriteBmp(context.OutPath, font);
}
