/*
 * Feeds small manifest texts through ReadManifest and ExpandSeries and checks the entries and
 * error messages that come out. The last test runs the real manifest through the same two calls
 * and looks up each resulting output on disk, so it passes only once the data tree has been built.
 * WriteTemp hands a text over as a file, which the calling test removes, and Le reads numbers out
 * of BMP headers.
 */
#include "Manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string WriteTemp(const std::string& text)
{
    // A writable array, because mkstemp replaces the X's in place with the name of the file it
    // creates.
    char name[] = "/tmp/lmv_manifest_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    std::ofstream(name) << text;
    return name;
}

// Little-endian number of the given byte count, built from its last byte down: 20 00 00 00 gives
// 32. The cast keeps bytes from 0x80 up from being sign-extended. The caller makes sure the bytes
// exist.
uint32_t Le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

} // namespace

TEST(ManifestTest, ReadsColumnsOptionsAndSkipsComments)
{
    std::string path = WriteTemp("# a comment\n\npicture bmp/a.bmp 32x16 pictures/a.svg alpha=glow tint=1 # why\n"
                                 "sound   se/b.wav  -  sounds/b.txt\n");
    std::vector<TManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadManifest(path, entries, error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Kind, "picture");
    EXPECT_EQ(entries[0].Output, "bmp/a.bmp");
    EXPECT_EQ(entries[0].Width, 32);
    EXPECT_EQ(entries[0].Height, 16);
    EXPECT_EQ(entries[0].Source, "pictures/a.svg");
    EXPECT_EQ(entries[0].Option("alpha"), "glow");
    EXPECT_EQ(entries[0].IntOption("tint", 0), 1);
    EXPECT_EQ(entries[0].Option("quality", "92"), "92");
    EXPECT_EQ(entries[0].Line, 3);
    EXPECT_EQ(entries[1].Width, 0);
    EXPECT_EQ(entries[1].Line, 4);
}

TEST(ManifestTest, BadLinesNameTheirLine)
{
    const char* cases[] = {
        "picture bmp/a.bmp 32x16\n",
        "picture bmp/a.bmp 32 a.svg\n",
        "picture bmp/a.bmp 0x16 a.svg\n",
        "picture bmp/a.bmp 32x16 a.svg alpha\n",
        "picture bmp/a.bmp 32x16 a.svg =glow\n",
    };
    for (const char* line : cases) {
        std::string path = WriteTemp(std::string("# ok\n") + line);
        std::vector<TManifestEntry> entries;
        std::string error;
        EXPECT_FALSE(ReadManifest(path, entries, error)) << line;
        EXPECT_NE(error.find(path + ":2:"), std::string::npos) << error;
        std::remove(path.c_str());
    }
}

TEST(ManifestTest, SeriesBecomeNumberedFrames)
{
    TManifestEntry entry;
    entry.Kind = "picture";
    entry.Output = "bmp/e_Bell.bmp";
    entry.Source = "pictures/bell{j}.svg";
    entry.Options["series"] = "3";
    entry.Text = "line";
    TManifestEntry plain = entry;
    // Without the series option an entry passes through as it is, giving 3 + 1 = 4 results in
    // input order.
    plain.Options.clear();

    std::vector<TManifestEntry> frames = ExpandSeries({entry, plain});
    ASSERT_EQ(frames.size(), 4u);
    for (int j = 0; j < 3; j++) {
        // The output gets its number before the extension with a 0 in front, the source gets the
        // bare number for {j}: e_Bell02.bmp comes from bell2.svg.
        EXPECT_EQ(frames[size_t(j)].Output, "bmp/e_Bell0" + std::to_string(j) + ".bmp");
        EXPECT_EQ(frames[size_t(j)].Source, "pictures/bell" + std::to_string(j) + ".svg");
        EXPECT_EQ(frames[size_t(j)].IntOption("frame", -1), j);
        EXPECT_EQ(frames[size_t(j)].Options.count("series"), 0u);
    }
    EXPECT_NE(frames[0].Text, frames[1].Text);
    EXPECT_EQ(frames[3].Output, "bmp/e_Bell.bmp");
}

// The data tree the build generated holds every output of the manifest.
TEST(ManifestTest, EveryOutputExistsWithItsSize)
{
    std::vector<TManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadManifest(std::string(LMV_SOURCE_DIR) + "/content/manifest.txt", entries, error)) << error;
    for (const TManifestEntry& entry : ExpandSeries(entries)) {
        bool resource = entry.Output.compare(0, 4, "res/") == 0;
        std::string path = resource ? std::string(LMV_RESOURCE_DIR) + "/" + entry.Output.substr(4)
                                    : std::string(LMV_GAME_DIR) + "/" + entry.Output;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path << " is missing";
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0) {
            // 54 bytes are the two BMP headers, 14 + 40. Stopping here keeps the reads below
            // inside the string.
            ASSERT_GE(bytes.size(), 54u) << path;
            EXPECT_EQ(bytes.substr(0, 2), "BM") << path;
            EXPECT_EQ(Le(bytes, 18, 4), uint32_t(entry.Width)) << path;
            EXPECT_EQ(Le(bytes, 22, 4), uint32_t(entry.Height)) << path;
            EXPECT_EQ(Le(bytes, 28, 2), 24u) << path;
        }
    }
}
