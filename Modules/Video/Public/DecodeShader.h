#pragma once
// The video module's table of decode shaders, one slot per decode kind.
// Empty from start-up on: no back end here decodes on the GPU.

#include "Runtime/BaseClasses/PPtr.h"

class Shader;

struct DecodeShader
{
    static constexpr int kSlotCount = 13;
    static PPtr<Shader> m_DecodeShaders[kSlotCount];

    // Empties every slot; run at runtime start-up.
    static void ResetAll(void* userData = nullptr);
};
