// The OpenGL ES device's own operations on llvmpipe: buffer writes mapped or
// staged, the pending mipmap list, presentation through the shell, the HDR
// render-texture format and the debug names.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Tests/Support/GLESDeviceHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Runs the device's own operations on a harness with an 8 by 8 target, started and stopped around
// each test. Results are checked outside the device where possible: buffers are read back through
// a mapping, labels and texture parameters are asked from GL, and presents are counted by the
// harness. Some tests overwrite the shared caps to force a path the driver would not take, and put
// the old value back before they end.
class GfxDeviceGLESCoreTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Harness.Start(8, 8); }
    void TearDown() override { m_Harness.Stop(); }

    // The buffer's contents as GL holds them.
    std::vector<uint8_t> ReadBack(GfxBuffer* buffer)
    {
        ApiGLES& api = m_Harness.Api();
        BufferGLES* gles = static_cast<BufferGLES*>(buffer);
        std::vector<uint8_t> bytes(gles->GetBufferSize());
        // The copy-write target has no meaning to draws, so mapping through it leaves the vertex
        // and index bindings alone.
        const void* mapped = api.MapBuffer(gles->GetGLName(), gl::kCopyWriteBuffer, 0, bytes.size(), GL_MAP_READ_BIT);
        // After a failed mapping the caller still gets a vector of the full size, all zero, so its
        // indexing stays in range while the test is marked as failed.
        if (mapped == nullptr)
        {
            ADD_FAILURE() << "the buffer could not be mapped for reading";
            return bytes;
        }
        std::memcpy(bytes.data(), mapped, bytes.size());
        api.UnmapBuffer(gles->GetGLName(), gl::kCopyWriteBuffer);
        return bytes;
    }

    GLESDeviceHarness m_Harness;
};

TEST_F(GfxDeviceGLESCoreTest, BufferWritesGoStraightIntoAMappingOrThroughTheStagingCopy)
{
    GfxDeviceGLES& device = m_Harness.Device();
    const std::vector<uint8_t> zeros(64, 0);
    // Each buffer starts as 64 zero bytes, so a write that strays outside its range can be seen.
    auto make = [&](GfxBufferMode mode) {
        GfxBufferDesc desc = { 64, kGfxBufferTargetVertex, mode, 16 };
        return device.CreateBuffer(desc, zeros.data(), 0);
    };
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    ASSERT_TRUE(caps.hasMapbufferRange);

    // Mapped: an immutable buffer cannot be written in place.
    GfxBuffer* immutable = make(kGfxBufferModeImmutable);
    EXPECT_EQ(device.BeginBufferWrite(immutable, 0, 0), nullptr);
    GfxBuffer* dynamic = make(kGfxBufferModeDynamic);
    // Offset 16 and size 8 cover bytes 16 to 23, whose two ends are checked below.
    uint8_t* write = static_cast<uint8_t*>(device.BeginBufferWrite(dynamic, 16, 8));
    ASSERT_NE(write, nullptr);
    std::memset(write, 0xAB, 8);
    device.EndBufferWrite(dynamic, 8);
    std::vector<uint8_t> bytes = ReadBack(dynamic);
    EXPECT_EQ(bytes[16], 0xAB);
    EXPECT_EQ(bytes[23], 0xAB);

    // Staged: every mode writes, and an immutable buffer's copy is freed after.
    caps.hasMapbufferRange = false;
    // A size of 0 still yields a pointer; the amount written is told at the end instead. Offset 8
    // with 4 bytes written changes bytes 8 to 11, so 7 and 12 must stay 0.
    write = static_cast<uint8_t*>(device.BeginBufferWrite(immutable, 8, 0));
    ASSERT_NE(write, nullptr);
    // Held by reference, so that the state can be looked at again after EndBufferWrite.
    BufferGLES::WriteState& staging = static_cast<BufferGLES*>(immutable)->GetWriteState();
    EXPECT_EQ(write, staging.staging.data() + 8);
    std::memset(write, 0x5C, 4);
    device.EndBufferWrite(immutable, 4);
    // Capacity is tested and not size, because a cleared vector would have size 0 and still hold
    // its memory.
    EXPECT_EQ(staging.staging.capacity(), 0u);
    caps.hasMapbufferRange = true;
    bytes = ReadBack(immutable);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(bytes[8], 0x5C);
    EXPECT_EQ(bytes[11], 0x5C);
    EXPECT_EQ(bytes[12], 0);

    // UpdateBuffer replaces the whole contents.
    std::vector<uint8_t> ones(64, 1);
    device.UpdateBuffer(dynamic, ones.data(), 0);
    EXPECT_EQ(ReadBack(dynamic), ones);
    EXPECT_EQ(m_Harness.Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device.DeleteBuffer(immutable);
    device.DeleteBuffer(dynamic);
}

TEST_F(GfxDeviceGLESCoreTest, ADestroyedSurfaceLeavesThePendingMipmapList)
{
    GfxDeviceGLES& device = m_Harness.Device();
    RenderSurfaceBase a = {}, b = {};
    device.AddPendingMipGen(&a);
    device.AddPendingMipGen(&b);
    device.AddPendingMipGen(&a);
    // The first surface went in twice, yet one cancel must leave only the second. A pointer left
    // behind would be used by ProcessPendingMipGens after its surface is gone.
    device.CancelPendingMipGen(&a);
    EXPECT_EQ(device.GetPendingMipGenCount(), 1u);
    device.ProcessPendingMipGens();
    EXPECT_EQ(device.GetPendingMipGenCount(), 0u);
}

TEST_F(GfxDeviceGLESCoreTest, FramesPresentThroughTheShellOnce)
{
    GfxDeviceGLES& device = m_Harness.Device();
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    // The first pass of a frame never loads the previous frame's contents.
    GfxFramebufferGLES& framebuffer = device.GetFramebuffer();
    const GfxRenderTargetSetup& back = framebuffer.GetBackBufferSetup();
    EXPECT_EQ(back.colorLoadAction[0], kGfxRTLoadActionDontCare);
    EXPECT_EQ(back.depthLoadAction, kGfxRTLoadActionDontCare);
    ASSERT_NE(back.color[0], nullptr);
    // The load action is kept both in the setup and in each surface, so both places have to agree.
    EXPECT_EQ(back.color[0]->loadAction, kGfxRTLoadActionDontCare);
    EXPECT_EQ(back.depth->loadAction, kGfxRTLoadActionDontCare);
    EXPECT_TRUE(device.IsRenderingToBackBuffer());
    device.EndFrame();
    EXPECT_FALSE(device.IsInsideFrame());
    device.PresentFrame();
    // The count is taken after EndFrame and PresentFrame have both run, so it would also catch a
    // present made by each of them.
    EXPECT_EQ(GLESDeviceHarness::PresentCount(), 1);
    EXPECT_EQ(device.GetPresentMode(), GfxDevice::kPresentAfterDraw);
    EXPECT_TRUE(device.IsValidState());
    EXPECT_TRUE(device.HandleInvalidState());
}

TEST_F(GfxDeviceGLESCoreTest, TheHDRFormatIsHalfOnlyWhereHalfRenderTexturesExist)
{
    GfxDeviceGLES& device = m_Harness.Device();
    GraphicsCaps& caps = GetGraphicsCaps();
    // Overwriting the entry shows both outcomes whatever the driver reports. The caps are global,
    // so the old value is kept and put back.
    const uint32_t saved = caps.formatCaps[48];
    caps.formatCaps[48] = 26;
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), kRTFormatARGBHalf);
    caps.formatCaps[48] = 2;
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), device.GetDefaultRTFormat());
    caps.formatCaps[48] = saved;
}

TEST_F(GfxDeviceGLESCoreTest, BuffersAndProgramsGetDebugLabels)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    ASSERT_TRUE(GetGraphicsCapsGLES().hasDebugLabel) << "llvmpipe has GL_EXT_debug_label";
    const uint8_t data[16] = {};
    GfxBufferDesc desc = { 16, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 16 };
    GfxBuffer* buffer = device.CreateBuffer(desc, data, 0);
    device.SetBufferName(buffer, "Quad vertices");
    char label[64] = {};
    api.glGetObjectLabelEXT(GL_BUFFER_OBJECT_EXT, static_cast<BufferGLES*>(buffer)->GetGLName(), sizeof(label), nullptr, label);
    EXPECT_STREQ(label, "Quad vertices");
    // The native pointer is the GL name widened to pointer size, not an address, and must not be
    // dereferenced.
    EXPECT_EQ(device.GetNativeBufferPointer(buffer),
              reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<BufferGLES*>(buffer)->GetGLName())));
    EXPECT_EQ(device.GetNativeBufferPointer(nullptr), nullptr);
    device.DeleteBuffer(buffer);

    GlslGpuProgramGLES* program = m_Harness.MakeProgram(GLESDeviceHarness::ColorProgramText());
    ASSERT_NE(program, nullptr);
    device.SetGpuProgramName(program, "Colour pass");
    // The array still holds the buffer's label, so a match here needs GL to have written a new
    // one.
    api.glGetObjectLabelEXT(GL_PROGRAM_OBJECT_EXT, program->GetGLProgram(), sizeof(label), nullptr, label);
    EXPECT_STREQ(label, "Colour pass");
}
TEST_F(GfxDeviceGLESCoreTest, SamplingParametersMakeTheTextureOnlyForTextureDimensions)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    GfxTextureSamplingParams params = {};
    params.filter = kTexFilterNearest;
    params.wrapU = params.wrapV = params.wrapW = kTexWrapClamp;
    params.anisoLevel = 1;
    // With these two dimensions the id must stay without a record. Each round takes a new id, so
    // nothing carries over from the one before.
    for (int dimension : { 0, 1 })
    {
        const TextureID id = device.CreateTextureID();
        params.dimension = dimension;
        device.SetTextureSamplingParams(id, params);
        EXPECT_EQ(gles::QueryTexture(id), nullptr) << dimension;
    }
    const TextureID id = device.CreateTextureID();
    params.dimension = kTexDim2D;
    device.SetTextureSamplingParams(id, params);
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->texture, 0u);
    GLint filter = 0, wrap = 0;
    // This reads whichever texture is bound on the active unit, so it relies on
    // SetTextureSamplingParams leaving the texture it made bound there.
    api.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    api.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    // SetTextures binds the record's texture, and texture 0 for an id without one.
    GfxTextureParam textures[2] = { { id, 3, -1, 0 }, { TextureID(999999), 4, -1, 0 } };
    device.SetTextures(kShaderFragment, 2, textures);
    // Starting at -1 keeps a failed query from passing as texture 0 in the second check.
    GLint bound = -1;
    // GL answers a texture binding query for the active unit only, so each unit is selected before
    // it is asked about.
    api.glActiveTexture(GL_TEXTURE3);
    api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), record->texture);
    api.glActiveTexture(GL_TEXTURE4);
    api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    device.SetTextureName(id, "Sampled");
    char label[32] = {};
    api.glGetObjectLabelEXT(GL_TEXTURE, record->texture, sizeof(label), nullptr, label);
    EXPECT_STREQ(label, "Sampled");
    device.DeleteTexture(id);
}
} // namespace
