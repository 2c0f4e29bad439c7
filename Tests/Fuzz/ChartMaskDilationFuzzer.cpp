// A chart mask read from an "ecm" file feeding the dilation of a meta-pass
// image: byte 0 and 1 the image's width and height (1 to 32), byte 2 the
// dilation count (bits 0-1), downsampling count (bits 2-3) and pixel kind
// (bit 4, half floats); then the image's texels (missing ones zero), then the
// mask's stream, of whatever size it claims.
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/LightmapDilation.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Support/GeoMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace
{
volatile uint32_t g_Sink;

template<class Texel, class Run>
void DilateWith(const uint8_t* data, size_t size, int w, int h, const ChartMask* mask, Run run)
{
    Image image(w, h, sizeof(Texel) == 4 ? kTexFormatRGBA32 : kTexFormatRGBAHalf);
    const size_t bytes = size_t(w) * h * sizeof(Texel);
    std::memset(image.GetImageData(), 0, bytes);
    std::memcpy(image.GetImageData(), data, std::min(size, bytes));
    Texel out[32 * 32];
    run(image, out, mask);
    uint32_t sum = 0;
    const uint8_t* outBytes = reinterpret_cast<const uint8_t*>(out);
    for (size_t i = 0; i < bytes; ++i)
        sum += outBytes[i];
    g_Sink = sum;
}

std::string Header(int w, int h, int flags)
{
    return std::string{char(w - 1), char(h - 1), char(flags)};
}

std::string EcmStream(int w, int h, uint32_t fill)
{
    geotests::Bytes bytes;
    bytes.I32(w).I32(h);
    for (int i = 0; i < w * h && i < 4096; ++i)
        bytes.U32(fill + uint32_t(i % 2));
    return std::string(bytes.Data().begin(), bytes.Data().end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        QuietFuzzLog();
        return true;
    }();
    (void)s_Started;
    if (size < 3)
        return 0;
    const int w = 1 + data[0] % 32;
    const int h = 1 + data[1] % 32;
    const int dilateCount = data[2] & 3;
    const int downsampleCount = (data[2] >> 2) & 3;
    const bool half = (data[2] & 16) != 0;
    data += 3;
    size -= 3;
    const size_t imageBytes = std::min(size, size_t(w) * h * (half ? 8 : 4));

    geotests::MemoryStream stream(std::vector<uint8_t>(data + imageBytes, data + size));
    ChartMask* mask = ChartMask::Create(0, 0);
    if (mask == nullptr)
        return 0;
    const bool loaded = mask->Load(stream);
    const ChartMask* used = loaded ? mask : nullptr;
    if (half)
        DilateWith<Geo::GeoFp16Texture::Pixel>(data, imageBytes, w, h, used, [&](const Image& image, auto* out, const ChartMask* m) {
            DilateAndDownsampleFP16(image, downsampleCount, dilateCount, out, m);
        });
    else
        DilateWith<ColorRGBA32>(data, imageBytes, w, h, used, [&](const Image& image, auto* out, const ChartMask* m) {
            DilateAndDownsample(image, downsampleCount, dilateCount, out, m);
        });
    mask->Release();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const std::string corner = std::string("\xff\x00\x00\xff", 4) + std::string(12, '\0');
    std::vector<std::string> seeds = {
        // The mask fits the image; then smaller, larger, empty and truncated.
        Header(2, 2, 1) + corner + EcmStream(2, 2, 3),
        Header(4, 4, 1 | 4) + corner + std::string(48, '\x40') + EcmStream(2, 2, 3),
        Header(2, 2, 2) + corner + EcmStream(8, 8, 0),
        Header(2, 2, 1) + corner + EcmStream(0, 5, 0),
        Header(2, 2, 1) + corner + EcmStream(2, 2, 0).substr(0, 14),
        // Half floats, a row of one and a column of one.
        Header(2, 2, 16 | 1 | 4) + std::string("\x00\x3c\x00\x00\x00\x00\x00\x3c", 8) + std::string(24, '\0') + EcmStream(2, 2, 1),
        Header(5, 1, 2) + std::string(8, '\0') + std::string("\x10\x20\x30\xff", 4) + std::string(8, '\0') + EcmStream(1, 5, 0),
        Header(1, 7, 16 | 3) + std::string(56, '\x3c') + EcmStream(7, 1, 0),
    };
    return SaveFuzzSeeds(folder, seeds);
}
