#pragma once
// The screen-space shadow mask of a directional light: one full-screen pass
// of the graphics settings' screen-space shadow shader over the camera depth
// and the light's cascaded shadow map. Main thread (the render loops).

class Camera;
class RenderTexture;
class Shader;
struct ActiveLight;
struct ShaderPassContext;

// The mask (a pooled temporary texture the caller releases), or null when the
// setting is off or has no usable shader. The shadow map is always handed
// back to the pool here; the caller must not use it afterwards. On success
// the pass context has "SHADOWS_SCREEN" on and the other map keywords off.
RenderTexture* ComputeScreenSpaceShadowMap(Camera& camera, const ActiveLight& light, RenderTexture* shadowMap,
                                           int shadowType, int projection, ShaderPassContext& pass, int flags);

// The sub-shader the mask pass uses for the filter, by its "ShadowmapFilter"
// tag; 0 when none matches.
int ScreenSpaceShadowSubShader(const Shader& shader, bool soft, bool forcedInverseProjection);
// True when the camera's own projection matrix is not affine, so the mask
// shader must invert the projection per pixel.
bool ScreenSpaceShadowsForceInverseProjection(const Camera& camera);
// Soft shadow filtering in force for a light of this shadow type: the build
// has soft shadows, the quality level allows them and the device can filter.
bool SoftShadowFilteringInForce(int shadowType);

// The process-wide material is not destroyed here: the object system owns it.
void ForgetScreenSpaceShadowMaterial();
