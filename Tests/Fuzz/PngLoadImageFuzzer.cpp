// PNG files loaded into a 2D texture: every colour type, bit depth,
// interlacing and chunk a mutated file holds.
#include "Tests/Fuzz/LoadImageFuzz.h"

#include <png.h>

#include <vector>

namespace
{
// Hands each input to the shared image loader and builds the starting files for it. The seeds come
// from two writers: the engine's own encoder for plain RGB and RGBA, and WritePng for forms chosen
// from a table. WritePng drives libpng into a string held in memory, with Append and Flush as its
// output callbacks. libpng fixes the order there: output and header settings first, then the info,
// the rows and the end.
void Append(png_structp png, png_bytep bytes, size_t length)
{
    std::string* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(bytes), length);
}

// A string has nothing to flush, but the callback is still needed: given null, libpng falls back
// to its stdio flush, which would take the string for a FILE.
void Flush(png_structp) {}

// A 9 x 7 file straight from libpng in the given form.
std::string WritePng(int colorType, int bitDepth, bool interlaced, bool transparency)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero result, so a failed write gives an
    // empty string.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, &Append, &Flush);
    const int width = 9, height = 7;
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 4);
    png_byte alpha[1] = {0};
    png_color_16 key = {};
    // libpng uses the alpha array for palette images, making entry 0 transparent and leaving the
    // others opaque, and the key for grey or RGB, where black becomes transparent.
    if (transparency)
        png_set_tRNS(png, info, alpha, 1, &key);
    png_set_gAMA(png, info, 0.45455);
    png_write_info(png, info);
    // Rows are packed and rounded up to whole bytes: 9 pixels take 2 bytes at one bit, and 54 as
    // 16-bit RGB.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> rows(rowBytes * height);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = png_byte(colorType == PNG_COLOR_TYPE_PALETTE ? (i * 0x55) & (bitDepth == 1 ? 0x55 : 0xFF) : i * 37);
    std::vector<png_bytep> pointers(height);
    for (int y = 0; y < height; ++y)
        pointers[y] = rows.data() + rowBytes * y;
    // Takes all rows at once because Adam7 interlacing goes over the image in several passes.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loadimagefuzz::LoadOnce(data, size);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace loadimagefuzz;
    bool ok = SaveFuzzSeed(folder, "encoded-rgb", EncodedPattern(kTexFormatRGB24, 11, 5, kTexEncodePNG, 0));
    // The save stands before "&& ok", so one failure does not keep the later seeds from being
    // written.
    ok = SaveFuzzSeed(folder, "encoded-rgba", EncodedPattern(kTexFormatRGBA32, 6, 9, kTexEncodePNG, 0)) && ok;
    struct Form
    {
        const char* name;
        int colorType, bitDepth;
        bool interlaced, transparency;
    };
    const Form forms[] = {
        {"grey-4", PNG_COLOR_TYPE_GRAY, 4, false, false},
        {"grey-1-interlaced", PNG_COLOR_TYPE_GRAY, 1, true, false},
        {"grey-alpha-16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"palette-2-transparent", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"rgb-16-interlaced", PNG_COLOR_TYPE_RGB, 16, true, false},
        {"rgb-8-transparent", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"rgba-8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    };
    for (const Form& form : forms)
        ok = SaveFuzzSeed(folder, form.name, WritePng(form.colorType, form.bitDepth, form.interlaced, form.transparency)) && ok;
    return ok;
}
