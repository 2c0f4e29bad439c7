// The photo capture on the OpenGL ES device the headless player draws with
// (Mesa's llvmpipe): a frame of soft gradients drawn into a screen-sized
// surface, then what a capture does through the engine: a new 1125 x 2436
// RGBA32 texture with mipmaps, ReadPixels of the whole surface, Apply, and
// EncodeToPNG. Beside it libpng's simplified write of the same pixels.
// The capture's file must decode to the pixels the anchor writes.

#include "Benchmarks/Textures/TextureBenchmarkTypes.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/Support/GLESDeviceHarness.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kWidth = 1125;
constexpr int kHeight = 2436;

// The GL device is the engine's while the capture benchmark runs; the
// device the other benchmarks made (if any) is the engine's again after.
struct DeviceInUse
{
    explicit DeviceInUse(GfxDevice& device) : m_Other(GetUncheckedGfxDevice()) { SetGfxDevice(&device); }
    ~DeviceInUse() { SetGfxDevice(m_Other); }

private:
    GfxDevice* m_Other;
};

// The device with the drawn frame as its render target, made once.
GLESDeviceHarness* CaptureDevice()
{
    static GLESDeviceHarness* const harness = []() -> GLESDeviceHarness* {
        RegisterTextureBenchmarkTypes();
        auto* made = new GLESDeviceHarness();
        made->Start(kWidth, kHeight);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        GlslGpuProgramGLES* program = made->MakeProgram(GLESDeviceHarness::ColorProgramText());
        if (program == nullptr)
            return nullptr;
        made->UseProgram(program);
        Matrix4x4f identity;
        identity.SetIdentity();
        made->Device().SetViewMatrix(identity);
        made->Device().SetProjectionMatrix(identity);
        made->Device().UpdateViewProjectionMatrix();
        made->Device().SetWorldMatrix(identity);
        GfxRasterState raster = {};
        raster.cullMode = kCullOff;
        raster.depthClip = 1;
        made->Device().SetRasterState(made->Device().CreateRasterState(raster));
        // A grid of quads whose corners' colours drift across the screen, as
        // a camera picture under a few flat panels holds.
        std::vector<GLESDeviceHarness::Vertex> vertices;
        const int columns = 12, rows = 24;
        auto corner = [&](int i, int j) {
            const float x = -1.0f + 2.0f * float(i) / columns, y = -1.0f + 2.0f * float(j) / rows;
            return GLESDeviceHarness::Vertex{x, y, 0, float(i) / columns, float(j) / rows, float((i * 7 + j * 3) % 11) / 10.0f, 1};
        };
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                for (const auto& [a, b] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
                    vertices.push_back(corner(i + a, j + b));
        for (const float top : {0.9f, -0.6f})
            for (const auto& [x, y] : {std::pair{-0.8f, top - 0.2f}, {0.8f, top - 0.2f}, {0.8f, top}, {-0.8f, top - 0.2f}, {0.8f, top}, {-0.8f, top}})
                vertices.push_back({x, y, 0, 0.25f, 0.25f, 0.3f, 1});
        made->Clear(0, 0, 0, 1);
        made->DrawTriangles(vertices, *program);
        return made;
    }();
    return harness;
}

// The drawn frame, bottom row first as GL reads it.
const std::vector<uint8_t>& FramePixels()
{
    static const std::vector<uint8_t> pixels = CaptureDevice() != nullptr ? CaptureDevice()->ReadPixels() : std::vector<uint8_t>();
    return pixels;
}

// The capture's steps as the camera screens run them.
void Capture(dynamic_array<uint8_t>& file)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(kWidth, kHeight, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1, 0, kTexDim2D);
    texture->SetStoredColorSpace(kTexColorSpaceSRGB);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->ReadPixels(0, 0, 0, kWidth, kHeight, 0, 0, GetGfxDevice().GetInvertProjectionMatrix(), false);
    texture->Apply(true, false);
    Texture2D_EncodeTo(*texture, file, kTexEncodePNG, 0);
    DestroySingleObject(texture);
}

// The file's pixels, top row first, as libpng reads them.
std::vector<uint8_t> Decoded(const void* file, size_t size)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_memory(&image, file, size))
        return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    return pixels;
}

// The most bytes libpng's write of the frame can take, so one call writes it.
size_t AnchorCapacity()
{
    png_image bounds = {};
    bounds.version = PNG_IMAGE_VERSION;
    bounds.width = kWidth;
    bounds.height = kHeight;
    bounds.format = PNG_FORMAT_RGBA;
    return PNG_IMAGE_PNG_SIZE_MAX(bounds);
}

// libpng's simplified write of the frame, top row first: the bottom-up rows
// are handed over with a negative stride.
size_t WriteAnchor(const std::vector<uint8_t>& pixels, std::vector<uint8_t>& file)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = file.size();
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), -kWidth * 4, nullptr))
        return 0;
    return size;
}

void BM_PhotoCapture_EncodeToPNG_1125x2436(benchmark::State& state)
{
    if (CaptureDevice() == nullptr || FramePixels().empty())
    {
        state.SkipWithError("no OpenGL ES device on llvmpipe");
        return;
    }
    DeviceInUse inUse(CaptureDevice()->Device());
    size_t bytes = 0;
    for (auto _ : state)
    {
        dynamic_array<uint8_t> file(kMemTempAlloc);
        Capture(file);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    dynamic_array<uint8_t> file(kMemTempAlloc);
    Capture(file);
    std::vector<uint8_t> anchorFile(AnchorCapacity());
    const size_t anchorSize = WriteAnchor(FramePixels(), anchorFile);
    if (anchorSize == 0 || Decoded(file.data(), file.size()) != Decoded(anchorFile.data(), anchorSize))
        state.SkipWithError("the capture's file does not decode to the frame's pixels");
    state.counters["file_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PhotoCapture_EncodeToPNG_1125x2436)->Unit(benchmark::kMillisecond);

void BM_Libpng_WriteToMemory_1125x2436(benchmark::State& state)
{
    const std::vector<uint8_t>& pixels = FramePixels();
    if (pixels.empty())
    {
        state.SkipWithError("no OpenGL ES device on llvmpipe");
        return;
    }
    std::vector<uint8_t> file(AnchorCapacity());
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = WriteAnchor(pixels, file);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_Libpng_WriteToMemory_1125x2436)->Unit(benchmark::kMillisecond);
} // namespace
