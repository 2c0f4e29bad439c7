/*
 * Passes engine calls on to the dravik_ runtime functions, most of them as one-line forwards:
 * object, string, array and exception handles cross through ToDravik and FromDravik, while class,
 * method, field and type handles pass unchanged. The code with logic of its own is the UTF-16 to
 * UTF-8 path, the method search by name, the argument count check before an invoke and the
 * creation of wrappers for engine objects. Text leaves the runtime through Utf16ToUtf8 into a
 * Utf16ConversionBuffer, whose size rule keeps the writes in bounds. Start-up has a fixed order of
 * calls, and a liveness pass runs from begin through its roots to end.
 */
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingFieldAttributes.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/ScriptingBackend/ScriptingBackendDravik.h"
#include "Runtime/ScriptingBackend/Utf16ConversionBuffer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Log lines and names are mostly ASCII, whose units are their own bytes:
// those are narrowed eight at a time, and the general conversion takes the
// rest from the first other unit on (a surrogate pair never starts below 0x80).
size_t Utf16ToUtf8(const char16_t* chars, size_t length, char* out)
{
    // Shared by the three stages below: while the text is ASCII one unit gives one byte, so i is
    // both the read position in chars and the write position in out.
    size_t i = 0;
#if defined(__SSE2__)
    // Selects the bits that are set in a unit of 0x80 or more. 0x0041 masks to 0, while 0x00e9
    // masks to 0x0080 and so marks its block as not ASCII.
    const __m128i high = _mm_set1_epi16(int16_t(0xff80));
    // A load reads 8 whole units, so the bound keeps it inside the string. With length 11 one
    // block runs at i = 0, then 8 + 8 > 11 ends the loop and the last 3 units go to the scalar
    // loop.
    for (; i + 8 <= length; i += 8)
    {
        // The unaligned load is required because chars + i need not lie on a 16-byte boundary.
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        // Each masked unit that is zero compares to 0xffff and contributes two bits to the byte
        // mask, so 0xffff means that all 8 units are ASCII. The break comes before the store: i
        // still points at the start of the mixed block, and the scalar loop takes its leading
        // ASCII units.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) != 0xffff)
            break;
        // The pack saturates to 0..255, which changes nothing here as the units are below 0x80.
        // Both halves of the result hold the same 8 bytes, and the low-half store writes just one
        // of them, so nothing lands beyond out + i + 8.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(units, units));
    }
#endif
    // Finishes a tail shorter than 8 units, or walks up to the first non-ASCII unit of the block
    // that ended the loop above. Without SSE2 it does the whole ASCII run.
    for (; i < length && chars[i] < 0x80; ++i)
        out[i] = char(chars[i]);
    // The result is a byte count and no terminator is written. For "abcé" i stops at 3, the
    // general conversion gets 1 unit and writes 2 bytes, and the sum is 5. Pure ASCII text skips
    // that call.
    return i == length ? length : i + dravik_utf16_to_utf8(chars + i, length - i, out + i);
}
} // namespace

// Sizes the buffer from a count of UTF-16 units, not of bytes or characters. m_Heap stays null
// when the built-in storage is enough, which is how the destructor knows that there is nothing to
// free.
Utf16ConversionBuffer::Utf16ConversionBuffer(size_t codeUnits) : m_Heap(nullptr)
{
    // One unit needs at most 3 bytes of UTF-8, and a surrogate pair needs 4 for its 2 units. Four
    // per unit therefore leaves at least one spare byte for each unit, which
    // scripting_string_to_utf8 uses for its NUL. Lowering the factor to 3 would take that room
    // away.
    const size_t bytes = codeUnits * 4;
    if (bytes >= kStackBytes)
        m_Heap = static_cast<char*>(VORLA_MALLOC(kMemTempAlloc, bytes));
}

Utf16ConversionBuffer::~Utf16ConversionBuffer()
{
    // The label must match the one used for the allocation in the constructor.
    if (m_Heap != nullptr)
        VORLA_FREE(kMemTempAlloc, m_Heap);
}

ScriptingClassPtr scripting_class_from_name(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    return dravik_class_from_name(image, nameSpace, name);
}

// Unlike scripting_class_from_name, which asks one given image, this takes the assembly by name.
// Since a missing manager also gives null, a null result alone does not prove that the class does
// not exist.
ScriptingClassPtr scripting_class_from_fullname(const char* assembly, const char* nameSpace, const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetScriptingClass(assembly, nameSpace, name) : nullptr;
}

const char* scripting_class_get_name(ScriptingClassPtr klass) { return dravik_class_get_name(klass); }
const char* scripting_class_get_namespace(ScriptingClassPtr klass) { return dravik_class_get_namespace(klass); }
// A class is not asked for its assembly directly: the name is the one the runtime keeps on the
// image that holds the class.
const char* scripting_class_get_assemblyname(ScriptingClassPtr klass) { return dravik_image_get_name(dravik_class_get_image(klass)); }
ScriptingClassPtr scripting_class_get_parent(ScriptingClassPtr klass) { return dravik_class_get_parent(klass); }
ScriptingClassPtr scripting_class_get_declaring_type(ScriptingClassPtr klass) { return dravik_class_get_nesting_type(klass); }
ScriptingImagePtr scripting_class_get_image(ScriptingClassPtr klass) { return dravik_class_get_image(klass); }
ScriptingTypePtr scripting_class_get_type(ScriptingClassPtr klass) { return dravik_class_get_type(klass); }

ScriptingSystemTypeObjectPtr scripting_class_get_object(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    // The cast just relabels the pointer as a System.Type handle;
    // scripting_class_from_systemtypeinstance goes the other way.
    return reinterpret_cast<ScriptingSystemTypeObjectPtr>(dravik_class_get_type_object(klass));
}

ScriptingSystemTypeObjectPtr scripting_class_get_system_type_object(ScriptingClassPtr klass) { return scripting_class_get_object(klass); }

ScriptingClassPtr scripting_class_from_systemtypeinstance(ScriptingSystemTypeObjectPtr type)
{
    return type != nullptr ? dravik_type_object_get_class(ToDravik(type)) : nullptr;
}

ScriptingClassPtr scripting_class_from_type(ScriptingTypePtr type) { return dravik_class_from_type(type); }
bool scripting_class_is_valuetype(ScriptingClassPtr klass) { return dravik_class_is_valuetype(klass); }
bool scripting_class_is_enum(ScriptingClassPtr klass) { return dravik_class_is_enum(klass); }
bool scripting_class_is_abstract(ScriptingClassPtr klass) { return dravik_class_is_abstract(klass); }
bool scripting_class_is_interface(ScriptingClassPtr klass) { return dravik_class_is_interface(klass); }
bool scripting_class_is_generic(ScriptingClassPtr klass) { return dravik_class_is_generic(klass); }
bool scripting_class_is_inflated(ScriptingClassPtr klass) { return dravik_class_is_inflated(klass); }
bool scripting_class_is_subclass_of(ScriptingClassPtr klass, ScriptingClassPtr other) { return dravik_class_is_subclass_of(klass, other, true); }
bool scripting_class_has_parent(ScriptingClassPtr klass, ScriptingClassPtr other) { return dravik_class_has_parent(klass, other); }
int scripting_class_instance_size(ScriptingClassPtr klass) { return dravik_class_instance_size(klass); }
int scripting_class_get_flags(ScriptingClassPtr klass) { return (int)dravik_class_get_flags(klass); }
ScriptingTypePtr scripting_class_enum_basetype(ScriptingClassPtr klass) { return dravik_class_enum_basetype(klass); }
int scripting_class_array_element_size(ScriptingClassPtr klass) { return dravik_class_array_element_size(klass); }
bool scripting_class_has_attribute(ScriptingClassPtr klass, ScriptingClassPtr attribute) { return dravik_class_has_attribute(klass, attribute); }
ScriptingFieldPtr scripting_class_get_field_from_name(ScriptingClassPtr klass, const char* name) { return dravik_class_get_field_from_name(klass, name); }

void scripting_class_get_methods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out)
{
    for (DravikMethod* method : dravik_class_get_methods(klass))
        out.push_back(method);
}

void scripting_class_get_fields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    for (DravikField* field : dravik_class_get_fields(klass))
        out.push_back(field);
}

void scripting_class_get_nested_types(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    for (DravikClass* nested : dravik_class_get_nested_types(klass))
        out.push_back(nested);
}

// Shares the search below, so its rules hold here too: the most derived match wins and open
// generic methods are passed over.
ScriptingMethodPtr scripting_class_get_method_from_name(ScriptingClassPtr klass, const char* name, int argumentCount)
{
    return scripting_class_get_method_from_name_filter(klass, name, argumentCount, ScriptingMethodFiltering::kAnyMethod);
}

namespace
{
// Each bit set in the filter is one more condition, and a bit left clear restricts nothing.
// kStaticMethods and kInstanceMethods together therefore reject every method instead of accepting
// both kinds.
bool PassesFilter(DravikMethod* method, int filter)
{
    using namespace ScriptingMethodFiltering;
    const bool isStatic = dravik_method_is_static(method);
    if ((filter & kStaticMethods) != 0 && !isStatic)
        return false;
    if ((filter & kInstanceMethods) != 0 && isStatic)
        return false;
    // Independent of the argumentCount of the search: with a count of -1 this bit picks the
    // overload without parameters, while with a count of 2 nothing can match.
    if ((filter & kNoArguments) != 0 && dravik_method_get_param_count(method) > 0)
        return false;
    return true;
}
} // namespace

// Walks from the class up through its parents and returns the first match, so a method of a
// derived class hides one of the same name and count in a base. Parameter types are not compared:
// among overloads with equal counts the first in the runtime's order wins.
ScriptingMethodPtr scripting_class_get_method_from_name_filter(ScriptingClassPtr klass, const char* name, int argumentCount,
                                                              int filter)
{
    using namespace ScriptingMethodFiltering;
    // Worked out once so that an unfiltered search skips PassesFilter. kDontSearchBaseClasses is
    // left out because it limits the walk over classes and says nothing about a single method.
    const bool filtered = (filter & (kInstanceMethods | kStaticMethods | kNoArguments)) != 0;
    // A null class never enters the loop and gives null.
    for (DravikClass* current = klass; current != nullptr; current = dravik_class_get_parent(current))
    {
        for (DravikMethod* method : dravik_class_get_methods(current))
        {
            if (std::strcmp(dravik_method_get_name(method), name) != 0)
                continue;
            // With a count of 1, overloads taking 0 or 2 parameters are skipped and the search
            // goes on.
            if (argumentCount != -1 && dravik_method_get_param_count(method) != argumentCount)
                continue;
            // A generic definition without concrete type arguments cannot be invoked, so it must
            // not hide a callable overload of the same name. Inflated methods have their type
            // arguments and stay eligible.
            if (dravik_method_is_generic(method) && !dravik_method_is_inflated(method))
                continue;
            if (!filtered || PassesFilter(method, filter))
                return method;
        }
        // Tested after the class's own methods have been tried, so the bit confines the search to
        // klass itself.
        if ((filter & kDontSearchBaseClasses) != 0)
            return nullptr;
    }
    return nullptr;
}

const char* scripting_method_get_name(ScriptingMethodPtr method) { return dravik_method_get_name(method); }
ScriptingClassPtr scripting_method_get_class(ScriptingMethodPtr method) { return dravik_method_get_class(method); }
ScriptingTypePtr scripting_method_get_returntype(ScriptingMethodPtr method) { return dravik_method_get_return_type(method); }
int scripting_method_get_argument_count(ScriptingMethodPtr method) { return dravik_method_get_param_count(method); }
ScriptingTypePtr scripting_method_get_nth_argumenttype(ScriptingMethodPtr method, int index) { return dravik_method_get_param_type(method, index); }
bool scripting_method_has_attribute(ScriptingMethodPtr method, ScriptingClassPtr attribute) { return dravik_method_has_attribute(method, attribute); }
bool scripting_method_is_instance(ScriptingMethodPtr method) { return !dravik_method_is_static(method); }
ScriptingMethodPtr scripting_produce_method_from_backend(DravikMethod* method) { return method; }

// Checks the argument count, then takes one of two invokers. Too few arguments are refused, but
// extra ones pass: 1 argument for 2 parameters is refused, 3 for 2 go through. Null is also a
// legal return value, so a caller that must tell a refusal or a throw from a result has to look at
// the exception slot.
ScriptingObjectPtr scripting_method_invoke(ScriptingMethodPtr method, void* target, ScriptingArguments& arguments,
                                           ScriptingExceptionPtr* exception, bool convertArguments)
{
    // The runtime reads one argument per parameter: a short pack is refused
    // as reflection refuses it, before anything is read past its end.
    if (arguments.GetCount() < dravik_method_get_param_count(method))
    {
        ScriptingExceptionPtr refused = scripting_exception_from_name_msg(dravik_get_corlib(), "System.Reflection",
                                                                          "TargetParameterCountException", "Parameter count mismatch.");
        // The slot is optional. Without one the refusal shows just as a null result.
        if (exception != nullptr)
            *exception = refused;
        return nullptr;
    }
    // This path reads the target as a managed object and each entry of the pack as an object
    // pointer. A target that is the address of raw value data belongs on the direct path below.
    if (convertArguments)
        return FromDravik(dravik_runtime_invoke_converting(method, static_cast<DravikObject*>(target),
                                                           reinterpret_cast<DravikObject**>(arguments.InArgs()), ToDravik(exception)));
    return FromDravik(dravik_runtime_invoke(method, target, arguments.InArgs(), ToDravik(exception)));
}

ScriptingObjectPtr scripting_method_invoke(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingArguments& arguments,
                                           ScriptingExceptionPtr* exception, bool convertArguments)
{
    // The cast to void* selects the other overload. Without it the call would resolve to this same
    // function and recurse without end.
    return scripting_method_invoke(method, static_cast<void*>(target), arguments, exception, convertArguments);
}

// The array carries no length, so the count check of scripting_method_invoke cannot be made here
// and a short array would be read past its end.
ScriptingObjectPtr scripting_method_invoke_argument_array(ScriptingMethodPtr method, ScriptingObjectPtr target, void** arguments,
                                                          ScriptingExceptionPtr* exception)
{
    return FromDravik(dravik_runtime_invoke(method, static_cast<void*>(target), arguments, ToDravik(exception)));
}

const char* scripting_field_get_name(ScriptingFieldPtr field) { return dravik_field_get_name(field); }
int scripting_field_get_flags(ScriptingFieldPtr field) { return (int)dravik_field_get_flags(field); }
ScriptingClassPtr scripting_field_get_parent(ScriptingFieldPtr field) { return dravik_field_get_parent(field); }
int scripting_field_get_offset(ScriptingFieldPtr field) { return dravik_field_get_offset(field); }
ScriptingTypePtr scripting_field_get_type(ScriptingFieldPtr field) { return dravik_field_get_type(field); }
// The field alone decides; the class argument plays no part in the lookup.
bool scripting_field_has_attribute(ScriptingClassPtr, ScriptingFieldPtr field, ScriptingClassPtr attribute) { return dravik_field_has_attribute(field, attribute); }
ScriptingArrayPtr scripting_field_get_custom_attributes(ScriptingFieldPtr field) { return FromDravik(dravik_field_get_custom_attributes(field)); }
int scripting_type_get_type(ScriptingTypePtr type) { return (int)dravik_type_get_type(type); }
ScriptingClassPtr scripting_type_get_class_or_element_class(ScriptingTypePtr type) { return dravik_type_get_class_or_element_class(type); }

core::string scripting_type_get_name(ScriptingTypePtr type)
{
    std::string name = dravik_type_get_name(type);
    // Copies by explicit size into a string under the engine's kMemString label, since the
    // runtime's std::string ends with this function.
    return core::string(name.data(), name.size(), kMemString);
}

ScriptingObjectPtr scripting_object_new(ScriptingClassPtr klass) { return FromDravik(dravik_object_new(klass)); }
ScriptingClassPtr scripting_object_get_class(ScriptingObjectPtr object) { return dravik_object_get_class(ToDravik(object)); }
ScriptingMethodPtr scripting_object_get_virtual_method(ScriptingObjectPtr object, ScriptingMethodPtr method) { return dravik_object_get_virtual_method(ToDravik(object), method); }
void* scripting_object_unbox(ScriptingObjectPtr boxed) { return dravik_object_unbox(ToDravik(boxed)); }
ScriptingObjectPtr scripting_value_box(ScriptingClassPtr valueClass, const void* data) { return FromDravik(dravik_value_box(valueClass, data)); }
// Relabels the pointer with no type test: the caller must already know that the object is an
// array.
ScriptingArrayPtr scripting_cast_object_to_array(ScriptingObjectPtr object) { return reinterpret_cast<ScriptingArrayPtr>(object); }

// Allocates the wrapper, then binds it to the engine object. No constructor is invoked in this
// function, and the value returned is the one the connect step gives back.
ScriptingObjectPtr scripting_vorla_engine_object_new(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = scripting_object_new(klass);
    if (wrapper == nullptr)
        return nullptr;
    return Scripting::ConnectScriptingWrapperToObject(wrapper, object);
}

// The constructor runs after the binding, so managed constructor code already finds the wrapper
// connected to its engine object. If it throws, the wrapper is still returned: check the slot and
// not just the pointer.
ScriptingObjectPtr scripting_vorla_engine_object_new_and_invoke_default_constructor(ScriptingClassPtr klass, Object* object,
                                                                                     ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr wrapper = scripting_vorla_engine_object_new(klass, object);
    // Without a wrapper there is nothing to construct, and the exception slot is left as the
    // caller set it.
    if (wrapper != nullptr)
        dravik_runtime_object_init(ToDravik(wrapper), ToDravik(exception));
    return wrapper;
}

void scripting_raise_exception(ScriptingExceptionPtr exception) { dravik_raise_exception(ToDravik(exception)); }

ScriptingExceptionPtr scripting_exception_from_name_msg(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                                        const char* message)
{
    return FromDravik(dravik_exception_from_name_msg(image, nameSpace, name, message));
}

ScriptingExceptionPtr scripting_exception_from_class_msg(ScriptingClassPtr klass, const char* message)
{
    return FromDravik(dravik_exception_from_class_msg(klass, message));
}

ScriptingExceptionPtr scripting_exception_argument_null(const char* parameterName)
{
    return FromDravik(dravik_get_exception_argument_null(parameterName));
}

// Makes construction a step of its own, for a caller that has work to do between
// scripting_object_new and the constructor.
void scripting_object_invoke_default_constructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    dravik_runtime_object_init(ToDravik(object), ToDravik(exception));
}

// A strong handle keeps its object alive until scripting_gchandle_free, so each one needs a
// matching free.
uint32_t scripting_gchandle_new(ScriptingObjectPtr object, bool pinned) { return dravik_gchandle_new(ToDravik(object), pinned); }
// A weak handle does not keep its object alive: scripting_gchandle_get_target can give null once
// the object is collected. The handle itself still has to be freed.
uint32_t scripting_gchandle_weakref_new(ScriptingObjectPtr object, bool trackResurrection)
{
    return dravik_gchandle_new_weakref(ToDravik(object), trackResurrection);
}
ScriptingObjectPtr scripting_gchandle_get_target(uint32_t handle) { return FromDravik(dravik_gchandle_get_target(handle)); }
void scripting_gchandle_free(uint32_t handle) { dravik_gchandle_free(handle); }

ScriptingStringPtr scripting_string_new(const char* utf8) { return FromDravik(dravik_string_new(utf8)); }
// byteLength counts UTF-8 bytes, not characters: "é" is 2. The text needs no terminator, unlike in
// the overload above.
ScriptingStringPtr scripting_string_new(const char* utf8, size_t byteLength) { return FromDravik(dravik_string_new_len(utf8, byteLength)); }
// Counts UTF-16 units, so a character outside the basic plane counts as 2. This is the number a
// Utf16ConversionBuffer has to be made with.
int scripting_string_length(ScriptingStringPtr string) { return dravik_string_length(ToDravik(string)); }
const char16_t* scripting_string_chars(ScriptingStringPtr string) { return dravik_string_chars(ToDravik(string)); }

core::string scripting_cpp_string_for(ScriptingStringPtr string)
{
    if (string == nullptr)
        return core::string(kMemString);
    const size_t length = (size_t)dravik_string_length(ToDravik(string));
    // A string of 100 units asks for 400 bytes, more than the 300 its text can need at worst.
    Utf16ConversionBuffer buffer(length);
    const size_t bytes = Utf16ToUtf8(dravik_string_chars(ToDravik(string)), length, buffer.Data());
    // The byte count is passed because the buffer holds no terminator here. It also keeps text
    // after an embedded NUL.
    return core::string(buffer.Data(), bytes, kMemString);
}

// The result points into the caller's buffer: it is valid while that buffer lives and until the
// buffer is written again. A null string gives an empty text, not a null pointer. Where the text
// may contain NULs, scripting_cpp_string_for keeps the full length, which a reader of this pointer
// cannot see.
const char* scripting_string_to_utf8(ScriptingStringPtr string, Utf16ConversionBuffer& buffer)
{
    char* text = buffer.Data();
    const size_t bytes = string != nullptr ? Utf16ToUtf8(dravik_string_chars(ToDravik(string)), (size_t)dravik_string_length(ToDravik(string)), text) : 0;
    // Five units of "€" give 15 bytes in a buffer sized for 20, so the NUL goes to index 15. A
    // buffer made for a shorter string would be overrun by the conversion or by this write.
    text[bytes] = '\0';
    return text;
}

// The element size is not used: the runtime gets just the element class and the length.
ScriptingArrayPtr scripting_array_new(ScriptingClassPtr elementClass, size_t, uint32_t length) { return FromDravik(dravik_array_new(elementClass, length)); }
ScriptingClassPtr scripting_array_class_get(ScriptingClassPtr elementClass, int rank) { return dravik_array_class_get(elementClass, (uint32_t)rank); }
uint32_t scripting_array_length(ScriptingArrayPtr array) { return dravik_array_length(ToDravik(array)); }
int scripting_array_element_size(ScriptingClassPtr arrayClass) { return dravik_array_element_size(arrayClass); }

// The process-wide settings are made before dravik_jit_init creates the root domain. The domain's
// configuration comes last because it needs the domain that call returns.
void scripting_runtime_start(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    dravik_runtime_unhandled_exception_policy_set(0);
    dravik_set_commandline_arguments(argc, argv, dataFolder);
    // Data folder first, then configuration folder, the reverse of this function's own parameters.
    // Both are plain strings, so the compiler would not notice a swap.
    dravik_set_dirs(dataFolder, configFolder);
    DravikDomain* domain = dravik_jit_init("DRAVIK Root Domain");
    dravik_domain_set_config(domain, dataFolder, "unused_application_configuration");
}

// Asks the runtime for its root domain, so nothing has to be kept from scripting_runtime_start.
void scripting_runtime_stop() { dravik_jit_cleanup(dravik_get_root_domain()); }

ScriptingImagePtr scripting_domain_assembly_open(ScriptingDomainPtr domain, const char* assemblyName)
{
    return dravik_domain_assembly_open(domain, assemblyName);
}

const void* scripting_lookup_internal_call(const char* callerSignature, const char** type)
{
    return dravik_lookup_internal_call(callerSignature, type);
}

const void* scripting_resolve_internal_call(const char* callerSignature, const char** type)
{
    return dravik_resolve_internal_call(callerSignature, type);
}

ScriptingImagePtr scripting_get_corlib() { return dravik_get_corlib(); }
ScriptingDomainPtr scripting_domain_get() { return dravik_domain_get(); }
ScriptingThreadPtr scripting_thread_current() { return dravik_thread_current(); }
// Attached means that the runtime has a thread record for the calling thread; the answer says
// nothing about other threads.
bool scripting_thread_is_attached() { return dravik_thread_current() != nullptr; }
ScriptingThreadPtr scripting_thread_attach(ScriptingDomainPtr domain) { return dravik_thread_attach(domain); }
void scripting_thread_detach(ScriptingThreadPtr thread) { dravik_thread_detach(thread); }
// The requested generation is ignored and 0 is passed on, in line with the 0 that
// scripting_gc_maxgeneration reports as the highest.
void scripting_gc_collect_unsafe(int) { dravik_gc_collect(0); }
int scripting_gc_maxgeneration() { return 0; }
// Does nothing: the event mask has no effect here.
void scripting_profiler_set_events(int) {}
void scripting_add_internal_call(const char* name, const void* function, const char* type)
{
    dravik_add_internal_call(name, function, type);
}

// Opens a pass: the returned state goes to the root and statics calls, and then to the end call.
// The two world callbacks have the same type, started before stopped, so exchanging them would
// compile without a warning.
DravikLivenessState* scripting_liveness_calculation_begin(ScriptingClassPtr filter, int capacity, ScriptingLivenessReport report,
                                                          void* userData, ScriptingLivenessWorldCallback onWorldStarted,
                                                          ScriptingLivenessWorldCallback onWorldStopped)
{
    // The cast makes the runtime call report through its own function type.
    // ScriptingLivenessReport and DravikLivenessReport must keep matching parameters, as the
    // compiler no longer checks this.
    return dravik_vorla_liveness_calculation_begin(filter, capacity, reinterpret_cast<DravikLivenessReport>(report), userData,
                                                   onWorldStarted, onWorldStopped);
}
void scripting_liveness_calculation_from_root(ScriptingObjectPtr root, DravikLivenessState* state) { dravik_vorla_liveness_calculation_from_root(ToDravik(root), state); }
void scripting_liveness_calculation_from_statics(DravikLivenessState* state) { dravik_vorla_liveness_calculation_from_statics(state); }
// Must be reached on every path after begin, early exits included, because the other attached
// threads stay stopped until then.
void scripting_liveness_calculation_end(DravikLivenessState* state) { dravik_vorla_liveness_calculation_end(state); }
