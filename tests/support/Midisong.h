// Small standard MIDI files for tests: events placed at absolute ticks, written as a format 0 or
// format 1 file.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Collects MIDI events per track in any tick order and turns them into the bytes of a standard
// MIDI file. The event methods encode a message and pass it to Add, which creates missing tracks;
// Bytes then sorts copies of the tracks and converts absolute ticks to delta times. Since Bytes
// leaves the song unchanged, it can be called repeatedly, with more events added in between.
class TMidiSong {
public:
    explicit TMidiSong(uint16_t division = 480) : Division(division) {}

    void Tempo(uint32_t tick, uint32_t microsPerQuarter, int track = 0)
    {
        // The tempo takes three bytes, high byte first: 500000 becomes 07 A1 20. Bits above the
        // 24th are lost.
        Add(track, tick, {char(0xFF), 0x51, 3, char(microsPerQuarter >> 16), char(microsPerQuarter >> 8),
                             char(microsPerQuarter)});
    }
    void Text(uint32_t tick, const std::string& text, int track = 0)
    {
        // The length is a single byte here, so the text must stay under 128 bytes.
        std::string e = {char(0xFF), 0x01, char(text.size())};
        Add(track, tick, e + text);
    }
    void Program(uint32_t tick, uint8_t channel, uint8_t program, int track = 0)
    {
        Add(track, tick, {char(0xC0 | channel), char(program)});
    }
    void Control(uint32_t tick, uint8_t channel, uint8_t control, uint8_t value, int track = 0)
    {
        Add(track, tick, {char(0xB0 | channel), char(control), char(value)});
    }
    void Note(uint32_t tick, uint32_t length, uint8_t key, uint8_t velocity = 100, uint8_t channel = 0,
        int track = 0)
    {
        Add(track, tick, {char(0x90 | channel), char(key), char(velocity)});
        Add(track, tick + length, {char(0x80 | channel), char(key), 0});
    }
    // The track's end of track event goes at this tick (else after its last event).
    void End(uint32_t tick, int track = 0)
    {
        Track(track);
        Ends[size_t(track)] = tick;
    }

    // One track (format 0) or every track (format 1).
    std::string Bytes(int format = 0) const
    {
        std::string out = "MThd";
        Be(out, 6, 4);
        Be(out, uint32_t(format), 2);
        Be(out, uint32_t(Tracks.size()), 2);
        Be(out, Division, 2);
        for (size_t t = 0; t < Tracks.size(); t++) {
            std::vector<TEvent> events = Tracks[t];
            // The sort must be stable: events on one tick keep the order in which they were added,
            // such as a program change before its note.
            std::stable_sort(
                events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.Tick < b.Tick; });
            std::string body;
            uint32_t now = 0;
            for (const TEvent& e : events) {
                Number(body, e.Tick - now);
                body += e.Bytes;
                now = e.Tick;
            }
            // An end tick of 0, or one before the last event, puts the end right after that event.
            Number(body, Ends[t] > now ? Ends[t] - now : 0);
            body += std::string{char(0xFF), 0x2F, 0};
            out += "MTrk";
            Be(out, uint32_t(body.size()), 4);
            out += body;
        }
        return out;
    }

private:
    struct TEvent {
        uint32_t Tick;
        std::string Bytes;
    };

    void Track(int track)
    {
        // Tracks and Ends grow together, as Bytes indexes both alike. Using track 2 first also
        // creates tracks 0 and 1, written with only an end event.
        while (Tracks.size() <= size_t(track)) {
            Tracks.emplace_back();
            Ends.push_back(0);
        }
    }
    void Add(int track, uint32_t tick, const std::string& bytes)
    {
        Track(track);
        Tracks[size_t(track)].push_back({tick, bytes});
    }
    static void Be(std::string& out, uint32_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; i--)
            out += char((value >> (8 * i)) & 0xFF);
    }
    static void Number(std::string& out, uint32_t value)
    {
        // Five groups of seven bits are enough for 32 bits.
        char bytes[5];
        int n = 0;
        do {
            bytes[n++] = char(value & 0x7F);
            value >>= 7;
        } while (value);
        // Groups were gathered lowest first and go out highest first, with the top bit set on all
        // but the last: 480 becomes 83 60.
        while (n > 1)
            out += char(bytes[--n] | 0x80);
        out += bytes[0];
    }

    uint16_t Division;
    std::vector<std::vector<TEvent>> Tracks;
    std::vector<uint32_t> Ends;
};
