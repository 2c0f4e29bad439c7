/*
 * Holds one process-wide function pointer for animator skin matrices, null until set and replaced
 * by each later call.
 */
#include "Runtime/Core/Modules/IAnimation.h"

namespace
{
AnimatorSkinMatricesFunction gAnimatorSkinMatrices = nullptr;
}

AnimatorSkinMatricesFunction GetAnimatorSkinMatricesFunction() { return gAnimatorSkinMatrices; }
void SetAnimatorSkinMatricesFunction(AnimatorSkinMatricesFunction function) { gAnimatorSkinMatrices = function; }
