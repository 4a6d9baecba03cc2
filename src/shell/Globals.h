// The program-wide single instances. Each is null until the start-up creates it.
#pragma once

class TDDrawObj;
class TDSoundObj;
class TGameObj;
class TKeyInputEx;
class TMusicObj;
class TForm1;
class TDPlayObj;
class TReplay;
class TPlayerBase;
class THiScore;

extern TDDrawObj* DDraw;
extern TGameObj* GameObj;
extern TKeyInputEx* KeyInput1;
extern TKeyInputEx* KeyInput2;
extern TDSoundObj* DSound;
extern TMusicObj* MusicObj;
extern TForm1* Form1;
extern TReplay* Replay;
// The ranking and stage records of the configured difficulty.
extern THiScore* HiScore;
// Both null outside a game; Players[1] is null in a one-player game.
extern TPlayerBase* Players[2];
// The player that enemy code credits; an alias of one of Players.
extern TPlayerBase* CurrentPlayer;
// The network session; it exists from the start-up on, and is active once connected.
extern TDPlayObj* DPlay;
