// Fonts as the game makes them with CreateFont: a face found by name through fontconfig, sized
// and styled as GDI would, and the text of its character set laid out in glyphs that FreeType
// renders. Faces, sizes and glyphs live in one cache for the whole run, so making a font for
// every line of text costs little.
#pragma once
#include <cstdint>
#include <string>

enum : uint8_t {
    AnsiCharset = 0,
    DefaultCharset = 1,
    ShiftJisCharset = 128,
    ChineseBig5Charset = 136,
};

enum : uint8_t {
    NonAntialiasedQuality = 3,
};

struct TFontDesc {            // the arguments of a GDI CreateFont call
    int32_t Height = 0;       // > 0: cell height (ascent + descent) in px; < 0: character (em) height; 0: 16
    int32_t Width = 0;        // 0: the face's own aspect; else average glyph width in px (scale x)
    int32_t Escapement = 0;   // baseline angle, tenths of a degree, counter-clockwise
    int32_t Orientation = 0;  // ignored (as GDI does in its compatible mode)
    int32_t Weight = 400;     // 0 = 400; 700 bold; 900 black
    uint8_t Italic = 0, Underline = 0, StrikeOut = 0;
    uint8_t CharSet = 1;  // 0 ANSI, 1 DEFAULT, 128 SHIFTJIS, 136 CHINESEBIG5, others
    uint8_t OutPrecision = 0, ClipPrecision = 0;
    uint8_t Quality = 0;  // 3 = non-antialiased
    uint8_t PitchAndFamily = 0;
    std::string Face;  // face name as bytes in the character set's encoding (may be CP932)
};

class TFont;                               // opaque
TFont* CreateFont(const TFontDesc& desc);  // never null: an unknown face falls back
void DeleteFont(TFont* font);              // null is fine

// A rendered glyph: one coverage byte per pixel (0 or 255 when monochrome), kept by the cache.
struct TGlyphImage {
    int32_t Left = 0;  // from the pen position to the first column
    int32_t Top = 0;   // from the pen position up to the first row
    int32_t Width = 0;
    int32_t Rows = 0;
    const uint8_t* Coverage = nullptr;
};

struct TPlacedGlyph {
    const TGlyphImage* Image;
    int64_t X;  // the first column and row, in pixels from the start of the baseline
    int64_t Y;
};

// A line of text laid out along its baseline, in pixels with y down, from the baseline's start.
struct TTextLayout {
    double DirectionX = 1;  // the baseline's direction
    double DirectionY = 0;
    double Advance = 0;  // pen travel along the baseline
    int32_t Ascent = 0;  // the cell above and below the baseline
    int32_t Descent = 0;
    bool Mono = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t UnderlineTop = 0;  // below the baseline
    int32_t StrikeOutTop = 0;  // below the baseline (negative: above)
    int32_t LineThickness = 1;
    const TPlacedGlyph* Glyphs = nullptr;
    int32_t Count = 0;
};

// Makes the face and size of desc and the glyphs of text ready in the cache, so that the first
// line drawn with them costs no more than the next one.
void PrepareFont(const TFontDesc& desc, const char* text, int32_t length, bool mono);
// How often the cache has opened a face, made a size or rendered a glyph: what PrepareFont saves.
int64_t FontCacheMisses();

// Decodes text by the font's character set and lays it out; null takes the default font. With
// mono set (or a non-antialiased font) glyphs are monochrome. Valid until the next call.
const TTextLayout& LayoutText(const TFont* font, const char* text, int32_t length, bool mono);
