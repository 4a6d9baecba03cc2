/*
 * Checks the reader of the game's text data, from bytes to tokens to values. LoadFromText and Load
 * split text into Tokens; ReadNumber and ReadString then take them one by one through Index and
 * report the outcome of the last read in Failed. TextToNumber is tested on its own for what counts
 * as a number. Which bytes begin a double-byte character depends on the language in the global
 * GameObj, so tests that change it put it back.
 */
#include "shell/Readdata.h"

#include "shell/Globals.h"
#include "support/Tempfolder.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// A world of the given language for the time of one test.
class TLanguage {
public:
    // Saved takes the old pointer before the body replaces it. World lives inside this object, so
    // GameObj must be restored before it goes away.
    explicit TLanguage(int32_t language) : Saved(GameObj)
    {
        World.Language = language;
        GameObj = &World;
    }
    ~TLanguage() { GameObj = Saved; }

private:
    TGameObj World;
    TGameObj* Saved;
};

Tokens TokensOf(const std::string& text)
{
    TReadData reader;
    reader.LoadFromText(text.data(), text.size());
    return reader.Tokens;
}

struct TokenCase {
    const char* what;
    std::string text;
    Tokens tokens;
};

TEST(ReaddataTokenTest, LinesCommasQuotesAndBlanks)
{
    // An empty line gives no token, but a line of blanks gives one empty token, and a trailing
    // comma adds one too. A '#' starts a comment only as the very first character of a line. The
    // NUL case passes its length, 8, because a string built from the bare literal would end at the
    // NUL.
    const TokenCase cases[] = {
        {"quoted field", "10, \"Hello, world\" , 3.5", {"10", "Hello, world", "3.5"}},
        {"trailing comma", "a,b,", {"a", "b", ""}},
        {"blank line", "   ", {""}},
        {"only a comma", ",", {"", ""}},
        {"comment line", "#x,y", {}},
        {"comment after blank", " #x", {"#x"}},
        {"hash later in line", "a#,b", {"a#", "b"}},
        {"line ends", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"empty lines", "\r\n\r\n\na\n\r\rb\n", {"a", "b"}},
        {"tabs are kept", "\t1,2\t", {"\t1", "2\t"}},
        {"quotes keep blanks", "\" a b \",c", {" a b ", "c"}},
        {"quotes inside a token", "a\"b,c\"d", {"ab,cd"}},
        {"empty quotes", "\"\",x", {"", "x"}},
        {"open quote ends with its line", "\"a,b\nc,d", {"a,b", "c", "d"}},
        {"nul ends the text", std::string("a,b\n\0c\nd", 8), {"a", "b"}},
        {"utf-8 mark", "\xEF\xBB\xBF#comment\n1", {"1"}},
        {"no text", "", {}},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(TokensOf(c.text), c.tokens) << c.what;
}

struct LeadCase {
    int32_t language;
    std::string text;
    Tokens tokens;
};

// The second byte of a double-byte character may be a comma or a quote.
TEST(ReaddataTokenTest, DoubleByteCharactersOfTheLanguage)
{
    // In language 0 the byte 0x82 takes the following comma into its token; in language 1 the same
    // comma splits the line and leaves an empty second token. The rows with 0x80 or 0xC7 hold
    // bytes that do not lead a pair in their language, so each comma there still splits.
    const LeadCase cases[] = {
        {0, "\x82\x2C", {"\x82\x2C"}},
        {1, "\x82\x2C", {"\x82", ""}},
        {0, "\x83\x22,x", {"\x83\x22", "x"}},
        {1, "\x83\x22,x", {"\x83,x"}},
        {0, "\x9F\x20\xE0\x2C\xFC\x2C", {"\x9F\x20\xE0\x2C\xFC\x2C"}},
        {0, "\x80,\xA0,\xFD,", {"\x80", "\xA0", "\xFD", ""}},
        // A lead byte at the end of a line does not swallow the line end.
        {0, "x\x82\ny", {"x\x82", "y"}},
        {2, "\xA4\x2C\xC9\x2C\xF9\x2C", {"\xA4\x2C\xC9\x2C\xF9\x2C"}},
        {2, "\x82,\xC7,\xFA,", {"\x82", "\xC7", "\xFA", ""}},
        {3, "\x82\x2C", {"\x82", ""}},
    };
    for (const LeadCase& c : cases) {
        TLanguage language(c.language);
        EXPECT_EQ(TokensOf(c.text), c.tokens) << "language " << c.language << " text " << c.text;
    }
}

TEST(ReaddataTokenTest, NoWorldReadsJapanese)
{
    TGameObj* saved = GameObj;
    GameObj = nullptr;
    // EXPECT rather than ASSERT, so that a failure still reaches the line that restores GameObj.
    EXPECT_EQ(TokensOf("\x82\x2C"), Tokens{"\x82\x2C"});
    GameObj = saved;
}

struct NumberCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ReaddataNumberTest, NumberSyntax)
{
    // The whole text must be a number apart from blanks or tabs at its ends, so "1e3x" and "3 5"
    // fail. A value too large fails, while one too small is accepted as 0: compare 1e400 with
    // 1e-400.
    const NumberCase cases[] = {
        {"10", true, 10},
        {"3.5", true, 3.5},
        {"-2.25", true, -2.25},
        {"+7", true, 7},
        {"007", true, 7},
        {"1e3", true, 1000},
        {"1E+3", true, 1000},
        {"25e-2", true, 0.25},
        {"1.", true, 1},
        {".5", true, 0.5},
        {"-.5e1", true, -5},
        {"0.1", true, 0.1},
        {"123456789012345678", true, 123456789012345678.0},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {" 3.5 ", true, 3.5},
        {"\t4\t", true, 4},
        {"1e-400", true, 0},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
            true, 0},
        {"0e99999999999999999999", true, 0},
        {"1e400", false, 0},
        {"-1e400", false, 0},
        {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000e-1",
            false, 0},
        {"1e99999999999999999999", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"infinity", false, 0},
        {"0x10", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e5", false, 0},
        {".", false, 0},
        {"+", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"1.2.3", false, 0},
        {"3,5", false, 0},
        {"3 5", false, 0},
        {"1e3x", false, 0},
        {"5\x82", false, 0},
    };
    for (const NumberCase& c : cases) {
        // Starts at -1, so the comparison with 0 shows that a failed parse writes 0 instead of
        // leaving value alone.
        double value = -1;
        EXPECT_EQ(TextToNumber(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    double value;
    ASSERT_TRUE(TextToNumber("-0", value));
    // -0 compares equal to 0, so only signbit shows that the sign was kept.
    EXPECT_TRUE(value == 0 && std::signbit(value));
}

TEST(ReaddataNumberTest, AGermanLocaleStillReadsAPoint)
{
    // A later setlocale call may overwrite the returned text, so it is copied before the locale
    // changes.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE@euro", "de_DE"};
    const char* found = nullptr;
    // The name differs between systems. A failed setlocale changes nothing, so the skip below has
    // nothing to restore.
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found)
        GTEST_SKIP() << "no German locale installed";
    double point = 0;
    double comma = 0;
    // The results are kept and checked only once the old locale is back, so a failure cannot leave
    // the German one set.
    bool pointOk = TextToNumber("3.5", point);
    bool commaOk = TextToNumber("3,5", comma);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(pointOk);
    EXPECT_EQ(point, 3.5);
    EXPECT_FALSE(commaOk);
}

TEST(ReaddataReadTest, ReadsInOrderAndMarksTheEnd)
{
    TReadData reader;
    // Filled directly, without the splitter. Failed speaks for the last read only: "abc" sets it
    // and the "5" after it clears it.
    reader.Tokens = {"abc", "5", "name", ""};
    EXPECT_EQ(reader.ReadNumber(), 0);
    EXPECT_TRUE(reader.Failed);
    // The bad token was used up.
    EXPECT_EQ(reader.ReadNumber(), 5);
    EXPECT_FALSE(reader.Failed);
    EXPECT_EQ(reader.ReadString(), "name");
    EXPECT_FALSE(reader.Failed);
    // An empty token is a token, not the end.
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_FALSE(reader.Failed);
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_TRUE(reader.Failed);
    EXPECT_EQ(reader.ReadNumber(), 0);
    EXPECT_TRUE(reader.Failed);
    // Reads past the end do not move Index; it stays at 4, the number of tokens.
    EXPECT_EQ(reader.Index, 4);

    // An index out of the list reads as the end, never outside it.
    reader.Index = -3;
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_TRUE(reader.Failed);
    reader.Index = 1;
    EXPECT_EQ(reader.ReadNumber(), 5);
    EXPECT_FALSE(reader.Failed);
}

TEST(ReaddataLoadTest, LoadsGamePathsAndStartsOver)
{
    TTempFolder dir;
    std::filesystem::create_directory(dir.File("data"));
    dir.Write("data/stage1.txt", "# time, kind\r\n60, 1, 2.5\r\n\r\n120, \"boss\"\r\n");
    dir.Write("data/empty.txt", "");

    TReadData reader;
    // The backslashes and letter case differ from the path written above, and Load has to find the
    // file all the same.
    ASSERT_TRUE(reader.Load(dir.Path + "\\DATA\\Stage1.TXT"));
    EXPECT_EQ(reader.Tokens, (Tokens{"60", "1", "2.5", "120", "boss"}));
    EXPECT_EQ(reader.ReadNumber(), 60);
    reader.ReadString();
    // Index 5 is just past the five tokens, so the next read fails. That leaves Index and Failed
    // set for the following Load to reset.
    reader.Index = 5;
    reader.ReadString();
    ASSERT_TRUE(reader.Failed);

    ASSERT_TRUE(reader.Load(dir.File("data/stage1.txt")));
    EXPECT_EQ(reader.Index, 0);
    EXPECT_FALSE(reader.Failed);
    EXPECT_EQ(reader.ReadNumber(), 60);

    // An empty file is there, only without tokens; a missing one is not.
    ASSERT_TRUE(reader.Load(dir.File("data/empty.txt")));
    EXPECT_TRUE(reader.Tokens.empty());
    // Fills Tokens again, so the check after the failed load proves that it drops the old list.
    ASSERT_TRUE(reader.Load(dir.File("data/stage1.txt")));
    EXPECT_FALSE(reader.Load(dir.File("data/missing.txt")));
    EXPECT_TRUE(reader.Tokens.empty());
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_TRUE(reader.Failed);
    // A folder exists at this path, but Load must still refuse it.
    EXPECT_FALSE(reader.Load(dir.File("data")));
}

} // namespace
