#pragma once
// The one layer through which engine code reaches the managed runtime. Any
// thread may call it once attached (ScopedThreadAttach); it keeps no state.
// Handles are not checked for null unless a comment says so.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/ScriptingBackend/InternalCallAbi.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

class Object;
class ScriptingArguments;
class Utf16ConversionBuffer;

// Classes.
ScriptingClassPtr scripting_class_from_name(ScriptingImagePtr image, const char* nameSpace, const char* name);
// Through the script manager's assembly list; null while there is no script manager.
ScriptingClassPtr scripting_class_from_fullname(const char* assembly, const char* nameSpace, const char* name);
const char* scripting_class_get_name(ScriptingClassPtr klass);
const char* scripting_class_get_namespace(ScriptingClassPtr klass);
const char* scripting_class_get_assemblyname(ScriptingClassPtr klass);
ScriptingClassPtr scripting_class_get_parent(ScriptingClassPtr klass);
ScriptingClassPtr scripting_class_get_declaring_type(ScriptingClassPtr klass);
ScriptingImagePtr scripting_class_get_image(ScriptingClassPtr klass);
ScriptingTypePtr scripting_class_get_type(ScriptingClassPtr klass);
// Null class gives null.
ScriptingSystemTypeObjectPtr scripting_class_get_object(ScriptingClassPtr klass);
ScriptingSystemTypeObjectPtr scripting_class_get_system_type_object(ScriptingClassPtr klass);
// Null gives null.
ScriptingClassPtr scripting_class_from_systemtypeinstance(ScriptingSystemTypeObjectPtr type);
ScriptingClassPtr scripting_class_from_type(ScriptingTypePtr type);
bool scripting_class_is_valuetype(ScriptingClassPtr klass);
bool scripting_class_is_enum(ScriptingClassPtr klass);
bool scripting_class_is_abstract(ScriptingClassPtr klass);
bool scripting_class_is_interface(ScriptingClassPtr klass);
bool scripting_class_is_generic(ScriptingClassPtr klass);
bool scripting_class_is_inflated(ScriptingClassPtr klass);
bool scripting_class_is_subclass_of(ScriptingClassPtr klass, ScriptingClassPtr other);
bool scripting_class_has_parent(ScriptingClassPtr klass, ScriptingClassPtr other);
int scripting_class_instance_size(ScriptingClassPtr klass);
int scripting_class_get_flags(ScriptingClassPtr klass);
ScriptingTypePtr scripting_class_enum_basetype(ScriptingClassPtr klass);
int scripting_class_array_element_size(ScriptingClassPtr klass);
bool scripting_class_has_attribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
ScriptingFieldPtr scripting_class_get_field_from_name(ScriptingClassPtr klass, const char* name);
// Append the class's own members in table order; nothing inherited.
void scripting_class_get_methods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out);
void scripting_class_get_fields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
void scripting_class_get_nested_types(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
// argumentCount -1 accepts any count; base classes are searched.
ScriptingMethodPtr scripting_class_get_method_from_name(ScriptingClassPtr klass, const char* name, int argumentCount);
// filter: ScriptingMethodFiltering bits.
ScriptingMethodPtr scripting_class_get_method_from_name_filter(ScriptingClassPtr klass, const char* name, int argumentCount,
                                                              int filter);

// Methods.
const char* scripting_method_get_name(ScriptingMethodPtr method);
ScriptingClassPtr scripting_method_get_class(ScriptingMethodPtr method);
ScriptingTypePtr scripting_method_get_returntype(ScriptingMethodPtr method);
int scripting_method_get_argument_count(ScriptingMethodPtr method);
ScriptingTypePtr scripting_method_get_nth_argumenttype(ScriptingMethodPtr method, int index);
bool scripting_method_has_attribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
bool scripting_method_is_instance(ScriptingMethodPtr method);
ScriptingMethodPtr scripting_produce_method_from_backend(DravikMethod* method);
// Calls with the pack's argument pointer array. convertArguments: every
// argument is a managed object converted to its parameter type. A pack with
// fewer arguments than parameters gives
// System.Reflection.TargetParameterCountException in the slot, no call.
ScriptingObjectPtr scripting_method_invoke(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingArguments& arguments,
                                           ScriptingExceptionPtr* exception, bool convertArguments);
// As above with an explicit target address (value data of a value-type method).
ScriptingObjectPtr scripting_method_invoke(ScriptingMethodPtr method, void* target, ScriptingArguments& arguments,
                                           ScriptingExceptionPtr* exception, bool convertArguments);
// The runtime's uniform invoker: one argument pointer per parameter (values
// by address, references as themselves); the caller gives exactly as many.
ScriptingObjectPtr scripting_method_invoke_argument_array(ScriptingMethodPtr method, ScriptingObjectPtr target, void** arguments,
                                                          ScriptingExceptionPtr* exception);

// Fields and types.
const char* scripting_field_get_name(ScriptingFieldPtr field);
int scripting_field_get_flags(ScriptingFieldPtr field);
ScriptingClassPtr scripting_field_get_parent(ScriptingFieldPtr field);
// From the object start, header included.
int scripting_field_get_offset(ScriptingFieldPtr field);
ScriptingTypePtr scripting_field_get_type(ScriptingFieldPtr field);
bool scripting_field_has_attribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attribute);
int scripting_type_get_type(ScriptingTypePtr type);
ScriptingClassPtr scripting_type_get_class_or_element_class(ScriptingTypePtr type);
core::string scripting_type_get_name(ScriptingTypePtr type);

// Objects.
ScriptingObjectPtr scripting_object_new(ScriptingClassPtr klass);
ScriptingClassPtr scripting_object_get_class(ScriptingObjectPtr object);
ScriptingMethodPtr scripting_object_get_virtual_method(ScriptingObjectPtr object, ScriptingMethodPtr method);
void* scripting_object_unbox(ScriptingObjectPtr boxed);
// A new box of the value class holding a copy of data.
ScriptingObjectPtr scripting_value_box(ScriptingClassPtr valueClass, const void* data);
ScriptingArrayPtr scripting_cast_object_to_array(ScriptingObjectPtr object);
// A wrapper of the class bound to the engine object; null when allocation fails.
ScriptingObjectPtr scripting_vorla_engine_object_new(ScriptingClassPtr klass, Object* object);
ScriptingObjectPtr scripting_vorla_engine_object_new_and_invoke_default_constructor(ScriptingClassPtr klass, Object* object,
                                                                                     ScriptingExceptionPtr* exception);

// Exceptions. Raising unwinds into the managed caller: only from managed code.
[[noreturn]] void scripting_raise_exception(ScriptingExceptionPtr exception);
// A new exception of the named class with the message; null when no such class.
ScriptingExceptionPtr scripting_exception_from_name_msg(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                                        const char* message);
ScriptingExceptionPtr scripting_exception_from_class_msg(ScriptingClassPtr klass, const char* message);
ScriptingExceptionPtr scripting_exception_argument_null(const char* parameterName);
// Runs the class's default constructor on the object; a throw lands in the slot.
void scripting_object_invoke_default_constructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);

// GC handles (the runtime's table is thread-safe).
uint32_t scripting_gchandle_new(ScriptingObjectPtr object, bool pinned);
uint32_t scripting_gchandle_weakref_new(ScriptingObjectPtr object, bool trackResurrection);
ScriptingObjectPtr scripting_gchandle_get_target(uint32_t handle);
void scripting_gchandle_free(uint32_t handle);

// Strings.
ScriptingStringPtr scripting_string_new(const char* utf8);
ScriptingStringPtr scripting_string_new(const char* utf8, size_t byteLength);
// Null gives "".
core::string scripting_cpp_string_for(ScriptingStringPtr string);
// The same text and a NUL, written into a buffer made for the string's length.
const char* scripting_string_to_utf8(ScriptingStringPtr string, Utf16ConversionBuffer& buffer);
int scripting_string_length(ScriptingStringPtr string);
const char16_t* scripting_string_chars(ScriptingStringPtr string);

// Arrays.
ScriptingArrayPtr scripting_array_new(ScriptingClassPtr elementClass, size_t elementSize, uint32_t length);
ScriptingClassPtr scripting_array_class_get(ScriptingClassPtr elementClass, int rank);
uint32_t scripting_array_length(ScriptingArrayPtr array);
int scripting_array_element_size(ScriptingClassPtr arrayClass);
// No bounds check: the caller keeps index below the length.
inline void* scripting_array_element_ptr(ScriptingArrayPtr array, uint32_t index, size_t elementSize)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayHeaderSize + size_t(index) * elementSize;
}

// Runtime.
// Start and stop of the runtime from its folders, once per process.
void scripting_runtime_start(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
void scripting_runtime_stop();
// Null when the assembly is not known.
ScriptingImagePtr scripting_domain_assembly_open(ScriptingDomainPtr domain, const char* assemblyName);
// The function registered for the caller signature, or null; type, when given,
// receives the name of the type it was registered with.
const void* scripting_lookup_internal_call(const char* callerSignature, const char** type = nullptr);
// As the lookup, but an unregistered signature raises System.MissingMethodException.
const void* scripting_resolve_internal_call(const char* callerSignature, const char** type = nullptr);
ScriptingImagePtr scripting_get_corlib();
ScriptingDomainPtr scripting_domain_get();
ScriptingThreadPtr scripting_thread_current();
bool scripting_thread_is_attached();
ScriptingThreadPtr scripting_thread_attach(ScriptingDomainPtr domain);
void scripting_thread_detach(ScriptingThreadPtr thread);
void scripting_gc_collect_unsafe(int generation);
int scripting_gc_maxgeneration();
void scripting_profiler_set_events(int mask);
// Registers the function under the name with the name of its type; a native
// function goes through its adapter (scripting_add_internal_call<&F>(name)).
void scripting_add_internal_call(const char* name, const void* function, const char* type);
template<auto Function>
void scripting_add_internal_call(const char* name)
{
    scripting_add_internal_call(name, InternalCallAdapter<Function>::Address(), InternalCallAdapter<Function>::TypeName());
}

// Reachability pass over the heap for one class. From begin to end the other
// attached threads are stopped: the caller allocates nothing meanwhile and
// takes no lock they may hold.
typedef void (*ScriptingLivenessReport)(ScriptingObjectPtr* objects, int count, void* userData);
typedef void (*ScriptingLivenessWorldCallback)();
struct DravikLivenessState;
DravikLivenessState* scripting_liveness_calculation_begin(ScriptingClassPtr filter, int capacity, ScriptingLivenessReport report,
                                                          void* userData, ScriptingLivenessWorldCallback onWorldStarted,
                                                          ScriptingLivenessWorldCallback onWorldStopped);
void scripting_liveness_calculation_from_root(ScriptingObjectPtr root, DravikLivenessState* state);
void scripting_liveness_calculation_from_statics(DravikLivenessState* state);
void scripting_liveness_calculation_end(DravikLivenessState* state);

// Stack traces.
void scripting_stack_trace_info_for(ScriptingExceptionPtr exception, StackTraceInfo& info);
// The log's preprocessor for script-only stack traces.
void ExtractStacktrace(const char* message, core::string& strippedStacktrace, core::string& stacktrace, int errorNum,
                       core::string& file, int* line, uint32_t flags, int32_t instanceID);
void PostprocessStacktrace(const char* stacktrace, core::string& processed);
