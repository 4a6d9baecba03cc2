// Background music from sound files named per track in bgm\winmedia\WinMediaPlayer.ini, played
// once each.
#pragma once
#include "music/Musicobj.h"
#include "platform/Mp3player.h"

#include <string>

class TMusicMp3 : public TMusicObj {
public:
    TMusicMp3();
    ~TMusicMp3() override;

    bool Init(const std::string& folder) override;
    bool Play(int32_t id) override;
    bool Stop() override;
    void Halt() override;

    // The open command of each track, naming its file; empty: no music for that number. Two
    // numbers with the same command share the file.
    std::string Commands[BgmCount];

private:
    // Each track's file as the table gives it, opened as it is.
    std::string Paths[BgmCount];
    TMp3Player Player;
};
