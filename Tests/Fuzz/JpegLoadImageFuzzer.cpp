// JPEG files loaded into a 2D texture: baseline and progressive, colour and
// grey, with restart markers; truncated files decode as far as they go, and
// headers declaring more than the loader's limits are refused by the loader.
#include "Tests/Fuzz/LoadImageFuzz.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
