// Loading a screen-sized PNG into a texture beside libpng's simplified read
// of the same file to RGBA, and encoding a screen-sized RGB24 texture at
// JPEG quality 100 beside the same settings given to libjpeg-turbo directly.

#include "Benchmarks/Textures/TextureBenchmarkTypes.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

#include <random>
#include <vector>

namespace
{
constexpr int kWidth = 1125;
constexpr int kHeight = 2436;

// Runs its body once per process. The types come first, then the hook, then the device, and last
// the caps, which override what the device's initialization left.
void Prepare()
{
    static const bool ready = [] {
        RegisterTextureBenchmarkTypes();
        ShaderPassContextInitialize();
        GfxDeviceShellHooks shell = GetGfxDeviceShellHooks();
        shell.getSelectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(shell);
        InitializeGfxDevice();
        // As an OpenGL ES 3 device: the screen-sized texture uploads unscaled.
        GetGraphicsCaps().npotTextureSupport = 2;
        // Above both sides of the 1125 x 2436 screen.
        GetGraphicsCaps().maxTextureSize = 4096;
        return true;
    }();
    (void)ready;
}

// Returns an empty texture that the caller destroys; Prepare must have run, as the type has to be
// registered.
Texture2D* NewTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    return texture;
}

// A screen of soft gradients with a little noise, as a photo or a UI capture holds.
Texture2D* ScreenTexture(TextureFormat format)
{
    Texture2D* texture = NewTexture();
    texture->InitTexture(kWidth, kHeight, format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    ImageReference view;
    texture->GetWriteImageReference(&view, 0, 0);
    // Any format but RGB24 is written as four bytes in R, G, B, A order, so a new caller's format
    // has to match that.
    const int channels = format == kTexFormatRGB24 ? 3 : 4;
    // The fixed seed gives the same pixels on every call, so the two JPEG benchmarks encode equal
    // images.
    std::mt19937 random(5);
    for (int y = 0; y < kHeight; ++y)
    {
        uint8_t* row = view.GetRowPtr(y);
        for (int x = 0; x < kWidth; ++x)
        {
            const int noise = int(random() % 7);
            // Red rises from 0 to 254 across the row, plus 0 to 6 of noise; the cast keeps the low
            // eight bits of the sum.
            row[x * channels + 0] = uint8_t((x * 255) / kWidth + noise);
            row[x * channels + 1] = uint8_t((y * 255) / kHeight);
            // Diagonal bands nine pixels wide: x + y = 2304 gives 256, which starts again at 0.
            row[x * channels + 2] = uint8_t(((x + y) / 9) % 256);
            if (channels == 4)
                row[x * channels + 3] = 255;
        }
    }
    return texture;
}

// Encodes the screen on first use and keeps the file for the process, so both PNG benchmarks read
// identical bytes and the encoding is never timed.
const std::vector<uint8_t>& ScreenPng()
{
    static const std::vector<uint8_t> file = [] {
        Prepare();
        Texture2D* texture = ScreenTexture(kTexFormatRGBA32);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        Texture2D_EncodeTo(*texture, bytes, kTexEncodePNG, 0);
        DestroySingleObject(texture);
        // Copied out of the temporary allocation, since the static outlives this lambda.
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    return file;
}

void BM_LoadImage_PNG(benchmark::State& state)
{
    // Comes before NewTexture because it runs Prepare.
    const std::vector<uint8_t>& file = ScreenPng();
    Texture2D* texture = NewTexture();
    for (auto _ : state)
    {
        const bool loaded = LoadMemoryBufferIntoTexture(*texture, file.data(), file.size(), kLoadImageUncompressed, false);
        benchmark::DoNotOptimize(loaded);
    }
    DestroySingleObject(texture);
    // Counts decoded RGBA bytes, not the file's: 1125 * 2436 * 4 = 10,962,000 per iteration, as in
    // the libpng benchmark.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_LoadImage_PNG)->Unit(benchmark::kMillisecond);

void BM_Libpng_SimplifiedRead(benchmark::State& state)
{
    const std::vector<uint8_t>& file = ScreenPng();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        // Started afresh each time, because a png_image serves one read.
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Set between the two calls: the begin call fills in the file's own format, and the finish
        // call converts to the one found here.
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 means tightly packed rows, which is how pixels is sized.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_Libpng_SimplifiedRead)->Unit(benchmark::kMillisecond);

void BM_EncodeToJPG_Q100(benchmark::State& state)
{
    Prepare();
    Texture2D* texture = ScreenTexture(kTexFormatRGB24);
    for (auto _ : state)
    {
        // Made inside the loop, so growing and freeing the output is timed, as it is in the direct
        // benchmark.
        dynamic_array<uint8_t> file(kMemTempAlloc);
        Texture2D_EncodeTo(*texture, file, kTexEncodeJPG, 100);
        benchmark::DoNotOptimize(file.data());
    }
    DestroySingleObject(texture);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_EncodeToJPG_Q100)->Unit(benchmark::kMillisecond);

void BM_Libjpeg_Direct(benchmark::State& state)
{
    Prepare();
    Texture2D* texture = ScreenTexture(kTexFormatRGB24);
    ImageReference view;
    // The view points into the texture's pixels, so the texture is destroyed only after the loop.
    texture->GetWriteImageReference(&view, 0, 0);
    for (auto _ : state)
    {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr error;
        // The error handler has to be set before jpeg_create_compress, which may already report
        // through it. This standard one exits the process on a fatal error.
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // With a null buffer and size 0, libjpeg allocates the output itself and grows it as
        // needed.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space and include a quality, so this goes after the
        // colour space and before jpeg_set_quality.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 100, FALSE);
        jpeg_start_compress(&cinfo, TRUE);
        // JPEG takes the top scanline first and the texture's last row is the top one: row 2435
        // becomes scanline 0, row 0 scanline 2435.
        for (int i = kHeight - 1; i >= 0; --i)
        {
            JSAMPROW row = view.GetRowPtr(i);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(buffer);
        // Destroying the compressor does not release the output buffer; it belongs to the caller.
        std::free(buffer);
    }
    DestroySingleObject(texture);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_Libjpeg_Direct)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
