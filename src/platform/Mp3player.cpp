#include "platform/Mp3player.h"

#include <mpg123.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A background track of several minutes is a few megabytes; anything this large is not one,
// and reading it whole would stall the game.
const size_t MaxFileBytes = 64 * 1024 * 1024;
const size_t FrameBytes = MusicChannels * sizeof(int16_t);
// Reads that give nothing and report no end: a stream broken in a way the decoder cannot leave.
const int MaxIdleReads = 8;

}  // namespace

struct TMp3Player::TStream {
    ~TStream()
    {
        if (Handle)
            mpg123_delete(Handle);
    }

    std::unique_ptr<uint8_t[]> Bytes;
    size_t Size = 0;
    size_t Position = 0;
    mpg123_handle* Handle = nullptr;
};

namespace {

using TStream = TMp3Player::TStream;

mpg123_ssize_t ReadStream(void* handle, void* buffer, size_t count)
{
    TStream* stream = static_cast<TStream*>(handle);
    size_t left = stream->Size - stream->Position;
    size_t n = count < left ? count : left;
    if (n > 0)
        std::memcpy(buffer, stream->Bytes.get() + stream->Position, n);
    stream->Position += n;
    return mpg123_ssize_t(n);
}

off_t SeekStream(void* handle, off_t offset, int whence)
{
    TStream* stream = static_cast<TStream*>(handle);
    size_t base = 0;
    if (whence == SEEK_CUR)
        base = stream->Position;
    else if (whence == SEEK_END)
        base = stream->Size;
    else if (whence != SEEK_SET)
        return -1;
    // Within the bytes only; both bounds fit off_t since the size is capped.
    if (offset < -off_t(base) || offset > off_t(stream->Size - base))
        return -1;
    stream->Position = size_t(off_t(base) + offset);
    return off_t(stream->Position);
}

// Reads up to count bytes; fewer only when the file ended early. False on an error.
bool ReadFully(int fd, uint8_t* buffer, size_t count, size_t& done)
{
    done = 0;
    while (done < count) {
        ssize_t n = read(fd, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return true;
}

// The whole regular file at path; null when it cannot be read, is something else (a fifo would
// block the game) or is empty or too large.
std::unique_ptr<TStream> ReadFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<TStream> stream;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) <= MaxFileBytes) {
        size_t size = size_t(st.st_size);
        stream.reset(new (std::nothrow) TStream);
        if (stream)
            stream->Bytes.reset(new (std::nothrow) uint8_t[size]);
        if (!stream || !stream->Bytes || !ReadFully(fd, stream->Bytes.get(), size, stream->Size) ||
            stream->Size == 0)
            stream.reset();
    }
    close(fd);
    return stream;
}

// Opens the decoder on the stream's bytes, putting out the music stream's format whatever the
// file's rate and channels (resampled, mono doubled).
bool OpenDecoder(TStream& stream)
{
    int error = MPG123_OK;
    stream.Handle = mpg123_new(nullptr, &error);
    if (!stream.Handle)
        return false;
    mpg123_handle* handle = stream.Handle;
    // Gapless may be missing from the library; the music then only carries the encoder's padding.
    // Without the free resampler the format table below still halves and quarters the rate, and a
    // file the library cannot bring to 44100 Hz is refused by the check at the end.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_param(handle, MPG123_FORCE_RATE, MusicRate, 0.0);
    if (mpg123_format_none(handle) != MPG123_OK ||
        mpg123_format(handle, MusicRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_replace_reader_handle(handle, ReadStream, SeekStream, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &stream) != MPG123_OK)
        return false;
    // Finds the first frame, so that a file without one is refused here rather than played silent.
    long rate = 0;
    int channels = 0, encoding = 0;
    return mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK && rate == MusicRate &&
           channels == MusicChannels && encoding == MPG123_ENC_SIGNED_16;
}

}  // namespace

TMp3Player::TMp3Player() = default;

TMp3Player::~TMp3Player()
{
    if (MusicSource() == this)
        SetMusicSource(nullptr);
    Close();
}

bool TMp3Player::Open(const std::string& path)
{
    Close();
    return Adopt(ReadFile(path));
}

bool TMp3Player::OpenBytes(const uint8_t* data, size_t size)
{
    Close();
    if (!data || size == 0 || size > MaxFileBytes)
        return false;
    std::unique_ptr<TStream> stream(new (std::nothrow) TStream);
    if (!stream)
        return false;
    stream->Bytes.reset(new (std::nothrow) uint8_t[size]);
    if (!stream->Bytes)
        return false;
    std::memcpy(stream->Bytes.get(), data, size);
    stream->Size = size;
    return Adopt(std::move(stream));
}

bool TMp3Player::Adopt(std::unique_ptr<TStream> stream)
{
    // The file is read and its first frame found before the audio thread can see it.
    if (!stream || !OpenDecoder(*stream))
        return false;
    TMusicLock hold;
    Stream = std::move(stream);
    Running = false;
    return true;
}

bool TMp3Player::SeekToStart()
{
    TMusicLock hold;
    return Stream && mpg123_seek(Stream->Handle, 0, SEEK_SET) >= 0;
}

bool TMp3Player::Play()
{
    {
        TMusicLock hold;
        if (!Stream)
            return false;
        Running = true;
    }
    SetMusicSource(this);
    return true;
}

void TMp3Player::Stop()
{
    TMusicLock hold;
    Running = false;
}

void TMp3Player::Close()
{
    std::unique_ptr<TStream> old;
    {
        TMusicLock hold;
        old = std::move(Stream);
        Running = false;
    }
}

bool TMp3Player::IsOpen() const
{
    TMusicLock hold;
    return Stream != nullptr;
}

bool TMp3Player::Playing() const
{
    TMusicLock hold;
    return Running && Stream;
}

void TMp3Player::Render(int16_t* samples, int32_t frames)
{
    if (!samples || frames <= 0)
        return;
    unsigned char* out = reinterpret_cast<unsigned char*>(samples);
    size_t wanted = size_t(frames) * FrameBytes;
    size_t filled = 0;
    int idle = 0;
    while (Running && Stream && filled < wanted) {
        size_t done = 0;
        int result = mpg123_read(Stream->Handle, out + filled, wanted - filled, &done);
        filled += done;
        // The end of the file, or damage the decoder cannot get past: played once, so it stops.
        if ((result != MPG123_OK && result != MPG123_NEW_FORMAT) || (done == 0 && ++idle > MaxIdleReads))
            Running = false;
    }
    std::memset(out + filled, 0, wanted - filled);
}
