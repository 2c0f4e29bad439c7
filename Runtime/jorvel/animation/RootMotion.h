#pragma once
// The root motion of one muscle clip between its previous and current time.
// Stateless and allocation-free; animation job threads, reading the shared
// clip constant and writing only the given output.

#include "Runtime/jorvel/animation/ClipMuscle.h"

namespace jorvel
{
namespace animation
{
struct MotionOutput;

// Clears the output, then fills it from the clip's motion curves or, without
// them, from its body root curves (always for a humanoid evaluation).
void EvaluateRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* previousValues,
                        const float* currentValues, MotionOutput& output, bool isHuman);

} // namespace animation
} // namespace jorvel
