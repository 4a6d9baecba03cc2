// Audio CDs played through the music stream, from a drive or from an image file: BIN/CUE (the .bin
// named as the .cue), cdrdao TOC or Nero. Positions are sectors counted from the start of the
// disc (LSN), 75 a second.
#pragma once
#include "platform/Musicstream.h"

#include <cstdint>
#include <memory>
#include <string>

// CD-DA: each sector holds 588 stereo frames of 16-bit little-endian samples at 44100 Hz.
const int32_t CdSectorBytes = 2352;
const int32_t CdSectorFrames = 588;
const int32_t CdSectorsPerSecond = 75;
const int32_t CdMaxTrack = 99;

// The classic CDDB disc id of a table of contents: the start sector of each track in order and
// the lead-out (the sector after the last one).
uint32_t CddbDiscId(const int32_t* trackStarts, int32_t count, int32_t leadOut);

class TCdPlayer : public TMusicSource {
public:
    // A drive may take seconds to answer, so its sectors are read ahead on a thread of their own;
    // an image is read on the audio thread, a sector at a time, unless asked otherwise.
    enum TReading { crAuto,
        crReadAhead };

    // The drive or image at path (empty: the system's CD drive), with its table of contents read;
    // null without a drive, without a disc or with a table that makes no sense.
    static std::unique_ptr<TCdPlayer> Open(const std::string& path, TReading reading = crAuto);
    ~TCdPlayer() override;
    TCdPlayer(const TCdPlayer&) = delete;
    TCdPlayer& operator=(const TCdPlayer&) = delete;

    int32_t FirstTrack() const;
    int32_t LastTrack() const;
    // The track's first sector (its index 1); -1 for a number the disc does not have.
    int32_t TrackStart(int32_t track) const;
    bool IsAudioTrack(int32_t track) const;
    int32_t LeadOut() const;
    uint32_t DiscId() const;

    // Makes this the music source and plays sectors [from, to) once. False, and nothing changes,
    // when the range is empty or leaves the disc.
    bool Play(int32_t from, int32_t to);
    void Stop();
    // From Play until Stop or the end of the range.
    bool Playing() const;
    // Waits (a few seconds at most) until the read-ahead holds sectors sectors or the rest of the
    // range, so that rendering right after has no gap; at once when the audio thread reads itself.
    // False when it gave up waiting.
    bool WaitReadAhead(int32_t sectors) const;

    void Render(int16_t* samples, int32_t frames) override;

    struct TDisc;

private:
    explicit TCdPlayer(std::unique_ptr<TDisc> disc);

    std::unique_ptr<TDisc> Disc;
};
