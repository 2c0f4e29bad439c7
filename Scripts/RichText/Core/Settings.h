#pragma once
// The settings the font and sprite searches read: warnings, the global
// fallback fonts, the default font and sprite assets. Until the settings
// asset is loaded from resources, the instance is whatever was installed.

#include "Scripts/RichText/Core/FontAsset.h"

namespace Scrivo
{
class SCV_SpriteAsset;

struct SCV_Settings
{
    bool warningsDisabled = false;
    SCV_FontAsset* defaultFontAsset = nullptr;
    SCV_SpriteAsset* defaultSpriteAsset = nullptr;
    int32_t missingGlyphCharacter = 0;
    // Null when the settings name no global fallbacks.
    dynamic_array<SCV_FontAsset*>* fallbackFontAssets = nullptr;

    // Null until one is installed.
    static SCV_Settings* instance();
    static void SetInstance(SCV_Settings* settings);
};
} // namespace Scrivo
