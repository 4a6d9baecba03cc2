// The program-wide single instances. Each is null until the start-up creates it.
#pragma once

class TDDrawObj;
class TGameObj;
class TForm1;

extern TDDrawObj* DDraw;
extern TGameObj* GameObj;
extern TForm1* Form1;
