#pragma once
// The state of the last object a render job drew; a change ends the pending
// batch. The shader is not compared: the pass identifies it.

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

struct BasicShaderRenderState
{
    enum : uint32_t
    {
        kSubShaderMask = 0x7FFFu,
        kOddNegativeScale = 1u << 15,
        kLODFade = 1u << 16,
        kLODFadeNegative = 1u << 17,
        kShadowRange = 1u << 18,
    };

    const SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    Lumaq::Pass* pass = nullptr;
    uint32_t word = 0;
    LightmapIndices lightmapIndices = {0xFFFF, 0xFFFF};

    // 0 when equal, else the BatchBreakCause.
    int IsDifferentFromWithCause(const BasicShaderRenderState& other) const
    {
        if (material != other.material)
            return kBatchBreakMaterial;
        if (pass != other.pass)
            return kBatchBreakPass;
        if ((word ^ other.word) & kOddNegativeScale)
            return kBatchBreakOddNegativeScale;
        if ((word ^ other.word) & kShadowRange)
            return kBatchBreakShadowRange;
        if (word != other.word)
            return kBatchBreakPerObjectValue;
        if (lightmapIndices.baked != other.lightmapIndices.baked ||
            lightmapIndices.realtime != other.lightmapIndices.realtime)
            return kBatchBreakLightmapIndices;
        return kBatchBreakNone;
    }

    // -1 percentage, 1 cross-fade, 0 neither, from bits 16-17.
    int LODFadeMode() const
    {
        if ((word & kLODFade) == 0)
            return 0;
        return (word & kLODFadeNegative) != 0 ? -1 : 1;
    }
};

// Bits 15-17 of a state word: odd negative scale and the node's LOD fade.
inline uint32_t NodeStateBits(const RenderNode& node)
{
    uint32_t bits = 0;
    if ((node.transformType & kOddNegativeScaleTransform) != 0)
        bits |= BasicShaderRenderState::kOddNegativeScale;
    if (node.lodFade != 0.0f)
        bits |= BasicShaderRenderState::kLODFade;
    if (node.lodFade < 0.0f)
        bits |= BasicShaderRenderState::kLODFadeNegative;
    return bits;
}
