// The GL device's texture records and uploads on llvmpipe: what GL holds
// afterwards is read back through framebuffer attachments or texelFetch.

#include "Tests/Runtime/GfxDevice/opengles/GLESDeviceTextureTest.h"

#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Tests/Support/LogCapture.h"

#include <random>

namespace
{
// The same seed gives the same bytes, so a failure repeats. Random content matters because uniform
// texels would match even when read from a wrong level, layer or offset.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Adds up the RGBA8 levels, with sides that stop at 1: 16 x 16 with 5 levels is 1024 + 256 + 64 +
// 16 + 4 = 1364 bytes. Passing a level number as the count gives the offset where that level
// starts, which the tests below use to find their expected texels; zero levels give 0.
size_t ChainBytes(int width, int height, int levels)
{
    size_t size = 0;
    for (int level = 0; level < levels; ++level)
        size += static_cast<size_t>(std::max(1, width >> level)) * std::max(1, height >> level) * 4;
    return size;
}

using TexturesGLESTest = GLESDeviceTextureTest;

// 256 halves eight times before it reaches 1, which makes nine levels. The height gets there one
// level earlier and then stays at 1.
TEST_F(TexturesGLESTest, A2DUploadKeepsEveryLevelDownToOneByOne)
{
    const TextureID id = NewTextureID();
    const std::vector<uint8_t> data = RandomBytes(ChainBytes(256, 128, 9), 1);
    m_Device->UploadTexture2D(id, kTexDim2D, data.data(), static_cast<int>(data.size()), 256, 128, kFormatRGBA8_UNorm, 9, 0);

    const GLESTexture* record = gles::QueryTexture(id);
    // The checks after this one read through the pointer, so a missing record has to end the test
    // here.
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->texture, 0u);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(record->format, kFormatRGBA8_UNorm);
    EXPECT_EQ(record->width, 256);
    EXPECT_EQ(record->height, 128);
    EXPECT_EQ(record->depth, 1);
    EXPECT_EQ(record->mipCount, 9);
    // The native pointer is the GL texture name itself, widened to an integer, not an address.
    EXPECT_EQ(m_Device->GetNativeTexturePointer(id), static_cast<intptr_t>(record->texture));

    // The offset moves by the bytes read back from each level. Ending exactly at the data size
    // shows that the levels are packed without gaps and that none was left out.
    size_t offset = 0;
    for (int level = 0; level < 9; ++level)
    {
        const int w = std::max(1, 256 >> level), h = std::max(1, 128 >> level);
        const std::vector<uint8_t> texels = ReadRGBA8(record->texture, GL_TEXTURE_2D, level, 0, w, h);
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), data.begin() + offset)) << "level " << level;
        offset += texels.size();
    }
    EXPECT_EQ(offset, data.size());
}

TEST_F(TexturesGLESTest, ShortDataUploadsNothing)
{
    // Sizes come from files: a chain that does not fit its bytes is refused
    // before GL reads past them.
    const TextureID id = NewTextureID();
    const std::vector<uint8_t> data = RandomBytes(ChainBytes(16, 16, 5) - 1, 2);
    // The capture is created before the upload, so that the message falls within its lifetime.
    LogCapture log;
    m_Device->UploadTexture2D(id, kTexDim2D, data.data(), static_cast<int>(data.size()), 16, 16, kFormatRGBA8_UNorm, 5, 0);
    EXPECT_TRUE(log.Contains("Texture upload of 16x16 RGBA8 UNorm needs 1364 bytes but has 1363; nothing uploaded"))
        << log.Text();
    // A refused upload still leaves a record for the id, but one of width 1 instead of 16.
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 1) << "the record keeps its old description";

    struct Case
    {
        const char* what;
        int dataSize;
        int faceSize;
        const char* message;
    };
    // A 4 x 4 face is 64 bytes. The first case is one byte short of six faces, 383 of 384. The
    // second has enough bytes in total, but its face size of 63 cannot hold one face, so the total
    // alone is not a sufficient check.
    const Case cube[] = {
        { "six faces need six face sizes", 6 * 64 - 1, 64,
          "Texture upload of 4x4 RGBA8 UNorm needs 384 bytes but has 383; nothing uploaded" },
        { "a face must hold its chain", 6 * 64, 63, "Texture upload of 4x4 RGBA8 UNorm needs 64 bytes but has 63; nothing uploaded" },
    };
    for (const Case& c : cube)
    {
        LogCapture cubeLog;
        // The vector has exactly the size that is passed, so reading beyond the stated size would
        // leave the allocation.
        const std::vector<uint8_t> faces(static_cast<size_t>(c.dataSize));
        m_Device->UploadTextureCube(NewTextureID(), faces.data(), c.dataSize, c.faceSize, 4, kFormatRGBA8_UNorm, 1, 0);
        EXPECT_TRUE(cubeLog.Contains(c.message)) << c.what << ": " << cubeLog.Text();
    }
}

TEST_F(TexturesGLESTest, AReuploadOfAnotherSizeReplacesImmutableStorage)
{
    const TextureID id = NewTextureID();
    const std::vector<uint8_t> small = RandomBytes(4 * 4 * 4, 3);
    m_Device->UploadTexture2D(id, kTexDim2D, small.data(), static_cast<int>(small.size()), 4, 4, kFormatRGBA8_UNorm, 1, 0);
    const std::vector<uint8_t> large = RandomBytes(8 * 8 * 4, 4);
    m_Device->UploadTexture2D(id, kTexDim2D, large.data(), static_cast<int>(large.size()), 8, 8, kFormatRGBA8_UNorm, 1, 0);
    // Immutable GL storage cannot change its size, and writing 8 x 8 texels into 4 x 4 storage
    // raises an error, so the error state is checked along with the content.
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Queried after the second upload, so the readback uses the GL name the device holds by then.
    const GLESTexture* record = gles::QueryTexture(id);
    EXPECT_EQ(ReadRGBA8(record->texture, GL_TEXTURE_2D, 0, 0, 8, 8), large);
}

TEST_F(TexturesGLESTest, CubeFacesReadTheirChainsAtFaceSizeSteps)
{
    const TextureID id = NewTextureID();
    const size_t chain = ChainBytes(64, 64, 7);
    // The chain is 21844 bytes, so faces start 21856 bytes apart. A reader that stepped by the
    // chain length would be 12 bytes off at face 1 and further off at each later face.
    const size_t faceSize = chain + 12; // padding between faces is skipped
    const std::vector<uint8_t> data = RandomBytes(faceSize * 6, 5);
    m_Device->UploadTextureCube(id, data.data(), static_cast<int>(data.size()), static_cast<int>(faceSize), 64,
                                kFormatRGBA8_UNorm, 7, 0);
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(record->depth, 6);
    EXPECT_EQ(record->mipCount, 7);
    // Levels 0, 3 and 6 are sampled, with sides of 64, 8 and 1, which covers both ends of the
    // chain.
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 7; level += 3)
        {
            const int size = std::max(1, 64 >> level);
            const std::vector<uint8_t> texels = ReadRGBA8(record->texture, GL_TEXTURE_CUBE_MAP, level, face, size, size);
            // Face 2, level 3 starts at 2 * 21856 + 21504 = 65216: the whole faces before it, then
            // levels 0 to 2 of its own chain.
            const size_t offset = faceSize * face + ChainBytes(64, 64, level);
            EXPECT_TRUE(std::equal(texels.begin(), texels.end(), data.begin() + offset)) << face << " " << level;
        }
}

// The source order differs by type. An array stores the full chain of one element before the next
// element, while a 3D texture stores all slices of a level before the next level.
TEST_F(TexturesGLESTest, ArrayElementsAnd3DSlicesLandInTheirLayers)
{
    // Arrays are allocated first and take one image of depth 1 per element.
    const TextureID array = NewTextureID();
    // One element is 8 * 4 * 4 = 128 bytes plus 4 * 2 * 4 = 32, so 160. Layer 3 starts at byte 480
    // and its level 1 at 608.
    const size_t element = ChainBytes(8, 4, 2);
    const std::vector<uint8_t> layers = RandomBytes(element * 4, 6);
    m_Device->UploadTexture2DArray(array, layers.data(), element, 8, 4, 4, kFormatRGBA8_UNorm, 2, 0);
    const GLESTexture* record = gles::QueryTexture(array);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_2D_ARRAY));
    EXPECT_EQ(record->depth, 4);
    for (int layer = 0; layer < 4; ++layer)
    {
        const std::vector<uint8_t> level0 = ReadRGBA8(record->texture, GL_TEXTURE_2D_ARRAY, 0, layer, 8, 4);
        EXPECT_TRUE(std::equal(level0.begin(), level0.end(), layers.begin() + element * layer)) << layer;
        const std::vector<uint8_t> level1 = ReadRGBA8(record->texture, GL_TEXTURE_2D_ARRAY, 1, layer, 4, 2);
        EXPECT_TRUE(std::equal(level1.begin(), level1.end(), layers.begin() + element * layer + 8 * 4 * 4)) << layer;
    }

    // A 3D level holds all its slices; the next level halves the depth too.
    const TextureID volume = NewTextureID();
    // Level 0 takes 256 bytes. Level 1 takes 32, as width, height and depth all halve.
    const size_t level0Size = 4 * 4 * 4 * 4, level1Size = 2 * 2 * 2 * 4;
    const std::vector<uint8_t> voxels = RandomBytes(level0Size + level1Size, 7);
    m_Device->UploadTexture3D(volume, voxels.data(), static_cast<int>(voxels.size()), 4, 4, 4, kFormatRGBA8_UNorm, 2, 0);
    record = gles::QueryTexture(volume);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_3D));
    for (int slice = 0; slice < 4; ++slice)
    {
        // A slice of level 0 is 4 * 4 texels of 4 bytes, hence the step of 64.
        const std::vector<uint8_t> texels = ReadRGBA8(record->texture, GL_TEXTURE_3D, 0, slice, 4, 4);
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), voxels.begin() + 64 * slice)) << slice;
    }
    // The second slice of level 1 starts at 256 + 16 = 272 and ends at 288, the last byte of the
    // data.
    const std::vector<uint8_t> texels = ReadRGBA8(record->texture, GL_TEXTURE_3D, 1, 1, 2, 2);
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), voxels.begin() + level0Size + 16));

    // Two cubes are twelve layer-faces.
    const TextureID cubes = NewTextureID();
    const size_t face = 4 * 4 * 4;
    const std::vector<uint8_t> faces = RandomBytes(face * 12, 8);
    m_Device->UploadTextureCubeArray(cubes, faces.data(), face, 4, 2, kFormatRGBA8_UNorm, 1, 0);
    record = gles::QueryTexture(cubes);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_ARRAY));
    EXPECT_EQ(record->depth, 12);
    // Layers 0, 5 and 10 are the first and last face of the first cube and the fifth face of the
    // second, so both sides of the cube boundary are looked at.
    for (int layer = 0; layer < 12; layer += 5)
    {
        const std::vector<uint8_t> layerTexels = ReadRGBA8(record->texture, GL_TEXTURE_CUBE_MAP_ARRAY, 0, layer, 4, 4);
        EXPECT_TRUE(std::equal(layerTexels.begin(), layerTexels.end(), faces.begin() + face * layer)) << layer;
    }
}

// A CPU copy of the texture is patched in step with the GL one, and the whole image is compared,
// so a write outside the rectangle fails as well as a wrong one inside.
TEST_F(TexturesGLESTest, SubDataWritesOneRectangle)
{
    const TextureID id = NewTextureID();
    std::vector<uint8_t> texels(8 * 8 * 4, 0);
    m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), static_cast<int>(texels.size()), 8, 8, kFormatRGBA8_UNorm, 1, 0);
    const std::vector<uint8_t> patch = RandomBytes(3 * 2 * 4, 8);
    m_Device->UploadTextureSubData2D(id, patch.data(), static_cast<int>(patch.size()), 0, 4, 5, 3, 2, kFormatRGBA8_UNorm);
    // Each patch row is 3 texels, 12 bytes. The first lands at ((5 * 8) + 4) * 4 = byte 176, the
    // second one image row, 32 bytes, further on.
    for (int y = 0; y < 2; ++y)
        std::copy_n(patch.begin() + y * 12, 12, texels.begin() + ((5 + y) * 8 + 4) * 4);
    EXPECT_EQ(ReadRGBA8(gles::QueryTexture(id)->texture, GL_TEXTURE_2D, 0, 0, 8, 8), texels);

    LogCapture log;
    // One byte less than 3 * 2 * 4. The rectangle at (0, 0) is still zero from the first upload,
    // so even a partial write would show in the comparison.
    m_Device->UploadTextureSubData2D(id, patch.data(), static_cast<int>(patch.size()) - 1, 0, 0, 0, 3, 2, kFormatRGBA8_UNorm);
    EXPECT_TRUE(log.Contains("needs 24 bytes but has 23; nothing uploaded")) << log.Text();
    EXPECT_EQ(ReadRGBA8(gles::QueryTexture(id)->texture, GL_TEXTURE_2D, 0, 0, 8, 8), texels);
}

TEST_F(TexturesGLESTest, DeletingForgetsTheUnitsThatHeldTheTexture)
{
    const TextureID id = NewTextureID();
    const std::vector<uint8_t> texels(4 * 4 * 4, 9);
    m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), static_cast<int>(texels.size()), 4, 4, kFormatRGBA8_UNorm, 1, 0);
    // The name is saved now, because the record that holds it is gone after the delete.
    const GLuint name = gles::QueryTexture(id)->texture;
    gles::BindTexture(*gles::QueryTexture(id), 3);
    // Checks that the cached state really holds the name; otherwise the later check could pass
    // without the delete having done anything.
    ASSERT_EQ(g_DeviceStateGLES->textures[3].texture, name);
    m_Device->DeleteTexture(id);
    EXPECT_EQ(gles::QueryTexture(id), nullptr);
    // GL may hand a deleted name out again. A cache entry that still held it could make the bind
    // of a new texture look redundant.
    EXPECT_EQ(g_DeviceStateGLES->textures[3].texture, gl::kInvalidName) << "the next bind on unit 3 goes to GL";
    EXPECT_EQ(Api().glIsTexture(name), GL_FALSE);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(id), 0);
    m_Device->DeleteTexture(id); // nothing without a record
}

TEST_F(TexturesGLESTest, NativeTexturesAreNamedButNotOwned)
{
    GLuint name = Api().GenTexture();
    // A generated name becomes a texture object only at its first bind. Without this line
    // glIsTexture would answer GL_FALSE below, whatever unregistering did.
    Api().BindTexture(0, name, GL_TEXTURE_2D);
    const TextureID id = NewTextureID();
    m_Device->RegisterNativeTexture(id, name, kTexDim2D);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(id), static_cast<intptr_t>(name));
    EXPECT_EQ(gles::QueryTexture(id)->target, static_cast<GLenum>(GL_TEXTURE_2D));
    m_Device->UnregisterNativeTexture(id);
    EXPECT_EQ(gles::QueryTexture(id), nullptr);
    EXPECT_EQ(Api().glIsTexture(name), GL_TRUE) << "the GL texture is the plug-in's";
    // Unregistering left the texture alive, so the test deletes it itself.
    Api().DeleteTexture(name);
}

TEST_F(TexturesGLESTest, ACopiedRecordNamesTheSameTextureUnderAnotherID)
{
    const TextureID id = NewTextureID(), alias = NewTextureID();
    const std::vector<uint8_t> texels(4 * 4 * 4, 3);
    m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
    // Gives the alias a record of its own with a width that differs from the source's 4, so the
    // copy has something visible to replace.
    gles::FindOrCreateTexture(alias)->width = 99;
    // The copy is a separate record that shares the GL name.
    const GLESTexture* copy = gles::RegisterTextureCopy(alias, *gles::QueryTexture(id));
    EXPECT_NE(copy, gles::QueryTexture(id));
    EXPECT_EQ(copy->texture, gles::QueryTexture(id)->texture);
    EXPECT_EQ(copy->width, 4) << "the alias's own record was replaced";
    // Unlike DeleteTexture, which also deletes the GL texture, this removes just the record. The
    // GL texture must outlive it, as the first id still uses it.
    gles::EraseTexture(alias);
    EXPECT_EQ(gles::QueryTexture(alias), nullptr);
    EXPECT_EQ(Api().glIsTexture(gles::QueryTexture(id)->texture), GL_TRUE) << "erasing a record keeps GL's texture";
}

// The four textures share a size of 100 x 60 and differ in format, so a refusal between them comes
// from the block size: RGBA8 and R32 float take 4 bytes per texel, R16 float takes 2.
TEST_F(TexturesGLESTest, CopiesCheckRecordsNamesAndBlockSizes)
{
    const TextureID source = NewTextureID(), destination = NewTextureID(), floats = NewTextureID(), halves = NewTextureID();
    const std::vector<uint8_t> data = RandomBytes(ChainBytes(100, 60, 7), 10);
    m_Device->UploadTexture2D(source, kTexDim2D, data.data(), static_cast<int>(data.size()), 100, 60, kFormatRGBA8_UNorm, 7, 0);
    const std::vector<uint8_t> zeros(ChainBytes(100, 60, 7), 0);
    m_Device->UploadTexture2D(destination, kTexDim2D, zeros.data(), static_cast<int>(zeros.size()), 100, 60,
                              kFormatRGBA8_UNorm, 7, 0);
    // One level needs 24000 bytes here and 12000 for the half floats; both read from the start of
    // the longer zero chain.
    m_Device->UploadTexture2D(floats, kTexDim2D, zeros.data(), 100 * 60 * 4, 100, 60, kFormatR32_SFloat, 1, 0);
    m_Device->UploadTexture2D(halves, kTexDim2D, zeros.data(), 100 * 60 * 2, 100, 60, kFormatR16_SFloat, 1, 0);

    struct Case
    {
        TextureID from, to;
        const char* message;
    };
    // The unknown ids each fail on their own side and have their own message. In the third, 32856
    // is GL_RGBA8 and 33325 is GL_R16F, printed in decimal.
    const Case errors[] = {
        { TextureID(999), destination,
          "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?" },
        { source, TextureID(998),
          "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created "
          "yet?" },
        { source, halves,
          "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=32856, "
          "blockSize=4 ; dst=33325, blockSize=2)" },
    };
    for (const Case& c : errors)
    {
        LogCapture log;
        m_Device->CopyTexture(c.from, c.to);
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }

    // Element copy of mip 2 of 100 x 60: 25 x 15 texels.
    m_Device->CopyTexture(source, 0, 2, 7, destination, 0, 2, 7);
    const GLuint to = gles::QueryTexture(destination)->texture;
    // Level 2 starts after 24000 + 6000 = 30000 bytes.
    const size_t mip2 = ChainBytes(100, 60, 2);
    std::vector<uint8_t> texels = ReadRGBA8(to, GL_TEXTURE_2D, 2, 0, 25, 15);
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), data.begin() + mip2));
    EXPECT_EQ(ReadRGBA8(to, GL_TEXTURE_2D, 1, 0, 50, 30), std::vector<uint8_t>(50 * 30 * 4, 0)) << "only that level";

    // Same block size, other internal format: the copy goes through.
    LogCapture log;
    // The contents are not compared, only that no message and no GL error came up.
    m_Device->CopyTexture(source, floats);
    EXPECT_FALSE(log.Contains("Graphics.CopyTexture")) << log.Text();
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A rectangle of level 0 into the destination's level 0 at (1, 2).
    m_Device->CopyTexture(source, 0, 0, 7, 10, 20, 4, 3, destination, 0, 0, 7, 1, 2);
    // The source rectangle is 4 x 3 at (10, 20). Its first row starts at byte (20 * 100 + 10) * 4
    // = 8040 and lands at byte (2 * 100 + 1) * 4 = 804, running to 820.
    texels = ReadRGBA8(to, GL_TEXTURE_2D, 0, 0, 100, 60);
    for (int y = 0; y < 3; ++y)
        EXPECT_TRUE(std::equal(texels.begin() + ((2 + y) * 100 + 1) * 4, texels.begin() + ((2 + y) * 100 + 5) * 4,
                               data.begin() + ((20 + y) * 100 + 10) * 4)) << y;
    // Texel (0, 0) lies outside the rectangle and must keep the zero of the first upload.
    EXPECT_EQ(texels[0], 0);
}

// The callbacks are lambdas without captures, passed as plain functions, so what they record and
// the texels they supply live at namespace scope.
int s_PluginEvents[2];
VorlaRenderingExtTextureUpdateParams s_Seen;
uint8_t s_PluginTexels[2 * 2 * 4] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };

TEST_F(TexturesGLESTest, PluginUpdatesReplaceLevelZero)
{
    const TextureID id = NewTextureID();
    const std::vector<uint8_t> zeros(4 * 4 * 4, 0);
    m_Device->UploadTexture2D(id, kTexDim2D, zeros.data(), static_cast<int>(zeros.size()), 4, 4, kFormatRGBA8_UNorm, 1, 0);
    VorlaRenderingExtTextureUpdateParams params = {};
    params.textureID = id.m_ID;
    params.texData = &params; // cleared before the callback sees it
    s_PluginEvents[0] = s_PluginEvents[1] = 0;
    m_Device->InsertPluginTextureUpdateCallback(
        [](int event, void* data) {
            auto* p = static_cast<VorlaRenderingExtTextureUpdateParams*>(data);
            // The begin event goes to slot 0 and any other to slot 1. Storing the event's value
            // and not a flag lets the test check which event arrived in each.
            s_PluginEvents[event == kVorlaRenderingExtEventUpdateTextureBegin ? 0 : 1] = event;
            if (event == kVorlaRenderingExtEventUpdateTextureBegin)
            {
                // Copied before the fields are overwritten, so s_Seen keeps what the device passed
                // in.
                s_Seen = *p;
                // Mutable storage takes the plug-in's size.
                p->width = 2;
                p->height = 2;
                // The device uploads after the callback has returned, so the texels must outlive
                // it; a local array would not.
                p->texData = s_PluginTexels;
            }
        },
        params);
    EXPECT_EQ(s_PluginEvents[0], 7);
    EXPECT_EQ(s_PluginEvents[1], 8);
    EXPECT_EQ(s_Seen.texData, nullptr);
    // The caller set just the id and the data pointer in zeroed parameters, so size, format and
    // bytes per pixel were filled in by the device from its record.
    EXPECT_EQ(s_Seen.width, 4u);
    EXPECT_EQ(s_Seen.height, 4u);
    EXPECT_EQ(s_Seen.format, static_cast<uint32_t>(kTexFormatRGBA32));
    EXPECT_EQ(s_Seen.bpp, 4u);
    // Read as 2 x 2, the size the callback chose, not the 4 x 4 of the upload.
    const std::vector<uint8_t> texels = ReadRGBA8(gles::QueryTexture(id)->texture, GL_TEXTURE_2D, 0, 0, 2, 2);
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), s_PluginTexels));

    // No record: the callback is not called.
    s_PluginEvents[0] = 0;
    // This callback would set slot 0 to 1, so the zero afterwards shows that it never ran.
    params.textureID = 12345;
    m_Device->InsertPluginTextureUpdateCallback([](int, void*) { s_PluginEvents[0] = 1; }, params);
    EXPECT_EQ(s_PluginEvents[0], 0);
}

TEST_F(TexturesGLESTest, SparseTexturesWithoutPagesAnswerOneByOneTiles)
{
    // llvmpipe has no sparse pages: creation is refused and tiles do nothing.
    const TextureID id = NewTextureID();
    // Starting from zero shows that the 1 x 1 answer was written by the call.
    int tileWidth = 0, tileHeight = 0;
    LogCapture log;
    m_Device->CreateSparseTexture(id, 256, 256, kFormatRGBA8_UNorm, 1, tileWidth, tileHeight);
    EXPECT_EQ(tileWidth, 1);
    EXPECT_EQ(tileHeight, 1);
    EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size")) << log.Text();
    // There is no sparse record, yet the ordinary record exists and carries the requested width.
    EXPECT_EQ(QuerySparseTextureGLES(id), nullptr);
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 256);
    // 64 texels of 4 bytes, which is 8 rows at the 32 bytes passed along with them. The upload
    // must return without a GL error although the id has no sparse record.
    const std::vector<uint8_t> tile(64 * 4, 1);
    m_Device->UploadSparseTextureTile(id, 0, 0, 0, tile.data(), 32, static_cast<int>(tile.size()));
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

int s_Finishes;
// Keeps the real entry point so that the counting replacement can still call it. The replacement
// cannot capture, so this cannot be a local.
decltype(ApiGLES::glFinish) s_RealFinish;

TEST_F(TexturesGLESTest, TheUploadWorkaroundFinishesOncePerFrame)
{
    s_Finishes = 0;
    s_RealFinish = Api().glFinish;
    Api().glFinish = [] {
        ++s_Finishes;
        s_RealFinish();
    };
    const std::vector<uint8_t> texels(4 * 4 * 4, 1);
    const TextureID id = NewTextureID();
    m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
    EXPECT_EQ(s_Finishes, 0) << "off unless the capabilities ask for it";
    // From here on an upload may call glFinish. The full upload and the sub-data upload fall in
    // the same frame and share one call, so the count is 1 and not 2.
    GetGraphicsCapsGLES().requiresTextureUploadFinish = true;
    m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
    m_Device->UploadTextureSubData2D(id, texels.data(), 16, 0, 0, 0, 2, 2, kFormatRGBA8_UNorm);
    EXPECT_EQ(s_Finishes, 1);
    // Ending the frame re-arms the workaround, so the next upload brings the count to 2.
    m_Device->EndFrameTextureUploads();
    m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
    EXPECT_EQ(s_Finishes, 2);
    // Puts the real function back before the fixture shuts down.
    Api().glFinish = s_RealFinish;
}
} // namespace

namespace
{
// The same fixture on an OpenGL ES 2.0 device; the renderer choice is all it changes.
class TexturesGLES2Test : public GLESDeviceTextureTest
{
protected:
    GfxDeviceRenderer Renderer() const override { return kGfxRendererOpenGLES20; }
};

TEST_F(TexturesGLES2Test, MutableLevelsAndTheBlitWorkWithoutStorageOrRowLengths)
{
    // Checks that the device really runs at the ES 2 level. On a higher one the test could pass
    // without touching the fallback paths.
    ASSERT_EQ(GetGraphicsCapsGLES().featureLevel, kGfxLevelES2);
    const TextureID id = NewTextureID();
    const std::vector<uint8_t> data = RandomBytes(ChainBytes(8, 8, 4), 31);
    m_Device->UploadTexture2D(id, kTexDim2D, data.data(), static_cast<int>(data.size()), 8, 8, kFormatRGBA8_UNorm, 4, 0);
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mipCount, 4);
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    size_t offset = 0;
    for (int level = 0; level < 4; ++level)
    {
        // No clamp is needed, since 8 >> 3 is already 1 at the last of the four levels.
        const int size = 8 >> level;
        const std::vector<uint8_t> texels = ReadRGBA8(record->texture, GL_TEXTURE_2D, level, 0, size, size);
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), data.begin() + offset)) << level;
        offset += texels.size();
    }

    // A rectangle narrower than the image goes through the read buffer.
    RenderSurfaceBase* source = TargetWith(std::vector<uint8_t>(data.begin(), data.begin() + 8 * 8 * 4));
    std::vector<uint8_t> memory(8 * 8 * 4, 0);
    ImageReference image(8, 8, 32, kTexFormatRGBA32, memory.data());
    // Reads 3 x 2 texels at (2, 3) and places them at (4, 1). The first row comes from byte (3 * 8
    // + 2) * 4 = 104 of the source and fills bytes 48 to 59 of the image.
    m_Device->ReadbackImage(image, 2, 3, 3, 2, 4, 1);
    for (int y = 0; y < 2; ++y)
        EXPECT_TRUE(std::equal(&memory[((1 + y) * 8 + 4) * 4], &memory[((1 + y) * 8 + 7) * 4], &data[((3 + y) * 8 + 2) * 4]))
            << y;
    // Texel (3, 1) is just left of the rectangle. A copy of whole rows would have overwritten it.
    EXPECT_EQ(memory[((1) * 8 + 3) * 4], 0);

    // The blit's shaders without a version line; sampling state is not the upload's.
    Api().BindTexture(0, record->texture, GL_TEXTURE_2D);
    // Nearest filtering reads single texels of level 0, with no blending of neighbours or levels,
    // so the result can be compared byte for byte.
    Api().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    BlitFramebufferDrawQuad quad;
    ASSERT_TRUE(gles::InitializeBlitFramebuffer(quad, kBlitFramebufferAlphaOpaque, kBlitFramebufferColorSpaceNone));
    const TextureID target = NewTextureID();
    const std::vector<uint8_t> zeros(4 * 4 * 4, 0);
    m_Device->UploadTexture2D(target, kTexDim2D, zeros.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
    gl::Handle destination = AttachColor(gles::QueryTexture(target)->texture, GL_TEXTURE_2D, 0, 0);
    Api().glViewport(0, 0, 4, 4);
    Api().SetCullMode(0);
    // Source and destination rectangles are both 4 x 4, out of an 8 x 8 texture, so texels map one
    // to one and pixel 0 is texel 0.
    gles::BlitFramebuffer(quad, *m_Device, 8, 8, id, 0, 0, 4, 4, 0, 0, 4, 4);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    Api().glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The colour must match the source, while alpha must be 255 whatever the source holds, because
    // the quad was set up with the opaque alpha mode.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 3, data.begin()));
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gles::UninitializeBlitFramebuffer(quad);
    Release(destination);
    DestroyTarget(source);
}
} // namespace

namespace
{
TEST_F(TexturesGLESTest, AnUploadAfterAShaderWriteAsksForATextureUpdateBarrier)
{
    const TextureID id = NewTextureID();
    const std::vector<uint8_t> texels(4 * 4 * 4, 5);
    m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
    const uint32_t bit = gles::BarrierBit(gles::kBarrierTextureUpdate);
    ComputeGLES& compute = m_Device->GetCompute();
    // The baseline: an upload to a texture that no shader wrote leaves the bit clear, so the bit
    // seen at the end comes from the second upload.
    EXPECT_EQ(compute.GetPendingBarriers() & bit, 0u) << "never written by a shader";
    // No shader runs here. Setting the record's write time to the current one of the compute
    // object makes the texture look freshly written.
    gles::QueryTexture(id)->writeTime = compute.WriteTime();
    m_Device->UploadTextureSubData2D(id, texels.data(), 16, 0, 0, 0, 2, 2, kFormatRGBA8_UNorm);
    // The pending bits are only inspected, so the test shows that the barrier is requested, not
    // that it is issued.
    EXPECT_NE(compute.GetPendingBarriers() & bit, 0u);
}
} // namespace
