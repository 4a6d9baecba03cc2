// The dialogue scripts of the data tree against the way the game lays a line out: a line over
// 60 bytes is cut in two at the first space after its 30th byte (after byte 50, or 51 past a
// lead byte, when that space is missing or leaves more than 58 bytes), whoever the player is.
// So a long line has to carry a space between two phrases where it should break, and neither
// half may start with what cannot begin a line.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string GameDir = LMV_GAME_DIR;

struct TLanguage {
    const char* Folder;
    const char* Encoding;
    const char* Quote;  // the opening quote the second line is indented to
    int ByteWidth;      // px of one byte in the dialogue font
    bool FixedPitch;    // widths can be told from bytes
};

const TLanguage Japanese = {"Japanese", "CP932", "\x81\x75", 8, true};
const TLanguage German = {"German", "CP1252", "''", 6, false};
const TLanguage Chinese = {"Chinese", "CP950", "\xA1\x75", 8, true};
const TLanguage* const Languages[] = {&Japanese, &German, &Chinese};

const int TextX = 20, FrameWidth = 512, GlyphWidth = 8;
const size_t OneLine = 60, SearchFrom = 30, MaxRest = 58, Fallback = 20;

bool IsLead(const TLanguage& language, uint8_t b)
{
    if (&language == &Japanese)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (&language == &Chinese)
        return b >= 0x81 && b <= 0xFE;
    return false;
}

std::string Convert(const std::string& text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "";
    std::string in = text, out(text.size() * 4 + 4, '\0');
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

std::vector<uint32_t> CodePoints(const std::string& utf8)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < utf8.size(); k++)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        codes.push_back(code);
        i += length;
    }
    return codes;
}

std::set<uint32_t> Set(const char* utf8)
{
    const std::vector<uint32_t> codes = CodePoints(utf8);
    return std::set<uint32_t>(codes.begin(), codes.end());
}

// Small kana, the long-vowel mark, closing and pausing punctuation, iteration marks, blanks.
const std::set<uint32_t> NoLineStart = Set("ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶー"
                                           "、。，．・：；？！…‥」』）］｝〕〉》】ゝゞヽヾ々～　"
                                           ",.!?:;)]}' ");
const std::set<uint32_t> NoLineEnd = Set("「『（［｛〔〈《【([{");

// The line as the game shows it to player character p: the first "!Player" is the partner's
// name, the first "PlayerS" the player's without its first 0x82 0xB1, the first "Player" the
// player's own.
std::string Shown(std::string text, const std::vector<std::string>& names, int p)
{
    auto replace = [&](const std::string& pattern, const std::string& name) {
        const size_t at = text.find(pattern);
        if (at != std::string::npos)
            text.replace(at, pattern.size(), name);
    };
    std::string shortName = names[size_t(p)];
    const size_t cut = shortName.find("\x82\xB1");
    if (cut != std::string::npos)
        shortName.erase(cut, 2);
    replace("!Player", names[size_t((p + 1) % 5)]);
    replace("PlayerS", shortName);
    replace("Player", names[size_t(p)]);
    return text;
}

// What is wrong with how the line is laid out; empty when nothing is.
std::string LayoutFault(const TLanguage& language, const std::string& text)
{
    if (text.size() <= OneLine) {
        if (language.FixedPitch && TextX + GlyphWidth * int(text.size()) > FrameWidth)
            return "runs off the frame";
        return "";
    }
    size_t g = Fallback;
    const size_t space = text.find(' ', SearchFrom);
    const bool atSpace = space != std::string::npos && text.size() - (space + 1) <= MaxRest;
    if (atSpace)
        g = space + 1 - SearchFrom;
    size_t position = 1;
    while (position <= g + SearchFrom && position <= text.size())
        position += IsLead(language, uint8_t(text[position - 1])) ? 2 : 1;
    const std::string first = text.substr(0, std::min(position - 1, text.size()));
    const std::string rest = text.substr(first.size());
    if (!atSpace)
        return "breaks after byte " + std::to_string(first.size()) + ", not at a space between phrases";

    const std::vector<uint32_t> restCodes = CodePoints(Convert(rest, language.Encoding, "UTF-8"));
    std::string shownFirst = first;
    while (!shownFirst.empty() && shownFirst.back() == ' ')
        shownFirst.pop_back();
    const std::vector<uint32_t> firstCodes = CodePoints(Convert(shownFirst, language.Encoding, "UTF-8"));
    if (restCodes.empty() || firstCodes.empty())
        return "a half is empty or does not decode";
    if (NoLineStart.count(restCodes.front()))
        return "the second line starts with what cannot begin a line";
    if (NoLineEnd.count(firstCodes.back()))
        return "the first line ends with an opening bracket";

    if (language.FixedPitch) {
        const size_t quote = text.find(language.Quote);
        const int indent = quote == std::string::npos ? 0 : int(quote + 1) * language.ByteWidth;
        if (TextX + GlyphWidth * int(shownFirst.size()) > FrameWidth)
            return "the first line runs off the frame";
        if (TextX + indent + GlyphWidth * int(rest.size()) > FrameWidth)
            return "the second line runs off the frame";
    }
    return "";
}

// The records of a file in the token format: '#' lines skipped, commas outside quotes part.
std::vector<std::vector<std::string>> Records(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> records;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> tokens(1);
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                tokens.emplace_back();
            else
                tokens.back() += c;
        }
        records.push_back(tokens);
    }
    return records;
}

std::string FromCp932(const std::string& utf8) { return Convert(utf8, "UTF-8", "CP932"); }

} // namespace

// The faults a player met, each written the way the game would have cut it.
TEST(DialogueTest, TheLayoutCheckFindsLinesThatBreakBadly)
{
    struct TCase {
        const char* Text;  // UTF-8, shown in Japanese
        bool Fault;
    } cases[] = {
        // No space: cut inside a word, before a small kana ("おもち" / "ゃの国").
        {"ルーラ「夜が明けたら、床と天井が出てきたよ。おもちゃの国みたい。」", true},
        // The same at a space between the phrases.
        {"ルーラ「夜が明けたら、床と天井が出てきたよ。 おもちゃの国みたい。」", false},
        // A space, but the second line would open with the ellipsis.
        {"ルーラ「フィプ、こわくないもん！ ……ほんのちょっとだけ、こわいけど。」", true},
        // A space, but with a long-vowel mark after it.
        {"ノヴァターム「スクリーンセーバーの番人でもあるスクリ ーンです。ほんとうです。」", true},
        // The only space comes too early to count, so the cut falls after byte 50.
        {"ルーラ「スクリーンセーバー？ お星さまが跳ねるやつ、見せて見せて！」", true},
        // Short enough for one line.
        {"ケストラ「ほうきの裏？　わたしたち、飛んでるんだけど！」", false},
        // Broken well, but the second line runs past the frame's right edge.
        {"シャボンカード「遊んでるだけだよ！ ボクの泡の中はまあるくて暖かいんだよ、ほんとうに。」", true},
    };
    for (const TCase& c : cases) {
        const std::string text = FromCp932(c.Text);
        ASSERT_FALSE(text.empty()) << c.Text;
        EXPECT_EQ(!LayoutFault(Japanese, text).empty(), c.Fault) << c.Text << ": " << LayoutFault(Japanese, text);
    }
}

// Every Talk line of every script, in every language, for every player character.
TEST(DialogueTest, EveryShippedLineBreaksBetweenPhrases)
{
    std::vector<std::string> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(GameDir + "/data/Japanese")) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, 4, "evt_") == 0)
            scripts.push_back(name);
    }
    std::sort(scripts.begin(), scripts.end());
    ASSERT_GE(scripts.size(), 6u);

    for (const TLanguage* language : Languages) {
        const std::string folder = GameDir + "/data/" + language->Folder + "/";
        const auto setting = Records(folder + "setting.txt");
        ASSERT_FALSE(setting.empty()) << language->Folder;
        ASSERT_GE(setting[0].size(), 9u) << language->Folder;
        const std::vector<std::string> names(setting[0].begin() + 2, setting[0].begin() + 9);
        for (const std::string& script : scripts) {
            const auto records = Records(folder + script);
            EXPECT_FALSE(records.empty()) << language->Folder << "/" << script;
            for (size_t i = 0; i < records.size(); i++) {
                if (records[i][0] != "Talk" || records[i].size() < 3)
                    continue;
                for (int p = 0; p < 7; p++) {
                    const std::string text = Shown(records[i][2], names, p);
                    const std::string fault = LayoutFault(*language, text);
                    EXPECT_EQ(fault, "") << language->Folder << "/" << script << " line " << i + 1
                                         << " for character " << p << ": "
                                         << Convert(text, language->Encoding, "UTF-8");
                }
            }
        }
    }
}
