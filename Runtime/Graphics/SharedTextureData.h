#pragma once
// The pixel storage of a 2D texture: all images back to back, each with its
// mip levels from the largest down, shared by reference count between the
// texture and its uploads. A holder that writes while another holds a
// reference copies first (Texture2D::UnshareTextureData). Counts are atomic;
// the holder that drops the last reference frees the record under its label.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <atomic>
#include <cstdint>

struct SharedTextureData
{
    // The empty form: no bytes, zero sizes, format 0.
    static SharedTextureData* Create(MemLabelId label);
    // With allocate, image size x image count bytes plus one pixel of slack;
    // with fill as well, every byte 0xCD.
    static SharedTextureData* Create(MemLabelId label, int width, int height, TextureFormat format, uint64_t imageSize,
                                     int imageCount, int mipCount, bool allocate, bool fill);
    // A private copy with a count of 1.
    SharedTextureData* Clone() const;

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    MemLabelId GetLabel() const { return m_Label; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    bool HasData() const { return !m_Data.empty(); }

    // One level of one image; false without bytes or for a compressed format.
    bool GetImageReference(ImageReference* view, int image, int mip) const;
    // Fills this record with the decoded form of a crunched record; false
    // (after "Decrunching failed.") when it does not decode.
    bool GetCrunchDecompressedTextureData(const SharedTextureData& source);

private:
    explicit SharedTextureData(MemLabelId label);
    ~SharedTextureData() = default;

    MemLabelId m_Label;
    mutable std::atomic<int> m_RefCount;
    dynamic_array<uint8_t> m_Data;
    int m_Width;
    int m_Height;
    TextureFormat m_Format;
    uint64_t m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};

// The bytes of one compressed level as whole blocks, as the decoders read
// them: the storage itself when the blocks lie inside it, else a copy padded
// with zeros (the stored size of some block formats rounds below their block
// count, so a decoder would read past the storage).
class CompressedLevelBytes
{
public:
    CompressedLevelBytes(const SharedTextureData& data, int image, int mip);
    ~CompressedLevelBytes();
    CompressedLevelBytes(const CompressedLevelBytes&) = delete;
    CompressedLevelBytes& operator=(const CompressedLevelBytes&) = delete;
    const uint32_t* Get() const { return reinterpret_cast<const uint32_t*>(m_Bytes); }

private:
    const uint8_t* m_Bytes;
    uint8_t* m_Copy;
};

template<class T>
struct TextureOp;

// Level copies out of the storage, with mip selection, decoding of
// compressed levels and repetition of the border.
template<>
struct TextureOp<SharedTextureData>
{
    // Blits the chosen level (the one nearest the destination's size with
    // useMipMaps, else 0) into the destination; the copy mode repeats the
    // edge over the rest. False when a compressed level cannot be decoded.
    static bool ExtractImage(const SharedTextureData& source, ImageReference& destination, ImageReference::BlitMode mode,
                             bool useMipMaps, int image);
    // Whole blocks of the chosen level, the border repeated.
    static void ExtractCompressedImage(const SharedTextureData& source, uint8_t* destination, size_t destinationBytes,
                                       int width, int height, int image);
    // Fills one level of one image of the destination: blocks, a rescale
    // (scale) or a copy padded by its edge.
    static void ExtractMipLevel(const SharedTextureData& source, SharedTextureData& destination, int image, int mip,
                                bool copyCompressed, bool scale);
};
