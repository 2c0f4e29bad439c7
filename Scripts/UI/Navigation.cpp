/*
 * Registers the navigation record and its mode enumeration with the managed runtime, and holds the
 * native helpers that build, compare and replace such a record. The managed getters and setters
 * work straight on the record they are handed and report no change to anyone. Code that must know
 * whether a value really changed goes through SetStruct, which rests on NavigationEquals, the same
 * comparison that backs the managed Equals.
 */
#include "Scripts/UI/Navigation.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using VorlaEngineScripts::ObjectScript;

// Targets are matched by the engine's object equality instead of a pointer test, so two null
// targets and two references to one selectable are both settled there.
bool SameObject(SelectableScript* a, SelectableScript* b)
{
    return VorlaEngineScripts::CompareBaseObjects(reinterpret_cast<ObjectScript*>(a), reinterpret_cast<ObjectScript*>(b));
}

int32_t GetMode(NavigationScript* self) { return self->m_Mode; }
void SetMode(NavigationScript* self, int32_t value) { self->m_Mode = value; }

// The member pointer is a template argument, so one body serves the four targets and each
// instantiation still has its own address for the thunk table below.
template<SelectableScript* NavigationScript::*Field>
SelectableScript* GetTarget(NavigationScript* self)
{
    return self->*Field;
}
template<SelectableScript* NavigationScript::*Field>
void SetTarget(NavigationScript* self, SelectableScript* value)
{
    self->*Field = value;
}

bool EqualsNavigation(NavigationScript* self, NavigationScript other)
{
    return NavigationEquals(*self, other);
}

constexpr const char* kSelectable = "VorlaEngine.UI.Selectable";
constexpr const char* kMode = "VorlaEngine.UI.Navigation/Mode";
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Offsets come straight from the native struct, so managed code and the functions here read the
// same memory; a member added to NavigationScript needs its row here to be visible to managed
// code.
const DravikFieldDefinition kFields[] = {
    {"m_Mode", kMode, offsetof(NavigationScript, m_Mode), kDravikFieldPrivate, kStored},
    {"m_SelectOnUp", kSelectable, offsetof(NavigationScript, m_SelectOnUp), kDravikFieldPrivate, kStored},
    {"m_SelectOnDown", kSelectable, offsetof(NavigationScript, m_SelectOnDown), kDravikFieldPrivate, kStored},
    {"m_SelectOnLeft", kSelectable, offsetof(NavigationScript, m_SelectOnLeft), kDravikFieldPrivate, kStored},
    {"m_SelectOnRight", kSelectable, offsetof(NavigationScript, m_SelectOnRight), kDravikFieldPrivate, kStored},
};
const DravikFieldDefinition kModeFields[] = {
    VORLA_ENUM_MEMBER(kMode, "None", kNavigationNone),         VORLA_ENUM_MEMBER(kMode, "Horizontal", kNavigationHorizontal),
    VORLA_ENUM_MEMBER(kMode, "Vertical", kNavigationVertical), VORLA_ENUM_MEMBER(kMode, "Automatic", kNavigationAutomatic),
    VORLA_ENUM_MEMBER(kMode, "Explicit", kNavigationExplicit),
};
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikMethodDefinition kMethods[] = {
    {"get_mode", kMode, "", kAccessor, DravikInstanceThunkFor<&GetMode>},
    {"set_mode", "System.Void", kMode, kAccessor, DravikInstanceThunkFor<&SetMode>},
    {"get_selectOnUp", kSelectable, "", kAccessor, DravikInstanceThunkFor<&GetTarget<&NavigationScript::m_SelectOnUp>>},
    {"set_selectOnUp", "System.Void", kSelectable, kAccessor, DravikInstanceThunkFor<&SetTarget<&NavigationScript::m_SelectOnUp>>},
    {"get_selectOnDown", kSelectable, "", kAccessor, DravikInstanceThunkFor<&GetTarget<&NavigationScript::m_SelectOnDown>>},
    {"set_selectOnDown", "System.Void", kSelectable, kAccessor, DravikInstanceThunkFor<&SetTarget<&NavigationScript::m_SelectOnDown>>},
    {"get_selectOnLeft", kSelectable, "", kAccessor, DravikInstanceThunkFor<&GetTarget<&NavigationScript::m_SelectOnLeft>>},
    {"set_selectOnLeft", "System.Void", kSelectable, kAccessor, DravikInstanceThunkFor<&SetTarget<&NavigationScript::m_SelectOnLeft>>},
    {"get_selectOnRight", kSelectable, "", kAccessor, DravikInstanceThunkFor<&GetTarget<&NavigationScript::m_SelectOnRight>>},
    {"set_selectOnRight", "System.Void", kSelectable, kAccessor, DravikInstanceThunkFor<&SetTarget<&NavigationScript::m_SelectOnRight>>},
    {"get_defaultNavigation", "VorlaEngine.UI.Navigation", "", kAccessor | kDravikMethodStatic, DravikThunkFor<&DefaultNavigation>},
    {"Equals", "System.Boolean", "VorlaEngine.UI.Navigation", kDravikMethodPublic | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&EqualsNavigation>},
};
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed | kDravikClassSerializable;
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Navigation", "System.ValueType", kValue, sizeof(NavigationScript), kFields, kMethods},
    {kUINamespace, "Mode", "System.Enum", kDravikClassNestedPublic | kDravikClassSealed, 0, kModeFields, {}, {}, {}, "VorlaEngine.UI.Navigation",
     0, "System.Int32"},
};
} // namespace

NavigationScript DefaultNavigation()
{
    // Value initialisation clears the four targets, so only the mode has to be set: the default is
    // Automatic (3 = Horizontal 1 | Vertical 2) with no explicit neighbour.
    NavigationScript navigation{};
    navigation.m_Mode = kNavigationAutomatic;
    return navigation;
}

bool NavigationEquals(const NavigationScript& a, const NavigationScript& b)
{
    // The cheap mode test runs first and ends the comparison early. Targets count in every mode,
    // so two Automatic records that differ only in m_SelectOnUp are unequal.
    return a.m_Mode == b.m_Mode && SameObject(a.m_SelectOnUp, b.m_SelectOnUp) && SameObject(a.m_SelectOnDown, b.m_SelectOnDown) &&
           SameObject(a.m_SelectOnLeft, b.m_SelectOnLeft) && SameObject(a.m_SelectOnRight, b.m_SelectOnRight);
}

bool SetStruct(NavigationScript& current, const NavigationScript& value)
{
    // Returns true only when the record was replaced, so a caller can tie its refresh work to the
    // result. Setting Automatic with null targets over the same value returns false and writes
    // nothing.
    if (NavigationEquals(current, value))
        return false;
    current = value;
    return true;
}

std::span<const DravikClassDefinition> GetNavigationScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
