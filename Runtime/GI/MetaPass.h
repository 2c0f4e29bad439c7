#pragma once
// The meta pass: a GI system's renderers drawn flat into an offscreen target
// at their place in the system's texture space with their shaders' meta
// pass, read back, dilated and downsampled into the albedo and emission
// images the GI kit takes. Main thread, inside the realtime GI update.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include "Platform/Enlighten/GeoCore.h"

struct ChartMask;
struct ColorRGBA32;
class Image;
class ImageReference;
class Material;
class Shader;
namespace Lumaq
{
class Pass;
class SubShader;
}

// One renderer (or terrain) to draw into a system's meta images.
struct AlbedoRendererObject
{
    int rendererInstanceID;
    // Scale (x, y) and offset (z, w) of the renderer's charts in the system.
    Vector4f lightmapST;
    // Given to a terrain's material while it is drawn; (1, 1) and (0, 0) otherwise.
    Vector2f terrainScale;
    Vector2f terrainOffset;
};

// A bit set.
enum GIRenderType
{
    kGIRenderAlbedo = 1,
    kGIRenderRealtimeEmissive = 2,
    kGIRenderBakedEmissive = 4,
    // Draw with the static lightmap UVs instead of the dynamic ones.
    kGIRenderStaticLightmapUVs = 8,
};

enum eRenderTextureType
{
    kRenderTextureAlbedo = 0,
    kRenderTextureEmissive = 1,
};

// Renders the albedo target at width × height and writes its 8-bit RGBA
// texels to out, sized as after post-processing. False without a usable
// graphics device (logged) or when nothing could be rendered; out is then
// untouched.
bool RenderAlbedoAndEmissive(int width, int height, const dynamic_array<AlbedoRendererObject>& objects,
                             ColorRGBA32* out, int downsampleCount, int dilateCount, GIRenderType type,
                             bool postprocess, const ChartMask* mask);
// The same for the emission target, four half floats per texel.
bool RenderEmissive(int width, int height, const dynamic_array<AlbedoRendererObject>& objects,
                    Geo::GeoFp16Texture::Pixel* out, int downsampleCount, int dilateCount, GIRenderType type,
                    bool postprocess, const ChartMask* mask);

// Draws the objects into a temporary target of the image's size and reads it
// back into the image; swizzle turns the device's alpha-first texels into RGBA.
// False, with nothing drawn, for an image without texels.
bool RenderObjects(eRenderTextureType target, const dynamic_array<AlbedoRendererObject>& objects,
                   GIRenderType type, ImageReference* image, bool swizzle);
// Sets the meta shader values and draws every object with the current target.
void RenderAllTheObjects(GIRenderType type, const dynamic_array<AlbedoRendererObject>& objects,
                         eRenderTextureType target);

// Copies the image to out, or dilates and downsamples it into out.
void PostprocessAlbedo(const Image& image, ColorRGBA32* out, int downsampleCount, int dilateCount,
                       bool postprocess, const ChartMask* mask);
void PostprocessEmissive(const Image& image, Geo::GeoFp16Texture::Pixel* out, int downsampleCount,
                         int dilateCount, bool postprocess, const ChartMask* mask);

// The material's shader and, in its active sub-shader, the last meta pass
// (null and −1 when none); null with index −1 without a shader.
Shader* GetMetaShaderPass(Material& material, Lumaq::Pass*& pass, int& index);
// Index of the last meta pass, or −1.
int GetMetaShaderPassIndex(Material& material);
int GetMetaShaderPassIndex(Lumaq::SubShader& subShader);
