/*
 * Runs managed methods through their thunks and turns what a body throws into the caller's
 * exception slot, or lets it unwind when there is no slot. The converting, array, virtual and
 * value entry points prepare target and arguments, then meet in one internal Invoke, which enters
 * a frame, calls the thunk and catches. Two thread-local pointers tie this together: the innermost
 * frame, and a pending request to deliver a value result without a box, which the thunk's boxing
 * step answers. The rest builds exception objects without running their constructors, grows their
 * stack traces while they unwind, and reports those nobody caught.
 */
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

namespace
{
std::atomic<DravikUnhandledExceptionHook> g_UnhandledHook{nullptr};
std::atomic<void*> g_UnhandledUserData{nullptr};
// Nonzero is passed to the domain's event as its terminating flag.
std::atomic<int> g_UnhandledPolicy{0};

// Calls with up to 16 parameters convert into a stack array; a 17th moves all of them to a heap
// vector.
constexpr int kInlineArguments = 16;

// Points into the native stack of the innermost invocation, so it must be put back before that
// call's stack goes away; FrameScope does this.
thread_local const DravikFrame* t_TopFrame = nullptr;

// A caller that takes a value result unboxed: the frame whose body's result
// goes to out instead of a box.
struct UnboxedResult
{
    // Filled in by Invoke once the frame exists. Comparing it with t_TopFrame tells this body's
    // result from that of a call nested inside it.
    const DravikFrame* frame;
    void* out;
    // Room at out in bytes, not the size of the result.
    size_t size;
    // Set once the bytes are in out. It also tells a delivered value apart from an ordinary null
    // return.
    bool written;
};
// Stays set while the body makes plain nested calls, so readers must check the frame as well as
// the pointer.
thread_local UnboxedResult* t_Unboxed = nullptr;

// Enters a method's frame for the length of its call, also when it raises.
struct FrameScope
{
    DravikFrame frame;
    // The old top is saved as the caller before the body of the constructor replaces it.
    explicit FrameScope(const DravikMethod* method) : frame{method, t_TopFrame} { t_TopFrame = &frame; }
    ~FrameScope() { t_TopFrame = frame.caller; }
    // t_TopFrame holds the address of the member, so a copy would restore the list a second time.
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};

bool IsException(DravikObject* o)
{
    // Guards the casts to CorlibException in this file: an object of another class does not have
    // those fields. Null counts as no exception.
    return o && dravik_class_is_subclass_of(o->klass, DravikCorlib().exception, false);
}

DravikObject* FromName(const char* ns, const char* name, const char* message)
{
    return dravik_exception_from_name_msg(dravik_get_corlib(), ns, name, message);
}

DravikObject* ArgumentFromName(const char* name, const char* paramName, const char* message)
{
    DravikObject* e = FromName("System", name, message);
    // The cast holds because the names passed in are ArgumentException and two classes derived
    // from it. A null paramName leaves the field untouched.
    if (e && paramName)
        reinterpret_cast<CorlibArgumentException*>(e)->paramName = dravik_string_new(paramName);
    return e;
}

// Numeric conversion of a boxed primitive to another primitive parameter.
bool ConvertPrimitive(DravikObject* box, DravikClass* to, void* out)
{
    // Works in two steps: the source is widened to both an int64 and a double, then the target
    // takes whichever fits and narrows it. An Int32 of 300 for a Byte parameter is stored as 44,
    // and a Double of 2.9 for an Int32 as 2. A type code missing from either switch gives false.
    DravikTypeCode from = box->klass->byvalType.code;
    DravikTypeCode code = to->byvalType.code;
    const void* p = dravik_object_unbox(box);
    bool isFloat = from == kDravikTypeR4 || from == kDravikTypeR8;
    int64_t i = 0;
    double d = 0;
    switch (from)
    {
    case kDravikTypeBoolean: i = *static_cast<const uint8_t*>(p) != 0; break;
    case kDravikTypeI1: i = *static_cast<const int8_t*>(p); break;
    case kDravikTypeU1: i = *static_cast<const uint8_t*>(p); break;
    case kDravikTypeI2: i = *static_cast<const int16_t*>(p); break;
    case kDravikTypeChar:
    case kDravikTypeU2: i = *static_cast<const uint16_t*>(p); break;
    case kDravikTypeI4: i = *static_cast<const int32_t*>(p); break;
    case kDravikTypeU4: i = *static_cast<const uint32_t*>(p); break;
    case kDravikTypeI8:
    case kDravikTypeU8: i = *static_cast<const int64_t*>(p); break;
    case kDravikTypeR4: d = *static_cast<const float*>(p); break;
    case kDravikTypeR8: d = *static_cast<const double*>(p); break;
    default: return false;
    }
    if (!isFloat)
        d = double(i);
    else
        i = int64_t(d);
    switch (code)
    {
    case kDravikTypeBoolean: *static_cast<uint8_t*>(out) = i != 0; return true;
    // Signed and unsigned targets of one width share a case because the stored bits are the same:
    // -1 becomes 0xFF for both.
    case kDravikTypeI1:
    case kDravikTypeU1: *static_cast<uint8_t*>(out) = uint8_t(i); return true;
    case kDravikTypeI2:
    case kDravikTypeU2:
    case kDravikTypeChar: *static_cast<uint16_t*>(out) = uint16_t(i); return true;
    case kDravikTypeI4:
    case kDravikTypeU4: *static_cast<uint32_t*>(out) = uint32_t(i); return true;
    case kDravikTypeI8:
    case kDravikTypeU8: *static_cast<int64_t*>(out) = i; return true;
    case kDravikTypeR4: *static_cast<float*>(out) = float(d); return true;
    case kDravikTypeR8: *static_cast<double*>(out) = d; return true;
    default: return false;
    }
}

[[noreturn]] void RaiseCannotConvert(DravikObject* arg, DravikType* to)
{
    std::string message = "Object of type '" + dravik_class_get_full_name(arg->klass) +
                          "' cannot be converted to type '" + dravik_type_get_name(to) + "'.";
    dravik_raise_exception(dravik_get_exception_argument(nullptr, message.c_str()));
}

// Turns one managed argument into what the method's body expects.
void* ConvertArgument(DravikObject** slot, DravikType* t)
{
    DravikObject* arg = *slot;
    DravikClass* k = t->klass;
    // A generic parameter has no class to check against, so the reference goes through as it is.
    if (!k)
        return arg;
    // valueType is filled by set-up, so the class must be ready before the test below.
    DravikReady(k);
    if (!k->valueType)
    {
        // Null is accepted for a reference parameter.
        if (arg && !dravik_class_is_assignable_from(k, arg->klass))
            RaiseCannotConvert(arg, t);
        // By reference, the body gets the address of the caller's slot, so a reference it assigns
        // lands in the caller's array.
        return t->byRef ? static_cast<void*>(slot) : arg;
    }
    // A box of exactly the parameter's class is used directly. Otherwise a new box is made: an
    // Int32 of 7 for an Int64 parameter becomes an Int64 box of 7, while a null argument passes
    // the box as newly created.
    if (!arg || arg->klass != k)
    {
        DravikObject* box = dravik_object_new(k);
        if (arg && !ConvertPrimitive(arg, k, dravik_object_unbox(box)))
            RaiseCannotConvert(arg, t);
        // The body will write into the new box, so the caller's slot must refer to it or the
        // written value would be lost to the caller.
        if (t->byRef)
            *slot = box;
        arg = box;
    }
    return dravik_object_unbox(arg);
}
} // namespace

void dravik_detail::RaiseOpenGenericCall(const DravikMethod* method)
{
    // Reached from the generic thunks when the method carries no type arguments. The temporary
    // string lives until the full expression ends, so its characters are valid while the exception
    // is built.
    dravik_raise_exception(dravik_get_exception_invalid_operation(
        ("Late bound operations cannot be performed on types or methods for which ContainsGenericParameters is true: " +
         dravik_method_get_full_name(method))
            .c_str()));
}

DravikObject* dravik_detail::BoxResult(const DravikMethod* method, const void* data)
{
    // Answers a pending unboxed request when there is one, otherwise boxes. If body A was called
    // for an unboxed value and itself invokes B, the request is still A's but the top frame is
    // B's, so B's result gets a box and A's buffer stays untouched.
    UnboxedResult* unboxed = t_Unboxed;
    if (unboxed && unboxed->frame == t_TopFrame && !unboxed->written)
    {
        DravikClass* k = DravikReady(method->returnType->klass);
        // instanceSize counts the object header, which the raw value does not have.
        const size_t size = size_t(k->instanceSize) - kDravikObjectHeaderSize;
        // A value wider than the buffer falls through to the box instead of being cut off.
        if (k->valueType && size <= unboxed->size)
        {
            std::memcpy(unboxed->out, data, size);
            unboxed->written = true;
            // The null here means the value is already in out; the written flag carries that news
            // to dravik_runtime_invoke_value.
            return nullptr;
        }
    }
    return dravik_value_box(method->returnType->klass, data);
}

namespace
{
DravikObject* Invoke(const DravikMethod* method, void* target, void** params, DravikObject** exception, UnboxedResult* unboxed)
{
    if (exception)
        *exception = nullptr;
    // Must be declared before the unboxed scope, which takes the address of its frame. Both are
    // undone by destructors, so a raising body restores them too.
    FrameScope scope(method);
    struct UnboxedScope
    {
        // Read before the constructor body installs a new request, and put back on every exit. A
        // plain call passes null and leaves an outer request in place.
        UnboxedResult* saved = t_Unboxed;
        explicit UnboxedScope(UnboxedResult* mine, const DravikFrame* frame)
        {
            if (mine)
            {
                mine->frame = frame;
                t_Unboxed = mine;
            }
        }
        ~UnboxedScope() { t_Unboxed = saved; }
    } unboxedScope(unboxed, &scope.frame);
    try
    {
        // Raised inside the try, so a method without a body reports through the same slot and
        // stack trace as one that throws.
        if (!method->thunk)
            dravik_raise_exception(dravik_get_exception_missing_method(dravik_method_get_full_name(method).c_str()));
        return method->thunk(method, target, params);
    }
    catch (const DravikManagedException& e)
    {
        // Each invocation the exception unwinds through adds its own method, which builds the
        // trace from the innermost call outwards.
        DravikAppendStackFrame(e.exception, method);
        if (!exception)
            throw;
        *exception = e.exception;
    }
    catch (const std::exception& e)
    {
        // A C++ exception from a body becomes a System.Exception carrying its what() text. Without
        // a slot it is raised again as a managed exception, so outer invocations handle it in the
        // handler above.
        DravikObject* managed = dravik_exception_from_name_msg(dravik_get_corlib(), "System", "Exception", e.what());
        DravikAppendStackFrame(managed, method);
        if (!exception)
            dravik_raise_exception(managed);
        *exception = managed;
    }
    return nullptr;
}
} // namespace

DravikObject* dravik_runtime_invoke(const DravikMethod* method, void* target, void** params, DravikObject** exception)
{
    return Invoke(method, target, params, exception, nullptr);
}

DravikObject* dravik_runtime_invoke_converting(const DravikMethod* method, DravikObject* target, DravikObject** params,
                                               DravikObject** exception)
{
    // Cleared here as well as in Invoke, because a failed conversion returns before Invoke is
    // reached.
    if (exception)
        *exception = nullptr;
    size_t count = method->params.size();
    void* inlineArgs[kInlineArguments];
    std::vector<void*> heapArgs;
    void** args = inlineArgs;
    if (count > kInlineArguments)
    {
        heapArgs.resize(count);
        args = heapArgs.data();
    }
    void* self = target;
    try
    {
        // params is read only for declared parameters, so it may be null for a method without any.
        // By-reference value parameters can replace entries in it.
        for (size_t i = 0; i < count; ++i)
            args[i] = ConvertArgument(&params[i], method->params[i]);
        // A static method keeps the target as given; an instance method of a value type expects
        // the data inside the box.
        if (target && DravikReady(method->klass)->valueType && !(method->flags & kDravikMethodStatic))
            self = dravik_object_unbox(target);
    }
    catch (const DravikManagedException& e)
    {
        // Conversion runs before the method's frame is entered, so this failure adds no stack line
        // for the method.
        if (!exception)
            throw;
        *exception = e.exception;
        return nullptr;
    }
    return dravik_runtime_invoke(method, self, args, exception);
}

DravikObject* dravik_runtime_invoke_array(const DravikMethod* method, DravikObject* target, DravikArray* params,
                                          DravikObject** exception)
{
    // One element for two parameters is refused; three are accepted and the third is never read.
    if (params && params->length < method->params.size())
    {
        DravikObject* e = dravik_get_exception_argument("parameters", "Parameter count mismatch.");
        if (!exception)
            dravik_raise_exception(e);
        *exception = e;
        return nullptr;
    }
    // Points at the array's own elements, so boxes replaced for by-reference parameters show up in
    // the caller's array.
    DravikObject** data = params ? dravik_array_data<DravikObject*>(params) : nullptr;
    return dravik_runtime_invoke_converting(method, target, data, exception);
}

void dravik_runtime_object_init(DravikObject* object, DravikObject** exception)
{
    if (exception)
        *exception = nullptr;
    // The first non-static parameterless constructor on the way up runs, and no other. If the
    // chain has none, nothing runs and no exception is set.
    for (DravikClass* k = object->klass; k; k = dravik_class_get_parent(k))
        if (DravikMethod* ctor = dravik_class_get_method_from_name(k, ".ctor", 0))
        {
            if (!(ctor->flags & kDravikMethodStatic))
            {
                void* self = DravikReady(k)->valueType ? dravik_object_unbox(object) : object;
                dravik_runtime_invoke(ctor, self, nullptr, exception);
                return;
            }
        }
}

DravikObject* dravik_runtime_invoke_virtual(const DravikMethod* method, DravikObject* target, void** params,
                                            DravikObject** exception)
{
    DravikMethod* resolved = dravik_object_get_virtual_method(target, const_cast<DravikMethod*>(method));
    void* self = target;
    // The test is on the class that declares the resolved method, not on the target's class: a
    // boxed struct running a method inherited from System.Object is passed as the object, while
    // its own override gets the data inside the box.
    if (target && DravikReady(resolved->klass)->valueType)
        self = dravik_object_unbox(target);
    return dravik_runtime_invoke(resolved, self, params, exception);
}

bool dravik_runtime_invoke_value(const DravikMethod* method, void* target, void** params, void* out, size_t outSize,
                                 DravikObject** exception)
{
    // Lives on this stack for the length of the call; Invoke sets its frame.
    UnboxedResult unboxed{nullptr, out, outSize, false};
    DravikObject* result = Invoke(method, target, params, exception, &unboxed);
    // Checked first, since a value written straight to out comes with a null result.
    if (unboxed.written)
        return true;
    // A body that made its own box, or a result class wider than out.
    if (!result || !DravikReady(result->klass)->valueType)
        return false;
    const size_t size = size_t(result->klass->instanceSize) - kDravikObjectHeaderSize;
    if (size > outSize)
        return false;
    std::memcpy(out, dravik_object_unbox(result), size);
    return true;
}

bool dravik_runtime_invoke_virtual_value(const DravikMethod* method, DravikObject* target, void** params, void* out,
                                         size_t outSize, DravikObject** exception)
{
    DravikMethod* resolved = dravik_object_get_virtual_method(target, const_cast<DravikMethod*>(method));
    void* self = target;
    if (target && DravikReady(resolved->klass)->valueType)
        self = dravik_object_unbox(target);
    return dravik_runtime_invoke_value(resolved, self, params, out, outSize, exception);
}

// ---- exceptions ------------------------------------------------------------

DravikObject* dravik_exception_from_class_msg(DravikClass* klass, const char* message)
{
    if (!klass)
        return nullptr;
    DravikObject* e = dravik_object_new(klass);
    // The message is set directly in the field, and only for classes derived from
    // System.Exception. A null message leaves the field as created.
    if (e && message && IsException(e))
        reinterpret_cast<CorlibException*>(e)->message = dravik_string_new(message);
    return e;
}

DravikObject* dravik_exception_from_name_msg(DravikImage* image, const char* nameSpace, const char* name,
                                             const char* message)
{
    DravikClass* k = dravik_class_from_name(image, nameSpace, name);
    // A missing exception class ends the process here, so callers of the by-name form get no null
    // for an unknown name.
    if (!k)
        DravikFatal("no exception class %s.%s in %s", nameSpace, name, image ? image->name.c_str() : "(null)");
    return dravik_exception_from_class_msg(k, message);
}

DravikObject* dravik_get_exception_null_reference(const char* message)
{
    // Only a null message gets the default text; an empty one is kept, which dravik_raise_if_null
    // relies on.
    return FromName("System", "NullReferenceException", message ? message : "Object reference not set to an instance of an object");
}

DravikObject* dravik_get_exception_argument(const char* paramName, const char* message)
{
    return ArgumentFromName("ArgumentException", paramName, message);
}

DravikObject* dravik_get_exception_argument_null(const char* paramName)
{
    return ArgumentFromName("ArgumentNullException", paramName, "Value cannot be null.");
}

DravikObject* dravik_get_exception_argument_out_of_range(const char* paramName)
{
    return ArgumentFromName("ArgumentOutOfRangeException", paramName,
                            "Specified argument was out of the range of valid values.");
}

DravikObject* dravik_get_exception_invalid_operation(const char* message)
{
    return FromName("System", "InvalidOperationException", message);
}

DravikObject* dravik_get_exception_index_out_of_range()
{
    return FromName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

DravikObject* dravik_get_exception_invalid_cast()
{
    return FromName("System", "InvalidCastException", "Specified cast is not valid.");
}

DravikObject* dravik_get_exception_missing_method(const char* message)
{
    return FromName("System", "MissingMethodException", message);
}

DravikObject* dravik_get_exception_not_supported(const char* message)
{
    return FromName("System", "NotSupportedException", message);
}

DravikString* dravik_exception_get_message(DravikObject* exception)
{
    // Null, or an object that is not an exception, gives null here and in the two getters below.
    return IsException(exception) ? reinterpret_cast<CorlibException*>(exception)->message : nullptr;
}

DravikString* dravik_exception_get_stack_trace(DravikObject* exception)
{
    return IsException(exception) ? reinterpret_cast<CorlibException*>(exception)->stackTrace : nullptr;
}

DravikObject* dravik_exception_get_inner(DravikObject* exception)
{
    return IsException(exception) ? reinterpret_cast<CorlibException*>(exception)->innerException : nullptr;
}

void dravik_exception_set_inner(DravikObject* exception, DravikObject* inner)
{
    if (IsException(exception))
        reinterpret_cast<CorlibException*>(exception)->innerException = inner;
}

const DravikFrame* DravikCurrentFrame()
{
    return t_TopFrame;
}

size_t dravik_thread_get_frame_methods(const DravikMethod** methods, size_t capacity)
{
    // Counting goes on past capacity: five frames with room for three write the innermost three
    // and return 5, so the caller can tell the list was cut.
    size_t count = 0;
    for (const DravikFrame* frame = t_TopFrame; frame != nullptr; frame = frame->caller, ++count)
        if (count < capacity)
            methods[count] = frame->method;
    return count;
}

void DravikAppendStackFrame(DravikObject* exception, const DravikMethod* method)
{
    if (!IsException(exception))
        return;
    auto* e = reinterpret_cast<CorlibException*>(exception);
    // The first line has no newline before it and later ones do, so the trace never ends in an
    // empty line.
    std::string frame = e->stackTrace && e->stackTrace->length ? "\n  at " : "  at ";
    frame += dravik_class_get_full_name(method->klass);
    frame += '.';
    frame += method->name;
    frame += " (";
    for (size_t i = 0; i < method->params.size(); ++i)
    {
        if (i)
            frame += ',';
        frame += dravik_type_get_name(method->params[i]);
    }
    frame += ')';
    // Earlier text stays in front. Managed strings are not edited in place; the field is pointed
    // at a new one.
    e->stackTrace = dravik_string_concat(e->stackTrace, dravik_string_new(frame.c_str()));
}

void dravik_raise_exception(DravikObject* exception)
{
    // Raising null raises a NullReferenceException with the default text instead.
    if (!exception)
        exception = dravik_get_exception_null_reference(nullptr);
    // Must come before the throw, after which nothing here runs.
    DravikPinExceptionInFlight(exception);
    throw DravikManagedException{exception};
}

void dravik_raise_if_null(const void* object)
{
    if (!object)
        dravik_raise_exception(dravik_get_exception_null_reference(""));
}

void dravik_install_unhandled_exception_hook(DravikUnhandledExceptionHook hook, void* userData)
{
    // The data is stored before the hook, so a thread that sees a newly installed hook does not
    // find the data from before it.
    g_UnhandledUserData.store(userData);
    g_UnhandledHook.store(hook);
}

void dravik_unhandled_exception(DravikObject* exception)
{
    // The event is raised even when a hook is installed; its answer matters only when there is
    // none.
    const bool subscribed = DravikRaiseDomainUnhandledException(exception, g_UnhandledPolicy.load() != 0);
    if (DravikUnhandledExceptionHook hook = g_UnhandledHook.load())
    {
        hook(exception, g_UnhandledUserData.load());
        // An installed hook replaces the stderr output, whether or not the event had subscribers.
        return;
    }
    if (subscribed)
        return;
    std::string name = exception ? dravik_class_get_full_name(exception->klass) : "(null)";
    std::string message = dravik_string_to_utf8(dravik_exception_get_message(exception));
    std::fprintf(stderr, "Unhandled Exception: %s: %s\n", name.c_str(), message.c_str());
}

void dravik_runtime_unhandled_exception_policy_set(int policy)
{
    // Read each time an exception goes unhandled, so a change applies from the next one on.
    g_UnhandledPolicy.store(policy);
}

int dravik_runtime_unhandled_exception_policy_get()
{
    return g_UnhandledPolicy.load();
}
