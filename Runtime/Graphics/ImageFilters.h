#pragma once
// A camera's post effects and the full-screen passes they draw with. The
// chains (two ordered lists of script callbacks, run from the camera's
// render loop) are the camera layer's: their members are defined with the
// render loops. The blits (a material's passes drawn as one screen quad into
// a render texture or the back buffer, and the built-in copy materials) live
// here for the texture code that uses them too. Main thread (the thread
// that drives the device).

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Shader;
class ShaderPropertySheet;
class SharedMaterialData;
class Texture;
struct ShaderPassContext;
namespace Vorla
{
class Component;
}

// One entry of a chain: a component's callback reading `source` and writing
// `destination` (null: the back buffer). Component and callback identify it.
struct ImageFilter
{
    using RenderFunc = void (*)(Vorla::Component* component, RenderTexture* source, RenderTexture* destination);

    Vorla::Component* component = nullptr;
    RenderFunc renderFunc = nullptr;
    // The callback's output is low dynamic range.
    uint8_t transformsToLDR = 0;
    // 0 after opaque geometry, 1 after everything, 2 after the upscale too.
    int32_t stage = 1;
};

class ImageFilters
{
public:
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
    enum BlitCopyMode
    {
        kBlitCopy = 0,
        kBlitTexArraySlice = 1,
        kBlitCopyDepth = 2,
        kConvertTexture = 3,
        kBlitToDepth = 4,
        kBlitToDepthMSAA = 5,
        kBlitTexArraySliceToDepth = 6,
        kBlitTexArraySliceToDepthMSAA = 7,
        kBlitCopyModeCount = 8,
    };

    // Chains, defined by the camera layer. Adding replaces an equal entry;
    // within a chain filters run by stage, then by their component's place
    // on its game object, equal keys in the order they were added.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // Run a chain for the current camera of the stack being rendered; the
    // texture the camera renders into next.
    RenderTexture* ApplyAfterOpaqueFilters() const;
    RenderTexture* ApplyAfterTransparentFilters() const;
    // Runs the filters from source to destination through temporaries of
    // the pool, all released before it returns.
    static void DoRender(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                         const dynamic_array<ImageFilter>& filters);

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaqueFilters; }
    const dynamic_array<ImageFilter>& GetAfterTransparentFilters() const { return m_AfterTransparentFilters; }

    // Copies the source into the destination (null: the back buffer) with
    // the depth or colour copy material. A null source copies the current
    // camera's rectangle of the screen; a source equal to the destination
    // does nothing.
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                     const Vector2f& scale, const Vector2f& offset, bool keepViewport);
    // Draws pass `pass` of the material (every pass of its first sub-shader
    // for -1); a pass outside them is logged and nothing is drawn.
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                     Material* material, int pass, BlitFlags flags, int cubeFace, const Vector2f& scale,
                     const Vector2f& offset);
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                     const SharedMaterialData* data, const char* materialName, Shader* shader, int pass,
                     BlitFlags flags, int cubeFace, const Vector2f& scale, const Vector2f& offset);

    // The copy material of the mode, made on first use (hidden, never
    // saved); null with the logged reason while its shader cannot be found,
    // asked again at the next call.
    static Material* GetBlitCopyMaterial(BlitCopyMode mode = kBlitCopy);
    // Binds the destination when asked, or when a multisampled texture or a
    // random-write target is active; otherwise the current target stays.
    static void SetupRenderTargetCommon(GfxDevice& device, Texture* source, RenderTexture* destination,
                                        int depthSlice, BlitFlags flags, int cubeFace);
    // Multisampled surfaces are read through their resolved buffer, or not.
    static void SetSurfaceUseResolvedBuffer(RenderSurfaceHandle& color, RenderSurfaceHandle& depth, bool resolved);
    static void SetSurfaceUseResolvedBuffer(RenderTexture* texture, bool resolved);

private:
    dynamic_array<ImageFilter> m_AfterOpaqueFilters{kMemRenderer};
    dynamic_array<ImageFilter> m_AfterTransparentFilters{kMemRenderer};
};

// The destination is overwritten whole: its old contents need not be
// loaded. Nothing for a texture that cannot be created; null: the back buffer.
void DiscardTarget(RenderTexture* texture);

// The texture's colour and depth surfaces (the back buffer's for null, or
// for a texture that cannot be created) bound at mip 0 and the face.
void SetCurrentRenderTarget(RenderTexture* texture, int depthSlice, uint32_t setActiveFlags, int cubeFace);

// Forgets the cached copy materials (the objects are the object system's).
void CleanupImageFilterGlobals(void*);

// Makes a blit draw for both eyes of a single-pass stereo destination: the
// stereo mode and its keyword while it lives, and the full-screen matrices.
class BlitStereoHelper
{
public:
    BlitStereoHelper(GfxDevice& device, ShaderPassContext& context, RenderTexture* destination);
    ~BlitStereoHelper();
    BlitStereoHelper(const BlitStereoHelper&) = delete;
    BlitStereoHelper& operator=(const BlitStereoHelper&) = delete;

    // The blit sheet's "_MainTex" placement and the eye's scale and offset of
    // stereo textures and of the camera depth textures.
    void PrepareEyeRender(int eye, const ShaderPropertySheet& materialProperties, ShaderPropertySheet& sheet,
                          bool setMainTexture, const Vector2f& scale, const Vector2f& offset, VRTextureUsage usage);
    // (scale x, scale y, offset x, offset y) of the eye.
    Vector4f CalculateStereoScaleAndOffset(int eye) const;
    void SetFullScreenOrthoMatrix();
    int GetStereoMode() const { return m_StereoMode; }

private:
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    int m_StereoMode = 0;
    int m_SavedStereoMode = 0;
    uint32_t m_SavedEyeMask = 0;
};
