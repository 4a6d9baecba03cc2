#include "platform/Midiplayer.h"

#include "platform/Bytes.h"

#include <fluidsynth.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

struct TMidiPlayer::TSong {
    struct TEvent {
        int64_t Frame;
        uint32_t Tick;
        uint8_t Status;
        uint8_t Data1;
        uint8_t Data2;
        // System exclusive: its bytes in SysEx, without F0 and F7.
        uint32_t SysExStart;
        uint32_t SysExSize;
    };
    struct TTempo {
        uint32_t Tick;
        uint32_t MicrosPerQuarter;
        // Time at Tick, in microseconds times Division.
        int64_t Time;
    };

    std::vector<TEvent> Events;
    std::vector<uint8_t> SysEx;
    std::vector<TTempo> Tempos;
    uint32_t Division = 480;
    uint32_t EndTick = 0;
    int64_t EndFrame = 0;
    int64_t LoopFrame = 0;
    size_t LoopEvent = 0;

    int64_t FrameOf(uint32_t tick) const;
};

namespace {

const int MidiChannelCount = 16;
const uint32_t DefaultTempo = 500000;
const int64_t MicrosPerSecond = 1000000;
// Files far beyond any song: not read whole into memory.
const long MaxSongFileSize = 64L * 1024 * 1024;
// The songs' level, set once for the set: they sit near -18 dBFS RMS, as a CD or MP3 track of
// normal mastering does. Rendered 6 dB lower, so that their peaks never saturate the 16-bit
// samples; the mix restores the level (SynthLevel).
const float SynthGain = 0.37f;
const float SynthLevel = 2.0f;
const int ControlSustain = 64;
const int ControlResetAll = 121;
// What resetting all controllers leaves alone: bank, volume, balance and pan (each with its fine
// part), the sound controllers and the effect depths.
const int KeptControls[] = {0, 32, 7, 39, 8, 40, 10, 42, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 91, 92, 93, 94, 95};
const int KeptControlCount = int(sizeof(KeptControls) / sizeof(KeptControls[0]));
const int BendCentre = 8192;
const int DefaultBendRange = 2;
// The synthesizer renders in blocks of 64 frames; anything larger is not expected.
const int MaxBlock = 256;

const char GmSystemOn[] = {0x7E, 0x7F, 0x09, 0x01};
const char GsReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};

enum TFontState { fsNone,
    fsLoading,
    fsReady,
    fsFailed };

// The longest a held load waits: the song must not start much later than its screen.
const auto MaxLoadHold = std::chrono::milliseconds(1000);

// Kept for the run: loading the font is the slow part, and later back ends reuse it. The samples
// load on a thread of their own, so that the game's window and title need not wait for them;
// until they are in, the synthesizer is touched by that thread alone.
struct TSharedSynth {
    // Every player lets a load finish before it goes; this is for one never closed.
    ~TSharedSynth()
    {
        if (!Loader.joinable())
            return;
        HoldMidiLoads(false);
        Loader.join();
    }

    fluid_settings_t* Settings = nullptr;
    fluid_synth_t* Synth = nullptr;
    int FontId = -1;
    // The font asked for last, and how far its load has come; under the music lock.
    std::string FontPath;
    TFontState State = fsNone;
    int32_t LoadResult = MidiOk;
    // What the players asked of the synthesizer while the font loaded, sent in order once it is in.
    std::vector<std::function<void(fluid_synth_t*)>> Pending;
    // Started and joined by the game's thread only.
    std::thread Loader;
    // Whether loads wait, under their own lock: the loader waits on it outside the music lock.
    std::mutex HoldLock;
    std::condition_variable HoldEnds;
    bool Held = false;
    const TMidiPlayer* Owner = nullptr;
    // Frames rendered over the run, which tells how much of the synthesizer's block is left.
    uint64_t Written = 0;
    // The kept controllers as the synthesizer starts them, channel by channel.
    int Defaults[MidiChannelCount][KeptControlCount] = {};
};

TSharedSynth Shared;

void QuietSynthLog()
{
    // The library reports through us; its own messages would only alarm on a console.
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int level = FLUID_PANIC; level <= FLUID_DBG; level++)
        fluid_set_log_function(level, nullptr, nullptr);
}

int32_t CreateSharedSynth()
{
    Shared.Settings = new_fluid_settings();
    if (!Shared.Settings)
        return MidiNoSynth;
    fluid_settings_setnum(Shared.Settings, "synth.sample-rate", MusicRate);
    fluid_settings_setnum(Shared.Settings, "synth.gain", SynthGain);
    // Pinning the samples needs a privilege the game does not have.
    fluid_settings_setint(Shared.Settings, "synth.lock-memory", 0);
    Shared.Synth = new_fluid_synth(Shared.Settings);
    if (!Shared.Synth) {
        delete_fluid_settings(Shared.Settings);
        Shared.Settings = nullptr;
        return MidiNoSynth;
    }
    for (int channel = 0; channel < MidiChannelCount; channel++) {
        for (int i = 0; i < KeptControlCount; i++)
            fluid_synth_get_cc(Shared.Synth, channel, KeptControls[i], &Shared.Defaults[channel][i]);
    }
    return MidiOk;
}

// The library prepares the loaded samples on OpenMP, which would start a thread per core (and
// keep them) for a few milliseconds of work: on the loading thread one thread does it, and
// nothing stays once that thread ends. Reached by name, as the library may come without it.
void OneOpenMpThread()
{
    using TSetThreads = void (*)(int);
    if (auto set = reinterpret_cast<TSetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

void LoadInBackground(std::string path)
{
    {
        std::unique_lock<std::mutex> lock(Shared.HoldLock);
        Shared.HoldEnds.wait_for(lock, MaxLoadHold, [] { return !Shared.Held; });
    }
    OneOpenMpThread();
    int32_t result = Shared.Synth ? MidiOk : CreateSharedSynth();
    int id = FLUID_FAILED;
    if (result == MidiOk) {
        id = fluid_synth_sfload(Shared.Synth, path.c_str(), 1);
        if (id == FLUID_FAILED)
            result = MidiNoSoundFont;
    }

    TMusicLock hold;
    if (result == MidiOk) {
        if (Shared.FontId >= 0)
            fluid_synth_sfunload(Shared.Synth, Shared.FontId, 1);
        Shared.FontId = id;
        for (const auto& call : Shared.Pending)
            call(Shared.Synth);
        Shared.State = fsReady;
    } else {
        // Fails as a font that would not open: no song plays. A font loaded before stays in
        // the synthesizer but is no longer the one asked for.
        Shared.State = fsFailed;
        Shared.Owner = nullptr;
    }
    Shared.LoadResult = result;
    Shared.Pending.clear();
}

// Waits for a load in progress, held no longer; on the game's thread, never under the music lock.
void JoinLoader()
{
    if (!Shared.Loader.joinable())
        return;
    HoldMidiLoads(false);
    Shared.Loader.join();
}

// The loader refuses a file whose RIFF size is not the file's: a cut file, the likeliest broken
// one, is told at once.
bool SoundFontIsWhole(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t head[8];
    bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    long size = read && std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    std::fclose(f);
    return size >= 8 && uint64_t(ReadU32(head + 4)) == uint64_t(size) - 8;
}

// The file and its header are checked here, so that a missing, foreign or cut file fails the
// open at once; the samples follow in the background.
int32_t OpenSharedFont(const std::string& path)
{
    QuietSynthLog();
    {
        TMusicLock hold;
        if (Shared.FontPath == path && (Shared.State == fsLoading || Shared.State == fsReady))
            return MidiOk;
    }
    // Checked first: a file of another kind would have the loader complain on the console. The
    // size goes before the library's look at the header, which hands files it does not know to
    // another library that keeps some of what it reads.
    if (!SoundFontIsWhole(path) || !fluid_is_soundfont(path.c_str()))
        return MidiNoSoundFont;
    JoinLoader();
    {
        TMusicLock hold;
        Shared.FontPath = path;
        Shared.State = fsLoading;
        Shared.LoadResult = MidiOk;
        Shared.Pending.clear();
    }
    Shared.Loader = std::thread(LoadInBackground, path);
    return MidiOk;
}

// Sends the call to the synthesizer now, or once the font is in; a failed font takes none.
// Under the music lock.
void WithSynth(std::function<void(fluid_synth_t*)> call)
{
    if (Shared.State == fsReady)
        call(Shared.Synth);
    else if (Shared.State == fsLoading)
        Shared.Pending.push_back(std::move(call));
}

void ReleaseNotes(fluid_synth_t* synth)
{
    for (int channel = 0; channel < MidiChannelCount; channel++) {
        fluid_synth_cc(synth, channel, ControlSustain, 0);
        fluid_synth_all_notes_off(synth, channel);
    }
}

// Every channel as it was when the synthesizer started: a pass of a song must not begin with the
// volume, program or bend that the pass or the song before it ended with (a fade-out at the end
// would leave the next pass silent). Resetting all controllers does not reach volume, pan or bank.
void ResetChannels(fluid_synth_t* synth)
{
    for (int channel = 0; channel < MidiChannelCount; channel++) {
        fluid_synth_cc(synth, channel, ControlResetAll, 0);
        for (int i = 0; i < KeptControlCount; i++)
            fluid_synth_cc(synth, channel, KeptControls[i], Shared.Defaults[channel][i]);
        fluid_synth_program_change(synth, channel, 0);
        fluid_synth_pitch_bend(synth, channel, BendCentre);
        fluid_synth_pitch_wheel_sens(synth, channel, DefaultBendRange);
    }
}

// Every sound cut and every channel reset, for a song to start from.
void QuietStart(fluid_synth_t* synth)
{
    for (int channel = 0; channel < MidiChannelCount; channel++)
        fluid_synth_all_sounds_off(synth, channel);
    ResetChannels(synth);
    // The rest of the block the synthesizer rendered last still holds the old sound.
    int block = fluid_synth_get_internal_bufsize(synth);
    if (block > 0 && block <= MaxBlock && Shared.Written % uint64_t(block) != 0) {
        int16_t scratch[MaxBlock * MusicChannels];
        int rest = block - int(Shared.Written % uint64_t(block));
        fluid_synth_write_s16(synth, rest, scratch, 0, MusicChannels, scratch, 1, MusicChannels);
        Shared.Written += uint64_t(rest);
    }
}

// Reads a standard MIDI file. Truncated tracks end where their data ends.
class TSongReader {
public:
    TSongReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}

    bool Read(TMidiPlayer::TSong& song);

private:
    bool ReadTrack(size_t pos, size_t end, TMidiPlayer::TSong& song, std::vector<uint32_t>& tempoTicks,
        std::vector<uint32_t>& tempoValues);

    static uint32_t Be(const uint8_t* p, int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; i++)
            v = (v << 8) | p[i];
        return v;
    }

    // A variable-length quantity of at most four bytes; false when it runs past end.
    bool ReadNumber(size_t& pos, size_t end, uint32_t& value) const
    {
        value = 0;
        for (int i = 0; i < 4; i++) {
            if (pos >= end)
                return false;
            uint8_t b = Data[pos++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    const uint8_t* Data;
    size_t Size;
};

bool TSongReader::Read(TMidiPlayer::TSong& song)
{
    if (!Data || Size < 14 || std::memcmp(Data, "MThd", 4) != 0)
        return false;
    uint32_t headerSize = Be(Data + 4, 4);
    uint32_t format = Be(Data + 8, 2);
    uint32_t division = Be(Data + 12, 2);
    // Time code divisions are not used by game songs.
    if (headerSize < 6 || format > 2 || division == 0 || (division & 0x8000))
        return false;
    if (headerSize > Size - 8)
        return false;
    song.Division = division;

    std::vector<uint32_t> tempoTicks, tempoValues;
    size_t pos = 8 + size_t(headerSize);
    int tracks = 0;
    while (Size - pos >= 8) {
        uint32_t chunkSize = Be(Data + pos + 4, 4);
        size_t start = pos + 8;
        size_t end = chunkSize > Size - start ? Size : start + chunkSize;
        if (std::memcmp(Data + pos, "MTrk", 4) == 0) {
            if (!ReadTrack(start, end, song, tempoTicks, tempoValues))
                return false;
            tracks++;
        }
        pos = end;
    }
    if (tracks == 0)
        return false;

    // Merged in time; at one tick the earlier track and the earlier event go first.
    std::stable_sort(song.Events.begin(), song.Events.end(),
        [](const TMidiPlayer::TSong::TEvent& a, const TMidiPlayer::TSong::TEvent& b) { return a.Tick < b.Tick; });

    std::vector<size_t> order(tempoTicks.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return tempoTicks[a] < tempoTicks[b]; });
    song.Tempos.push_back({0, DefaultTempo, 0});
    for (size_t i : order) {
        const TMidiPlayer::TSong::TTempo& last = song.Tempos.back();
        int64_t time = last.Time + int64_t(tempoTicks[i] - last.Tick) * last.MicrosPerQuarter;
        if (tempoTicks[i] == last.Tick)
            song.Tempos.back().MicrosPerQuarter = tempoValues[i];
        else
            song.Tempos.push_back({tempoTicks[i], tempoValues[i], time});
    }
    for (TMidiPlayer::TSong::TEvent& e : song.Events)
        e.Frame = song.FrameOf(e.Tick);
    song.EndFrame = song.FrameOf(song.EndTick);
    return true;
}

bool TSongReader::ReadTrack(size_t pos, size_t end, TMidiPlayer::TSong& song, std::vector<uint32_t>& tempoTicks,
    std::vector<uint32_t>& tempoValues)
{
    uint64_t tick = 0;
    uint8_t running = 0;
    while (pos < end) {
        uint32_t delta;
        if (!ReadNumber(pos, end, delta) || pos >= end)
            break;
        tick += delta;
        // Ticks stay within 31 bits, so that any song's time fits its sums.
        if (tick > uint64_t(INT32_MAX))
            return false;
        uint8_t status = Data[pos];
        if (status & 0x80)
            pos++;
        else if (running)
            status = running;
        else
            return false;

        if (status == 0xFF) {
            uint32_t length;
            if (pos >= end)
                break;
            uint8_t type = Data[pos++];
            if (!ReadNumber(pos, end, length) || length > end - pos)
                break;
            if (type == 0x51 && length == 3) {
                uint32_t tempo = Be(Data + pos, 3);
                if (tempo > 0) {
                    tempoTicks.push_back(uint32_t(tick));
                    tempoValues.push_back(tempo);
                }
            }
            pos += length;
            if (type == 0x2F)
                break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!ReadNumber(pos, end, length) || length > end - pos)
                break;
            if (status == 0xF0) {
                uint32_t size = length;
                if (size > 0 && Data[pos + size - 1] == 0xF7)
                    size--;
                TMidiPlayer::TSong::TEvent e{0, uint32_t(tick), status, 0, 0, uint32_t(song.SysEx.size()), size};
                song.SysEx.insert(song.SysEx.end(), Data + pos, Data + pos + size);
                song.Events.push_back(e);
            }
            pos += length;
            continue;
        }
        if (status >= 0xF0)
            return false;

        running = status;
        int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
        if (end - pos < size_t(dataBytes))
            break;
        TMidiPlayer::TSong::TEvent e{0, uint32_t(tick), status, uint8_t(Data[pos] & 0x7F),
            uint8_t(dataBytes == 2 ? Data[pos + 1] & 0x7F : 0), 0, 0};
        pos += dataBytes;
        song.Events.push_back(e);
    }
    song.EndTick = std::max(song.EndTick, uint32_t(tick));
    return true;
}

void Send(fluid_synth_t* synth, const TMidiPlayer::TSong& song, const TMidiPlayer::TSong::TEvent& e)
{
    int channel = e.Status & 0x0F;
    switch (e.Status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, e.Data1);
        break;
    case 0x90:
        if (e.Data2 == 0)
            fluid_synth_noteoff(synth, channel, e.Data1);
        else
            fluid_synth_noteon(synth, channel, e.Data1, e.Data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, e.Data1, e.Data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, e.Data1, e.Data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, e.Data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, e.Data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, e.Data1 | (e.Data2 << 7));
        break;
    default:
        if (e.Status == 0xF0 && e.SysExSize > 0)
            fluid_synth_sysex(synth, reinterpret_cast<const char*>(song.SysEx.data() + e.SysExStart),
                int(e.SysExSize), nullptr, nullptr, nullptr, 0);
        break;
    }
}

}  // namespace

int64_t TMidiPlayer::TSong::FrameOf(uint32_t tick) const
{
    // The first tempo is at tick 0, so the one in force is never before the start.
    auto after = std::upper_bound(
        Tempos.begin(), Tempos.end(), tick, [](uint32_t t, const TTempo& tempo) { return t < tempo.Tick; });
    const TTempo* tempo = &*(after - 1);
    // Exact in whole numbers: a song keeps its time however long it loops.
    int64_t time = tempo->Time + int64_t(tick - tempo->Tick) * tempo->MicrosPerQuarter;
    int64_t unit = int64_t(Division) * MicrosPerSecond;
    return time / unit * MusicRate + time % unit * MusicRate / unit;
}

void HoldMidiLoads(bool held)
{
    {
        std::lock_guard<std::mutex> lock(Shared.HoldLock);
        Shared.Held = held;
    }
    if (!held)
        Shared.HoldEnds.notify_all();
}

TMidiPlayer::TMidiPlayer() = default;

TMidiPlayer::~TMidiPlayer() { Close(); }

int32_t TMidiPlayer::Open(const std::string& soundFont)
{
    // Called by the game's thread only, the one that opens and plays.
    int32_t result = OpenSharedFont(soundFont.empty() ? std::string(DefaultSoundFont) : soundFont);
    if (result == MidiOk) {
        TMusicLock hold;
        Opened = true;
    }
    return result;
}

int32_t TMidiPlayer::Reset(int32_t mode)
{
    TMusicLock hold;
    if (!Opened)
        return MidiNotOpen;
    if (mode != mrGm && mode != mrGs)
        return MidiBadArgument;
    WithSynth([mode](fluid_synth_t* synth) {
        fluid_synth_system_reset(synth);
        if (mode == mrGm)
            fluid_synth_sysex(synth, GmSystemOn, sizeof(GmSystemOn), nullptr, nullptr, nullptr, 0);
        else
            fluid_synth_sysex(synth, GsReset, sizeof(GsReset), nullptr, nullptr, nullptr, 0);
    });
    return MidiOk;
}

int32_t TMidiPlayer::LoadMemory(int32_t& handle, const uint8_t* data, size_t size)
{
    handle = 0;
    if (!Opened)
        return MidiNotOpen;
    std::unique_ptr<TSong> song(new TSong);
    TSongReader reader(data, size);
    if (!reader.Read(*song))
        return MidiBadSong;

    TMusicLock hold;
    size_t slot = 0;
    while (slot < Songs.size() && Songs[slot])
        slot++;
    if (slot == Songs.size())
        Songs.emplace_back();
    Songs[slot] = std::move(song);
    handle = int32_t(slot + 1);
    return MidiOk;
}

int32_t TMidiPlayer::LoadFile(int32_t& handle, const std::string& path)
{
    handle = 0;
    if (!Opened)
        return MidiNotOpen;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return MidiNoFile;
    std::vector<uint8_t> data;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    bool ok = size >= 0 && size <= MaxSongFileSize && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        data.resize(size_t(size));
        ok = std::fread(data.data(), 1, data.size(), f) == data.size();
    }
    std::fclose(f);
    if (!ok)
        return size > MaxSongFileSize ? MidiBadSong : MidiNoFile;
    return LoadMemory(handle, data.data(), data.size());
}

TMidiPlayer::TSong* TMidiPlayer::Song(int32_t handle) const
{
    if (handle <= 0 || size_t(handle) > Songs.size())
        return nullptr;
    return Songs[size_t(handle) - 1].get();
}

int32_t TMidiPlayer::SetLoop(int32_t handle, int32_t tick)
{
    TMusicLock hold;
    if (!Opened)
        return MidiNotOpen;
    TSong* song = Song(handle);
    if (!song)
        return MidiBadHandle;
    uint32_t loop = tick > 0 && uint32_t(tick) < song->EndTick ? uint32_t(tick) : 0;
    song->LoopFrame = song->FrameOf(loop);
    song->LoopEvent = size_t(std::lower_bound(song->Events.begin(), song->Events.end(), loop,
                                 [](const TSong::TEvent& e, uint32_t t) { return e.Tick < t; }) -
                             song->Events.begin());
    return MidiOk;
}

int32_t TMidiPlayer::ControlChange(int32_t channel, int32_t control, int32_t value)
{
    TMusicLock hold;
    if (!Opened)
        return MidiNotOpen;
    if (channel < 0 || channel >= MidiChannelCount || control < 0 || control > 127 || value < 0 || value > 127)
        return MidiBadArgument;
    WithSynth([=](fluid_synth_t* synth) { fluid_synth_cc(synth, channel, control, value); });
    return MidiOk;
}

int32_t TMidiPlayer::Play(int32_t handle)
{
    TMusicLock hold;
    if (!Opened)
        return MidiNotOpen;
    if (!Song(handle))
        return MidiBadHandle;
    if (Shared.State == fsFailed)
        return Shared.LoadResult;
    // A song starts on a quiet synthesizer, whatever played before.
    Silence();
    WithSynth(QuietStart);
    Shared.Owner = this;
    Current = handle;
    Clock = 0;
    Base = 0;
    PassStart = 0;
    Next = 0;
    if (MusicSource() != this)
        SetMusicSource(this);
    return MidiOk;
}

void TMidiPlayer::Silence()
{
    if (Current != 0 && Shared.Owner == this)
        WithSynth(ReleaseNotes);
    Current = 0;
}

int32_t TMidiPlayer::Stop()
{
    TMusicLock hold;
    if (!Opened)
        return MidiNotOpen;
    Silence();
    return MidiOk;
}

int32_t TMidiPlayer::Free(int32_t handle)
{
    TMusicLock hold;
    if (!Opened)
        return MidiNotOpen;
    if (!Song(handle))
        return MidiBadHandle;
    if (handle == Current)
        Silence();
    Songs[size_t(handle) - 1].reset();
    return MidiOk;
}

int32_t TMidiPlayer::WaitUntilLoaded()
{
    if (!Opened)
        return MidiNotOpen;
    JoinLoader();
    TMusicLock hold;
    return Shared.State == fsReady ? MidiOk : Shared.LoadResult;
}

int32_t TMidiPlayer::Close()
{
    // A load in progress is let finish: it may not outlive the player that asked for it.
    JoinLoader();
    TMusicLock hold;
    if (!Opened)
        return MidiOk;
    Silence();
    Songs.clear();
    if (Shared.Owner == this)
        Shared.Owner = nullptr;
    if (MusicSource() == this)
        SetMusicSource(nullptr);
    Opened = false;
    return MidiOk;
}

bool TMidiPlayer::Playing() const
{
    TMusicLock hold;
    return Current != 0;
}

int64_t TMidiPlayer::Position() const
{
    TMusicLock hold;
    return Current != 0 ? Clock - Base + PassStart : 0;
}

// Sends every event due by now; answers the clock at which the next one or the song's end is due.
int64_t TMidiPlayer::Dispatch()
{
    const TSong& song = *Song(Current);
    for (;;) {
        while (Next < song.Events.size()) {
            const TSong::TEvent& e = song.Events[Next];
            int64_t due = Base + e.Frame - PassStart;
            if (due > Clock)
                return due;
            Send(Shared.Synth, song, e);
            Next++;
        }
        int64_t end = Base + song.EndFrame - PassStart;
        if (end > Clock)
            return end;
        ReleaseNotes(Shared.Synth);
        // A song with no time to repeat would never get past its end.
        if (song.EndFrame <= song.LoopFrame) {
            Current = 0;
            return INT64_MAX;
        }
        Base = end;
        PassStart = song.LoopFrame;
        Next = song.LoopEvent;
        // The pass starts in the state the first pass had at the loop tick: the controllers,
        // programs and bends set before it, in their order.
        ResetChannels(Shared.Synth);
        for (size_t i = 0; i < song.LoopEvent; i++) {
            uint8_t kind = song.Events[i].Status & 0xF0;
            if (kind != 0x80 && kind != 0x90 && kind != 0xA0)
                Send(Shared.Synth, song, song.Events[i]);
        }
    }
}

void TMidiPlayer::Render(int16_t* samples, int32_t frames)
{
    // Until the font is in, a song waits at its start.
    if (!Opened || Shared.Owner != this || Shared.State != fsReady) {
        std::memset(samples, 0, size_t(frames) * MusicChannels * sizeof(int16_t));
        return;
    }
    int32_t done = 0;
    while (done < frames) {
        int64_t chunk = frames - done;
        if (Current != 0)
            chunk = std::min(chunk, Dispatch() - Clock);
        int16_t* out = samples + size_t(done) * MusicChannels;
        fluid_synth_write_s16(Shared.Synth, int(chunk), out, 0, MusicChannels, out, 1, MusicChannels);
        done += int32_t(chunk);
        Clock += chunk;
        Shared.Written += uint64_t(chunk);
    }
}

float TMidiPlayer::Level() const { return SynthLevel; }
