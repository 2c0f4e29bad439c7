/*
 * Screens asset names, converts them from UTF-16 to UTF-8, and loads sprite, font, material and
 * gradient assets by path through the engine's resource loader. Each loader bumps its own counter,
 * requests one script type and turns the returned script object into the native one. The loaders
 * neither screen nor convert, so a path reaches the engine just as the caller built it.
 */
#include "Scripts/RichText/Markup/MarkupAssets.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/UTF8.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"

#include <vector>

namespace Scrivo
{
namespace
{
// These count attempts, not successes: each rises before its load starts, so a load that finds
// nothing is included.
int32_t s_SpriteLoads = 0;
int32_t s_FontLoads = 0;
int32_t s_MaterialLoads = 0;
int32_t s_GradientLoads = 0;

VorlaEngineScripts::ObjectScript* Load(const core::string& path, DravikClass* klass)
{
    return VorlaEngineScripts::ResourcesLoad(dravik_string_new(path.c_str()), dravik_class_get_type_object(klass));
}
} // namespace

bool IsSafeAssetName(std::u16string_view name)
{
    if (!name.empty() && name.front() == u'/')
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] < 32 || name[i] == u'\\')
            return false;
        // Two dots in a row are refused anywhere: "a..b" fails like "../a", while "a.b" passes. An
        // empty name skips the loop and is accepted.
        if (name[i] == u'.' && i + 1 < name.size() && name[i + 1] == u'.')
            return false;
    }
    return true;
}

core::string AssetNameToUTF8(std::u16string_view name)
{
    // UTF-8 needs at most 3 bytes per UTF-16 unit, so 4 leaves room: 3 units get 13 bytes. The
    // extra byte keeps the buffer non-empty for an empty name.
    std::vector<char> bytes(name.size() * 4 + 1);
    int length = 0;
    // A failed conversion yields an empty string, never a partly converted name.
    if (!ConvertUTF16toUTF8(reinterpret_cast<const UTF16*>(name.data()), static_cast<int>(name.size()), bytes.data(), length))
        length = 0;
    return core::string(bytes.data(), static_cast<size_t>(length));
}

SCV_SpriteAsset* LoadSpriteAssetResource(const core::string& path)
{
    ++s_SpriteLoads;
    RegisterRichTextScriptClasses();
    DravikObject* type = dravik_class_get_type_object(RichTextClass("SCV_SpriteAsset"));
    // The cast checks nothing at run time; it relies on the type passed to the load.
    auto* loaded = reinterpret_cast<SpriteAssetScript*>(VorlaEngineScripts::ResourcesLoad(dravik_string_new(path.c_str()), type));
    return SpriteAssetOf(loaded);
}

SCV_FontAsset* LoadFontAssetResource(const core::string& path)
{
    ++s_FontLoads;
    RegisterRichTextScriptClasses();
    return FontAssetOf(reinterpret_cast<FontAssetScript*>(Load(path, RichTextClass("SCV_FontAsset"))));
}

Material* LoadMaterialResource(const core::string& path)
{
    ++s_MaterialLoads;
    DravikClass* klass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Material", nullptr));
    if (klass == nullptr)
        return nullptr;
    VorlaEngineScripts::ObjectScript* loaded = Load(path, klass);
    // Null also results when the native object behind the script object is not a Material.
    return loaded != nullptr ? dynamic_pptr_cast<Material>(loaded->m_CachedPtr) : nullptr;
}

SCV_ColorGradient* LoadColorGradientResource(const core::string& path)
{
    ++s_GradientLoads;
    RegisterRichTextScriptClasses();
    return ColorGradientOf(reinterpret_cast<ColorGradientScript*>(Load(path, RichTextClass("SCV_ColorGradient"))));
}

int32_t ColorGradientResourceLoads()
{
    return s_GradientLoads;
}

int32_t SpriteAssetResourceLoads()
{
    return s_SpriteLoads;
}

int32_t FontAssetResourceLoads()
{
    return s_FontLoads;
}

int32_t MaterialResourceLoads()
{
    return s_MaterialLoads;
}
} // namespace Scrivo
