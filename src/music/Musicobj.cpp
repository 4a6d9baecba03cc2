/*
 * Keeps what the music back ends share: the section name of each track, the mute flag and the
 * starting state with no track playing.
 */
#include "music/Musicobj.h"

#include "shell/Globals.h"
#include "shell/Hiscore.h"

const char* const BgmSection[BgmCount] = {
    "",
    "Yuyake",
    "Jyouku",
    "Varkon",
    "Sylvarn",
    "InNovaTerm",
    "Last",
    "",
    "",
    "",
    "Title",
    "PlayerSelect",
    "Ranking",
    "NameEntry",
    "Bubble",
    "Grumb",
    "Kani",
    "NovaTerm",
    "Quembra",
    "Varkon",
};

TMusicObj::TMusicObj() : Muted(0), Device(mdMidi), Current(-1) {}

TMusicObj::~TMusicObj() = default;

void TMusicObj::SetMute(bool on)
{
    // Stop goes to the back end in use, so no track is left playing once Muted is set.
    if (on)
        Stop();
    Muted = on ? 1 : 0;
}

int32_t HighestStageReached() { return HiScore ? HiScore->HighestStage : 1; }
