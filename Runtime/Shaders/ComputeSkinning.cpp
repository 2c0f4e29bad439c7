/*
 * Dispatches mesh skinning on a compute shader, either one the caller supplies or the built-in
 * one, which is looked up on demand and remembered by instance ID. The vertex count and four
 * buffers are set on the shader before the dispatch, because that is when they are uploaded.
 */
#include "Runtime/Shaders/ComputeSkinning.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
constexpr uint32_t kGroupSize = 64;

struct SkinningNames
{
    Lumaq::FastPropertyName bones{"g_mBones"};
    Lumaq::FastPropertyName sourceVBO{"g_SourceVBO"};
    Lumaq::FastPropertyName sourceSkin{"g_SourceSkin"};
    Lumaq::FastPropertyName vertsOut{"g_MeshVertsOut"};
    Lumaq::FastPropertyName vertCount{"g_VertCount"};
};

const SkinningNames& Names()
{
    // Created on first use, so the property names are not registered during static initialisation.
    static const SkinningNames s_Names;
    return s_Names;
}

// Held for the rest of the process once loaded; by instance ID, so a
// destroyed shader is loaded again.
int32_t s_SkinningShaderID = 0;

ComputeShader* SkinningShader()
{
    if (s_SkinningShaderID != 0)
        if (Object* held = Object::IDToPointer(s_SkinningShaderID))
            return static_cast<ComputeShader*>(held);
    Object* loaded = GetBuiltinResourceManager().GetResource(TypeOf<ComputeShader>(), kComputeSkinningShaderName);
    // A failed load stores 0, which means none held.
    s_SkinningShaderID = loaded != nullptr ? loaded->GetInstanceID() : 0;
    return static_cast<ComputeShader*>(loaded);
}
} // namespace

const char* const kComputeSkinningShaderName = "internalskinning.compute";

bool DispatchComputeSkinning(ComputeShader& shader, int kernel, int vertexCount, ComputeBufferID bones, ComputeBufferID source,
                             ComputeBufferID skin, ComputeBufferID output)
{
    const SkinningNames& names = Names();
    const int32_t count = vertexCount;
    // The setters' results are not checked: a bad kernel index, including a negative one turned
    // into a huge unsigned value, also makes the final dispatch return false.
    shader.SetValueParam(names.vertCount, sizeof(count), &count);
    shader.SetBufferParam(uint32_t(kernel), names.bones, bones);
    shader.SetBufferParam(uint32_t(kernel), names.sourceVBO, source);
    shader.SetBufferParam(uint32_t(kernel), names.sourceSkin, skin);
    shader.SetBufferParam(uint32_t(kernel), names.vertsOut, output);
    // Rounds up so a partly filled last group still runs: 64 vertices give 1 group, 65 give 2, and
    // 0 gives 0.
    const uint32_t groups = (uint32_t(vertexCount) + kGroupSize - 1) / kGroupSize;
    return shader.DispatchComputeShader(uint32_t(kernel), groups, 1, 1);
}

bool DispatchBuiltinComputeSkinning(int kernel, int vertexCount, ComputeBufferID bones, ComputeBufferID source,
                                    ComputeBufferID skin, ComputeBufferID output)
{
    ComputeShader* shader = SkinningShader();
    if (shader == nullptr)
        return false;
    return DispatchComputeSkinning(*shader, kernel, vertexCount, bones, source, skin, output);
}
