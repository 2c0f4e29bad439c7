// System.Reflection.PropertyInfo and FieldInfo, and the lookups of
// System.Type that hand them out. A property is its accessor methods:
// "get_Name" without parameters, "set_Name" with one.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibMembers.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <string>
#include <strings.h>

namespace
{
// Used by the two lookups that take no flags. It lacks the non-public, ignore-case and
// flatten-hierarchy bits, so FieldMatches rejects non-public fields and static fields inherited
// from a base.
constexpr uint32_t kDefaultLookup = kDravikBindingPublic | kDravikBindingInstance | kDravikBindingStatic;

DravikClass* ReflectionClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System.Reflection", name);
}

// Native view of a managed PropertyInfo. The header comes first because the object pointer is cast
// to this struct and back. At least one of getter and setter is set, since
// corlib_type_get_property returns null instead of building an object with neither.
struct PropertyObject
{
    DravikObject header;
    DravikString* name;
    // Class of the accessor that was found, the getter if there are both. It can be a base of the
    // class that was searched.
    DravikClass* declaringClass;
    // Null when the search accepted no getter under its binding flags; PropertyCanRead reports
    // exactly that.
    const DravikMethod* getter;
    const DravikMethod* setter;
};
// The header takes 16 bytes and the managed fields start right behind it. The build stops here if
// that layout shifts.
static_assert(offsetof(PropertyObject, name) == 16);

struct FieldObject
{
    DravikObject header;
    DravikField* field;
};
static_assert(offsetof(FieldObject, field) == 16);

DravikClass* ClassOfType(DravikObject* type)
{
    dravik_raise_if_null(type);
    return dravik_type_object_get_class(type);
}

// Being noreturn, it lets callers raise in the middle of a function and carry on as if the check
// had passed.
[[noreturn]] void RaiseReflection(const char* name, const char* message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.Reflection", name, message));
}

// Runs the accessor (its override on the target), errors wrapped as reflection reports them.
DravikObject* InvokeAccessor(const DravikMethod* accessor, DravikObject* target, DravikObject** args)
{
    // A static accessor skips both target checks and the override lookup, and whatever target the
    // caller gave is replaced by null in the call.
    const bool isStatic = dravik_method_is_static(accessor);
    if (!isStatic && target == nullptr)
        RaiseReflection("TargetException", "Non-static method requires a target.");
    // An instance of a derived class passes. This has to hold before the override lookup below,
    // which searches the target's own class for the accessor.
    if (!isStatic && !dravik_object_isinst(target, dravik_method_get_class(accessor)))
        RaiseReflection("TargetException", "Object does not match target type.");
    // The accessor was found on the searched class, but the target may override it. With get_Size
    // found on Base and a Derived target that overrides it, Derived's version runs.
    const DravikMethod* method = isStatic ? accessor : dravik_object_get_virtual_method(target, const_cast<DravikMethod*>(accessor));
    // Collects what the accessor throws so that it can be wrapped below. The two target errors
    // above are raised directly and reach the caller unwrapped.
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke_converting(method, isStatic ? nullptr : target, args, &exception);
    if (exception != nullptr)
    {
        DravikObject* wrapper = dravik_exception_from_name_msg(dravik_get_corlib(), "System.Reflection", "TargetInvocationException",
                                                               "Exception has been thrown by the target of an invocation.");
        // The accessor's own exception stays reachable as the inner one; callers catch the
        // wrapper.
        dravik_exception_set_inner(wrapper, exception);
        dravik_raise_exception(wrapper);
    }
    return result;
}

// The lookup accepts getters without parameters and setters with one, so no property here takes an
// index. Null and an empty array both mean "no index"; an array of one or more elements raises.
void CheckNoIndex(DravikArray* index)
{
    if (index != nullptr && index->length != 0)
        RaiseReflection("TargetParameterCountException", "Number of parameters specified does not match the expected number.");
}

DravikString* PropertyName(PropertyObject* self)
{
    return self->name;
}
DravikObject* PropertyType(PropertyObject* self)
{
    // Without a getter the setter must exist, and its single parameter has the property's type:
    // for a lone set_Size(int) the answer is Int32.
    DravikType* type = self->getter ? dravik_method_get_return_type(self->getter) : dravik_method_get_param_type(self->setter, 0);
    return dravik_class_get_type_object(dravik_type_get_class(type));
}
DravikObject* PropertyDeclaringType(PropertyObject* self)
{
    return dravik_class_get_type_object(self->declaringClass);
}
bool PropertyCanRead(PropertyObject* self)
{
    return self->getter != nullptr;
}
bool PropertyCanWrite(PropertyObject* self)
{
    return self->setter != nullptr;
}
DravikObject* PropertyGetMethod(PropertyObject* self)
{
    // Null for a property without a getter. The cast is needed because the stored pointer is const
    // and the runtime call takes a plain one.
    return self->getter ? dravik_method_get_object(const_cast<DravikMethod*>(self->getter)) : nullptr;
}
DravikObject* PropertyGetValueIndex(PropertyObject* self, DravikObject* target, DravikArray* index)
{
    // Checks run from the property outwards: missing getter, then index, then target inside
    // InvokeAccessor. A call that is wrong in several ways reports the first of these.
    if (self->getter == nullptr)
        dravik_raise_exception(dravik_get_exception_argument("", "Property get method not found."));
    CheckNoIndex(index);
    return InvokeAccessor(self->getter, target, nullptr);
}
DravikObject* PropertyGetValue(PropertyObject* self, DravikObject* target)
{
    return PropertyGetValueIndex(self, target, nullptr);
}
void PropertySetValueIndex(PropertyObject* self, DravikObject* target, DravikObject* value, DravikArray* index)
{
    if (self->setter == nullptr)
        dravik_raise_exception(dravik_get_exception_argument("", "Property set method not found."));
    CheckNoIndex(index);
    // The setter has exactly one parameter, as the lookup made sure, so one element is enough. The
    // value is passed on as an object, and the converting invoke deals with its type.
    DravikObject* args[] = {value};
    InvokeAccessor(self->setter, target, args);
}
void PropertySetValue(PropertyObject* self, DravikObject* target, DravikObject* value)
{
    PropertySetValueIndex(self, target, value, nullptr);
}
DravikString* PropertyToString(PropertyObject* self)
{
    // Gives the type's name, a space and the property's name. The joined string is a temporary
    // that lives until the call returns, so its c_str() stays valid for the copy.
    return dravik_string_new((dravik_type_get_name(dravik_class_get_type(dravik_type_object_get_class(PropertyType(self)))) + " " +
                              dravik_string_to_utf8(self->name))
                                 .c_str());
}

// Makes a new managed string on each call, unlike PropertyName, which hands out the one stored in
// its object.
DravikString* FieldName(FieldObject* self)
{
    return dravik_string_new(dravik_field_get_name(self->field));
}
DravikObject* FieldType(FieldObject* self)
{
    return dravik_class_get_type_object(dravik_type_get_class(dravik_field_get_type(self->field)));
}
DravikObject* FieldDeclaringType(FieldObject* self)
{
    return dravik_class_get_type_object(dravik_field_get_parent(self->field));
}
bool FieldIsStatic(FieldObject* self)
{
    return (dravik_field_get_flags(self->field) & kDravikFieldStatic) != 0;
}
bool FieldIsPublic(FieldObject* self)
{
    // The access level is a value inside the mask, not a bit of its own like the static flag, so
    // the whole masked value has to be compared.
    return (dravik_field_get_flags(self->field) & kDravikFieldAccessMask) == kDravikFieldPublic;
}
bool FieldIsLiteral(FieldObject* self)
{
    return (dravik_field_get_flags(self->field) & kDravikFieldLiteral) != 0;
}

// Guards the instance paths of FieldGetValue and FieldSetValue. Both go on to use the field's
// offset within the target, which means something only in an object of the declaring class or one
// derived from it.
void CheckFieldTarget(DravikField* field, DravikObject* target)
{
    if (target == nullptr)
        RaiseReflection("TargetException", "Non-static field requires a target.");
    if (!dravik_object_isinst(target, dravik_field_get_parent(field)))
        dravik_raise_exception(dravik_get_exception_argument(
            "obj", (std::string("Field ") + dravik_field_get_name(field) + " defined on type " + dravik_class_get_full_name(dravik_field_get_parent(field)) +
                    " is not a field on the target object which is of type " + dravik_class_get_full_name(dravik_object_get_class(target)) + ".")
                       .c_str()));
}

// The slot's bytes as the field's type: references as they are, values boxed.
DravikObject* Boxed(DravikType* type, const void* slot)
{
    DravikClass* klass = dravik_type_get_class(type);
    // For a reference type the slot holds the object pointer itself, so a null field comes back as
    // null. A value type has no object yet and needs a box.
    if (dravik_type_is_reference(type))
        return *static_cast<DravikObject* const*>(slot);
    return dravik_value_box(klass, slot);
}

// Three sources for the value: the field's own literal, the static data of the declaring class, or
// the target object. The target is looked at only in the last case, so static fields accept null.
DravikObject* FieldGetValue(FieldObject* self, DravikObject* target)
{
    DravikField* field = self->field;
    DravikType* type = dravik_field_get_type(field);
    if (dravik_field_get_flags(field) & kDravikFieldStatic)
    {
        if (dravik_field_get_flags(field) & kDravikFieldLiteral)
        {
            // A literal is read from the field's description, not from static data, so the class
            // need not be made ready first. Boxing reads the value from the start of this 64-bit
            // variable.
            const int64_t literal = dravik_field_get_literal(field);
            return dravik_value_box(dravik_type_get_class(type), &literal);
        }
        // The static data address comes from the class DravikReady returns, so that call has to
        // precede it. The field's offset counts from the start of this block.
        DravikClass* parent = DravikReady(dravik_field_get_parent(field));
        return Boxed(type, static_cast<char*>(dravik_class_get_static_data(parent)) + dravik_field_get_offset(field));
    }
    CheckFieldTarget(field, target);
    // Here the offset counts from the start of the object, header included, as the offsetof
    // entries in the tables below do.
    return Boxed(type, reinterpret_cast<char*>(target) + dravik_field_get_offset(field));
}

void FieldSetValue(FieldObject* self, DravikObject* target, DravikObject* value)
{
    DravikField* field = self->field;
    const uint32_t flags = dravik_field_get_flags(field);
    // Comes first, so a constant is refused whatever the value and target are.
    if (flags & kDravikFieldLiteral)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FieldAccessException", "Cannot set a constant field."));
    DravikType* type = dravik_field_get_type(field);
    DravikClass* klass = dravik_type_get_class(type);
    // Null is let through to the next check. A reference field also takes an instance of a derived
    // class.
    if (value != nullptr && !dravik_object_isinst(value, klass))
        dravik_raise_exception(dravik_get_exception_argument("value", "Object type cannot be converted to target type."));
    // Null has no bytes to store in a value field, and unboxing it below would have nothing to
    // point at.
    if (value == nullptr && !dravik_type_is_reference(type))
        dravik_raise_exception(dravik_get_exception_argument("value", "Object type cannot be converted to target type."));
    // Address of the bytes to store. For a reference that is the parameter holding the pointer,
    // not the object; for a value it is the content of the box. Both stay in place until the store
    // is done.
    const void* slot = dravik_type_is_reference(type) ? static_cast<const void*>(&value) : dravik_object_unbox(value);
    if (flags & kDravikFieldStatic)
    {
        // The declaring class is made ready before the store, as FieldGetValue does before its
        // read.
        DravikReady(dravik_field_get_parent(field));
        dravik_field_static_set_value(field, slot);
        return;
    }
    // Runs after the value checks, so a call with both a bad value and a bad target reports the
    // value.
    CheckFieldTarget(field, target);
    dravik_field_set_value(target, field, slot);
}
DravikString* FieldToString(FieldObject* self)
{
    return dravik_string_new((dravik_type_get_name(dravik_field_get_type(self->field)) + " " + dravik_field_get_name(self->field)).c_str());
}

// Binding flags decide which fields a search finds, as they do for methods.
bool FieldMatches(DravikField* field, uint32_t flags, bool inBase)
{
    const uint32_t fieldFlags = dravik_field_get_flags(field);
    const bool isStatic = (fieldFlags & kDravikFieldStatic) != 0;
    const bool isPublic = (fieldFlags & kDravikFieldAccessMask) == kDravikFieldPublic;
    // A search has to name both a kind (static or instance) and an access (public or non-public).
    // Flags that leave out either pair match no field.
    if (!(flags & (isStatic ? kDravikBindingStatic : kDravikBindingInstance)))
        return false;
    if (!(flags & (isPublic ? kDravikBindingPublic : kDravikBindingNonPublic)))
        return false;
    // Private fields of a base stay hidden even when non-public ones are asked for; they are found
    // only by searching the class that declares them.
    if (inBase && !isPublic && (fieldFlags & kDravikFieldAccessMask) == kDravikFieldPrivate)
        return false;
    // A public static field of Base is therefore not found through Derived unless the flags ask
    // for the flattened hierarchy.
    if (inBase && isStatic && !(flags & kDravikBindingFlattenHierarchy))
        return false;
    return true;
}

// The case-blind branch compares the UTF-8 bytes, so in the C locale only the letters A to Z are
// folded. The other branch needs an exact match.
bool NameMatches(const char* a, const std::string& b, uint32_t flags)
{
    return (flags & kDravikBindingIgnoreCase) ? strcasecmp(a, b.c_str()) == 0 : b == a;
}
} // namespace

// Finds the two accessors separately and accepts the property if either is usable. A null type is
// reported before a null name, and a property that is not found gives null, not an exception.
DravikObject* corlib_type_get_property(DravikObject* type, DravikString* name, int32_t bindingFlags)
{
    DravikClass* klass = ClassOfType(type);
    if (name == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("name"));
    const std::string text = dravik_string_to_utf8(name);
    const uint32_t flags = uint32_t(bindingFlags);
    DravikMethod* getter = dravik_class_get_method_by_binding(klass, ("get_" + text).c_str(), flags, nullptr, 0);
    // A method that returns nothing cannot supply a value, so a void get_X() does not make X
    // readable.
    if (getter != nullptr && dravik_type_get_type(dravik_method_get_return_type(getter)) == kDravikTypeVoid)
        getter = nullptr;
    // Passes -1 for the parameter count and checks the count itself on the next line; a set_X with
    // two parameters is dropped there.
    DravikMethod* setter = dravik_class_get_method_by_binding(klass, ("set_" + text).c_str(), flags, nullptr, -1);
    if (setter != nullptr && dravik_method_get_param_count(setter) != 1)
        setter = nullptr;
    if (getter == nullptr && setter == nullptr)
        return nullptr;
    auto* property = reinterpret_cast<PropertyObject*>(dravik_object_new(ReflectionClass("PropertyInfo")));
    const DravikMethod* any = getter ? getter : setter;
    // Both prefixes are four characters long, so the same skip serves either accessor: "get_Size"
    // gives "Size". Taking the name from the method keeps its declared spelling, whatever case the
    // search used.
    property->name = dravik_string_new(dravik_method_get_name(any) + 4);
    property->declaringClass = dravik_method_get_class(any);
    property->getter = getter;
    property->setter = setter;
    return &property->header;
}

// Walks from the class up through its bases and returns the first accepted field. A field of the
// right name that the flags reject does not end the walk: with a private X in Derived and a public
// X in Base, a public search on Derived finds Base's.
DravikObject* corlib_type_get_field(DravikObject* type, DravikString* name, int32_t bindingFlags)
{
    DravikClass* klass = ClassOfType(type);
    if (name == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("name"));
    const std::string text = dravik_string_to_utf8(name);
    const uint32_t flags = uint32_t(bindingFlags);
    for (DravikClass* k = klass; k != nullptr; k = dravik_class_get_parent(k))
    {
        for (DravikField* field : dravik_class_get_fields(DravikReady(k)))
            if (NameMatches(dravik_field_get_name(field), text, flags) && FieldMatches(field, flags, k != klass))
            {
                // Each successful lookup makes a new FieldInfo, so two searches for one field give
                // two objects around the same field pointer.
                auto* object = reinterpret_cast<FieldObject*>(dravik_object_new(ReflectionClass("FieldInfo")));
                object->field = field;
                return &object->header;
            }
        // Tested after the first class has been searched, so declared-only looks at that class and
        // none of its bases.
        if (flags & kDravikBindingDeclaredOnly)
            break;
    }
    return nullptr;
}

DravikObject* corlib_type_get_property_public(DravikObject* type, DravikString* name)
{
    return corlib_type_get_property(type, name, int32_t(kDefaultLookup));
}

DravikObject* corlib_type_get_field_public(DravikObject* type, DravikString* name)
{
    return corlib_type_get_field(type, name, int32_t(kDefaultLookup));
}

namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kVirtual = kPublic | kDravikMethodVirtual;
constexpr uint32_t kGetter = kVirtual | kDravikMethodSpecialName;

// The offsets tie each managed field to its member in PropertyObject. Only the name is declared as
// a managed reference; the native pointers are plain IntPtr values.
const DravikFieldDefinition kPropertyFields[] = {
    {"name", "System.String", offsetof(PropertyObject, name), kDravikFieldPrivate},
    {"declaringClass", "System.IntPtr", offsetof(PropertyObject, declaringClass), kDravikFieldPrivate},
    {"getter", "System.IntPtr", offsetof(PropertyObject, getter), kDravikFieldPrivate},
    {"setter", "System.IntPtr", offsetof(PropertyObject, setter), kDravikFieldPrivate},
};
// Overloads share a name and differ in the comma-separated parameter list. The short GetValue and
// SetValue are not virtual and forward to the virtual ones with a null index.
const DravikMethodDefinition kPropertyMethods[] = {
    {"get_Name", "System.String", "", kGetter, DravikInstanceThunkFor<&PropertyName>},
    {"get_PropertyType", "System.Type", "", kGetter, DravikInstanceThunkFor<&PropertyType>},
    {"get_DeclaringType", "System.Type", "", kGetter, DravikInstanceThunkFor<&PropertyDeclaringType>},
    {"get_CanRead", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&PropertyCanRead>},
    {"get_CanWrite", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&PropertyCanWrite>},
    {"GetGetMethod", "System.Reflection.MethodInfo", "", kPublic, DravikInstanceThunkFor<&PropertyGetMethod>},
    {"GetValue", "System.Object", "System.Object", kPublic, DravikInstanceThunkFor<&PropertyGetValue>},
    {"GetValue", "System.Object", "System.Object,System.Object[]", kVirtual, DravikInstanceThunkFor<&PropertyGetValueIndex>},
    {"SetValue", "System.Void", "System.Object,System.Object", kPublic, DravikInstanceThunkFor<&PropertySetValue>},
    {"SetValue", "System.Void", "System.Object,System.Object,System.Object[]", kVirtual, DravikInstanceThunkFor<&PropertySetValueIndex>},
    {"ToString", "System.String", "", kVirtual, DravikInstanceThunkFor<&PropertyToString>},
};

const DravikFieldDefinition kFieldFields[] = {
    {"field", "System.IntPtr", offsetof(FieldObject, field), kDravikFieldPrivate},
};
const DravikMethodDefinition kFieldMethods[] = {
    {"get_Name", "System.String", "", kGetter, DravikInstanceThunkFor<&FieldName>},
    {"get_FieldType", "System.Type", "", kGetter, DravikInstanceThunkFor<&FieldType>},
    {"get_DeclaringType", "System.Type", "", kGetter, DravikInstanceThunkFor<&FieldDeclaringType>},
    {"get_IsStatic", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&FieldIsStatic>},
    {"get_IsPublic", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&FieldIsPublic>},
    {"get_IsLiteral", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&FieldIsLiteral>},
    {"GetValue", "System.Object", "System.Object", kVirtual, DravikInstanceThunkFor<&FieldGetValue>},
    {"SetValue", "System.Void", "System.Object,System.Object", kVirtual, DravikInstanceThunkFor<&FieldSetValue>},
    {"ToString", "System.String", "", kVirtual, DravikInstanceThunkFor<&FieldToString>},
};

constexpr uint32_t kMemberClass = kDravikClassPublic | kDravikClassSerializable;
// The instance sizes are those of the native structs, which the casts in the lookups depend on.
// FieldAccessException adds no fields and takes the size of CorlibException.
const DravikClassDefinition kMemberClasses[] = {
    {"System.Reflection", "PropertyInfo", "System.Reflection.MemberInfo", kMemberClass, sizeof(PropertyObject), kPropertyFields, kPropertyMethods},
    {"System.Reflection", "FieldInfo", "System.Reflection.MemberInfo", kMemberClass, sizeof(FieldObject), kFieldFields, kFieldMethods},
    {"System", "FieldAccessException", "System.MemberAccessException", kMemberClass, sizeof(CorlibException)},
};
} // namespace

// Has to run before the first lookup succeeds, because ReflectionClass finds PropertyInfo and
// FieldInfo by name among the registered classes.
void corlib_register_members(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kMemberClasses);
}
