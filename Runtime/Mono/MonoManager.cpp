#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <algorithm>
#include <cstring>

namespace
{
// Classes of the main assembly are forwarded to at most this many after it.
constexpr int kLastForwardedAssemblyIndex = 46;

core::string BareAssemblyName(const core::string& name)
{
    const char* text = name.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* start = slash != nullptr ? slash + 1 : text;
    const char* dot = std::strrchr(start, '.');
    const size_t length = dot != nullptr ? (size_t)(dot - start) : std::strlen(start);
    return core::string(start, length, kMemScriptManager);
}

void CallStaticLoggingException(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void SetProjectFolder()
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->setProjectFolder == nullptr)
        return;
    core::string folder = File::GetCurrentDirectory();
    if (!folder.empty())
        folder += "/";
    ScriptingInvocation invocation(core->setProjectFolder);
    invocation.AddString(folder.c_str());
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_AssemblyNames(kMemScriptManager), m_AssemblyTypes(kMemScriptManager),
      m_AssemblyImages(kMemScriptManager), m_AssemblyNameToIndex(kMemScriptManager)
{
}

MonoManager::~MonoManager()
{
    RegisterLogPreprocessor(nullptr);
    ClearCommonScriptingClasses(m_CommonScriptingClasses);
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_MonoScriptManager.m_RuntimeScripts, "m_Scripts");
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
}

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The loader puts a global manager into its slot after it woke; the class
    // lookups below go through the slot already.
    SetManagerPtrInContext(kMonoManager, this);
    LoadAssemblies();
    RebuildCommonScriptingClasses();
    RebuildNativeTypeToScriptingClass();
    RegisterLogPreprocessor(&ExtractStacktrace);
    AddCommonTransferFunctionsToScriptingTraitsCache();
    GlobalCallbacks::Get().assembliesLoaded.Invoke();
}

void MonoManager::SetAssemblyNames(const dynamic_array<core::string>& names)
{
    m_AssemblyNames.clear();
    for (const core::string& name : names)
        m_AssemblyNames.push_back(core::string(name, kMemScriptManager));
}

void MonoManager::LoadAssemblies()
{
    m_AssemblyImages.clear();
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    m_AssemblyNameToIndex.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        ScriptingImagePtr image = scripting_domain_assembly_open(scripting_domain_get(), name.c_str());
        if (image == nullptr)
            continue;
        m_AssemblyImages[i] = image;
        m_AssemblyNameToIndex[name] = (int)i;
        m_AssemblyNameToIndex[BareAssemblyName(name)] = (int)i;
    }

    InitializeSynchronizationContext();
    CallStaticLoggingException(Scripting::GetMethod("VorlaEngine.dll", "VorlaEngine", "UnhandledExceptionHandler", "RegisterUECatcher"));
}

void MonoManager::RebuildCommonScriptingClasses()
{
    FillCommonScriptingClasses(m_CommonScriptingClasses);
    SetProjectFolder();
}

ScriptingClassPtr MonoManager::GetScriptingClass(const char* assembly, const char* nameSpace, const char* name) const
{
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return scripting_class_from_name(scripting_get_corlib(), nameSpace, name);

    auto found = m_AssemblyNameToIndex.find(core::string(assembly, kMemTempAlloc));
    if (found == m_AssemblyNameToIndex.end())
        return nullptr;
    const int index = found->second;
    ScriptingImagePtr image = m_AssemblyImages[index];
    ScriptingClassPtr klass = image != nullptr ? scripting_class_from_name(image, nameSpace, name) : nullptr;
    if (klass != nullptr || index != 0)
        return klass;

    const int last = std::min<int>(kLastForwardedAssemblyIndex, (int)m_AssemblyImages.size() - 1);
    for (int i = 1; i <= last; ++i)
    {
        if (m_AssemblyImages[i] == nullptr)
            continue;
        klass = scripting_class_from_name(m_AssemblyImages[i], nameSpace, name);
        if (klass != nullptr)
            return klass;
    }
    return nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return (int)i;
    return -1;
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int index) const
{
    return index >= 0 && (size_t)index < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

MonoManager* GetMonoManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(kMonoManager);
    return manager != nullptr && manager->Is<MonoManager>() ? static_cast<MonoManager*>(manager) : nullptr;
}

MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void RegisterClass_MonoManager()
{
    // The scripting base is not a stored class: the type registry sees the
    // script manager directly below the global managers.
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<GlobalGameManager>();
    desc.init.factory = &detail::ProduceObject<MonoManager>;
    desc.init.className = MonoManager::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = 116;
    desc.init.size = static_cast<int32_t>(sizeof(MonoManager));
    desc.type = &TypeContainer<MonoManager>::rtti;
    GlobalRegisterType(desc);
}
