#pragma once
// The 2D texture: one image (or a list of equally sized images) with an
// optional mip chain, kept on the CPU as shared, copy-on-write storage and
// uploaded to the device, scaled and padded where the device cannot take the
// size. A texture that is not readable drops its CPU copy after upload.
// Main thread, except AwakeFromLoadThreaded and
// UpdateFileTextureUploadInstruction (loading thread).

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"

class GfxDevice;

// One upload from memory.
struct UploadTextureDataParams
{
    TextureID textureID;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    TextureFormat format = kTexFormatNone;
    int fallbackFormat = kTexFormatRGBA32;
    uint32_t uploadFlags = 0;
    int usageMode = 0;
    TextureColorSpace colorSpace = kTexColorSpaceLinear;
    int mipLevelsToSkip = 0;
    GfxDevice* device = nullptr;
    bool keepOneMoreLevel = false;
    bool downscaleFallback = false;
};

// The shared upload step (also the asynchronous upload's): skips top levels
// under the limit, decodes crunched data (clearing upload flag bit 0) and
// uploads the one-pixel dummy when even the last level is too large. False
// when crunched data is missing or does not decode.
bool UploadTexture2DData(const UploadTextureDataParams& params);
// Hands an upload's storage reference back once the device has consumed the
// upload (a recording client is made to consume what it holds first).
void ReleaseSharedTextureData(GfxDevice& device, SharedTextureData* data);
// Skips count top levels (never below an 8 x 8 top, one fewer with
// keepOneMoreLevel), then more while the top exceeds the device maximum.
// True when the remaining top fits the device.
bool SkipMipLevelsForTextureUpload(int count, TextureFormat format, int mipCount, const uint8_t** data, int* width,
                                   int* height, int* skipped, bool keepOneMoreLevel);
// The same over a byte offset into a file instead of a pointer.
bool SkipMipLevelsForTextureUpload(int count, TextureFormat format, int mipCount, uint64_t* offset, int* width,
                                   int* height, int* skipped, bool keepOneMoreLevel);
// The size a device texture of the format gets for a data size.
int GetNextAllowedTextureSize(int size, bool mipMaps, TextureFormat format);
bool IsNPOTTextureAllowed(bool mipMaps);

class Texture2D : public Texture
{
    VORLA_DECLARE_OBJECT(Texture2D, Texture)
    VORLA_DECLARE_SERIALIZE_OBJECT(Texture2D)
public:
    enum EInitFlags
    {
        kNoMipmap = 0,
        kMipmapMask = 1,
        kDontFillNewStorage = 4,
        kKeepGfxTexture = 8,
        kExternalTexture = 16,
    };

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    int64_t GetRuntimeMemorySize() const override { return int64_t(sizeof(Texture2D)); }

    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override;
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    Vector2f GetNpotTexelSize() const override;
    bool IsNPOTAllowed() const override;
    bool CanReuploadDataToGfxDevice() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return TextureDimension(m_TextureDimension); }
    void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count) override;
    bool VerifyFileTextureUploadCompletion() override;
    bool GetIsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                          int image) const override;

    virtual void UploadTexture(int unused);
    virtual TextureFormat GetDataFormat() const { return m_TextureFormat; }
    // Validates and (re)creates the storage; false (mostly with a message)
    // for sizes above 16384, invalid or unsupported formats and overflowing
    // totals. Mip count -1: 1 without mip maps, else the full chain.
    virtual bool InitTexture(int width, int height, TextureFormat format, EInitFlags flags, int imageCount,
                             int mipCount, intptr_t nativeTexture, TextureDimension dimension);
    // RebuildMipMap, then UploadTexture.
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // Pixel access (all main thread; failures log and change nothing).
    bool CheckHasPixelData() const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBAf* colors, int image) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA32* colors, int image) const;
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int pixelCount, const ColorRGBAf* colors, int mip,
                   int image);
    // A whole level of image 0 as 32-bit colours, compressed levels decoded.
    bool GetPixels32(int mip, ColorRGBA32* colors, int pixelCount) const;
    void SetPixels32(int mip, const ColorRGBA32* colors, int pixelCount);
    // Copies a rectangle of the active render target into level 0 of the
    // image at (destX, destY), clipped; nothing is uploaded.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool recalculateMipMaps);
    // Uploads; with makeNoLongerReadable the CPU copy goes with the upload.
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);
    // Exactly one image's bytes; false when fewer are given.
    bool LoadRawTextureData(const void* data, size_t size);

    void InitTextureInternal(int width, int height, TextureFormat format, uint64_t imageSize, EInitFlags flags,
                             int imageCount, int mipCount);
    void UnshareTextureData();
    bool GetWriteImageReference(ImageReference* view, int image, int mip);
    void UpdatePOTStatus();
    // Both outputs carry one reference each, to release.
    void CreateScaledAndPaddedData(SharedTextureData** scaled, SharedTextureData** padded);
    SharedTextureData* AllocateScaledOrPaddedData(TextureFormat format) const;
    void DeleteGfxTexture();
    void DestroyTexture();

    // The storage (null when there is no CPU copy) and its fields.
    const SharedTextureData* GetTextureData() const { return m_TexData; }
    bool HasStorage() const { return m_TexData != nullptr; }
    int GetImageCount() const { return m_ImageCount; }
    uint64_t GetCompleteImageSize() const { return uint64_t(m_CompleteImageSize); }
    EInitFlags GetInitFlags() const { return m_InitFlags; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_Unreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_Unreloadable = unreloadable; }

private:
    template<class Color>
    bool GetPixelsImpl(int x, int y, int blockWidth, int blockHeight, int mip, Color* colors, int image) const;

protected:
    TextureFormat GetStorageFormat() const;

    int m_TextureDimension;
    int m_Width;
    int m_Height;
    TextureFormat m_TextureFormat;
    int64_t m_CompleteImageSize;
    int m_ImageCount;
    int m_GPUWidth;
    int m_GPUHeight;
    EInitFlags m_InitFlags;
    bool m_PowerOfTwo;
    bool m_Uploaded;
    bool m_UnscaledUploaded;
    bool m_IsReadable;
    bool m_Unreloadable;
    TextureID m_UnscaledTexID;
};

// Swaps the 16-bit units of 16-bit pixel formats (2, 7, 13) and the 32-bit
// units of format 6; other formats stay as they are.
void ConvertTextureEndianessRead(int format, unsigned char* data, int size);

void RegisterClass_Texture2D();
