// System.Diagnostics.StackTrace and StackFrame over the runtime's managed
// frames. Method bodies carry no source positions, so frames have no file.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstddef>
#include <vector>

namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtual = kPublic | kDravikMethodVirtual | kDravikMethodNewSlot;

struct StackFrameObject
{
    DravikObject header;
    DravikObject* method;      // System.Reflection.MethodInfo
    DravikString* fileName;    // null: no file information
    int32_t lineNumber;
    int32_t columnNumber;
};
static_assert(offsetof(StackFrameObject, method) == 16);

struct StackTraceObject
{
    DravikObject header;
    DravikArray* frames;       // StackFrame[], innermost first
};
static_assert(offsetof(StackTraceObject, frames) == 16);

DravikClass* DiagnosticsClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System.Diagnostics", name);
}

// The calling thread's frames below the trace's own constructors, less the
// innermost skipFrames of them.
void Capture(StackTraceObject* self, int32_t skipFrames)
{
    if (skipFrames < 0)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("skipFrames"));
    DravikClass* traceClass = DiagnosticsClass("StackTrace");
    const DravikFrame* frame = DravikCurrentFrame();
    while (frame && frame->method->klass == traceClass)
        frame = frame->caller;
    for (; frame && skipFrames > 0; --skipFrames)
        frame = frame->caller;
    std::vector<const DravikMethod*> methods;
    for (; frame; frame = frame->caller)
        methods.push_back(frame->method);

    DravikClass* frameClass = DiagnosticsClass("StackFrame");
    self->frames = dravik_array_new(frameClass, uint32_t(methods.size()));
    for (size_t i = 0; i < methods.size(); ++i)
    {
        auto* f = reinterpret_cast<StackFrameObject*>(dravik_object_new(frameClass));
        f->method = dravik_method_get_object(const_cast<DravikMethod*>(methods[i]));
        dravik_array_set_ref(self->frames, uint32_t(i), &f->header);
    }
}

void TraceCtor(StackTraceObject* self)
{
    Capture(self, 0);
}
void TraceCtorFileInfo(StackTraceObject* self, bool)
{
    Capture(self, 0);
}
void TraceCtorSkip(StackTraceObject* self, int32_t skipFrames)
{
    Capture(self, skipFrames);
}
void TraceCtorSkipFileInfo(StackTraceObject* self, int32_t skipFrames, bool)
{
    Capture(self, skipFrames);
}
int32_t TraceFrameCount(StackTraceObject* self)
{
    return self->frames ? int32_t(dravik_array_length(self->frames)) : 0;
}
// As the class library answers: null for an index outside the trace.
DravikObject* TraceGetFrame(StackTraceObject* self, int32_t index)
{
    if (index < 0 || index >= TraceFrameCount(self))
        return nullptr;
    return dravik_array_get_ref(self->frames, uint32_t(index));
}
DravikArray* TraceGetFrames(StackTraceObject* self)
{
    const int32_t count = TraceFrameCount(self);
    DravikArray* copy = dravik_array_new(DiagnosticsClass("StackFrame"), uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
        dravik_array_set_ref(copy, uint32_t(i), dravik_array_get_ref(self->frames, uint32_t(i)));
    return copy;
}

DravikObject* FrameGetMethod(StackFrameObject* self)
{
    return self->method;
}
DravikString* FrameGetFileName(StackFrameObject* self)
{
    return self->fileName;
}
int32_t FrameGetLineNumber(StackFrameObject* self)
{
    return self->lineNumber;
}
int32_t FrameGetColumnNumber(StackFrameObject* self)
{
    return self->columnNumber;
}

const DravikFieldDefinition kStackFrameFields[] = {
    {"methodBase", "System.Reflection.MethodInfo", offsetof(StackFrameObject, method), kDravikFieldPrivate},
    {"fileName", "System.String", offsetof(StackFrameObject, fileName), kDravikFieldPrivate},
    {"lineNumber", "System.Int32", offsetof(StackFrameObject, lineNumber), kDravikFieldPrivate},
    {"columnNumber", "System.Int32", offsetof(StackFrameObject, columnNumber), kDravikFieldPrivate},
};
const DravikMethodDefinition kStackFrameMethods[] = {
    {"GetMethod", "System.Reflection.MethodBase", "", kVirtual, DravikInstanceThunkFor<&FrameGetMethod>},
    {"GetFileName", "System.String", "", kVirtual, DravikInstanceThunkFor<&FrameGetFileName>},
    {"GetFileLineNumber", "System.Int32", "", kVirtual, DravikInstanceThunkFor<&FrameGetLineNumber>},
    {"GetFileColumnNumber", "System.Int32", "", kVirtual, DravikInstanceThunkFor<&FrameGetColumnNumber>},
};
const DravikFieldDefinition kStackTraceFields[] = {
    {"frames", "System.Diagnostics.StackFrame[]", offsetof(StackTraceObject, frames), kDravikFieldPrivate},
};
const DravikMethodDefinition kStackTraceMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&TraceCtor>},
    {".ctor", "System.Void", "System.Boolean", kCtor, DravikInstanceThunkFor<&TraceCtorFileInfo>},
    {".ctor", "System.Void", "System.Int32", kCtor, DravikInstanceThunkFor<&TraceCtorSkip>},
    {".ctor", "System.Void", "System.Int32,System.Boolean", kCtor, DravikInstanceThunkFor<&TraceCtorSkipFileInfo>},
    {"get_FrameCount", "System.Int32", "", kVirtual | kDravikMethodSpecialName, DravikInstanceThunkFor<&TraceFrameCount>},
    {"GetFrame", "System.Diagnostics.StackFrame", "System.Int32", kVirtual, DravikInstanceThunkFor<&TraceGetFrame>},
    {"GetFrames", "System.Diagnostics.StackFrame[]", "", kVirtual, DravikInstanceThunkFor<&TraceGetFrames>},
};

const DravikClassDefinition kDiagnosticsClasses[] = {
    {"System.Diagnostics", "StackFrame", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(StackFrameObject), kStackFrameFields,
     kStackFrameMethods},
    {"System.Diagnostics", "StackTrace", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(StackTraceObject), kStackTraceFields,
     kStackTraceMethods},
};
} // namespace

void corlib_register_diagnostics(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kDiagnosticsClasses);
}
