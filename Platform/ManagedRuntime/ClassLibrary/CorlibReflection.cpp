// System.Type, System.Reflection.MethodInfo, BindingFlags and System.Activator.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibReflection.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibMembers.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <vector>

namespace
{
// Backs the managed Type, MethodInfo, BindingFlags and Activator classes with native functions
// that sit on the runtime's dravik_ calls. A managed call enters through a thunk, the wrapper
// object is turned into its DravikClass or DravikMethod, the runtime is asked, and the answer is
// wrapped again as a managed object. Definition tables tie the managed names and signatures to
// these functions, and corlib_register_reflection hands them to the corlib image, which has to
// happen before managed code can reach any of this. Type names cross the border in reflection
// form, with '+' before a nested type, while the runtime uses '/'. The file keeps no mutable
// state; bad arguments are reported as managed exceptions.
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kPublicStatic = kPublic | kDravikMethodStatic;
// Virtual without NewSlot marks an override of a base method, as for ToString; the rows that add
// kDravikMethodNewSlot open a slot of their own.
constexpr uint32_t kVirtual = kPublic | kDravikMethodVirtual;

// Passes the length along, so the text is not measured again by its terminator.
DravikString* Str(const std::string& s)
{
    return dravik_string_new_len(s.data(), s.size());
}

// ---- System.Type ------------------------------------------------------------

struct TypeObject
{
    // The header has to stay the first member, because a DravikObject* and a TypeObject* refer to
    // the same address.
    DravikObject header;
    // The functions below read the class through dravik_type_object_get_class; this struct
    // supplies the instance size and field offset for registration.
    DravikClass* klass;
};
// Stops the build if the header grows or shrinks, since the class pointer is expected at byte 16
// of each type object.
static_assert(offsetof(TypeObject, klass) == 16);

// Makes no null test of its own. A Type that arrives as an ordinary argument, unlike self, is
// therefore tested by the caller first, as TypeIsAssignableFrom and TypeIsSubclassOf do.
DravikClass* ClassOf(DravikObject* type)
{
    return dravik_type_object_get_class(type);
}
DravikString* TypeName(DravikObject* self)
{
    DravikClass* k = ClassOf(self);
    return dravik_string_new(dravik_class_get_name(k));
}
DravikString* TypeNamespace(DravikObject* self)
{
    return dravik_string_new(dravik_class_get_namespace(ClassOf(self)));
}
DravikString* TypeFullName(DravikObject* self)
{
    return Str(corlib_reflection_name(ClassOf(self)));
}
// Builds "Name, Assembly", the form that corlib_type_from_qualified_name takes apart, without
// version or culture parts.
DravikString* TypeAssemblyQualifiedName(DravikObject* self)
{
    DravikClass* k = ClassOf(self);
    std::string image = dravik_image_get_name(dravik_class_get_image(k));
    // Images may carry their file name, so the extension is dropped: "Game.dll" has 8 characters,
    // the last 4 match, and "Game" is left. The size test keeps the subtraction from wrapping
    // below zero and leaves a bare ".dll" alone.
    if (image.size() > 4 && image.compare(image.size() - 4, 4, ".dll") == 0)
        image.resize(image.size() - 4);
    return Str(corlib_reflection_name(k) + ", " + image);
}
bool TypeIsValueType(DravikObject* self)
{
    return dravik_class_is_valuetype(ClassOf(self));
}
bool TypeIsEnum(DravikObject* self)
{
    return dravik_class_is_enum(ClassOf(self));
}
bool TypeIsAbstract(DravikObject* self)
{
    return dravik_class_is_abstract(ClassOf(self));
}
bool TypeIsInterface(DravikObject* self)
{
    return dravik_class_is_interface(ClassOf(self));
}
bool TypeIsArray(DravikObject* self)
{
    // Rank counts dimensions, so 0 means the class is no array at all.
    return dravik_class_get_rank(ClassOf(self)) > 0;
}
bool TypeIsGenericType(DravikObject* self)
{
    DravikClass* k = ClassOf(self);
    // Both the open definition and a type made from it count as generic;
    // TypeGetGenericTypeDefinition accepts the same two kinds.
    return dravik_class_is_generic(k) || dravik_class_is_inflated(k);
}
DravikObject* TypeBaseType(DravikObject* self)
{
    return dravik_class_get_type_object(dravik_class_get_parent(ClassOf(self)));
}
DravikObject* TypeElementType(DravikObject* self)
{
    DravikClass* k = ClassOf(self);
    // The rank is tested first, so a class that is not an array gives null instead of an element
    // class.
    return dravik_class_get_rank(k) > 0 ? dravik_class_get_type_object(dravik_class_get_element_class(k)) : nullptr;
}
bool TypeIsAssignableFrom(DravikObject* self, DravikObject* other)
{
    // A null argument answers false here, whereas TypeIsSubclassOf raises for it.
    return other && dravik_class_is_assignable_from(ClassOf(self), ClassOf(other));
}
bool TypeIsSubclassOf(DravikObject* self, DravikObject* other)
{
    if (!other)
        dravik_raise_exception(dravik_get_exception_argument_null("c"));
    DravikClass* k = ClassOf(self);
    DravikClass* o = ClassOf(other);
    // A type is not its own subclass, so equal classes are ruled out before the runtime is asked.
    return k != o && dravik_class_is_subclass_of(k, o, false);
}
bool TypeIsInstanceOfType(DravikObject* self, DravikObject* o)
{
    return dravik_object_isinst(o, ClassOf(self)) != nullptr;
}
DravikArray* TypeGenericArguments(DravikObject* self)
{
    // A type without generic arguments gives an empty span, and so an array of length 0 rather
    // than null.
    std::span<DravikClass* const> args = dravik_class_get_generic_arguments(ClassOf(self));
    DravikArray* a = dravik_array_new(DravikCorlib().type, uint32_t(args.size()));
    for (size_t i = 0; i < args.size(); ++i)
        dravik_array_data<DravikObject*>(a)[i] = dravik_class_get_type_object(args[i]);
    return a;
}
DravikObject* TypeGetType(DravikString* name)
{
    if (!name)
        dravik_raise_exception(dravik_get_exception_argument_null("typeName"));
    return dravik_class_get_type_object(corlib_type_from_qualified_name(dravik_string_to_utf8(name)));
}
bool TypeEquality(DravikObject* a, DravikObject* b)
{
    // Compares the references themselves, so two nulls are equal and nothing is dereferenced. The
    // answer is right for types only as long as the runtime hands out a single type object per
    // class.
    return a == b;
}
bool TypeInequality(DravikObject* a, DravikObject* b)
{
    return a != b;
}
DravikString* TypeToString(DravikObject* self)
{
    return TypeFullName(self);
}

// Unwraps a managed Type[] into classes in the same order, for method lookup and for
// TypeMakeGenericType. A null array and a null element both raise the same argument exception, so
// the result has exactly as many non-skipped entries as the array.
std::vector<DravikClass*> ClassesOf(DravikArray* types)
{
    std::vector<DravikClass*> classes;
    if (!types)
        dravik_raise_exception(dravik_get_exception_argument_null("types"));
    for (uint32_t i = 0; i < types->length; ++i)
    {
        DravikObject* t = dravik_array_data<DravikObject*>(types)[i];
        if (!t)
            dravik_raise_exception(dravik_get_exception_argument_null("types"));
        classes.push_back(dravik_type_object_get_class(t));
    }
    return classes;
}
// All GetMethod overloads end here. They differ only in whether they pass binding flags and a
// parameter list or fall back on the defaults.
DravikObject* FindMethod(DravikObject* self, DravikString* name, int32_t flags, DravikArray* types)
{
    if (!name)
        dravik_raise_exception(dravik_get_exception_argument_null("name"));
    std::string n = dravik_string_to_utf8(name);
    DravikMethod* m;
    // Null means that no signature was given, while an empty array asks for a method with zero
    // parameters. The two must stay apart: the first passes a count of -1 below, the second a
    // count of 0.
    if (types)
    {
        std::vector<DravikClass*> classes = ClassesOf(types);
        m = dravik_class_get_method_by_binding(ClassOf(self), n.c_str(), uint32_t(flags), classes.data(),
                                               int(classes.size()));
    }
    else
        m = dravik_class_get_method_by_binding(ClassOf(self), n.c_str(), uint32_t(flags), nullptr, -1);
    return dravik_method_get_object(m);
}
// Lookups without explicit flags see public methods, both instance and static; a non-public one
// needs an overload that takes BindingFlags.
constexpr int32_t kDefaultLookup = kDravikBindingInstance | kDravikBindingStatic | kDravikBindingPublic;
DravikObject* TypeGetMethod(DravikObject* self, DravikString* name)
{
    return FindMethod(self, name, kDefaultLookup, nullptr);
}
DravikObject* TypeGetMethodFlags(DravikObject* self, DravikString* name, int32_t flags)
{
    return FindMethod(self, name, flags, nullptr);
}
DravikObject* TypeGetMethodTypes(DravikObject* self, DravikString* name, DravikArray* types)
{
    return FindMethod(self, name, kDefaultLookup, types);
}
// The binder and the parameter modifiers are left unnamed because they have no influence on the
// lookup; only name, flags and types count.
DravikObject* TypeGetMethodFull(DravikObject* self, DravikString* name, int32_t flags, DravikObject*, DravikArray* types,
                                DravikArray*)
{
    return FindMethod(self, name, flags, types);
}
DravikObject* TypeMakeGenericType(DravikObject* self, DravikArray* types)
{
    // The argument list is unwrapped before the type itself is checked, so a null list raises the
    // argument exception even when this type is not generic.
    std::vector<DravikClass*> classes = ClassesOf(types);
    DravikClass* k = ClassOf(self);
    if (!dravik_class_is_generic(k))
        dravik_raise_exception(dravik_get_exception_invalid_operation(
            (corlib_reflection_name(k) + " is not a GenericTypeDefinition.").c_str()));
    // A null result is reported as a wrong number of arguments, for example one type given to a
    // definition with two parameters.
    DravikClass* inflated = dravik_class_inflate(k, classes);
    if (!inflated)
        dravik_raise_exception(dravik_get_exception_argument("typeArguments", "The number of generic arguments provided doesn't equal the arity of the generic type definition."));
    return dravik_class_get_type_object(inflated);
}
DravikObject* TypeGetGenericTypeDefinition(DravikObject* self)
{
    // Three cases: a definition is its own answer and returns the same object, a constructed type
    // returns the definition it came from, and a type that is neither raises.
    DravikClass* k = ClassOf(self);
    if (dravik_class_is_generic(k))
        return self;
    if (!dravik_class_is_inflated(k))
        dravik_raise_exception(dravik_get_exception_invalid_operation("This operation is only valid on generic types."));
    return dravik_class_get_type_object(dravik_class_get_generic_definition(k));
}

// SpecialName marks property accessors; the MethodInfo table uses this constant as well.
constexpr uint32_t kGetter = kPublic | kDravikMethodSpecialName;
// Each row holds the managed name, return type, comma-separated parameter types, flags and thunk.
// The thunk is generated from the C++ function, so the type names written here must agree with
// that function's parameters and result. Rows flagged static use DravikThunkFor, the others
// DravikInstanceThunkFor, whose function takes self first. Overloads share a name and are told
// apart by the parameter text alone.
const DravikMethodDefinition kTypeMethods[] = {
    {"get_Name", "System.String", "", kGetter, DravikInstanceThunkFor<&TypeName>},
    {"get_Namespace", "System.String", "", kGetter, DravikInstanceThunkFor<&TypeNamespace>},
    {"get_FullName", "System.String", "", kGetter, DravikInstanceThunkFor<&TypeFullName>},
    {"get_AssemblyQualifiedName", "System.String", "", kGetter, DravikInstanceThunkFor<&TypeAssemblyQualifiedName>},
    {"get_IsValueType", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&TypeIsValueType>},
    {"get_IsEnum", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&TypeIsEnum>},
    {"get_IsAbstract", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&TypeIsAbstract>},
    {"get_IsInterface", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&TypeIsInterface>},
    {"get_IsArray", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&TypeIsArray>},
    {"get_IsGenericType", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&TypeIsGenericType>},
    {"get_BaseType", "System.Type", "", kGetter, DravikInstanceThunkFor<&TypeBaseType>},
    {"GetElementType", "System.Type", "", kPublic, DravikInstanceThunkFor<&TypeElementType>},
    {"GetGenericArguments", "System.Type[]", "", kPublic, DravikInstanceThunkFor<&TypeGenericArguments>},
    {"IsAssignableFrom", "System.Boolean", "System.Type", kPublic, DravikInstanceThunkFor<&TypeIsAssignableFrom>},
    {"IsSubclassOf", "System.Boolean", "System.Type", kPublic, DravikInstanceThunkFor<&TypeIsSubclassOf>},
    {"IsInstanceOfType", "System.Boolean", "System.Object", kPublic, DravikInstanceThunkFor<&TypeIsInstanceOfType>},
    {"GetType", "System.Type", "System.String", kPublicStatic, DravikThunkFor<&TypeGetType>},
    {"op_Equality", "System.Boolean", "System.Type,System.Type", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&TypeEquality>},
    {"op_Inequality", "System.Boolean", "System.Type,System.Type", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&TypeInequality>},
    {"ToString", "System.String", "", kVirtual, DravikInstanceThunkFor<&TypeToString>},
    {"GetMethod", "System.Reflection.MethodInfo", "System.String", kPublic, DravikInstanceThunkFor<&TypeGetMethod>},
    {"GetMethod", "System.Reflection.MethodInfo", "System.String,System.Reflection.BindingFlags", kPublic,
     DravikInstanceThunkFor<&TypeGetMethodFlags>},
    {"GetMethod", "System.Reflection.MethodInfo", "System.String,System.Type[]", kPublic,
     DravikInstanceThunkFor<&TypeGetMethodTypes>},
    {"GetMethod", "System.Reflection.MethodInfo",
     "System.String,System.Reflection.BindingFlags,System.Reflection.Binder,System.Type[],"
     "System.Reflection.ParameterModifier[]",
     kPublic, DravikInstanceThunkFor<&TypeGetMethodFull>},
    {"GetProperty", "System.Reflection.PropertyInfo", "System.String", kPublic, DravikInstanceThunkFor<&corlib_type_get_property_public>},
    {"GetProperty", "System.Reflection.PropertyInfo", "System.String,System.Reflection.BindingFlags", kPublic,
     DravikInstanceThunkFor<&corlib_type_get_property>},
    {"GetField", "System.Reflection.FieldInfo", "System.String", kPublic, DravikInstanceThunkFor<&corlib_type_get_field_public>},
    {"GetField", "System.Reflection.FieldInfo", "System.String,System.Reflection.BindingFlags", kPublic,
     DravikInstanceThunkFor<&corlib_type_get_field>},
    {"MakeGenericType", "System.Type", "System.Type[]", kVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&TypeMakeGenericType>},
    {"GetGenericTypeDefinition", "System.Type", "", kVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&TypeGetGenericTypeDefinition>},
};
// The offset is taken from the struct, so the managed view of the field and the native one cannot
// drift apart.
const DravikFieldDefinition kTypeFields[] = {
    {"_impl", "System.IntPtr", offsetof(TypeObject, klass), kDravikFieldPrivate},
};

// ---- System.Reflection.MethodInfo --------------------------------------------

struct MethodObject
{
    DravikObject header;
    // The runtime method this object stands for; MethodOf obtains it through the runtime call and
    // not through this member.
    DravikMethod* method;
};
// Same guard as for TypeObject: the pointer must directly follow a 16-byte header.
static_assert(offsetof(MethodObject, method) == 16);

DravikMethod* MethodOf(DravikObject* self)
{
    return dravik_method_object_get_method(self);
}
DravikString* MethodName(DravikObject* self)
{
    return dravik_string_new(dravik_method_get_name(MethodOf(self)));
}
DravikObject* MethodDeclaringType(DravikObject* self)
{
    return dravik_class_get_type_object(dravik_method_get_class(MethodOf(self)));
}
DravikObject* MethodReturnType(DravikObject* self)
{
    return dravik_class_get_type_object(dravik_type_get_class(dravik_method_get_return_type(MethodOf(self))));
}
bool MethodIsStatic(DravikObject* self)
{
    return dravik_method_is_static(MethodOf(self));
}
bool MethodIsPublic(DravikObject* self)
{
    // Accessibility is one value within the mask and not a set of independent bits, so the masked
    // part is compared whole; testing for a non-zero overlap could let other access levels
    // through.
    return (dravik_method_get_flags(MethodOf(self)) & kDravikMethodAccessMask) == kDravikMethodPublic;
}
DravikArray* MethodParameterTypes(DravikObject* self)
{
    DravikMethod* m = MethodOf(self);
    int count = dravik_method_get_param_count(m);
    DravikArray* types = dravik_array_new(DravikCorlib().type, uint32_t(count));
    // Fills the array in declaration order, turning each parameter's signature type into its class
    // and then into the type object.
    for (int i = 0; i < count; ++i)
        dravik_array_data<DravikObject*>(types)[i] =
            dravik_class_get_type_object(dravik_type_get_class(dravik_method_get_param_type(m, i)));
    return types;
}
bool MethodIsGenericMethodDefinition(DravikObject* self)
{
    return dravik_method_is_generic(MethodOf(self));
}
DravikArray* MethodGenericArguments(DravikObject* self)
{
    std::span<DravikClass* const> arguments = dravik_method_get_generic_arguments(MethodOf(self));
    DravikArray* types = dravik_array_new(DravikCorlib().type, uint32_t(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i)
        dravik_array_data<DravikObject*>(types)[i] = dravik_class_get_type_object(arguments[i]);
    return types;
}
// Checks run in a fixed order: first that the method is a generic definition, then that the array
// exists, then its elements. A null array on an ordinary method therefore raises the
// invalid-operation exception and not the argument one.
DravikObject* MethodMakeGenericMethod(DravikObject* self, DravikArray* typeArguments)
{
    DravikMethod* m = MethodOf(self);
    if (!dravik_method_is_generic(m))
        dravik_raise_exception(dravik_get_exception_invalid_operation(
            (dravik_method_get_full_name(m) + " is not a GenericMethodDefinition. MakeGenericMethod may only be called on a "
                                              "method for which MethodBase.IsGenericMethodDefinition is true.")
                .c_str()));
    if (!typeArguments)
        dravik_raise_exception(dravik_get_exception_argument_null("typeArguments"));
    std::vector<DravikClass*> classes;
    // The same walk as in ClassesOf, except that a null is reported under the parameter name
    // "typeArguments".
    for (uint32_t i = 0; i < typeArguments->length; ++i)
    {
        DravikObject* type = dravik_array_data<DravikObject*>(typeArguments)[i];
        if (!type)
            dravik_raise_exception(dravik_get_exception_argument_null("typeArguments"));
        classes.push_back(dravik_type_object_get_class(type));
    }
    // As with types, a null result is reported as an arity mismatch. The definition itself is left
    // as it is and a separate method object is returned.
    DravikMethod* made = dravik_method_inflate(m, classes);
    if (!made)
        dravik_raise_exception(dravik_get_exception_argument(
            "typeArguments", "The number of generic arguments provided doesn't equal the arity of the method definition."));
    return dravik_method_get_object(made);
}
// Exceptions of the called method arrive wrapped, as reflection reports them.
DravikObject* MethodInvoke(DravikObject* self, DravikObject* target, DravikArray* args)
{
    DravikMethod* m = MethodOf(self);
    // An open generic method has no concrete parameter types to call with; MakeGenericMethod has
    // to come first. This check and the next two raise directly, without the wrapper, because the
    // target has not run yet.
    if (dravik_method_is_generic(m))
        dravik_raise_exception(dravik_get_exception_invalid_operation(
            "Late bound operations cannot be performed on types or methods for which ContainsGenericParameters is true."));
    if (!dravik_method_is_static(m) && !target)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.Reflection",
                                                              "TargetException", "Non-static method requires a target."));
    // A null argument array counts as zero arguments, so it is accepted for a method without
    // parameters and rejected by the count check for others.
    uint32_t given = args ? args->length : 0;
    if (given != uint32_t(dravik_method_get_param_count(m)))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.Reflection",
                                                              "TargetParameterCountException",
                                                              "Number of parameters specified does not match the expected number."));
    // Must start as null, since a non-null value after the call is the only sign that the target
    // threw.
    DravikObject* exception = nullptr;
    // A target passed along with a static method is ignored, not refused.
    DravikObject* result = dravik_runtime_invoke_array(m, dravik_method_is_static(m) ? nullptr : target, args, &exception);
    if (exception)
    {
        DravikObject* wrapper = dravik_exception_from_name_msg(dravik_get_corlib(), "System.Reflection",
                                                               "TargetInvocationException",
                                                               "Exception has been thrown by the target of an invocation.");
        // The original exception is attached before the wrapper is raised, as nothing after the
        // raise would run; the handler finds it as the inner exception.
        dravik_exception_set_inner(wrapper, exception);
        dravik_raise_exception(wrapper);
    }
    return result;
}
DravikString* MethodToString(DravikObject* self)
{
    DravikMethod* m = MethodOf(self);
    // Gives the form "Return Name(First, Second)". The separator is written before each parameter
    // except number 0, so a method without parameters ends in "()".
    std::string text = dravik_type_get_name(dravik_method_get_return_type(m)) + " " + dravik_method_get_name(m) + "(";
    for (int i = 0; i < dravik_method_get_param_count(m); ++i)
        text += (i ? ", " : "") + dravik_type_get_name(dravik_method_get_param_type(m, i));
    return Str(text + ")");
}

// Exposes the native pointer as a private IntPtr at the offset fixed by the assertion above.
const DravikFieldDefinition kMethodInfoFields[] = {
    {"_method", "System.IntPtr", offsetof(MethodObject, method), kDravikFieldPrivate},
};
const DravikMethodDefinition kMethodInfoMethods[] = {
    {"get_Name", "System.String", "", kGetter | kDravikMethodVirtual, DravikInstanceThunkFor<&MethodName>},
    {"get_DeclaringType", "System.Type", "", kGetter | kDravikMethodVirtual,
     DravikInstanceThunkFor<&MethodDeclaringType>},
    {"get_ReturnType", "System.Type", "", kGetter | kDravikMethodVirtual, DravikInstanceThunkFor<&MethodReturnType>},
    {"get_IsStatic", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&MethodIsStatic>},
    {"get_IsPublic", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&MethodIsPublic>},
    {"GetParameterTypes", "System.Type[]", "", kPublic, DravikInstanceThunkFor<&MethodParameterTypes>},
    {"get_IsGenericMethodDefinition", "System.Boolean", "", kGetter | kDravikMethodVirtual,
     DravikInstanceThunkFor<&MethodIsGenericMethodDefinition>},
    {"GetGenericArguments", "System.Type[]", "", kVirtual, DravikInstanceThunkFor<&MethodGenericArguments>},
    {"MakeGenericMethod", "System.Reflection.MethodInfo", "System.Type[]", kVirtual, DravikInstanceThunkFor<&MethodMakeGenericMethod>},
    {"Invoke", "System.Object", "System.Object,System.Object[]", kPublic, DravikInstanceThunkFor<&MethodInvoke>},
    {"ToString", "System.String", "", kVirtual, DravikInstanceThunkFor<&MethodToString>},
};

// Describes one enumeration constant. A literal field takes up no storage, so its offset stays 0
// and the number travels in the last member.
#define DRAVIK_FLAG(name, value)                                                                                       \
    {name, "System.Reflection.BindingFlags", 0, kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral, {}, value}
const DravikFieldDefinition kBindingFlagsFields[] = {
    DRAVIK_FLAG("Default", 0),
    DRAVIK_FLAG("IgnoreCase", kDravikBindingIgnoreCase),
    DRAVIK_FLAG("DeclaredOnly", kDravikBindingDeclaredOnly),
    DRAVIK_FLAG("Instance", kDravikBindingInstance),
    DRAVIK_FLAG("Static", kDravikBindingStatic),
    DRAVIK_FLAG("Public", kDravikBindingPublic),
    DRAVIK_FLAG("NonPublic", kDravikBindingNonPublic),
    DRAVIK_FLAG("FlattenHierarchy", kDravikBindingFlattenHierarchy),
};
#undef DRAVIK_FLAG

// Creates an instance from the type alone, with no constructor arguments: check, allocate, then
// initialise.
DravikObject* ActivatorCreateInstance(DravikObject* type)
{
    if (!type)
        dravik_raise_exception(dravik_get_exception_argument_null("type"));
    DravikClass* k = dravik_type_object_get_class(type);
    // None of these three kinds can have instances of its own: an open generic definition needs
    // its type arguments first, and abstract classes and interfaces need a concrete type.
    if (dravik_class_is_abstract(k) || dravik_class_is_interface(k) || dravik_class_is_generic(k))
        dravik_raise_exception(dravik_get_exception_missing_method(
            ("Cannot create an abstract class '" + corlib_reflection_name(k) + "'.").c_str()));
    // Allocation and initialisation are separate steps, so a failed allocation must be caught
    // here, before the object is handed to the initialiser.
    DravikObject* o = dravik_object_new(k);
    if (!o)
        dravik_raise_exception(
            dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OutOfMemoryException", nullptr));
    DravikObject* exception = nullptr;
    // An exception thrown while the object is initialised comes back through the slot and is
    // wrapped as in MethodInvoke, so the caller sees TargetInvocationException with the real cause
    // inside. The half-initialised object is not returned in that case.
    dravik_runtime_object_init(o, &exception);
    if (exception)
    {
        DravikObject* wrapper = dravik_exception_from_name_msg(dravik_get_corlib(), "System.Reflection",
                                                               "TargetInvocationException",
                                                               "Exception has been thrown by the target of an invocation.");
        dravik_exception_set_inner(wrapper, exception);
        dravik_raise_exception(wrapper);
    }
    return o;
}
const DravikMethodDefinition kActivatorMethods[] = {
    {"CreateInstance", "System.Object", "System.Type", kPublicStatic, DravikThunkFor<&ActivatorCreateInstance>},
};

struct ParameterModifier
{
    DravikArray* byRef;
};
// This is a value type, so the offset counts from the start of the value with no object header: 0
// here, where the first field of TypeObject is at 16.
const DravikFieldDefinition kParameterModifierFields[] = {
    {"_byRef", "System.Boolean[]", offsetof(ParameterModifier, byRef), kDravikFieldPrivate},
};

constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSerializable;
// Columns are namespace, name, base class, flags, size, fields and methods; a null base leaves it
// unnamed. Sizes of reference types include the header. MemberInfo and MethodBase add no fields,
// which is why the method pointer of MethodInfo can follow the header directly; a field added to
// either base would need that layout changed too. Abstract together with sealed makes Activator a
// static class.
const DravikClassDefinition kReflectionClasses[] = {
    {"System", "Type", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(TypeObject), kTypeFields,
     kTypeMethods},
    {"System", "Activator", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed,
     sizeof(DravikObject), {}, kActivatorMethods},
    {"System.Reflection", "MemberInfo", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable,
     sizeof(DravikObject)},
    {"System.Reflection", "MethodBase", "System.Reflection.MemberInfo",
     kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable, sizeof(DravikObject)},
    {"System.Reflection", "MethodInfo", "System.Reflection.MethodBase", kClass, sizeof(MethodObject),
     kMethodInfoFields, kMethodInfoMethods},
    {"System.Reflection", "BindingFlags", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0,
     kBindingFlagsFields},
    {"System.Reflection", "Binder", nullptr, kDravikClassPublic | kDravikClassAbstract, sizeof(DravikObject)},
    {"System.Reflection", "ParameterModifier", "System.ValueType", kDravikClassPublic | kDravikClassSealed,
     sizeof(ParameterModifier), kParameterModifierFields},
};
} // namespace

// The tables have static storage, so pointers into them stay valid after this call returns.
void corlib_register_reflection(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kReflectionClasses);
}

// The null test comes before the conversion, since a std::string must not be built from a null
// pointer.
DravikClass* dravik_class_from_qualified_name(const char* qualifiedName)
{
    return qualifiedName ? corlib_type_from_qualified_name(qualifiedName) : nullptr;
}

// Replaces every '/' and not just the first, so deeper nesting works too: "Ns.A/B/C" becomes
// "Ns.A+B+C". corlib_type_from_qualified_name does the reverse.
std::string corlib_reflection_name(DravikClass* klass)
{
    std::string name = dravik_class_get_full_name(klass);
    for (char& c : name)
        if (c == '/')
            c = '+';
    return name;
}

// Splits off the assembly, converts the name to runtime form and looks it up. A name that cannot
// be resolved gives null instead of an exception, which leaves the reaction to the caller.
DravikClass* corlib_type_from_qualified_name(const std::string& qualified)
{
    std::string name = qualified;
    std::string assembly;
    // "Ns.Name, Assembly[, Version=...]": the assembly part follows the first
    // comma outside generic brackets.
    int depth = 0;
    // Commas between generic arguments or array dimensions must not split the name. In
    // "Ns.Map<A,B>, Game, Version=1" the depth is 1 at the first comma and 0 again after '>', so
    // the split falls at the second one: the name is "Ns.Map<A,B>" and the rest is " Game,
    // Version=1".
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '<' || name[i] == '[')
            ++depth;
        else if (name[i] == '>' || name[i] == ']')
            --depth;
        else if (name[i] == ',' && depth == 0)
        {
            // The tail is copied before the name is cut, because the cut discards it.
            assembly = name.substr(i + 1);
            name.resize(i);
            break;
        }
    }
    // Only the simple assembly name is used; version and anything else after it are dropped, so "
    // Game, Version=1" shrinks to " Game" and then, trimmed, to "Game".
    size_t comma = assembly.find(',');
    if (comma != std::string::npos)
        assembly.resize(comma);
    while (!assembly.empty() && assembly.front() == ' ')
        assembly.erase(0, 1);
    while (!assembly.empty() && assembly.back() == ' ')
        assembly.pop_back();
    // Runs after the split, so a '+' in the assembly part is left untouched.
    for (char& c : name)
        if (c == '+')
            c = '/';
    // Stays null when no assembly was written, and the lookup is then not tied to one image.
    DravikImage* image = nullptr;
    if (!assembly.empty())
    {
        // A named assembly has to be loaded already; otherwise the search ends here, even if
        // another image holds a type of that name.
        image = dravik_image_loaded(assembly.c_str());
        if (!image)
            return nullptr;
    }
    // "!0" and "!!0" are the definition syntax's type parameters, which name
    // no class (and past their range stop the process): never a type's name.
    if (name.find('!') != std::string::npos)
        return nullptr;
    DravikType* t = dravik_type_from_name(name.c_str(), image);
    DravikClass* klass = t ? dravik_type_get_class(t) : nullptr;
    // With an assembly named, a class from a different image counts as not found. Arrays are
    // exempt from this comparison, so an array type is accepted whichever image it reports.
    if (!klass || (image && dravik_class_get_image(klass) != image && dravik_class_get_rank(klass) == 0))
        return nullptr;
    return klass;
}

