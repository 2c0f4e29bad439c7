#pragma once

// The runtime's own records; only the runtime and its class library see them.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Answers of lookups on a readied class (which never changes again), keyed
// by pointer. Reads take no lock; a table that grows stays alive for readers
// still inside it.
class DravikLookupCache
{
public:
    bool Find(const void* key, const void*& value) const;
    void Insert(const void* key, const void* value);

private:
    struct Slot
    {
        std::atomic<const void*> key{nullptr};
        std::atomic<const void*> value{nullptr};
    };
    struct Table
    {
        size_t mask = 0;
        size_t used = 0;
        std::unique_ptr<Slot[]> slots;
    };
    std::atomic<Table*> m_Table{nullptr};
    std::vector<std::unique_ptr<Table>> m_Tables;
};

struct DravikAttributeRecord
{
    DravikClass* klass;
    DravikAttributeInit init;
};

struct DravikType
{
    DravikTypeCode code = kDravikTypeEnd;
    bool byRef = false;
    DravikClass* klass = nullptr;   // null for generic parameters
    int genericParam = -1;          // "!N"
};

struct DravikField
{
    std::string name;
    DravikClass* parent = nullptr;
    DravikType* type = nullptr;
    uint32_t flags = 0;
    int32_t offset = 0;
    int64_t literal = 0;
    std::vector<DravikAttributeRecord> attributes;
    const DravikFieldDefinition* definition = nullptr;
};

struct DravikMethod
{
    std::string name;
    DravikClass* klass = nullptr;
    DravikType* returnType = nullptr;
    std::vector<DravikType*> params;
    uint32_t flags = 0;
    DravikMethodThunk thunk = nullptr;
    int slot = -1;                  // vtable slot of a virtual method
    uint32_t genericArity = 0;
    DravikMethod* genericMethodDefinition = nullptr;   // of an instantiation
    std::vector<DravikClass*> genericMethodArgs;       // of an instantiation
    std::vector<DravikMethod*> inflations;             // of a definition, never freed
    std::vector<DravikAttributeRecord> attributes;
    DravikObject* methodObject = nullptr;   // collector-visible, never freed
    const DravikMethodDefinition* definition = nullptr;
};

struct DravikImage
{
    std::string name;
    std::vector<DravikClass*> classes;   // top-level and nested, in registration order
};

struct DravikClass
{
    DravikImage* image = nullptr;
    const DravikClassDefinition* definition = nullptr;   // null for array classes
    std::string name;
    std::string nameSpace;
    DravikClass* declaringType = nullptr;
    std::vector<DravikClass*> nested;
    uint32_t flags = 0;

    // Filled by setup.
    DravikClass* parent = nullptr;
    std::vector<DravikClass*> interfaces;
    std::vector<DravikField*> fields;
    std::vector<DravikMethod*> methods;
    std::vector<uint32_t> methodNameHashes;   // DravikMethodNameHash of each method's name, in order
    std::vector<DravikMethod*> vtable;
    std::vector<DravikAttributeRecord> attributes;
    std::vector<uint32_t> referenceOffsets;   // instance reference slots, inherited included
    DravikType byvalType;
    DravikType byrefType;
    int32_t instanceSize = 0;
    int32_t elementSize = 0;                  // slot size in arrays of this class
    DravikClass* elementClass = nullptr;      // arrays: element; enums: underlying type
    int rank = 0;
    bool valueType = false;
    bool enumType = false;
    bool isInterface = false;
    bool hasReferences = false;
    bool hasFinalizer = false;
    bool pointerFree = false;                 // instances hold no references at all
    void* staticData = nullptr;               // collector-visible, never freed
    DravikObject* typeObject = nullptr;       // collector-visible, never freed

    // Generics.
    uint32_t genericArity = 0;
    DravikClass* genericDefinition = nullptr;
    std::vector<DravikClass*> genericArgs;
    std::vector<DravikClass*> inflations;

    DravikClass* arrayClass = nullptr;        // rank-1 array of this class
    DravikLookupCache interfaceMethods;       // interface method -> the method this class runs
    DravikLookupCache interfaceChecks;        // interface -> itself when implemented, else null
    std::atomic<bool> kindReady{false};   // parent, kind and type codes known
    std::atomic<bool> ready{false};       // members, sizes and tables known
    bool settingUp = false;
    bool initializing = false;            // the static constructor is running on the setting-up thread
};

// The runtime's one lock for metadata changes (registration, set-up, inflation).
std::recursive_mutex& DravikMetadataLock();
void DravikClassSetup(DravikClass* klass);
void DravikClassSetupKind(DravikClass* klass);
// True when lookups on the class may be remembered: it is ready and this
// thread is not inside a set-up, where classes can still be half-filled.
bool DravikLookupsSettled(const DravikClass* klass);
// FNV-1a of a method name: look-ups by name compare these before the names.
inline uint32_t DravikMethodNameHash(std::string_view name)
{
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

inline DravikClass* DravikReady(DravikClass* klass)
{
    if (!klass->ready.load(std::memory_order_acquire))
        DravikClassSetup(klass);
    return klass;
}

// Well-known classes of the core library, filled when it registers.
struct DravikCorlibClasses
{
    DravikClass* object;
    DravikClass* valueType;
    DravikClass* enumClass;
    DravikClass* voidClass;
    DravikClass* boolean;
    DravikClass* charClass;
    DravikClass* sbyte;
    DravikClass* byte;
    DravikClass* int16;
    DravikClass* uint16;
    DravikClass* int32;
    DravikClass* uint32;
    DravikClass* int64;
    DravikClass* uint64;
    DravikClass* single;
    DravikClass* doubleClass;
    DravikClass* intPtr;
    DravikClass* uintPtr;
    DravikClass* string;
    DravikClass* array;
    DravikClass* type;
    DravikClass* attribute;
    DravikClass* exception;
    DravikClass* delegate;
    DravikClass* multicastDelegate;
    DravikClass* methodInfo;
};
DravikCorlibClasses& DravikCorlib();
// Every registered class, inflated ones included, under the metadata lock.
void DravikForEachClass(const std::function<void(DravikClass*)>& visit);
void DravikRegisterCorlib();
bool DravikRuntimeStarted();

// Collector-side helpers shared by the runtime's parts.
void* DravikAllocateRaw(size_t bytes, bool pointerFree);
void* DravikAllocateUncollectable(size_t bytes);
void DravikRegisterFinalizer(DravikObject* object);
void DravikGCStart();
void DravikGCStop();
// Joins the thread pool's workers; work still queued is dropped.
void DravikThreadPoolStop();
// Keeps an exception in flight visible to the collector on this thread.
void DravikPinExceptionInFlight(DravikObject* exception);
void DravikAppendStackFrame(DravikObject* exception, const DravikMethod* method);

// Raises the current domain's unhandled-exception event; false when nothing
// is subscribed.
bool DravikRaiseDomainUnhandledException(DravikObject* exception, bool isTerminating);

// The managed frames of a thread: one per method entered through the invoker,
// linked from the innermost outwards. Each lives on the native stack of its call.
struct DravikFrame
{
    const DravikMethod* method;
    const DravikFrame* caller;
};
// The calling thread's innermost frame; null outside managed code.
const DravikFrame* DravikCurrentFrame();
[[noreturn]] void DravikFatal(const char* format, ...);
