#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct DravikObject;
struct DravikArray;
struct DravikClass;
struct DravikMethod;
struct DravikField;
struct DravikType;
struct DravikImage;

// Element-kind codes of type records (the common intermediate language's numbering).
enum DravikTypeCode : uint8_t
{
    kDravikTypeEnd = 0x00,
    kDravikTypeVoid = 0x01,
    kDravikTypeBoolean = 0x02,
    kDravikTypeChar = 0x03,
    kDravikTypeI1 = 0x04,
    kDravikTypeU1 = 0x05,
    kDravikTypeI2 = 0x06,
    kDravikTypeU2 = 0x07,
    kDravikTypeI4 = 0x08,
    kDravikTypeU4 = 0x09,
    kDravikTypeI8 = 0x0a,
    kDravikTypeU8 = 0x0b,
    kDravikTypeR4 = 0x0c,
    kDravikTypeR8 = 0x0d,
    kDravikTypeString = 0x0e,
    kDravikTypePtr = 0x0f,
    kDravikTypeByRef = 0x10,
    kDravikTypeValueType = 0x11,
    kDravikTypeClass = 0x12,
    kDravikTypeVar = 0x13,
    kDravikTypeArray = 0x14,
    kDravikTypeGenericInst = 0x15,
    kDravikTypeI = 0x18,
    kDravikTypeU = 0x19,
    kDravikTypeObject = 0x1c,
    kDravikTypeSZArray = 0x1d,
};

// Class flags (type attributes).
enum : uint32_t
{
    kDravikClassPublic = 0x1,
    kDravikClassNestedPublic = 0x2,
    kDravikClassNestedPrivate = 0x3,
    kDravikClassVisibilityMask = 0x7,
    kDravikClassSequentialLayout = 0x8,
    kDravikClassInterface = 0x20,
    kDravikClassAbstract = 0x80,
    kDravikClassSealed = 0x100,
    kDravikClassSerializable = 0x2000,
    kDravikClassBeforeFieldInit = 0x100000,
};

// Field flags (field attributes).
enum : uint32_t
{
    kDravikFieldPrivate = 0x1,
    kDravikFieldFamily = 0x4,
    kDravikFieldPublic = 0x6,
    kDravikFieldAccessMask = 0x7,
    kDravikFieldStatic = 0x10,
    kDravikFieldInitOnly = 0x20,
    kDravikFieldLiteral = 0x40,
    kDravikFieldNotSerialized = 0x80,
};

// Method flags (method attributes).
enum : uint32_t
{
    kDravikMethodPrivate = 0x1,
    kDravikMethodFamily = 0x4,
    kDravikMethodPublic = 0x6,
    kDravikMethodAccessMask = 0x7,
    kDravikMethodStatic = 0x10,
    kDravikMethodFinal = 0x20,
    kDravikMethodVirtual = 0x40,
    kDravikMethodHideBySig = 0x80,
    kDravikMethodNewSlot = 0x100,
    kDravikMethodAbstract = 0x400,
    kDravikMethodSpecialName = 0x800,
};

// The native body of a method. target: the object for instance methods of
// classes, the value's data for instance methods of value types, null for
// static ones. args: one pointer per parameter (values by address, references
// as themselves, by-reference parameters as the variable's address). Returns
// the result object (values boxed), null for none. Managed exceptions leave it
// as C++ exceptions (DravikManagedException) up to the invoke boundary.
using DravikMethodThunk = DravikObject* (*)(const DravikMethod* method, void* target, void** args);

// Fills a freshly allocated attribute instance (optional).
using DravikAttributeInit = void (*)(DravikObject* attribute);

struct DravikAttributeDefinition
{
    const char* type;                // full name of the attribute class
    DravikAttributeInit init = nullptr;
};

// Type names in definitions: "System.Int32", "Ns.Outer/Inner", "System.Single[]",
// "System.Int32&" (by reference), "System.Collections.Generic.List`1<System.String>",
// "!0" (the declaring generic class's first type parameter), "!!0" (a generic
// method's first type parameter).
struct DravikFieldDefinition
{
    const char* name;
    const char* type;
    // Instance fields: byte offset inside the C++ struct (for a class the struct
    // starts with the header; for a value type it is the bare value). Static
    // fields: byte offset inside the class's static storage.
    uint32_t offset;
    uint32_t flags = kDravikFieldPublic;
    std::span<const DravikAttributeDefinition> attributes = {};
    int64_t literal = 0;             // value of a literal (constant) field
};

struct DravikMethodDefinition
{
    const char* name;
    const char* returnType;          // "System.Void" for none
    const char* parameters;          // comma-separated type names, "" for none
    uint32_t flags;
    DravikMethodThunk thunk;         // null for abstract methods
    std::span<const DravikAttributeDefinition> attributes = {};
    uint32_t genericArity = 0;       // > 0: a generic method definition
};

// A class as its C++ declaration registers it; declared once beside the struct.
struct DravikClassDefinition
{
    const char* nameSpace;
    const char* name;                // simple name; generic definitions carry "`N"
    const char* parent;              // full type name; null: System.Object (none for System.Object and interfaces)
    uint32_t flags;
    uint32_t size;                   // sizeof the C++ struct (header included for classes)
    std::span<const DravikFieldDefinition> fields = {};
    std::span<const DravikMethodDefinition> methods = {};
    std::span<const DravikAttributeDefinition> attributes = {};
    std::span<const char* const> interfaces = {};
    const char* declaringType = nullptr;   // enclosing class ("Ns.Outer" or "Ns.Outer/Mid") of a nested class
    uint32_t staticSize = 0;               // bytes of static storage
    const char* enumBaseType = nullptr;    // underlying type of an enum (parent "System.Enum")
    uint32_t genericArity = 0;             // > 0: generic class definition
};

// Images (assemblies). Registering an existing name returns that image.
DravikImage* dravik_image_register(const char* assemblyName);
// Adds classes; enclosing classes must come first (or be in the image already).
// Members are resolved on first use of each class.
bool dravik_image_add_classes(DravikImage* image, std::span<const DravikClassDefinition> classes);
DravikImage* dravik_image_loaded(const char* assemblyName);
const char* dravik_image_get_name(DravikImage* image);
DravikImage* dravik_get_corlib();
int dravik_image_get_class_count(DravikImage* image);

// Classes. A name with "/" walks nested classes.
DravikClass* dravik_class_from_name(DravikImage* image, const char* nameSpace, const char* name);
// Resolves a type name of the definition syntax; context may be null.
DravikType* dravik_type_from_name(const char* typeName, DravikImage* context);
const char* dravik_class_get_name(DravikClass* klass);
const char* dravik_class_get_namespace(DravikClass* klass);
DravikImage* dravik_class_get_image(DravikClass* klass);
DravikClass* dravik_class_get_parent(DravikClass* klass);
DravikClass* dravik_class_get_nesting_type(DravikClass* klass);
DravikType* dravik_class_get_type(DravikClass* klass);
DravikType* dravik_class_get_byref_type(DravikClass* klass);
DravikClass* dravik_class_from_type(DravikType* type);
uint32_t dravik_class_get_flags(DravikClass* klass);
bool dravik_class_is_valuetype(DravikClass* klass);
bool dravik_class_is_enum(DravikClass* klass);
bool dravik_class_is_interface(DravikClass* klass);
bool dravik_class_is_abstract(DravikClass* klass);
bool dravik_class_is_generic(DravikClass* klass);     // a generic definition
bool dravik_class_is_inflated(DravikClass* klass);    // a constructed generic class
DravikClass* dravik_class_get_generic_definition(DravikClass* klass);
std::span<DravikClass* const> dravik_class_get_generic_arguments(DravikClass* klass);
DravikClass* dravik_class_inflate(DravikClass* definition, std::span<DravikClass* const> arguments);
// klass derives from or is other; with interfaces, implementing other counts too.
bool dravik_class_is_subclass_of(DravikClass* klass, DravikClass* other, bool checkInterfaces);
bool dravik_class_has_parent(DravikClass* klass, DravikClass* parent);
bool dravik_class_is_assignable_from(DravikClass* target, DravikClass* source);
int32_t dravik_class_instance_size(DravikClass* klass);         // header included
int32_t dravik_class_value_size(DravikClass* klass);            // value types: data bytes
int32_t dravik_class_array_element_size(DravikClass* klass);    // slot size in arrays of this class
DravikType* dravik_class_enum_basetype(DravikClass* klass);
DravikClass* dravik_class_get_element_class(DravikClass* klass);
int dravik_class_get_rank(DravikClass* klass);
DravikClass* dravik_array_class_get(DravikClass* elementClass, uint32_t rank);
int32_t dravik_array_element_size(DravikClass* arrayClass);
bool dravik_class_has_references(DravikClass* klass);
// Own members in table order; no inherited ones.
std::span<DravikField* const> dravik_class_get_fields(DravikClass* klass);
std::span<DravikMethod* const> dravik_class_get_methods(DravikClass* klass);
std::span<DravikClass* const> dravik_class_get_nested_types(DravikClass* klass);
std::span<DravikClass* const> dravik_class_get_interfaces(DravikClass* klass);
// Searches the class and its base classes.
DravikField* dravik_class_get_field_from_name(DravikClass* klass, const char* name);
// The class's own methods, then its base classes': the nearest declaration of
// that name and count wins; paramCount -1 accepts any count.
DravikMethod* dravik_class_get_method_from_name(DravikClass* klass, const char* name, int paramCount);
void* dravik_class_get_static_data(DravikClass* klass);

// Reflection's method search (binding flags as the class library numbers them).
enum : uint32_t
{
    kDravikBindingIgnoreCase = 0x1,
    kDravikBindingDeclaredOnly = 0x2,
    kDravikBindingInstance = 0x4,
    kDravikBindingStatic = 0x8,
    kDravikBindingPublic = 0x10,
    kDravikBindingNonPublic = 0x20,
    kDravikBindingFlattenHierarchy = 0x40,
};
// The class and its base classes (unless declared-only) are searched in order;
// private members of base classes and their static members (unless flattened)
// are not found. With parameter classes (count >= 0), an exact match wins, else
// the first method whose parameters accept the given classes. Null when none.
DravikMethod* dravik_class_get_method_by_binding(DravikClass* klass, const char* name, uint32_t bindingFlags,
                                                 DravikClass* const* paramClasses, int paramCount);
// Full name as type names are written: "Ns.Outer/Inner", "System.Int32[]".
std::string dravik_class_get_full_name(DravikClass* klass);

// Methods.
const char* dravik_method_get_name(const DravikMethod* method);
DravikClass* dravik_method_get_class(const DravikMethod* method);
uint32_t dravik_method_get_flags(const DravikMethod* method);
DravikType* dravik_method_get_return_type(const DravikMethod* method);
int dravik_method_get_param_count(const DravikMethod* method);
DravikType* dravik_method_get_param_type(const DravikMethod* method, int index);
bool dravik_method_is_static(const DravikMethod* method);
bool dravik_method_is_virtual(const DravikMethod* method);
// A generic method definition, not an instantiation of one.
bool dravik_method_is_generic(const DravikMethod* method);
bool dravik_method_is_inflated(const DravikMethod* method);
// The instantiation of a generic method definition for its type arguments,
// its "!!N" types resolved to them: one record per argument list, never freed.
// Its body is the definition's and reads the arguments from the method it is
// called with. Null for a method that is no definition, or a wrong count.
DravikMethod* dravik_method_inflate(DravikMethod* definition, std::span<DravikClass* const> arguments);
// An instantiation's type arguments (empty otherwise) and its definition (null otherwise).
std::span<DravikClass* const> dravik_method_get_generic_arguments(const DravikMethod* method);
DravikMethod* dravik_method_get_generic_definition(const DravikMethod* method);
DravikMethodThunk dravik_method_get_thunk(const DravikMethod* method);
// "Ns.Class:Method (System.Int32,System.String)"
std::string dravik_method_get_full_name(const DravikMethod* method);
// The override that the object's class uses.
DravikMethod* dravik_object_get_virtual_method(DravikObject* object, DravikMethod* method);
DravikMethod* dravik_class_get_virtual_method(DravikClass* klass, DravikMethod* method);

// Fields.
const char* dravik_field_get_name(const DravikField* field);
uint32_t dravik_field_get_flags(const DravikField* field);
DravikClass* dravik_field_get_parent(const DravikField* field);
DravikType* dravik_field_get_type(const DravikField* field);
// Header included for instance fields; inside the static storage for static ones.
int32_t dravik_field_get_offset(const DravikField* field);
int64_t dravik_field_get_literal(const DravikField* field);
void dravik_field_get_value(DravikObject* object, DravikField* field, void* out);
void dravik_field_set_value(DravikObject* object, DravikField* field, const void* value);
void dravik_field_static_get_value(DravikField* field, void* out);
void dravik_field_static_set_value(DravikField* field, const void* value);

// Types.
DravikTypeCode dravik_type_get_type(DravikType* type);
bool dravik_type_is_byref(DravikType* type);
DravikClass* dravik_type_get_class(DravikType* type);              // the class of the type
DravikClass* dravik_type_get_class_or_element_class(DravikType* type);
bool dravik_type_is_reference(DravikType* type);
std::string dravik_type_get_name(DravikType* type);
int dravik_type_get_generic_param_index(DravikType* type);         // "!N" types; -1 otherwise

// Attributes: the attribute class or a subclass of it is present on the member.
bool dravik_class_has_attribute(DravikClass* klass, DravikClass* attributeClass);
bool dravik_method_has_attribute(const DravikMethod* method, DravikClass* attributeClass);
bool dravik_field_has_attribute(const DravikField* field, DravikClass* attributeClass);
// New attribute instances (System.Attribute[]); null when the runtime cannot allocate.
DravikArray* dravik_class_get_custom_attributes(DravikClass* klass);
DravikArray* dravik_method_get_custom_attributes(const DravikMethod* method);
DravikArray* dravik_field_get_custom_attributes(const DravikField* field);

// System.Reflection.MethodInfo objects, one per method, never collected.
DravikObject* dravik_method_get_object(DravikMethod* method);
DravikMethod* dravik_method_object_get_method(DravikObject* methodInfo);

// System.Type objects, one per class, never collected.
DravikObject* dravik_class_get_type_object(DravikClass* klass);
DravikClass* dravik_type_object_get_class(DravikObject* typeObject);
