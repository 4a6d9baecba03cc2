/*
 * Turns a font description and a string of bytes into rendered glyph images placed along a
 * baseline. Creating a font resolves its face name through fontconfig, opens the file with
 * FreeType and builds an instance: that face at one size, angle and synthetic style. LayoutText
 * then decodes the bytes, fetches each glyph from the instance, rendering it on first use, and
 * adds up the advances. All of it lives in one cache without locks, so calls must not overlap
 * between threads. Faces, instances and glyphs stay until exit, which lets raw pointers to them be
 * kept, but the layout itself is overwritten by the next call.
 */
#include "platform/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Intmath.h"

namespace {

const int64_t DefaultHeight = 16;
// Far beyond any text the game draws; a larger size is a bad argument and would only make
// enormous glyph bitmaps.
const int64_t MaxPixelSize = 1024;
// The slant of a synthetic italic: x moves by this much of y (16.16), about 12 degrees.
const FT_Fixed ItalicShear = 0x3600;
// The key under which a size keeps the face's missing-glyph box.
const uint32_t NotdefKey = 0xFFFFFFFFu;
const double Pi = 3.14159265358979323846;

// The values index both EncodingNames and the cache's Decoders, so the names must keep this order
// and EncodingCount must stay last.
enum TEncoding { Cp1252,
    Cp932,
    Cp950,
    EncodingCount };
const char* const EncodingNames[EncodingCount] = {"CP1252", "CP932", "CP950"};

TEncoding EncodingOf(uint8_t charset)
{
    switch (charset) {
    case ShiftJisCharset:
        return Cp932;
    case ChineseBig5Charset:
        return Cp950;
    }
    return Cp1252;
}

// Match hands this to fontconfig as FC_LANG, to favour faces that cover the script of the
// character set.
const char* LanguageOf(uint8_t charset)
{
    switch (charset) {
    case ShiftJisCharset:
        return "ja";
    case ChineseBig5Charset:
        return "zh-tw";
    }
    return "de";
}

// The face a character set falls back to; empty lets its language choose.
const char* DefaultFamilyOf(uint8_t charset)
{
    switch (charset) {
    case ShiftJisCharset:
        return "IPAPGothic";
    case ChineseBig5Charset:
        return "";
    }
    return "DejaVu Sans";
}

// Windows face names and the installed faces that stand in for them.
struct TFaceMapping {
    const char* Cp932;  // the name as the game spells it
    const char* Utf8;
    const char* Family;
};
// Resolve takes the first row whose Cp932 equals the raw name byte for byte, or whose Utf8 equals
// the decoded name; Family then replaces the name before fontconfig sees it.
const TFaceMapping FaceMappings[] = {
    {"\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E",
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "IPAPGothic"},
    {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E",
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "IPAGothic"},
    {"Arial", "Arial", "Liberation Sans"},
};

// Rounds 26.6 to the nearest pixel by adding half of one: 95 gives 127 / 64 = 1, 96 gives 128 / 64
// = 2. Turned text has negative pen positions, where a plain division would truncate toward zero.
int64_t RoundPixels(int64_t value26) { return FloorDiv(value26 + 32, 64); }

// Folds ASCII letters alone, whatever the locale; bytes of multi-byte UTF-8 characters must match
// exactly. Comparing the lengths first keeps the loop inside both strings.
bool SameIgnoringCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Splits the code point into six-bit groups behind a lead byte that tells the length: U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | ((c >> 18) & 0x07));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Metrics of one opened face, read once by OpenFace and scaled for each size by Instance.
// UnitsPerEm and the sum of the cell heights are above zero, because Instance divides by them.
struct TFaceEntry {
    FT_Face Face = nullptr;
    int64_t UnitsPerEm = 0;
    int64_t CellAscent = 0;  // font units, both positive
    int64_t CellDescent = 0;
    int64_t AverageWidth = 0;
    int64_t UnderlinePosition = 0;  // y up, of the line's centre
    int64_t UnderlineThickness = 0;
    int64_t StrikeOutPosition = 0;  // y up, of the line's bottom
    int64_t StrikeOutSize = 0;
    bool Bold = false;
    bool Italic = false;
};

// The two flags tell Instance which styles the file already has and need not be imitated. A null
// Face means that nothing was found, and that answer is remembered too.
struct TResolved {
    TFaceEntry* Face = nullptr;
    bool RealBold = false;
    bool RealItalic = false;
};

// Image.Coverage points into Pixels, so a copied entry would still point at the first one's
// buffer. Missing means that the face has no such character; a space is not missing, it has an
// advance and no image.
struct TGlyphEntry {
    TGlyphImage Image;
    std::vector<uint8_t> Pixels;
    int64_t AdvanceX = 0;  // 26.6, y down
    int64_t AdvanceY = 0;
    int64_t Along = 0;  // 26.6 along the baseline
    bool Missing = false;
};

// Sizes are 26.6, the angle is reduced to 0..3599 and the weight to a yes or no, so weights 700
// and 900 share one instance.
struct TInstanceKey {
    TFaceEntry* Face;
    int64_t XSize;
    int64_t YSize;
    int32_t Escapement;
    bool Embolden;
    bool Shear;
    // A new field must go into both ties, or instances that differ in it alone would count as the
    // same key.
    bool operator<(const TInstanceKey& o) const
    {
        return std::tie(Face, XSize, YSize, Escapement, Embolden, Shear) <
               std::tie(o.Face, o.XSize, o.YSize, o.Escapement, o.Embolden, o.Shear);
    }
};

// The size object belongs to the face and goes with it. The ascent, descent and line measures are
// whole pixels, while Strength and the glyph advances stay in 26.6.
struct TInstance {
    TFaceEntry* Face = nullptr;
    FT_Size Size = nullptr;
    FT_Matrix Matrix = {0x10000, 0, 0, 0x10000};
    double Cos = 1;
    double Sin = 0;
    bool Embolden = false;
    FT_Pos Strength = 0;  // 26.6
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t UnderlineTop = 0;
    int32_t StrikeOutTop = 0;
    int32_t LineThickness = 1;
    // Anti-aliased, then monochrome; nodes stay put, so images may be pointed at.
    std::unordered_map<uint32_t, TGlyphEntry> Glyphs[2];
};

}  // namespace

// A handle that borrows its instances from the cache. Main is null when no face could be opened.
// The object outlives DeleteFont, so Live can still be read through an old pointer until Create
// hands the object out again.
class TFont {
public:
    TInstance* Main = nullptr;
    TInstance* Fallback = nullptr;
    TEncoding Encoding = Cp1252;
    bool Mono = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool Live = false;
};

namespace {

class TTextCache {
public:
    // Faces opened, sizes made and glyphs rendered so far.
    int64_t Misses = 0;

    TTextCache()
    {
        // With a null library OpenFace answers null for each path, so fonts are still made but lay
        // out as empty text.
        if (FT_Init_FreeType(&Library) != 0)
            Library = nullptr;
        // Naming the byte order keeps a byte order mark out of the output, and Decode copies the
        // four bytes straight into an integer. A converter that cannot be opened is kept as
        // iconv_t(-1).
        for (int i = 0; i < EncodingCount; i++)
            Decoders[i] = iconv_open("UTF-32LE", EncodingNames[i]);
    }
    ~TTextCache()
    {
        for (iconv_t decoder : Decoders) {
            if (decoder != iconv_t(-1))
                iconv_close(decoder);
        }
        // The library takes its faces and their sizes with it.
        if (Library)
            FT_Done_FreeType(Library);
    }

    TFont* Create(const TFontDesc& desc);
    void Delete(TFont* font);
    TFont* DefaultFont();
    // One '?' per byte that does not decode. Answers how many did not.
    size_t Decode(TEncoding encoding, const char* text, size_t length, std::vector<uint32_t>& out);
    const TGlyphEntry& Glyph(TInstance& instance, uint32_t codePoint, bool mono);

    std::vector<uint32_t> CodePoints;
    std::vector<TPlacedGlyph> Placed;
    TTextLayout Layout;

private:
    const TResolved& Resolve(const std::string& face, uint8_t charset, bool bold, bool italic);
    TResolved Match(const std::string& family, const char* language, bool bold, bool italic, bool exact);
    TFaceEntry* OpenFace(const char* path, int index);
    TInstance* Instance(TFaceEntry* face, const TFontDesc& desc, bool realBold, bool realItalic);

    FT_Library Library = nullptr;
    iconv_t Decoders[EncodingCount];
    std::map<std::pair<std::string, int>, std::unique_ptr<TFaceEntry>> Faces;
    std::unordered_map<std::string, TResolved> Lookups;
    std::map<TInstanceKey, std::unique_ptr<TInstance>> Instances;
    // Owns each TFont ever made; FreeFonts lists the deleted ones that Create may reuse.
    std::vector<std::unique_ptr<TFont>> Fonts;
    std::vector<TFont*> FreeFonts;
    TFont* Default = nullptr;
    const std::string NoFace;
    // Scratch for Resolve, kept as members so that their storage is reused. Key must stay
    // unchanged until Resolve stores its result under it.
    std::string Key;
    std::string Name;
    std::vector<uint32_t> NameCodes;
};

TTextCache& Cache()
{
    static TTextCache cache;
    return cache;
}

// Converts in rounds of at most 256 code points, as many as the buffer holds; a full buffer
// (E2BIG) just starts another round. Each other failure drops one byte, so the loop comes to an
// end.
size_t TTextCache::Decode(TEncoding encoding, const char* text, size_t length, std::vector<uint32_t>& out)
{
    out.clear();
    size_t bad = 0;
    iconv_t decoder = Decoders[encoding];
    if (decoder == iconv_t(-1)) {
        // Without the converter the bytes stand for themselves, which is right for ASCII.
        for (size_t i = 0; i < length; i++)
            out.push_back(uint8_t(text[i]));
        // Reported as no failure, so Resolve keeps these codes and does not try CP932.
        return 0;
    }
    // Clears what an earlier text may have left in the shared converter.
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    char buffer[1024];
    while (inLeft > 0) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        size_t result = iconv(decoder, &in, &inLeft, &to, &toLeft);
        // Saved at once, since growing the vector below may change errno.
        int error = errno;
        // What was converted before an error goes out first, so the '?' lands in its place: in
        // CP932 the bytes 41 82 give "A?" and one bad byte.
        for (const char* p = buffer; p + 4 <= to; p += 4) {
            uint32_t c;
            std::memcpy(&c, p, 4);
            out.push_back(c);
        }
        if (result == size_t(-1) && error != E2BIG) {
            // A byte that starts no character, or a character cut off by the end.
            out.push_back('?');
            bad++;
            // Skips a single byte, because the next one may start a valid character.
            in++;
            inLeft--;
            iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return bad;
}

// Opens each pair of path and index once, as a collection file holds several faces. Answers null
// if the file cannot be opened or has no outlines.
TFaceEntry* TTextCache::OpenFace(const char* path, int index)
{
    if (!Library)
        return nullptr;
    auto key = std::make_pair(std::string(path), index);
    auto found = Faces.find(key);
    if (found != Faces.end())
        return found->second.get();
    Misses++;
    // The slot is made before the file is opened, so a failure leaves a null entry and the same
    // file is not tried again.
    std::unique_ptr<TFaceEntry>& slot = Faces[key];
    FT_Face face = nullptr;
    if (FT_New_Face(Library, path, index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    slot = std::make_unique<TFaceEntry>();
    TFaceEntry& entry = *slot;
    entry.Face = face;
    entry.UnitsPerEm = face->units_per_EM;
    entry.Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    entry.Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Version 0xFFFF is how FreeType marks an absent OS/2 table. The Windows ascent and descent
    // are the ones GDI builds its cell from.
    if (os2 && os2->version != 0xFFFF && int64_t(os2->usWinAscent) + os2->usWinDescent > 0) {
        entry.CellAscent = os2->usWinAscent;
        entry.CellDescent = os2->usWinDescent;
    } else {
        entry.CellAscent = face->ascender;
        // FreeType gives the descender as negative below the baseline; the cell descent is kept
        // positive.
        entry.CellDescent = -int64_t(face->descender);
    }
    // Metrics that make no sense are replaced by a cell of one em, split 4 to 1: 1000 units give
    // 800 and 200.
    if (entry.CellAscent + entry.CellDescent <= 0 || entry.CellAscent < 0 || entry.CellDescent < 0) {
        entry.CellAscent = entry.UnitsPerEm * 4 / 5;
        entry.CellDescent = entry.UnitsPerEm - entry.CellAscent;
    }
    entry.AverageWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth
                                                                                 : entry.UnitsPerEm / 2;
    // A position of 0 counts as not given and puts the line a tenth of an em below the baseline.
    entry.UnderlinePosition = face->underline_position ? face->underline_position : -entry.UnitsPerEm / 10;
    entry.UnderlineThickness = face->underline_thickness > 0 ? face->underline_thickness : entry.UnitsPerEm / 20;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        entry.StrikeOutPosition = os2->yStrikeoutPosition;
        entry.StrikeOutSize = os2->yStrikeoutSize;
    } else {
        entry.StrikeOutPosition = entry.UnitsPerEm / 4;
        entry.StrikeOutSize = entry.UnderlineThickness;
    }
    return slot.get();
}

TResolved TTextCache::Match(const std::string& family, const char* language, bool bold, bool italic, bool exact)
{
    TResolved resolved;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return resolved;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (language[0])
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Must run before the match. It also adds the configured aliases to the pattern, and the exact
    // test below reads them back with their bindings.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool accepted = match != nullptr;
    if (match && exact) {
        // The name asked for, or a face the configuration binds as strongly in its place (the
        // metric-compatible ones); not one of the defaults appended for any unknown name.
        accepted = false;
        FcValue wanted;
        FcValueBinding binding;
        for (int i = 0; !accepted && FcPatternGetWithBinding(pattern, FC_FAMILY, i, &wanted, &binding) == FcResultMatch;
             i++) {
            if (wanted.type != FcTypeString || binding == FcValueBindingWeak)
                continue;
            FcChar8* got = nullptr;
            // A face may carry several family names, for instance in different languages, so each
            // is compared.
            for (int j = 0; !accepted && FcPatternGetString(match, FC_FAMILY, j, &got) == FcResultMatch; j++)
                accepted = FcStrCmpIgnoreCase(wanted.u.s, got) == 0;
        }
    }
    FcChar8* file = nullptr;
    int index = 0;
    // The path belongs to match, so the face has to be opened before match is destroyed.
    if (accepted && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        resolved.Face = OpenFace(reinterpret_cast<const char*>(file), index);
        // The file says what it is: fontconfig's own synthetic rules report a regular face
        // matched for bold as bold.
        resolved.RealBold = resolved.Face && resolved.Face->Bold;
        resolved.RealItalic = resolved.Face && resolved.Face->Italic;
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return resolved;
}

// Tries the named face, then the character set's default family, then whatever fontconfig offers.
// The outcome is stored even when it is null, so a name is searched for once per character set and
// style.
const TResolved& TTextCache::Resolve(const std::string& face, uint8_t charset, bool bold, bool italic)
{
    // The NUL and three bytes of fixed meaning after the name keep keys apart: the same name in
    // bold gets an entry of its own.
    Key.assign(face);
    Key += '\0';
    Key += char(charset);
    Key += char(bold ? 1 : 0);
    Key += char(italic ? 1 : 0);
    auto found = Lookups.find(Key);
    if (found != Lookups.end())
        return found->second;

    // The name as fontconfig knows it: in the character set's encoding, else as CP932.
    TEncoding encoding = EncodingOf(charset);
    if (Decode(encoding, face.data(), face.size(), NameCodes) != 0 && encoding != Cp932)
        Decode(Cp932, face.data(), face.size(), NameCodes);
    Name.clear();
    for (uint32_t c : NameCodes)
        AppendUtf8(Name, c);
    for (const TFaceMapping& mapping : FaceMappings) {
        // The raw bytes are compared as well, because a CP932 name can decode in another encoding
        // without an error and come out as different letters.
        if (face == mapping.Cp932 || SameIgnoringCase(Name, mapping.Utf8)) {
            Name = mapping.Family;
            break;
        }
    }

    const char* language = LanguageOf(charset);
    TResolved resolved;
    if (!Name.empty())
        resolved = Match(Name, language, bold, italic, true);
    if (!resolved.Face)
        resolved = Match(DefaultFamilyOf(charset), language, bold, italic, false);
    if (!resolved.Face)
        resolved = Match("", "", bold, italic, false);
    // References into an unordered_map survive later insertions, so Create may hold one result
    // while it resolves the fallback.
    return Lookups.emplace(Key, resolved).first->second;
}

// Works out the em size in 26.6 pixels from the description, then finds or makes the instance for
// it. A failure gives null and is not stored, so the next call tries again.
TInstance* TTextCache::Instance(TFaceEntry* face, const TFontDesc& desc, bool realBold, bool realItalic)
{
    if (!face)
        return nullptr;
    int64_t height = desc.Height == 0 ? DefaultHeight : desc.Height;
    height = std::max(-MaxPixelSize, std::min(MaxPixelSize, height));
    if (height == 0)
        height = DefaultHeight;
    const int64_t cell = face->CellAscent + face->CellDescent;
    // A positive height covers the whole cell: with 1000 units per em, a cell of 1200 and height
    // 24 the em is 1280, or 20 pixels. A height of -24 is the em itself, 1536.
    int64_t ySize = height > 0 ? (height * 64 * face->UnitsPerEm + cell / 2) / cell : -height * 64;
    ySize = std::max<int64_t>(64, std::min(MaxPixelSize * 64, ySize));
    int64_t xSize = ySize;
    if (desc.Width != 0) {
        int64_t width = std::min<int64_t>(MaxPixelSize, std::llabs(int64_t(desc.Width)));
        // Scales x so that the average character gets the width asked for: width 10, an average of
        // 500 and 1000 units per em give 1280, an em of 20 pixels.
        xSize = (width * 64 * face->UnitsPerEm + face->AverageWidth / 2) / face->AverageWidth;
        xSize = std::max<int64_t>(64, std::min(MaxPixelSize * 64, xSize));
    }
    // The remainder keeps its sign in C++, hence the second step: -900 becomes 2700 and shares the
    // instance of that angle.
    const int32_t escapement = int32_t(((int64_t(desc.Escapement) % 3600) + 3600) % 3600);
    const bool embolden = (desc.Weight == 0 ? 400 : desc.Weight) >= 600 && !realBold;
    const bool shear = desc.Italic && !realItalic;

    const TInstanceKey key = {face, xSize, ySize, escapement, embolden, shear};
    auto found = Instances.find(key);
    if (found != Instances.end())
        return found->second.get();
    FT_Size size = nullptr;
    if (FT_New_Size(face->Face, &size) != 0)
        return nullptr;
    // FT_Set_Char_Size changes the face's active size, so the new one has to be active first.
    FT_Activate_Size(size);
    // At 72 dpi a point is a pixel, so the 26.6 sizes are passed on as pixels.
    if (FT_Set_Char_Size(face->Face, FT_F26Dot6(xSize), FT_F26Dot6(ySize), 72, 72) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto instance = std::make_unique<TInstance>();
    TInstance& in = *instance;
    in.Face = face;
    in.Size = size;
    in.Embolden = embolden;
    // A 24th of the em but at least one pixel: an em of 20 pixels gets 64, one of 48 pixels gets
    // 128.
    in.Strength = FT_Pos(std::max<int64_t>(64, ySize / 24));
    const double angle = escapement * Pi / 1800.0;
    in.Cos = std::cos(angle);
    in.Sin = std::sin(angle);
    // Rotation after the slant, both in the face's y-up space.
    const double k = shear ? ItalicShear / 65536.0 : 0.0;
    // The product of rotation and slant. At angle 0 with a slant it is 1, 0.21, 0, 1; at 90
    // degrees without one it is 0, -1, 1, 0.
    in.Matrix.xx = FT_Fixed(std::lround(in.Cos * 65536.0));
    in.Matrix.xy = FT_Fixed(std::lround((in.Cos * k - in.Sin) * 65536.0));
    in.Matrix.yx = FT_Fixed(std::lround(in.Sin * 65536.0));
    in.Matrix.yy = FT_Fixed(std::lround((in.Sin * k + in.Cos) * 65536.0));

    // The ascent is the scaled cell ascent; a cell height given in pixels is kept exactly.
    const int64_t scale = 64 * face->UnitsPerEm;
    in.Ascent = int32_t((face->CellAscent * ySize + scale / 2) / scale);
    // Taking the rest of the height makes ascent and descent add up to it: in the example of
    // height 24, an ascent of 800 units gives 16 and leaves 8.
    in.Descent = height > 0 ? int32_t(std::max<int64_t>(0, height - in.Ascent))
                            : int32_t((face->CellDescent * ySize + scale / 2) / scale);
    in.LineThickness = int32_t(std::max<int64_t>(1, (face->UnderlineThickness * ySize + scale / 2) / scale));
    // The font has y up and gives the centre; the sign is turned for y down, and half the
    // thickness is taken off to reach the top edge.
    in.UnderlineTop = int32_t(FloorDiv(-face->UnderlinePosition * ySize + scale / 2, scale)) - in.LineThickness / 2;
    in.StrikeOutTop = -int32_t(FloorDiv((face->StrikeOutPosition + face->StrikeOutSize) * ySize + scale / 2, scale));
    TInstance* raw = instance.get();
    Misses++;
    Instances.emplace(key, std::move(instance));
    return raw;
}

// Renders a glyph on first use. The entry is stored before the work starts, so a glyph that fails
// to load or render is not tried again and simply has no image.
const TGlyphEntry& TTextCache::Glyph(TInstance& instance, uint32_t codePoint, bool mono)
{
    // The two modes are hinted differently, so both the pixels and the advances may differ.
    std::unordered_map<uint32_t, TGlyphEntry>& glyphs = instance.Glyphs[mono ? 1 : 0];
    auto found = glyphs.find(codePoint);
    if (found != glyphs.end())
        return found->second;
    Misses++;
    TGlyphEntry& entry = glyphs[codePoint];
    FT_Face face = instance.Face->Face;
    const FT_UInt index = codePoint == NotdefKey ? 0 : FT_Get_Char_Index(face, codePoint);
    if (index == 0 && codePoint != NotdefKey) {
        entry.Missing = true;
        return entry;
    }
    // Instances of one face share its FT_Face, so size and transform must be set before each load;
    // either may be left over from another instance.
    FT_Activate_Size(instance.Size);
    FT_Set_Transform(face, &instance.Matrix, nullptr);
    // Outlines only: embedded bitmaps could neither turn nor embolden.
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0)
        return entry;
    FT_GlyphSlot slot = face->glyph;
    // The transform has already turned the advance; y changes sign here because the layout has y
    // down.
    int64_t advanceX = slot->advance.x, advanceY = -int64_t(slot->advance.y);
    if (instance.Embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_EmboldenXY(&slot->outline, instance.Strength, instance.Strength);
        // The outline grew by Strength, so the pen moves that much further along the turned
        // baseline, or bold letters would crowd together.
        advanceX += std::lround(instance.Strength * instance.Cos);
        advanceY -= std::lround(instance.Strength * instance.Sin);
    }
    entry.AdvanceX = advanceX;
    entry.AdvanceY = advanceY;
    // Projects the advance onto the baseline: at 90 degrees an advance of (0, -640) gives 640, ten
    // pixels of travel.
    entry.Along = std::llround(advanceX * instance.Cos - advanceY * instance.Sin);
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return entry;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The advances are already stored, so a blank glyph such as a space still moves the pen.
    if (bitmap.pitch < 0 || !bitmap.buffer || bitmap.width == 0 || bitmap.rows == 0)
        return entry;
    const bool bits = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!bits && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return entry;
    const uint32_t levels = bits ? 2 : std::max<uint32_t>(2, bitmap.num_grays);
    entry.Pixels.resize(size_t(bitmap.width) * bitmap.rows);
    for (uint32_t row = 0; row < bitmap.rows; row++) {
        // FreeType may pad its rows, hence the pitch; the copy is packed without gaps.
        const uint8_t* from = bitmap.buffer + size_t(row) * size_t(bitmap.pitch);
        uint8_t* to = entry.Pixels.data() + size_t(row) * bitmap.width;
        for (uint32_t column = 0; column < bitmap.width; column++) {
            // Eight pixels share a byte, the leftmost in the highest bit: column 10 is bit 0x20 of
            // byte 1.
            if (bits)
                to[column] = (from[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            else
                to[column] = uint8_t(from[column] * 255u / (levels - 1));
        }
    }
    entry.Image.Left = slot->bitmap_left;
    entry.Image.Top = slot->bitmap_top;
    entry.Image.Width = int32_t(bitmap.width);
    entry.Image.Rows = int32_t(bitmap.rows);
    // Pixels must not be resized after this, as the image points into it.
    entry.Image.Coverage = entry.Pixels.data();
    return entry;
}

// Gives a handle even when no face could be opened. The fallback instance has the same size and
// style as the main one, so its glyphs fit into the same line.
TFont* TTextCache::Create(const TFontDesc& desc)
{
    TFont* font;
    // A reused object still holds the values of its last font, so each field has to be assigned
    // below.
    if (!FreeFonts.empty()) {
        font = FreeFonts.back();
        FreeFonts.pop_back();
    } else {
        Fonts.push_back(std::make_unique<TFont>());
        font = Fonts.back().get();
    }
    // Must agree with the threshold in Instance, which decides on synthetic bold.
    const bool bold = (desc.Weight == 0 ? 400 : desc.Weight) >= 600;
    // A face name ends at its first NUL, as in the fixed-size field it comes from.
    const size_t end = desc.Face.find('\0');
    const TResolved& chosen = end == std::string::npos
                                  ? Resolve(desc.Face, desc.CharSet, bold, desc.Italic != 0)
                                  : Resolve(desc.Face.substr(0, end), desc.CharSet, bold, desc.Italic != 0);
    font->Main = Instance(chosen.Face, desc, chosen.RealBold, chosen.RealItalic);
    const TResolved& fallback = Resolve(NoFace, desc.CharSet, bold, desc.Italic != 0);
    font->Fallback = Instance(fallback.Face, desc, fallback.RealBold, fallback.RealItalic);
    if (!font->Main)
        font->Main = font->Fallback;
    font->Encoding = EncodingOf(desc.CharSet);
    font->Mono = desc.Quality == NonAntialiasedQuality;
    font->Underline = desc.Underline != 0;
    font->StrikeOut = desc.StrikeOut != 0;
    font->Live = true;
    return font;
}

// Ignores null, the default font and a font already deleted; a second delete would otherwise list
// the object twice and hand it to two owners.
void TTextCache::Delete(TFont* font)
{
    if (!font || !font->Live || font == Default)
        return;
    font->Live = false;
    FreeFonts.push_back(font);
}

TFont* TTextCache::DefaultFont()
{
    if (!Default)
        Default = Create(TFontDesc());
    return Default;
}

}  // namespace

TFont* CreateFont(const TFontDesc& desc) { return Cache().Create(desc); }

void DeleteFont(TFont* font) { Cache().Delete(font); }

int64_t FontCacheMisses() { return Cache().Misses; }

// Lays the text out for its side effect alone: the font is released, but its instances and glyphs
// stay in the cache. This also replaces the layout returned by an earlier LayoutText.
void PrepareFont(const TFontDesc& desc, const char* text, int32_t length, bool mono)
{
    TFont* font = CreateFont(desc);
    LayoutText(font, text, length, mono);
    DeleteFont(font);
}

const TTextLayout& LayoutText(const TFont* font, const char* text, int32_t length, bool mono)
{
    TTextCache& cache = Cache();
    // A font deleted while still selected draws as the default one.
    if (!font || !font->Live)
        font = cache.DefaultFont();
    TTextLayout& layout = cache.Layout;
    // Cleared before the early return, so missing text or a missing face gives a layout with no
    // glyphs.
    layout = TTextLayout();
    cache.Placed.clear();
    TInstance* main = font->Main;
    if (!main || !text || length <= 0)
        return layout;
    mono = mono || font->Mono;
    cache.Decode(font->Encoding, text, size_t(length), cache.CodePoints);
    int64_t penX = 0, penY = 0, along = 0;
    for (uint32_t c : cache.CodePoints) {
        const TGlyphEntry* glyph = &cache.Glyph(*main, c, mono);
        // Tries the main face, then the fallback, then the main face's missing-glyph box, whose
        // entry is never marked Missing.
        if (glyph->Missing && font->Fallback && font->Fallback != main)
            glyph = &cache.Glyph(*font->Fallback, c, mono);
        if (glyph->Missing)
            glyph = &cache.Glyph(*main, NotdefKey, mono);
        if (glyph->Image.Width > 0 && glyph->Image.Rows > 0) {
            // The pen stays in 26.6 and is rounded per glyph, so errors do not add up: advances of
            // 10.5 pixels place glyphs at 0, 11 and 21.
            cache.Placed.push_back(
                {&glyph->Image, RoundPixels(penX) + glyph->Image.Left, RoundPixels(penY) - glyph->Image.Top});
        }
        penX += glyph->AdvanceX;
        penY += glyph->AdvanceY;
        along += glyph->Along;
    }
    layout.DirectionX = main->Cos;
    layout.DirectionY = -main->Sin;
    layout.Advance = along / 64.0;
    layout.Ascent = main->Ascent;
    layout.Descent = main->Descent;
    layout.Mono = mono;
    layout.Underline = font->Underline;
    layout.StrikeOut = font->StrikeOut;
    layout.UnderlineTop = main->UnderlineTop;
    layout.StrikeOutTop = main->StrikeOutTop;
    layout.LineThickness = main->LineThickness;
    // Taken after the last push_back, since growth can move the array.
    layout.Glyphs = cache.Placed.data();
    layout.Count = int32_t(cache.Placed.size());
    return layout;
}
