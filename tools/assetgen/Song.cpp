/*
 * Turns the text score into the bytes of a MIDI file in one pass over its lines, then writes the
 * chunks. While reading, each track keeps its own write position in ticks and its current
 * velocity, and notes are stored as finished MIDI bytes with absolute ticks. Once the whole score
 * has passed its checks, the conductor chunk is written first and then one chunk per track, with
 * ticks turned into deltas. A problem ends the work at once with a message, so the caller's output
 * is assigned only when the score is good.
 */
#include "Song.h"

#include "Builders.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// A whole note is 1920 ticks, so 1/128 is 15 ticks and the triplet 1/12 is 160, while 1/256 would
// be 7.5 and is refused by ReadLength.
const int TicksPerQuarter = 480;
const int TicksPerWhole = 4 * TicksPerQuarter;

struct TEvent {
    // Absolute, counted from the start of the song; TrackChunk turns it into the distance from the
    // event before.
    long Tick;
    std::string Bytes; // status and data, or a whole meta event
};

struct TTrack {
    std::string Name;
    int Channel = 0; // 0-based, as on the wire
    int Program = 0; // 0-based
    // The velocity for the next note: the track line sets the start value and each v word replaces
    // it from there on.
    int Velocity = 100;
    // -1 in Volume or Pan means the track line gave none, and then no controller event is written;
    // 0 is a real value.
    int Volume = -1;
    int Pan = -1;
    // Where the next note or rest begins, and after the last word the track's length.
    long Tick = 0;
    bool Looped = false;
    std::vector<TEvent> Events;
};

bool ReadInt(const std::string& word, long& value)
{
    // strtol would skip a leading blank and take a plus sign, so both are turned away first. A
    // minus sign passes, which octave -1 needs.
    if (word.empty() || word[0] == '+' || word[0] == ' ')
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    value = std::strtol(word.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

// "C4", "D#5", "Bb3" as a MIDI note number.
bool ReadPitch(const std::string& word, int& note)
{
    // Semitones above C in the same octave, indexed by letter from A, hence the 9 and 11 in front.
    static const int Semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (word.size() < 2 || word[0] < 'A' || word[0] > 'G')
        return false;
    // An accidental may leave the octave: Cb4 is 48 + 12 - 1 = 59, the same note as B3. The range
    // is therefore checked on the finished number, not here.
    int value = Semitones[word[0] - 'A'];
    size_t at = 1;
    if (word[at] == '#')
        value++, at++;
    else if (word[at] == 'b')
        value--, at++;
    long octave;
    if (!ReadInt(word.substr(at), octave) || octave < -1 || octave > 9)
        return false;
    // C4 gives 12 * 5 + 0 = 60 and Bb3 gives 12 * 4 + 10 = 58. G9 is exactly 127, so G#9 is
    // refused, as is Cb-1 at -1.
    note = static_cast<int>(12 * (octave + 1) + value);
    return note >= 0 && note <= 127;
}

// "1/4", "3/8", "1/8." as ticks; lengths that fall between ticks are refused.
bool ReadLength(const std::string& word, long& ticks)
{
    std::string text = word;
    const bool dotted = !text.empty() && text.back() == '.';
    if (dotted)
        text.pop_back();
    const size_t slash = text.find('/');
    long count, division;
    if (slash == std::string::npos || !ReadInt(text.substr(0, slash), count) ||
        !ReadInt(text.substr(slash + 1), division) || count <= 0 || count > 64 || division <= 0)
        return false;
    // The dot multiplies by 3/2, kept as whole numbers so the remainder test is exact: 1/8. is
    // 1920 * 3 / (8 * 2) = 360. As the numerator is above 0, a length that passes is at least one
    // tick.
    long numerator = TicksPerWhole * count * (dotted ? 3 : 1);
    long denominator = division * (dotted ? 2 : 1);
    if (numerator % denominator != 0)
        return false;
    ticks = numerator / denominator;
    return true;
}

// Big-endian, as MIDI files want it: 480 in two bytes becomes 01 E0.
void PutNumber(std::string& bytes, uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; i--)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

// Seven bits per byte, highest group first, with the top bit set on all but the last byte: 480 is
// 3 * 128 + 96 and becomes 83 60.
void PutVarLength(std::string& bytes, uint32_t value)
{
    // Five groups of seven bits hold any 32-bit value; the length limit in CompileSong keeps event
    // distances to the four bytes a MIDI file allows.
    char groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        bytes += static_cast<char>(groups[--count] | 0x80);
    bytes += groups[0];
}

std::string Meta(int type, const std::string& data)
{
    std::string bytes;
    bytes += '\xFF';
    bytes += static_cast<char>(type);
    PutVarLength(bytes, static_cast<uint32_t>(data.size()));
    return bytes + data;
}

// The status byte carries the channel in its low four bits, so channel must be 0..15. Leaving out
// second gives a message with one data byte, as a program change needs.
std::string Channel(int status, int channel, int first, int second = -1)
{
    std::string bytes;
    bytes += static_cast<char>(status | channel);
    bytes += static_cast<char>(first);
    if (second >= 0)
        bytes += static_cast<char>(second);
    return bytes;
}

// Events in tick order, closed by an end-of-track at endTick.
std::string TrackChunk(const std::vector<TEvent>& events, long endTick)
{
    // The events are not sorted here. One with a lower tick than its predecessor would wrap to a
    // huge unsigned distance, so callers must add them in order.
    std::string data;
    long tick = 0;
    for (const TEvent& event : events) {
        PutVarLength(data, static_cast<uint32_t>(event.Tick - tick));
        data += event.Bytes;
        tick = event.Tick;
    }
    PutVarLength(data, static_cast<uint32_t>(endTick - tick));
    data += Meta(0x2F, "");
    std::string chunk = "MTrk";
    // The length counts the events and the end-of-track, but not the eight bytes of "MTrk" and the
    // length itself.
    PutNumber(chunk, static_cast<uint32_t>(data.size()), 4);
    return chunk + data;
}

// A track line's key=value words; answers "" or what is wrong.
std::string ReadTrackLine(std::istringstream& words, TTrack& track)
{
    // An '=' in the name means the name was forgotten, as in 'track channel=1 program=5'; without
    // this test channel=1 would become the name.
    if (!(words >> track.Name) || track.Name.find('=') != std::string::npos || track.Name[0] == '#')
        return "a track is 'track NAME channel=C program=P ...'";
    // Channel and Program are 0 by default, which is also a valid choice, so flags must record
    // whether they were given.
    bool channel = false, program = false;
    std::string word;
    while (words >> word && word[0] != '#') {
        const size_t eq = word.find('=');
        long value;
        if (eq == std::string::npos || !ReadInt(word.substr(eq + 1), value))
            return "'" + word + "' is not KEY=NUMBER";
        const std::string key = word.substr(0, eq);
        // Range and key are tested together, so a known key with a bad value falls through to the
        // same message as an unknown key. Channel and program go from 1-based in the text to
        // 0-based in the bytes.
        if (key == "channel" && value >= 1 && value <= 16)
            track.Channel = static_cast<int>(value - 1), channel = true;
        else if (key == "program" && value >= 1 && value <= 128)
            track.Program = static_cast<int>(value - 1), program = true;
        else if (key == "velocity" && value >= 1 && value <= 127)
            track.Velocity = static_cast<int>(value);
        else if (key == "volume" && value >= 0 && value <= 127)
            track.Volume = static_cast<int>(value);
        else if (key == "pan" && value >= 0 && value <= 127)
            track.Pan = static_cast<int>(value);
        else
            return "'" + word + "' is no track option or out of range";
    }
    if (!channel || !program)
        return "a track needs channel= and program=";
    return "";
}

} // namespace

std::string CompileSong(const std::string& text, const std::string& name, std::string& smf)
{
    double bpm = 120;
    long beats = 4, beatUnit = 4;
    std::vector<TTrack> tracks;
    long loopTick = 0;
    // 0 means that no track has marked a loop yet, as lines are numbered from 1.
    int loopLine = 0;

    std::istringstream in(text);
    std::string textLine;
    for (int number = 1; std::getline(in, textLine); number++) {
        const std::string where = name + ":" + std::to_string(number) + ": ";
        std::istringstream words(textLine);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        if (word == "tempo" || word == "time") {
            // Bar lines are checked against the time signature while the score is read, so it must
            // be settled before the first note.
            if (!tracks.empty())
                return where + word + " belongs before the first track";
            std::string value, rest;
            if (!(words >> value) || (words >> rest && rest[0] != '#'))
                return where + "'" + word + "' takes one value";
            if (word == "tempo") {
                char* end = nullptr;
                // The lower bound of 4 gives 15000000 microseconds, which still fits in 24 bits,
                // while 3 would give 20000000. The range test is written as a negation so that
                // "nan" is refused too.
                bpm = std::strtod(value.c_str(), &end);
                // The tempo event holds microseconds per quarter note in 24 bits.
                if (*end != '\0' || !(bpm >= 4 && bpm <= 1000))
                    return where + "tempo '" + value + "' is not 4..1000 quarter notes per minute";
            } else {
                const size_t slash = value.find('/');
                long unit = 0;
                // A power of two has a single bit set, so unit & (unit - 1) is 0. With units up to
                // 32 a bar is always a whole number of ticks: 7/32 is 1920 * 7 / 32 = 420.
                if (slash == std::string::npos || !ReadInt(value.substr(0, slash), beats) ||
                    !ReadInt(value.substr(slash + 1), unit) || beats < 1 || beats > 32 || unit < 1 || unit > 32 ||
                    (unit & (unit - 1)) != 0)
                    return where + "time '" + value + "' is not BEATS/UNIT with UNIT a power of two";
                beatUnit = unit;
            }
            continue;
        }
        if (word == "track") {
            TTrack track;
            std::string error = ReadTrackLine(words, track);
            if (!error.empty())
                return where + error;
            // A program change acts on the whole channel, so tracks may share a channel only with
            // the same program; otherwise one would change the other's instrument.
            for (const TTrack& other : tracks)
                if (other.Channel == track.Channel && other.Program != track.Program)
                    return where + "channel " + std::to_string(track.Channel + 1) + " already plays another program in track " +
                           other.Name;
            tracks.push_back(track);
            continue;
        }
        if (tracks.empty())
            return where + "'" + word + "' before the first track";

        // Taken afresh on each line, because adding a track may move the others in memory and
        // leave an older reference dangling.
        TTrack& track = tracks.back();
        // In 3/4 this is 1920 * 3 / 4 = 1440 ticks.
        const long barTicks = TicksPerWhole * beats / beatUnit;
        // The first word was read already to tell score from settings, so the loop handles a word
        // before it fetches the next.
        do {
            if (word[0] == '#')
                break;
            if (word == "|") {
                if (track.Tick % barTicks != 0)
                    return where + "bar line at tick " + std::to_string(track.Tick) + ", not at the start of a bar";
            } else if (word == "loop") {
                if (track.Looped)
                    return where + "track " + track.Name + " has its loop point already";
                // The file holds one loop point for the whole song, so each later mark must fall
                // on the tick of the first.
                if (loopLine != 0 && loopTick != track.Tick)
                    return where + "loop point at tick " + std::to_string(track.Tick) + ", but line " +
                           std::to_string(loopLine) + " put it at tick " + std::to_string(loopTick);
                track.Looped = true;
                loopTick = track.Tick;
                loopLine = number;
            } else if (word[0] == 'v' && word.size() > 1) {
                // No clash with notes: pitches start with a capital letter and a rest with 'r'. A
                // lone 'v' goes to the note branch and fails there for want of a colon.
                long velocity;
                if (!ReadInt(word.substr(1), velocity) || velocity < 1 || velocity > 127)
                    return where + "velocity '" + word + "' is not v1..v127";
                track.Velocity = static_cast<int>(velocity);
            } else {
                const size_t colon = word.find(':');
                long ticks;
                if (colon == std::string::npos || !ReadLength(word.substr(colon + 1), ticks))
                    return where + "'" + word + "' is not PITCH:LENGTH with a length like 1/4, 1/8. or 3/8";
                const std::string pitches = word.substr(0, colon);
                if (pitches != "r") {
                    std::vector<int> notes;
                    // The <= lets a trailing '+' be seen: "C4+" yields an empty last pitch, which
                    // ReadPitch refuses, instead of passing as a plain C4.
                    for (size_t begin = 0; begin <= pitches.size();) {
                        size_t plus = pitches.find('+', begin);
                        if (plus == std::string::npos)
                            plus = pitches.size();
                        int note;
                        if (!ReadPitch(pitches.substr(begin, plus - begin), note))
                            return where + "'" + pitches.substr(begin, plus - begin) +
                                   "' is no pitch from C-1 to G9 like C4, D#5, Bb3";
                        notes.push_back(note);
                        begin = plus + 1;
                    }
                    // All note-ons come before all note-offs, and the next note starts no earlier
                    // than these end, so the events stay in tick order. C4+E4+G4:1/2 at tick 0
                    // gives three ons at 0 and three offs at 960. A repeated note is released
                    // before it is struck again.
                    for (int note : notes)
                        track.Events.push_back({track.Tick, Channel(0x90, track.Channel, note, track.Velocity)});
                    for (int note : notes)
                        track.Events.push_back({track.Tick + ticks, Channel(0x80, track.Channel, note, 64)});
                }
                track.Tick += ticks;
            }
        } while (words >> word);
    }

    if (tracks.empty())
        return name + ": a song needs a track";
    long endTick = 0;
    for (const TTrack& track : tracks)
        endTick = track.Tick > endTick ? track.Tick : endTick;
    if (endTick == 0)
        return name + ": the song has no length";
    // With the loop point at the end there would be nothing left to repeat.
    if (loopLine != 0 && loopTick >= endTick)
        return name + ":" + std::to_string(loopLine) + ": the loop point is at the end of the song";
    // The largest number four variable-length bytes can hold. No distance between events exceeds
    // endTick, so this one test covers them all.
    if (endTick > 0x0FFFFFFF)
        return name + ": the song is too long";

    smf = "MThd";
    PutNumber(smf, 6, 4);
    PutNumber(smf, 1, 2);
    // One more than the score's tracks, for the conductor.
    PutNumber(smf, static_cast<uint32_t>(tracks.size() + 1), 2);
    PutNumber(smf, TicksPerQuarter, 2);

    // The game looks for the loop point only in the first 256 bytes: it leads the conductor.
    std::vector<TEvent> conductor;
    // A song without a loop word gets Repeat=0, since loopTick then still has its first value.
    conductor.push_back({0, Meta(0x01, "Repeat=" + std::to_string(loopTick))});
    std::string tempo;
    // At 132 quarter notes per minute this is 454545 microseconds.
    PutNumber(tempo, static_cast<uint32_t>(std::lround(60000000.0 / bpm)), 3);
    conductor.push_back({0, Meta(0x51, tempo)});
    int unitPower = 0;
    // The signature stores the unit as an exponent of two: 8 becomes 3.
    while ((1L << unitPower) < beatUnit)
        unitPower++;
    std::string signature;
    signature += static_cast<char>(beats);
    signature += static_cast<char>(unitPower);
    signature += static_cast<char>(24 * 4 / beatUnit); // MIDI clocks per beat
    signature += static_cast<char>(8);
    conductor.push_back({0, Meta(0x58, signature)});
    smf += TrackChunk(conductor, endTick);

    for (const TTrack& track : tracks) {
        std::vector<TEvent> events;
        // These go in at tick 0 ahead of the score, so the instrument, volume and pan are set
        // before the first note sounds. TrackChunk keeps this order among events on the same tick.
        events.push_back({0, Meta(0x03, track.Name)});
        events.push_back({0, Channel(0xC0, track.Channel, track.Program)});
        if (track.Volume >= 0)
            events.push_back({0, Channel(0xB0, track.Channel, 7, track.Volume)});
        if (track.Pan >= 0)
            events.push_back({0, Channel(0xB0, track.Channel, 10, track.Pan)});
        events.insert(events.end(), track.Events.begin(), track.Events.end());
        // Each chunk ends at the song's end, not the track's own, so a shorter track is filled
        // with silence and all finish together.
        smf += TrackChunk(events, endTick);
    }
    return "";
}

std::string BuildSong(const TBuildContext& context, const TManifestEntry& entry)
{
    return BuildFromSource(context, entry, CompileSong);
}
