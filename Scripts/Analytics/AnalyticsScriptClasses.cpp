/*
 * Adds the analytics and connect class tables to their two images on the first call; later calls
 * find the static set and do nothing, whatever the first result was.
 */
#include "Scripts/Analytics/AnalyticsScriptClasses.h"

#include "Scripts/Analytics/AnalyticsScripts.h"
#include "Scripts/Analytics/ConnectModuleScripts.h"

void RegisterAnalyticsScriptClasses()
{
    static const bool registered = [] {
        using namespace VorlaAnalyticsScripts;
        const bool analytics = dravik_image_add_classes(dravik_image_register(kVorlaAnalyticsModuleAssembly), GetAnalyticsScriptClasses());
        const bool connect = dravik_image_add_classes(dravik_image_register(kVorlaConnectModuleAssembly), GetConnectModuleScriptClasses());
        return analytics && connect;
    }();
    (void)registered;
}
