/*
 * Runs one script's GUI function for the current event between paired begin and end calls on a
 * display's state, and offers this to the engine through the IMGUI interface. Registration hands
 * callbacks to the module manager; the module object exists from the initialize callback to the
 * cleanup callback, which also start and stop the GUI manager.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
IMGUIModule* s_Module = nullptr;
constexpr int kEventUsed = 12;
} // namespace

// Returns true when the event's type is kEventUsed after the run. A missing behaviour, display
// state, method or script instance gives false before any state is touched, so no begin call is
// left without its end.
bool IMGUIModule::MonoBehaviourDoGUI(int displayIndex, ObjectGUIState& objectState, int layoutType, int skinMode,
                                     ScriptingMethodPtr onGUI, PPtr<MonoBehaviour> behaviourPtr)
{
    if (GetEternalGUIState().domainReloading)
        return false;
    MonoBehaviour* behaviour = behaviourPtr;
    GUIState* statePtr = GetSpecificGUIStatePtr(displayIndex);
    if (behaviour == nullptr || statePtr == nullptr || onGUI == nullptr)
        return false;
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
        return false;
    // Read before the script runs, because the script may destroy its own behaviour and the ID is
    // still needed to log an exception.
    const int32_t instanceID = behaviour->GetInstanceID();
    GUIState& S = *statePtr;

    S.clipState.BeginOnGUI(*S.currentEvent);
    S.BeginOnGUI(objectState);

    ScriptingExceptionPtr exception = nullptr;
    IMGUIScriptingClasses::BeginGUI(skinMode, instanceID, layoutType, &exception);
    // An exception in BeginGUI skips the script function and takes the same clean-up path as one
    // thrown by the function.
    if (exception == nullptr)
    {
        ScriptingInvocation invocation(instance, onGUI);
        invocation.objectInstanceIDContextForException = instanceID;
        // Not logged by the call itself: the exception may be a deliberate exit from the GUI,
        // which is known only after EndGUIFromException has looked at it.
        invocation.logException = false;
        invocation.Invoke(&exception);
    }
    if (exception == nullptr)
    {
        IMGUIScriptingClasses::EndGUI(layoutType);
        S.EndOnGUI();
        S.clipState.EndOnGUI(*S.currentEvent);
    }
    else
    {
        ScriptingExceptionPtr endException = nullptr;
        // An exit counts as a normal end, so the event check below still applies. If ending the
        // GUI throws too, the original exception is logged instead.
        const bool isExit = IMGUIScriptingClasses::EndGUIFromException(exception, &endException) && endException == nullptr;
        S.clipState.EndThroughException();
        // The event goes on to the next script: with the stack emptied this only
        // gives it back its absolute mouse values.
        S.clipState.EndOnGUI(*S.currentEvent);
        S.EndOnGUI();
        if (!isExit)
        {
            Scripting::LogException(exception, instanceID);
            return false;
        }
    }
    return S.currentEvent->type == kEventUsed;
}

void IMGUIModule::AddGUIScript(ListNode<MonoBehaviour>& node)
{
    GUIManager::AddGUIScript(node);
}

ScriptingClassPtr IMGUIModule::GetGUIStyleScriptingClass()
{
    return GetIMGUIScriptingClasses().gUIStyle;
}

// Falls back to 1 for a null class, a missing query method, an exception or a result of -1; other
// results pass unchanged, so 4 stays 4.
int32_t IMGUIModule::QueryGUIDisplayTarget(ScriptingClassPtr klass)
{
    ScriptingMethodPtr query = GetIMGUIScriptingClasses().getGUITargetAttrValue;
    if (klass == nullptr || query == nullptr)
        return 1;
    ScriptingInvocation invocation(query);
    invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(scripting_class_get_object(klass)));
    invocation.AddString("OnGUI");
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    const int mask = invocation.Invoke<int>(&exception);
    return exception != nullptr || mask == -1 ? 1 : mask;
}

void InitializeModule_IMGUI()
{
    if (s_Module == nullptr)
        s_Module = VORLA_NEW(IMGUIModule, kMemManager)();
    SetIIMGUI(s_Module);
    GUIManager::InitGUIManager();
}

void CleanupModule_IMGUI()
{
    // The manager goes first, while the module object and its interface still exist.
    GUIManager::CleanupGUIManager();
    if (s_Module != nullptr)
        VORLA_DELETE(s_Module, kMemManager);
    s_Module = nullptr;
    SetIIMGUI(nullptr);
}

// The module's internal calls are entered with every other internal call in
// one step (GUIEventBindings.cpp); the manager's list only names this.
void RegisterModuleICalls_IMGUI() {}

void RegisterModule_IMGUI()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_IMGUI);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_IMGUI);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_IMGUI);
}
