/*
 * Checks the compiler that turns line-art text into binary sng data. Build runs it through a
 * manifest entry, from a fixture file to out.sng in a temporary folder, while the other tests hand
 * text straight to CompileSng and look at the bytes it fills in. Both routes return an error
 * string, where "" means success and a refusal starts with file and line.
 */
#include "Builders.h"
#include "Sng.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Fixtures = LMV_SOURCE_DIR "/tests/tools/fixtures";

std::string Build(const std::string& source, const TTempFolder& folder)
{
    TManifestEntry entry;
    entry.Kind = "sng";
    entry.Output = "bmp/x.sng";
    entry.Source = source;
    TBuildContext context;
    context.ContentDir = Fixtures;
    context.OutPath = folder.File("out.sng");
    return BuildSng(context, entry);
}

} // namespace

TEST(SngTest, RedStraightTriangleGivesTheGameLayoutByteForByte)
{
    // 52 bytes: a 16-byte header with the counts 3 and 1, the vertices (10,10), (50,10) and
    // (50,40) as pairs of floats, then a 12-byte line: its first number, three colour bytes, style
    // 1, count 3 and the 16-bit indices 0, 1, 2.
    const unsigned char expected[] = {
        0x53, 0x4E, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x20, 0x41, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x48, 0x42,
        0x00, 0x00, 0x20, 0x42, 0x01, 0xFF, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
    };
    TTempFolder folder;
    ASSERT_EQ(Build("sng/triangle.txt", folder), "");
    EXPECT_EQ(folder.Read("out.sng"), std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));
}

TEST(SngTest, CurveKeepsStyleZeroAndIndicesAreLittleEndian)
{
    // The line stands before the vertices it uses and must still compile, so its indices can only
    // be judged once the whole text is read. Index 300 needs both bytes: 0x012C is stored as 2C
    // 01.
    std::string text = "line 255 0xABCDEF curve 300 0\n";
    for (int i = 0; i < 301; i++)
        text += "vertex 0 0\n";
    std::string bytes;
    ASSERT_EQ(CompileSng(text, "c.txt", bytes), "");
    const size_t lineAt = 16 + 8 * 301;
    ASSERT_EQ(bytes.size(), lineAt + 10);
    EXPECT_EQ(bytes.substr(lineAt), std::string("\xFF\xEF\xCD\xAB\x00\x02\x2C\x01\x00\x00", 10));
}

TEST(SngTest, IndexPastTheVerticesNamesItsLine)
{
    TTempFolder folder;
    const std::string error = Build("sng/bad_index.txt", folder);
    EXPECT_NE(error.find("sng/bad_index.txt:5:"), std::string::npos) << error;
    EXPECT_NE(error.find("index 3"), std::string::npos) << error;
}

TEST(SngTest, LinesOutsideWhatTheGameHoldsAreRefusedWithTheirLine)
{
    const std::string points = "vertex 0 0\nvertex 1 1\n";
    std::string longLine = "line 1 0 straight";
    for (int i = 0; i < 52; i++)
        longLine += " 0";
    struct TCase {
        std::string Text;
        const char* Where;
    } cases[] = {
        {points + "line 0 0xFF straight 0 1\n", "d.txt:3:"},
        {points + "line 256 0xFF straight 0 1\n", "d.txt:3:"},
        {points + "\nline 1 0x1000000 straight 0 1\n", "d.txt:4:"},
        {points + "line 1 0xFF wavy 0 1\n", "d.txt:3:"},
        {points + "line 1 0xFF curve 0\n", "d.txt:3:"},
        {points + longLine + "\n", "d.txt:3:"},
        {points + "line 1 0xFF curve 0 -1\n", "d.txt:3:"},
        {"vertex 1\n", "d.txt:1:"},
        {"vertex 1 nan\n", "d.txt:1:"},
        {points + "circle 0 0 5\n", "d.txt:3:"},
    };
    for (const TCase& c : cases) {
        std::string bytes;
        const std::string error = CompileSng(c.Text, "d.txt", bytes);
        EXPECT_EQ(error.compare(0, std::string(c.Where).size(), c.Where), 0) << c.Text << " -> " << error;
    }
    // 51 indices is the most the game holds, and still fine.
    std::string fullLine = "line 1 0 straight";
    for (int i = 0; i < 51; i++)
        fullLine += " 1";
    std::string bytes;
    EXPECT_EQ(CompileSng(points + fullLine, "d.txt", bytes), "");
}
