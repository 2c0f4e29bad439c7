// The launch image's PNG header: the bytes stored as a bundle's launch image
// file and read as the splash screen reads it; a found image has a size the
// PNG rules allow and gives its view that frame.
#include "Platform/UIKit/UIImage.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char kName[] = "LaunchImage.png";
    if (!SaveFuzzSeed(FuzzScratchFolder(), kName, data, size))
        std::abort();
    std::shared_ptr<uikit::UIImage> image = uikit::UIImage::imageWithContentsOfFile(FuzzScratchFolder() + "/" + kName);
    if (image == nullptr)
        return 0;
    const uikit::CGSize side = image->size();
    if (side.width < 1 || side.height < 1 || side.width > 2147483647.0 || side.height > 2147483647.0)
        std::abort();
    uikit::UIImageView view(image);
    if (!(view.frame().size == side))
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    auto head = [](uint32_t width, uint32_t height, const std::string& after) {
        std::string bytes = FuzzBytes("\x89PNG\r\n\x1a\n");
        for (uint32_t v : {13u, 0x49484452u, width, height})
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<char>((v >> shift) & 0xff));
        }
        return bytes + after;
    };
    // A whole header chunk (depth, colour type, methods, CRC) and the image end.
    const std::string rest = FuzzBytes("\x08\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00IEND\xae\x42\x60\x82");
    return SaveFuzzSeed(folder, "seed-phone", head(1125, 2436, rest)) && SaveFuzzSeed(folder, "seed-bare", head(10, 10, "")) &&
           SaveFuzzSeed(folder, "seed-zero", head(0, 812, rest));
}
