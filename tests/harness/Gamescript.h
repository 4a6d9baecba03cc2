// The scripted player of the recorded games (tests/replays/): the players weave over the left
// part of the frame with Shot held, pressing it afresh often enough to take the dialogue on, and
// throw and recall the fairy, raise its barrier and disguise it whenever its gauge allows.
#pragma once
#include <cstdint>
#include <string>

class TSStageBase;

// The script of held buttons (the harness's TInputScript text) for frames 1..frames, both players,
// who play the character ids given.
std::string WeaveScript(int32_t frames, const int32_t characters[2]);

// The viewer of a playback: taps Shot now and then, which is all a played-back stage takes from
// the keyboard once its boss is beaten, to close the result panel and end the stage.
std::string ViewerScript(int32_t frames);

// The players of WeaveScript during a boss fight: each flies to the height of the boss's body
// (the bow's holder also to within its reach) instead of weaving, so that the boss is beaten
// rather than outlasted. Answers the buttons player p holds on the frame, given the script's.
uint32_t SteerAtBoss(const TSStageBase& stage, int32_t player, uint32_t buttons);
