/*
 * Publishes a record of three sprite references to the managed runtime as a sealed value type with
 * accessors and Equals. The accessor templates are instantiated per field and listed in the tables
 * that GetSpriteStateScriptClasses returns. One comparison, SpriteStateEquals, decides both the
 * managed Equals and whether SetStruct writes anything.
 */
#include "Scripts/UI/SpriteState.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using VorlaEngineScripts::ObjectScript;

// The field is a template argument, so one body serves the three getters while each still gets a
// thunk of its own.
template<ObjectScript* SpriteStateScript::*Field>
ObjectScript* GetSprite(SpriteStateScript* self)
{
    return self->*Field;
}
template<ObjectScript* SpriteStateScript::*Field>
void SetSprite(SpriteStateScript* self, ObjectScript* value)
{
    self->*Field = value;
}

// other comes by value, matching the managed signature; self points at the record the call was
// made on.
bool EqualsState(SpriteStateScript* self, SpriteStateScript other)
{
    return SpriteStateEquals(*self, other);
}

constexpr const char* kSprite = "VorlaEngine.Sprite";
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikFieldDefinition kFields[] = {
    {"m_HighlightedSprite", kSprite, offsetof(SpriteStateScript, m_HighlightedSprite), kDravikFieldPrivate, kStored},
    {"m_PressedSprite", kSprite, offsetof(SpriteStateScript, m_PressedSprite), kDravikFieldPrivate, kStored},
    {"m_DisabledSprite", kSprite, offsetof(SpriteStateScript, m_DisabledSprite), kDravikFieldPrivate, kStored},
};
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikMethodDefinition kMethods[] = {
    {"get_highlightedSprite", kSprite, "", kAccessor, DravikInstanceThunkFor<&GetSprite<&SpriteStateScript::m_HighlightedSprite>>},
    {"set_highlightedSprite", "System.Void", kSprite, kAccessor, DravikInstanceThunkFor<&SetSprite<&SpriteStateScript::m_HighlightedSprite>>},
    {"get_pressedSprite", kSprite, "", kAccessor, DravikInstanceThunkFor<&GetSprite<&SpriteStateScript::m_PressedSprite>>},
    {"set_pressedSprite", "System.Void", kSprite, kAccessor, DravikInstanceThunkFor<&SetSprite<&SpriteStateScript::m_PressedSprite>>},
    {"get_disabledSprite", kSprite, "", kAccessor, DravikInstanceThunkFor<&GetSprite<&SpriteStateScript::m_DisabledSprite>>},
    {"set_disabledSprite", "System.Void", kSprite, kAccessor, DravikInstanceThunkFor<&SetSprite<&SpriteStateScript::m_DisabledSprite>>},
    {"Equals", "System.Boolean", "VorlaEngine.UI.SpriteState", kDravikMethodPublic | kDravikMethodHideBySig, DravikInstanceThunkFor<&EqualsState>},
};
// Sequential layout together with sizeof keeps the managed struct the same shape as
// SpriteStateScript, whose offsets kFields lists.
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed | kDravikClassSerializable;
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "SpriteState", "System.ValueType", kValue, sizeof(SpriteStateScript), kFields, kMethods},
};
} // namespace

bool SpriteStateEquals(const SpriteStateScript& a, const SpriteStateScript& b)
{
    using VorlaEngineScripts::CompareBaseObjects;
    return CompareBaseObjects(a.m_HighlightedSprite, b.m_HighlightedSprite) && CompareBaseObjects(a.m_PressedSprite, b.m_PressedSprite) &&
           CompareBaseObjects(a.m_DisabledSprite, b.m_DisabledSprite);
}

// Returns true only when current was written, so a setter can skip its follow-up work otherwise. A
// destroyed sprite equals null, so null assigned over one returns false and the old pointer stays.
bool SetStruct(SpriteStateScript& current, const SpriteStateScript& value)
{
    if (SpriteStateEquals(current, value))
        return false;
    current = value;
    return true;
}

std::span<const DravikClassDefinition> GetSpriteStateScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
