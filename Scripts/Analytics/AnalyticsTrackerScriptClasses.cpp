#include "Scripts/Analytics/AnalyticsTrackerScriptClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Analytics/AnalyticsEventTracker.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Analytics/AnalyticsTracker.h"
#include "Scripts/Analytics/EventTrigger.h"
#include "Scripts/Analytics/TrackerCalls.h"

void RegisterAnalyticsTrackerScriptClasses()
{
    static const bool registered = [] {
        using namespace AnalyticsScripts;
        // The payloads' sends name the API's result; the rules and payload
        // fields name the package's tracked values and payloads.
        RegisterAnalyticsScriptClasses();
        RegisterAnalyticsPackageScriptClasses();
        DravikImage* image = dravik_image_register(kAnalyticsPackageAssembly);
        // Enclosing classes before their nested ones.
        const std::span<const DravikClassDefinition> groups[] = {
            GetEventTriggerScriptClasses(),
            GetAnalyticsEventTrackerScriptClasses(),
            GetAnalyticsTrackerScriptClasses(),
        };
        bool ok = true;
        for (std::span<const DravikClassDefinition> group : groups)
            ok = dravik_image_add_classes(image, group) && ok;
        return ok;
    }();
    (void)registered;
}
