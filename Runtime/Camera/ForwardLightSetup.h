#pragma once
// Active lights into shader inputs: the attenuation curves, the sort bias of
// a light's render mode, and the per-object selection of forward lights.

#include <cstdint>

// 0 automatic, 1000 important, -1000 not important.
float GetRenderModeSortBias(int renderMode);
// 1 / (1 + 25 d² / r²), without the fade to zero at the range.
inline float LightAttenuateApprox(float squaredDistance, float squaredRange)
{
    return 1.0f / (1.0f + 25.0f * squaredDistance / squaredRange);
}
