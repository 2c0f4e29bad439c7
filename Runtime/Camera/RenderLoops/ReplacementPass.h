#pragma once
// Objects drawn with every pass of a replacement shader's sub-shader chosen
// by a shader tag: the depth-normals texture ("RenderType") and scripted
// replacement rendering. Built, sorted and drawn as the depth pass is.

#include "Runtime/Camera/RenderLoops/DepthPass.h"

#include <cstdint>

struct RODataReplacement
{
    uint64_t sortKey; // as the depth pass's
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    int32_t materialIndex;
    float lodFade;
    uint32_t globalLayeringData;
    uint32_t sortingGroupKey;
    uint16_t canvasBatchOrder;
};

struct ROSorterReplacement
{
    bool operator()(const RODataReplacement& a, const RODataReplacement& b) const
    {
        if (a.globalLayeringData != b.globalLayeringData)
            return a.globalLayeringData < b.globalLayeringData;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.canvasBatchOrder > b.canvasBatchOrder;
    }
};

struct alignas(16) ReplacementPass : GfxDeviceAsyncCommand::Arg
{
    explicit ReplacementPass(SharedRendererScene& scene);
    ~ReplacementPass() override;

    void Prepare(const Camera& camera, const RenderNodeQueue& queue, const ShaderReplaceData& replace);
    void Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& objects, const RenderNodeQueue& queue,
                 const ShaderReplaceData& replace);
    void PrepareSubset(uint32_t nodeIndex, const RenderNode& node, int materialIndex, float distance,
                       const ShaderReplaceData& replace);
    void PerformRendering(ShaderPassContext& pass);

    SharedRendererScene* scene;
    dynamic_array<RODataReplacement> objects;
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    bool dynamicBatching = true;
};

// Main thread. Nothing happens for an empty scene or list.
void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                                  const ShaderReplaceData& replace, ShaderPassContext& pass);
void RenderSceneShaderReplacement(SharedRendererScene& scene, Shader* replacementShader, const core::string& tagName,
                                  ShaderPassContext& pass);
void ReplacementPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);
