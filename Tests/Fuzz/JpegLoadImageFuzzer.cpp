// JPEG files loaded into a 2D texture: baseline and progressive, colour and
// grey, with restart markers; truncated files decode as far as they go.
#include "Tests/Fuzz/LoadImageFuzz.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <vector>

namespace
{
// A 19 x 13 file straight from libjpeg in the given form.
std::string WriteJpeg(int components, bool progressive, int restartRows)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    const int width = 19, height = 13;
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 60, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = restartRows;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * size_t(components));
    for (int y = 0; y < height; ++y)
    {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE(i * 11 + size_t(y) * 17);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}
struct HeaderError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// A few hundred bytes can declare a 16384 x 16384 image, which the loader
// rightly decodes (the missing data comes out grey) and copies to power-of-two
// sizes for the upload: gigabytes and minutes under the sanitizers. Inputs
// declaring more than a screen's worth of pixels (4 M) stop after the header;
// sizes past the texture limit still go to the loader, which refuses them.
bool DeclaresHugeImage(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo;
    HeaderError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<HeaderError*>(c->err)->jump, 1); };
    error.manager.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&cinfo);
    bool huge = false;
    if (setjmp(error.jump) == 0)
    {
        jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
        {
            const uint64_t width = cinfo.image_width, height = cinfo.image_height;
            huge = width <= 16384 && height <= 16384 && width * height > (uint64_t(1) << 22);
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return huge;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 0xFF && DeclaresHugeImage(data, size))
        return 0;
    loadimagefuzz::LoadOnce(data, size);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace loadimagefuzz;
    bool ok = SaveFuzzSeed(folder, "encoded-q90", EncodedPattern(kTexFormatRGB24, 17, 9, kTexEncodeJPG, 90));
    ok = SaveFuzzSeed(folder, "encoded-q5", EncodedPattern(kTexFormatRGBA32, 8, 8, kTexEncodeJPG, 5)) && ok;
    ok = SaveFuzzSeed(folder, "grey", WriteJpeg(1, false, 0)) && ok;
    ok = SaveFuzzSeed(folder, "progressive", WriteJpeg(3, true, 0)) && ok;
    ok = SaveFuzzSeed(folder, "restarts", WriteJpeg(3, false, 1)) && ok;
    const std::string whole = WriteJpeg(3, false, 0);
    ok = SaveFuzzSeed(folder, "truncated", whole.substr(0, whole.size() / 2)) && ok;
    return ok;
}
