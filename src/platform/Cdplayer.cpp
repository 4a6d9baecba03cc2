/*
 * Plays a range of CD sectors as 16-bit music samples. Open finds the drive or image, reads the
 * table of contents into a TDisc and, where sectors are to be read ahead, starts a reader thread.
 * From then on that thread alone uses the library handle and passes sectors through a ring buffer;
 * otherwise Render reads each sector itself. Play sets the range and Stop or the end of the range
 * clears Running. The music lock guards the playback position and RingMutex the ring; where both
 * are held, the music lock is taken first.
 */
#include "platform/Cdplayer.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

// About two seconds: rides out a slow seek without holding the start of a track back.
const int32_t RingSectors = 150;
// A fifth of a second per read: few calls, and well within what a drive takes at once.
const int32_t ReadSectors = 15;
const int32_t FrameBytes = MusicChannels * 2;
// CDDB counts from the MSF origin, two seconds before the first sector.
const int64_t MsfOffset = 150;
// Beyond any real disc: keeps sector arithmetic far from overflow with a made-up table.
const int32_t MaxDiscSectors = 256 * 60 * CdSectorsPerSecond;
const auto ReadAheadPatience = std::chrono::seconds(5);

std::once_flag QuietOnce;

// The library reports every odd image to stderr; the player answers for itself.
void QuietLog(cdio_log_level_t, const char[]) {}

// Takes the decimal digits off from the right: 183 gives 3 + 8 + 1 = 12. Zero gives 0.
int64_t DigitSum(int64_t n)
{
    int64_t sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

bool EndsWithNoCase(const std::string& text, const char* tail)
{
    size_t length = std::strlen(tail);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, tail) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int16_t LittleEndianSample(const uint8_t* bytes)
{
    int32_t value = int32_t(bytes[0]) | int32_t(bytes[1]) << 8;
    return int16_t(value >= 0x8000 ? value - 0x10000 : value);
}

}  // namespace

// The top byte is the digit sum of the track starts in seconds, modulo 255; then come 16 bits of
// playing time and 8 of track count. One track at sector 0 with the lead-out at 15000 starts at
// second 2 and lasts 202 - 2 = 200 seconds, giving 0x0200C801. Without tracks the id is 0.
uint32_t CddbDiscId(const int32_t* trackStarts, int32_t count, int32_t leadOut)
{
    if (!trackStarts || count <= 0)
        return 0;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; i++)
        sum += DigitSum((trackStarts[i] + MsfOffset) / CdSectorsPerSecond);
    int64_t seconds = (leadOut + MsfOffset) / CdSectorsPerSecond - (trackStarts[0] + MsfOffset) / CdSectorsPerSecond;
    return uint32_t(sum % 255) << 24 | (uint32_t(seconds) & 0xFFFF) << 8 | (uint32_t(count) & 0xFF);
}

struct TCdPlayer::TDisc {
    // Quit is set under RingMutex so that the reader cannot miss it between its test and its wait.
    // The join must come before cdio_destroy, as the thread may still be in a read on that handle.
    ~TDisc()
    {
        if (Reader.joinable()) {
            {
                std::lock_guard<std::mutex> hold(RingMutex);
                Quit = true;
            }
            Wake.notify_all();
            Reader.join();
        }
        if (Cdio)
            cdio_destroy(Cdio);
    }

    bool ReadToc();
    bool StartReader();
    void ReadLoop();
    // The next sector into Sector; false when the read-ahead has not got it yet.
    bool TakeSector();

    CdIo_t* Cdio = nullptr;
    int32_t First = 0;
    int32_t Last = 0;
    int32_t Starts[CdMaxTrack + 1] = {};
    bool Audio[CdMaxTrack + 1] = {};
    int32_t LeadOut = 0;
    uint32_t Id = 0;

    // Under the music lock.
    bool Running = false;
    int32_t Next = 0;
    int32_t End = 0;
    // Frames of Sector already rendered.
    int32_t Used = CdSectorFrames;
    uint8_t Sector[CdSectorBytes] = {};

    // The read-ahead: the reader fills Ring from ReadNext on; Generation tells a read that was
    // started for an older range, whose sectors are dropped.
    bool Ahead = false;
    std::thread Reader;
    mutable std::mutex RingMutex;
    std::condition_variable Wake;
    mutable std::condition_variable Filled;
    bool Quit = false;
    uint32_t Generation = 0;
    int32_t ReadNext = 0;
    int32_t ReadEnd = 0;
    std::unique_ptr<uint8_t[]> Ring;
    int32_t Head = 0;
    int32_t Count = 0;
    std::unique_ptr<uint8_t[]> Scratch;
};

// Refuses track numbers outside 1 to 99, starts that go backwards or reach MaxDiscSectors, and a
// lead-out not after the last start. Two tracks may share a start. On false the fields may be half
// filled; Open then drops the disc.
bool TCdPlayer::TDisc::ReadToc()
{
    track_t first = cdio_get_first_track_num(Cdio);
    track_t last = cdio_get_last_track_num(Cdio);
    if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK || first < 1 || last > CdMaxTrack ||
        first > last)
        return false;
    First = first;
    Last = last;
    int32_t previous = 0;
    for (int32_t track = First; track <= Last; track++) {
        lsn_t start = cdio_get_track_lsn(Cdio, track_t(track));
        if (start == CDIO_INVALID_LSN || start < previous || start >= MaxDiscSectors)
            return false;
        Starts[track] = start;
        Audio[track] = cdio_get_track_format(Cdio, track_t(track)) == TRACK_FORMAT_AUDIO;
        previous = start;
    }
    lsn_t leadOut = cdio_get_track_lsn(Cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LSN || leadOut <= Starts[Last] || leadOut > MaxDiscSectors)
        return false;
    LeadOut = leadOut;
    Id = CddbDiscId(&Starts[First], Last - First + 1, LeadOut);
    return true;
}

bool TCdPlayer::TDisc::StartReader()
{
    Ring.reset(new (std::nothrow) uint8_t[size_t(RingSectors) * CdSectorBytes]);
    Scratch.reset(new (std::nothrow) uint8_t[size_t(ReadSectors) * CdSectorBytes]);
    if (!Ring || !Scratch)
        return false;
    Ahead = true;
    Reader = std::thread([this] { ReadLoop(); });
    return true;
}

void TCdPlayer::TDisc::ReadLoop()
{
    std::unique_lock<std::mutex> lock(RingMutex);
    while (!Quit) {
        int32_t want = std::min(ReadEnd - ReadNext, ReadSectors);
        // Sleeps when the range is read or a whole batch does not fit: with 150 slots and 15
        // wanted, reading resumes once Count is down to 135. Near the end of the range the batch
        // shrinks to what is left.
        if (want <= 0 || RingSectors - Count < want) {
            Wake.wait(lock);
            continue;
        }
        uint32_t generation = Generation;
        int32_t from = ReadNext;
        // The read runs unlocked, so that TakeSector does not have to wait for the drive. The room
        // checked above cannot shrink meanwhile, because only this thread adds sectors.
        lock.unlock();
        uint8_t* scratch = Scratch.get();
        if (cdio_read_audio_sectors(Cdio, scratch, from, uint32_t(want)) != DRIVER_OP_SUCCESS) {
            // Sector by sector, so that a scratch costs only what cannot be read: that plays silent.
            for (int32_t i = 0; i < want; i++) {
                uint8_t* sector = scratch + size_t(i) * CdSectorBytes;
                if (cdio_read_audio_sector(Cdio, sector, from + i) != DRIVER_OP_SUCCESS)
                    std::memset(sector, 0, CdSectorBytes);
            }
        }
        lock.lock();
        // Play or Stop changed the range during the read: the batch is dropped and ReadNext,
        // already set anew, is left alone.
        if (generation != Generation)
            continue;
        for (int32_t i = 0; i < want; i++) {
            // Wraps at the end of the ring: Head 140 with Count 20 gives slot 10.
            int32_t slot = (Head + Count) % RingSectors;
            std::memcpy(Ring.get() + size_t(slot) * CdSectorBytes, scratch + size_t(i) * CdSectorBytes,
                CdSectorBytes);
            Count++;
        }
        ReadNext += want;
        Filled.notify_all();
    }
}

// With read-ahead the sector comes from Head, not from Next; the two agree because Play starts
// both at the same sector and each sector taken moves both on by one.
bool TCdPlayer::TDisc::TakeSector()
{
    if (!Ahead) {
        if (cdio_read_audio_sector(Cdio, Sector, Next) != DRIVER_OP_SUCCESS)
            std::memset(Sector, 0, CdSectorBytes);
        return true;
    }
    std::lock_guard<std::mutex> hold(RingMutex);
    if (Count == 0)
        return false;
    std::memcpy(Sector, Ring.get() + size_t(Head) * CdSectorBytes, CdSectorBytes);
    Head = (Head + 1) % RingSectors;
    Count--;
    Wake.notify_one();
    return true;
}

std::unique_ptr<TCdPlayer> TCdPlayer::Open(const std::string& path, TReading reading)
{
    std::call_once(QuietOnce, [] { cdio_log_set_handler(QuietLog); });
    std::string source = path;
    if (source.empty()) {
        char* drive = cdio_get_default_device(nullptr);
        if (!drive)
            return nullptr;
        source = drive;
        cdio_free(drive);
    }
    bool image = IsRegularFile(source);
    // Only a .cue is given a fixed image driver; for other regular files the library finds the
    // driver itself.
    driver_id_t driver = !image ? DRIVER_DEVICE : EndsWithNoCase(source, ".cue") ? DRIVER_BINCUE
                                                                                 : DRIVER_UNKNOWN;

    std::unique_ptr<TDisc> disc(new (std::nothrow) TDisc);
    if (!disc)
        return nullptr;
    disc->Cdio = cdio_open(source.c_str(), driver);
    // From here on a failed return destroys the TDisc, which closes the handle and joins any
    // reader.
    if (!disc->Cdio || !disc->ReadToc())
        return nullptr;
    if ((!image || reading == crReadAhead) && !disc->StartReader())
        return nullptr;
    return std::unique_ptr<TCdPlayer>(new (std::nothrow) TCdPlayer(std::move(disc)));
}

TCdPlayer::TCdPlayer(std::unique_ptr<TDisc> disc) : Disc(std::move(disc)) {}

TCdPlayer::~TCdPlayer()
{
    // Off the audio thread before the disc goes: a read in progress is waited for.
    {
        TMusicLock hold;
        if (MusicSource() == this)
            SetMusicSource(nullptr);
    }
    Disc.reset();
}

int32_t TCdPlayer::FirstTrack() const { return Disc->First; }

int32_t TCdPlayer::LastTrack() const { return Disc->Last; }

int32_t TCdPlayer::TrackStart(int32_t track) const
{
    return track >= Disc->First && track <= Disc->Last ? Disc->Starts[track] : -1;
}

bool TCdPlayer::IsAudioTrack(int32_t track) const
{
    return track >= Disc->First && track <= Disc->Last && Disc->Audio[track];
}

int32_t TCdPlayer::LeadOut() const { return Disc->LeadOut; }

uint32_t TCdPlayer::DiscId() const { return Disc->Id; }

bool TCdPlayer::Play(int32_t from, int32_t to)
{
    if (from < 0 || from >= to || to > Disc->LeadOut)
        return false;
    {
        TMusicLock hold;
        Disc->Next = from;
        Disc->End = to;
        // Marks Sector as spent, so that the first Render fetches a new one instead of playing
        // leftovers of the old range.
        Disc->Used = CdSectorFrames;
        Disc->Running = true;
        if (Disc->Ahead) {
            std::lock_guard<std::mutex> ring(Disc->RingMutex);
            // Makes a read still under way for the old range stale, so that its sectors cannot
            // land in the emptied ring.
            Disc->Generation++;
            Disc->Head = 0;
            Disc->Count = 0;
            Disc->ReadNext = from;
            Disc->ReadEnd = to;
            Disc->Wake.notify_one();
        }
    }
    SetMusicSource(this);
    return true;
}

// The player stays the music source, but Render gives silence once Running is false. The empty
// range leaves the reader nothing to fetch.
void TCdPlayer::Stop()
{
    TMusicLock hold;
    Disc->Running = false;
    if (Disc->Ahead) {
        std::lock_guard<std::mutex> ring(Disc->RingMutex);
        Disc->Generation++;
        Disc->Count = 0;
        Disc->ReadNext = 0;
        Disc->ReadEnd = 0;
    }
}

bool TCdPlayer::Playing() const
{
    TMusicLock hold;
    return Disc->Running;
}

// The ring holds 150 sectors, so a larger number is met only once the range has been read to its
// end.
bool TCdPlayer::WaitReadAhead(int32_t sectors) const
{
    if (!Disc->Ahead)
        return true;
    std::unique_lock<std::mutex> lock(Disc->RingMutex);
    return Disc->Filled.wait_for(lock, ReadAheadPatience,
        [&] { return Disc->Count >= sectors || Disc->ReadNext >= Disc->ReadEnd; });
}

// Copies what is left of Sector and fetches the next when it is spent: a call for 1000 frames
// right after Play takes 588 from the first sector and 412 from the second, leaving Used at 412.
void TCdPlayer::Render(int16_t* samples, int32_t frames)
{
    if (!samples || frames <= 0)
        return;
    TDisc& disc = *Disc;
    int32_t done = 0;
    while (done < frames && disc.Running) {
        if (disc.Used == CdSectorFrames) {
            // The end is noticed only when another frame is wanted, so Running can stay true for
            // one more call after the last frame is out.
            if (disc.Next >= disc.End) {
                disc.Running = false;
                break;
            }
            // The drive is behind: silence until it catches up, the music then going on.
            if (!disc.TakeSector())
                break;
            disc.Next++;
            disc.Used = 0;
        }
        int32_t count = std::min(frames - done, CdSectorFrames - disc.Used);
        const uint8_t* in = disc.Sector + size_t(disc.Used) * FrameBytes;
        int16_t* out = samples + size_t(done) * MusicChannels;
        for (int32_t i = 0; i < count * MusicChannels; i++)
            out[i] = LittleEndianSample(in + 2 * i);
        done += count;
        disc.Used += count;
    }
    if (done < frames)
        std::memset(samples + size_t(done) * MusicChannels, 0, size_t(frames - done) * FrameBytes);
}
