/*
 * Resolves script classes and methods by name and stores them in records, which are filled as
 * arrays of pointers from entry lists. Lookups come in optional and required forms, the required
 * ones adding an error log, and FillScriptingRecord picks the form entry by entry. Modules
 * register fill and clear functions in two global lists that belong to the main thread and are run
 * through the functions at the end. Other threads use FillThreadScriptingRecord, whose records
 * live in thread-local storage, so they need no access to those lists.
 */
#include "Runtime/Scripting/ScriptingClassLookup.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Works on a private copy because Next writes terminators into the text. The parts it returns
// point into that copy and are valid only while the tokenizer lives.
NestedTypeNameTokenizer::NestedTypeNameTokenizer(const char* name) : m_Done(false)
{
    const size_t length = std::strlen(name);
    m_Buffer = static_cast<char*>(VORLA_MALLOC(kMemTempAlloc, length + 1));
    std::memcpy(m_Buffer, name, length + 1);
    m_Cursor = m_Buffer;
}

NestedTypeNameTokenizer::~NestedTypeNameTokenizer()
{
    VORLA_FREE(kMemTempAlloc, m_Buffer);
}

const char* NestedTypeNameTokenizer::Next()
{
    if (m_Done)
        return nullptr;
    char* part = m_Cursor;
    char* slash = std::strchr(m_Cursor, '/');
    // The last part has no slash after it, so m_Done ends the walk instead of the cursor. "A//B"
    // gives "A", "" and "B"; "A/" gives "A" and "", then null.
    if (slash == nullptr)
        m_Done = true;
    else
    {
        *slash = '\0';
        m_Cursor = slash + 1;
    }
    return part;
}

ScriptingClassPtr OptionalType(const char* assembly, const char* nameSpace, const char* name)
{
    if (std::strchr(name, '/') == nullptr)
        return scripting_class_from_fullname(assembly, nameSpace, name);

    NestedTypeNameTokenizer parts(name);
    const char* first = parts.Next();
    // A path that starts with a slash has no outer class to begin from.
    if (*first == '\0')
        return nullptr;
    ScriptingClassPtr current = scripting_class_from_fullname(assembly, nameSpace, first);
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    // Goes one nesting level down per part. A level without a match sets current to null, which
    // ends the loop and becomes the result.
    for (const char* part = parts.Next(); part != nullptr && current != nullptr; part = parts.Next())
    {
        // The list is reused between levels; emptying it keeps the previous level's classes from
        // being matched.
        nested.clear();
        scripting_class_get_nested_types(current, nested);
        ScriptingClassPtr found = nullptr;
        // An empty part matches nothing, so "Outer/" gives null rather than Outer.
        if (*part != '\0')
        {
            for (ScriptingClassPtr candidate : nested)
            {
                if (std::strcmp(scripting_class_get_name(candidate), part) == 0)
                {
                    found = candidate;
                    break;
                }
            }
        }
        current = found;
    }
    return current;
}

ScriptingClassPtr RequireType(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = OptionalType(assembly, nameSpace, name);
    if (klass == nullptr)
    {
        char message[1024];
        // snprintf cuts the message to 1023 characters and a terminator when the names are long.
        snprintf(message, sizeof(message), "Unable to find type [%s]%s.%s", assembly, nameSpace, name);
        ErrorString(message);
    }
    return klass;
}

ScriptingMethodPtr OptionalMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = OptionalType(assembly, nameSpace, className);
    return klass != nullptr ? Scripting::GetMethod(klass, methodName) : nullptr;
}

ScriptingMethodPtr RequireMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingMethodPtr method = OptionalMethod(assembly, nameSpace, className, methodName);
    // A missing class and a missing method both end here, with the same message.
    if (method == nullptr)
    {
        char message[1024];
        snprintf(message, sizeof(message), "Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace, className);
        ErrorString(message);
    }
    return method;
}

ScriptingClassPtr RequireCorLibType(const char* nameSpace, const char* name)
{
    // Asks the core library directly, without OptionalType, so a name with "/" is not split into
    // nested classes.
    ScriptingClassPtr klass = scripting_class_from_name(scripting_get_corlib(), nameSpace, name);
    if (klass == nullptr)
    {
        char message[1024];
        snprintf(message, sizeof(message), "Unable to find corlib type %s.%s", nameSpace, name);
        ErrorString(message);
    }
    return klass;
}

ScriptingMethodPtr RequireCorLibMethod(const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = scripting_class_from_name(scripting_get_corlib(), nameSpace, className);
    ScriptingMethodPtr method = klass != nullptr ? Scripting::GetMethod(klass, methodName) : nullptr;
    if (method == nullptr)
    {
        char message[1024];
        snprintf(message, sizeof(message), "Unable to find method %s in corlib %s.%s", methodName, nameSpace, className);
        ErrorString(message);
    }
    return method;
}

void* AllocateScriptingRecord(size_t size)
{
    void* record = VORLA_MALLOC(kMemScriptManager, size);
    // Slots that are not resolved yet must read as null, since a record can be read while it is
    // still being filled.
    std::memset(record, 0, size);
    return record;
}

void FreeScriptingRecord(void* record)
{
    if (record != nullptr)
        VORLA_FREE(kMemScriptManager, record);
}

// Slot i belongs to entry i, so a record's pointer fields must follow the order of its entry list.
// With a class entry and then a method entry, slots[0] receives the class and slots[1] the method.
void FillScriptingRecord(const char* assembly, std::span<const ScriptingEntryDefinition> entries, void** slots)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ScriptingEntryDefinition& e = entries[i];
        if (e.methodName == nullptr)
            slots[i] = e.optional ? OptionalType(assembly, e.nameSpace, e.className) : RequireType(assembly, e.nameSpace, e.className);
        else
            slots[i] = e.optional ? OptionalMethod(assembly, e.nameSpace, e.className, e.methodName)
                                  : RequireMethod(assembly, e.nameSpace, e.className, e.methodName);
    }
}

bool ScriptingRecordResolves(const char* assembly, std::span<const ScriptingEntryDefinition> entries)
{
    for (const ScriptingEntryDefinition& e : entries)
    {
        if (e.optional)
            continue;
        // Uses the optional lookups even though the entry is required, because the required ones
        // would log each miss.
        const bool found = e.methodName == nullptr ? OptionalType(assembly, e.nameSpace, e.className) != nullptr
                                                   : OptionalMethod(assembly, e.nameSpace, e.className, e.methodName) != nullptr;
        if (!found)
            return false;
    }
    return true;
}

namespace
{
CallbackArray gModuleFill;
CallbackArray gModuleClear;
} // namespace

bool OwnsModuleScriptingClassesLists() { return Thread::CurrentThreadIsMainThread(); }

bool SetupModuleScriptingClasses(ModuleScriptingClassesFunction fill, ModuleScriptingClassesFunction clear)
{
    if (!OwnsModuleScriptingClassesLists())
        return false;
    // RegisterOnce keeps a repeated setup from running the same function twice in one pass.
    gModuleFill.RegisterOnce(fill);
    gModuleClear.RegisterOnce(clear);
    return true;
}

namespace
{
// One record per module (by its entry list) for the thread that asked.
struct ThreadScriptingRecords
{
    struct Kept
    {
        // The list's address is the key, not its contents, so each module must pass the same array
        // on every call.
        const ScriptingEntryDefinition* entries;
        void* record;
    };
    dynamic_array<Kept> kept{kMemScriptManager};

    ~ThreadScriptingRecords()
    {
        for (Kept& k : kept)
            FreeScriptingRecord(k.record);
    }
};
thread_local ThreadScriptingRecords tThreadRecords;
} // namespace

// The returned memory stays owned by the thread. A later call with the same list clears and
// refills the same block, so pointers from earlier calls see the new contents.
const void* FillThreadScriptingRecord(size_t size, const char* assembly, std::span<const ScriptingEntryDefinition> entries)
{
    // FillScriptingRecord writes one pointer per entry, so the block must hold them all: with
    // 8-byte pointers, five entries need 40 bytes even if the record type has 32. A reused block
    // keeps its first size, so a list must come with the same size each time.
    size = std::max(size, entries.size() * sizeof(void*));
    dynamic_array<ThreadScriptingRecords::Kept>& kept = tThreadRecords.kept;
    ThreadScriptingRecords::Kept* mine = nullptr;
    for (ThreadScriptingRecords::Kept& k : kept)
        if (k.entries == entries.data())
            mine = &k;
    if (mine == nullptr)
    {
        kept.push_back({entries.data(), AllocateScriptingRecord(size)});
        mine = &kept.back();
    }
    else
        std::memset(mine->record, 0, size);
    // A lookup may log, and the log ask for another record here, moving the list.
    void* record = mine->record;
    FillScriptingRecord(assembly, entries, static_cast<void**>(record));
    return record;
}

void RunModuleScriptingClassesFill() { gModuleFill.Invoke(); }
void RunModuleScriptingClassesClear() { gModuleClear.Invoke(); }
// Counts distinct fill functions, since registering one again adds nothing.
int GetModuleScriptingClassesFillCount() { return (int)gModuleFill.GetNumRegistered(); }
