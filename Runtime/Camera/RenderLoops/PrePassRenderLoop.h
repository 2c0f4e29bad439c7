#pragma once
// The light pre-pass path for opaque objects: normals and specular drawn
// into one target with the deferred stencil layout, every visible light
// accumulated into a light buffer, then each object drawn again reading it
// as "_LightBuffer". Objects without a pre-pass sub-shader go back forward.
// Main thread only.

#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

class Material;

struct RenderPrePassObjectSorter
{
    bool useDistanceBucket;
    const RenderNodeQueue* queue;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};

struct PrePassRenderLoop
{
    explicit PrePassRenderLoop(RenderLoopContext& loopContext, dynamic_array<RenderObjectData>& list);

    RenderTexture* RenderBasePass(RenderTexture* cameraTarget, const LightingLayers& layers,
                                  dynamic_array<RenderObjectData>& forward, bool& forwardHasReceivers,
                                  MinMaxAABB& receiverBounds);
    // Leaves `lightBuffer` null without the light material; with it and no
    // light, it becomes a small cleared stand-in.
    void RenderLighting(ActiveLightingContext& lights, RenderTexture* cameraTarget, TextureID depthID,
                        RenderTexture* normalsSpec, RenderTexture*& lightBuffer, const Vector4f& shadowFade,
                        const LightingLayers& layers, bool forwardHasReceivers);
    void RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr);

    RenderLoopContext& context;
    dynamic_array<RenderObjectData>& objects;
    LightProbeContext lightProbeContext;
    dynamic_array<PrePassRenderData> order;
};

// OpenGL ES 2: the objects' base passes once more into "Deferred BasePassDepth",
// unbatched and without stencil; null when it cannot be made.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                   const dynamic_array<PrePassRenderData>& order, ShaderPassContext& pass);

// The sub-shader the pre-pass draws the object with; -1 none.
int PrePassSubShaderIndex(const RenderObjectData& object);

// A normals target that cannot be created sends the whole list forward.
void DoPrePassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                         dynamic_array<RenderObjectData>& forwardObjects, CullResults& results,
                         RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, bool& depthResolved);

// The light material of built-in setting 2 (two passes), made once.
Material* GetPrePassLightMaterial();
// Forgets the light material at engine clean-up.
void CleanupPrepassRenderLoop(void* userData);
