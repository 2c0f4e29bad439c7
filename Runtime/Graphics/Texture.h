#pragma once
// The abstract base of every texture: the device handle, the sampler
// settings, the stored colour space and usage mode, the fallback format, the
// side-file reference with its pending asynchronous upload; and three pieces
// of process-wide state: the handle-to-texture registry, the master texture
// limit (top mip levels every upload skips) and the anisotropic mode.
//
// Threads: the constructor and CreateFileTextureUploadInstruction may run on
// the loading thread; everything else, the registry and the global limits
// included, on the main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/PreloadManager/AsyncUploadHooks.h"
#include "Runtime/Serialize/StreamingInfo.h"

struct FileAssetUploadInstruction;
struct SharedTextureData;

// How the contents are encoded for the shaders; 6 always takes the padded form.
enum TextureUsageMode : int
{
    kTexUsageNone = 0,
    kTexUsageAlwaysPadded = 6,
};

class GfxDevice;

class Texture : public NamedObject
{
    VORLA_DECLARE_OBJECT(Texture, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(Texture)
public:
    enum AnisotropicFiltering
    {
        kAnisotropicDisable = 0,
        kAnisotropicEnable = 1,
        kAnisotropicForceEnable = 2,
    };

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    void SetName(const char* name) override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    virtual void ApplySettings();
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual Vector2f GetNpotTexelSize() const { return Vector2f(m_TexelSizeX, m_TexelSizeY); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    virtual ShadowSamplingMode GetShadowSamplingMode() const { return kShadowSamplingRawDepth; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool IsNPOTAllowed() const { return false; }
    virtual bool CanReuploadDataToGfxDevice() const { return true; }
    virtual bool IsMemoryless() const { return false; }
    virtual bool IsBoundMultisampled() const { return false; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetTextureLayerCount() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    virtual int GetVRUsage() const { return 0; }
    // Adds the derived class's file range, format and size decisions.
    virtual void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction*, unsigned int) {}
    // True when the streamed path handled the upload (main thread).
    virtual bool VerifyFileTextureUploadCompletion();
    virtual bool GetIsReadable() const { return true; }
    // With force, also textures whose contents exist only on the device.
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                                  int image) const = 0;

    TextureID GetTextureID() const { return m_TexID; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(TextureWrapMode mode);
    TextureUsageMode GetUsageMode() const { return m_UsageMode; }
    void SetUsageMode(TextureUsageMode mode);
    TextureColorSpace GetStoredColorSpace() const { return m_ColorSpace; }
    void SetStoredColorSpace(TextureColorSpace colorSpace);
    void SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace colorSpace) { m_ColorSpace = colorSpace; }
    // The stored colour space when the project renders linear, else 0.
    TextureColorSpace GetActiveTextureColorSpace() const;
    int GetForcedFallbackFormat() const { return m_ForcedFallbackFormat; }
    void SetForcedFallbackFormat(int format) { m_ForcedFallbackFormat = format; }
    bool GetDownscaleFallback() const { return m_DownscaleFallback; }
    void SetDownscaleFallback(bool allowed) { m_DownscaleFallback = allowed; }
    Vector2f GetTexelSize() const { return Vector2f(m_TexelSizeX, m_TexelSizeY); }

    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& data) { m_StreamData = data; }
    bool HasStreamData() const { return !m_StreamData.path.empty(); }
    // The pending upload of the streamed data; empty when there is none.
    const AsyncFence& GetAsyncFence() const { return m_AsyncFence; }

    // Global operations (main thread).
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reload);
    static void ReloadAll(bool unload, bool load, bool forceUnload);
    static void SetAnisoLimit(AnisotropicFiltering mode);
    static AnisotropicFiltering GetAnisoLimit();
    static Texture* FindTextureByID(TextureID id);

    // File-backed upload: starts it (loading thread); see
    // VerifyFileTextureUploadCompletion for its end.
    void CreateFileTextureUploadInstruction(uint32_t uploadFlags, unsigned int count);
    bool QueryPersistentManagerForDataAvailability() const;
    // False when the caller uploads its CPU data itself; true when the
    // texture was re-read from its file (or could not be) instead.
    bool ReloadFromStorageIfNeeded(const void* data, bool readable);

    // True for a texture whose pixel data a reader may leave out of memory.
    template<class TransferFunction>
    bool SupportsAsyncUpload(TransferFunction& transfer) const
    {
        return !GetIsReadable() && (transfer.GetFlags() & 0x1000000) == 0;
    }

protected:
    // The handle registry.
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);
    // After an upload of the whole texture: its ID answers for it, with its
    // settings and name. True when the caller may free its CPU copy: a texture
    // that is not readable, once the device has consumed the block.
    bool CompleteUpload(GfxDevice& device, bool readable);
    virtual void ThreadedCleanup() {}
    // The side file's path as the file system finds it.
    core::string GetAbsoluteStreamPath() const;
    template<class TransferFunction>
    void TransferColorSpace(TransferFunction& transfer)
    {
        int colorSpace = int(m_ColorSpace);
        transfer.Transfer(colorSpace, "m_ColorSpace");
        m_ColorSpace = TextureColorSpace(colorSpace);
    }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    TextureSettings m_TextureSettings;
    TextureID m_TexID;
    SharedTextureData* m_TexData;
    TextureUsageMode m_UsageMode;
    TextureColorSpace m_ColorSpace;
    int m_ForcedFallbackFormat;
    bool m_DownscaleFallback;
    float m_TexelSizeX;
    float m_TexelSizeY;
    int m_MipCount;
    StreamingInfo m_StreamData;
    AsyncFence m_AsyncFence;
};

// What reloading every texture asks of procedural materials and sprites,
// which live above this library. Null members do nothing. Main thread.
struct TextureReloadHooks
{
    void (*reloadAllProceduralMaterials)(bool unload, bool load);
    void (*reloadAllSprites)();
};
void SetTextureReloadHooks(const TextureReloadHooks& hooks);
const TextureReloadHooks& GetTextureReloadHooks();

// Installs the texture layer's side of the seams below it (ordered start-up).
void InstallTextureLayerHooks(void*);

void RegisterClass_Texture();
