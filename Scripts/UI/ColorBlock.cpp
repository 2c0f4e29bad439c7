/*
 * Gives the colour block its value behaviour and describes it to the script runtime. Small native
 * functions read, write, compare and hash a block in place, and the tables bind them by name to
 * script properties, operators and overrides through thunks. ColorBlockEquals is the one
 * definition of equality: both Equals forms, the two operators and SetStruct go through it.
 * Offsets and size in the tables come straight from the native struct, so scripts and native code
 * read the same memory.
 */
#include "Scripts/UI/ColorBlock.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <cstring>

namespace UIScripts
{
namespace
{
using VorlaEngineScripts::ColorScript;

ColorScript FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return VorlaEngineScripts::Color32ToColor({r, g, b, a});
}

bool ColorsEqual(const ColorScript& a, const ColorScript& b)
{
    return VorlaEngineScripts::Vector4Equality({a.r, a.g, a.b, a.a}, {b.r, b.g, b.b, b.a});
}

// The field is a template argument, so every property gets a function of its own that a thunk can
// name at compile time. Here self is the block's data, not a boxed object, since the field is read
// from its start.
template<ColorScript ColorBlockScript::*Field>
ColorScript GetColor(ColorBlockScript* self)
{
    return self->*Field;
}
// Writes straight into the caller's block, with no comparison and no clamping; change detection is
// left to SetStruct.
template<ColorScript ColorBlockScript::*Field>
void SetColorField(ColorBlockScript* self, ColorScript value)
{
    self->*Field = value;
}
template<float ColorBlockScript::*Field>
float GetFloat(ColorBlockScript* self)
{
    return self->*Field;
}
template<float ColorBlockScript::*Field>
void SetFloat(ColorBlockScript* self, float value)
{
    self->*Field = value;
}

bool EqualsBlock(ColorBlockScript* self, ColorBlockScript other)
{
    return ColorBlockEquals(*self, other);
}

// Null and a box of another class give false. The class is compared first because the unboxed
// pointer is cast without a check; the script type is sealed, so an exact match loses no subclass.
bool EqualsObject(ColorBlockScript* self, DravikObject* other)
{
    if (other == nullptr || dravik_object_get_class(other) != VorlaEngineScripts::ScriptClassOf<ColorBlockScript>())
        return false;
    return ColorBlockEquals(*self, *static_cast<ColorBlockScript*>(dravik_object_unbox(other)));
}

bool OpEquality(ColorBlockScript a, ColorBlockScript b) { return ColorBlockEquals(a, b); }
bool OpInequality(ColorBlockScript a, ColorBlockScript b) { return !ColorBlockEquals(a, b); }

// Folds the six fields in order with factor 31, so each position has its own weight: the normal
// colour's hash ends up multiplied by 31 five times, the disabled colour's twice and the fade
// time's not at all.
int32_t Hash(ColorBlockScript* self)
{
    int32_t hash = 0;
    for (const ColorScript* c : {&self->m_NormalColor, &self->m_HighlightedColor, &self->m_PressedColor, &self->m_DisabledColor})
        hash = hash * 31 + VorlaEngineScripts::Vector4Hash({c->r, c->g, c->b, c->a});
    return (hash * 31 + VorlaEngineScripts::FloatHash(self->m_ColorMultiplier)) * 31 + VorlaEngineScripts::FloatHash(self->m_FadeDuration);
}

constexpr const char* kColor = "VorlaEngine.Color";
constexpr const char* kBlock = "VorlaEngine.UI.ColorBlock";
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikFieldDefinition kFields[] = {
    {"m_NormalColor", kColor, offsetof(ColorBlockScript, m_NormalColor), kDravikFieldPrivate, kStored},
    {"m_HighlightedColor", kColor, offsetof(ColorBlockScript, m_HighlightedColor), kDravikFieldPrivate, kStored},
    {"m_PressedColor", kColor, offsetof(ColorBlockScript, m_PressedColor), kDravikFieldPrivate, kStored},
    {"m_DisabledColor", kColor, offsetof(ColorBlockScript, m_DisabledColor), kDravikFieldPrivate, kStored},
    {"m_ColorMultiplier", "System.Single", offsetof(ColorBlockScript, m_ColorMultiplier), kDravikFieldPrivate, kStored},
    {"m_FadeDuration", "System.Single", offsetof(ColorBlockScript, m_FadeDuration), kDravikFieldPrivate, kStored},
};
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName;
// Equals is bound twice: the object form is virtual and overrides the inherited one, while the
// typed form takes a block and needs no unboxing.
const DravikMethodDefinition kMethods[] = {
    {"get_normalColor", kColor, "", kAccessor, DravikInstanceThunkFor<&GetColor<&ColorBlockScript::m_NormalColor>>},
    {"set_normalColor", "System.Void", kColor, kAccessor, DravikInstanceThunkFor<&SetColorField<&ColorBlockScript::m_NormalColor>>},
    {"get_highlightedColor", kColor, "", kAccessor, DravikInstanceThunkFor<&GetColor<&ColorBlockScript::m_HighlightedColor>>},
    {"set_highlightedColor", "System.Void", kColor, kAccessor, DravikInstanceThunkFor<&SetColorField<&ColorBlockScript::m_HighlightedColor>>},
    {"get_pressedColor", kColor, "", kAccessor, DravikInstanceThunkFor<&GetColor<&ColorBlockScript::m_PressedColor>>},
    {"set_pressedColor", "System.Void", kColor, kAccessor, DravikInstanceThunkFor<&SetColorField<&ColorBlockScript::m_PressedColor>>},
    {"get_disabledColor", kColor, "", kAccessor, DravikInstanceThunkFor<&GetColor<&ColorBlockScript::m_DisabledColor>>},
    {"set_disabledColor", "System.Void", kColor, kAccessor, DravikInstanceThunkFor<&SetColorField<&ColorBlockScript::m_DisabledColor>>},
    {"get_colorMultiplier", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetFloat<&ColorBlockScript::m_ColorMultiplier>>},
    {"set_colorMultiplier", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetFloat<&ColorBlockScript::m_ColorMultiplier>>},
    {"get_fadeDuration", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetFloat<&ColorBlockScript::m_FadeDuration>>},
    {"set_fadeDuration", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetFloat<&ColorBlockScript::m_FadeDuration>>},
    {"get_defaultColorBlock", kBlock, "", kStatic, DravikThunkFor<&DefaultColorBlock>},
    {"Equals", "System.Boolean", "System.Object", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&EqualsObject>},
    {"Equals", "System.Boolean", kBlock, kDravikMethodPublic | kDravikMethodHideBySig, DravikInstanceThunkFor<&EqualsBlock>},
    {"op_Equality", "System.Boolean", "VorlaEngine.UI.ColorBlock,VorlaEngine.UI.ColorBlock", kStatic, DravikThunkFor<&OpEquality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.UI.ColorBlock,VorlaEngine.UI.ColorBlock", kStatic, DravikThunkFor<&OpInequality>},
    {"GetHashCode", "System.Int32", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig, DravikInstanceThunkFor<&Hash>},
};
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed | kDravikClassSerializable;
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "ColorBlock", "System.ValueType", kValue, sizeof(ColorBlockScript), kFields, kMethods},
};
} // namespace

// Disabled uses the pressed grey of 200 with alpha 128, about half opaque, and a multiplier of 1
// leaves the tints as they are.
ColorBlockScript DefaultColorBlock()
{
    ColorBlockScript block{};
    block.m_NormalColor = FromBytes(255, 255, 255, 255);
    block.m_HighlightedColor = FromBytes(245, 245, 245, 255);
    block.m_PressedColor = FromBytes(200, 200, 200, 255);
    block.m_DisabledColor = FromBytes(200, 200, 200, 128);
    block.m_ColorMultiplier = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

// Stops at the first difference. The two floats are compared exactly, so fade times of 0.1 and
// 0.1001 differ, and a NaN in either field makes a block unequal even to itself.
bool ColorBlockEquals(const ColorBlockScript& a, const ColorBlockScript& b)
{
    return ColorsEqual(a.m_NormalColor, b.m_NormalColor) && ColorsEqual(a.m_HighlightedColor, b.m_HighlightedColor) &&
           ColorsEqual(a.m_PressedColor, b.m_PressedColor) && ColorsEqual(a.m_DisabledColor, b.m_DisabledColor) &&
           a.m_ColorMultiplier == b.m_ColorMultiplier && a.m_FadeDuration == b.m_FadeDuration;
}

// Returns true just when it has written, so a caller can limit its follow-up work to real changes:
// setting a fade time of 0.2 over 0.1 gives true, and setting it again gives false.
bool SetStruct(ColorBlockScript& current, const ColorBlockScript& value)
{
    if (ColorBlockEquals(current, value))
        return false;
    current = value;
    return true;
}

std::span<const DravikClassDefinition> GetColorBlockScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
