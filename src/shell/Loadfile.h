// Whole files read into memory: sound effects, replays and the text data files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TLoadFileStream {
public:
    TLoadFileStream() = default;
    ~TLoadFileStream();
    TLoadFileStream(const TLoadFileStream&) = delete;
    TLoadFileStream& operator=(const TLoadFileStream&) = delete;

    // Reads the whole file at a game path. Answers the number of bytes read and points data at
    // them, followed by one NUL; the buffer stays this object's. 0 (and data null) for an empty,
    // missing, unreadable or oversized file. The previous buffer is freed first.
    int32_t Load(const std::string& fileName, uint8_t*& data);
    void Release();

private:
    uint8_t* Buffer = nullptr;
};

// The bytes of the regular file at a native path of at most maxSize bytes; false when it cannot
// be opened or read, or is larger. An empty file is read fine.
bool LoadWholeFile(const std::string& path, size_t maxSize, std::string& bytes);
