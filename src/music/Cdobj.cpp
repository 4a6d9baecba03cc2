/*
 * Plays music ids from an audio CD. Init opens the device, then reads the table for that disc,
 * turning an id's section into a start and an end in packed TMSF form. Play looks the id up,
 * converts the ends into sectors, bounds them by what the disc holds and hands them to Player.
 * OpenDevice has to come before LoadTrackTable, because the disc's identity picks the table file.
 * Current, the id now playing or -1, decides whether Play and Stop have work to do.
 */
#include "music/Cdobj.h"

#include "platform/Cdplayer.h"
#include "platform/Inifile.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const char* const CdConfigFile = "\\user\\config.ini";
const char* const CdOptionSection = "Option";
const char* const CdDeviceKey = "CDDevice";

const int32_t MaxMinute = 255;
const int32_t SecondsPerMinute = 60;

// What one byte of a TMSF position can say about a real disc.
bool FitsTmsf(int32_t track, int32_t minute, int32_t second, int32_t frame)
{
    return track >= 1 && track <= CdMaxTrack && minute >= 0 && minute <= MaxMinute && second >= 0 &&
           second < SecondsPerMinute && frame >= 0 && frame < CdSectorsPerSecond;
}

}  // namespace

// Each part is cut to one byte, so the ranges must be checked first: a minute of 256 would become
// 0. Track 3 at 1:02, frame 10, packs to 0x0A020103.
uint32_t PackTmsf(int32_t track, int32_t minute, int32_t second, int32_t frame)
{
    return (uint32_t(track) & 0xFF) | (uint32_t(minute) & 0xFF) << 8 | (uint32_t(second) & 0xFF) << 16 |
           (uint32_t(frame) & 0xFF) << 24;
}

std::string CdIdentityText(uint32_t identity)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", unsigned(identity));
    return text;
}

std::string CdTableFile(const std::string& folder, const std::string& discId)
{
    std::string disc = NativePath(folder + "cd\\" + discId + ".ini");
    // With an error code a failed lookup counts as no file instead of throwing, and the default
    // table is used.
    std::error_code error;
    if (std::filesystem::is_regular_file(disc, error))
        return disc;
    return NativePath(folder + "cd\\default.ini");
}

TCDObj::TCDObj() : TrackCount(0), Table()
{
    Device = mdCd;
}

TCDObj::~TCDObj() { CloseDevice(); }

bool TCDObj::Init(const std::string& folder)
{
    if (!OpenDevice())
        return false;
    return LoadTrackTable(folder);
}

bool TCDObj::OpenDevice()
{
    if (Player)
        return true;
    TIniFile config(ProgramFolder() + CdConfigFile);
    std::string device = config.ReadString(CdOptionSection, CdDeviceKey, "");
    Player = TCdPlayer::Open(device.empty() ? device : NativePath(device));
    if (!Player)
        return false;
    // Discs number their tracks from 1: the last number is the count.
    TrackCount = Player->LastTrack();
    return true;
}

void TCDObj::CloseDevice()
{
    if (!Player)
        return;
    // Stop needs Player, and it sets Current to -1 so that a Play after reopening does not take
    // the old id for running music.
    Stop();
    Player.reset();
}

std::string TCDObj::DiscId() const { return Player ? CdIdentityText(Player->DiscId()) : "0"; }

bool TCDObj::LoadTrackTable(const std::string& folder)
{
    TIniFile ini(CdTableFile(folder, DiscId()));
    for (int32_t i = 0; i < BgmCount; i++) {
        // Cleared first, so a skipped or refused section has track 0 and keeps nothing from the
        // disc before.
        Table[i] = TCDTrackEntry{0, 0, 0};
        const char* section = BgmSection[i];
        if (!*section)
            continue;
        int32_t track = ini.ReadInteger(section, "Track", 1);
        int32_t minute = ini.ReadInteger(section, "Min", 0);
        int32_t second = ini.ReadInteger(section, "Sec", 0);
        int32_t frame = ini.ReadInteger(section, "Frame", 0);
        int32_t toMinute = ini.ReadInteger(section, "ToMin", 0);
        int32_t toSecond = ini.ReadInteger(section, "ToSec", 0);
        int32_t toFrame = ini.ReadInteger(section, "ToFrame", 0);
        // Departs: A value that does not fit its byte would play somewhere else: no music instead.
        if (!FitsTmsf(track, minute, second, frame) || !FitsTmsf(track, toMinute, toSecond, toFrame))
            continue;
        bool wholeTrack = toMinute == 0 && toSecond == 0 && toFrame == 0;
        Table[i].Track = track;
        Table[i].From = PackTmsf(track, minute, second, frame);
        // With no end given, the stretch runs to the start of the next track; on the last track
        // Play uses the lead-out instead.
        Table[i].To = wholeTrack ? PackTmsf(track + 1, 0, 0, 0) : PackTmsf(track, toMinute, toSecond, toFrame);
    }
    return true;
}

int32_t TCDObj::SectorOf(uint32_t tmsf) const
{
    int32_t track = int32_t(tmsf & 0xFF);
    int32_t minute = int32_t(tmsf >> 8 & 0xFF);
    int32_t second = int32_t(tmsf >> 16 & 0xFF);
    int32_t frame = int32_t(tmsf >> 24);
    int32_t start = Player->TrackStart(track);
    if (start < 0 || !FitsTmsf(track, minute, second, frame))
        return -1;
    // 1:02, frame 10, lies (60 + 2) * 75 + 10 = 4660 sectors after the track's start. The lead-out
    // itself is accepted, as a stretch may end there.
    int32_t sector = start + (minute * SecondsPerMinute + second) * CdSectorsPerSecond + frame;
    return sector <= Player->LeadOut() ? sector : -1;
}

bool TCDObj::Play(int32_t id)
{
    if (!Player || !IsBgmId(id))
        return false;
    if (Muted)
        return true;
    const TCDTrackEntry& entry = Table[id];
    if (entry.Track == 0)
        return false;
    // Another id with the same track and start lets the music run on; Current then keeps the
    // earlier id.
    if (IsBgmId(Current) && Table[Current].Track == entry.Track && Table[Current].From == entry.From)
        return true;

    // On the last track only the start counts: the disc plays to its end.
    int32_t from = SectorOf(entry.From);
    int32_t to = entry.Track < TrackCount ? SectorOf(entry.To) : Player->LeadOut();
    if (from < 0 || to < 0 || !Player->IsAudioTrack(entry.Track))
        return false;
    // A data track after it is no music: the stretch ends where the audio does.
    for (int32_t track = entry.Track + 1; track <= Player->LastTrack(); track++) {
        if (!Player->IsAudioTrack(track)) {
            to = std::min(to, Player->TrackStart(track));
            break;
        }
    }
    // Refused before stopping, so that a faulty entry leaves the music that plays alone.
    if (from >= to)
        return false;
    // If the player fails after this, Current stays -1 and the same id can be tried again.
    Stop();
    if (!Player->Play(from, to))
        return false;
    Current = id;
    return true;
}

bool TCDObj::Stop()
{
    if (!Player || Current == -1)
        return true;
    Player->Stop();
    Current = -1;
    return true;
}

void TCDObj::Halt() { Stop(); }
