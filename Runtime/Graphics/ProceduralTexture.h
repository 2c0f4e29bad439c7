#pragma once
// The 2D texture that receives one output of a procedural material: baked
// pixels stored with it, the outputs the procedural system delivers, or while
// neither is there a one-texel opaque red placeholder. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Platform/Substance/SubstanceKit.h"

#include "Runtime/Containers/stl_allocator.h"

#include <cstdint>
#include <map>
#include <vector>

class ProceduralMaterial;
class ProceduralTexture;

// Computed outputs by texture instance ID.
typedef std::map<int32_t, SubstanceTexture_, std::less<int32_t>,
                 stl_allocator<std::pair<const int32_t, SubstanceTexture_>, kMemSubstanceId>>
    SubstanceOutputs;

// One output as the material's record describes it to the worker.
struct ProceduralTextureData
{
    enum Flags : uint32_t
    {
        kOnDevice = 1u << 1,
        kCloneAwaitingAwake = 1u << 2,
    };
    enum UploadState : int32_t
    {
        kUploadNothing = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };

    int32_t textureInstanceID = 0;
    int32_t type = 0;
    uint32_t flags = 0;
    int32_t alphaSource = 0;
    uint32_t sourceIdentifier = 0;
    int32_t textureFormat = 0;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t substanceTextureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = kUploadNothing;
    bool valid = false;
    int32_t usageMode = 0;

    // The output identifier as stored in the graph (upper half) and in use (lower half).
    uint32_t StoredUID() const { return uint32_t(substanceTextureUID >> 32); }
    uint32_t CurrentUID() const { return uint32_t(substanceTextureUID); }
    void SetCurrentUID(uint32_t uid) { substanceTextureUID = (substanceTextureUID & ~0xFFFFFFFFull) | uid; }
    uint32_t StoredAlphaUID() const { return uint32_t(alphaSourceUID >> 32); }
    uint32_t CurrentAlphaUID() const { return uint32_t(alphaSourceUID); }
    void SetCurrentAlphaUID(uint32_t uid) { alphaSourceUID = (alphaSourceUID & ~0xFFFFFFFFull) | uid; }

    void CopyFromData(const ProceduralTextureData& other) { *this = other; }
    // Null resets the record to its defaults.
    void CopyFromTexture(ProceduralTexture* texture);
};

// The generated TextureFormat of a stored "Format" (0 to 3).
TextureFormat GetProceduralTextureFormat(int format);

class ProceduralTexture : public Texture
{
    VORLA_DECLARE_OBJECT(ProceduralTexture, Texture)
    VORLA_DECLARE_SERIALIZE_OBJECT(ProceduralTexture)
public:
    struct TextureParameters
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t mipLevels = 0;
        int32_t textureFormat = kTexFormatTotalCount;

        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
        static const char* GetTypeString() { return "TextureParameters"; }
        static constexpr bool AllowTransferOptimization() { return false; }
        static constexpr bool MightContainPPtr() { return false; }
        bool operator==(const TextureParameters&) const = default;
    };

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int GetMipmapCount() const override { return m_TextureParameters.mipLevels; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override { RemoveTexture(); }
    void UploadToGfxDevice() override;
    bool ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                          int image) const override;

    void RemoveTexture();
    void UploadBakedTexture();
    void UploadWaitingTexture();
    // Uploads one delivered output; the caller keeps and frees its pixels.
    void UploadSubstanceTexture(SubstanceTexture_& output);

    // A new texture receiving the given material's output, awaiting AwakeClone.
    ProceduralTexture* Clone(ProceduralMaterial* material);
    void AwakeClone();

    // Level 0 as 32-bit colours; false (with a warning) unless raw and readable.
    bool GetPixels32(int x, int y, int width, int height, ColorRGBA32* out) const;
    void OnSyncMaterial(ProceduralTextureData& record);

    ProceduralTextureData& GetProceduralData() { return m_Data; }
    const ProceduralTextureData& GetProceduralData() const { return m_Data; }
    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetOwnerMaterial() const;
    void SetOwnerMaterial(ProceduralMaterial* material);
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    void SetBakedData(const TextureParameters& parameters, const uint8_t* bytes, size_t size);
    bool IsGenerated() const { return m_Generated; }
    void ClearGenerated() { m_Generated = false; }
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }

private:
    // Derives the record's texture format and usage mode from the stored choice.
    void DeriveRecordFormat();
    void UploadPixels(const uint8_t* data, size_t size, int width, int height, int mipCount, TextureFormat format);
    void ApplyProceduralSettings(bool mipMaps, TextureColorSpace colorSpace);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    PPtr<ProceduralMaterial> m_OwnerMaterial;
    TextureParameters m_TextureParameters;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_SourceTextureID;
    ProceduralTextureData m_Data;
    bool m_Generated;
};

void RegisterClass_ProceduralTexture();
