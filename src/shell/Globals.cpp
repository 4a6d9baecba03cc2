#include "Globals.h"

TDDrawObj* DDraw = nullptr;
TGameObj* GameObj = nullptr;
TKeyInputEx* KeyInput1 = nullptr;
TKeyInputEx* KeyInput2 = nullptr;
TDSoundObj* DSound = nullptr;
TMusicObj* MusicObj = nullptr;
TForm1* Form1 = nullptr;
TSession* NetSession = nullptr;
