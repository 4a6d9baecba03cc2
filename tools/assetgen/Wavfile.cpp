/*
 * Writes mono 16-bit PCM WAV files and parses 16-bit PCM ones with one to eight channels. Both
 * directions go through small helpers that handle numbers low byte first, whatever the byte order
 * of the machine. ReadWave loads a file whole and passes it to ParseWave, which walks the chunks,
 * notes where the samples lie and decodes them only once the walk is over.
 */
#include "Wavfile.h"

#include <fstream>
#include <sstream>

namespace {

void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& out, uint32_t value)
{
    // Low half first: 0x12345678 is stored as 78 56 34 12.
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

uint32_t Get16(const std::string& bytes, size_t at)
{
    // The casts keep bytes of 0x80 and above from being sign-extended. The caller must make sure
    // that at + 1 is inside bytes.
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

uint32_t Get32(const std::string& bytes, size_t at)
{
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

} // namespace

std::string WriteWave(const std::string& path, int sampleRate, const std::vector<int16_t>& samples)
{
    // The sizes are 32-bit fields; leave room for the header.
    if (samples.size() > (0xffffffffu - 36) / 2)
        return "too many samples for a WAV file";
    // The limit above keeps both this and 36 + dataSize within 32 bits.
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataSize);
    out += "RIFF";
    // Counts what follows this field: 4 bytes of "WAVE", 24 of fmt chunk and 8 of data header make
    // 36.
    Put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, at two bytes a sample: 44100 gives 88200.
    Put32(out, static_cast<uint32_t>(sampleRate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, dataSize);
    for (int16_t sample : samples)
        Put16(out, static_cast<uint16_t>(sample));

    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Closing flushes the buffer, so a late write failure also shows in the test below.
    file.close();
    return file ? std::string() : path + ": cannot be written";
}

bool ParseWave(const std::string& bytes, TWave& wave, std::string& error)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    // Held in 64 bits so that a size near 0xFFFFFFFF cannot wrap round. Bytes after riffEnd are
    // ignored.
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(Get32(bytes, 4));
    if (riffEnd > bytes.size()) {
        error = "the RIFF chunk runs past the end of the file";
        return false;
    }
    bool haveFormat = false, haveData = false;
    uint64_t dataAt = 0, dataSize = 0;
    int blockAlign = 0;
    for (uint64_t at = 12; at + 8 <= riffEnd;) {
        const std::string id = bytes.substr(at, 4);
        const uint64_t size = Get32(bytes, at + 4);
        const uint64_t body = at + 8;
        // The loop condition guarantees body <= riffEnd, so the subtraction cannot go below zero.
        if (size > riffEnd - body) {
            error = "chunk '" + id + "' runs past the end of the file";
            return false;
        }
        if (id == "fmt ") {
            if (size < 16) {
                error = "the fmt chunk is too short";
                return false;
            }
            const uint32_t format = Get16(bytes, body), channels = Get16(bytes, body + 2);
            const uint32_t rate = Get32(bytes, body + 4), byteRate = Get32(bytes, body + 8);
            const uint32_t bits = Get16(bytes, body + 14);
            blockAlign = static_cast<int>(Get16(bytes, body + 12));
            if (format != 1 || bits != 16) {
                error = "only 16-bit PCM is read";
                return false;
            }
            // Stereo at 44100 needs blockAlign 4 and byteRate 176400. Requiring at least one
            // channel also keeps blockAlign from being zero in the division further down.
            if (channels < 1 || channels > 8 || rate < 1000 || rate > 192000 ||
                blockAlign != static_cast<int>(channels) * 2 || byteRate != rate * blockAlign) {
                error = "the fmt chunk contradicts itself";
                return false;
            }
            // wave is filled in as the walk goes, so a later error can leave it partly changed.
            wave.Channels = static_cast<int>(channels);
            wave.SampleRate = static_cast<int>(rate);
            haveFormat = true;
        } else if (id == "data" && !haveData) {
            // Only the first data chunk counts. Its place is remembered rather than decoded here,
            // because the fmt chunk may come after it.
            dataAt = body;
            dataSize = size;
            haveData = true;
        }
        // A chunk of 5 bytes is followed by one pad byte, so the next starts at body + 6.
        at = body + size + (size & 1); // chunks are word aligned
    }
    if (!haveFormat || !haveData) {
        error = haveFormat ? "no data chunk" : "no fmt chunk";
        return false;
    }
    if (dataSize % blockAlign != 0) {
        error = "the data chunk is not a whole number of frames";
        return false;
    }
    // An empty data chunk passes and gives no samples.
    wave.Samples.resize(dataSize / 2);
    for (size_t i = 0; i < wave.Samples.size(); i++)
        wave.Samples[i] = static_cast<int16_t>(Get16(bytes, dataAt + 2 * i));
    return true;
}

bool ReadWave(const std::string& path, TWave& wave, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // An empty file ends up here as an empty string and is refused as not being RIFF WAVE.
    if (!ParseWave(text.str(), wave, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
