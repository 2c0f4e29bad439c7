// EXR files handed to the image loader, which reads only PNG and JPEG: a
// file that is neither must leave the error image, and mutations that turn
// its first byte into a PNG or JPEG signature reach those readers with EXR
// bytes behind it.
#include "Tests/Fuzz/LoadImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loadimagefuzz::LoadOnce(data, size);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace loadimagefuzz;
    bool ok = true;
    struct Form
    {
        const char* name;
        TextureFormat format;
        int flags;
    };
    const Form forms[] = {
        {"half-zip", kTexFormatRGBAHalf, kEXRFlagsCompressZIP},
        {"float-rle", kTexFormatRGBAFloat, kEXRFlagsOutputAsFloat | kEXRFlagsCompressRLE},
        {"half-piz-asked", kTexFormatRGBAHalf, kEXRFlagsCompressPIZ},
        {"float-plain", kTexFormatRGBAFloat, kEXRFlagsOutputAsFloat},
    };
    for (const Form& form : forms)
    {
        std::string file = EncodedPattern(form.format, 5, 4, kTexEncodeEXR, form.flags);
        ok = !file.empty() && SaveFuzzSeed(folder, form.name, file) && ok;
        // The same bytes behind each signature byte the loader acts on.
        file[0] = char(0x89);
        ok = SaveFuzzSeed(folder, std::string(form.name) + "-png-byte", file) && ok;
        file[0] = char(0xFF);
        ok = SaveFuzzSeed(folder, std::string(form.name) + "-jpeg-byte", file) && ok;
    }
    return ok;
}
