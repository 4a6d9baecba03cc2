/*
 * Checks the conversion of UTF-8 text files to the code pages the game reads. TextEncoding picks
 * the code page from the manifest entry, BuildText converts a fixture file to out.txt, and
 * ConvertText does the same on strings in memory. Results are compared with bytes written out by
 * hand or decoded again through iconv, so a mistake in the converter cannot hide itself. Errors
 * start with the file name, followed by line and column where a character is to blame.
 */
#include "Builders.h"
#include "Textdata.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string Fixtures = LMV_SOURCE_DIR "/tests/tools/fixtures";

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's side of the conversion, done by iconv alone; "" when the bytes do not decode.
std::string DecodeToUtf8(const std::string& bytes, const char* encoding)
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "";
    // iconv wants writable input, hence the copy. UTF-8 needs at most four bytes per character,
    // and a character takes at least one input byte, so four times the size is enough.
    std::string in = bytes, out(bytes.size() * 4 + 4, '\0');
    char* inPtr = &in[0];
    char* outPtr = &out[0];
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        return "";
    out.resize(out.size() - outLeft);
    return out;
}

TManifestEntry TextEntry(const std::string& output, const std::string& source)
{
    TManifestEntry entry;
    entry.Kind = "text";
    entry.Output = output;
    entry.Source = source;
    return entry;
}

std::string Build(const TManifestEntry& entry, const TTempFolder& folder)
{
    TBuildContext context;
    context.ContentDir = Fixtures;
    context.OutPath = folder.File("out.txt");
    return BuildText(context, entry);
}

} // namespace

TEST(TextdataTest, EncodingFollowsTheLanguageFolderUnlessGiven)
{
    // An empty Option means the entry gets no encoding option at all. A path without a language
    // folder falls back to CP932, a given option wins over the folder, and the folder is also
    // found below a prefix such as res/.
    struct TCase {
        const char* Output;
        const char* Option;
        const char* Expected;
    } cases[] = {
        {"data/Japanese/evt_Yuyake.txt", "", "CP932"},
        {"data/German/evt_Yuyake.txt", "", "CP1252"},
        {"data/Chinese/evt_Yuyake.txt", "", "CP950"},
        {"data/setting.txt", "", "CP932"},
        {"data/German/names.txt", "CP932", "CP932"},
        {"res/data/Chinese/a.txt", "", "CP950"},
    };
    for (const TCase& c : cases) {
        TManifestEntry entry = TextEntry(c.Output, "x.txt");
        if (*c.Option)
            entry.Options["encoding"] = c.Option;
        EXPECT_EQ(TextEncoding(entry), c.Expected) << c.Output;
    }
}

TEST(TextdataTest, JapaneseAndChineseComeBackUnchangedThroughTheGameEncoding)
{
    struct TCase {
        const char* Output;
        const char* Source;
        const char* Encoding;
    } cases[] = {
        {"data/Japanese/evt.txt", "text/japanese.txt", "CP932"},
        {"data/Chinese/evt.txt", "text/chinese.txt", "CP950"},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        ASSERT_EQ(Build(TextEntry(c.Output, c.Source), folder), "") << c.Source;
        const std::string written = folder.Read("out.txt");
        const std::string source = ReadBytes(Fixtures + "/" + c.Source);
        // DecodeToUtf8 gives "" on failure, so an empty source would make a failed decode look
        // like a match.
        ASSERT_FALSE(source.empty());
        EXPECT_NE(written, source) << c.Source << " was copied, not converted";
        EXPECT_EQ(DecodeToUtf8(written, c.Encoding), source) << c.Source;
    }
}

TEST(TextdataTest, GermanIsWrittenInCp1252)
{
    TTempFolder folder;
    ASSERT_EQ(Build(TextEntry("data/German/evt.txt", "text/german.txt"), folder), "");
    // The literal is split where the next letter is a hex digit: \xDF followed directly by e would
    // be read as one longer escape. 0x96 and 0x80 are the en dash and the euro sign, which CP1252
    // has and Latin-1 lacks.
    EXPECT_EQ(folder.Read("out.txt"), "Gr\xFC\xDF" "e aus K\xF6ln\n\xC4rger \xFC" "ber \xD6l \x96 5 \x80\n");
}

TEST(TextdataTest, LineEndsStayAsWrittenAndAByteOrderMarkIsDropped)
{
    std::string converted;
    // Mixed line ends, an empty line and a last line without a newline must come out as they went
    // in.
    ASSERT_EQ(ConvertText("\xEF\xBB\xBF" "a\r\n\xC3\xA4\n\r\nb", "CP1252", "t.txt", converted), "");
    EXPECT_EQ(converted, "a\r\n\xE4\n\r\nb");
}

TEST(TextdataTest, CharacterTheEncodingLacksNamesFileLineAndColumn)
{
    TTempFolder folder;
    const std::string error = Build(TextEntry("data/German/evt.txt", "text/german_bad.txt"), folder);
    EXPECT_NE(error.find("text/german_bad.txt:3:12:"), std::string::npos) << error;
    EXPECT_NE(error.find("U+3053"), std::string::npos) << error;
    // A refused text must not leave a partly written file behind.
    EXPECT_FALSE(folder.Exists("out.txt"));
}

TEST(TextdataTest, BadInputIsRefusedWithItsPlace)
{
    // Columns count characters, not bytes: in the kana case the umlaut takes two bytes but one
    // column, so the kana is at 2:2. A sequence cut short is reported where it starts. The last
    // case refuses the target encoding itself, so there is no line to name.
    struct TCase {
        const char* Text;
        const char* Encoding;
        const char* Where;
    } cases[] = {
        {"ok\nab\xFF" "c\n", "CP932", "t.txt:2:3:"},          // a byte no UTF-8 starts with
        {"\xC0\xAF", "CP932", "t.txt:1:1:"},                  // overlong '/'
        {"x\n\n\xED\xA0\x80", "CP950", "t.txt:3:1:"},         // a surrogate
        {"abc\xE3\x81", "CP932", "t.txt:1:4:"},               // cut short at the end
        {"\xE3\x81\x82\n\xE2\x82\xAC", "CP932", "t.txt:2:1:"}, // the euro sign is not in CP932
        {"a\n\xC3\xA4\xE3\x81\x82", "CP1252", "t.txt:2:2:"},  // kana after an umlaut
        {"a", "UTF-8", "t.txt:"},
    };
    for (const TCase& c : cases) {
        std::string converted;
        const std::string error = ConvertText(c.Text, c.Encoding, "t.txt", converted);
        EXPECT_EQ(error.compare(0, std::string(c.Where).size(), c.Where), 0) << c.Where << " vs " << error;
    }
}
