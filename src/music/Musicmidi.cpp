/*
 * Plays the music ids as MIDI songs through Player. LoadSongs picks one of two name tables, loads
 * each distinct name once into Songs and records in SongOf which song an id uses, -1 for none.
 * Init must run first: it frees earlier songs, opens the font, resets, loads and resets again, and
 * a failed open or load makes it return false. Play and Stop then keep Current in step with the
 * player. Errors go to a log file, which the first error after an Init starts afresh.
 */
#include "music/Musicmidi.h"

#include "platform/Inifile.h"
#include "platform/Locale.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "platform/Resource.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

// Indexed by music id. LoadSongs skips an empty name and shares one song among equal names.
const char* const MidiFullSet[BgmCount] = {
    "pinch",
    "stage1",
    "stage1",
    "stage2",
    "stage1",
    "stage5",
    "boss1",
    "",
    "",
    "",
    "title",
    "playerselect",
    "ranking",
    "nameentry",
    "bossbubble",
    "boss1",
    "boss1",
    "boss1",
    "boss1",
    "stage2main",
};

const char* const MidiBasicSet[BgmCount] = {
    "",
    "stage1",
    "stage1",
    "stage2",
    "stage1",
    "stage1",
    "boss1",
    "",
    "",
    "",
    "title",
    "playerselect",
    "ranking",
    "nameentry",
    "boss1",
    "boss1",
    "boss1",
    "boss1",
    "boss1",
    "stage1",
};

namespace {

const size_t LoopScanBytes = 256;
const char RepeatText[] = "Repeat=";
const size_t RepeatLength = sizeof(RepeatText) - 1;
// The furthest stage that keeps a Japanese system on the basic set.
const int32_t LastBasicStage = 6;
// The log's line buffer holds this much before CR LF.
const size_t MaxLogLine = 254;
const int MidiChannelCount = 16;
// Controller 121 of the MIDI standard resets all controllers of a channel.
const int32_t ControlResetAll = 121;

bool FileExists(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// A file shorter than 256 bytes gives a smaller count, and head is filled only that far.
size_t ReadHead(const std::string& path, uint8_t* head)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    size_t n = std::fread(head, 1, LoopScanBytes, f);
    std::fclose(f);
    return n;
}

std::string DateTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

// Reads the loop tick from a text such as Repeat=1920 in the song's first 256 bytes; 0 means none
// was found. The byte before the text is its MIDI length: 11 less the 7 characters of Repeat=
// leaves 4 digits to read.
int32_t FindLoopTick(const uint8_t* data, size_t size)
{
    if (!data)
        return 0;
    size_t n = size < LoopScanBytes ? size : LoopScanBytes;
    size_t at = 0;
    while (at + RepeatLength <= n && std::memcmp(data + at, RepeatText, RepeatLength) != 0)
        at++;
    // Room for the text event's length byte before it and for digits after it.
    if (at + RepeatLength > n || at < 2 || at + 1 + RepeatLength >= LoopScanBytes)
        return 0;
    // The length limits the digits, because the byte that follows the text may happen to look like
    // one. A length under 7 makes count negative and nothing is read.
    int count = int(data[at - 1]) - int(RepeatLength);
    int64_t tick = 0;
    bool digits = false;
    for (size_t i = at + RepeatLength; count > 0 && i < n && data[i] >= '0' && data[i] <= '9'; i++, count--) {
        tick = tick * 10 + (data[i] - '0');
        // Checked after each digit, long before the 64-bit value itself could overflow.
        if (tick > INT32_MAX)
            return 0;
        digits = true;
    }
    return digits ? int32_t(tick) : 0;
}

TMusicMidi::TMusicMidi() : SongCount(0), FullSet(0), FirstLog(1), FontFailureLogged(0)
{
    Device = mdMidi;
    for (int32_t i = 0; i < BgmCount; i++) {
        Songs[i] = 0;
        SongOf[i] = -1;
    }
}

TMusicMidi::~TMusicMidi() { CloseDevice(); }

bool TMusicMidi::Init(const std::string& folder)
{
    // A second Init starts over rather than loading every song again.
    CloseDevice();
    // Reset after CloseDevice, which needs the old count to free the songs.
    SongCount = 0;
    for (int32_t i = 0; i < BgmCount; i++)
        SongOf[i] = -1;
    Current = -1;

    FirstLog = 1;
    FontFailureLogged = 0;
    if (!OpenDevice())
        return false;
    int32_t result = Player.Reset(mrGm);
    // A failed reset is logged but does not stop Init.
    if (result != MidiOk)
        LogError("GM_RESET error : " + std::to_string(result));
    if (!LoadSongs())
        return false;
    result = Player.Reset(mrGs);
    if (result != MidiOk)
        LogError("GS_RESET error : " + std::to_string(result));
    return true;
}

bool TMusicMidi::OpenDevice()
{
    // Without a sound device the songs still play, unheard.
    OpenMusicOutput();
    std::string font = DefaultSoundFont;
    TIniFile settings(NativePath(ProgramFolder() + "\\user\\config.ini"));
    std::string named = settings.ReadString("Option", "SoundFont", "");
    if (!named.empty())
        font = NativePath(named);
    int32_t result = Player.Open(font);
    if (result != MidiOk) {
        LogError("Open error : " + std::to_string(result));
        return false;
    }
    return true;
}

bool TMusicMidi::LoadSongs()
{
    FullSet = UserDefaultLangID() == LangJapanese && HighestStageReached() <= LastBasicStage ? 0 : 1;
    const char* const* names = FullSet ? MidiFullSet : MidiBasicSet;
    bool ok = true;
    for (int32_t i = 0; i < BgmCount; i++) {
        const char* name = names[i];
        if (!*name)
            continue;
        int32_t shared = -1;
        // In the full set ids 1, 2 and 4 all name stage1: id 1 loads it as song 1, and the others
        // take that index.
        for (int32_t j = 0; j < i && shared < 0; j++) {
            if (std::strcmp(names[j], name) == 0)
                shared = j;
        }
        if (shared >= 0) {
            SongOf[i] = SongOf[shared];
            continue;
        }

        // Left unset beyond headSize, which FindLoopTick takes as its limit.
        uint8_t head[LoopScanBytes];
        size_t headSize = 0;
        int32_t handle = 0;
        std::string file = NativePath(std::string("bgm\\midi\\") + name + ".mid");
        // With the basic set a file on disk wins over the program resource; the full set comes
        // from the resources alone.
        if (!FullSet && FileExists(file)) {
            int32_t result = Player.LoadFile(handle, file);
            if (result != MidiOk) {
                LogError("LoadFile error : " + std::to_string(result));
                ok = false;
            }
            headSize = ReadHead(file, head);
        } else {
            const TProgramResource* song = FindProgramResource("MIDI", name);
            int32_t result = Player.LoadMemory(handle, song ? song->Data : nullptr, song ? song->Size : 0);
            if (result != MidiOk) {
                LogError("LoadRes error : " + std::to_string(result));
                ok = false;
            }
            if (song) {
                headSize = song->Size < LoopScanBytes ? song->Size : LoopScanBytes;
                std::memcpy(head, song->Data, headSize);
            }
        }
        // A song that failed to load takes a slot too; the loop goes on to the others, and the
        // result tells Init of the failure.
        SongOf[i] = SongCount;
        Songs[SongCount] = handle;
        Player.SetLoop(handle, FindLoopTick(head, headSize));
        SongCount++;
    }
    return ok;
}

bool TMusicMidi::Play(int32_t id)
{
    if (Muted)
        return true;
    if (!IsBgmId(id) || SongOf[id] < 0)
        return false;
    // Ids are compared, not songs: going from id 1 to id 2 starts their shared song again.
    if (id == Current)
        return true;
    Stop();
    if (!FullSet) {
        // Clears what the last song left in the controllers of the 16 channels before the new one
        // begins.
        for (int32_t channel = 0; channel < MidiChannelCount; channel++)
            Player.ControlChange(channel, ControlResetAll, 0);
    }
    int32_t result = Player.Play(Songs[SongOf[id]]);
    if (result != MidiOk) {
        // The font passed its checks at Init but its samples would not load: the music fails as
        // at an open error, logged once.
        if (result == MidiNoSoundFont || result == MidiNoSynth) {
            if (!FontFailureLogged)
                LogError("Open error : " + std::to_string(result));
            FontFailureLogged = 1;
        }
        return false;
    }
    Current = id;
    return true;
}

bool TMusicMidi::Stop()
{
    // If the player cannot stop, Current keeps its id.
    if (Player.Stop() != MidiOk)
        return false;
    Current = -1;
    return true;
}

void TMusicMidi::Halt() { Stop(); }

void TMusicMidi::CloseDevice()
{
    // The player's close is never busy, so there is nothing to wait for.
    Player.Stop();
    // The songs are freed while the player is still open.
    for (int32_t i = 0; i < SongCount; i++)
        Player.Free(Songs[i]);
    Player.Close();
}

void TMusicMidi::LogError(const std::string& message)
{
    std::string text = "TMusicMidi:" + message;
    if (text.size() > MaxLogLine)
        text.resize(MaxLogLine);
    // Appended at the end; a log that cannot be written is no reason to stop the music.
    FILE* f = std::fopen("ErrorLog.txt", FirstLog ? "wb" : "ab");
    if (!f)
        return;
    if (FirstLog)
        std::fprintf(f, "%s\r\n", DateTimeText().c_str());
    std::fprintf(f, "%s\r\n", text.c_str());
    std::fclose(f);
    // Cleared only once the file was opened, so after a failed open the next error still starts
    // the log afresh, date first.
    FirstLog = 0;
}
