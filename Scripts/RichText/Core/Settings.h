#pragma once
// The settings the font and sprite searches read: warnings, the global
// fallback fonts, the default font and sprite assets, the style sheet and
// the line-breaking tables. Until the settings asset is loaded from
// resources, the instance is whatever was installed.

#include "Scripts/RichText/Core/FontAsset.h"

#include <string>

namespace Scrivo
{
class SCV_SpriteAsset;
class SCV_StyleSheet;

// Every distinct UTF-16 unit of the leading and following texts, each mapped to itself.
struct LineBreakingTable
{
    core::hash_map<int32_t, char16_t> leadingCharacters{kMemRichText};
    core::hash_map<int32_t, char16_t> followingCharacters{kMemRichText};
};

struct SCV_Settings
{
    bool enableWordWrapping = false, enableKerning = false, enableExtraPadding = false, enableTintAllSprites = false,
         enableParseEscapeCharacters = false;
    bool warningsDisabled = false;
    SCV_FontAsset* defaultFontAsset = nullptr;
    core::string defaultFontAssetPath;
    float defaultFontSize = 0, defaultAutoSizeMinRatio = 0, defaultAutoSizeMaxRatio = 0;
    float defaultTextContainerSize[2] = {0, 0}, defaultUITextContainerSize[2] = {0, 0};
    bool autoSizeTextContainer = false, matchMaterialPreset = false, enableEmojiSupport = false;
    SCV_SpriteAsset* defaultSpriteAsset = nullptr;
    core::string defaultSpriteAssetPath, defaultColorGradientPresetsPath;
    SCV_StyleSheet* defaultStyleSheet = nullptr;
    int32_t missingGlyphCharacter = 0;
    // Null when the settings name no global fallbacks.
    dynamic_array<SCV_FontAsset*>* fallbackFontAssets = nullptr;
    // The texts of the line-breaking assets; false when the asset is missing.
    bool hasLeadingCharacters = false, hasFollowingCharacters = false;
    std::u16string leadingCharacters, followingCharacters;

    // Built on first use; a missing text asset leaves its map empty.
    const LineBreakingTable& linebreakingRules();

    // Null until one is installed.
    static SCV_Settings* instance();
    static void SetInstance(SCV_Settings* settings);

private:
    bool m_linebreakingBuilt = false;
    LineBreakingTable m_linebreakingRules;
};
} // namespace Scrivo
