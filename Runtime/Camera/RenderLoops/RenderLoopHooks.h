#pragma once
// What the render loops ask of the rendering features that come later: the
// light pre-pass loop, the skybox, probes and lightmaps. Each owner
// installs its members at start-up; a null member is the least default: the
// pre-pass path draws its opaque list forward, the rest add nothing (no
// skybox, no probes, no lightmaps). Main thread.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Containers/dynamic_array.h"

class Camera;
class LightProbeContext;
class Material;
class RenderTexture;
struct CullResults;
struct ShaderPassContext;

struct RenderLoopHooks
{
    // The light pre-pass loop (path 2): draws the opaque objects it can,
    // appends the rest to `remaining` and gives its depth textures.
    void (*doPrePassRenderLoop)(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                dynamic_array<RenderObjectData>& remaining, CullResults& results,
                                RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture,
                                bool& depthResolved);

    // The skybox material of the scene's render settings.
    Material* (*getSkyboxMaterial)();

    // The light probe and lightmap data of the frame; the ambient probe is set before.
    void (*initLightProbeContext)(LightProbeContext& context);
};

void SetRenderLoopHooks(const RenderLoopHooks& hooks);
const RenderLoopHooks& GetRenderLoopHooks();
