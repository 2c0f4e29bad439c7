/*
 * Builds the table of script methods and classes that this module calls, filled from a list of
 * names. The getter passes the table's pointer, its set-up and clean-up functions and the name
 * list to ModuleScriptingRecord, and returns the record by reference. The name list and the struct
 * must agree slot for slot.
 */
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestScriptingClasses.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

#include <cstring>

namespace
{
const char* const kAssembly = "VorlaEngine.VorlaWebRequestModule.dll";
const char* const kNetworking = "VorlaEngine.Networking";
constexpr size_t kAlignment = 16;

// In the order of the record's slots.
const ScriptingEntryDefinition kEntries[] = {
    {kNetworking, "DownloadHandler", "ReceiveData", true},
    {kNetworking, "DownloadHandler", "GetProgress", true},
    {kNetworking, "DownloadHandler", "CompleteContent", true},
    {kNetworking, "DownloadHandler", "ReceiveContentLength", true},
    {kNetworking, "VorlaWebRequestAsyncOperation", nullptr, true},
    {"VorlaEngineInternal", "WebRequestUtils", "RedirectTo", false},
};
// Compares the counts only, six entries against six pointers: adding to one side alone fails to
// compile, but two swapped entries still build and would fill each other's slots.
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == sizeof(VorlaWebRequestScriptingClasses) / sizeof(void*));

VorlaWebRequestScriptingClasses* s_Classes = nullptr;

void FreeTable(VorlaWebRequestScriptingClasses* table)
{
    if (table != nullptr)
        VORLA_FREE(kMemScriptManager, table);
}

void InitializeVorlaWebRequestScriptingClasses()
{
    // Published before the lookups, as the other module tables do.
    VorlaWebRequestScriptingClasses* previous = s_Classes;
    auto* table = static_cast<VorlaWebRequestScriptingClasses*>(
        VORLA_MALLOC_ALIGNED(kMemScriptManager, sizeof(VorlaWebRequestScriptingClasses), kAlignment));
    // The table is published before it is filled, so until then its slots must read as null and
    // not as leftover memory.
    std::memset(table, 0, sizeof(VorlaWebRequestScriptingClasses));
    s_Classes = table;
    // Freed only after s_Classes has moved on, so the shared pointer does not refer to freed
    // memory. On the first run previous is null and nothing is freed.
    FreeTable(previous);
    // The cast treats the struct as an array of void*, so its members must all stay pointer-sized.
    FillScriptingRecord(kAssembly, kEntries, reinterpret_cast<void**>(table));
}

void CleanupVorlaWebRequestScriptingClasses()
{
    FreeTable(s_Classes);
    s_Classes = nullptr;
}
} // namespace

const VorlaWebRequestScriptingClasses& GetVorlaWebRequestScriptingClasses()
{
    // A redirect is followed on a background job when the request has a domain.
    return *ModuleScriptingRecord(s_Classes, &InitializeVorlaWebRequestScriptingClasses, &CleanupVorlaWebRequestScriptingClasses,
                                  kAssembly, kEntries);
}
