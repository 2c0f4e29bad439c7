/*
 * Compares first and writes only on a difference, by colour channel or through the managed Equals;
 * of these setters only the colour one is registered for managed callers.
 */
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using VorlaEngineScripts::ColorScript;

bool SetColorManaged(ColorScript& current, ColorScript value)
{
    return SetColor(current, value);
}

const DravikMethodDefinition kMethods[] = {
    {"SetColor", "System.Boolean", "VorlaEngine.Color&,VorlaEngine.Color", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&SetColorManaged>},
};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "SetPropertyUtility", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {},
     kMethods},
};
} // namespace

bool SetColor(ColorScript& current, ColorScript value)
{
    // A NaN channel equals nothing, not even itself, so such a colour is stored and reported as
    // changed on every call.
    if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
        return false;
    current = value;
    return true;
}

bool SetClassObject(DravikObject*& current, DravikObject* value)
{
    if (current == nullptr && value == nullptr)
        return false;
    // Equals needs a receiver, so a null stored value skips the call and the new object is simply
    // stored. The call is virtual, so an override in the stored object's class decides, also when
    // the new value is null.
    if (current != nullptr)
    {
        static DravikMethod* const equals =
            dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "Equals", 1);
        void* arguments[] = {value};
        if (UnboxBool(CallVirtual(equals, current, arguments)))
            return false;
    }
    current = value;
    return true;
}

std::span<const DravikClassDefinition> GetPropertySetterScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
