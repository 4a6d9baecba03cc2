/*
 * Compiles a text of vertices and lines into the binary form of a vector drawing. CompileSng
 * collects both kinds of record in one pass, checks the indices once the whole text has been read,
 * and fills bytes last, so a failed compile leaves them untouched. Numbers are written byte by
 * byte, low byte first, whatever the machine's own order. BuildSng hands the compiler to
 * BuildFromSource as a callback.
 */
#include "Sng.h"

#include "Builders.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The game holds at most this many indices per line.
const size_t MaxIndices = 51;

// Indices stay wide until they are checked against the vertex count, and TextLine is kept so that
// this late check can name the line.
struct TSngLine {
    unsigned Width = 0;
    uint32_t Color = 0;
    bool Straight = false;
    std::vector<unsigned long> Indices;
    int TextLine = 0;
};

bool ReadFloat(const std::string& word, float& value)
{
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    // The whole word must be a number: '1.5x' stops before the end, and nan, inf or an overflow is
    // not finite.
    return !word.empty() && *end == '\0' && std::isfinite(value);
}

// Decimal, or hexadecimal after 0x: a leading 0 is no octal here.
bool ReadUnsigned(const std::string& word, unsigned long& value)
{
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* digits = word.c_str() + (hex ? 2 : 0);
    // strtoul would take a sign, and turn -1 into a huge value.
    if (*digits == '\0' || std::strchr("+- ", *digits))
        return false;
    char* end = nullptr;
    // Cleared first, since strtoul sets errno on overflow but does not reset it on success.
    errno = 0;
    value = std::strtoul(digits, &end, hex ? 16 : 10);
    return *end == '\0' && errno == 0;
}

void PutU32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

void PutFloat(std::string& bytes, float value)
{
    // 1.0 has the bits 0x3F800000 and is written as 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(bytes, bits);
}

} // namespace

std::string CompileSng(const std::string& text, const std::string& name, std::string& bytes)
{
    std::vector<float> coordinates;
    std::vector<TSngLine> lines;
    std::istringstream in(text);
    std::string textLine;
    for (int number = 1; std::getline(in, textLine); number++) {
        const std::string where = name + ":" + std::to_string(number) + ": ";
        std::istringstream words(textLine.substr(0, textLine.find('#')));
        std::string keyword;
        if (!(words >> keyword))
            continue;
        if (keyword == "vertex") {
            std::string x, y, rest;
            float fx, fy;
            // A third word makes the second test true, so surplus text is refused.
            if (!(words >> x >> y) || words >> rest || !ReadFloat(x, fx) || !ReadFloat(y, fy))
                return where + "a vertex is 'vertex X Y'";
            coordinates.push_back(fx);
            coordinates.push_back(fy);
        } else if (keyword == "line") {
            std::string width, color, style, index;
            if (!(words >> width >> color >> style))
                return where + "a line is 'line WIDTH COLOR curve|straight INDEX...'";
            TSngLine line;
            line.TextLine = number;
            unsigned long value;
            if (!ReadUnsigned(width, value) || value < 1 || value > 255)
                return where + "width '" + width + "' is not 1..255";
            line.Width = static_cast<unsigned>(value);
            // A colour of 24 bits leaves the top byte free for the style written below.
            if (!ReadUnsigned(color, value) || value > 0xFFFFFF)
                return where + "colour '" + color + "' is not a COLORREF 0xBBGGRR";
            line.Color = static_cast<uint32_t>(value);
            if (style != "curve" && style != "straight")
                return where + "style '" + style + "' is neither curve nor straight";
            line.Straight = style == "straight";
            while (words >> index) {
                if (!ReadUnsigned(index, value))
                    return where + "index '" + index + "' is not a number";
                line.Indices.push_back(value);
            }
            if (line.Indices.size() < 2 || line.Indices.size() > MaxIndices)
                return where + "a line goes through 2 to " + std::to_string(MaxIndices) + " points, not " +
                       std::to_string(line.Indices.size());
            lines.push_back(line);
        } else {
            return where + "unknown keyword '" + keyword + "'";
        }
    }

    // Vertices may follow the lines that use them: indices are checked against the whole list.
    const size_t vertexCount = coordinates.size() / 2;
    // 65536 vertices are still allowed: the last has index 65535.
    if (vertexCount > 0x10000)
        return name + ": " + std::to_string(vertexCount) + " vertices, more than 16-bit indices reach";
    for (const TSngLine& line : lines)
        for (unsigned long index : line.Indices)
            if (index >= vertexCount)
                return name + ":" + std::to_string(line.TextLine) + ": index " + std::to_string(index) +
                       " is beyond the " + std::to_string(vertexCount) + " vertices";

    // The length is given because the text holds zero bytes; without it the assignment would stop
    // after 'SNG'.
    bytes.assign("SNG\0\0\0\0\0", 8);
    PutU32(bytes, static_cast<uint32_t>(vertexCount));
    PutU32(bytes, static_cast<uint32_t>(lines.size()));
    for (float coordinate : coordinates)
        PutFloat(bytes, coordinate);
    for (const TSngLine& line : lines) {
        bytes += static_cast<char>(line.Width);
        // The top byte is 1 for straight and 0 for curve: colour 0x0000FF, straight, is written as
        // FF 00 00 01.
        PutU32(bytes, line.Color | (line.Straight ? 1u : 0u) << 24);
        // At most MaxIndices, so the count fits a byte.
        bytes += static_cast<char>(line.Indices.size());
        for (unsigned long index : line.Indices) {
            bytes += static_cast<char>(index & 0xFF);
            bytes += static_cast<char>(index >> 8 & 0xFF);
        }
    }
    return "";
}

std::string BuildSng(const TBuildContext& context, const TManifestEntry& entry)
{
    return BuildFromSource(context, entry, CompileSng);
}
