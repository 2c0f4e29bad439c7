#pragma once
// The texts and tables the rich-text engine chooses for itself, in one place:
// resources paths, folder prefixes, the version, warning texts and the
// Latin-1 case tables. The data builder writes the assets under these paths.

#include <array>
#include <cstdint>

namespace Scrivo
{
// Resources paths (no extension) of the assets loaded by path.
extern const char* const kSettingsResourcePath;          // "Scrivo Settings"
extern const char* const kDefaultFontAssetResourcePath;  // "Fonts & Materials/DejaVuSans SDF"
extern const char* const kDefaultSpriteAssetResourcePath;
extern const char* const kDefaultStyleSheetResourcePath;
// Folder prefixes the markup parser puts before a tag's asset name.
extern const char* const kFontAssetFolder;
extern const char* const kSpriteAssetFolder;
extern const char* const kColorGradientFolder;
extern const char* const kVersion;

// Duplicate kerning pair: text 0, first code, text 1, second code, text 2.
extern const char* const kDuplicateKerningWarning[3];
// A character found in no font asset: text 0, code, text 1.
extern const char* const kMissingCharacterWarning[2];
// Ellipsis overflow with a font that has no U+2026: text 0, the font asset's name, text 1.
extern const char* const kNoEllipsisGlyphWarning[2];

// The material manager's texts: a base material without a stencil ID
// property (text 0, name, text 1); releasing by base material: a copy kept
// (text 0, copy's name, text 1, uses left), destroyed (text 0, name, text 1,
// instance ID), none held (text 0, base's name, text 1); nothing to clear.
extern const char* const kNoStencilPropertyWarning[2];
extern const char* const kStencilCopyKeptLog[2];
extern const char* const kStencilCopyDestroyedLog[2];
extern const char* const kNoStencilCopyOfLog[2];
extern const char* const kNoStencilCopiesLog;

// Measuring a text without a usable font asset: text 0, the component's
// instance ID, text 1. Decorating with a font asset that has no underline
// character.
extern const char* const kNoFontAssetWarning[2];
extern const char* const kNoUnderlineGlyphWarning;
// Both texture mappings set to match the aspect: the vertical one has nothing to follow.
extern const char* const kBothMappingsMatchAspectError;

// A canvas text without a font asset after waking: text 0, the object's
// name, text 1. The canvas scheduler's mesh-renderer pass, which has nothing to do.
extern const char* const kTextWithoutFontWarning[2];
extern const char* const kMeshRendererUpdateLog;
// A canvas text whose font asset has no material: text 0, the font asset's
// name, text 1, the object's name, text 2.
extern const char* const kFontWithoutMaterialWarning[3];
// The canvas sub-object's name: prefix, the material's name, suffix; the
// line it logs when asked to build geometry it never builds.
extern const char* const kSubMeshUIPrefix;
extern const char* const kSubMeshSuffix;
extern const char* const kSubMeshUIGeometryLog;
// The world sub-object's name prefix (the suffix is shared); the line the
// world text logs, followed by the entry's index, for each sub-object it
// clears.
extern const char* const kSubMeshPrefix;
extern const char* const kSubMeshDestroyedLog;
// The suffix of a text's own copy of its material.
extern const char* const kMaterialInstanceSuffix;
// The text container's waking warning: text 0, the object's name, text 1.
extern const char* const kTextContainerAwakeWarning[2];

// 256-entry case tables: entry c is the case-mapped form of code c. Latin-1
// letters map within Latin-1 (ÿ keeps its case, whose upper form lies outside).
constexpr int kCaseTableLength = 256;
const std::array<char16_t, kCaseTableLength>& LowerCaseTable();
const std::array<char16_t, kCaseTableLength>& UpperCaseTable();
} // namespace Scrivo
