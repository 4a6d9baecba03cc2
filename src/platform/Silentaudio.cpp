/*
 * Stands in for a sound device without making a sound: what a caller does to it is noted in a
 * TSilentAudioRecord. The device hands the same record to each buffer it creates, and both count
 * themselves in and out of it, so the record must outlive them. Creation, locking and unlocking
 * first ask the record's Fails whether to fail.
 */
#include "platform/Audio.h"

#include <cstring>
#include <new>

namespace {

const char* const Operations[] = {"CreateSoundBuffer", "Lock", "Unlock"};

class TSilentSound : public TSoundBuffer {
public:
    TSilentSound(TSilentAudioRecord& record, int channel, const TPcmFormat& format, uint32_t bytes)
        : Record(record), Channel(channel), Format(format), Bytes(bytes, 0)
    {
        Record.LiveBuffers++;
    }
    ~TSilentSound() override { Record.LiveBuffers--; }

    bool Lock(uint8_t*& data, uint32_t& bytes) override
    {
        if (Record.Fails("Lock"))
            return false;
        data = Bytes.data();
        bytes = uint32_t(Bytes.size());
        return true;
    }

    bool Unlock() override
    {
        if (Record.Fails("Unlock"))
            return false;
        // Samples are published here, not in Lock: bytes written between the two calls reach the
        // record only when Unlock succeeds.
        Record.Format[Channel] = Format;
        Record.Samples[Channel] = Bytes;
        return true;
    }

    void Play() override { Record.Plays[Channel]++; }

private:
    TSilentAudioRecord& Record;
    int Channel;
    TPcmFormat Format;
    std::vector<uint8_t> Bytes;
};

class TSilentAudio : public TAudioDevice {
public:
    explicit TSilentAudio(TSilentAudioRecord& record) : Record(record) { Record.LiveDevices++; }
    ~TSilentAudio() override { Record.LiveDevices--; }

    uint32_t CreateSoundBuffer(int channel, const TPcmFormat* format, uint32_t bytes,
        std::unique_ptr<TSoundBuffer>& buffer) override
    {
        // Emptied first, so a refused request leaves the caller with no buffer.
        buffer.reset();
        // Refused as the mixer refuses it, so that tests see what play would see.
        uint32_t result = CheckSoundRequest(channel, format, bytes);
        if (result != AudioOk)
            return result;
        if (Record.Fails("CreateSoundBuffer"))
            return Record.FailResult;
        buffer.reset(new TSilentSound(Record, channel, *format, bytes));
        return AudioOk;
    }

private:
    TSilentAudioRecord& Record;
};

}  // namespace

bool TSilentAudioRecord::Fails(const char* operation)
{
    for (int i = 0; i < 3; i++) {
        // The counter moves only for the operation chosen to fail. Counting from 0, a FailIndex of
        // 2 lets two calls pass and fails the third; later ones pass again.
        if (std::strcmp(Operations[i], operation) == 0)
            return FailOperation == operation && Calls[i]++ == FailIndex;
    }
    return false;
}

std::unique_ptr<TAudioDevice> CreateSilentAudio(TSilentAudioRecord& record)
{
    if (record.NoDevice)
        return nullptr;
    return std::unique_ptr<TAudioDevice>(new TSilentAudio(record));
}
