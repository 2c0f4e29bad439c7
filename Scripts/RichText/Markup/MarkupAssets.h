#pragma once
// Assets named by markup values: a value is appended to a resources folder,
// so only plain names inside that folder are accepted. Main thread.

#include "Runtime/Core/String.h"

#include <string_view>

class Material;

namespace Scrivo
{
class SCV_FontAsset;
class SCV_SpriteAsset;

// False for a value holding "..", a backslash, a code below 32, or starting
// with '/': it could reach outside the folder.
bool IsSafeAssetName(std::u16string_view name);

// The sprite asset at a resources path, or null.
SCV_SpriteAsset* LoadSpriteAssetResource(const core::string& path);
SCV_FontAsset* LoadFontAssetResource(const core::string& path);
Material* LoadMaterialResource(const core::string& path);
struct SCV_ColorGradient;
SCV_ColorGradient* LoadColorGradientResource(const core::string& path);
// How many loads of each kind markup has asked the resources for.
int32_t SpriteAssetResourceLoads();
int32_t FontAssetResourceLoads();
int32_t MaterialResourceLoads();
int32_t ColorGradientResourceLoads();

core::string AssetNameToUTF8(std::u16string_view name);
} // namespace Scrivo
