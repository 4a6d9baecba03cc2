/*
 * Takes 6 off Param each frame once Age passes Work1 and releases the record below zero: 22 frames
 * from 128.
 */
#include "heroines/Psshock.h"

#include "shell/Globals.h"
#include "world/Gameobj.h"

namespace {

const int32_t ShrinkStep = 6;

}  // namespace

void TPSShock::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self || index == 0)
        return;
    if (self->Age > self->Work1)
        self->Param = WrapSub(self->Param, ShrinkStep);
    if (self->Param < 0)
        GameObj->ReleaseSprite(index);
}
