#pragma once
// The type registry: collects the records that classes register at start-up,
// numbers them depth-first so that "derives from" is one range test, answers
// lookups by persistent type ID and by name, keeps the per-class start-up and
// clean-up callbacks and makes stubs for class IDs that are not registered.
// Registration, numbering and callbacks run on the main thread; lookups are
// lock-free reads afterwards; only the stub map is written later, under its
// reader-writer lock.

#include "Runtime/BaseClasses/Type.h"

#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Threads/ReadWriteLock.h"

// The argument of a registration: the record's fields, the static record to
// fill, and three optional class callbacks.
struct TypeRegistrationDesc
{
    RTTI init;
    Vorla::Type* type;
    void (*initCallback)();
    void (*postInitCallback)();
    void (*cleanupCallback)();
};

class TypeManager
{
public:
    // Numbers into the given array; the global registry uses RTTI::ms_runtimeTypes.
    explicit TypeManager(RTTI::RuntimeTypeArray& runtimeTypes);
    ~TypeManager();

    TypeManager(const TypeManager&) = delete;
    TypeManager& operator=(const TypeManager&) = delete;

    void RegisterType(const TypeRegistrationDesc& desc);
    void RegisterNonObjectType(int32_t persistentTypeID, Vorla::Type* type, const char* name, const char* classNamespace);

    // Builds the numbering and the attribute sets. A class registered later
    // gets no index.
    void InitializeAllTypes();

    // Initialise and post-initialise callbacks in ascending persistent type
    // ID; clean-up callbacks in descending ID.
    void CallInitializeTypes();
    void CallPostInitializeTypes();
    void CleanupAllTypes();

    const Vorla::Type* FindTypeByName(const char* name, Vorla::Type::CaseOptions options) const;
    const Vorla::Type* FindTypeByPersistentTypeID(int32_t persistentTypeID) const;
    // Any thread.
    const Vorla::Type* GetDeserializationStubForPersistentTypeID(int32_t persistentTypeID);

    const RTTI::RuntimeTypeArray& GetRuntimeTypeArray() const { return m_RuntimeTypes; }

    static TypeManager& Get() { return *ms_Instance; }
    static void InitializeGlobalInstance();
    static void CleanupGlobalInstance();

    static TypeManager* ms_Instance;

private:
    struct ClassCallbacks
    {
        void (*initCallback)();
        void (*postInitCallback)();
        void (*cleanupCallback)();
    };
    struct CStringHash
    {
        uint32_t operator()(const char* s) const;
    };
    struct CStringEqual
    {
        bool operator()(const char* a, const char* b) const;
    };

    RTTI::RuntimeTypeArray& m_RuntimeTypes;
    core::hash_map<int32_t, RTTI*> m_PersistentTypeIDToRTTI;
    core::hash_map<const char*, RTTI*, CStringHash, CStringEqual> m_StringToRTTI;
    vector_map<int32_t, ClassCallbacks> m_ClassCallbacks;
    core::hash_map<int32_t, Vorla::Type*> m_Stubs;
    // Stubs are made on the loading thread too.
    ReadWriteLock m_StubsLock;
};

void GlobalRegisterType(const TypeRegistrationDesc& desc);
// The twelve non-object types with their fixed persistent IDs.
void RegisterBuiltinTypes();
