#include "Runtime/ScriptingBackend/ScriptingStackTrace.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingBackendDravik.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>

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

// The texts of the call chains logged last, for the script layer's own
// utility. The product logs from a handful of call sites; deeper chains than
// an entry holds are taken afresh every time.
constexpr size_t kTraceCacheEntries = 8;
constexpr size_t kTraceCacheDepth = 32;

// The call chain and the methods the two texts come from.
struct TraceChain
{
    ScriptingMethodPtr extractor = nullptr;
    ScriptingMethodPtr postprocessor = nullptr;
    const DravikMethod* frames[kTraceCacheDepth];
    size_t depth = 0;
    bool bare = false;
    int line = 0;

    bool SameChain(const TraceChain& other) const
    {
        return extractor == other.extractor && postprocessor == other.postprocessor && depth == other.depth &&
               bare == other.bare && line == other.line && std::equal(frames, frames + depth, other.frames);
    }
};

// What the two texts depend on.
struct TraceKey : TraceChain
{
    std::string_view file;
    std::u16string_view folder;
    uint32_t generation = 0;
};

struct TraceEntry : TraceChain
{
    core::string file{kMemString};
    dynamic_array<char16_t> folder{kMemString};
    core::string stacktrace{kMemString};
    core::string stripped{kMemString};

    bool Matches(const TraceKey& key) const
    {
        return SameChain(key) && std::string_view(file.c_str(), file.size()) == key.file &&
               std::u16string_view(folder.data(), folder.size()) == key.folder;
    }
};

struct TraceCache
{
    std::mutex mutex;
    NativeStackTraceUtility utility;
    TraceEntry entries[kTraceCacheEntries];
    size_t used = 0;
    size_t next = 0;   // the entry the next new chain takes
    uint32_t generation = 0;   // moves on with every forget
};

TraceCache& Traces()
{
    static TraceCache cache;
    return cache;
}

void ForgetTraces()
{
    TraceCache& cache = Traces();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.used = 0;
    cache.next = 0;
    ++cache.generation;
}

// False when the texts may depend on more than the key holds: another
// utility's methods, or a chain deeper than an entry.
bool MakeTraceKey(ScriptingMethodPtr extractor, ScriptingMethodPtr postprocessor, bool bare, const core::string& file, int line, TraceKey& key)
{
    NativeStackTraceUtility utility;
    {
        TraceCache& cache = Traces();
        std::lock_guard<std::mutex> lock(cache.mutex);
        utility = cache.utility;
        key.generation = cache.generation;
    }
    if (utility.extract == nullptr || postprocessor == nullptr || dravik_method_get_thunk(extractor) != utility.extract ||
        dravik_method_get_thunk(postprocessor) != utility.postprocess)
        return false;
    key.depth = dravik_thread_get_frame_methods(key.frames, kTraceCacheDepth);
    if (key.depth == 0 || key.depth > kTraceCacheDepth)
        return false;
    key.extractor = extractor;
    key.postprocessor = postprocessor;
    key.bare = bare;
    key.line = line;
    key.file = std::string_view(file.c_str(), file.size());
    key.folder = utility.projectFolder != nullptr ? utility.projectFolder() : std::u16string_view();
    return true;
}

// A null stripped is not filled.
bool FindTrace(const TraceKey& key, core::string& stacktrace, core::string* stripped)
{
    TraceCache& cache = Traces();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (size_t i = 0; i < cache.used; ++i)
    {
        const TraceEntry& entry = cache.entries[i];
        if (!entry.Matches(key))
            continue;
        stacktrace = entry.stacktrace;
        if (stripped != nullptr)
            *stripped = entry.stripped;
        return true;
    }
    return false;
}

void StoreTrace(const TraceKey& key, const core::string& stacktrace, const core::string& stripped)
{
    TraceCache& cache = Traces();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // A chain taken before a forget belongs to the classes that went.
    if (key.generation != cache.generation)
        return;
    const size_t slot = cache.next;
    cache.next = (slot + 1) % kTraceCacheEntries;
    cache.used = std::max(cache.used, slot + 1);
    TraceEntry& entry = cache.entries[slot];
    static_cast<TraceChain&>(entry) = key;
    entry.file.assign(key.file.data(), key.file.size());
    entry.folder.assign(key.folder.begin(), key.folder.end());
    entry.stacktrace = stacktrace;
    entry.stripped = stripped;
}

void ForgetExtractor()
{
    ExtractorCache& cache = Extractor();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        cache.manager = nullptr;
        cache.method = nullptr;
        ++cache.generation;
    }
    ForgetTraces();
}

// The caches are forgotten from the class tables' fill and clear lists,
// which only the main thread may touch (they have no lock): the main thread
// joins them the first time it logs. Until then no thread keeps anything.
bool CachesForgettable()
{
    static std::atomic<bool> joined{false};
    if (joined.load(std::memory_order_acquire))
        return true;
    if (!SetupModuleScriptingClasses(&ForgetExtractor, &ForgetExtractor))
        return false;
    joined.store(true, std::memory_order_release);
    return true;
}

ScriptingMethodPtr LookUpExtractStackTraceMethod()
{
    ScriptingClassPtr klass = scripting_class_from_fullname("VorlaEngine.dll", "VorlaEngine", "StackTraceUtility");
    return klass != nullptr ? scripting_class_get_method_from_name(klass, "ExtractStackTrace", 0) : nullptr;
}

// The look-up runs unlocked: it may log, and so come back here.
ScriptingMethodPtr ExtractStackTraceMethod(bool cached)
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (!cached)
        return LookUpExtractStackTraceMethod();
    ExtractorCache& cache = Extractor();
    uint32_t generation;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.manager == manager)
            return cache.method;
        generation = cache.generation;
    }
    ScriptingMethodPtr method = LookUpExtractStackTraceMethod();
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

// False, with processed as it was, when there is no post-processor or it throws.
bool PostprocessStacktraceWith(ScriptingMethodPtr method, const char* stacktrace, core::string& processed)
{
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.AddString(stacktrace);
    invocation.AddBoolean(true);
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = invocation.Invoke<ScriptingStringPtr>(&exception);
    if (exception != nullptr)
    {
        printf_console("Failed to postprocess stacktrace\n");
        return false;
    }
    processed = scripting_cpp_string_for(result);
    return true;
}
} // namespace

void SetNativeStackTraceUtility(const NativeStackTraceUtility& utility)
{
    TraceCache& cache = Traces();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.utility = utility;
    cache.used = 0;
    cache.next = 0;
    ++cache.generation;
}

void PostprocessStacktrace(const char* stacktrace, core::string& processed)
{
    PostprocessStacktraceWith(CoreMethod(&CoreScriptingClasses::postprocessStacktrace), stacktrace, processed);
}

void ExtractStacktrace(const char*, core::string& strippedStacktrace, core::string& stacktrace, int, core::string& file, int* line,
                       uint32_t flags, int32_t)
{
    if ((flags & kLogMessageFlagDontExtractStacktrace) != 0 || !scripting_thread_is_attached())
        return;
    const bool cached = CachesForgettable();
    ScriptingMethodPtr method = ExtractStackTraceMethod(cached);
    if (method == nullptr)
        return;
    ScriptingMethodPtr postprocessor = CoreMethod(&CoreScriptingClasses::postprocessStacktrace);
    const bool bare = (flags & kLogFlagBareStackTrace) != 0;
    TraceKey key;
    const bool keyed = cached && MakeTraceKey(method, postprocessor, bare, file, *line, key);
    core::string* stripped = (flags & kLogPreprocessorStrippedUnread) != 0 ? nullptr : &strippedStacktrace;
    if (keyed && FindTrace(key, stacktrace, stripped))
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
    if (!bare)
        stacktrace = Format("%s\n[%s line %d]", stacktrace.c_str(), file.c_str(), *line);
    // Looked up again: a foreign extractor may have changed the core classes.
    postprocessor = CoreMethod(&CoreScriptingClasses::postprocessStacktrace);
    if (PostprocessStacktraceWith(postprocessor, stacktrace.c_str(), strippedStacktrace) && keyed && postprocessor == key.postprocessor)
        StoreTrace(key, stacktrace, strippedStacktrace);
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
