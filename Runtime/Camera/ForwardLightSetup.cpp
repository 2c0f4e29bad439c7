#include "Runtime/Camera/ForwardLightSetup.h"

float GetRenderModeSortBias(int renderMode)
{
    static const float kBias[3] = {0.0f, 1000.0f, -1000.0f};
    return renderMode >= 0 && renderMode < 3 ? kBias[renderMode] : 0.0f;
}
