/*
 * Defines the shared pointers, set to null before any static constructor runs; being raw, they
 * free nothing at exit.
 */
#include "shell/Globals.h"

TDDrawObj* DDraw = nullptr;
TGameObj* GameObj = nullptr;
TKeyInputEx* KeyInput1 = nullptr;
TKeyInputEx* KeyInput2 = nullptr;
TDSoundObj* DSound = nullptr;
TMusicObj* MusicObj = nullptr;
TForm1* Form1 = nullptr;
TReplay* Replay = nullptr;
THiScore* HiScore = nullptr;
// THiScore::UpdateStageRecord returns early on a null entry.
TPlayerBase* Players[2] = {nullptr, nullptr};
TPlayerBase* CurrentPlayer = nullptr;
TDPlayObj* DPlay = nullptr;
