#pragma once
// The script manager: the global manager in slot 5, loaded from the global
// managers file. Its load opens the listed script assemblies, fills the
// class tables, maps native types to their managed classes and installs the
// log's stack-trace preprocessor. Main thread; its lookups are read from any
// thread once built.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class MonoManager : public ScriptingManager
{
public:
    typedef ScriptingManager Super;
    static const Vorla::Type* GetTypeStatic() { return TypeOf<MonoManager>(); }
    static const char* GetClassNameStatic() { return "MonoManager"; }
    const Vorla::Type* GetTypeVirtualInternal() const override { return TypeOf<MonoManager>(); }
    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    VORLA_DECLARE_SERIALIZE_OBJECT(MonoManager)
public:
    // Assemblies, class tables, native-type map, log preprocessor, then the
    // callbacks that follow assembly loading.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The assembly list as stored; index 0 is the engine's main assembly.
    void SetAssemblyNames(const dynamic_array<core::string>& names);
    const dynamic_array<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const dynamic_array<int32_t>& GetAssemblyTypes() const { return m_AssemblyTypes; }
    void SetAssemblyTypes(const dynamic_array<int32_t>& types) { m_AssemblyTypes = types; }
    // Opens every listed assembly; a missing one keeps a null image, silently.
    void LoadAssemblies();
    void RebuildCommonScriptingClasses();

    // "mscorlib.dll" is the core class library. Classes asked for in the
    // engine's main assembly are also looked for in the assemblies after it.
    ScriptingClassPtr GetScriptingClass(const char* assembly, const char* nameSpace, const char* name) const;
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    ScriptingImagePtr GetAssemblyImage(int index) const;
    int GetAssemblyCount() const { return (int)m_AssemblyNames.size(); }

    CommonScriptingClasses& GetCommonClasses() { return m_CommonScriptingClasses; }

private:
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    dynamic_array<ScriptingImagePtr> m_AssemblyImages;
    core::hash_map<core::string, int> m_AssemblyNameToIndex;
};

// The manager in slot 5; null while none exists.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

void RegisterClass_MonoManager();
