/*
 * Reads a value from a scene object by following a dotted path of member names through managed
 * reflection. The path is split at its dots, and each part is looked up on the object that the
 * previous part gave, first as a public property and then as a public field. An unset target or
 * path gives null, while a part that cannot be resolved raises a managed error. The constructor
 * separately records the texts of the types a field accepts.
 */
#include "Scripts/Analytics/TrackableField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibMembers.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <string>

namespace AnalyticsScripts
{
namespace
{
using VorlaEngineScripts::ObjectScript;

// Looked up once and kept, since the core library's String class does not change while the program
// runs.
DravikClass* StringClass()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_get_corlib(), "System", "String");
    return klass;
}

[[noreturn]] void RaiseNullReference()
{
    dravik_raise_exception(dravik_get_exception_null_reference("Object reference not set to an instance of an object"));
}

// The type of the object's actual class, so members are looked up on what the object is, not on
// the declared type of the member it came from.
DravikObject* TypeOf(DravikObject* object)
{
    return dravik_class_get_type_object(dravik_object_get_class(object));
}

// PropertyInfo.GetValue(object, null), its error in *exception.
DravikObject* ReadProperty(DravikObject* property, DravikObject* object, DravikObject** exception)
{
    // The overload with two parameters takes the object and the index values; null index values
    // mean a plain, non-indexed property. The call is virtual because PropertyInfo's concrete
    // class supplies the implementation.
    DravikMethod* getValue = dravik_class_get_method_from_name(dravik_object_get_class(property), "GetValue", 2);
    void* arguments[] = {object, nullptr};
    return dravik_runtime_invoke_virtual(getValue, property, arguments, exception);
}

// FieldInfo.GetValue(object); its errors reach the caller.
DravikObject* ReadField(DravikObject* field, DravikObject* object)
{
    DravikMethod* getValue = dravik_class_get_method_from_name(dravik_object_get_class(field), "GetValue", 1);
    void* arguments[] = {object};
    return dravik_runtime_invoke_virtual(getValue, field, arguments, nullptr);
}

// The member's value: the property when reading it succeeds, else the field.
DravikObject* MemberValue(DravikObject* object, DravikString* name)
{
    // Catches a path that runs through null: for "a.b", a null value of a arrives here as the
    // object when b is read.
    if (object == nullptr)
        RaiseNullReference();
    if (DravikObject* property = corlib_type_get_property_public(TypeOf(object), name))
    {
        DravikObject* exception = nullptr;
        DravikObject* value = ReadProperty(property, object, &exception);
        // A failed property read is dropped here and the field of the same name is tried. If there
        // is no such field, the caller sees a null reference error in place of the property's own.
        // A null value without an error counts as a successful read.
        if (exception == nullptr)
            return value;
    }
    DravikObject* field = corlib_type_get_field_public(TypeOf(object), name);
    if (field == nullptr)
        RaiseNullReference();
    return ReadField(field, object);
}

void ConstructBase(TrackablePropertyBaseScript*) {}

// Raises an error for a null type, so an array of valid types with a gap is refused, not stored
// with an empty place.
DravikObject* TypeText(DravikObject* type)
{
    dravik_raise_if_null(type);
    return reinterpret_cast<DravikObject*>(TextForm(type));
}

// ---- tables ----

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStoredPrivate = kDravikFieldPrivate;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// These rows describe the base part of the object; TrackableField inherits them through its parent
// name in kClasses and lists just its own fields.
const DravikFieldDefinition kBaseFields[] = {
    {"m_Target", "VorlaEngine.Object", offsetof(TrackablePropertyBaseScript, m_Target), kDravikFieldPublic},
    {"m_Path", "System.String", offsetof(TrackablePropertyBaseScript, m_Path), kDravikFieldPublic},
};
const DravikMethodDefinition kBaseMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructBase>},
};

const DravikFieldDefinition kFieldFields[] = {
    {"m_ValidTypeNames", "System.String[]", offsetof(TrackableFieldScript, m_ValidTypeNames), kStoredPrivate, kStored},
    {"m_Type", "System.String", offsetof(TrackableFieldScript, m_Type), kStoredPrivate, kStored},
    {"m_EnumType", "System.String", offsetof(TrackableFieldScript, m_EnumType), kStoredPrivate, kStored},
};
const DravikMethodDefinition kFieldMethods[] = {
    {".ctor", "System.Void", "System.Type[]", kCtor, DravikInstanceThunkFor<&TrackableFieldConstruct>},
    {"GetValue", "System.Object", "", kDravikMethodPublic, DravikInstanceThunkFor<&TrackableFieldGetValue>},
};

constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSerializable;
const DravikClassDefinition kClasses[] = {
    {kAnalyticsNamespace, "TrackablePropertyBase", nullptr, kClass, sizeof(TrackablePropertyBaseScript), kBaseFields, kBaseMethods},
    {kAnalyticsNamespace, "TrackableField", "VorlaEngine.Analytics.TrackablePropertyBase", kClass, sizeof(TrackableFieldScript),
     kFieldFields, kFieldMethods},
};
} // namespace

// With a null or empty array m_ValidTypeNames is left as it was, so no empty array is created.
// Otherwise it gets one name per type, in the same order.
void TrackableFieldConstruct(TrackableFieldScript* self, DravikArray* validTypes)
{
    if (validTypes == nullptr || dravik_array_length(validTypes) == 0)
        return;
    const uint32_t count = dravik_array_length(validTypes);
    self->m_ValidTypeNames = dravik_array_new(StringClass(), count);
    for (uint32_t i = 0; i < count; ++i)
        dravik_array_set_ref(self->m_ValidTypeNames, i, TypeText(dravik_array_get_ref(validTypes, i)));
}

DravikObject* TrackableFieldGetValue(TrackableFieldScript* self)
{
    ObjectScript* target = self->base.m_Target;
    // Goes through the engine's own object comparison, not a plain pointer test, so whatever the
    // engine treats as equal to null ends the read here.
    if (VorlaEngineScripts::CompareBaseObjects(target, nullptr))
        return nullptr;
    DravikString* path = self->base.m_Path;
    if (IsNullOrEmpty(path))
        return nullptr;
    DravikObject* current = &target->header;
    const char16_t* chars = dravik_string_chars(path);
    const int32_t length = dravik_string_length(path);
    // For "ab.cd" (length 5) the first pass reads "ab" from 0 to 2 and moves start to 3; the
    // second reads "cd" from 3 to 5 and moves start to 6, which ends the loop. Because start may
    // equal length, a path with a trailing dot yields one more, empty name.
    for (int32_t start = 0; start <= length;)
    {
        int32_t end = start;
        while (end < length && chars[end] != u'.')
            ++end;
        // The part's value becomes the object for the next part. A null from the last part is
        // returned as the result, without an error.
        current = MemberValue(current, dravik_string_new_utf16(chars + start, size_t(end - start)));
        start = end + 1;
    }
    return current;
}

std::span<const DravikClassDefinition> GetTrackableFieldScriptClasses()
{
    return kClasses;
}
} // namespace AnalyticsScripts
