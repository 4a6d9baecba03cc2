#include "shell/Readdata.h"

#include "platform/Path.h"
#include "shell/Globals.h"
#include "shell/Loadfile.h"
#include "world/Gameobj.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace {

// Timetables and scripts are tens of kilobytes; a bound keeps a stray file from turning into
// millions of tokens.
const size_t MaxDataFileSize = 4 * 1024 * 1024;
// Exponents are only counted this far: beyond it every value is out of range or zero anyway.
const int64_t ExponentLimit = 100000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void TokenizeLine(const char* line, size_t length, int32_t language, std::vector<std::string>& tokens)
{
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < length; i++) {
        char c = line[i];
        if (TGameObj::IsLeadByteOf(language, static_cast<uint8_t>(c))) {
            cur += c;
            if (i + 1 < length)
                cur += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            tokens.push_back(cur);
            cur.clear();
        } else if (c != ' ' || quoted) {
            cur += c;
        }
    }
    tokens.push_back(cur);
}

}  // namespace

bool TextToNumber(const std::string& text, double& value)
{
    value = 0;
    const char* s = text.c_str();
    size_t end = text.size();
    size_t p = 0;
    while (p < end && IsBlank(s[p]))
        p++;
    while (end > p && IsBlank(s[end - 1]))
        end--;

    bool negative = false;
    if (p < end && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        p++;
    }
    // from_chars takes no '+', so it is given the text from here on.
    size_t start = p;

    // Where the first significant digit stands relative to the decimal point tells, for a value
    // out of range, whether it is too large or too small.
    int64_t intDigits = 0;
    int64_t leadingZeros = 0;
    bool significant = false;
    size_t digits = 0;
    while (p < end && IsDigit(s[p])) {
        if (s[p] != '0')
            significant = true;
        if (significant)
            intDigits++;
        digits++;
        p++;
    }
    if (p < end && s[p] == '.') {
        p++;
        while (p < end && IsDigit(s[p])) {
            if (s[p] != '0')
                significant = true;
            else if (!significant)
                leadingZeros++;
            digits++;
            p++;
        }
    }
    if (digits == 0)
        return false;

    int64_t exponent = 0;
    if (p < end && (s[p] == 'e' || s[p] == 'E')) {
        p++;
        bool negativeExponent = false;
        if (p < end && (s[p] == '+' || s[p] == '-')) {
            negativeExponent = s[p] == '-';
            p++;
        }
        if (p >= end || !IsDigit(s[p]))
            return false;
        while (p < end && IsDigit(s[p])) {
            if (exponent < ExponentLimit)
                exponent = exponent * 10 + (s[p] - '0');
            p++;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return false;

    double magnitude = 0;
    std::from_chars_result r = std::from_chars(s + start, s + end, magnitude, std::chars_format::general);
    if (r.ptr != s + end)
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        int64_t order = intDigits > 0 ? intDigits + exponent : exponent - leadingZeros;
        if (order > 0)
            return false;
        magnitude = 0;  // too small for a double: as good as zero
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

TReadData::TReadData() {}

TReadData::~TReadData() {}

bool TReadData::Load(const std::string& fileName)
{
    std::string bytes;
    if (!LoadWholeFile(NativePath(fileName), MaxDataFileSize, bytes)) {
        Tokens.clear();
        Index = 0;
        Failed = false;
        return false;
    }
    LoadFromText(bytes.data(), bytes.size());
    return true;
}

void TReadData::LoadFromText(const char* text, size_t size)
{
    Tokens.clear();
    Index = 0;
    Failed = false;
    if (!text)
        return;
    // The text ends at a NUL, as it did for the string list the files were written for.
    const void* nul = std::memchr(text, 0, size);
    if (nul)
        size = static_cast<size_t>(static_cast<const char*>(nul) - text);
    // An editor's UTF-8 mark would otherwise stick to the first token or hide a '#'.
    size_t pos = 0;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;

    const int32_t language = GameObj ? GameObj->Language : 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\r' && text[end] != '\n')
            end++;
        if (end > pos && text[pos] != '#')
            TokenizeLine(text + pos, end - pos, language, Tokens);
        pos = end;
        if (pos < size && text[pos] == '\r')
            pos++;
        if (pos < size && text[pos] == '\n')
            pos++;
    }
}

double TReadData::ReadNumber()
{
    Failed = false;
    if (Index < 0 || static_cast<size_t>(Index) >= Tokens.size()) {
        Failed = true;
        return 0;
    }
    double value;
    if (!TextToNumber(Tokens[static_cast<size_t>(Index++)], value)) {
        Failed = true;
        return 0;
    }
    return value;
}

std::string TReadData::ReadString()
{
    Failed = false;
    if (Index < 0 || static_cast<size_t>(Index) >= Tokens.size()) {
        Failed = true;
        return std::string();
    }
    return Tokens[static_cast<size_t>(Index++)];
}
