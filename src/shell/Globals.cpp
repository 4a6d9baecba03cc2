#include "Globals.h"

TDDrawObj* DDraw = nullptr;
TGameObj* GameObj = nullptr;
TForm1* Form1 = nullptr;
