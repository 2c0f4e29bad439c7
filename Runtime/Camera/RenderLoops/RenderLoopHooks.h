#pragma once
// What the render loops ask of the rendering features that come later:
// probes and lightmaps. Each owner installs its members at start-up; a null
// member adds nothing (no probes, no lightmaps). Main thread.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Containers/dynamic_array.h"

class Camera;
class LightProbeContext;
class RenderTexture;
struct CullResults;
struct ShaderPassContext;

struct RenderLoopHooks
{
    // The lightmap settings' part of the frame's probe context (the realtime
    // probe weight); the ambient probe and the light probes are set before.
    void (*initLightProbeContext)(LightProbeContext& context);
};

void SetRenderLoopHooks(const RenderLoopHooks& hooks);
const RenderLoopHooks& GetRenderLoopHooks();
