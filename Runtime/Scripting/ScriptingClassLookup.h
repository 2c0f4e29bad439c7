#pragma once
// Lookups of script classes and methods by exact, case-sensitive names. The
// required forms log "Unable to find ..." errors; every form gives null when
// the entry is missing. Main thread, during script manager start-up.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstddef>
#include <span>

// A name with "/" is a nested class path: "Outer/Inner/Innermost".
ScriptingClassPtr OptionalType(const char* assembly, const char* nameSpace, const char* name);
ScriptingClassPtr RequireType(const char* assembly, const char* nameSpace, const char* name);
ScriptingMethodPtr OptionalMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodPtr RequireMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingClassPtr RequireCorLibType(const char* nameSpace, const char* name);
ScriptingMethodPtr RequireCorLibMethod(const char* nameSpace, const char* className, const char* methodName);

// Splits a nested class path at "/"; empty parts are kept so the lookup can refuse them.
class NestedTypeNameTokenizer
{
public:
    explicit NestedTypeNameTokenizer(const char* name);
    ~NestedTypeNameTokenizer();
    // Null when no part is left.
    const char* Next();

private:
    char* m_Buffer;
    char* m_Cursor;
    bool m_Done;
};

// One list entry of a module record: a class (method null) or a method.
struct ScriptingEntryDefinition
{
    const char* nameSpace;
    const char* className;
    const char* methodName;
    bool optional;
};

void* AllocateScriptingRecord(size_t size);
void FreeScriptingRecord(void* record);
// Resolves the entries in order, storing each slot before the next lookup.
void FillScriptingRecord(const char* assembly, std::span<const ScriptingEntryDefinition> entries, void** slots);
// Whether a fill would find every required entry; logs nothing.
bool ScriptingRecordResolves(const char* assembly, std::span<const ScriptingEntryDefinition> entries);

// Adds the module's functions to the fill and clear lists, each once. The
// lists have no lock and belong to the main thread: on any other thread
// nothing is added and the result is false.
typedef void (*ModuleScriptingClassesFunction)();
bool SetupModuleScriptingClasses(ModuleScriptingClassesFunction fill, ModuleScriptingClassesFunction clear);
void RunModuleScriptingClassesFill();
void RunModuleScriptingClassesClear();
int GetModuleScriptingClassesFillCount();
// Whether this thread may join the fill and clear lists.
bool OwnsModuleScriptingClassesLists();

// A module's record for a thread that may not join the lists while the
// module has none published: that thread's own, filled afresh on each call
// (nothing is kept that a domain reload could not clear) and freed when the
// thread ends.
const void* FillThreadScriptingRecord(size_t size, const char* assembly, std::span<const ScriptingEntryDefinition> entries);

// A module's record on first use: the main thread fills and publishes it
// through fill and joins the module to the lists; another thread finding
// none published gets FillThreadScriptingRecord's.
template<class Record>
const Record* ModuleScriptingRecord(Record* const& published, ModuleScriptingClassesFunction fill, ModuleScriptingClassesFunction clear,
                                    const char* assembly, std::span<const ScriptingEntryDefinition> entries)
{
    if (published == nullptr)
    {
        if (!OwnsModuleScriptingClassesLists())
            return static_cast<const Record*>(FillThreadScriptingRecord(sizeof(Record), assembly, entries));
        fill();
        SetupModuleScriptingClasses(fill, clear);
    }
    return published;
}
