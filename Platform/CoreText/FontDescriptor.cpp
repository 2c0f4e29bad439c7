/*
 * Turns a family name and trait bits into a fontconfig pattern, lets fontconfig pick the closest
 * installed font and reads the result back into a descriptor. Because fontconfig offers a
 * substitute when the family is absent, the mandatory family is checked after the match. One
 * process-wide lock covers the whole match, from initialisation to the last read.
 */
#include "Platform/CoreText/FontDescriptor.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <strings.h>

namespace coretext
{
namespace
{
    std::mutex g_Mutex;

    std::string PatternString(FcPattern* pattern, const char* object)
    {
        // The string belongs to the pattern, so it is copied out before the caller destroys the
        // pattern. A missing property gives an empty string.
        FcChar8* value = nullptr;
        if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
            return std::string();
        return std::string(reinterpret_cast<const char*>(value));
    }

    // The one of the font's family names (fonts may list several) that is
    // the one asked for, as the font spells it; empty when none is.
    std::string MatchedFamily(FcPattern* pattern, const std::string& family)
    {
        FcChar8* value = nullptr;
        // Ends when the index passes the last family. Case is ignored: "dejavu sans" finds and
        // returns "DejaVu Sans".
        for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        {
            if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0)
                return std::string(reinterpret_cast<const char*>(value));
        }
        return std::string();
    }
}

std::unique_ptr<FontDescriptor> CreateDescriptorWithAttributes(const std::string& familyName, uint32_t symbolicTraits)
{
    std::unique_ptr<FontDescriptor> descriptor(new FontDescriptor());
    descriptor->familyName = familyName;
    // Set even for traits of 0, which then ask for regular, upright type instead of leaving the
    // style open.
    descriptor->hasTraits = true;
    descriptor->symbolicTraits = symbolicTraits;
    return descriptor;
}

std::unique_ptr<FontDescriptor> CreateMatchingFontDescriptor(const FontDescriptor& request, uint32_t mandatory)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!FcInit())
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.familyName.c_str()));
    if (request.hasTraits)
    {
        FcPatternAddInteger(pattern, FC_WEIGHT,
            (request.symbolicTraits & kFontBoldTrait) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT,
            (request.symbolicTraits & kFontItalicTrait) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    }
    // FcFontMatch needs both substitutions done first: configured aliases and rules, then defaults
    // for what is still unset, such as the weight of a request without traits.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The match is a pattern of its own, so the request can go now; the exits below destroy the
    // match.
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return nullptr;
    std::string family = MatchedFamily(match, request.familyName);
    if ((mandatory & kMandatoryFamilyName) != 0 && family.empty())
    {
        FcPatternDestroy(match);
        return nullptr;
    }

    std::unique_ptr<FontDescriptor> found(new FontDescriptor());
    found->fontName = PatternString(match, FC_FULLNAME);
    if (found->fontName.empty())
        found->fontName = PatternString(match, FC_POSTSCRIPT_NAME);
    // A substitute names its own first family.
    found->familyName = !family.empty() ? family : PatternString(match, FC_FAMILY);
    found->styleName = PatternString(match, FC_STYLE);
    found->filePath = PatternString(match, FC_FILE);
    // These values stand when the font does not state its weight or slant.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    found->hasTraits = true;
    // Weights above bold, such as black, count as bold while demibold does not; oblique counts as
    // italic.
    found->symbolicTraits = (weight >= FC_WEIGHT_BOLD ? kFontBoldTrait : 0u) | (slant != FC_SLANT_ROMAN ? kFontItalicTrait : 0u);
    FcPatternDestroy(match);
    return found;
}
} // namespace coretext
