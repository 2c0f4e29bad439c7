#pragma once
// Texture objects over a recording device that keeps what reached it
// (sampling parameters, uploads with their bytes, deletions, names,
// read-backs), with the player's classes and the texture layer's seams
// installed as the ordered start-up installs them.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/RecordingDeviceHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texturetests
{
struct RecordedSampling
{
    uint32_t id;
    GfxTextureSamplingParams params;
};

struct RecordedUpload
{
    uint32_t id;
    int dataSize;
    int width;
    int height;
    GraphicsFormat format;
    int mipCount;
    uint32_t flags;
    std::vector<uint8_t> bytes;
};

// A cube, volume, array or cube-array upload: its kind (the dimension), the
// size arguments as given and the bytes the device could read.
struct RecordedVolumeUpload
{
    int dimension;
    uint32_t id;
    uint64_t size;
    uint64_t elementSize;
    int width, height, depth;
    GraphicsFormat format;
    int mipCount;
    uint32_t flags;
    std::vector<uint8_t> bytes;
};

struct RecordedCopy
{
    uint32_t source, destination;
    std::vector<int> arguments;
};

struct RecordedReadback
{
    int x, y, width, height, destX, destY;
};

class TextureRecordingDevice : public GfxDeviceRecording
{
public:
    explicit TextureRecordingDevice(GfxDeviceRenderer renderer) : GfxDeviceRecording(renderer) {}

    void SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params) override
    {
        sampling.push_back({id.m_ID, params});
    }
    void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        uploads.push_back({id.m_ID, dataSize, width, height, format, mipCount, uploadFlags,
                           std::vector<uint8_t>(data, data + dataSize)});
        GfxDeviceRecording::UploadTexture2D(id, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
    }
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        Volume(kTexDimCUBE, id, data, uint64_t(dataSize), uint64_t(faceDataSize), size, size, 6, format, mipCount,
               uploadFlags);
    }
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        Volume(kTexDim3D, id, data, uint64_t(dataSize), 0, width, height, depth, format, mipCount, uploadFlags);
    }
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t sliceSize, int width, int height, int depth,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        Volume(kTexDim2DArray, id, data, sliceSize * size_t(depth), sliceSize, width, height, depth, format, mipCount,
               uploadFlags);
    }
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t faceSize, int width, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        Volume(kTexDimCubeArray, id, data, faceSize * size_t(cubeCount) * 6, faceSize, width, width, cubeCount, format,
               mipCount, uploadFlags);
    }
    void CopyTexture(TextureID source, TextureID destination) override { copies.push_back({source.m_ID, destination.m_ID, {}}); }
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMips, TextureID destination,
                     int destinationElement, int destinationMip, int destinationMips) override
    {
        copies.push_back({source.m_ID, destination.m_ID,
                          {sourceElement, sourceMip, sourceMips, destinationElement, destinationMip, destinationMips}});
    }
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMips, int x, int y, int width,
                     int height, TextureID destination, int destinationElement, int destinationMip, int destinationMips,
                     int destinationX, int destinationY) override
    {
        copies.push_back({source.m_ID, destination.m_ID,
                          {sourceElement, sourceMip, sourceMips, x, y, width, height, destinationElement, destinationMip,
                           destinationMips, destinationX, destinationY}});
    }
    void DeleteTexture(TextureID id) override
    {
        deleted.push_back(id.m_ID);
        GfxDeviceRecording::DeleteTexture(id);
    }
    void SetTextureName(TextureID id, const char* name) override { names.push_back(std::to_string(id.m_ID) + " " + name); }
    // Fills the rectangle with (x + column, y + row, 7, 255) of the source.
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override
    {
        readbacks.push_back({x, y, width, height, destX, destY});
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                uint8_t* pixel = image.GetRowPtr(destY + row) + (destX + column) * 4;
                pixel[0] = uint8_t(x + column);
                pixel[1] = uint8_t(y + row);
                pixel[2] = 7;
                pixel[3] = 255;
            }
        return true;
    }
    void ClearTextureRecords()
    {
        volumes.clear();
        copies.clear();
        sampling.clear();
        uploads.clear();
        deleted.clear();
        names.clear();
        readbacks.clear();
    }

    std::vector<RecordedSampling> sampling;
    std::vector<RecordedUpload> uploads;
    std::vector<uint32_t> deleted;
    std::vector<std::string> names;
    std::vector<RecordedReadback> readbacks;
    std::vector<RecordedVolumeUpload> volumes;
    std::vector<RecordedCopy> copies;

private:
    void Volume(int dimension, TextureID id, const uint8_t* data, uint64_t size, uint64_t elementSize, int width,
                int height, int depth, GraphicsFormat format, int mipCount, uint32_t flags)
    {
        volumes.push_back({dimension, id.m_ID, size, elementSize, width, height, depth, format, mipCount, flags,
                           data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>()});
    }
};

// Registers the player's classes with the texture classes once, and the
// classes registerMore adds, before the types are initialised.
void EnsureTextureClasses(void (*registerMore)() = nullptr);

// A recording OpenGL ES 3 device with full non-power-of-two support, a
// maximum size of 4096 and immutable storage; the capabilities come back
// afterwards, and so do the global texture limits.
class TextureDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    TextureRecordingDevice& Device() { return static_cast<TextureRecordingDevice&>(GetGfxDevice()); }

    RecordingDeviceHooks m_Hooks;
    GraphicsCaps m_SavedCaps;
};

// A reset texture, made as the factory makes it.
Texture2D* NewTexture2D(const char* name = "tex");
void DestroyTexture(Texture* texture);
// An RGBA32 texture whose pixel at (x, y) of level 0 is (x, y, 40 + image, 255).
Texture2D* NewGradientTexture(int width, int height, Texture2D::EInitFlags flags = Texture2D::kNoMipmap,
                              int mipCount = 1, int imageCount = 1);
} // namespace texturetests
