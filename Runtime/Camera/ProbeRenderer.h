#pragma once
// One pooled reflection probe renderer: it renders a probe through the
// manager's probe camera (a cube as up to six faces, a card as one
// orthographic view) into its primary texture and builds the blurred mip
// chain there with its secondary texture as scratch. Main thread, inside a
// probe job.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

class ReflectionProbe;
class RenderTexture;
struct AABB;
struct SceneNode;

class ProbeRenderer
{
public:
    ProbeRenderer() = default;

    // A card probe (type 1) as a quad, a cube or no probe (skybox only) as
    // the faces of the mask; other types render nothing.
    void Render(ReflectionProbe* probe, int faceMask, bool occlusionCulling);
    // The convolution's result, or 0 without doing anything when the
    // primary texture has no mip maps.
    uint32_t Convolve(bool levelBelowInPlace, int faceMask, int firstLevel, uint32_t lastLevel, bool finalPass);

    Hash128 key;
    bool available = true;
    RenderTexture* primary = nullptr;
    RenderTexture* secondary = nullptr;
    bool ownsTextures = false;

private:
    void RenderCube(ReflectionProbe* probe, RenderTexture& cubemap, int faceMask, bool occlusionCulling);
    void RenderQuad(ReflectionProbe& probe, RenderTexture& texture, bool occlusionCulling);
};

// A skybox-only render's cull: nothing is visible.
void PostProcessCullResultsForSkyboxProbes(const SceneNode* nodes, const AABB* bounds, IndexList& list,
                                           void* userData);
