#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
void* NoClass(const char*, const char*, const char*)
{
    return nullptr;
}
void* NoMethod(void*, const char*)
{
    return nullptr;
}
void NoInvoke(void*)
{
}

RuntimeInitializeOnLoadScriptingHooks s_Hooks = {&NoClass, &NoMethod, &NoInvoke};

bool RunsInitializeOnLoad(int loadingMode)
{
    return loadingMode == 2 || loadingMode == 4;
}

template<class T>
const T* At(const dynamic_array<T>& array, int index)
{
    return index >= 0 && static_cast<size_t>(index) < array.size() ? &array[index] : nullptr;
}
} // namespace

void SetRuntimeInitializeOnLoadScriptingHooks(const RuntimeInitializeOnLoadScriptingHooks& hooks)
{
    s_Hooks.findClass = hooks.findClass != nullptr ? hooks.findClass : &NoClass;
    s_Hooks.findMethod = hooks.findMethod != nullptr ? hooks.findMethod : &NoMethod;
    s_Hooks.invokeStatic = hooks.invokeStatic != nullptr ? hooks.invokeStatic : &NoInvoke;
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(GetManagerPtrFromContext(kRuntimeInitializeOnLoadManager));
}

RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager()
{
    return static_cast<RuntimeInitializeOnLoadManager&>(GetManagerFromContext(kRuntimeInitializeOnLoadManager));
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_AssemblyNames(label), m_NamespaceNames(label), m_ClassInfos(label), m_ClassMethodInfos(label),
      m_BeforeVorlaMethodExecutionOrders(label), m_AfterVorlaMethodExecutionOrders(label),
      m_BeforeMethodExecutionOrders(label), m_AfterMethodExecutionOrders(label)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager()
{
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(RuntimeInitializeLoadType loadType)
{
    if (loadType == kBeforeSceneLoad)
    {
        ExecuteMethods(m_BeforeVorlaMethodExecutionOrders);
        ExecuteMethods(m_BeforeMethodExecutionOrders);
    }
    else
    {
        ExecuteMethods(m_AfterVorlaMethodExecutionOrders);
        ExecuteMethods(m_AfterMethodExecutionOrders);
    }
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const dynamic_array<int>& order)
{
    // A copy, so methods that touch the manager cannot disturb the walk; the
    // records are looked up afresh for the same reason.
    const dynamic_array<int> indices(order);
    for (int index : indices)
    {
        // Indices that point outside the stored lists are skipped like a
        // stripped class.
        const ClassMethodInfo* method = At(m_ClassMethodInfos, index);
        if (method == nullptr)
            continue;
        const ClassInfo* classInfo = At(m_ClassInfos, method->classIndex);
        if (classInfo == nullptr)
            continue;
        const core::string* assembly = At(m_AssemblyNames, classInfo->assemblyNameIndex);
        const core::string* nameSpace = At(m_NamespaceNames, classInfo->namespaceIndex);
        if (assembly == nullptr || nameSpace == nullptr)
            continue;
        const core::string methodName = method->methodName;
        void* klass = s_Hooks.findClass(assembly->c_str(), nameSpace->c_str(), classInfo->className.c_str());
        if (klass == nullptr)
            continue;
        void* function = s_Hooks.findMethod(klass, methodName.c_str());
        if (function == nullptr)
            continue;
        s_Hooks.invokeStatic(function);
    }
}

void RuntimeInitializeOnSceneLoadedBeforeAwake(int, AwakeFromLoadQueue*, int loadingMode)
{
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr();
    if (RunsInitializeOnLoad(loadingMode) && manager != nullptr)
        manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
}

void RuntimeInitializeOnSceneLoadedAfterAwake(int loadingMode)
{
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr();
    if (RunsInitializeOnLoad(loadingMode) && manager != nullptr)
        manager->ExecuteInitializeOnLoad(kAfterSceneLoad);
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Transfer(m_BeforeVorlaMethodExecutionOrders, "m_BeforeVorlaMethodExecutionOrders");
    transfer.Transfer(m_AfterVorlaMethodExecutionOrders, "m_AfterVorlaMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    LoadSceneOperation::GetSceneLoadedBeforeAwakeCallbacks().RegisterOnce(&RuntimeInitializeOnSceneLoadedBeforeAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    LoadSceneOperation::GetSceneLoadedBeforeAwakeCallbacks().Unregister(&RuntimeInitializeOnSceneLoadedBeforeAwake, nullptr,
                                                                         nullptr);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)
VORLA_IMPLEMENT_REGISTER_CLASS(RuntimeInitializeOnLoadManager, 300, "", kHasInitializeAndCleanupClass)
