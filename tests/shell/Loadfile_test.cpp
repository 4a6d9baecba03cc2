/*
 * Checks two ways of reading a whole file, using real files in a temporary folder.
 * TLoadFileStream::Load answers the length and points the caller at a buffer that the stream owns,
 * which lasts until the next Load or Release. It gives 0 and null both for an empty file and for a
 * failure, whereas LoadWholeFile tells the two apart by its result and copies into the caller's
 * string.
 */
#include "shell/Loadfile.h"

#include "support/Tempfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct ContentCase {
    const char* name;
    std::string bytes;
};

TEST(LoadfileTest, AnswersTheBytesFollowedByANul)
{
    // The binary case gives its length, because a plain literal would stop at its first zero byte.
    // It also ends in a zero, which must be counted apart from the added one.
    const ContentCase cases[] = {
        {"five", "hello"},
        {"one", "x"},
        {"binary", std::string("\0\xFF\r\n\0", 5)},
    };
    TTempFolder dir;
    for (const ContentCase& c : cases) {
        dir.Write(c.name, c.bytes);
        TLoadFileStream stream;
        uint8_t* data = nullptr;
        int32_t n = stream.Load(dir.File(c.name), data);
        ASSERT_EQ(n, static_cast<int32_t>(c.bytes.size())) << c.name;
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(std::memcmp(data, c.bytes.data(), c.bytes.size()), 0) << c.name;
        EXPECT_EQ(data[n], 0) << c.name;
    }
}

TEST(LoadfileTest, NothingToReadAnswersZeroAndNull)
{
    TTempFolder dir;
    dir.Write("empty", "");
    std::filesystem::create_directory(dir.File("folder"));
    // A fifo with no writer would block a plain open for ever.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const char* names[] = {"empty", "missing", "folder", "fifo", "missing/below"};
    for (const char* name : names) {
        TLoadFileStream stream;
        // Starts as a non-null pointer so that the null found afterwards must have been written by
        // Load.
        uint8_t* data = reinterpret_cast<uint8_t*>(&stream);
        EXPECT_EQ(stream.Load(dir.File(name), data), 0) << name;
        EXPECT_EQ(data, nullptr) << name;
    }
}

TEST(LoadfileTest, RefusesFilesBeyondTheBound)
{
    TTempFolder dir;
    // The file has to exist before it can be stretched to 67108865 bytes, one more than 64 MiB.
    dir.Write("huge", "");
    // Sparse: costs no disk space.
    ASSERT_EQ(truncate(dir.File("huge").c_str(), 64 * 1024 * 1024 + 1), 0);
    TLoadFileStream stream;
    uint8_t* data = nullptr;
    EXPECT_EQ(stream.Load(dir.File("huge"), data), 0);
    EXPECT_EQ(data, nullptr);
}

TEST(LoadfileTest, GamePathsAreFoundWhateverTheirSeparatorsAndCase)
{
    TTempFolder dir;
    std::filesystem::create_directory(dir.File("se"));
    dir.Write("se/bomb1.wav", "RIFF");
    TLoadFileStream stream;
    uint8_t* data = nullptr;
    ASSERT_EQ(stream.Load(dir.Path + "\\SE\\Bomb1.WAV", data), 4);
    // Building the string without a length relies on the zero byte after the data.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), "RIFF");
}

// Run under the address sanitizer, a buffer kept or freed twice shows here.
TEST(LoadfileTest, EachLoadReplacesTheLastBuffer)
{
    TTempFolder dir;
    dir.Write("a", "first");
    dir.Write("b", "second!");
    TLoadFileStream stream;
    uint8_t* data = nullptr;
    ASSERT_EQ(stream.Load(dir.File("a"), data), 5);
    ASSERT_EQ(stream.Load(dir.File("b"), data), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), "second!");
    EXPECT_EQ(stream.Load(dir.File("missing"), data), 0);
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(stream.Load(dir.File("a"), data), 5);
    stream.Release();
    // A second Release finds nothing left to free and must do no harm.
    stream.Release();
}

TEST(LoadfileTest, WholeFileReadsEmptyFilesAndKeepsToTheBound)
{
    TTempFolder dir;
    dir.Write("empty", "");
    dir.Write("ten", "0123456789");
    // Old text shows that the string is replaced, not appended to.
    std::string bytes = "old";
    EXPECT_TRUE(LoadWholeFile(dir.File("empty"), 10, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(LoadWholeFile(dir.File("ten"), 10, bytes));
    EXPECT_EQ(bytes, "0123456789");
    // The bound is inclusive: ten bytes pass with a limit of 10 and fail with 9, and the failure
    // also empties the string.
    EXPECT_FALSE(LoadWholeFile(dir.File("ten"), 9, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(LoadWholeFile(dir.File("missing"), 10, bytes));
}

} // namespace
