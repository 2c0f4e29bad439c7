/*
 * Adds four class tables to two script images and offers three text helpers that run the class
 * library's own String and Object methods on managed objects. Registration happens once, behind a
 * function-local static, and the helpers look their methods up on first use and keep them.
 */
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

void RegisterAnalyticsPackageScriptClasses()
{
    // The initializer runs on the first call only, so a failed registration is not tried again.
    static const bool registered = [] {
        using namespace AnalyticsScripts;
        DravikImage* package = dravik_image_register(kAnalyticsPackageAssembly);
        const bool fields = dravik_image_add_classes(package, GetTrackableFieldScriptClasses());
        const bool values = dravik_image_add_classes(package, GetValuePropertyScriptClasses());
        const bool payloads = dravik_image_add_classes(package, GetStandardEventPayloadScriptClasses());
        const bool events = dravik_image_add_classes(dravik_image_register(kStandardEventsAssembly), GetAnalyticsEventScriptClasses());
        // All four adds have run by this point, so a failing table does not keep the others out.
        return fields && values && payloads && events;
    }();
    (void)registered;
}

namespace AnalyticsScripts
{
namespace
{
DravikMethod* CorlibMethod(const char* name, const char* method)
{
    // The 0 asks for the overload without parameters.
    return dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", name), method, 0);
}
} // namespace

bool IsNullOrEmpty(const DravikString* text)
{
    return text == nullptr || dravik_string_length(text) == 0;
}

DravikString* Trimmed(DravikString* text)
{
    static DravikMethod* const trim = CorlibMethod("String", "Trim");
    dravik_raise_if_null(text);
    return reinterpret_cast<DravikString*>(dravik_runtime_invoke(trim, text, nullptr, nullptr));
}

DravikString* TextForm(DravikObject* value)
{
    static DravikMethod* const toString = CorlibMethod("Object", "ToString");
    if (value == nullptr)
        return nullptr;
    return reinterpret_cast<DravikString*>(dravik_runtime_invoke_virtual(toString, value, nullptr, nullptr));
}
} // namespace AnalyticsScripts
