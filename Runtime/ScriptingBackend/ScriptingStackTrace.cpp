#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingBackendDravik.h"
#include "Runtime/Utilities/Word.h"

#include <mutex>

namespace
{
// Log flag: the caller wants the bare managed trace, without the source line.
constexpr uint32_t kLogFlagBareStackTrace = 0x4000;
constexpr char kStackTraceFileUnavailable[] = "currently not available on dravik";

ScriptingMethodPtr CoreMethod(ScriptingMethodPtr CoreScriptingClasses::*member)
{
    const CoreScriptingClasses* core = PeekCoreScriptingClasses();
    return core != nullptr ? core->*member : nullptr;
}

// The extractor the script manager names, looked up once per manager and
// again whenever the managers' class tables are filled or cleared.
struct ExtractorCache
{
    std::mutex mutex;
    const MonoManager* manager = nullptr;
    ScriptingMethodPtr method = nullptr;
    uint32_t generation = 0;   // moves on with every forget
};

ExtractorCache& Extractor()
{
    static ExtractorCache cache;
    return cache;
}

void ForgetExtractor()
{
    ExtractorCache& cache = Extractor();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.manager = nullptr;
    cache.method = nullptr;
    ++cache.generation;
}

// The look-up runs unlocked: it may log, and so come back here.
ScriptingMethodPtr ExtractStackTraceMethod()
{
    static const bool registered = (SetupModuleScriptingClasses(&ForgetExtractor, &ForgetExtractor), true);
    (void)registered;
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    ExtractorCache& cache = Extractor();
    uint32_t generation;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.manager == manager)
            return cache.method;
        generation = cache.generation;
    }
    ScriptingClassPtr klass = scripting_class_from_fullname("VorlaEngine.dll", "VorlaEngine", "StackTraceUtility");
    ScriptingMethodPtr method = klass != nullptr ? scripting_class_get_method_from_name(klass, "ExtractStackTrace", 0) : nullptr;
    if (method != nullptr)
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.generation == generation)
        {
            cache.manager = manager;
            cache.method = method;
        }
    }
    return method;
}
} // namespace

void PostprocessStacktrace(const char* stacktrace, core::string& processed)
{
    ScriptingMethodPtr method = CoreMethod(&CoreScriptingClasses::postprocessStacktrace);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddString(stacktrace);
    invocation.AddBoolean(true);
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = invocation.Invoke<ScriptingStringPtr>(&exception);
    if (exception != nullptr)
    {
        printf_console("Failed to postprocess stacktrace\n");
        return;
    }
    processed = scripting_cpp_string_for(result);
}

void ExtractStacktrace(const char*, core::string& strippedStacktrace, core::string& stacktrace, int, core::string& file, int* line,
                       uint32_t flags, int32_t)
{
    if ((flags & kLogMessageFlagDontExtractStacktrace) != 0 || !scripting_thread_is_attached())
        return;
    ScriptingMethodPtr method = ExtractStackTraceMethod();
    if (method == nullptr)
        return;

    ScriptingInvocation invocation(method);
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = invocation.Invoke<ScriptingStringPtr>(&exception);
    if (exception != nullptr)
    {
        printf_console("Failed to extract dravik stacktrace from Log message\n");
        return;
    }
    stacktrace = scripting_cpp_string_for(result);
    if (stacktrace.empty())
        return;
    if ((flags & kLogFlagBareStackTrace) == 0)
        stacktrace = Format("%s\n[%s line %d]", stacktrace.c_str(), file.c_str(), *line);
    PostprocessStacktrace(stacktrace.c_str(), strippedStacktrace);
}

void scripting_stack_trace_info_for(ScriptingExceptionPtr exception, StackTraceInfo& info)
{
    core::string trace(kMemString);
    ScriptingMethodPtr extract = CoreMethod(&CoreScriptingClasses::extractStringFromExceptionInternal);
    if (extract != nullptr)
    {
        ScriptingObjectPtr message = nullptr;
        ScriptingObjectPtr managedTrace = nullptr;
        ScriptingInvocation invocation(extract);
        invocation.AddObject(exception);
        invocation.AddOutObject(&message);
        invocation.AddOutObject(&managedTrace);
        invocation.logException = false;
        ScriptingExceptionPtr second = nullptr;
        invocation.Invoke(&second);
        if (second != nullptr)
        {
            core::string error("Couldn't extract exception string from exception (another exception of class '", kMemString);
            error += scripting_class_get_name(scripting_object_get_class(second));
            error += "' was thrown while processing the stack trace)";
            ErrorString(error.c_str());
            return;
        }
        if (message != nullptr)
            info.condition = scripting_cpp_string_for(ToScriptingString(message));
        if (managedTrace != nullptr)
            trace = scripting_cpp_string_for(ToScriptingString(managedTrace));
    }
    else
    {
        // Without the script side the log still names the exception.
        ScriptingClassPtr klass = scripting_object_get_class(exception);
        info.condition = scripting_class_get_name(klass);
        info.condition += ": ";
        info.condition += scripting_cpp_string_for(FromDravik(dravik_exception_get_message(ToDravik(exception))));
    }

    core::string processed(kMemString);
    PostprocessStacktrace(trace.c_str(), processed);
    info.strippedStacktrace = processed;
    info.stacktrace = trace;
    info.errorNum = 0;
    info.file = kStackTraceFileUnavailable;
    info.line = -1;
}
