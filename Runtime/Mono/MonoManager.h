#pragma once
// The script manager: the project's script assemblies, the class lookup by
// assembly name and the common class table. One at a time; created and used
// on the main thread, its lookups read from any thread once built.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class MonoManager
{
public:
    MonoManager();
    ~MonoManager();
    MonoManager(const MonoManager&) = delete;
    MonoManager& operator=(const MonoManager&) = delete;

    // The assembly list as stored; index 0 is the engine's main assembly.
    void SetAssemblyNames(const dynamic_array<core::string>& names);
    // Opens every listed assembly; a missing one keeps a null image, silently.
    void LoadAssemblies();
    void RebuildCommonScriptingClasses();

    // "mscorlib.dll" is the core class library. Classes asked for in the
    // engine's main assembly are also looked for in the assemblies after it.
    ScriptingClassPtr GetScriptingClass(const char* assembly, const char* nameSpace, const char* name) const;
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    ScriptingImagePtr GetAssemblyImage(int index) const;
    int GetAssemblyCount() const { return (int)m_AssemblyNames.size(); }

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }

private:
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    dynamic_array<ScriptingImagePtr> m_AssemblyImages;
    core::hash_map<core::string, int> m_AssemblyNameToIndex;
};

MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();
