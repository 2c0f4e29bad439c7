// The stored texture forms read by the streamed reader: the first byte picks
// the class (2D texture, cube map, cube-map array, 2D array, volume, render
// texture), the
// rest is its stored form with whatever sizes, formats, counts and pixel
// bytes it holds. Each is then uploaded to the null device and its pixels
// are read back where it keeps them.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstring>
#include <string>

namespace
{
// Each input becomes one texture object that is created, filled from the stream, woken as if
// loaded from disk, read back and destroyed. Both entry points first run the one-time setup, which
// registers the classes and starts the graphics device that these objects depend on. The seed
// writer goes the other way: it builds a texture of each class and stores it behind its class
// byte, in the form the entry point reads.
void RegisterTextureClasses()
{
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Cubemap();
    RegisterClass_CubemapArray();
    RegisterClass_Texture2DArray();
    RegisterClass_Texture3D();
    RegisterClass_RenderTexture();
}

// The static initialiser runs the setup once per process, and its order matters: classes are
// registered first, the device hook is in place before the device starts, and capabilities are
// changed only after that start.
void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterTextureClasses);
        // The current hooks are fetched and written back with one replaced, so the others keep
        // their values.
        GfxDeviceShellHooks shell = GetGfxDeviceShellHooks();
        shell.getSelectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(shell);
        InitializeGfxDevice();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Raised by hand so that array, cube-array and volume textures do not depend on what the
        // device itself reports.
        caps.shaderCaps |= kShaderRequire2DArray | kShaderRequireCubeArray;
        caps.has3DTextures = true;
        caps.maxTextureArraySlices = 2048;
        caps.npotTextureSupport = 2;
        return true;
    }();
    (void)ready;
}

// The position in this table is the class number in the first input byte, and the seed writer
// passes the same numbers 0 to 5. A reordering would change what existing inputs mean.
const Vorla::Type* const* Kinds()
{
    static const Vorla::Type* kinds[] = {TypeOf<Texture2D>(), TypeOf<Cubemap>(), TypeOf<CubemapArray>(),
                                         TypeOf<Texture2DArray>(), TypeOf<Texture3D>(),
                                         TypeOf<RenderTexture>()};
    return kinds;
}

// The caller owns the result and ends its life with DestroySingleObject. Reset runs before any
// stored data is read or any size is set.
Texture* NewTexture(const Vorla::Type* type)
{
    Texture* texture = static_cast<Texture*>(Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    return texture;
}

// The kind goes only into the leading byte and does not change how the texture is written, so
// callers may include the 0x80 bit.
std::string Store(uint8_t kind, Texture& texture)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    texture.VirtualRedirectTransfer(transfer);
    // Must come before the bytes are copied out, so that what the cached writer still holds
    // reaches the array.
    cache.CompleteWriting();
    // Built from an explicit count and an iterator range, because the stored bytes and the class
    // byte may be zero.
    return std::string(1, char(kind)) + std::string(data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    if (size < 1)
        return 0;
    // The low seven bits choose the class and the top bit is left for the byte order: 0x85 gives
    // 5, a render texture, read swapped.
    Texture* texture = NewTexture(Kinds()[(data[0] & 0x7F) % 6]);
    {
        MemoryCacheReader reader(data + 1, size - 1, 64);
        StreamedBinaryRead<false> transfer;
        // The top bit of the first byte reads it as from a big-endian file.
        CachedReader& cache = transfer.Init((data[0] & 0x80) != 0 ? uint32_t(kSwapEndianess) : 0u);
        // The readable range excludes the class byte, hence size - 1; it is 0 when the input is
        // that byte alone.
        cache.InitRead(reader, 0, size - 1);
        texture->VirtualRedirectTransfer(transfer);
        cache.End();
    }
    // Runs once the reader is closed, on an object whose fields all had their chance to be set by
    // the input.
    texture->AwakeFromLoad(kDidLoadFromDisk);
    if (texture->Is<Texture2D>())
    {
        Texture2D& texture2D = static_cast<Texture2D&>(*texture);
        const int pixels = texture2D.GetDataWidth() * texture2D.GetDataHeight();
        // The dimensions come from the input, so the product is limited to 65536 pixels before it
        // sizes an allocation; zero and negative products are skipped.
        if (pixels > 0 && pixels <= 256 * 256)
        {
            dynamic_array<ColorRGBA32> colors(size_t(pixels), kMemTempAlloc);
            texture2D.GetPixels32(0, colors.data(), pixels);
        }
    }
    // This step is for all six classes, unlike the pixel read above, and scales into a small fixed
    // image.
    Image image(4, 4, kTexFormatRGBA32);
    texture->ExtractImageImpl(&image, ImageReference::BLIT_BILINEAR_SCALE, false, 0);
    DestroySingleObject(texture);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    // One object serves three seeds; each InitTexture call gives it a new size and format before
    // it is stored again.
    Texture2D* plain = static_cast<Texture2D*>(NewTexture(TypeOf<Texture2D>()));
    plain->InitTexture(8, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 2, -1, 0, kTexDim2D);
    ok = SaveFuzzSeed(folder, "texture2d", Store(0, *plain)) && ok;
    plain->InitTexture(6, 6, kTexFormatRGB565, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    // 0x80 is class 0 with the byte-order bit set, so this seed leads the reader into its swapping
    // path.
    ok = SaveFuzzSeed(folder, "texture2d-565-swapped", Store(0x80, *plain)) && ok;
    plain->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask, 1, -1, 0, kTexDim2D);
    ok = SaveFuzzSeed(folder, "texture2d-dxt1", Store(0, *plain)) && ok;
    DestroySingleObject(plain);

    Cubemap* cube = static_cast<Cubemap*>(NewTexture(TypeOf<Cubemap>()));
    // The image count of 6 supplies one image for each cube face.
    cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6, -1, 0, kTexDimCUBE);
    ok = SaveFuzzSeed(folder, "cubemap", Store(1, *cube)) && ok;
    DestroySingleObject(cube);

    CubemapArray* cubes = static_cast<CubemapArray*>(NewTexture(TypeOf<CubemapArray>()));
    cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true);
    ok = SaveFuzzSeed(folder, "cubemap-array", Store(2, *cubes)) && ok;
    DestroySingleObject(cubes);

    Texture2DArray* array = static_cast<Texture2DArray*>(NewTexture(TypeOf<Texture2DArray>()));
    array->InitTexture(4, 2, 3, kTexFormatAlpha8, true);
    ok = SaveFuzzSeed(folder, "texture2d-array", Store(3, *array)) && ok;
    DestroySingleObject(array);

    Texture3D* volume = static_cast<Texture3D*>(NewTexture(TypeOf<Texture3D>()));
    volume->InitTexture(4, 4, 2, kTexFormatRGBA32, true);
    ok = SaveFuzzSeed(folder, "texture3d", Store(4, *volume)) && ok;
    DestroySingleObject(volume);

    // Described through its setters alone, with no InitTexture call; the volume dimension goes
    // with a depth of 2.
    RenderTexture* target = static_cast<RenderTexture*>(NewTexture(TypeOf<RenderTexture>()));
    target->SetWidth(16);
    target->SetHeight(8);
    target->SetDimension(kTexDim3D);
    target->SetVolumeDepth(2);
    target->SetMipMap(true);
    ok = SaveFuzzSeed(folder, "render-texture", Store(5, *target)) && ok;
    DestroySingleObject(target);
    return ok;
}
