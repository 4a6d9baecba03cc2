#include "platform/Inifile.h"

#include "platform/Path.h"

// The settings are plain bytes: no wide-character conversion.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace {

// Settings and score files are a few kilobytes; anything this large is not one of ours.
const off_t MaxIniFileSize = 16 * 1024 * 1024;

std::string Trim(const char* text)
{
    std::string s = text ? text : "";
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Departs: As the system's own reader has it: one pair of matching quotes around a value is not part of
// it, so that a path with spaces can be written in quotes.
bool Quoted(const std::string& text)
{
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

// The comment lines after the last section or key, which the parser would drop: kept as they stand.
std::string TrailingComments(const std::string& text)
{
    size_t tail = 0;
    bool comment = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = Trim(text.substr(start, end - start).c_str());
        if (!line.empty() && line[0] != ';' && line[0] != '#') {
            tail = end;
            comment = false;
        } else if (!line.empty()) {
            comment = true;
        }
        start = end;
    }
    // With no entry at all, the parser keeps the comments as the file's own.
    return comment && tail > 0 ? text.substr(tail) : std::string();
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace

struct TIniFile::TData {
    CSimpleIniA Ini;  // sections and keys without regard to case
    TData() : Ini(false, false, false) { Ini.SetSpaces(false); }
};

TIniFile::TIniFile(const std::string& fileName) : Data(new TData), Path(NativePath(fileName))
{
    struct stat st;
    if (stat(Path.c_str(), &st) != 0) {
        // A missing file is an empty one; any other failure leaves the file alone.
        Unreadable = errno != ENOENT && errno != ENOTDIR;
        return;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > MaxIniFileSize) {
        Unreadable = true;
        return;
    }
    std::string text;
    Unreadable = !ReadWholeFile(Path, text) || Data->Ini.LoadData(text) < 0;
    if (Unreadable) {
        Data->Ini.Reset();
        return;
    }
    Tail = TrailingComments(text);
}

TIniFile::~TIniFile() = default;

bool TIniFile::SectionExists(const std::string& section) const
{
    return Data->Ini.GetSection(section.c_str()) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return Data->Ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const char* value = Data->Ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (!value)
        return def;
    std::string text = Trim(value);
    if (Quoted(text))
        text = text.substr(1, text.size() - 2);
    return text;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const
{
    int32_t value;
    return ParseInteger(ReadString(section, key, std::string()), value) ? value : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // Departs: The reader drops one pair of quotes: a value that has its own pair gets one more, or a
    // name like '' would lose a pair at every load and save.
    const std::string trimmed = Trim(value.c_str());
    const std::string stored = Quoted(trimmed) ? trimmed.front() + value + trimmed.front() : value;
    Data->Ini.SetValue(section.c_str(), key.c_str(), stored.c_str());
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::UpdateFile()
{
    if (Unreadable)
        return false;
    std::string text;
    if (Data->Ini.Save(text, false) < 0)
        return false;
    if (!Tail.empty()) {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += Tail;
    }
    std::string folder = ExtractFileDir(Path);
    if (!folder.empty() && !ForceDirectories(folder))
        return false;
    return WriteWholeFile(Path, text);
}

bool TIniFile::ParseInteger(const std::string& text, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i++;
    }
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); i++) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX)
        return false;
    value = int32_t(result);
    return true;
}
