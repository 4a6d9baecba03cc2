// The program-wide single instances. Each is null until the start-up creates it.
#pragma once

class TDDrawObj;
class TDSoundObj;
class TGameObj;
class TKeyInputEx;
class TMusicObj;
class TForm1;
class TSession;

extern TDDrawObj* DDraw;
extern TGameObj* GameObj;
extern TKeyInputEx* KeyInput1;
extern TKeyInputEx* KeyInput2;
extern TDSoundObj* DSound;
extern TMusicObj* MusicObj;
extern TForm1* Form1;
// The session the lock-step talks to; null without network play.
extern TSession* NetSession;
