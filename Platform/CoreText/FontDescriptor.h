#pragma once
// The system font catalogue: descriptors built from attributes and matched
// against the installed fonts. Matching honours the mandatory attributes
// exactly (fontconfig would otherwise offer a substitute family) and lets the
// others only guide the choice.

#include <cstdint>
#include <memory>
#include <string>

namespace coretext
{
// Symbolic trait bits.
enum : uint32_t
{
    kFontItalicTrait = 1u << 0,
    kFontBoldTrait = 1u << 1,
};

// Mandatory-attribute set for matching.
enum : uint32_t
{
    kMandatoryFamilyName = 1u << 0,
};

struct FontDescriptor
{
    std::string fontName;   // the font's full name
    std::string familyName;
    std::string styleName;
    std::string filePath;   // empty when the font has no file
    bool hasTraits = false;
    uint32_t symbolicTraits = 0;
};

// A descriptor from a family name and traits (the attribute dictionary).
std::unique_ptr<FontDescriptor> CreateDescriptorWithAttributes(const std::string& familyName, uint32_t symbolicTraits);
// The installed font that best matches; null when none satisfies every
// mandatory attribute.
std::unique_ptr<FontDescriptor> CreateMatchingFontDescriptor(const FontDescriptor& request, uint32_t mandatory);
} // namespace coretext
