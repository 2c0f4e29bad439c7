/*
 * Declares a texture whose size, format and flags live in one description, m_Desc, and whose
 * device surfaces are reached through separate handles. The setters fill in the description,
 * Create makes surfaces from it, SetActive makes them the target of drawing, and Release or
 * DestroySurfaces ends their life. No flag records the created state: IsCreated reads it off the
 * colour and depth handles. The inline Texture queries read the description, so they answer the
 * same way before and after creation. RenderTextureMap leads back from a device surface to its
 * texture.
 */
#pragma once
// The texture the GPU renders into: colour, depth and (for multisampled
// targets) resolve surfaces made on the device from a description. It is
// described until Create succeeds and frozen while created. Activation makes
// render textures, surfaces or the back buffer the device's targets.
// Main thread.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LinkedList.h"

struct ShaderPassContext;
namespace Lumaq
{
struct FastPropertyName;
}

// A plain value that can be filled in and handed over whole through SetRenderTextureDesc. The
// defaults describe a 256 by 256 colour target with one sample and a depth buffer.
struct RenderTextureDesc
{
    int width = 256;
    int height = 256;
    int antiAliasing = 1;
    int volumeDepth = 1;
    // Used as a yes or no: IsBoundMultisampled treats any non-zero value as true.
    int bindMS = 0;
    RenderTextureFormat colorFormat = kRTFormatARGB32;
    DepthBufferFormat depthFormat = kDepthFormatMin24bits_Stencil;
    TextureDimension dimension = kTexDim2D;
    ShadowSamplingMode shadowSamplingMode = ShadowSamplingMode(2);
    int vrUsage = 0;
    // 0x82 is kAutoGenerateMips (1 << 1) plus kAllowVerticalFlip (1 << 7) of
    // RenderTexture::CreationFlags. kMipMap is not in it, so a default description asks for no mip
    // chain although automatic generation is on.
    uint32_t flags = 0x82;
    // A bit mask, of which IsMemoryless looks at bit 0 alone: 1 and 3 answer true, 2 answers
    // false.
    uint32_t memoryless = 0;
};

class RenderTexture : public Texture
{
    VORLA_DECLARE_OBJECT(RenderTexture, Texture)
    VORLA_DECLARE_SERIALIZE_OBJECT(RenderTexture)
public:
    // Bits of RenderTextureDesc::flags. Bit 5 has no name here, so the values go from 16 straight
    // to 64.
    enum CreationFlags : uint32_t
    {
        kMipMap = 1u << 0,
        kAutoGenerateMips = 1u << 1,
        kSRGB = 1u << 2,
        kNoAnisotropy = 1u << 3,
        kRandomWrite = 1u << 4,
        kDepthKeepActions = 1u << 6,
        kAllowVerticalFlip = 1u << 7,
        kNoResolveSurface = 1u << 8,
        kDepthKeepsIdentity = 1u << 9,
        kDynamicScale = 1u << 10,
        kDepthAlwaysTexture = 1u << 11,
    };
    // Bits for the flags argument of SetActive, never for the description. Both sets travel as
    // uint32_t and their values overlap, so the compiler will not catch a mix-up: 1 is kMipMap
    // there and kSetActiveKeepViewport here.
    enum SetActiveFlags : uint32_t
    {
        kSetActiveKeepViewport = 1u << 0,
        kSetActiveResolveKept = 1u << 1,
        kSetActiveDontCareColor = 1u << 2,
        kSetActiveDontCareDepth = 1u << 3,
    };

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    int64_t GetRuntimeMemorySize() const override;
    void ApplySettings() override;
    ShadowSamplingMode GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthTexture() const override;
    bool IsMemoryless() const override { return (m_Desc.memoryless & 1) != 0; }
    bool IsBoundMultisampled() const override { return m_Desc.bindMS != 0; }
    // The size as described, without dynamic scaling; GetScaledWidth and GetScaledHeight are the
    // separate queries for that.
    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetTextureLayerCount() const override;
    TextureDimension GetDimension() const override { return m_Desc.dimension; }
    int GetVRUsage() const override { return m_Desc.vrUsage; }
    // This and UploadToGfxDevice do nothing, because the class keeps no pixels of its own to send:
    // its surfaces come from Create.
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    // Answers false and leaves the image reference untouched, so callers must be ready to get no
    // pixels this way.
    bool ExtractImageImpl(ImageReference*, ImageReference::BlitMode, bool, int) const override { return false; }
    bool IsBoundMultisampledOnSecondaryTexture() const { return m_BoundMSOnSecondary; }

    // False with the logged reason; the surfaces given are aliased when set.
    bool Create(RenderSurfaceHandle color = RenderSurfaceHandle(), RenderSurfaceHandle depth = RenderSurfaceHandle());
    // One valid handle is enough, so a depth-only target counts as created. Code that needs a
    // particular surface must still test that handle itself.
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }
    void Release();
    void DestroySurfaces();
    static void ReleaseAll();
    void GenerateMips();
    void DiscardContents(bool color = true, bool depth = true);
    void SwitchIntoFastMemory(uint32_t surfaceTypes, bool copyContents, float residency);
    void SwitchOutOfFastMemory(bool copyContents);

    // Copies a rectangle of the active target, clipped to the texture.
    void GrabPixels(int x, int y, int width, int height);
    static void GrabPixels(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height);
    void FitGivenRect(int& x, int& y, int& width, int& height) const;

    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(RenderTextureFormat format);
    void SetDepthFormat(DepthBufferFormat format);
    void SetMipMap(bool mipmap);
    void SetAutoGenerateMips(bool automatic);
    void SetSRGBReadWrite(bool srgb);
    void SetUseDynamicScale(bool dynamic);
    void SetDimension(TextureDimension dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetBindTextureMS(bool bind);
    void SetShadowSamplingMode(ShadowSamplingMode mode);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    void SetMemorylessMode(uint32_t mode) { m_Desc.memoryless = mode; }
    // Changes the given bits and keeps the others: from the default 0x82, switching kMipMap on
    // gives 0x83, and then switching kAutoGenerateMips off gives 0x81.
    void SetCreationFlag(uint32_t flag, bool on) { m_Desc.flags = on ? (m_Desc.flags | flag) : (m_Desc.flags & ~flag); }
    void SetVRUsage(int usage) { m_Desc.vrUsage = usage; }

    // A reference to the live member, so later setter calls show through it. Copy it to keep a
    // snapshot or to edit a variant.
    const RenderTextureDesc& GetDesc() const { return m_Desc; }
    int GetWidth() const { return m_Desc.width; }
    int GetHeight() const { return m_Desc.height; }
    int GetAntiAliasing() const { return m_Desc.antiAliasing; }
    int GetVolumeDepth() const { return m_Desc.volumeDepth; }
    RenderTextureFormat GetColorFormat() const { return m_Desc.colorFormat; }
    DepthBufferFormat GetDepthFormat() const { return m_Desc.depthFormat; }
    uint32_t GetCreationFlags() const { return m_Desc.flags; }
    uint32_t GetMemorylessMode() const { return m_Desc.memoryless; }
    int GetScaledWidth() const;
    int GetScaledHeight() const;
    bool GetSRGBReadWriteForCreation() const;
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }

    void SetGlobalProperty(Lumaq::FastPropertyName name, ShaderPassContext& context);

    // Activation. Every form answers true; a texture that cannot be created
    // makes the back buffer active at mip 0.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0,
                          uint32_t flags = 0);
    static bool SetActive(int colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture* first, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    static bool SetActive(const GfxRenderTargetSetup& setup, RenderTexture* first, uint32_t flags);
    // The render texture behind the active colour target (else depth target); null for the back buffer.
    static RenderTexture* GetActive(int index = 0);
    void ResolveAntiAliasedSurface();
    bool CalculateNeedsInvertedProjection() const;
    void CorrectVerticalTexelSize(bool positive);

private:
    void OnUpdateExtents(bool mipmapped);
    bool RefuseWhenCreated(const char* message);

    RenderTextureDesc m_Desc;
    TextureID m_SecondaryTexID;
    // IsCreated depends on this handle and m_DepthHandle together. Both must be invalid before the
    // texture counts as not created; clearing one is not enough.
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    int64_t m_RegisteredSizeForStats;
    ListNode<RenderTexture> m_RenderTexturesNode;
    bool m_SecondaryTextureIsDepth;
    // Kept apart from m_Desc.bindMS: this one answers for the secondary texture, while bindMS
    // answers for the main one.
    bool m_BoundMSOnSecondary;
};

// Null for null; creates when needed; null when no surface exists afterwards.
RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture);
void RenderTextureDiscardContents(RenderTexture* texture, bool color, bool depth);

// Bytes of the colour (with mips and faces) and depth storage.
int64_t EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat format,
                                  DepthBufferFormat depthFormat, TextureDimension dimension, bool mipmapped);

// Device surfaces back to their render textures; lives with the device.
namespace RenderTextureMap
{
void Initialize();
void Cleanup();
// Surface and texture are passed as raw pointers, so an entry has to be taken out with Remove
// before either of them goes away.
void Update(RenderSurfaceBase* surface, RenderTexture* texture);
void Remove(RenderSurfaceBase* surface);
RenderTexture* Query(const RenderSurfaceBase* surface);
} // namespace RenderTextureMap

void RegisterClass_RenderTexture();
