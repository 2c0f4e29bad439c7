#pragma once
// The stored script asset: names one script class by assembly, namespace
// and class name, with its execution order, and holds the class's shared
// script cache while loaded. Its cache may be built on the loading thread
// (AwakeFromLoadThreaded); everything else runs on the main thread.

#include "Runtime/Core/String.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Utilities/Hash128.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    VORLA_DECLARE_OBJECT(MonoScript, TextAsset)
    VORLA_DECLARE_SERIALIZE_OBJECT(MonoScript)
public:
    // Bit 2 of the mode: the cache was already built on the loading thread.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void MainThreadCleanup() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    ScriptingClassPtr GetClass() const;
    int GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    core::string GetScriptFullClassName() const;
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    void RebuildFromAwake();
    void Rebuild(ScriptingClassPtr klass);
    void Renew(ScriptingClassPtr klass);
    void Release();

    // Sets the names and enters the asset into the run-time script list.
    void InitializeAndRegisterScript(const core::string& text, const core::string& className, const core::string& nameSpace,
                                     const core::string& assemblyName, bool isEditorScript);
    void InitializeAndRegisterScript(ScriptingClassPtr klass);

private:
    template<class TransferFunction> void ConvertAssemblyIdentifier(TransferFunction& transfer);

    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript;
};

// A new script asset registered for a class that has none; its cache is built.
MonoScript* CreateMonoScriptFromScriptingType(ScriptingClassPtr klass);

void RegisterClass_MonoScript();
