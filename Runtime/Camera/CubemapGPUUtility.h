#pragma once
// Per-face GPU work on cubemaps: a mix of two cubemaps drawn into every face
// and level of a target, and the blurred mip chain of a reflection probe.
// Each face is one full-face quad whose corners carry the face's directions.
// Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Texture;

// The applied material and pass of one blend or convolution call; a
// material is applied again only when it changes.
struct MaterialStateCache
{
    MaterialStateCache();
    void Apply(Material& material);

    Material* material = nullptr;
    int pass = 0;
    ShaderChannelMask channels = ShaderChannelMask(-1);
    ShaderPropertySheet properties;
    GfxDevice* device;
};

// Mixes a and b by t (clamped to 0..1) into every face and mip level of the
// destination (level 0 only without mips or with automatic mips). False
// without the blend shader.
bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* destination);

constexpr uint32_t kCubemapConvolutionFailed = 0xFFFFFFFFu;
// Builds levels first..last of the source's blurred chain, odd levels in
// the scratch and even ones in the source, then either gathers the chain and
// resamples every level of the source from it (final pass) or copies the odd
// levels back. 1 when the work reached the last face of the one-texel level,
// else 0; kCubemapConvolutionFailed without a texture or a shader.
uint32_t CubemapGPUConvolution(RenderTexture* source, RenderTexture* scratch, bool levelBelowInPlace, int faceMask,
                               int firstLevel, uint32_t lastLevel, bool finalPass);

// Draws the cached material's pass into one level and face of the target at depth z.
void RenderFace(GfxDevice& device, MaterialStateCache& cache, RenderTexture* target, int level, int face, float z);

// Forgets the three materials; they are destroyed with the other engine objects.
void CleanupCubemapGPUUtilityMaterials(void*);
