#pragma once
// The smallest shader the recording device draws with: passes named "P" of
// one GLES 3 program at the vertex and one at the fragment stage, no blob.
// Header only: the test executables that include it link the shaders
// library, the others do not.
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

#include <vector>

// A pass "P" with its two programs; callers set any state beyond that.
inline Lumaq::SerializedPass TwoStageTestPass()
{
    Lumaq::SerializedPass pass;
    pass.m_Name = "P";
    pass.m_State.m_Name = "P";
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
    {
        Lumaq::SerializedSubProgram sub;
        sub.m_GpuProgramType = kShaderGpuProgramGLES3;
        pass.m_Programs[stage].m_SubPrograms.push_back(sub);
    }
    return pass;
}

// A stencil test that always passes, reading and writing all eight bits.
inline void SetStencilAlways(Lumaq::SerializedShaderState& state)
{
    state.stencilOp.comp.val = 8;
    state.stencilOpFront.comp.val = 8;
    state.stencilOpBack.comp.val = 8;
    state.stencilReadMask.val = 255;
    state.stencilWriteMask.val = 255;
}

// Adds one sub-shader of the passes to the parsed form, then builds the
// runtime form as loading does.
inline void BuildTwoStageTestShader(Shader& shader, const std::vector<Lumaq::SerializedPass>& passes = {TwoStageTestPass()})
{
    Lumaq::SerializedSubShader subShader;
    for (const Lumaq::SerializedPass& pass : passes)
        subShader.m_Passes.push_back(pass);
    shader.GetParsedForm()->m_SubShaders.push_back(subShader);
    shader.AwakeFromLoadThreaded();
    shader.AwakeFromLoad(kDefaultAwakeFromLoad);
}
