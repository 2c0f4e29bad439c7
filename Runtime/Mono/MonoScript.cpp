#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The stored form of the properties hash: sixteen bytes by name.
struct StoredHash128
{
    Hash128* hash;
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(hash->hashData.bytes[i], kNames[i]);
    }
};
} // namespace

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_ExecutionOrder(0), m_ScriptCache(nullptr), m_ClassName(kMemString), m_Namespace(kMemString),
      m_AssemblyName(kMemString), m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
    StoredHash128 hash{&m_PropertiesHash};
    transfer.Transfer(hash, "m_PropertiesHash");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Transfer(m_Namespace, "m_Namespace");
    transfer.Transfer(m_AssemblyName, "m_AssemblyName");
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            ConvertAssemblyIdentifier(transfer);
    }
}

// Early assets named their assembly by an identifier, with two special ones
// for the engine and editor assemblies.
template<class TransferFunction>
void MonoScript::ConvertAssemblyIdentifier(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyName, "m_AssemblyIdentifier");
    if (m_AssemblyName == "Vorla Engine Special")
    {
        m_AssemblyName = "VorlaEngine.dll";
        m_Namespace = "VorlaEngine";
    }
    else if (m_AssemblyName == "Vorla Editor Special")
    {
        m_AssemblyName = "VorlaEditor.dll";
        m_Namespace = "VorlaEditor";
    }
    else
    {
        core::string name("Assembly - ", kMemString);
        name += m_AssemblyName;
        name += ".dll";
        m_AssemblyName = name;
    }
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 2) == 0)
        RebuildFromAwake();
}

void MonoScript::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    RebuildFromAwake();
}

void MonoScript::MainThreadCleanup()
{
    Release();
    Super::MainThreadCleanup();
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string name(m_Namespace);
    name += ".";
    name += m_ClassName;
    return name;
}

void MonoScript::RebuildFromAwake()
{
    Rebuild(scripting_class_from_fullname(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void MonoScript::Rebuild(ScriptingClassPtr klass)
{
    Release();
    Renew(klass);
}

void MonoScript::Renew(ScriptingClassPtr klass)
{
    m_ScriptCache = FindOrCreateMonoScriptCache(klass, m_IsEditorScript ? 1 : 0, this, m_ExecutionOrder);
    m_ScriptCache->Retain();
}

void MonoScript::Release()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

void MonoScript::InitializeAndRegisterScript(const core::string& text, const core::string& className, const core::string& nameSpace,
                                             const core::string& assemblyName, bool isEditorScript)
{
    SetText(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->GetScriptManager().RegisterRuntimeScript(*this);
}

void MonoScript::InitializeAndRegisterScript(ScriptingClassPtr klass)
{
    core::string className(kMemString);
    AppendNestedClassName(klass, className);
    InitializeAndRegisterScript(core::string(kMemString), className, core::string(scripting_class_get_namespace(klass)),
                                core::string(scripting_class_get_assemblyname(klass)), false);
}

MonoScript* CreateMonoScriptFromScriptingType(ScriptingClassPtr klass)
{
    Object* object = Object::Produce(TypeOf<MonoScript>(), TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault);
    MonoScript* script = static_cast<MonoScript*>(object);
    script->Reset();
    script->InitializeAndRegisterScript(klass);
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)
namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
} // namespace
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(MonoScript, 115, "", kNoClassCallbacks, s_Attributes)
