/*
 * Checks the compiler that turns a text score into a Standard MIDI File. The tests pass text to
 * CompileSong, which fills a byte string and returns "" or an error that starts with file and
 * line. ParseSmf then reads the bytes back without the compiler's help and gives tick totals, note
 * counts and meta events per track to compare. Look at its Error first, because a failed parse
 * returns with just the chunks read up to that point.
 */
#include "Song.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One track chunk as read back. EndTick is the sum of its delta times, and Metas keeps type and
// payload in file order.
struct TParsedTrack {
    long EndTick = 0;
    int NoteOns = 0;
    int Unmatched = 0; // note-ons left without their note-off at the end
    std::vector<std::pair<int, std::string>> Metas;
};

// The numbers stay -1 when the header is refused. Tracks is what the header claims and Chunks what
// the file holds; the parser does not compare the two, so the test has to.
struct TParsedSong {
    int Format = -1, Tracks = -1, Division = -1;
    std::vector<TParsedTrack> Chunks;
    std::string Error;
};

uint32_t BigEndian(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// A reader of Standard MIDI Files written from the file format alone.
TParsedSong ParseSmf(const std::string& b)
{
    TParsedSong song;
    if (b.size() < 14 || b.compare(0, 4, "MThd") != 0 || BigEndian(b, 4, 4) != 6) {
        song.Error = "no MThd of length 6";
        return song;
    }
    song.Format = int(BigEndian(b, 8, 2));
    song.Tracks = int(BigEndian(b, 10, 2));
    song.Division = int(BigEndian(b, 12, 2));
    size_t at = 14;
    while (at < b.size()) {
        if (at + 8 > b.size() || b.compare(at, 4, "MTrk") != 0) {
            song.Error = "no MTrk at " + std::to_string(at);
            return song;
        }
        const size_t end = at + 8 + BigEndian(b, at + 4, 4);
        if (end > b.size()) {
            song.Error = "chunk at " + std::to_string(at) + " runs past the file";
            return song;
        }
        at += 8;
        TParsedTrack track;
        // Holds counts, not flags, so a key struck twice needs two note-offs.
        std::map<int, int> sounding; // channel << 8 | key
        int status = 0;
        bool ended = false;
        // Reads a variable-length number: seven bits per byte, with the high bit set on each byte
        // but the last. 87 40 gives 7 * 128 + 64 = 960. It fails when four bytes, or the end of
        // the chunk, pass without a last byte.
        auto varLength = [&](long& value) {
            value = 0;
            for (int i = 0; i < 4 && at < end; i++) {
                const uint8_t c = uint8_t(b[at++]);
                value = value << 7 | (c & 0x7F);
                if (!(c & 0x80))
                    return true;
            }
            return false;
        };
        while (at < end && !ended) {
            long delta;
            if (!varLength(delta)) {
                song.Error = "broken delta time";
                return song;
            }
            track.EndTick += delta;
            if (at >= end)
                break;
            // Running status: a byte below 0x80 is already data for the previous status, so
            // nothing is consumed here. Meta and system exclusive events set status back to 0, so
            // the event after them must bring its own.
            if (uint8_t(b[at]) & 0x80)
                status = uint8_t(b[at++]);
            if (status == 0xFF) {
                const int type = uint8_t(b[at++]);
                long length;
                if (!varLength(length) || at + size_t(length) > end)
                    break;
                track.Metas.push_back({type, b.substr(at, size_t(length))});
                at += size_t(length);
                ended = type == 0x2F;
                status = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                long length;
                if (!varLength(length))
                    break;
                at += size_t(length);
                status = 0;
            } else if (status >= 0x80) {
                const int kind = status & 0xF0;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two.
                const size_t dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                if (at + dataBytes > end)
                    break;
                const int key = (status & 0x0F) << 8 | uint8_t(b[at]);
                // A note-on with velocity 0 is a note-off by another name.
                const bool on = kind == 0x90 && uint8_t(b[at + 1]) > 0;
                const bool off = kind == 0x80 || (kind == 0x90 && !on);
                if (on)
                    track.NoteOns++, sounding[key]++;
                if (off && sounding[key] > 0)
                    sounding[key]--;
                at += dataBytes;
            } else {
                song.Error = "data byte without a status";
                return song;
            }
        }
        // The breaks above end here too: an event cut short leaves ended false. The second half
        // catches bytes that follow the end-of-track event inside the chunk.
        if (!ended || at != end) {
            song.Error = "chunk does not close with its end-of-track at its length";
            return song;
        }
        for (const auto& key : sounding)
            track.Unmatched += key.second;
        song.Chunks.push_back(track);
    }
    return song;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(SongTest, TestSongIsAFormatOneFileWithItsLoopPointUpFront)
{
    const std::string score = ReadBytes(LMV_SOURCE_DIR "/tests/tools/fixtures/songs/test.txt");
    ASSERT_FALSE(score.empty());
    std::string b;
    ASSERT_EQ(CompileSong(score, "test.txt", b), "");
    const TParsedSong song = ParseSmf(b);
    ASSERT_EQ(song.Error, "");
    EXPECT_EQ(song.Format, 1);
    EXPECT_EQ(song.Division, 480);
    EXPECT_EQ(song.Tracks, 3); // conductor, lead, bass
    ASSERT_EQ(int(song.Chunks.size()), song.Tracks);

    // Five bars of 4/4 at 480 per quarter note; the score loops after its first bar.
    for (const TParsedTrack& track : song.Chunks)
        EXPECT_EQ(track.EndTick, 5 * 1920);
    EXPECT_EQ(song.Chunks[1].NoteOns, 18);
    EXPECT_EQ(song.Chunks[2].NoteOns, 17);
    for (const TParsedTrack& track : song.Chunks)
        EXPECT_EQ(track.Unmatched, 0);
    bool tempo = false;
    for (const auto& meta : song.Chunks[0].Metas)
        if (meta.first == 0x51)
            tempo = meta.second == std::string("\x06\xEF\x91", 3); // 60000000 / 132 microseconds
    EXPECT_TRUE(tempo);

    // The game's reading: "Repeat=" among the first 256 bytes, its length byte just before.
    const size_t found = b.substr(0, 256).find("Repeat=");
    ASSERT_NE(found, std::string::npos);
    ASSERT_GE(found, 3u);
    ASSERT_LT(found + 8, 256u);
    EXPECT_EQ(b.substr(found - 3, 2), "\xFF\x01");
    // The length byte covers the whole text, so it is 11 here: seven for "Repeat=" and four
    // digits. The check for more than 7 keeps the subtraction below from wrapping.
    const size_t length = uint8_t(b[found - 1]);
    ASSERT_GT(length, 7u);
    EXPECT_EQ(b.substr(found + 7, length - 7), "1920");
}

TEST(SongTest, ScoreMistakesNameTheirLine)
{
    const std::string head = "tempo 120\ntrack a channel=1 program=1\n";
    struct TCase {
        std::string Text;
        const char* Where;
    } cases[] = {
        {head + "C4:1/4 H4:1/4\n", "s.txt:3:"},
        {head + "C4:1/7\n", "s.txt:3:"},
        {head + "C4:1/4 C4\n", "s.txt:3:"},
        {head + "G9:1/4 G#9:1/4\n", "s.txt:3:"},
        {head + "C4:1/4.\nC4:1/4 |\n", "s.txt:4:"},
        {head + "v0 C4:1/4\n", "s.txt:3:"},
        {head + "C4:1/1 loop C4:1/1\ntrack b channel=2 program=1\nloop C4:1/1\n", "s.txt:5:"},
        {head + "C4:1/1 loop\n", "s.txt:3:"},
        {head + "tempo 90\n", "s.txt:3:"},
        {"time 3/5\n", "s.txt:1:"},
        {"track a channel=17 program=1\n", "s.txt:1:"},
        {"track a program=1\n", "s.txt:1:"},
        {head + "track b channel=1 program=2\n", "s.txt:3:"},
        {"C4:1/4\n", "s.txt:1:"},
    };
    for (const TCase& c : cases) {
        std::string smf;
        const std::string error = CompileSong(c.Text, "s.txt", smf);
        EXPECT_EQ(error.compare(0, std::string(c.Where).size(), c.Where), 0) << c.Text << " -> " << error;
    }
}

TEST(SongTest, NotesChordsAndRestsLandOnTheirTicks)
{
    // A sharp's '#' is no comment; a word that starts with '#' is.
    const std::string text = "time 3/4\ntrack a channel=10 program=1 # drums\n"
                             "C#4:1/4 r:1/8 E4+G4:1/8. Bb3:1/8. | # one bar of 3/4\nC-1:3/8 G9:3/8\n";
    std::string smf;
    ASSERT_EQ(CompileSong(text, "s.txt", smf), "");
    const TParsedSong song = ParseSmf(smf);
    ASSERT_EQ(song.Error, "");
    ASSERT_EQ(song.Chunks.size(), 2u);
    // One each for C#4, Bb3, C-1 and G9, and two for the chord. The first bar lasts 480 + 240 +
    // 360 + 360 = 1440 ticks, the second 720 + 720.
    EXPECT_EQ(song.Chunks[1].NoteOns, 6);
    EXPECT_EQ(song.Chunks[1].Unmatched, 0);
    EXPECT_EQ(song.Chunks[1].EndTick, 2 * 1440);
    // No loop marker: the game's default, the start.
    EXPECT_NE(smf.find(std::string("\xFF\x01\x08Repeat=0", 11)), std::string::npos);
}
