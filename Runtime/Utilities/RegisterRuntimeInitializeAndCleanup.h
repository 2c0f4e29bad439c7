#pragma once
// The ordered table of initialise/clean-up pairs. Static registration objects
// fill it before main; the runtime start-up runs the initialisations by
// ascending order and the runtime clean-up runs the clean-ups in reverse.
// Main thread only (static initialisation counts as the main thread).

#include <cstdint>

typedef void (*RuntimeInitializeCallback)(void* userData);

// One table. The process has one (behind RegisterRuntimeInitializeAndCleanup);
// tests make their own. Plain data, so the process table is usable during
// static initialisation before any constructor has run.
struct RuntimeInitializeTable
{
    enum { kMaxEntries = 700 };

    struct Entry
    {
        int32_t order;
        void* userData;
        RuntimeInitializeCallback initialize;
        RuntimeInitializeCallback cleanup;
        uint64_t token;
        bool initialized;
    };

    Entry entries[kMaxEntries];
    int32_t count;
    uint64_t nextRegistrationToken;

    // A full table logs the limit and ends the process with status -1.
    uint64_t Register(RuntimeInitializeCallback initialize, RuntimeInitializeCallback cleanup, int order, void* userData);
    // Exchanges the entry with the last one (the table is sorted before use).
    void Unregister(uint64_t token);
    void ExecuteInitializations();
    void ExecuteCleanup();
};

class RegisterRuntimeInitializeAndCleanup
{
public:
    typedef RuntimeInitializeCallback CallbackFunction;

    // Registers a pair (either function may be null) and keeps the token.
    RegisterRuntimeInitializeAndCleanup(CallbackFunction initialize, CallbackFunction cleanup, int order = 0, void* userData = nullptr);
    // Unregisters the entry.
    ~RegisterRuntimeInitializeAndCleanup();

    RegisterRuntimeInitializeAndCleanup(const RegisterRuntimeInitializeAndCleanup&) = delete;
    RegisterRuntimeInitializeAndCleanup& operator=(const RegisterRuntimeInitializeAndCleanup&) = delete;

    static uint64_t Register(CallbackFunction initialize, CallbackFunction cleanup, int order, void* userData);
    static void Unregister(uint64_t token);

    // Runs every initialise function not run yet, by ascending order value;
    // entries registered meanwhile run too, after the others.
    static void ExecuteInitializations();
    // Runs every clean-up function from the highest order value to the lowest
    // and marks all entries uninitialised.
    static void ExecuteCleanup();

    static RuntimeInitializeTable& GetTable();

private:
    uint64_t m_Token;
};
