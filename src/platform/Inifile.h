// Ini files as the game's settings and score files use them: sections and keys compared without
// regard to case, values trimmed, and everything the game does not know kept when it writes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class TIniFile {
public:
    // Reads the file if it is there. Changes stay in memory until UpdateFile.
    explicit TIniFile(const std::string& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return Path; }

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // A value that is not a whole decimal number within 32 bits gives def.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    // Read as a whole number: non-zero is true.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    // Written as 1 or 0.
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // Writes the whole file (creating its folder), replacing the old one only once the new one is
    // complete. Refuses when the existing file could not be read, so that it is never overwritten
    // with only the values the game knows. False on any failure.
    bool UpdateFile();

    // Parses a whole decimal number with an optional sign, within 32 bits.
    static bool ParseInteger(const std::string& text, int32_t& value);

private:
    struct TData;
    std::unique_ptr<TData> Data;
    std::string Path;
    std::string Tail;
    bool Unreadable = false;
};
