/*
 * Keeps start-up and clean-up callbacks in a fixed array and runs them by order value.
 * Registration objects add an entry to the process table when constructed and remove it by token
 * when destroyed. Entries are unsorted between runs, so both Execute functions sort first.
 * Callbacks may change the table while it is being walked, which is why the loops re-read count.
 */
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// Zero-initialised before any dynamic initialisation runs.
constinit RuntimeInitializeTable gTable{};

// std::sort is not stable, so entries with equal order values may run in either sequence.
// Callbacks that depend on each other need different values.
void SortEntries(RuntimeInitializeTable& table)
{
    std::sort(table.entries, table.entries + table.count,
              [](const RuntimeInitializeTable::Entry& a, const RuntimeInitializeTable::Entry& b) { return a.order < b.order; });
}
}

uint64_t RuntimeInitializeTable::Register(RuntimeInitializeCallback initialize, RuntimeInitializeCallback cleanup, int order, void* userData)
{
    if (count >= kMaxEntries)
    {
        char message[128];
        snprintf(message, sizeof(message), "RegisterRuntimeInitializeAndCleanup::Register has reached the limit %d MaxLimit %d", (int)count, (int)kMaxEntries);
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogMessageFlagError | kLogMessageFlagFatal);
        exit(-1);
    }
    Entry& e = entries[count++];
    e.order = order;
    e.userData = userData;
    e.initialize = initialize;
    e.cleanup = cleanup;
    // Tokens count up and are not reused, so a token stays good while sorting and removal move its
    // entry about. In the zeroed process table the first token is 0, so 0 is no sign of a missing
    // registration.
    e.token = nextRegistrationToken++;
    e.initialized = false;
    return e.token;
}

// An unknown token changes nothing, so unregistering twice is harmless.
void RuntimeInitializeTable::Unregister(uint64_t token)
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].token == token)
        {
            entries[i] = entries[count - 1];
            --count;
            return;
        }
    }
}

void RuntimeInitializeTable::ExecuteInitializations()
{
    SortEntries(*this);
    // The count is re-read each step: an initialise function may register more.
    for (int i = 0; i < count; ++i)
    {
        Entry& e = entries[i];
        if (e.initialize != nullptr && !e.initialized)
        {
            // Marked first, so a nested run (module loading) does not repeat it.
            e.initialized = true;
            // e is not used after this call, since the callback may register or unregister and so
            // change what the slot holds.
            e.initialize(e.userData);
        }
    }
}

void RuntimeInitializeTable::ExecuteCleanup()
{
    SortEntries(*this);
    // Walks down from the highest order: 5, then 0, then -1.
    for (int i = count - 1; i >= 0; --i)
    {
        // A clean-up may unregister entries and shrink the table.
        if (i >= count)
            continue;
        // Copied, because the callback may unregister its own entry, and Unregister then
        // overwrites this slot with the last one.
        const Entry e = entries[i];
        if (e.cleanup != nullptr)
            e.cleanup(e.userData);
        // The slot may have dropped out of the table during the callback. Clearing the flag lets a
        // later ExecuteInitializations run the entry again.
        if (i < count)
            entries[i].initialized = false;
    }
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(CallbackFunction initialize, CallbackFunction cleanup, int order, void* userData)
    : m_Token(Register(initialize, cleanup, order, userData))
{
}

RegisterRuntimeInitializeAndCleanup::~RegisterRuntimeInitializeAndCleanup()
{
    Unregister(m_Token);
}

uint64_t RegisterRuntimeInitializeAndCleanup::Register(CallbackFunction initialize, CallbackFunction cleanup, int order, void* userData)
{
    return gTable.Register(initialize, cleanup, order, userData);
}

void RegisterRuntimeInitializeAndCleanup::Unregister(uint64_t token)
{
    gTable.Unregister(token);
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations()
{
    gTable.ExecuteInitializations();
}

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup()
{
    gTable.ExecuteCleanup();
}

RuntimeInitializeTable& RegisterRuntimeInitializeAndCleanup::GetTable()
{
    return gTable;
}
