#pragma once
// The static script methods marked to run when the game starts, before the
// first scene loads or after it has loaded, with the order the build step
// stored. At run time the methods are only looked up by name and invoked.
// Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

class AwakeFromLoadQueue;

enum RuntimeInitializeLoadType
{
    kAfterSceneLoad = 0,
    kBeforeSceneLoad = 1,
};

// What the manager asks of the managed runtime. Until the scripting layer
// installs itself, no class is found and nothing runs.
struct RuntimeInitializeOnLoadScriptingHooks
{
    // The class, or null when it was stripped or never existed.
    void* (*findClass)(const char* assemblyName, const char* namespaceName, const char* className);
    // A method of that name with any number of parameters, or null.
    void* (*findMethod)(void* klass, const char* methodName);
    // Invokes the static method without arguments; exceptions are ignored.
    void (*invokeStatic)(void* method);
};
// Null members fall back to the defaults.
void SetRuntimeInitializeOnLoadScriptingHooks(const RuntimeInitializeOnLoadScriptingHooks& hooks);

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(RuntimeInitializeOnLoadManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(RuntimeInitializeOnLoadManager)
public:
    struct ClassInfo
    {
        int assemblyNameIndex = 0;
        int namespaceIndex = 0;
        core::string className;
        int numOfMethods = 0;
        int methodIndex = 0;
        bool isVorlaClass = false;

        DECLARE_SERIALIZE(ClassInfo)
    };

    struct ClassMethodInfo
    {
        int classIndex = 0;
        core::string methodName;
        int orderNumber = 0;

        DECLARE_SERIALIZE(ClassMethodInfo)
    };

    virtual void Update() {}

    // Joins the scene loads' before-awake callbacks.
    static void InitializeClass();
    static void CleanupClass();

    // Before the scene loads: the engine list, then the user list; after it
    // has loaded: the same for the after lists.
    void ExecuteInitializeOnLoad(RuntimeInitializeLoadType loadType);

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    dynamic_array<int> m_BeforeVorlaMethodExecutionOrders;
    dynamic_array<int> m_AfterVorlaMethodExecutionOrders;
    dynamic_array<int> m_BeforeMethodExecutionOrders;
    dynamic_array<int> m_AfterMethodExecutionOrders;

private:
    void ExecuteMethods(const dynamic_array<int>& order);
};

// Runs the before-load methods for loading modes 2 and 4 only; raised when a
// scene is loaded, before its objects awake.
void RuntimeInitializeOnSceneLoadedBeforeAwake(int sceneHandle, AwakeFromLoadQueue* queue, int loadingMode);
// The scene load calls this once the scene is integrated; modes 2 and 4 only.
void RuntimeInitializeOnSceneLoadedAfterAwake(int loadingMode);

// The instance in the manager context; null before the global managers exist.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();
RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager();

void RegisterClass_RuntimeInitializeOnLoadManager();

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(assemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(namespaceIndex, "m_NamespaceIndex");
    transfer.Transfer(className, "m_ClassName");
    transfer.Transfer(numOfMethods, "m_NumOfMethods");
    transfer.Transfer(methodIndex, "m_MethodIndex");
    transfer.Transfer(isVorlaClass, "m_IsVorlaClass");
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classIndex, "m_ClassIndex");
    transfer.Transfer(methodName, "m_MethodName");
    transfer.Transfer(orderNumber, "m_OrderNumber");
}
