#include "Gameobj.h"

TGameObj::TGameObj() {}
