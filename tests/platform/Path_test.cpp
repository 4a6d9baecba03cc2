/*
 * Checks the path helpers against real folders: names given with backslashes or in the wrong case
 * must lead to what is on disk, and folders and files must be created without a second spelling
 * appearing. PathTest works on a small temporary tree, while GameFoldersTest lays out an installed
 * copy, a build folder and a home, then lets EnterGameFolders choose where the game reads and
 * writes. That choice lives in process-wide state (program folder, installed data folder, current
 * folder) and depends on environment variables. A test that changes any of these has to put them
 * back, or later tests would resolve their paths differently.
 */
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
        // An array and not a pointer to a literal, because mkdtemp writes the folder's final name
        // over the X's.
        char name[] = "/tmp/lmv_path_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Dir = name;
        fs::create_directories(Dir + "/Data/Sub");
        std::ofstream(Dir + "/Data/Font.BMP") << "x";
    }
    void TearDown() override
    {
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up cannot hide the test's own result.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    std::set<std::string> Entries(const std::string& folder) const { return FolderEntries(folder); }

    // Absolute and without a trailing slash; the tests append names that begin with a separator.
    // It stays empty if mkdtemp fails, and TearDown then removes nothing.
    std::string Dir;
};

// A path and what the helper must make of it. The NativePath table holds both parts relative to
// Dir, the ExtractFileDir table holds them whole.
struct NativeCase {
    const char* given;
    const char* expected;
};

TEST_F(PathTest, NativePathMendsCaseOneComponentAtATime)
{
    // In "/data/Missing/font.bmp" the lookup mends "data" to "Data" and ends at "Missing", which
    // is not there. The last name therefore keeps its small letters, although Data holds a
    // Font.BMP. A trailing separator survives as a slash.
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
    // Two folders that differ only in case, which needs a case-sensitive file system.
    fs::create_directory(Dir + "/Both");
    fs::create_directory(Dir + "/BOTH");
    EXPECT_EQ(NativePath(Dir + "/Both"), Dir + "/Both");
    EXPECT_EQ(NativePath(Dir + "/BOTH"), Dir + "/BOTH");
    // Neither spelling is exact here, so either folder is a right answer; the test does not fix
    // which one is found first.
    const std::string either = NativePath(Dir + "/both");
    EXPECT_TRUE(either == Dir + "/Both" || either == Dir + "/BOTH") << either;
}

// Every component from the root is looked up, not only those below the game's folder.
TEST_F(PathTest, NativePathMendsTheWholeAbsolutePath)
{
    std::string upper = Dir + "\\DATA\\FONT.BMP";
    // The lambda takes an unsigned char because toupper is undefined for negative values other
    // than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    EXPECT_EQ(NativePath(upper), Dir + "/Data/Font.BMP");
}

TEST_F(PathTest, NativePathOfRelativeNames)
{
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(Dir.c_str()), 0);
    // The results are collected first and compared after the return to the old folder: relative
    // names are looked up from the current folder, and TearDown is about to remove this one.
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
    // The result has no trailing slash. "a/b/" counts as folder "a/b" with an empty file name, and
    // a bare file name has an empty folder part.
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
    // Success with nothing to do, so the empty folder part that ExtractFileDir gives for "c.ini"
    // can be passed straight on.
    EXPECT_TRUE(ForceDirectories(""));
}

TEST_F(PathTest, ForceDirectoriesUsesTheExistingSpelling)
{
    EXPECT_TRUE(ForceDirectories(Dir + "/DATA/sub/New"));
    EXPECT_TRUE(fs::is_directory(Dir + "/Data/Sub/New"));
    // The full listings show that no "DATA" or "sub" was created beside the existing folders.
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"Data"}));
    EXPECT_EQ(Entries(Dir + "/Data"), (std::set<std::string>{"Font.BMP", "Sub"}));
}

TEST_F(PathTest, ForceDirectoriesFailsOverAFile)
{
    const std::string file = Dir + "/Data/Font.BMP";
    EXPECT_FALSE(ForceDirectories(file));
    EXPECT_FALSE(ForceDirectories(file + "/below"));
    EXPECT_FALSE(ForceDirectories(file + "/below/deeper"));
    // The refusals must also leave the file as it was, still one byte long.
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
    // The exact set also shows that the write left no temporary file of its own behind.
    EXPECT_EQ(Entries(Dir + "/Data"), (std::set<std::string>{"Font.BMP", "Sub", "score.ini", "score.ini.tmp"}));
}

TEST(PathProgramFolderTest, OverrideAndRestore)
{
    // Puts the program folder back from a destructor, so it happens however the test is left.
    struct TRestore {
        ~TRestore() { SetProgramFolder(""); }
    } restore;

    SetProgramFolder("/some/where");
    EXPECT_EQ(ProgramFolder(), "/some/where");

    // An empty name removes the override, and the folder of the running executable counts again.
    SetProgramFolder("");
    const std::string real = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(ProgramFolder(), real);
    EXPECT_NE(ProgramFolder().back(), '/');
}

// A copy installed under a prefix (bin/, share/lmv_sht/ with its data) and a build's game folder
// (the data beside the program), with the player's home elsewhere; the environment, the current
// folder and the path helper's choices are restored afterwards.
class GameFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(SavedFolder, sizeof SavedFolder), nullptr);
        SavedHome = Saved("HOME");
        SavedDataHome = Saved("XDG_DATA_HOME");
        fs::create_directories(Root.File("prefix/bin"));
        fs::create_directories(Data("bmp"));
        fs::create_directories(Data("bgm/midi"));
        std::ofstream(Data("bmp/font.bmp")) << "installed";
        std::ofstream(Data("bgm/midi/title.mid")) << "installed";
        fs::create_directories(Root.File("game/bmp"));
        fs::create_directories(Root.File("home"));
        // HOME points into the temporary tree, so a player's folder made by a test never lands in
        // the real home. With XDG_DATA_HOME unset, the default place below HOME is used.
        setenv("HOME", Root.File("home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        // Left first, since the current folder may lie inside Root, which is deleted after this.
        // EXPECT instead of ASSERT lets the remaining restores run even if chdir fails.
        EXPECT_EQ(chdir(SavedFolder), 0);
        Restore("HOME", SavedHome);
        Restore("XDG_DATA_HOME", SavedDataHome);
        SetProgramFolder("");
        SetInstalledDataFolder("");
    }

    std::string Data(const std::string& name) const { return Root.File("prefix/share/lmv_sht/" + name); }
    std::string Bin() const { return Root.File("prefix/bin"); }
    // Where the player's folder belongs when XDG_DATA_HOME gives no usable path.
    std::string Player() const { return Root.File("home/.local/share/lmv_sht"); }
    static std::string Current()
    {
        char folder[PATH_MAX];
        return getcwd(folder, sizeof folder) ? folder : "";
    }
    // Every entry under the prefix with its size, to see that nothing was written there.
    std::set<std::string> PrefixListing() const
    {
        std::set<std::string> listing;
        for (const auto& entry : fs::recursive_directory_iterator(Root.File("prefix")))
            listing.insert(entry.path().string() + " " +
                           (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
        return listing;
    }

    TTempFolder Root;

private:
    // Set tells a variable that was missing from one that was set to an empty text; Restore treats
    // the two differently.
    struct TVariable {
        bool Set;
        std::string Value;
    };
    static TVariable Saved(const char* name)
    {
        // The text is copied into a string because a later setenv or unsetenv may invalidate the
        // pointer getenv returns.
        const char* text = getenv(name);
        return TVariable{text != nullptr, text ? text : ""};
    }
    static void Restore(const char* name, const TVariable& saved)
    {
        if (saved.Set)
            setenv(name, saved.Value.c_str(), 1);
        else
            unsetenv(name);
    }

    char SavedFolder[PATH_MAX];
    TVariable SavedHome, SavedDataHome;
};

TEST_F(GameFoldersTest, BuildTreeKeepsEverythingBesideTheProgram)
{
    const std::string program = ProgramFolder(), current = Current();
    std::string error;
    // The folder handed in has bmp directly inside it, so the call succeeds without choosing other
    // folders or creating any.
    EXPECT_TRUE(EnterGameFolders(Root.File("game"), error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(ProgramFolder(), program);
    EXPECT_EQ(Current(), current);
    EXPECT_EQ(InstalledDataFolder(), "");
    EXPECT_FALSE(fs::exists(Root.File("home/.local")));
}

TEST_F(GameFoldersTest, NoDataAnywhereChangesNothing)
{
    // Only bmp goes, bgm stays: without bmp the shared folder no longer counts as installed data.
    fs::remove_all(Data("bmp"));
    const std::string program = ProgramFolder();
    std::string error;
    EXPECT_TRUE(EnterGameFolders(Bin(), error));
    EXPECT_EQ(ProgramFolder(), program);
    EXPECT_EQ(InstalledDataFolder(), "");
    EXPECT_FALSE(fs::exists(Root.File("home/.local")));
}

TEST_F(GameFoldersTest, InstalledCopyWritesInThePlayersFolderAndReadsTheInstalledData)
{
    // Taken before the folders are entered, to be compared at the end after all lookups and the
    // write.
    const std::set<std::string> before = PrefixListing();
    std::string error;
    ASSERT_TRUE(EnterGameFolders(Bin(), error)) << error;
    EXPECT_EQ(ProgramFolder(), Player());
    // Both sides are made canonical because getcwd reports a path with its links resolved.
    EXPECT_EQ(fs::canonical(Current()), fs::canonical(Player()));
    EXPECT_TRUE(fs::is_directory(Player() + "/user"));
    EXPECT_EQ(InstalledDataFolder(), fs::canonical(Data("")).string());

    // Reported in canonical form, so the expected paths below are built from it and not from
    // Data().
    const std::string data = InstalledDataFolder();
    // Relative paths are of the current folder, which is the program's folder here.
    EXPECT_EQ(NativePath("bmp\\font.bmp"), data + "/bmp/font.bmp");
    EXPECT_EQ(NativePath("BMP\\Font.bmp"), data + "/bmp/font.bmp");
    EXPECT_EQ(NativePath(ProgramFolder() + "\\bmp\\font.bmp"), data + "/bmp/font.bmp");
    // What is to be written stays in the player's folder.
    EXPECT_EQ(NativePath(ProgramFolder() + "\\user\\config.ini"), Player() + "/user/config.ini");
    // A relative name found in neither folder comes back relative, with only its separators
    // changed, and so will be created in the player's folder.
    EXPECT_EQ(NativePath("user\\kestra_1.dat"), "user/kestra_1.dat");
    EXPECT_EQ(NativePath("ErrorLog.txt"), "ErrorLog.txt");
    EXPECT_EQ(NativePath("bmp\\missing.bmp"), "bmp/missing.bmp");
    // Paths outside the program's folder never fall back.
    EXPECT_EQ(NativePath(Root.File("elsewhere/bmp/font.bmp")), Root.File("elsewhere/bmp/font.bmp"));

    // A music override of the player's own is found before the installed one.
    EXPECT_EQ(NativePath("bgm\\midi\\title.mid"), data + "/bgm/midi/title.mid");
    fs::create_directories(Player() + "/bgm/midi");
    std::ofstream(Player() + "/bgm/midi/title.mid") << "own";
    // The same call gave the installed file a moment ago: the disk is consulted on each call, so a
    // file added while the program runs takes effect.
    EXPECT_EQ(NativePath("bgm\\midi\\title.mid"), "bgm/midi/title.mid");
    EXPECT_EQ(NativePath(ProgramFolder() + "\\bgm\\midi\\TITLE.MID"), Player() + "/bgm/midi/title.mid");

    ASSERT_TRUE(WriteWholeFile(NativePath(ProgramFolder() + "\\user\\config.ini"), "[Option]\n"));
    EXPECT_TRUE(fs::is_regular_file(Player() + "/user/config.ini"));
    EXPECT_EQ(PrefixListing(), before);
}

TEST_F(GameFoldersTest, PlayersFolderFollowsXdgDataHome)
{
    struct TCase {
        const char* dataHome;  // nullptr: unset
        std::string expected;
    };
    // Each of these must lead to the default place below HOME, whether the variable is missing,
    // empty or not absolute.
    const TCase cases[] = {
        {nullptr, Player()},
        {"", Player()},
        {"relative/share", Player()},  // only an absolute path counts
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dataHome ? c.dataHome : "(unset)");
        if (c.dataHome)
            setenv("XDG_DATA_HOME", c.dataHome, 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::string error;
        ASSERT_TRUE(EnterGameFolders(Bin(), error)) << error;
        EXPECT_EQ(ProgramFolder(), c.expected);
    }
    // An absolute path is taken, here with a space in it, and lmv_sht is added below it.
    setenv("XDG_DATA_HOME", Root.File("data home").c_str(), 1);
    std::string error;
    ASSERT_TRUE(EnterGameFolders(Bin(), error)) << error;
    EXPECT_EQ(ProgramFolder(), Root.File("data home/lmv_sht"));
    EXPECT_TRUE(fs::is_directory(Root.File("data home/lmv_sht/user")));
}

TEST_F(GameFoldersTest, UnmakeablePlayersFolderIsAnError)
{
    // A plain file stands where the data home should be, so no folder can be made below it,
    // whatever rights the test runs with.
    std::ofstream(Root.File("a file")) << "x";
    setenv("XDG_DATA_HOME", Root.File("a file").c_str(), 1);
    const std::string program = ProgramFolder();
    std::string error;
    EXPECT_FALSE(EnterGameFolders(Bin(), error));
    // The message has to name the folder that could not be made. The failed call must also leave
    // the program folder and the installed data folder unchanged.
    EXPECT_NE(error.find(Root.File("a file/lmv_sht")), std::string::npos) << error;
    EXPECT_EQ(ProgramFolder(), program);
    EXPECT_EQ(InstalledDataFolder(), "");
}

} // namespace
