/*
 * Turns UTF-8 source text into one of three legacy code pages and reports problems by line and
 * column. BuildText picks the code page from the manifest entry, then hands BuildFromSource a
 * callback that runs ConvertText on the source. ConvertText goes over the text twice: first to
 * prove it is well-formed UTF-8, then to convert it through iconv. The second pass relies on the
 * first, because it measures characters with Utf8Length and would not advance on a malformed one.
 */
#include "Textdata.h"

#include "Builders.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& start)
{
    return text.size() >= start.size() && strncasecmp(text.c_str(), start.c_str(), start.size()) == 0;
}

// Length of the well-formed UTF-8 sequence at at, 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF included).
size_t Utf8Length(const std::string& text, size_t at, uint32_t& code)
{
    // at must lie inside text. code may be changed even when the answer is 0, so use it only after
    // a nonzero length. Example: C3 A4 gives first & 0x1F = 3, then 3 << 6 | 0x24 = 0xE4, length
    // 2.
    const unsigned char first = static_cast<unsigned char>(text[at]);
    size_t length;
    uint32_t least;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = first & 0x07;
    } else {
        // A stray continuation byte (0x80 to 0xBF) or a lead byte of 0xF8 and above.
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; i++) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    // least is the smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string Where(const std::string& name, int line, int column)
{
    return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string CodeText(uint32_t code)
{
    char text[16];
    // Pads to at least four digits, so 0xE4 becomes U+00E4 while 0x1F600 keeps its five.
    std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
    return text;
}

} // namespace

std::string TextEncoding(const TManifestEntry& entry)
{
    // An explicit option is returned unchecked; ConvertText is what refuses an unknown name.
    const std::string given = entry.Option("encoding");
    if (!given.empty())
        return given;
    // The folder is compared without a leading "res/", so res/data/German/x and data/german/x both
    // give CP1252.
    std::string output = entry.Output;
    if (output.compare(0, 4, "res/") == 0)
        output = output.substr(4);
    if (StartsWithNoCase(output, "data/German/"))
        return "CP1252";
    if (StartsWithNoCase(output, "data/Chinese/"))
        return "CP950";
    return "CP932";
}

std::string ConvertText(const std::string& utf8, const std::string& encoding, const std::string& name,
                        std::string& converted)
{
    // converted is left untouched on this return, but is emptied before the later ones.
    if (encoding != "CP932" && encoding != "CP1252" && encoding != "CP950")
        return name + ": encoding '" + encoding + "' is none of CP932, CP1252, CP950";
    converted.clear();

    // Checked here rather than left to iconv, so that a broken byte is told apart from a
    // character the encoding lacks.
    size_t start = 0;
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3; // an editor's byte order mark is no text of the game
    int line = 1, column = 1;
    for (size_t at = start; at < utf8.size();) {
        uint32_t code;
        const size_t length = Utf8Length(utf8, at, code);
        if (length == 0) {
            char byte[8];
            std::snprintf(byte, sizeof(byte), "0x%02X", static_cast<unsigned char>(utf8[at]));
            return Where(name, line, column) + "byte " + byte + " is not UTF-8";
        }
        at += length;
        column++;
        if (code == '\n')
            line++, column = 1;
    }

    // Opened after the UTF-8 check, so the early returns above have no descriptor to close.
    iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return name + ": iconv cannot convert UTF-8 to " + encoding;
    std::string error;
    line = 1;
    // Line by line, so that iconv's stopping point gives the line and column.
    for (size_t begin = start; begin < utf8.size() && error.empty(); line++) {
        size_t end = utf8.find('\n', begin);
        // The line keeps its '\n'. Cutting there cannot split a character, since the later bytes
        // of a UTF-8 sequence are all 0x80 or above.
        end = end == std::string::npos ? utf8.size() : end + 1;
        std::string in = utf8.substr(begin, end - begin);
        char* inPtr = &in[0];
        size_t inLeft = in.size();
        while (inLeft > 0) {
            char buffer[1024];
            char* outPtr = buffer;
            size_t outLeft = sizeof(buffer);
            const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
            converted.append(buffer, static_cast<size_t>(outPtr - buffer));
            // E2BIG only means that buffer is full: iconv has moved inPtr and inLeft on, so the
            // next round resumes there. Any other failure leaves inPtr at the character that could
            // not be converted.
            if (result != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            const size_t offset = static_cast<size_t>(inPtr - &in[0]);
            int character = 1;
            uint32_t code = 0;
            // Turns iconv's byte offset into a character column by stepping over whole characters.
            // With an offset of 3 after "aä" (1 + 2 bytes), character ends at 3.
            for (size_t at = 0; at < offset; character++)
                at += Utf8Length(in, at, code);
            const size_t length = Utf8Length(in, offset, code);
            error = Where(name, line, character) + CodeText(code) + " '" + in.substr(offset, length) +
                    "' cannot be written in " + encoding;
            break;
        }
        begin = end;
    }
    iconv_close(cd);
    // On an error, converted still holds the text that came before the failing character.
    return error;
}

std::string BuildText(const TBuildContext& context, const TManifestEntry& entry)
{
    const std::string encoding = TextEncoding(entry);
    return BuildFromSource(context, entry, [&](const std::string& text, const std::string& path, std::string& out) {
        return ConvertText(text, encoding, path, out);
    });
}
