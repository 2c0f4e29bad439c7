#pragma once
// Full-screen passes: a material's passes drawn as one screen quad into a
// render texture (or the back buffer), and the copy of one texture into
// another through the built-in copy material. Main thread (the thread that
// drives the device).

#include "Runtime/Math/Vector2.h"

#include <cstdint>

class Material;
class RenderTexture;
class Shader;
class SharedMaterialData;
class Texture;
struct ShaderPassContext;

namespace ImageFilters
{
enum BlitFlags : uint32_t
{
    kBlitNone = 0,
    // Make the destination the active target.
    kBlitSetRenderTarget = 1u << 0,
    // Hand the source to the material as "_MainTex".
    kBlitSetMainTexture = 1u << 1,
    // Keep the current viewport when the destination is bound.
    kBlitKeepViewport = 1u << 2,
};

// Copies the source into the destination (null: the back buffer) with the
// copy material of "Hidden/BlitCopy". A null source copies the screen into
// the destination; a source equal to the destination does nothing.
void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
          const Vector2f& scale, const Vector2f& offset, bool keepViewport);

// Draws pass `pass` of the material (every pass of its first sub-shader for
// -1); a pass outside them is logged and nothing is drawn.
void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
          Material* material, int pass, BlitFlags flags, int cubeFace, const Vector2f& scale,
          const Vector2f& offset);
void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
          const SharedMaterialData* data, const char* materialName, Shader* shader, int pass, BlitFlags flags,
          int cubeFace, const Vector2f& scale, const Vector2f& offset);

// The material over "Hidden/BlitCopy", made on first use (hidden, never
// saved); null with the logged reason while the shader cannot be found.
Material* GetBlitCopyMaterial();
} // namespace ImageFilters
