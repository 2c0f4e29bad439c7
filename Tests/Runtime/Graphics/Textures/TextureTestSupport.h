#pragma once
// Texture objects over a recording device that keeps what reached it
// (sampling parameters, uploads with their bytes, deletions, names,
// read-backs), with the player's classes and the texture layer's seams
// installed as the ordered start-up installs them.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"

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
};

// Registers the player's classes with the texture classes once.
void EnsureTextureClasses();

// A recording OpenGL ES 3 device with full non-power-of-two support, a
// maximum size of 4096 and immutable storage; the capabilities come back
// afterwards, and so do the global texture limits.
class TextureDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    TextureRecordingDevice& Device() { return static_cast<TextureRecordingDevice&>(GetGfxDevice()); }

    GfxDeviceShellHooks m_SavedShell;
    GfxDeviceBackendHooks m_SavedBackend;
    GraphicsCaps m_SavedCaps;
};

// A reset texture, made as the factory makes it.
Texture2D* NewTexture2D(const char* name = "tex");
void DestroyTexture(Texture* texture);
// An RGBA32 texture whose pixel at (x, y) of level 0 is (x, y, 40 + image, 255).
Texture2D* NewGradientTexture(int width, int height, Texture2D::EInitFlags flags = Texture2D::kNoMipmap,
                              int mipCount = 1, int imageCount = 1);
} // namespace texturetests
