/*
 * Defines the fixed texts of the rich-text engine and builds its two Latin-1 case tables at
 * compile time. Message texts are kept as the pieces around their variable parts, so a caller
 * joins them in index order, and the spaces and quotes at the ends of the pieces belong to the
 * message. One generator makes both tables, and the accessors hand out references to them without
 * a copy.
 */
#include "Scripts/RichText/Core/TextConstants.h"

#include <array>

namespace Scrivo
{
// A const at namespace scope is private to its source file by default; the extern declarations in
// the included header are what let other files link to these.
const char* const kSettingsResourcePath = "Scrivo Settings";
const char* const kDefaultFontAssetResourcePath = "Fonts & Materials/DejaVuSans SDF";
const char* const kDefaultSpriteAssetResourcePath = "Sprite Assets/Default Sprite Asset";
const char* const kDefaultStyleSheetResourcePath = "Style Sheets/Default Style Sheet";
const char* const kFontAssetFolder = "Fonts & Materials/";
const char* const kSpriteAssetFolder = "Sprite Assets/";
const char* const kColorGradientFolder = "Color Gradients/";
const char* const kVersion = "1.0.0";

// Codes 65 and 86 give "Kerning Key for [65] and [86] already exists."
const char* const kDuplicateKerningWarning[3] = {"Kerning Key for [", "] and [", "] already exists."};
const char* const kMissingCharacterWarning[2] = {"The character with code ", " was not found in any font asset and was replaced by a space."};
const char* const kNoEllipsisGlyphWarning[2] = {"The font asset \"", "\" has no ellipsis character (U+2026); the cut text ends without one."};

const char* const kNoStencilPropertyWarning[2] = {"The material \"", "\" has no stencil ID property; the text is drawn with it unmasked."};
const char* const kStencilCopyKeptLog[2] = {"Stencil material \"", "\" released; uses left: "};
const char* const kStencilCopyDestroyedLog[2] = {"Stencil material \"", "\" released and destroyed; instance ID "};
const char* const kNoStencilCopyOfLog[2] = {"No stencil material was made from \"", "\"; nothing to release."};
const char* const kNoStencilCopiesLog = "No stencil materials to clear.";

const char* const kNoFontAssetWarning[2] = {"The text component with instance ID ",
                                            " has no font asset with characters; its preferred size is (0, 0)."};
const char* const kNoUnderlineGlyphWarning =
    "The font asset has no underline character; underline, strikethrough and highlight are not drawn.";
const char* const kBothMappingsMatchAspectError =
    "Horizontal and vertical texture mappings cannot both match the aspect; the vertical mapping is left as it is.";
const char* const kTextWithoutFontWarning[2] = {"The text object \"", "\" has no font asset and no default was found: it shows nothing."};
const char* const kMeshRendererUpdateLog = "The rich-text registry has no mesh-renderer objects to update.";
const char* const kFontWithoutMaterialWarning[3] = {"The font asset \"", "\" has no material; the text object \"",
                                                     "\" keeps its current material."};
const char* const kMaterialInstanceSuffix = " (Instance)";
// A material named Glow gives "SCV SubMeshUI [Glow]".
const char* const kSubMeshUIPrefix = "SCV SubMeshUI [";
const char* const kSubMeshSuffix = "]";
const char* const kSubMeshPrefix = "SCV SubMesh [";
// Ends in a space because the entry's index follows.
const char* const kSubMeshDestroyedLog = "Destroying the world text's sub-object ";
const char* const kSubMeshUIGeometryLog = "A rich-text sub-object's mesh comes from its text; it builds none.";
const char* const kTextContainerAwakeWarning[2] = {
    "The text container on \"", "\" is kept for older scenes: size the object's RectTransform and set the text's margins instead."};

namespace
{
// Latin-1: A-Z and À-Þ (but ×) fold down by 32; a-z and à-þ (but ÷) up.
constexpr bool IsUpper(int c)
{
    // 0xDF (ß) lies past the range and keeps its code: adding 32 would give 0xFF, which is ÿ.
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
constexpr bool IsLower(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

constexpr std::array<char16_t, kCaseTableLength> MakeTable(bool lower)
{
    std::array<char16_t, kCaseTableLength> table{};
    for (int c = 0; c < kCaseTableLength; ++c)
    {
        // Codes that are no letter of the other case map to themselves, so a lookup needs no test
        // first: the lower table turns 0xC9 into 0xE9 and leaves 0xE9 and 0x31 alone.
        int mapped = c;
        if (lower && IsUpper(c))
            mapped = c + 32;
        else if (!lower && IsLower(c))
            mapped = c - 32;
        table[c] = static_cast<char16_t>(mapped);
    }
    return table;
}
constexpr auto kLower = MakeTable(true);
constexpr auto kUpper = MakeTable(false);
} // namespace

// Entries are indexed directly by code, so the caller must keep the code below kCaseTableLength.
const std::array<char16_t, kCaseTableLength>& LowerCaseTable()
{
    return kLower;
}

const std::array<char16_t, kCaseTableLength>& UpperCaseTable()
{
    return kUpper;
}
} // namespace Scrivo
