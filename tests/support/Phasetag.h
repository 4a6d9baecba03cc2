// The lock-step tag each stage sets for itself, by its number, for tests that stand in for a stage.
#pragma once
#include <cstdint>

#include "shell/Tscene.h"

// Stage stageNo (1..6): the odd stages share one tag, the even ones the other.
inline uint32_t StagePhaseTag(int32_t stageNo) { return stageNo % 2 != 0 ? NetPhaseOddStage : NetPhaseEvenStage; }
