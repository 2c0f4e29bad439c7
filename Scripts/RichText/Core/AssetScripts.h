#pragma once
// The rich-text assets as script classes: font assets, sprite assets, style
// sheets and settings derive from ScriptableObject, so their fields are their
// stored forms through the script serialization and a built asset loads as a
// script object. The searches and lookups run on native records, made from a
// loaded object's fields on first use and kept beside it until it is
// destroyed. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/StyleSheet.h"

#include <span>

namespace Scrivo
{
// Serializable records.
struct FaceInfoScript
{
    DravikObject header;
    DravikString* name;
    float pointSize, scale;
    int32_t characterCount;
    float lineHeight, baseline, ascender, capHeight, descender;
    int32_t centerLine;
    float firstScriptOffset, secondScriptOffset, subSize, underlineOffset;
    int32_t underlineThickness;
    float strikethroughOffset;
    int32_t strikethroughThickness;
    float tabWidth, padding, atlasWidth, atlasHeight;
};

struct TextElementScript
{
    DravikObject header;
    int32_t id;
    float x, y, width, height, xOffset, yOffset, xAdvance, scale;
};

struct SpriteScript
{
    TextElementScript element;
    DravikString* name;
    int32_t hashCode;
    int32_t unicode;
    VorlaEngineScripts::Vector2Script pivot;
    VorlaEngineScripts::ObjectScript* sprite;
};

struct GlyphValueRecordScript
{
    float xPlacement, yPlacement, xAdvance, yAdvance;
};

struct KerningPairScript
{
    DravikObject header;
    uint32_t m_FirstGlyph;
    GlyphValueRecordScript m_FirstGlyphAdjustments;
    uint32_t m_SecondGlyph;
    GlyphValueRecordScript m_SecondGlyphAdjustments;
    float xOffset;
};

struct KerningTableScript
{
    DravikObject header;
    DravikObject* kerningPairs;   // List of KerningPair
};

// How the atlas was made: carried, never read at run time.
struct FontCreationSettingScript
{
    DravikString* sourceFontFileName;
    int32_t settings[10];
    uint8_t includeFontFeatures;
};

struct FontAssetScript;
struct FontWeightsScript
{
    FontAssetScript* regularTypeface;
    FontAssetScript* italicTypeface;
};

struct StyleScript
{
    DravikObject header;
    DravikString* m_Name;
    int32_t m_HashCode;
    DravikString* m_OpeningDefinition;
    DravikString* m_ClosingDefinition;
    DravikArray* m_OpeningTagArray;
    DravikArray* m_ClosingTagArray;
};

// The assets. The trailing native pointer is no field of the class.
struct AssetScript
{
    VorlaEngineScripts::ScriptableObjectScript base;
    int32_t hashCode;
    VorlaEngineScripts::ObjectScript* material;
    int32_t materialHashCode;
};

struct FontAssetScript
{
    AssetScript asset;
    int32_t fontAssetKind;
    FaceInfoScript* m_fontInfo;
    VorlaEngineScripts::ObjectScript* atlas;
    DravikObject* m_glyphInfoList;        // List of SCV_Glyph
    KerningTableScript* m_kerningInfo;
    KerningPairScript* m_kerningPair;
    DravikObject* fallbackFontAssets;     // List of SCV_FontAsset
    FontCreationSettingScript fontCreationSettings;
    DravikArray* fontWeights;             // SCV_FontWeights[10]
    DravikArray* m_characterSet;          // int[]
    float normalStyle, normalSpacingOffset, boldStyle, boldSpacing;
    uint8_t italicStyle, tabSize, m_oldTabSize;
    SCV_FontAsset* native;
};

struct SpriteAssetScript
{
    AssetScript asset;
    VorlaEngineScripts::ObjectScript* spriteSheet;
    DravikObject* spriteInfoList;         // List of SCV_Sprite
    DravikObject* fallbackSpriteAssets;   // List of SCV_SpriteAsset
    SCV_SpriteAsset* native;
};

struct StyleSheetScript
{
    VorlaEngineScripts::ScriptableObjectScript base;
    DravikObject* m_StyleList;            // List of SCV_Style
    SCV_StyleSheet* native;
};

struct SettingsScript
{
    VorlaEngineScripts::ScriptableObjectScript base;
    uint8_t m_enableWordWrapping, m_enableKerning, m_enableExtraPadding, m_enableTintAllSprites, m_enableParseEscapeCharacters;
    int32_t m_missingGlyphCharacter;
    uint8_t m_warningsDisabled;
    FontAssetScript* m_defaultFontAsset;
    DravikString* m_defaultFontAssetPath;
    float m_defaultFontSize, m_defaultAutoSizeMinRatio, m_defaultAutoSizeMaxRatio;
    VorlaEngineScripts::Vector2Script m_defaultScrivaneTextContainerSize, m_defaultScrivaneUITextContainerSize;
    uint8_t m_autoSizeTextContainer;
    DravikObject* m_fallbackFontAssets;   // List of SCV_FontAsset
    uint8_t m_matchMaterialPreset;
    SpriteAssetScript* m_defaultSpriteAsset;
    DravikString* m_defaultSpriteAssetPath;
    DravikString* m_defaultColorGradientPresetsPath;
    uint8_t m_enableEmojiSupport;
    StyleSheetScript* m_defaultStyleSheet;
    VorlaEngineScripts::ObjectScript* m_leadingCharacters;    // TextAsset
    VorlaEngineScripts::ObjectScript* m_followingCharacters;  // TextAsset
    SCV_Settings* native;
};

std::span<const DravikClassDefinition> GetAssetScriptClasses();

// The native record of a script asset, made from its fields on first use;
// null for null. A record made once is not remade when fields change later.
SCV_FontAsset* FontAssetOf(FontAssetScript* asset);
SCV_SpriteAsset* SpriteAssetOf(SpriteAssetScript* asset);
SCV_StyleSheet* StyleSheetOf(StyleSheetScript* sheet);
SCV_Settings* SettingsOf(SettingsScript* settings);

// Drops the record of a script asset of any of the classes above, as its
// destruction does; other objects are left alone.
void DestroyAssetRecord(DravikObject* asset);

// SCV_Settings.instance: loaded from the resources once something is found;
// the native instance is then its record (the style sheet's too).
SettingsScript* SettingsInstance();
} // namespace Scrivo
