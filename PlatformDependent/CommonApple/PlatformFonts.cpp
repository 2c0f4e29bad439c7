#include "PlatformDependent/CommonApple/PlatformFonts.h"

#include "Platform/CoreText/FontDescriptor.h"

namespace
{
    // The file-system form of a font's location is read into a buffer of
    // this size; longer paths come back empty.
    const size_t kFontPathBufferSize = 256;
}

FontDescription ExtractFontDescriptorData(const coretext::FontDescriptor& descriptor)
{
    FontDescription description;
    if (!descriptor.filePath.empty() && descriptor.filePath.size() < kFontPathBufferSize)
        description.path = descriptor.filePath.c_str();
    description.family = descriptor.familyName.c_str();
    description.name = descriptor.fontName.c_str();
    description.style = descriptor.styleName.c_str();
    if (descriptor.hasTraits)
    {
        description.italic = (descriptor.symbolicTraits & coretext::kFontItalicTrait) != 0;
        description.bold = (descriptor.symbolicTraits & coretext::kFontBoldTrait) != 0;
    }
    return description;
}

FontDescription PlatformResolveFontByFamilyName(const core::string& family, bool bold, bool italic)
{
    uint32_t traits = (bold ? coretext::kFontBoldTrait : 0u) | (italic ? coretext::kFontItalicTrait : 0u);
    std::unique_ptr<coretext::FontDescriptor> request = coretext::CreateDescriptorWithAttributes(family.c_str(), traits);
    if (request == nullptr)
        return FontDescription();
    std::unique_ptr<coretext::FontDescriptor> match =
        coretext::CreateMatchingFontDescriptor(*request, coretext::kMandatoryFamilyName);
    if (match == nullptr)
        return FontDescription();
    return ExtractFontDescriptorData(*match);
}
