/*
 * Resolves a parameter's text from either a fixed string or a tracked field, and registers the
 * managed classes that expose this. m_PropertyType selects the source: the dynamic case goes
 * through TrackableFieldGetValue, and the rest falls back on m_Value. The tables tie managed
 * member names to struct offsets and native functions, so a change to the struct or to a
 * function's signature must be matched there.
 */
#include "Scripts/Analytics/ValueProperty.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibReflection.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"

#include <string>

namespace AnalyticsScripts
{
namespace
{
// The value type as a qualified lookup would find it: the package's own
// image first, then any.
DravikClass* ValueTypeClass(DravikString* valueType)
{
    // No name finds no type, as a failed lookup does.
    if (valueType == nullptr)
        return nullptr;
    const std::string name = dravik_string_to_utf8(valueType);
    // For a value type My.Kind the first lookup asks for My.Kind, a comma and the package
    // assembly, so a type of the package wins over one of the same name elsewhere.
    if (DravikClass* own = dravik_class_from_qualified_name((name + ", " + kAnalyticsPackageAssembly).c_str()))
        return own;
    return dravik_class_from_qualified_name(name.c_str());
}

bool HasTarget(ValuePropertyScript* self)
{
    return self->m_Target != nullptr;
}

DravikObject* GetTarget(ValuePropertyScript* self)
{
    return reinterpret_cast<DravikObject*>(self->m_Target);
}

DravikString* GetValueType(ValuePropertyScript* self)
{
    return self->m_ValueType;
}

void SetValueType(ValuePropertyScript* self, DravikString* value)
{
    self->m_ValueType = value;
}

// ---- tables ----

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// Attached to every field in the table below: the fields are private, and this attribute is what
// marks private fields for storing.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// One identifier gives both the managed field name and the native offset, so renaming a struct
// member also renames the stored field.
#define VALUE_FIELD(name, type) {#name, type, offsetof(ValuePropertyScript, name), kDravikFieldPrivate, kStored}
const DravikFieldDefinition kValueFields[] = {
    VALUE_FIELD(m_EditingCustomValue, "System.Boolean"),
    VALUE_FIELD(m_PopupIndex, "System.Int32"),
    VALUE_FIELD(m_CustomValue, "System.String"),
    VALUE_FIELD(m_FixedType, "System.Boolean"),
    VALUE_FIELD(m_EnumType, "System.String"),
    VALUE_FIELD(m_EnumTypeIsCustomizable, "System.Boolean"),
    VALUE_FIELD(m_CanDisable, "System.Boolean"),
    VALUE_FIELD(m_PropertyType, "VorlaEngine.Analytics.PropertyType"),
    VALUE_FIELD(m_ValueType, "System.String"),
    VALUE_FIELD(m_Value, "System.String"),
    VALUE_FIELD(m_Target, "VorlaEngine.Analytics.TrackableField"),
};
#undef VALUE_FIELD
// The type strings must agree with the native signatures, because managed callers bind by them and
// the thunks pass arguments on accordingly.
const DravikMethodDefinition kValueMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ValuePropertyConstruct>},
    {"get_propertyValue", "System.String", "", kAccessor, DravikInstanceThunkFor<&ValuePropertyGetPropertyValue>},
    {"get_target", "VorlaEngine.Analytics.TrackableField", "", kAccessor, DravikInstanceThunkFor<&GetTarget>},
    {"get_valueType", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetValueType>},
    {"set_valueType", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetValueType>},
    {"IsValid", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&ValuePropertyIsValid>},
};

#define TYPE_MEMBER(name, value) VORLA_ENUM_MEMBER("VorlaEngine.Analytics.PropertyType", name, value)
const DravikFieldDefinition kTypeFields[] = {
    TYPE_MEMBER("Disabled", kPropertyDisabled),
    TYPE_MEMBER("Static", kPropertyStatic),
    TYPE_MEMBER("Dynamic", kPropertyDynamic),
};
#undef TYPE_MEMBER

// The enum has no instance size or methods of its own, just its constants and System.Int32 as the
// underlying type.
const DravikClassDefinition kClasses[] = {
    {kAnalyticsNamespace, "PropertyType", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kTypeFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {kAnalyticsNamespace, "ValueProperty", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(ValuePropertyScript), kValueFields,
     kValueMethods},
};
} // namespace

// Sets three fields and leaves the rest as allocated. A new value therefore starts as static with
// an empty text, not a null one.
void ValuePropertyConstruct(ValuePropertyScript* self)
{
    self->m_EnumTypeIsCustomizable = true;
    self->m_PropertyType = kPropertyStatic;
    self->m_Value = dravik_string_empty();
}

DravikString* ValuePropertyGetPropertyValue(ValuePropertyScript* self)
{
    // Dynamic without a target does not fail here; it drops through to the fixed text below.
    if (self->m_PropertyType == kPropertyDynamic && HasTarget(self))
    {
        DravikObject* value = TrackableFieldGetValue(self->m_Target);
        // The null test comes before the text conversion, so a null value gives a null string and
        // not an empty one.
        return value == nullptr ? nullptr : Trimmed(TextForm(value));
    }
    return self->m_Value == nullptr ? nullptr : Trimmed(self->m_Value);
}

bool ValuePropertyIsValid(ValuePropertyScript* self)
{
    switch (self->m_PropertyType)
    {
        case kPropertyDynamic:
            // This evaluates the whole path, property getters included. It costs as much as
            // reading the value and can raise the same exceptions.
            return HasTarget(self) && TrackableFieldGetValue(self->m_Target) != nullptr;
        case kPropertyStatic:
            if (!IsNullOrEmpty(self->m_Value))
                return true;
            // An empty text is a legitimate value only for the string type's opposite case: with
            // System.Int32 the result is true, with System.String false. A null or unresolved type
            // name gives a null class, which differs from String and so also counts as valid.
            return ValueTypeClass(self->m_ValueType) != dravik_class_from_name(dravik_get_corlib(), "System", "String");
        // Covers kPropertyDisabled and any stored number outside the enum.
        default:
            return false;
    }
}

std::span<const DravikClassDefinition> GetValuePropertyScriptClasses()
{
    return kClasses;
}
} // namespace AnalyticsScripts
