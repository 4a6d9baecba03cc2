// The music back end of an audio CD: each track number plays a stretch of the disc named in the
// table file of that disc.
#pragma once
#include "music/Musicobj.h"

#include <cstdint>
#include <memory>
#include <string>

class TCdPlayer;

// A stretch of the disc in TMSF: track | minute << 8 | second << 16 | frame << 24, the time counted
// from the start of the track, 75 frames a second.
struct TCDTrackEntry {
    // 0: no music.
    int32_t Track;
    uint32_t From;
    uint32_t To;
};

uint32_t PackTmsf(int32_t track, int32_t minute, int32_t second, int32_t frame);

// The disc identity as the table files are named: upper-case hexadecimal.
std::string CdIdentityText(uint32_t identity);
// The table of the disc in the bgm folder (ending in "\"): "cd\" + disc id + ".ini", else
// "cd\default.ini"; a path of this system.
std::string CdTableFile(const std::string& folder, const std::string& discId);

class TCDObj : public TMusicObj {
public:
    TCDObj();
    ~TCDObj() override;

    // Opens the drive or image of the setting CDDevice and loads the disc's table.
    bool Init(const std::string& folder) override;
    bool Play(int32_t id) override;
    bool Stop() override;
    void Halt() override;

    bool OpenDevice();
    void CloseDevice();
    // "0" while no disc is open.
    std::string DiscId() const;
    bool LoadTrackTable(const std::string& folder);

    // Null while closed.
    std::unique_ptr<TCdPlayer> Player;
    int32_t TrackCount;
    TCDTrackEntry Table[BgmCount];

private:
    // The sector of a position on the disc; -1 when the disc has no such place.
    int32_t SectorOf(uint32_t tmsf) const;
};
