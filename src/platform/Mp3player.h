// MP3 files played once through the music stream. The whole file is read when it is opened, so
// that the audio thread decodes from memory and never waits on the disk.
#pragma once
#include "platform/Musicstream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TMp3Player : public TMusicSource {
public:
    TMp3Player();
    ~TMp3Player() override;
    TMp3Player(const TMp3Player&) = delete;
    TMp3Player& operator=(const TMp3Player&) = delete;

    // Opens the file at path as it is given (a path of this system; a relative one is found from
    // the current folder), closing the one before. False when it cannot be read or holds no MPEG
    // audio; nothing is open then.
    bool Open(const std::string& path);
    // The same from the bytes of a file, which are copied.
    bool OpenBytes(const uint8_t* data, size_t size);
    // Back to the first sample; false when nothing is open.
    bool SeekToStart();
    // Makes this the music stream's source and plays on from where it stands, once, to the end.
    bool Play();
    // Stops where it is; Play goes on from there.
    void Stop();
    void Close();

    bool IsOpen() const;
    // From Play until Stop, Close or the end of the file.
    bool Playing() const;

    void Render(int16_t* samples, int32_t frames) override;

    struct TStream;

private:
    bool Adopt(std::unique_ptr<TStream> stream);

    std::unique_ptr<TStream> Stream;
    bool Running = false;
};
