#include "platform/Path.h"

#include "support/Tempfolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// A tree with mixed-case names: Data/Font.BMP, Data/Sub/.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/lmv_path_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Dir = name;
        fs::create_directories(Dir + "/Data/Sub");
        std::ofstream(Dir + "/Data/Font.BMP") << "x";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    std::set<std::string> Entries(const std::string& folder) const { return FolderEntries(folder); }

    std::string Dir;
};

struct NativeCase {
    const char* given;
    const char* expected;
};

TEST_F(PathTest, NativePathMendsCaseOneComponentAtATime)
{
    const NativeCase cases[] = {
        {"/Data/Font.BMP", "/Data/Font.BMP"},
        {"\\Data\\Font.BMP", "/Data/Font.BMP"},
        {"\\data\\font.bmp", "/Data/Font.BMP"},
        {"/DATA/SUB", "/Data/Sub"},
        {"/data/sub/", "/Data/Sub/"},
        {"\\dAtA\\sUb\\", "/Data/Sub/"},
        // Files to be created: the known folders are mended, the new names keep their spelling.
        {"/data/sub/NEW.INI", "/Data/Sub/NEW.INI"},
        {"/data/Missing/font.bmp", "/Data/Missing/font.bmp"},
        {"\\data\\missing\\SUB\\x.bmp", "/Data/missing/SUB/x.bmp"},
        {"/Nothing/At/All.txt", "/Nothing/At/All.txt"},
        // A file is no folder: what follows it keeps its spelling.
        {"/data/FONT.bmp/Sub", "/Data/Font.BMP/Sub"},
    };
    for (const NativeCase& c : cases)
        EXPECT_EQ(NativePath(Dir + c.given), Dir + c.expected) << c.given;
}

TEST_F(PathTest, NativePathPrefersTheExactSpelling)
{
    fs::create_directory(Dir + "/Both");
    fs::create_directory(Dir + "/BOTH");
    EXPECT_EQ(NativePath(Dir + "/Both"), Dir + "/Both");
    EXPECT_EQ(NativePath(Dir + "/BOTH"), Dir + "/BOTH");
    const std::string either = NativePath(Dir + "/both");
    EXPECT_TRUE(either == Dir + "/Both" || either == Dir + "/BOTH") << either;
}

// Every component from the root is looked up, not only those below the game's folder.
TEST_F(PathTest, NativePathMendsTheWholeAbsolutePath)
{
    std::string upper = Dir + "\\DATA\\FONT.BMP";
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    EXPECT_EQ(NativePath(upper), Dir + "/Data/Font.BMP");
}

TEST_F(PathTest, NativePathOfRelativeNames)
{
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(Dir.c_str()), 0);
    const std::string mended = NativePath("data\\font.bmp");
    const std::string created = NativePath("DATA\\SUB\\New.ini");
    const std::string unknown = NativePath("bmp\\x.bmp");
    const std::string empty = NativePath("");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(mended, "Data/Font.BMP");
    EXPECT_EQ(created, "Data/Sub/New.ini");
    EXPECT_EQ(unknown, "bmp/x.bmp");
    EXPECT_EQ(empty, "");
}

TEST(PathExtractFileDirTest, FolderPart)
{
    const NativeCase cases[] = {
        {"a/b/c.ini", "a/b"},
        {"/tmp/x/c.ini", "/tmp/x"},
        {"a/b/", "a/b"},
        {"c.ini", ""},
        {"", ""},
    };
    for (const NativeCase& c : cases)
        EXPECT_EQ(ExtractFileDir(c.given), c.expected) << c.given;
}

TEST_F(PathTest, ForceDirectoriesCreatesParents)
{
    EXPECT_TRUE(ForceDirectories(Dir + "/a/b/c"));
    EXPECT_TRUE(fs::is_directory(Dir + "/a/b/c"));
    // Already there.
    EXPECT_TRUE(ForceDirectories(Dir + "/a/b/c"));
    EXPECT_TRUE(ForceDirectories(Dir + "/a"));
    EXPECT_TRUE(ForceDirectories(Dir + "/t/u/"));
    EXPECT_TRUE(fs::is_directory(Dir + "/t/u"));
    EXPECT_TRUE(ForceDirectories(""));
}

TEST_F(PathTest, ForceDirectoriesUsesTheExistingSpelling)
{
    EXPECT_TRUE(ForceDirectories(Dir + "/DATA/sub/New"));
    EXPECT_TRUE(fs::is_directory(Dir + "/Data/Sub/New"));
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"Data"}));
    EXPECT_EQ(Entries(Dir + "/Data"), (std::set<std::string>{"Font.BMP", "Sub"}));
}

TEST_F(PathTest, ForceDirectoriesFailsOverAFile)
{
    const std::string file = Dir + "/Data/Font.BMP";
    EXPECT_FALSE(ForceDirectories(file));
    EXPECT_FALSE(ForceDirectories(file + "/below"));
    EXPECT_FALSE(ForceDirectories(file + "/below/deeper"));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 1u);
}

TEST_F(PathTest, AWriteLeavesAnotherGamesTemporaryFileAlone)
{
    // Another game sharing the folder is half-way through its own save.
    const std::string file = Dir + "/Data/score.ini";
    std::ofstream(file + ".tmp") << "theirs";
    ASSERT_TRUE(WriteWholeFile(file, "ours"));
    std::string written, theirs;
    std::getline(std::ifstream(file), written);
    std::getline(std::ifstream(file + ".tmp"), theirs);
    EXPECT_EQ(written, "ours");
    EXPECT_EQ(theirs, "theirs");
    EXPECT_EQ(Entries(Dir + "/Data"), (std::set<std::string>{"Font.BMP", "Sub", "score.ini", "score.ini.tmp"}));
}

TEST(PathProgramFolderTest, OverrideAndRestore)
{
    struct TRestore {
        ~TRestore() { SetProgramFolder(""); }
    } restore;

    SetProgramFolder("/some/where");
    EXPECT_EQ(ProgramFolder(), "/some/where");

    SetProgramFolder("");
    const std::string real = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(ProgramFolder(), real);
    EXPECT_NE(ProgramFolder().back(), '/');
}

} // namespace
