#include "Scripts/RichText/Markup/MarkupAssets.h"

#include "Runtime/Utilities/UTF8.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include <vector>

namespace Scrivo
{
namespace
{
int32_t s_SpriteLoads = 0;
} // namespace

bool IsSafeAssetName(std::u16string_view name)
{
    if (!name.empty() && name.front() == u'/')
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] < 32 || name[i] == u'\\')
            return false;
        if (name[i] == u'.' && i + 1 < name.size() && name[i + 1] == u'.')
            return false;
    }
    return true;
}

core::string AssetNameToUTF8(std::u16string_view name)
{
    std::vector<char> bytes(name.size() * 4 + 1);
    int length = 0;
    if (!ConvertUTF16toUTF8(reinterpret_cast<const UTF16*>(name.data()), static_cast<int>(name.size()), bytes.data(), length))
        length = 0;
    return core::string(bytes.data(), static_cast<size_t>(length));
}

SCV_SpriteAsset* LoadSpriteAssetResource(const core::string& path)
{
    ++s_SpriteLoads;
    RegisterRichTextScriptClasses();
    DravikObject* type = dravik_class_get_type_object(RichTextClass("SCV_SpriteAsset"));
    auto* loaded = reinterpret_cast<SpriteAssetScript*>(VorlaEngineScripts::ResourcesLoad(dravik_string_new(path.c_str()), type));
    return SpriteAssetOf(loaded);
}

int32_t SpriteAssetResourceLoads()
{
    return s_SpriteLoads;
}
} // namespace Scrivo
