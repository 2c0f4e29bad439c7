/*
 * Checks the serialised bytes of 2D, array, volume, cube and render textures against a separate
 * writer in Python. PythonTexture runs a script and returns the bytes it stored, Read loads them
 * into an object, and Write turns the object back into bytes for comparison. Other tests feed in
 * data that is short, oversized, byte-swapped or in an older form, and check that sizes, storage
 * and device uploads follow what the data can really fill. AwakeFromLoad comes after Read, since
 * it uploads, may drop the CPU copy and may adjust fields, so the moment at which Write is called
 * matters.
 */
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace texturetests;

namespace
{
// The byte order is given twice, as the template argument and as the flag passed to Init, and the
// two have to agree. Read below pairs them in the same way.
template<bool kSwap = false>
std::vector<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& cache = transfer.Init(kSwap ? uint32_t(kSwapEndianess) : 0u);
    cache.InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    // Finishes the cached output; the vector must not be copied before this, or bytes still in the
    // cache would be lacking.
    cache.CompleteWriting();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Loads into an existing object, replacing its fields, and does not wake it: tests call
// AwakeFromLoad themselves when they want the upload.
template<bool kSwap = false>
void Read(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& cache = transfer.Init(flags | (kSwap ? uint32_t(kSwapEndianess) : 0u));
    cache.InitRead(reader, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    cache.End();
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so a failed
// script shows up as a mismatch in the caller's comparison.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// Runs the independent writer; `out` is what it stores.
std::vector<uint8_t> PythonTexture(const std::string& body)
{
    // The body is placed between the import and the line that saves the result, so it must assign
    // `out`. Its lines must start at the first column, because Python would reject stray
    // indentation.
    const std::string folder = MakeTestFolder("texture-writer");
    const std::string script = folder + "/write.py", out = folder + "/out.bin";
    FILE* file = std::fopen(script.c_str(), "w");
    const std::string program = "import sys\nsys.path.insert(0, '" VORLA_SOURCE_DIR "/Tests/Runtime/Graphics/Textures')\n"
                                "from texture_writer import *\n" + body +
                                "\nopen('" + out + "', 'wb').write(out)\n";
    std::fwrite(program.data(), 1, program.size(), file);
    std::fclose(file);
    // A script that fails is reported here, but the test goes on with whatever ReadAll finds, so
    // later mismatches in the same test may stem from this one.
    EXPECT_EQ(std::system((std::string(VORLA_NUMPY_PYTHON) + " '" + script + "'").c_str()), 0);
    return ReadAll(out);
}

// Creates the object through the type registry, as loading would, and resets it to defaults before
// naming it. The caller owns the result and has to destroy it.
template<class T>
T* NewTexture(const char* name)
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetName(name);
    return texture;
}

// The version-1 form of a 2D texture: "m_MipMap" in place of "m_MipCount".
struct OldTexture2D
{
    // The image size is that of eight levels, enough for both level counts the test expects, 7 and
    // 8. A smaller one could have the texture refused for declaring too little.
    int width = 100, height = 60, imageSize = int(CalculateImageSizeWithMipCount(100, 60, kTexFormatRGBA32, 8)), format = 4;
    bool mipMap = true;

    static const char* GetTypeString() { return "Texture2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of the Transfer calls is the stored layout, and the same function produces
        // both the type tree and the bytes, so the two cannot drift apart. The Align after the
        // flag pads it before the next integer.
        core::string name("old");
        transfer.Transfer(name, "m_Name");
        int fallback = 4;
        bool downscale = false;
        transfer.Transfer(fallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        transfer.Align();
        // Marks the layout as version 1 in the tree, which is how the reader knows to expect a
        // flag where later data has a count.
        transfer.SetVersion(1);
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
    }
};

// Adds nothing to the fixture; the separate class gives these tests a suite name of their own.
class TextureStoredFormTest : public TextureDeviceTest
{
};
} // namespace

// The independent writer's 2D texture reads into the fields and our writer
// gives back its bytes.
TEST_F(TextureStoredFormTest, Texture2DReadsWhatTheIndependentWriterStoresAndWritesItBack)
{
    // Three levels of 4 x 4, 2 x 2 and 1 x 1 pixels take 64 + 16 + 4 = 84 bytes, and each level
    // counts from a different start so that offsets can be told apart.
    const std::vector<uint8_t> stored = PythonTexture(R"(
data = bytes(range(4 * 4 * 4)) + bytes(range(100, 116)) + bytes(range(7, 11))
out = texture2d('stored', 4, 4, 84, 4, 3, True, 1, data, wraps=(1, 0, 2), usage=0, color_space=1)
)");
    // The object begins with another name, so the name check proves that the stored one was read.
    Texture2D* texture = NewTexture<Texture2D>("other");
    Read(*texture, stored);
    EXPECT_STREQ(texture->GetName(), "stored");
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 4);
    EXPECT_EQ(texture->GetDataFormat(), kTexFormatRGBA32);
    EXPECT_EQ(texture->GetMipmapCount(), 3);
    EXPECT_EQ(texture->GetImageCount(), 1);
    EXPECT_EQ(texture->GetCompleteImageSize(), 84u);
    EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
    EXPECT_EQ(texture->GetSettings().m_WrapW, 2);
    EXPECT_EQ(texture->GetStoredColorSpace(), kTexColorSpaceSRGB);
    ASSERT_TRUE(texture->HasStorage());
    // Byte 64 opens the second level, whose values start at 100. Byte 83 is the last of the third,
    // which holds 7 to 10.
    EXPECT_EQ(texture->GetTextureData()->GetData()[64], 100);
    EXPECT_EQ(texture->GetTextureData()->GetData()[83], 10);
    // Comparing complete byte strings also catches fields that have no check of their own above.
    EXPECT_EQ(Write(*texture), stored);
    DestroyTexture(texture);
}

// After its upload a texture that is not readable has no CPU copy: it is
// stored with zero sizes and no pixels.
TEST_F(TextureStoredFormTest, NonReadableTextureAfterUploadWritesZeroSizesAndNoPixels)
{
    Texture2D* texture = NewGradientTexture(8, 8);
    texture->SetName("gone");
    texture->SetIsReadable(false);
    // The upload is what releases the storage; written before this call, the texture would still
    // have its sizes and pixels.
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_FALSE(texture->HasStorage());
    const std::vector<uint8_t> expected = PythonTexture(R"(
out = texture2d('gone', 0, 0, 0, 0, 1, False, 0, b'', color_space=0)
)");
    EXPECT_EQ(Write(*texture), expected);
    DestroyTexture(texture);
}

// Version 1 stores whether there are mips: the full chain of the allowed size.
TEST_F(TextureStoredFormTest, VersionOneMipMapFlagGivesTheChainOfTheAllowedSize)
{
    // With full NPOT support 100 x 60 counts 7 levels, from 100 down to 1. With support 0 the
    // count is taken from 128 x 64, which has 8, while the data width stays 100.
    struct Case
    {
        int npot;
        int mips;
    } cases[] = {{2, 7}, {0, 8}};
    for (const Case& c : cases)
    {
        // Has to precede the read, because the flag is turned into a level count while the fields
        // are being loaded.
        GetGraphicsCaps().npotTextureSupport = c.npot;
        OldTexture2D old;
        TypeTree tree;
        GenerateTree(old, tree);
        const std::vector<uint8_t> bytes = WriteValue(old);
        Texture2D* texture = NewTexture<Texture2D>("old");
        // The tree describes the old layout, so the reader matches fields by name and does not
        // assume the current order.
        SafeReadValue(*texture, tree, bytes);
        EXPECT_EQ(texture->GetMipmapCount(), c.mips) << c.npot;
        EXPECT_EQ(texture->GetDataWidth(), 100);
        DestroyTexture(texture);
    }
}

// Byte-order conversion swaps 16-bit pixels and leaves 8-bit channels alone.
TEST_F(TextureStoredFormTest, SwappedReadsConvertSixteenBitPixelsOnly)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> expected;
    } cases[] = {{kTexFormatRGB565, {2, 1, 4, 3}}, {kTexFormatRGBA32, {1, 2, 3, 4}}};
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture<Texture2D>("swap");
        // Either way the image is four bytes long: two pixels of 2 bytes or one of 4.
        const int width = c.format == kTexFormatRGB565 ? 2 : 1;
        texture->InitTexture(width, 1, c.format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
        const uint8_t pixels[4] = {1, 2, 3, 4};
        ASSERT_TRUE(texture->LoadRawTextureData(pixels, 4));
        const std::vector<uint8_t> bytes = Write<true>(*texture);
        Texture2D* back = NewTexture<Texture2D>("back");
        // The 16-bit pixels 1 2 and 3 4 come back as 2 1 and 4 3, so the round trip swaps them
        // exactly once. If both directions converted them, the original order would return and the
        // test would fail.
        Read<true>(*back, bytes);
        ASSERT_TRUE(back->HasStorage());
        EXPECT_EQ(std::vector<uint8_t>(back->GetTextureData()->GetData(), back->GetTextureData()->GetData() + 4),
                  c.expected);
        DestroyTexture(texture);
        DestroyTexture(back);
    }
}

// A complete image size below what the stored levels need would let uploads
// and pixel reads run past the storage: the texture is kept without pixels.
TEST_F(TextureStoredFormTest, CompleteImageSizeBelowTheLevelsKeepsTheTextureWithoutPixels)
{
    // A 64 x 64 RGBA32 level needs 64 * 64 * 4 = 16384 bytes, while the size field claims 16 and
    // the data agrees with that claim. Comparing those two with each other would therefore not
    // expose the mismatch; the size has to be held against the dimensions.
    const std::vector<uint8_t> stored = PythonTexture(R"(
out = texture2d('liar', 64, 64, 16, 4, 1, True, 1, bytes(16))
)");
    Texture2D* texture = NewTexture<Texture2D>("liar");
    LogCapture log;
    Read(*texture, stored);
    EXPECT_TRUE(log.Contains("Texture 'liar' has a complete image size of 16 bytes, below the 16384"));
    EXPECT_FALSE(texture->HasStorage());
    Device().ClearTextureRecords();
    // Waking a texture without storage must not reach the device at all, and GetPixels32 below
    // must refuse instead of filling the buffer.
    texture->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(Device().uploads.empty());
    ColorRGBA32 pixels[64 * 64];
    EXPECT_FALSE(texture->GetPixels32(0, pixels, 64 * 64));
    DestroyTexture(texture);
}

// Storage is only made as large as the file can fill, inline or streamed: a few
// damaged bytes must not make the reader allocate and clear what they declare.
TEST_F(TextureStoredFormTest, StorageTheFileCannotFillIsNotMade)
{
    // Holds one writer call with the expected outcome; a null message means that the log is not
    // checked. An image count of 0 gives no storage, but that is not reported as damage.
    struct Case
    {
        const char* writer;
        bool storage;
        const char* message;
    } cases[] = {
        // 1000 images of 4 MiB each, with 16 bytes of them in the file
        {"out = texture2d('huge', 1024, 1024, 4194304, 4, 1, True, 1000, bytes(16))", false,
         "Texture 'huge' declares 4194304000 bytes of image data but its file holds 16"},
        {"out = texture2d('short', 4, 4, 64, 4, 1, True, 1, bytes(16))", false,
         "Texture 'short' declares 64 bytes of image data but its file holds 16; it is kept without pixel data"},
        {"out = texture2d('empty', 4, 4, 64, 4, 1, True, 0, b'')", false, nullptr},
        // a stream file of 160 bytes: 32 of them past offset 128, none past 192
        {"out = texture2d('thin', 4, 4, 64, 4, 1, True, 1, b'', side=(128, 64, STREAM))", false,
         "Texture 'thin' declares 64 bytes of image data but its file holds 32"},
        {"out = texture2d('away', 4, 4, 64, 4, 1, True, 1, b'', side=(0, 64, STREAM + '.missing'))", false,
         "Texture 'away' declares 64 bytes of image data but its file holds 0"},
        {"out = texture2d('streamed', 4, 4, 64, 4, 1, True, 1, b'', side=(96, 64, STREAM))", true, nullptr},
    };
    const std::string stream = MakeTestFolder("texture-stream") + "/stored.resS";
    FILE* file = std::fopen(stream.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Exactly 160 bytes, so that the stream ranges fall on either side of the end: 96 + 64 = 160
    // just fits, while 128 + 64 = 192 goes 32 bytes too far.
    std::fwrite(std::string(160, 'x').data(), 1, 160, file);
    std::fclose(file);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.writer);
        Texture2D* texture = NewTexture<Texture2D>("case");
        LogCapture log;
        // The stream's path is known only at run time, so it is defined as a Python variable ahead
        // of the case's own line.
        Read(*texture, PythonTexture("STREAM = '" + stream + "'\n" + c.writer));
        EXPECT_EQ(texture->HasStorage(), c.storage);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        if (c.storage)
        {
            // Storage is made for a range the stream can fill, and the reference to the file is
            // kept with it.
            EXPECT_EQ(texture->GetStreamData().offset, 96u);
            EXPECT_EQ(texture->GetStreamData().size, 64u);
            EXPECT_EQ(texture->GetStreamData().path, core::string(stream.c_str()));
        }
        DestroyTexture(texture);
    }
    std::remove(stream.c_str());
}

// More stored bytes than the storage holds: what fits is kept, the rest skipped.
TEST_F(TextureStoredFormTest, ImageDataBeyondTheStorageIsSkipped)
{
    // The 2 x 2 image needs 16 bytes and its storage has one pixel of slack, 20 in total, against
    // 40 in the data. The remaining 20 must still be consumed, otherwise the stream fields behind
    // them would be read from the wrong place; the offset 3 and the path 'after' show that they
    // are not.
    const std::vector<uint8_t> stored = PythonTexture(R"(
out = texture2d('long', 2, 2, 16, 4, 1, True, 1, bytes(range(40)), side=(3, 4, 'after'))
)");
    Texture2D* texture = NewTexture<Texture2D>("long");
    LogCapture log;
    Read(*texture, stored);
    EXPECT_TRUE(log.Contains("Texture 'long' has 40 bytes of image data, more than its 20 bytes of storage"));
    ASSERT_TRUE(texture->HasStorage());
    EXPECT_EQ(texture->GetTextureData()->GetData()[15], 15);
    EXPECT_EQ(texture->GetStreamData().offset, 3u);
    EXPECT_EQ(texture->GetStreamData().path, core::string("after"));
    DestroyTexture(texture);
}

TEST_F(TextureStoredFormTest, ArrayAndVolumeSizes)
{
    // Arrays need the capability bit and a slice limit; both are set before InitTexture checks
    // them.
    GetGraphicsCaps().shaderCaps |= kShaderRequire2DArray;
    GetGraphicsCaps().maxTextureArraySlices = 16;
    Texture2DArray* array = NewTexture<Texture2DArray>("array");
    ASSERT_TRUE(array->InitTexture(256, 256, 4, kTexFormatRGBA32, true));
    // One slice holds the nine levels from 256 down to 1: 87381 pixels * 4 = 349524 bytes. Four
    // slices make 1398096, and the last byte checked below proves that the initial fill reaches
    // the end.
    EXPECT_EQ(array->GetSliceSize(), 349524u);
    EXPECT_EQ(array->GetDataSize(), 1398096u);
    EXPECT_EQ(array->GetData()[1398095], 0xFF);
    // Levels of a volume shrink in depth too: 4 * 4 * 4 * 4 = 256 bytes plus 2 * 2 * 2 * 4 = 32
    // come before level 2.
    EXPECT_EQ(CalculateMipOffset3D(2, 4, 4, 4, kTexFormatRGBA32), 288u);
    EXPECT_EQ(CalculateMipOffset3D(0, 4, 4, 4, kTexFormatRGBA32), 0u);

    Texture3D* volume = NewTexture<Texture3D>("volume");
    GetGraphicsCaps().npotTextureSupport = 0;
    {
        LogCapture log;
        // Width and height are powers of two, so it is the depth of 3 that gets this size refused.
        // The same call succeeds below once the support is raised to 2.
        EXPECT_FALSE(volume->InitTexture(16, 16, 3, kTexFormatRGBA32, false));
        EXPECT_TRUE(log.Contains("NPOT Texture3D is not supported (16x16x3)"));
    }
    GetGraphicsCaps().npotTextureSupport = 2;
    ASSERT_TRUE(volume->InitTexture(16, 16, 3, kTexFormatRGBA32, false));
    EXPECT_EQ(volume->GetDataSize(), 3072u);
    {
        LogCapture log;
        EXPECT_FALSE(volume->InitTexture(2049, 1, 1, kTexFormatRGBA32, false));
        EXPECT_TRUE(log.Contains("Texture3D has out of range width / height / depth (2049x1x1, max allowed 2048)"));
        // A refused InitTexture must leave the earlier contents alone: the 16 * 16 * 3 * 4 = 3072
        // bytes are still there. The array is held to the same rule below.
        EXPECT_EQ(volume->GetDataSize(), 3072u);
    }
    {
        LogCapture log;
        EXPECT_FALSE(array->InitTexture(8, 8, 17, kTexFormatRGBA32, false));
        EXPECT_TRUE(log.Contains("Texture2DArray has out of range depth (got 17 max supported 16)"));
        EXPECT_EQ(array->GetSliceSize(), 349524u);
    }
    DestroyTexture(array);
    DestroyTexture(volume);
}

// Arrays and volumes read from the independent writer upload their block;
// image data shorter than the sizes need uploads nothing, with an error.
TEST_F(TextureStoredFormTest, StoredArraysAndVolumesUploadWholeUnlessTheirDataIsShort)
{
    // Without these capabilities the device side could turn the textures down, and an empty record
    // would say nothing about the data.
    GetGraphicsCaps().shaderCaps |= kShaderRequire2DArray;
    GetGraphicsCaps().has3DTextures = true;
    const std::vector<uint8_t> array = PythonTexture(R"(
out = texture2d_array('slices', 2, 2, 3, 4, 1, 48, True, bytes(range(48)))
)");
    // Declares the full 3 * 16 = 48 bytes but carries 40, so an upload by the declared size would
    // read 8 bytes past the end.
    const std::vector<uint8_t> shortArray = PythonTexture(R"(
out = texture2d_array('short', 2, 2, 3, 4, 1, 48, True, bytes(range(40)))
)");
    // Two levels: 2 * 2 * 2 * 4 = 32 bytes, then a single pixel of 4, 36 in total.
    const std::vector<uint8_t> volume = PythonTexture(R"(
out = texture3d('cube', 2, 2, 2, 4, 2, 36, True, bytes(range(36)))
)");
    Texture2DArray* slices = NewTexture<Texture2DArray>("a");
    Read(*slices, array);
    EXPECT_EQ(slices->GetSliceSize(), 16u);
    Device().ClearTextureRecords();
    slices->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(Device().volumes.size(), 1u);
    // The element size is that of one slice, so the device can step through the block; byte 47
    // shows that the third slice arrived complete.
    EXPECT_EQ(Device().volumes[0].elementSize, 16u);
    EXPECT_EQ(Device().volumes[0].depth, 3);
    EXPECT_EQ(Device().volumes[0].bytes[47], 47);
    EXPECT_EQ(Write(*slices), array);

    Texture2DArray* shortSlices = NewTexture<Texture2DArray>("b");
    Read(*shortSlices, shortArray);
    Device().ClearTextureRecords();
    {
        LogCapture log;
        shortSlices->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_TRUE(log.Contains("Texture2DArray 'short' has 40 bytes of image data"));
    }
    EXPECT_TRUE(Device().volumes.empty());

    Texture3D* box = NewTexture<Texture3D>("c");
    Read(*box, volume);
    EXPECT_EQ(box->GetMipmapCount(), 2);
    Device().ClearTextureRecords();
    // The colour space set here changes neither the upload, which stays linear, nor the stored
    // bytes compared at the end.
    box->SetStoredColorSpace(kTexColorSpaceSRGB);
    box->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(Device().volumes.size(), 1u);
    EXPECT_EQ(Device().volumes[0].size, 36u);
    EXPECT_EQ(Device().volumes[0].format, GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear));
    EXPECT_EQ(Write(*box), volume);
    DestroyTexture(slices);
    DestroyTexture(shortSlices);
    DestroyTexture(box);
}

TEST_F(TextureStoredFormTest, CubemapsRefuseNonSquareAndNPOTFaces)
{
    // The two refusals are kept apart by their sizes: 100 x 100 is square but not a power of two,
    // while 64 and 32 are powers of two but not square.
    Cubemap* cube = NewTexture<Cubemap>("cube");
    GetGraphicsCaps().npotTextureSupport = 1;
    {
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1, 0, kTexDimCUBE));
        EXPECT_TRUE(log.Contains("NPOT Cubemaps are not supported"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDimCUBE));
        EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
    }
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDimCUBE));
    // InitTexture was given an image count of 1; a cubemap has six images whatever is asked for.
    EXPECT_EQ(cube->GetImageCount(), 6);
    cube->GetSettings().m_WrapU = cube->GetSettings().m_WrapV = kTexWrapRepeat;
    Device().ClearTextureRecords();
    cube->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The faces travel as one block, recorded under volumes and not under uploads: six faces of 8
    // * 8 * 4 = 256 bytes, with the face as the element size.
    ASSERT_EQ(Device().volumes.size(), 1u);
    EXPECT_EQ(Device().volumes[0].dimension, int(kTexDimCUBE));
    EXPECT_EQ(Device().volumes[0].size, 6u * 8 * 8 * 4);
    EXPECT_EQ(Device().volumes[0].elementSize, 8u * 8 * 4);
    // Waking the cubemap replaces the repeat set above with clamp in its own settings, not merely
    // in what the device is told.
    EXPECT_EQ(cube->GetSettings().m_WrapU, int(kTexWrapClamp));
    EXPECT_EQ(cube->GetSettings().m_WrapV, int(kTexWrapClamp));
    EXPECT_TRUE(cube->IsUploaded());
    DestroyTexture(cube);
}

// Crunched faces that do not decode: the upload stops with the message and
// the reference taken for the device goes back.
TEST_F(TextureStoredFormTest, AFailingCubemapUploadReturnsTheDevicesReference)
{
    Cubemap* cube = NewTexture<Cubemap>("broken");
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatDXT1Crunched, Texture2D::kNoMipmap, 1, 1, 0, kTexDimCUBE));
    const uint8_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The bytes are accepted without being decoded, so the failure cannot occur before
    // UploadTexture.
    cube->LoadRawTextureData(garbage, sizeof(garbage));
    ASSERT_TRUE(cube->HasStorage());
    ASSERT_EQ(cube->GetTextureData()->GetRefCount(), 1);
    Device().ClearTextureRecords();
    LogCapture log;
    cube->UploadTexture(0);
    EXPECT_TRUE(log.Contains("Decrunching failed."));
    EXPECT_TRUE(Device().volumes.empty());
    ASSERT_TRUE(cube->HasStorage());
    // The same count as before the upload. A reference left behind on the failure path would keep
    // the storage alive after the texture is gone.
    EXPECT_EQ(cube->GetTextureData()->GetRefCount(), 1);
    DestroyTexture(cube);
}

// The slice limit counts faces, so 60 slices allow 60 / 6 = 10 cubes. The test tries a count on
// each side of the valid range, 0 and 11.
TEST_F(TextureStoredFormTest, CubemapArrayLimitsAndStoredFaceSize)
{
    GetGraphicsCaps().shaderCaps |= kShaderRequireCubeArray;
    GetGraphicsCaps().maxTextureArraySlices = 60;
    CubemapArray* cubes = NewTexture<CubemapArray>("cubes");
    for (int count : {0, 11})
    {
        LogCapture log;
        EXPECT_FALSE(cubes->InitTexture(4, 4, count, kTexFormatRGBA32, false));
        EXPECT_TRUE(log.Contains(
            Format("TextureCubeArray has out of range cubemap count (got %i max supported 10)", count).c_str()));
    }
    ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(cubes->GetMipmapCount(), 3);
    // Three levels of one face: 64 + 16 + 4 = 84 bytes.
    EXPECT_EQ(cubes->GetFaceSize(), 84u);
    for (uint32_t i = 0; i < cubes->GetDataSize(); ++i)
        ASSERT_EQ(cubes->GetData()[i], 0xFF) << i;

    const std::vector<uint8_t> stored = PythonTexture(R"(
out = cubemap_array('stored', 5, 2, 1, 1, 1200, True, bytes(1200))
)");
    CubemapArray* read = NewTexture<CubemapArray>("read");
    Read(*read, stored);
    // Two cubes have 12 faces, and the stored 1200 bytes divided among them give 100 for each.
    EXPECT_EQ(read->GetFaceSize(), 100u);
    EXPECT_EQ(read->GetTextureLayerCount(), 12);
    EXPECT_EQ(Write(*read), stored);

    // Image data shorter than "m_DataSize" would be uploaded past its end.
    const std::vector<uint8_t> shortData = PythonTexture(R"(
out = cubemap_array('short', 5, 2, 1, 1, 1200, True, bytes(600))
)");
    CubemapArray* shortCubes = NewTexture<CubemapArray>("short");
    {
        LogCapture log;
        Read(*shortCubes, shortData);
        EXPECT_TRUE(log.Contains("CubemapArray 'short' has 600 bytes of image data"));
    }
    // The face size of 0 marks the refused data: half of the declared 1200 bytes is missing, and
    // the later wake-up must send nothing.
    EXPECT_EQ(shortCubes->GetFaceSize(), 0u);
    Device().ClearTextureRecords();
    shortCubes->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(Device().volumes.empty());
    DestroyTexture(cubes);
    DestroyTexture(read);
    DestroyTexture(shortCubes);
}

namespace
{
// The three textures that keep one plain block, each from the independent
// writer: RGBA32 2x2 pixels counting 0, 1, 2, ... with one level (READABLE
// stands for the flag), and DXT1 4x4 with two levels.
struct BlockTextureCase
{
    // A plain function pointer that creates the class under test but returns the common base, so
    // one loop can run the three classes.
    LayeredTexture* (*make)(const char* name);
    const char* plain;
    size_t plainSize;
    const char* compressed;
    const char* rebuildRefusal;
};

// The lambdas spell out their return type because a lambda returning the derived pointer would not
// convert to make's type. The plain sizes follow from 2 x 2 pixels of 4 bytes: three slices give
// 48, a depth of two gives 32 and six faces give 96. A 4 x 4 DXT1 level takes 8 bytes and so does
// the smaller one below it, hence 16 bytes per layer.
const BlockTextureCase kBlockTextures[] = {
    {[](const char* name) -> LayeredTexture* { return NewTexture<Texture2DArray>(name); },
     "texture2d_array('t', 2, 2, 3, 4, 1, 48, READABLE, bytes(range(48)))", 48,
     "texture2d_array('t', 4, 4, 2, 10, 2, 32, True, bytes(range(32)))",
     "Rebuilding mipmaps of compressed 2DArray textures is not supported"},
    {[](const char* name) -> LayeredTexture* { return NewTexture<Texture3D>(name); },
     "texture3d('t', 2, 2, 2, 4, 1, 32, READABLE, bytes(range(32)))", 32,
     "texture3d('t', 4, 4, 1, 10, 2, 16, True, bytes(range(16)))",
     "Rebuilding mipmaps of compressed textures is not supported"},
    {[](const char* name) -> LayeredTexture* { return NewTexture<CubemapArray>(name); },
     "cubemap_array('t', 2, 1, 4, 1, 96, READABLE, bytes(range(96)))", 96,
     "cubemap_array('t', 4, 1, 10, 2, 96, True, bytes(range(96)))",
     "Rebuilding mipmaps of compressed CubemapArray textures is not supported"},
};

// Produces what Python's bytes(range(count)) gives. Values would wrap after 255, where Python
// would raise an error; the sizes used here stop at 96.
std::vector<uint8_t> Counting(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i);
    return bytes;
}

// Works on its own copy of the text. The placeholder has to be present: without it find returns
// npos and replace throws. The compressed cases have none, which is why their test adds the prefix
// itself.
std::string WithReadable(std::string writer, bool readable)
{
    writer.replace(writer.find("READABLE"), 8, readable ? "True" : "False");
    return "out = " + writer;
}
} // namespace

// Every block texture hands the device its whole block; a readable one keeps
// it, counts it and extracts the top level of its first layer, one that is
// not readable lets it go and stores no pixels after.
TEST_F(TextureStoredFormTest, BlockTexturesKeepTheirPixelsAfterTheUploadOnlyWhenReadable)
{
    // Set for the three classes at once, since the loop goes through them in turn.
    GetGraphicsCaps().shaderCaps |= kShaderRequire2DArray | kShaderRequireCubeArray;
    GetGraphicsCaps().has3DTextures = true;
    for (const BlockTextureCase& c : kBlockTextures)
        for (bool readable : {true, false})
        {
            SCOPED_TRACE(std::string(c.plain) + (readable ? " readable" : " not readable"));
            const std::vector<uint8_t> stored = PythonTexture(WithReadable(c.plain, readable));
            LayeredTexture* texture = c.make("block");
            Read(*texture, stored);
            Device().ClearTextureRecords();
            texture->AwakeFromLoad(kDidLoadFromDisk);
            // Checked for both values of the flag: being unreadable must not change what the
            // device receives, only what remains afterwards.
            ASSERT_EQ(Device().volumes.size(), 1u);
            EXPECT_EQ(Device().volumes[0].bytes, Counting(c.plainSize));
            EXPECT_TRUE(texture->IsUploaded());

            Image image(2, 2, kTexFormatRGBA32);
            // The view refers to the image's own pixels, so the extracted level can be read back
            // through it.
            ImageReference view = image;
            const bool extracted = texture->ExtractImageImpl(&view, ImageReference::BLIT_COPY, false, 0);
            if (readable)
            {
                ASSERT_NE(texture->GetData(), nullptr);
                EXPECT_EQ(texture->GetRuntimeMemorySize(), int64_t(c.plainSize));
                ASSERT_TRUE(extracted);
                // The first layer's 2 x 2 pixels are the first 16 bytes of the block, counting
                // from 0 to 15.
                EXPECT_EQ(std::vector<uint8_t>(view.GetImageData(), view.GetImageData() + 16), Counting(16));
                EXPECT_EQ(Write(*texture), stored);
            }
            else
            {
                EXPECT_EQ(texture->GetData(), nullptr);
                EXPECT_EQ(texture->GetRuntimeMemorySize(), 0);
                EXPECT_FALSE(extracted);
                LayeredTexture* back = c.make("back");
                // Written after the upload has released the pixels; the copy read from it must
                // come out empty too, and not with a size that nothing backs.
                Read(*back, Write(*texture));
                EXPECT_EQ(back->GetData(), nullptr);
                EXPECT_EQ(back->GetRuntimeMemorySize(), 0);
                DestroyTexture(back);
            }
            DestroyTexture(texture);
        }
}

// A block of one level has nothing to rebuild; a compressed one refuses with
// its class's message. Either way the pixels stay as stored.
TEST_F(TextureStoredFormTest, BlockTexturesRebuildNoMipsForOneLevelOrCompressedData)
{
    for (const BlockTextureCase& c : kBlockTextures)
        for (const std::string& writer : {WithReadable(c.plain, true), "out = " + std::string(c.compressed)})
        {
            SCOPED_TRACE(writer);
            LayeredTexture* texture = c.make("block");
            // The texture is deliberately not woken, so its block is still the one that was read.
            Read(*texture, PythonTexture(writer));
            ASSERT_NE(texture->GetData(), nullptr);
            // A copy and not a pointer, as a rebuild could change the block in place and the
            // comparison would then compare it with itself.
            const std::vector<uint8_t> before(texture->GetData(), texture->GetData() + texture->GetDataSize());
            {
                LogCapture log;
                texture->RebuildMipMap();
                // The level count tells the two kinds of case apart: the plain blocks have one
                // level and must stay silent, while the compressed ones have two and must log the
                // refusal exactly once.
                if (texture->GetMipmapCount() > 1)
                    EXPECT_EQ(log.Count(c.rebuildRefusal), 1u) << log.Text();
                else
                    EXPECT_EQ(log.Text(), "");
            }
            EXPECT_EQ(std::vector<uint8_t>(texture->GetData(), texture->GetData() + texture->GetDataSize()), before);
            DestroyTexture(texture);
        }
}

TEST_F(TextureStoredFormTest, StoredCubemapKeepsItsSourceList)
{
    // Six faces of 16 bytes make the 96 bytes, so byte 95 is the end of the last face.
    const std::vector<uint8_t> stored = PythonTexture(R"(
out = cubemap('sky', 2, 16, 4, 1, bytes(range(96)))
)");
    Cubemap* cube = NewTexture<Cubemap>("x");
    Read(*cube, stored);
    EXPECT_EQ(cube->GetImageCount(), 6);
    // The source list is stored beside the pixels with one entry per face, and it has to survive
    // for the written bytes to match.
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
    ASSERT_TRUE(cube->HasStorage());
    EXPECT_EQ(cube->GetTextureData()->GetData()[95], 95);
    EXPECT_EQ(Write(*cube), stored);
    DestroyTexture(cube);
}

namespace
{
// The render texture's form before "m_UseDynamicScale", for its type tree.
struct OldRenderTexture
{
    static const char* GetTypeString() { return "RenderTexture"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Only names, types and order reach the type tree, so the fields can share a few dummy
        // variables. The bytes come from the Python writer, which has to leave out the same field
        // for the tree to fit them.
        core::string name;
        int fallback = 0, value = 0;
        bool flag = false;
        TextureSettings settings;
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(fallback, "m_ForcedFallbackFormat");
        transfer.Transfer(flag, "m_DownscaleFallback");
        transfer.Align();
        for (const char* field : {"m_Width", "m_Height", "m_AntiAliasing", "m_DepthFormat", "m_ColorFormat"})
            transfer.Transfer(value, field);
        for (const char* field : {"m_MipMap", "m_GenerateMips", "m_SRGB", "m_BindMS"})
            transfer.Transfer(flag, field);
        // The flags are stored as single bytes; the padding after them must match, or the settings
        // would be read from the wrong offset.
        transfer.Align();
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(value, "m_Dimension");
        transfer.Transfer(value, "m_VolumeDepth");
    }
};
} // namespace

// The independent writer's render texture reads into the description and
// writes back byte for byte; loading then raises a zero size and
// anti-aliasing to 1.
TEST_F(TextureStoredFormTest, RenderTextureReadsWhatTheIndependentWriterStoresAndWritesItBack)
{
    // Zero width and zero anti-aliasing are given on purpose: reading keeps them as stored, and
    // only the wake-up corrects them.
    const std::vector<uint8_t> stored = PythonTexture(R"(
out = render_texture('target', 0, 32, 0, 2, 11, True, False, True, True, True, 5, 3, filter_mode=0, wraps=(0, 1, 0))
)");
    RenderTexture* texture = NewTexture<RenderTexture>("other");
    Read(*texture, stored);
    EXPECT_STREQ(texture->GetName(), "target");
    EXPECT_EQ(texture->GetWidth(), 0);
    EXPECT_EQ(texture->GetHeight(), 32);
    EXPECT_EQ(texture->GetAntiAliasing(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), DepthBufferFormat(2));
    EXPECT_EQ(texture->GetColorFormat(), RenderTextureFormat(11));
    // Mips (0x1), sRGB (0x4) and dynamic scale (0x400) come from the stored flags, and bit 0x2 is
    // clear because automatic mips were stored false. 0x80 is a default bit of a new render
    // texture. The multisample flag is not among the bits but in the description.
    EXPECT_EQ(texture->GetCreationFlags(), 0x80u | 0x1u | 0x4u | 0x400u);
    EXPECT_EQ(texture->GetDesc().bindMS, 1);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(texture->GetSettings().m_WrapV, 1);
    EXPECT_EQ(texture->GetDimension(), TextureDimension(5));
    EXPECT_EQ(texture->GetVolumeDepth(), 3);
    // Has to come before AwakeFromLoad, which changes the width and anti-aliasing and would make
    // the bytes differ.
    EXPECT_EQ(Write(*texture), stored);
    texture->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    DestroyTexture(texture);
}

// Older data without "m_UseDynamicScale": the type-tree reader keeps bit 10
// as it was and reads every field after it.
TEST_F(TextureStoredFormTest, RenderTextureWithoutTheDynamicScaleFieldKeepsBitTenClear)
{
    // None leaves the dynamic scale field out of the bytes, in line with the older tree generated
    // below.
    const std::vector<uint8_t> stored = PythonTexture(R"(
out = render_texture('old', 64, 16, 4, 1, 2, False, True, False, None, False, 3, 8)
)");
    OldRenderTexture old;
    TypeTree tree;
    GenerateTree(old, tree);
    RenderTexture* texture = NewTexture<RenderTexture>("x");
    SafeReadValue(*texture, tree, stored);
    EXPECT_STREQ(texture->GetName(), "old");
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetAntiAliasing(), 4);
    // The bit is clear because a new texture has it clear and nothing in the data sets it. The
    // checks after this one show that the missing field did not shift those behind it.
    EXPECT_EQ(texture->GetCreationFlags() & RenderTexture::kDynamicScale, 0u);
    EXPECT_EQ(texture->GetCreationFlags() & RenderTexture::kAutoGenerateMips, RenderTexture::kAutoGenerateMips);
    EXPECT_EQ(texture->GetDimension(), kTexDim3D);
    EXPECT_EQ(texture->GetVolumeDepth(), 8);
    DestroyTexture(texture);
}

// Random write (bit 4) stays in memory only: the stored bytes are those of
// the same texture without it, and a fresh copy has the default bits, less
// automatic mips when that was stored false.
TEST_F(TextureStoredFormTest, RenderTextureCreationBitsOutsideTheFiveAreNotStored)
{
    // Random write, the VR usage and the memoryless mode are given values that differ from the
    // defaults, so a leak of any of them into the stored form would change the bytes or the copy.
    RenderTexture* texture = NewTexture<RenderTexture>("rw");
    texture->SetWidth(8);
    texture->SetHeight(4);
    texture->SetCreationFlag(RenderTexture::kRandomWrite, true);
    texture->SetVRUsage(1);
    texture->SetMemorylessMode(1);
    const std::vector<uint8_t> written = Write(*texture);
    EXPECT_NE(texture->GetCreationFlags() & RenderTexture::kRandomWrite, 0u);
    EXPECT_EQ(written, PythonTexture(R"(
out = render_texture('rw', 8, 4, 1, 2, 0, False, True, False, False, False, 2, 1, wraps=(1, 1, 1))
)"));
    RenderTexture* copy = NewTexture<RenderTexture>("copy");
    Read(*copy, written);
    // These are the defaults, 0x80 and automatic mips (0x2). Random write is absent although the
    // source texture has it.
    EXPECT_EQ(copy->GetCreationFlags(), 0x82u);
    EXPECT_EQ(copy->GetVRUsage(), 0);
    EXPECT_EQ(copy->GetMemorylessMode(), 0u);
    texture->SetAutoGenerateMips(false);
    // Reads into the copy that already has automatic mips on, so a stored false must clear the bit
    // and not merely leave it unset: 0x82 becomes 0x80.
    Read(*copy, Write(*texture));
    EXPECT_EQ(copy->GetCreationFlags(), 0x80u);
    DestroyTexture(texture);
    DestroyTexture(copy);
}

// The screen's blit texture: made from code once through the registry, a 2D
// texture with nothing readable and no storage.
TEST_F(TextureStoredFormTest, TheScreensBlitTextureIsATwoDimensionalTextureWithoutStorage)
{
    ScreenManagerIPhone screen;
    Object* object = screen.GetBlitTexture();
    // The cast gives null if the registry produced some other class, and the assertion then stops
    // the test before the pointer is used.
    LowerResBlitTexture* texture = dynamic_cast<LowerResBlitTexture*>(object);
    ASSERT_NE(texture, nullptr);
    // A second call must return the same object; a new one each time would leave the earlier one
    // without an owner.
    EXPECT_EQ(screen.GetBlitTexture(), object);
    EXPECT_EQ(object->GetHideFlags(), Object::kHideAndDontSave);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_EQ(texture->GetStorageMemorySize(), 0);
    Image image(4, 4, kTexFormatRGBA32);
    ImageReference view = image;
    // There are no pixels on the CPU side, so extraction has to refuse even though the target
    // image is valid.
    EXPECT_FALSE(texture->ExtractImageImpl(&view, ImageReference::BLIT_COPY, false, 0));
    // The test destroys the object itself, as the screen manager was only asked to create it.
    DestroySingleObject(texture);
}
