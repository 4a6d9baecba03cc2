/*
 * Exercises the settings file class from text on disk to values in memory and back. Constructing a
 * TIniFile loads the file, reads and writes then work on the loaded copy, and UpdateFile puts the
 * result on disk. Most tests therefore write raw text, open it, change something, save, and open
 * the path again with a second object to see what really arrived. The failure tests check that a
 * refused save leaves what was on disk as it was. Apart from the number parser, which needs no
 * file, each test works in a temporary folder of its own.
 */
#include "platform/Inifile.h"

#include "support/Tempfolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 16777216 bytes. A file of exactly this size must load and one byte more must be refused, so the
// tests below depend on the class using the same limit. The type is the one truncate takes.
const off_t SizeLimit = 16 * 1024 * 1024;

// Gives each test an empty folder, so tests may reuse names such as set.ini and may compare the
// folder's whole contents.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/lmv_ini_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Dir = name;
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so trouble while cleaning up cannot end
        // the test run with an exception.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    // Names may contain slashes. The folders in between are not created here.
    std::string PathOf(const std::string& name) const { return Dir + "/" + name; }

    // Replaces any file already there. Binary mode keeps the bytes as given. A failed ASSERT
    // returns from this helper only, so the calling test goes on.
    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
        ASSERT_TRUE(out.good()) << path;
    }
    // Returns the raw bytes, past the class under test. A file that cannot be opened gives an
    // empty string, not a failure.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A set makes the comparison independent of listing order, and one leftover file is enough to
    // make it unequal.
    std::set<std::string> Entries(const std::string& folder) const { return FolderEntries(folder); }

    // Holds no trailing slash; PathOf and the backslash test add their own separator.
    std::string Dir;
};

// The value counts only when ok is true; the rejected rows carry 0 as filler.
struct ParseCase {
    const char* text;
    bool ok;
    int32_t value;
};

TEST(IniParseIntegerTest, WholeDecimalNumbersWithin32Bits)
{
    // The rows just outside the range matter most: 2147483648 is INT32_MAX + 1, and 4294967296 is
    // 2 to the 32nd, which would turn into 0 if it were cut to 32 bits before the range check.
    // Blanks are rejected here, as trimming is left to ReadInteger.
    const ParseCase cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"42", true, 42},
        {"+7", true, 7},
        {"-7", true, -7},
        {"007", true, 7},
        // Many leading zeros are still a small number: a length check would reject it.
        {"000000000000000000000042", true, 42},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"+2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967296", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"1-", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"- 1", false, 0},
        {"1.5", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"12a", false, 0},
        {"abc", false, 0},
    };
    for (const ParseCase& c : cases) {
        // No row expects 12345, so a parser that reports success without storing a result is
        // caught.
        int32_t value = 12345;
        bool ok = TIniFile::ParseInteger(c.text, value);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        // When the two flags disagree the check above has already failed, and the value would only
        // add noise.
        if (ok && c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST_F(IniFileTest, ReadIntegerTrimsAndFallsBackToDefault)
{
    // One key for each rule: blanks and a tab around a value are dropped, while a blank inside it,
    // a trailing word or a hex prefix makes it no number.
    WriteText(PathOf("n.ini"), "[n]\n"
                               "padded =   12  \t\n"
                               "negative=-5\n"
                               "min=-2147483648\n"
                               "over=2147483648\n"
                               "suffix=12abc\n"
                               "inner=1 2\n"
                               "empty=\n"
                               "hex=0x1F\n");
    TIniFile ini(PathOf("n.ini"));
    EXPECT_EQ(ini.ReadInteger("n", "padded", -1), 12);
    EXPECT_EQ(ini.ReadInteger("n", "negative", -1), -5);
    EXPECT_EQ(ini.ReadInteger("n", "min", -1), INT32_MIN);
    // A number out of range is not clamped to the nearest limit: 2147483648 gives the default, -1.
    EXPECT_EQ(ini.ReadInteger("n", "over", -1), -1);
    EXPECT_EQ(ini.ReadInteger("n", "suffix", -1), -1);
    EXPECT_EQ(ini.ReadInteger("n", "inner", -1), -1);
    // An empty value is there but is no number, so the default comes back. ReadString treats the
    // same case differently and returns the empty text.
    EXPECT_EQ(ini.ReadInteger("n", "empty", 77), 77);
    EXPECT_EQ(ini.ReadInteger("n", "hex", 77), 77);
    EXPECT_EQ(ini.ReadInteger("n", "missing", 99), 99);
    EXPECT_EQ(ini.ReadInteger("nosection", "padded", 99), 99);
}

TEST_F(IniFileTest, ReadStringDropsOnePairOfMatchingQuotes)
{
    // With the C++ escapes removed, the first value in the file is "C:\a b.mp3" with a single
    // backslash. The reader must not treat that backslash as an escape.
    WriteText(PathOf("q.ini"), "[q]\n"
                               "double=\"C:\\a b.mp3\"\n"
                               "single= 'x y' \n"
                               "mixed=\"x'\n"
                               "inner=a\"b\"c\n"
                               "lone=\"\n"
                               "twice=\"\"x\"\"\n");
    TIniFile ini(PathOf("q.ini"));
    EXPECT_EQ(ini.ReadString("q", "double", ""), "C:\\a b.mp3");
    // Trimming comes before unquoting: the blanks outside the quotes go first, otherwise the value
    // would not begin with a quote and the pair would stay.
    EXPECT_EQ(ini.ReadString("q", "single", ""), "x y");
    EXPECT_EQ(ini.ReadString("q", "mixed", ""), "\"x'");
    EXPECT_EQ(ini.ReadString("q", "inner", ""), "a\"b\"c");
    // A single quote mark is both first and last character but is no pair, so it stays. A test of
    // the two ends without a length check would cut it wrongly.
    EXPECT_EQ(ini.ReadString("q", "lone", ""), "\"");
    // Only the outer pair goes: ""x"" becomes "x", not x.
    EXPECT_EQ(ini.ReadString("q", "twice", ""), "\"x\"");
}

TEST_F(IniFileTest, QuotedValuesReadBackAsTheyWereWritten)
{
    // A hand-edited name, a quoted path, and values the reader leaves as they stand.
    const std::vector<std::string> values = {"''''", "'x'", "\"C:\\a b.mp3\"", "\"\"", " 'y' ", "'", "\"x'", "a'b'"};
    const std::string path = PathOf("n.ini");
    // Written, saved, loaded and written again, as the score file goes from game to game.
    for (int round = 0; round < 3; round++) {
        // A new object in each round forces the values through the disk. In round 0 the file does
        // not exist yet, so there is nothing to compare before the write.
        TIniFile ini(path);
        for (size_t i = 0; i < values.size(); i++) {
            SCOPED_TRACE("round " + std::to_string(round) + ": " + values[i]);
            const std::string key = "k" + std::to_string(i);
            if (round > 0) {
                EXPECT_EQ(ini.ReadString("n", key, "def"), values[i]);
            }
            // From round 1 on, what was read is what gets written, so a small loss would grow with
            // each round. If '''' were stored bare, the reader would drop a pair and give '', and
            // the next round would give nothing.
            ini.WriteString("n", key, round > 0 ? ini.ReadString("n", key, "") : values[i]);
            EXPECT_EQ(ini.ReadString("n", key, "def"), values[i]);
        }
        ASSERT_TRUE(ini.UpdateFile());
    }
}

TEST_F(IniFileTest, ReadBoolIsNonZeroInteger)
{
    WriteText(PathOf("b.ini"), "[b]\none=1\nzero=0\nspacedzero=  0 \ntwo=2\nminus=-1\nword=true\nyes=yes\n");
    TIniFile ini(PathOf("b.ini"));
    // Each key is read with both defaults. An answer that only echoes the default would then fail
    // one of the two passes.
    for (bool def : {false, true}) {
        EXPECT_TRUE(ini.ReadBool("b", "one", def));
        EXPECT_FALSE(ini.ReadBool("b", "zero", def));
        EXPECT_FALSE(ini.ReadBool("b", "spacedzero", def));
        EXPECT_TRUE(ini.ReadBool("b", "two", def));
        // Zero is the only number that means false; -1 and 2 both count as true.
        EXPECT_TRUE(ini.ReadBool("b", "minus", def));
        // Not a number: the default, whatever the word says.
        EXPECT_EQ(ini.ReadBool("b", "word", def), def);
        EXPECT_EQ(ini.ReadBool("b", "yes", def), def);
        EXPECT_EQ(ini.ReadBool("b", "missing", def), def);
    }
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCase)
{
    WriteText(PathOf("c.ini"), "[Game]\nSpeed=3\n");
    TIniFile ini(PathOf("c.ini"));
    EXPECT_TRUE(ini.SectionExists("gAME"));
    EXPECT_TRUE(ini.ValueExists("GAME", "speed"));
    EXPECT_EQ(ini.ReadString("game", "SPEED", "def"), "3");

    // Writing under another spelling replaces the value instead of adding a second key.
    ini.WriteString("GAME", "SPEED", "5");
    EXPECT_EQ(ini.ReadString("Game", "Speed", "def"), "5");
    // Saved so that the text itself can be searched: a duplicate key might stay hidden behind
    // ReadString, which returns just one value.
    ASSERT_TRUE(ini.UpdateFile());

    std::string text = ReadText(PathOf("c.ini"));
    std::string lower = text;
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold. Lowering the text makes the count independent of the
    // spelling the save chose.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    size_t count = 0;
    for (size_t at = lower.find("speed"); at != std::string::npos; at = lower.find("speed", at + 1))
        count++;
    EXPECT_EQ(count, 1u) << text;
    size_t sections = 0;
    for (size_t at = lower.find("[game]"); at != std::string::npos; at = lower.find("[game]", at + 1))
        sections++;
    EXPECT_EQ(sections, 1u) << text;
    EXPECT_EQ(TIniFile(PathOf("c.ini")).ReadInteger("game", "speed", 0), 5);
}

TEST_F(IniFileTest, ExistenceAndEmptyValues)
{
    // Covers a key with a blank inside its name, a key with nothing after the equals sign, and a
    // section with no keys, which must still count as existing.
    WriteText(PathOf("e.ini"), "[s]\n  spaced key  =  hello world \t\nblank=\n[nokeys]\n");
    TIniFile ini(PathOf("e.ini"));
    EXPECT_TRUE(ini.SectionExists("s"));
    EXPECT_TRUE(ini.SectionExists("nokeys"));
    EXPECT_FALSE(ini.SectionExists("other"));
    EXPECT_TRUE(ini.ValueExists("s", "spaced key"));
    EXPECT_EQ(ini.ReadString("s", "spaced key", "def"), "hello world");
    // A key that is there with nothing after '=' is an empty value, not a missing one.
    EXPECT_TRUE(ini.ValueExists("s", "blank"));
    EXPECT_EQ(ini.ReadString("s", "blank", "def"), "");
    EXPECT_FALSE(ini.ValueExists("s", "missing"));
    EXPECT_FALSE(ini.ValueExists("other", "blank"));
    EXPECT_EQ(ini.ReadString("s", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("other", "blank", "def"), "def");
}

TEST_F(IniFileTest, ChangesStayInMemoryUntilUpdateFile)
{
    const std::string path = PathOf("m.ini");
    {
        // The path has no file yet. Opening it is no error and gives an object without values.
        TIniFile ini(path);
        ini.WriteString("s", "k", "v");
        EXPECT_EQ(ini.ReadString("s", "k", "def"), "v");
        EXPECT_FALSE(fs::exists(path));
        // A second object sees only the disk, so it gets the default while the first already
        // returns the new value.
        EXPECT_EQ(TIniFile(path).ReadString("s", "k", "def"), "def");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(TIniFile(path).ReadString("s", "k", "def"), "v");

    // The whole text is kept, not one value, so any write by the destructor below would show.
    const std::string before = ReadText(path);
    {
        TIniFile ini(path);
        ini.WriteString("s", "k", "changed");
        ini.WriteInteger("s", "n", 3);
    }
    // Destroyed without UpdateFile: nothing reaches the disk.
    EXPECT_EQ(ReadText(path), before);
}

TEST_F(IniFileTest, WrittenValuesReadBack)
{
    const std::string path = PathOf("w.ini");
    {
        // This block fills and saves one object; the checks after it use another, so they depend
        // on the file and not on memory.
        TIniFile ini(path);
        ini.WriteInteger("n", "max", INT32_MAX);
        ini.WriteInteger("n", "min", INT32_MIN);
        ini.WriteInteger("n", "zero", 0);
        ini.WriteBool("b", "on", true);
        ini.WriteBool("b", "off", false);
        // Only the first equals sign separates key from value; the later ones belong to the value.
        ini.WriteString("t", "equals", "a=b=c");
        // A semicolon right after the equals sign must come back as part of the value and not be
        // taken for the start of a comment.
        ini.WriteString("t", "semicolon", ";not a comment");
        ini.WriteString("t", "padded", "  inner  ");
        ini.WriteString("t", "empty", "");
        EXPECT_EQ(ini.ReadString("b", "on", ""), "1");
        EXPECT_EQ(ini.ReadString("b", "off", ""), "0");
        // The blanks are already gone before any save, so a value reads the same from memory as it
        // does after reloading.
        EXPECT_EQ(ini.ReadString("t", "padded", ""), "inner");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("n", "max", 0), INT32_MAX);
    EXPECT_EQ(ini.ReadInteger("n", "min", 0), INT32_MIN);
    // The default 9 differs from the stored 0, which tells a value that was found from a missing
    // one. The two ReadBool checks below use opposite defaults for the same reason.
    EXPECT_EQ(ini.ReadInteger("n", "zero", 9), 0);
    EXPECT_EQ(ini.ReadString("b", "on", ""), "1");
    EXPECT_EQ(ini.ReadString("b", "off", ""), "0");
    EXPECT_TRUE(ini.ReadBool("b", "on", false));
    EXPECT_FALSE(ini.ReadBool("b", "off", true));
    EXPECT_EQ(ini.ReadString("t", "equals", ""), "a=b=c");
    EXPECT_EQ(ini.ReadString("t", "semicolon", ""), ";not a comment");
    EXPECT_EQ(ini.ReadString("t", "padded", ""), "inner");
    EXPECT_TRUE(ini.ValueExists("t", "empty"));
    EXPECT_EQ(ini.ReadString("t", "empty", "def"), "");
}

TEST_F(IniFileTest, UpdateKeepsWhatTheGameDoesNotKnow)
{
    const std::string path = PathOf("keep.ini");
    // Comments stand in each place a save could lose them: at the top, above a key, and between
    // two sections. There are also blank lines and keys that are never written to.
    WriteText(path, "; settings of the game\n"
                    "; edit with care\n"
                    "\n"
                    "[Other]\n"
                    "; about x\n"
                    "x = 1\n"
                    "y=two words\n"
                    "\n"
                    "; before game\n"
                    "[Game]\n"
                    "speed=3\n"
                    "unknown=kept\n");
    {
        TIniFile ini(path);
        // The three kinds of change in one save: replacing a value, adding a key to a section that
        // exists, and adding a new section.
        ini.WriteInteger("Game", "speed", 5);
        ini.WriteString("Game", "added", "7");
        ini.WriteString("New", "z", "9");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Other", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("Other", "y", ""), "two words");
    EXPECT_EQ(ini.ReadString("Game", "unknown", ""), "kept");
    EXPECT_EQ(ini.ReadInteger("Game", "speed", 0), 5);
    EXPECT_EQ(ini.ReadInteger("Game", "added", 0), 7);
    EXPECT_EQ(ini.ReadInteger("New", "z", 0), 9);
    const std::string text = ReadText(path);
    // Only the presence of each comment is checked, not its position or the spacing around it.
    for (const char* comment : {"; settings of the game", "; edit with care", "; about x", "; before game"})
        EXPECT_NE(text.find(comment), std::string::npos) << comment << " lost from:\n" << text;
}

// Users add notes at the end of their settings files as well.
TEST_F(IniFileTest, UpdateKeepsCommentAtEndOfFile)
{
    const std::string path = PathOf("tail.ini");
    // No key or section follows this comment, so code that attaches comments to the next entry
    // would have nothing to hang it on.
    WriteText(path, "[Game]\nspeed=3\n; my note at the end\n");
    TIniFile ini(path);
    ini.WriteInteger("Game", "speed", 4);
    ASSERT_TRUE(ini.UpdateFile());
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("; my note at the end"), std::string::npos) << text;
    EXPECT_EQ(TIniFile(path).ReadInteger("Game", "speed", 0), 4);
}

TEST_F(IniFileTest, UpdateCreatesMissingFolders)
{
    // None of the three folders exists. Creating only the last one would fail, so the save has to
    // build the whole chain.
    const std::string path = PathOf("a/b/c/set.ini");
    TIniFile ini(path);
    ini.WriteInteger("s", "k", 11);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(TIniFile(path).ReadInteger("s", "k", 0), 11);
}

TEST_F(IniFileTest, UpdateFailsWhenFolderCannotBeMade)
{
    // A plain file stands where a folder is needed. This stops even a privileged user, which a
    // folder without write permission would not.
    WriteText(PathOf("block"), "not a folder");
    TIniFile ini(PathOf("block/sub/set.ini"));
    ini.WriteInteger("s", "k", 1);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(fs::is_regular_file(PathOf("block")));
    EXPECT_EQ(ReadText(PathOf("block")), "not a folder");
}

// The new file replaces the old one by name; the old contents stay whole under a second link.
TEST_F(IniFileTest, UpdateReplacesFileWithoutRewritingIt)
{
    const std::string path = PathOf("set.ini");
    const std::string link = PathOf("link.ini");
    const std::string original = "[s]\nk=old\n";
    WriteText(path, original);
    // Two names now lead to the same data. Rewriting the file in place would change both, while
    // moving a new file over the name set.ini leaves link.ini with the old data. The leading :: is
    // needed because the local string called link hides the function.
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);

    TIniFile ini(path);
    ini.WriteString("s", "k", "new");
    ASSERT_TRUE(ini.UpdateFile());

    EXPECT_EQ(ReadText(link), original);
    EXPECT_EQ(TIniFile(path).ReadString("s", "k", ""), "new");
    // No temporary file left beside it.
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"set.ini", "link.ini"}));
}

TEST_F(IniFileTest, DirectoryAtPathIsNeverReplaced)
{
    const std::string path = PathOf("set.ini");
    ASSERT_TRUE(fs::create_directory(path));
    WriteText(path + "/inside.txt", "keep me");

    TIniFile ini(path);
    // Opening a folder as a settings file gives an empty object, not an exception.
    EXPECT_FALSE(ini.SectionExists("s"));
    ini.WriteString("s", "k", "v");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(ReadText(path + "/inside.txt"), "keep me");
    // A failed save has to clean up too: no temporary file may remain beside the folder.
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"set.ini"}));
}

TEST_F(IniFileTest, OversizedFileIsNotReadNorReplaced)
{
    const std::string path = PathOf("big.ini");
    const std::string head = "[s]\nk=v\n";
    WriteText(path, head);
    // Lengthens the file with zero bytes to 16777217. Its first lines are still valid settings, so
    // getting the default below shows that the file was refused as a whole and not read in part.
    ASSERT_EQ(truncate(path.c_str(), SizeLimit + 1), 0);

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
    ini.WriteString("s", "k", "new");
    // The object holds only the new key, so saving it would throw away all the unread content. The
    // save is refused, and size and first bytes must be as before.
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(fs::file_size(path), uintmax_t(SizeLimit + 1));
    // Only the first bytes are read back; ReadText would pull in the full 16 MiB.
    std::ifstream in(path, std::ios::binary);
    std::string start(head.size(), '\0');
    in.read(&start[0], std::streamsize(start.size()));
    EXPECT_EQ(start, head);
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"big.ini"}));
}

TEST_F(IniFileTest, FileOfExactlyTheLimitIsRead)
{
    const std::string path = PathOf("limit.ini");
    std::string text = "[s]\nk=v\n";
    // Padding with newlines adds only blank lines, so the file reaches the limit exactly and still
    // means the same.
    text.resize(size_t(SizeLimit), '\n');
    WriteText(path, text);

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", "def"), "v");
    ini.WriteString("s", "k", "w");
    // A file that was loaded may also be replaced, in contrast to the oversized one above.
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(TIniFile(path).ReadString("s", "k", "def"), "w");
}

// The game names its files with backslashes and in any case.
TEST_F(IniFileTest, GameFileNamesFindTheExistingFile)
{
    ASSERT_TRUE(fs::create_directory(PathOf("user")));
    WriteText(PathOf("user/config.ini"), "[Keys]\nFire=90\n");

    // The part after Dir differs from the real path in both separators and case. FileName then
    // reports the path that was found, not the one asked for.
    TIniFile ini(Dir + "\\User\\CONFIG.INI");
    EXPECT_EQ(ini.FileName(), PathOf("user/config.ini"));
    EXPECT_EQ(ini.ReadInteger("keys", "fire", 0), 90);
    ini.WriteInteger("Keys", "Fire", 88);
    ASSERT_TRUE(ini.UpdateFile());
    // A save under the requested spelling would have left a second folder, User, or a second file
    // beside the old one on a file system that tells case apart.
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"user"}));
    EXPECT_EQ(Entries(PathOf("user")), (std::set<std::string>{"config.ini"}));
    EXPECT_EQ(TIniFile(PathOf("user/config.ini")).ReadInteger("Keys", "Fire", 0), 88);

    // Nothing matches this name, so only the separators change: the new folder and file keep the
    // spelling given.
    TIniFile fresh(Dir + "\\New\\score.ini");
    fresh.WriteInteger("s", "k", 1);
    ASSERT_TRUE(fresh.UpdateFile());
    EXPECT_TRUE(fs::is_regular_file(PathOf("New/score.ini")));
}

} // namespace
