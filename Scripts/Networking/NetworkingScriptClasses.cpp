#include "Scripts/Networking/NetworkingScriptClasses.h"

#include "Scripts/Networking/VorlaWebRequestScripts.h"
#include "Scripts/Networking/WWWScripts.h"
#include "Scripts/Networking/WebRequestUtils.h"

void RegisterNetworkingScriptClasses()
{
    static const bool registered = [] {
        using namespace VorlaNetworkingScripts;
        DravikImage* module = dravik_image_register(kWebRequestModuleAssembly);
        const bool requests = dravik_image_add_classes(module, GetVorlaWebRequestScriptClasses());
        const bool utils = dravik_image_add_classes(module, GetWebRequestUtilsScriptClasses());
        const bool www = dravik_image_add_classes(dravik_image_register(kWebRequestWWWModuleAssembly), GetWWWScriptClasses());
        return requests && utils && www;
    }();
    (void)registered;
}
