#include "shell/Loadfile.h"

#include "platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The largest files the game reads are sound effects and replays of well under a megabyte;
// anything this large is not one of ours, and refusing it keeps the count within 32 bits.
const size_t MaxLoadFileSize = 64 * 1024 * 1024;

// The regular file at path opened for reading, with its size; -1 when it cannot be opened, is
// something else (a fifo would block the game) or is larger than maxSize.
int OpenBounded(const std::string& path, size_t maxSize, size_t& size)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > maxSize) {
        close(fd);
        return -1;
    }
    size = static_cast<size_t>(st.st_size);
    return fd;
}

// Reads up to count bytes; fewer only when the file ended early. -1 on an error.
ssize_t ReadFully(int fd, char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

TLoadFileStream::~TLoadFileStream() { Release(); }

void TLoadFileStream::Release()
{
    std::free(Buffer);
    Buffer = nullptr;
}

int32_t TLoadFileStream::Load(const std::string& fileName, uint8_t*& data)
{
    Release();
    data = nullptr;
    size_t size = 0;
    int fd = OpenBounded(NativePath(fileName), MaxLoadFileSize, size);
    if (fd < 0)
        return 0;
    if (size == 0) {
        close(fd);
        return 0;
    }
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size + 1));
    if (!buffer) {
        close(fd);
        return 0;
    }
    ssize_t n = ReadFully(fd, reinterpret_cast<char*>(buffer), size);
    close(fd);
    // A file cut short while we read it keeps what was there.
    if (n <= 0) {
        std::free(buffer);
        return 0;
    }
    buffer[n] = 0;
    Buffer = buffer;
    data = buffer;
    return static_cast<int32_t>(n);
}

bool LoadWholeFile(const std::string& path, size_t maxSize, std::string& bytes)
{
    bytes.clear();
    size_t size = 0;
    int fd = OpenBounded(path, maxSize, size);
    if (fd < 0)
        return false;
    bytes.resize(size);
    ssize_t n = size > 0 ? ReadFully(fd, &bytes[0], size) : 0;
    close(fd);
    if (n < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<size_t>(n));
    return true;
}
