/*
 * Starts and stops the managed runtime, attaches threads to the collector and keeps the table of
 * native functions that managed code can call by name. dravik_jit_init must come first: it
 * prepares the collector, creates the root domain and attaches the calling thread as main, and
 * attaching elsewhere yields null until that domain exists. Each attached thread finds its own
 * record through a thread-local pointer, and threads other than main detach when they exit. The
 * internal call table has its own reader-writer lock, independent of the runtime state.
 */
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include "Platform/ManagedRuntime/DravikInternal.h"

#include <gc/gc.h>

#include <cstring>
#include <shared_mutex>
#include <unordered_map>

struct DravikDomain
{
    std::string friendlyName;
    std::string baseDir;
    std::string configFile;
};

// Allocated without a constructor, so dravik_thread_attach must set each field by hand; a new
// field needs a line there too.
struct DravikThread
{
    DravikObject* exceptionInFlight;   // keeps a raised exception visible to the collector
    DravikDomain* domain;
    // True only if attaching made the registration, so detaching does not undo one that existed
    // before.
    bool registeredWithCollector;
    bool isMain;
};

namespace
{
// The least allocation on the collected heap between two collections; a
// larger live heap waits longer (a third of what a collection scans).
constexpr size_t kMinBytesBetweenCollections = size_t(4) << 20;

struct RuntimeState
{
    std::mutex mutex;
    DravikDomain* rootDomain = nullptr;
    bool running = false;
    std::thread::id mainThread;
    std::string assemblyDir;
    std::string configDir;
    std::vector<std::string> arguments;
};

RuntimeState& State()
{
    // Allocated once and not deleted, so it stays usable during static destruction and for threads
    // that end late.
    static RuntimeState* s = new RuntimeState();
    return *s;
}

thread_local DravikThread* t_Current = nullptr;

// Threads stay attached for their life; this ends the attachment when the
// thread exits, so the collector never signals a thread that is gone.
struct DetachAtThreadExit
{
    bool armed = false;
    ~DetachAtThreadExit()
    {
        // t_Current is a plain pointer with no destructor, so it can still be read while the
        // thread's other locals are torn down.
        if (armed && t_Current && !t_Current->isMain)
            dravik_thread_detach(t_Current);
    }
};
thread_local DetachAtThreadExit t_DetachAtExit;
// For threads that raise without being attached (nothing else sees the object then).
thread_local DravikObject* t_UnattachedException = nullptr;

struct InternalCall
{
    const void* function;
    // Kept as a pointer, not copied: the text passed at registration must outlive the table entry.
    const char* type;
};

struct InternalCalls
{
    std::shared_mutex mutex;
    std::unordered_map<std::string, InternalCall> byName;
};

InternalCalls& ICalls()
{
    static InternalCalls* calls = new InternalCalls();
    return *calls;
}
} // namespace

// Holds one exception per thread; the next one replaces it.
void DravikPinExceptionInFlight(DravikObject* exception)
{
    if (t_Current)
        t_Current->exceptionInFlight = exception;
    else
        t_UnattachedException = exception;
}

bool DravikRuntimeStarted()
{
    return State().running;
}

void dravik_set_dirs(const char* assemblyDir, const char* configDir)
{
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.assemblyDir = assemblyDir ? assemblyDir : "";
    s.configDir = configDir ? configDir : "";
}

const char* dravik_get_assembly_dir()
{
    // The pointer refers to the stored string, so a later dravik_set_dirs can invalidate it.
    return State().assemblyDir.c_str();
}

const char* dravik_get_config_dir()
{
    return State().configDir.c_str();
}

void dravik_set_commandline_arguments(int argc, const char* const* argv, const char*)
{
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Replaces earlier arguments. A null argv leaves the list empty whatever argc says, and a null
    // entry becomes "" so that positions are kept.
    s.arguments.clear();
    for (int i = 0; i < argc && argv; ++i)
        s.arguments.emplace_back(argv[i] ? argv[i] : "");
}

void dravik_domain_set_config(DravikDomain* domain, const char* baseDir, const char* configFileName)
{
    if (!domain)
        return;
    domain->baseDir = baseDir ? baseDir : "";
    domain->configFile = configFileName ? configFileName : "";
}

DravikDomain* dravik_jit_init(const char* rootDomainName)
{
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A repeated call while running changes nothing and ignores the new name.
    if (s.running)
        return s.rootDomain;
    GC_INIT();
    // Needed before any other thread calls GC_register_my_thread.
    GC_allow_register_threads();
    // A small heap would be collected every few hundred kilobytes; a floor on
    // the allocation between collections keeps allocation near the system
    // allocator's cost. The heap is not expanded up front: the collector
    // splits the room it was handed before it collects, so garbage would fill
    // (and make resident) all of it first.
    GC_set_min_bytes_allocd(kMinBytesBetweenCollections);
    dravik_get_corlib();
    // The domain outlives dravik_jit_cleanup, so a later start reuses it and pointers to it stay
    // valid.
    if (!s.rootDomain)
        s.rootDomain = new DravikDomain();
    s.rootDomain->friendlyName = rootDomainName ? rootDomainName : "";
    s.mainThread = std::this_thread::get_id();
    // The root domain must be set by now, or attaching returns null and the next line would write
    // through it. Attaching does not take the state mutex, which this function still holds.
    DravikThread* main = dravik_thread_attach(s.rootDomain);
    main->isMain = true;
    s.running = true;
    DravikGCStart();
    return s.rootDomain;
}

void dravik_jit_cleanup(DravikDomain*)
{
    RuntimeState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running)
            return;
        // Cleared under the lock, so of several callers only one goes on to the stop calls, which
        // then run with the mutex released.
        s.running = false;
    }
    DravikThreadPoolStop();
    DravikGCStop();
}

bool dravik_runtime_is_running()
{
    return State().running;
}

DravikDomain* dravik_get_root_domain()
{
    return State().rootDomain;
}

DravikDomain* dravik_domain_get()
{
    // A thread that is not attached gets the root domain, which is null before the first start.
    return t_Current ? t_Current->domain : State().rootDomain;
}

const char* dravik_domain_get_friendly_name(DravikDomain* domain)
{
    return domain ? domain->friendlyName.c_str() : "";
}

DravikImage* dravik_domain_assembly_open(DravikDomain*, const char* assemblyName)
{
    if (!assemblyName || !*assemblyName)
        return nullptr;
    // Only the part after the last slash is looked up: "Data/Managed/Game.dll" becomes "Game.dll".
    const char* base = std::strrchr(assemblyName, '/');
    return dravik_image_loaded(base ? base + 1 : assemblyName);
}

DravikThread* dravik_thread_attach(DravikDomain* domain)
{
    // Attaching twice returns the existing record and ignores the domain passed the second time.
    if (t_Current)
        return t_Current;
    // Threads can register with the collector only once the runtime has started.
    if (!State().rootDomain)
        return nullptr;
    bool registered = false;
    if (!GC_thread_is_registered())
    {
        GC_stack_base stack;
        if (GC_get_stack_base(&stack) != GC_SUCCESS)
            DravikFatal("cannot find the stack of a thread to attach");
        registered = GC_register_my_thread(&stack) == GC_SUCCESS;
    }
    // Uncollectable memory is scanned as a root but freed only by GC_FREE, so exceptionInFlight
    // keeps its object alive although just a thread-local points at the record.
    auto* t = static_cast<DravikThread*>(GC_MALLOC_UNCOLLECTABLE(sizeof(DravikThread)));
    t->exceptionInFlight = nullptr;
    t->domain = domain ? domain : State().rootDomain;
    t->registeredWithCollector = registered;
    t->isMain = false;
    t_Current = t;
    // Touching this thread-local also constructs it for the current thread, which is what makes
    // its destructor run at exit.
    t_DetachAtExit.armed = true;
    return t;
}

void dravik_thread_detach(DravikThread* thread)
{
    // A thread can detach only itself, and the main thread stays attached.
    if (!thread || thread != t_Current || thread->isMain)
        return;
    // Read before the record is freed. GC_FREE comes before unregistering, while the collector
    // still knows this thread.
    bool registered = thread->registeredWithCollector;
    t_Current = nullptr;
    GC_FREE(thread);
    if (registered)
        GC_unregister_my_thread();
}

DravikThread* dravik_thread_current()
{
    return t_Current;
}

bool dravik_thread_is_main()
{
    return t_Current && t_Current->isMain;
}

void dravik_add_internal_call(const char* name, const void* function, const char* type)
{
    InternalCalls& c = ICalls();
    std::unique_lock<std::shared_mutex> lock(c.mutex);
    // The name is copied as the key and must not be null. Adding a name again replaces its entry.
    c.byName[name] = InternalCall{function, type};
}

const void* dravik_lookup_internal_call(const char* signature, const char** type)
{
    // Cleared first, so a failed lookup leaves null there.
    if (type)
        *type = nullptr;
    if (!signature)
        return nullptr;
    InternalCalls& c = ICalls();
    std::shared_lock<std::shared_mutex> lock(c.mutex);
    auto it = c.byName.find(signature);
    if (it == c.byName.end())
    {
        const char* paren = std::strchr(signature, '(');
        if (!paren)
            return nullptr;
        // Falls back to the name without its parameter list: "Game.Clock::Now(int)" is tried
        // whole, then as "Game.Clock::Now". An entry registered with the full signature therefore
        // wins over the bare name.
        it = c.byName.find(std::string(signature, size_t(paren - signature)));
        if (it == c.byName.end())
            return nullptr;
    }
    if (type)
        *type = it->second.type;
    return it->second.function;
}

size_t dravik_internal_call_count()
{
    InternalCalls& c = ICalls();
    std::shared_lock<std::shared_mutex> lock(c.mutex);
    return c.byName.size();
}

const void* dravik_resolve_internal_call(const char* signature, const char** type)
{
    const void* function = dravik_lookup_internal_call(signature, type);
    // Turns a failed lookup into a managed missing-method exception, where
    // dravik_lookup_internal_call just returns null.
    if (!function)
        dravik_raise_exception(dravik_get_exception_missing_method(signature));
    return function;
}
