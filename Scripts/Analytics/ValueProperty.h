#pragma once
// A parameter or comparison value of the analytics package: a fixed text, or
// a value read through a tracked field. Stored with the scene; main thread.

#include "Scripts/Analytics/TrackableField.h"

namespace AnalyticsScripts
{
// VorlaEngine.Analytics.PropertyType
enum PropertyType : int32_t
{
    kPropertyDisabled = 0,
    kPropertyStatic = 1,
    kPropertyDynamic = 2,
};

// The first seven fields serve the editor only.
struct ValuePropertyScript
{
    DravikObject header;
    bool m_EditingCustomValue;
    int32_t m_PopupIndex;
    DravikString* m_CustomValue;
    bool m_FixedType;
    DravikString* m_EnumType;
    bool m_EnumTypeIsCustomizable;
    bool m_CanDisable;
    int32_t m_PropertyType;
    DravikString* m_ValueType;   // the value's full type name
    DravikString* m_Value;       // the fixed text
    TrackableFieldScript* m_Target;
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.ValueProperty";
};
static_assert(offsetof(ValuePropertyScript, m_EditingCustomValue) == 16);
static_assert(offsetof(ValuePropertyScript, m_PopupIndex) == 20);
static_assert(offsetof(ValuePropertyScript, m_CustomValue) == 24);
static_assert(offsetof(ValuePropertyScript, m_FixedType) == 32);
static_assert(offsetof(ValuePropertyScript, m_EnumType) == 40);
static_assert(offsetof(ValuePropertyScript, m_EnumTypeIsCustomizable) == 48);
static_assert(offsetof(ValuePropertyScript, m_CanDisable) == 49);
static_assert(offsetof(ValuePropertyScript, m_PropertyType) == 52);
static_assert(offsetof(ValuePropertyScript, m_ValueType) == 56);
static_assert(offsetof(ValuePropertyScript, m_Value) == 64);
static_assert(offsetof(ValuePropertyScript, m_Target) == 72);

void ValuePropertyConstruct(ValuePropertyScript* self);
// Dynamic with a target: the target's value as trimmed text (null for a null
// value); otherwise the trimmed fixed text, or null. May raise what
// TrackableFieldGetValue raises.
DravikString* ValuePropertyGetPropertyValue(ValuePropertyScript* self);
// Dynamic: a target whose value is not null. Static: a fixed text that is not
// empty, or an empty one whose value type is not the text type.
bool ValuePropertyIsValid(ValuePropertyScript* self);
} // namespace AnalyticsScripts
