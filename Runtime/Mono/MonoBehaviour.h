#pragma once
// The engine object behind every script component and scriptable object:
// binds one instance of a script class to the engine through the class's
// script cache, runs its callbacks (Awake, OnEnable, Start, Update ...) at
// the engine's points, delivers engine messages and messages by name, and
// owns its running coroutines. Main thread only, but ThreadedCleanup.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/String.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class GameObject;
class RenderTexture;
class MonoScript;
class Coroutine;
class AudioCustomFilter;
struct MonoScriptCache;
struct MessageData;
namespace FMOD
{
class DSP;
}

struct ObjectGUIState;

class MonoBehaviour : public Behaviour
{
    VORLA_DECLARE_OBJECT(MonoBehaviour, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(MonoBehaviour)
public:
    static void InitializeClass();
    static void CleanupClass();

    // Object and component operations.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    bool IsAScriptedObject() override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    uint32_t CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup();

    // Binding to a script class.
    void SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance = nullptr);
    void SetClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    // The other behaviour's script, or its class when it has no script asset.
    void SetScriptingDataFrom(const MonoBehaviour& other);
    void RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void ReleaseMonoInstance();
    void SetupScriptingCache(ScriptingClassPtr klass, MonoScript* script);
    bool CanAssignScript(PPtr<MonoScript> script) const;
    void DoScriptRebuildWarning();
    // Loading produced this behaviour with a stored script reference: with
    // the script's class known, the script object exists before the fields
    // are read. Any loading thread.
    void RebuildFromProducedScript(int32_t scriptInstanceID, MonoScript* script);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    ScriptingClassPtr GetClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    int GetScriptType() const;
    // The script object (the cached wrapper), null while unbound.
    ScriptingObjectPtr GetInstance() const;
    // A script object that still points back at a live native object.
    bool IsScriptInstanceAlive() const;
    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }

    // Life cycle.
    void CallAwake();
    bool WillUnloadScriptableObject();
    bool WillDestroyScriptableObject() { return WillUnloadScriptableObject(); }
    // A delayed-call callback: the pending Main and Start.
    static int DelayedStartCall(Object* object, void* userData);
    void InvokeOnRenderObject();
    // With an OnRenderImage message, its filter goes on the game object's camera.
    void AddImageEffectCallbacksToManagers();
    // An image-filter callback: OnRenderImage with the two textures' script
    // objects (null: the back buffer).
    static void RenderImageFilter(Vorla::Component* component, RenderTexture* source, RenderTexture* destination);

    // Script calls. True when nothing was thrown.
    bool CallMethodInactive(ScriptingMethodPtr method);
    // True when a parameterless method of that name exists (it is then called).
    bool CallMethodInactive(const char* methodName);
    // Instance method of the class or its bases; null without a script object.
    ScriptingMethodPtr FindMethod(const char* name) const;
    // Calls with an optional argument (null: none); a returned enumerator
    // becomes a coroutine. Logs a thrown exception with this object's ID.
    ScriptingObjectPtr InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // The same without logging: the exception lands in the slot.
    ScriptingObjectPtr InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                      ScriptingExceptionPtr* exception);

    // Engine messages (registered for every message of the type).
    static void HandleNotifications(void* receiver, int messageID, MessageData& data);
    static bool CanHandleNotifications(void* receiver, int messageID, MessageData& data);

    // Coroutines.
    bool TryCreateAndRunCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** out);
    // A new VorlaEngine.Coroutine wrapper, or null when it finished in its
    // first step, failed, or the game object is inactive (logged).
    ScriptingObjectPtr StartCoroutineManaged2(ScriptingObjectPtr enumerator);
    Coroutine* HandleCoroutineReturnValue(ScriptingMethodPtr method, ScriptingObjectPtr result);
    void StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr enumerator);
    void StopCoroutineManaged(Coroutine* coroutine);
    void StopAllCoroutines();
    int GetActiveCoroutineCount();

    // Names.
    core::string GetScriptClassName() const;
    core::string GetScriptFullClassName() const;

    // Audio filter, through the audio module (null or nothing without it).
    // The filter is made on first use for a script with OnAudioFilterRead
    // on an active game object.
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const;
    void SetByPassOnDSP(bool bypass);
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

    List<ListNode<Coroutine>>& GetCoroutines() { return m_ActiveCoroutines; }

    // Immediate-mode GUI: one OnGUI call for the current event through the
    // GUI module (pending start methods first); false when the script object
    // is gone, the class has no OnGUI or the module is absent.
    bool DoGUI(int layoutType, int skinMode, int displayIndex);
    // Made empty on first use.
    ObjectGUIState& GetObjectGUIState();
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // The displays whose GUI events the script hears, one bit each.
    int32_t GetGUIDisplayTarget() const { return m_GUIDisplayTarget; }

private:
    friend class Coroutine;
    void RebuildMonoInstanceFromScriptChange(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void CallUpdateMethod(int slot);
    void CallPendingStart();
    void AddBehaviourCallbacksToManagers();
    bool IsStateMachineBehaviour() const;
    ScriptingMethodPtr GetMethod(int slot) const;
    template<class TransferFunction>
    PPtr<MonoScript> TransferEngineData(TransferFunction& transfer);

    PPtr<MonoScript> m_Script;
    core::string m_Name;
    MonoScriptCache* m_ScriptCache;
    const ScriptingMethodPtr* m_Methods;
    List<ListNode<Coroutine>> m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<MonoBehaviour> m_GUINode;
    ListNode<MonoBehaviour> m_RenderObjectNode;
    AudioCustomFilter* m_AudioCustomFilter;
    int32_t m_GUIDisplayTarget;
    ObjectGUIState* m_GUIState = nullptr;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
};

// Reset, SmartReset, and with `awake` AwakeFromLoad as created from code.
void ResetAndApplyDefaultReferencesOnNewMonoBehaviour(MonoBehaviour& behaviour, bool awake);
// The classes the class's RequireComponent attributes name; null for none.
ScriptingArrayPtr RequiredComponentsOf(ScriptingClassPtr klass);

// Adds a script component of the class (a script asset is made for a class
// without one): the script's checks, its required native components, then
// the component, awoken as created from code. Null with the reason in error.
Vorla::Component* AddScriptComponent(GameObject& gameObject, ScriptingClassPtr klass, core::string* error);
// The refusal text for the script, empty when it may be added.
core::string ValidateScriptComponent(MonoScript* script);

void RegisterClass_MonoBehaviour();
