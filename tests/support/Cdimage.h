// A BIN/CUE image of three audio tracks for the CD tests, and a look at what the music stream
// played of it. In every frame of the image the left sample is 1000 times the track and the right
// one the sector, counted from the start of the disc.
#pragma once
#include "platform/Musicstream.h"
#include "support/Tempfolder.h"

#include <cstdint>
#include <string>
#include <vector>

const int32_t TestDiscStarts[3] = {0, 100, 190};
const int32_t TestDiscLeadOut = 270;
const int32_t TestSectorFrames = 588;

inline int32_t TestDiscTrackOf(int32_t sector) { return sector < 100 ? 1 : sector < 190 ? 2 : 3; }

// Writes name.bin and name.cue into the folder; answers the path of the .cue.
inline std::string WriteTestDisc(const TTempFolder& folder, const std::string& name = "disc")
{
    std::string bin;
    bin.reserve(size_t(TestDiscLeadOut) * TestSectorFrames * 4);
    for (int32_t sector = 0; sector < TestDiscLeadOut; sector++) {
        int32_t left = 1000 * TestDiscTrackOf(sector);
        for (int32_t frame = 0; frame < TestSectorFrames; frame++) {
            bin += char(left & 0xFF);
            bin += char(left >> 8);
            bin += char(sector & 0xFF);
            bin += char(sector >> 8);
        }
    }
    folder.Write(name + ".bin", bin);
    // 100 sectors are 00:01:25 and 190 are 00:02:40, at 75 a second.
    folder.Write(name + ".cue", "FILE \"" + name + ".bin\" BINARY\n"
                                "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    INDEX 01 00:01:25\n"
                                "  TRACK 03 AUDIO\n    INDEX 01 00:02:40\n");
    return folder.File(name + ".cue");
}

// What came out of the music stream: sectors [From, To) of the test disc, each whole, in order and
// then silence (Intact); From = To = -1 when it was silent throughout.
struct TPlayedStretch {
    int32_t From = -1;
    int32_t To = -1;
    bool Intact = true;
};

// Renders the stream in pieces of chunk frames until well past the end of the disc.
inline TPlayedStretch RenderPlayedStretch(int32_t chunk = 1024, int32_t frames = (TestDiscLeadOut + 4) * 588)
{
    TPlayedStretch played;
    std::vector<int16_t> samples(size_t(chunk) * MusicChannels);
    int32_t heard = 0;
    bool ended = false;
    for (int32_t done = 0; done < frames; done += chunk) {
        RenderMusic(samples.data(), chunk);
        for (int32_t i = 0; i < chunk; i++) {
            int32_t left = samples[size_t(i) * 2];
            int32_t sector = samples[size_t(i) * 2 + 1];
            if (left == 0 && sector == 0) {
                ended = heard > 0;
                continue;
            }
            if (heard == 0)
                played.From = sector;
            if (ended || sector != played.From + heard / TestSectorFrames || sector >= TestDiscLeadOut ||
                left != 1000 * TestDiscTrackOf(sector))
                played.Intact = false;
            heard++;
        }
    }
    if (heard > 0) {
        played.To = played.From + heard / TestSectorFrames;
        if (heard % TestSectorFrames != 0)
            played.Intact = false;
    }
    return played;
}
