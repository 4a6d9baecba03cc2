#include "music/Musicmp3.h"

#include "platform/Inifile.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"

namespace {

const char* const TableFile = "winmedia\\WinMediaPlayer.ini";
const char* const PathKey = "Path";
const char* const DefaultPath = "hoge.mp3";

}  // namespace

TMusicMp3::TMusicMp3() { Device = mdMp3; }

TMusicMp3::~TMusicMp3() { Stop(); }

bool TMusicMp3::Init(const std::string& folder)
{
    // Without a sound device everything below still works, only silently.
    OpenMusicOutput();
    TIniFile table(folder + TableFile);
    for (int32_t i = 0; i < BgmCount; i++) {
        if (BgmSection[i][0] == '\0') {
            Commands[i].clear();
            Paths[i].clear();
            continue;
        }
        Paths[i] = table.ReadString(BgmSection[i], PathKey, DefaultPath);
        Commands[i] = "open \"" + Paths[i] + "\" alias mp3";
    }
    return true;
}

bool TMusicMp3::Play(int32_t id)
{
    if (!IsBgmId(id))
        return false;
    if (Muted)
        return true;
    if (Commands[id].empty())
        return false;
    if (Current >= 0 && Commands[Current] == Commands[id])
        return true;
    Stop();
    // A file that is missing or no MP3 plays nothing, and the track still counts as playing, so
    // that asking again does not retry it every frame.
    Player.Open(NativePath(Paths[id]));
    Player.SeekToStart();
    Player.Play();
    Current = id;
    return true;
}

bool TMusicMp3::Stop()
{
    if (Current != -1) {
        Player.Stop();
        Player.Close();
        Current = -1;
    }
    return true;
}

void TMusicMp3::Halt() { Stop(); }
