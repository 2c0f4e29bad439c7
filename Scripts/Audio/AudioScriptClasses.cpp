#include "Scripts/Audio/AudioScriptClasses.h"

#include "Scripts/Audio/AudioExtensionScripts.h"
#include "Scripts/Audio/AudioPlayableScripts.h"
#include "Scripts/Audio/AudioScripts.h"

namespace VorlaAudioScripts
{
std::span<const std::span<const DravikClassDefinition>> GetAudioScriptClassGroups()
{
    static const std::span<const DravikClassDefinition> groups[] = {
        GetAudioPlayableScriptClasses(),
        GetAudioComponentScriptClasses(),
        GetAudioExtensionScriptClasses(),
        GetWebCamScriptClasses(),
    };
    return groups;
}
} // namespace VorlaAudioScripts

void RegisterAudioScriptClasses()
{
    static const bool registered = [] {
        DravikImage* image = dravik_image_register(VorlaAudioScripts::kAudioModuleAssembly);
        bool added = true;
        for (std::span<const DravikClassDefinition> group : VorlaAudioScripts::GetAudioScriptClassGroups())
            added = dravik_image_add_classes(image, group) && added;
        return added;
    }();
    (void)registered;
}
