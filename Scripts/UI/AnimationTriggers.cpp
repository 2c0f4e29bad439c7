/*
 * Defines the managed class that holds four trigger names, with its constructor, property
 * accessors and metadata tables. Managed creation through ".ctor" and native creation through
 * NewAnimationTriggers both pass through Construct, so the default names are set in one place.
 */
#include "Scripts/UI/AnimationTriggers.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
// Overwrites all four names, so it belongs to creation only; run on an object in use it would
// discard names set since.
void Construct(AnimationTriggersScript* self)
{
    self->m_NormalTrigger = dravik_string_new("Normal");
    self->m_HighlightedTrigger = dravik_string_new("Highlighted");
    self->m_PressedTrigger = dravik_string_new("Pressed");
    self->m_DisabledTrigger = dravik_string_new("Disabled");
}

// The field is a template argument, so each property gets a function of its own whose address the
// thunk template can take. GetName<&T::m_PressedTrigger>, for instance, serves get_pressedTrigger.
template<DravikString* AnimationTriggersScript::*Field>
DravikString* GetName(AnimationTriggersScript* self)
{
    return self->*Field;
}
// Stores the reference as given, null included; there is no check and no fallback to the default
// name.
template<DravikString* AnimationTriggersScript::*Field>
void SetName(AnimationTriggersScript* self, DravikString* value)
{
    self->*Field = value;
}

constexpr const char* kString = "System.String";
// The fields are private, so this attribute is what marks them for storing.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikFieldDefinition kFields[] = {
    {"m_NormalTrigger", kString, offsetof(AnimationTriggersScript, m_NormalTrigger), kDravikFieldPrivate, kStored},
    {"m_HighlightedTrigger", kString, offsetof(AnimationTriggersScript, m_HighlightedTrigger), kDravikFieldPrivate, kStored},
    {"m_PressedTrigger", kString, offsetof(AnimationTriggersScript, m_PressedTrigger), kDravikFieldPrivate, kStored},
    {"m_DisabledTrigger", kString, offsetof(AnimationTriggersScript, m_DisabledTrigger), kDravikFieldPrivate, kStored},
};
using T = AnimationTriggersScript;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&Construct>},
    {"get_normalTrigger", kString, "", kAccessor, DravikInstanceThunkFor<&GetName<&T::m_NormalTrigger>>},
    {"set_normalTrigger", "System.Void", kString, kAccessor, DravikInstanceThunkFor<&SetName<&T::m_NormalTrigger>>},
    {"get_highlightedTrigger", kString, "", kAccessor, DravikInstanceThunkFor<&GetName<&T::m_HighlightedTrigger>>},
    {"set_highlightedTrigger", "System.Void", kString, kAccessor, DravikInstanceThunkFor<&SetName<&T::m_HighlightedTrigger>>},
    {"get_pressedTrigger", kString, "", kAccessor, DravikInstanceThunkFor<&GetName<&T::m_PressedTrigger>>},
    {"set_pressedTrigger", "System.Void", kString, kAccessor, DravikInstanceThunkFor<&SetName<&T::m_PressedTrigger>>},
    {"get_disabledTrigger", kString, "", kAccessor, DravikInstanceThunkFor<&GetName<&T::m_DisabledTrigger>>},
    {"set_disabledTrigger", "System.Void", kString, kAccessor, DravikInstanceThunkFor<&SetName<&T::m_DisabledTrigger>>},
};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "AnimationTriggers", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(AnimationTriggersScript), kFields,
     kMethods},
};
} // namespace

// Allocation and construction are separate steps here; without the Construct call the object would
// lack its default names.
AnimationTriggersScript* NewAnimationTriggers()
{
    auto* triggers = reinterpret_cast<AnimationTriggersScript*>(dravik_object_new(VorlaEngineScripts::ScriptClassOf<AnimationTriggersScript>()));
    Construct(triggers);
    return triggers;
}

std::span<const DravikClassDefinition> GetAnimationTriggersScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
