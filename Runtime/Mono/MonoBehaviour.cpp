/*
 * Binds a native behaviour to an instance of a script class and carries engine events into it.
 * SetScript, SetClass and RebuildFromProducedScript lead to RebuildMonoInstance, which takes a
 * shared script cache with the method slots and makes or adopts the script object. Life cycle,
 * update, render, GUI and message entry points look up a slot with GetMethod and invoke it,
 * several running a pending Start first. Script code may destroy the behaviour, so callers keep
 * the instance and ask StillAlive before touching members. AddScriptComponent collects a class
 * with its requirements, then adds them in order.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ImageFilterHooks.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/RenderObjectHooks.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <type_traits>

VORLA_DEFINE_SEAM(RenderObjectHooks)
VORLA_DEFINE_SEAM(ImageFilterHooks)

namespace
{
// Element kinds of parameter types, as the runtime numbers them.
enum : int
{
    // MatchArgument compares ranges of these numbers and not just single values: boolean up to R8
    // is passed by value, and what lies above R8 is handled as a string, a struct or an object.
    kKindBoolean = 0x02,
    kKindI4 = 0x08,
    kKindR4 = 0x0c,
    kKindR8 = 0x0d,
    kKindString = 0x0e,
    kKindValueType = 0x11,
    kKindClass = 0x12,
    kKindObject = 0x1c,
};

constexpr int kStartCallMode =
    DelayedCallManager::kDelayedStartupFrame | DelayedCallManager::kDelayedFixedStep | DelayedCallManager::kDelayedFrame;

// Callbacks may destroy the behaviour: its script object then no longer
// points back at it, which is read without touching the behaviour.
bool StillAlive(ScriptingObjectPtr instance)
{
    // A null instance counts as not alive, so a behaviour that has no script object gives the same
    // answer as a destroyed one.
    return instance != nullptr && Scripting::GetCachedPtrFromScriptingWrapper(instance) != nullptr;
}

int KindOfClass(ScriptingClassPtr klass)
{
    // A null class gives 0, which equals none of the kinds listed above.
    return klass != nullptr ? scripting_type_get_type(scripting_class_get_type(klass)) : 0;
}

bool DerivesFromOrIs(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // Null on either side gives false, so a behaviour without a class, or an attribute or
    // parameter class that was not found, matches nothing.
    return klass != nullptr && base != nullptr && (klass == base || scripting_class_is_subclass_of(klass, base));
}

// Converted copies of a by-name argument, kept for the duration of the call.
struct ArgumentStorage
{
    // The invocation is given the address of one of these fields, so the storage has to outlive
    // Invoke. That is why the caller owns it and MatchArgument gets it by reference.
    double r8 = 0;
    float r4 = 0;
    int32_t i4 = 0;
};

// Fills the invocation's one argument from the object as the parameter's
// kind allows; false when it cannot be passed directly.
bool MatchArgument(ScriptingInvocation& invocation, ScriptingMethodPtr method, ScriptingObjectPtr argument, ArgumentStorage& storage)
{
    // Looks at the first parameter and nothing else. The caller has already made sure that the
    // method takes exactly one and that the argument is not null.
    ScriptingTypePtr parameterType = scripting_method_get_nth_argumenttype(method, 0);
    const int parameter = scripting_type_get_type(parameterType);
    ScriptingClassPtr parameterClass = scripting_class_from_type(parameterType);
    ScriptingClassPtr argumentClass = scripting_object_get_class(argument);
    const int kind = KindOfClass(argumentClass);
    // Points at the data inside a boxed value and is null for a reference type, so the tests for a
    // value below also mean that the argument is a boxed value type.
    void* value = scripting_class_is_valuetype(argumentClass) ? scripting_object_unbox(argument) : nullptr;

    // A parameter of type object takes whatever comes. A boxed number stays boxed, hence AddObject
    // and not AddStruct.
    if (parameter == kKindObject)
    {
        invocation.AddObject(argument);
        return true;
    }
    if (parameter == kKindString)
    {
        // Nothing is converted to a string. False sends the caller on to its slower way of calling
        // by name.
        if (kind != kKindString)
            return false;
        invocation.AddObject(argument);
        return true;
    }
    // Same primitive on both sides, such as a boxed int (0x08) for an int parameter: the data
    // inside the box is passed as it is.
    if (value != nullptr && parameter == kind && parameter != kKindValueType && parameter >= kKindBoolean && parameter <= kKindR8)
    {
        invocation.AddStruct(value);
        return true;
    }
    // Widening to double, for example a boxed int 3 becoming 3.0. Other number kinds, such as a
    // 64-bit integer, are not converted here and end at the final false.
    if (value != nullptr && parameter == kKindR8 && (kind == kKindR4 || kind == kKindI4))
    {
        storage.r8 = kind == kKindR4 ? (double)*static_cast<float*>(value) : (double)*static_cast<int32_t*>(value);
        invocation.AddStruct(&storage.r8);
        return true;
    }
    if (value != nullptr && parameter == kKindR4 && (kind == kKindR8 || kind == kKindI4))
    {
        storage.r4 = kind == kKindR8 ? (float)*static_cast<double*>(value) : (float)*static_cast<int32_t*>(value);
        invocation.AddStruct(&storage.r4);
        return true;
    }
    // The cast cuts off the fraction towards zero: 2.9 is passed as 2 and -2.9 as -2.
    if (value != nullptr && parameter == kKindI4 && (kind == kKindR8 || kind == kKindR4))
    {
        storage.i4 = kind == kKindR8 ? (int32_t)*static_cast<double*>(value) : (int32_t)*static_cast<float*>(value);
        invocation.AddStruct(&storage.i4);
        return true;
    }
    // A struct has to be of exactly the parameter's class, because the callee reads the bytes by
    // that class's layout.
    if (parameter == kKindValueType)
    {
        if (value == nullptr || argumentClass != parameterClass)
            return false;
        invocation.AddStruct(value);
        return true;
    }
    // Object, string and struct parameters have returned by now, so this takes the other kinds
    // above R8, such as classes. The argument may be of a derived class.
    if (parameter == kKindClass || parameter > kKindR8)
    {
        if (!DerivesFromOrIs(argumentClass, parameterClass))
            return false;
        invocation.AddObject(argument);
        return true;
    }
    // Reached by primitive parameters without a fitting rule, for example a bool argument for an
    // int parameter.
    return false;
}
} // namespace

// A new behaviour has no script yet. Until one is bound, m_ScriptCache and m_Methods are null and
// GetMethod finds nothing, so the entry points that look up a slot do no script work.
MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Name(kMemString), m_ScriptCache(nullptr), m_Methods(nullptr), m_UpdateNode(this),
      m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this), m_AudioCustomFilter(nullptr), m_GUIDisplayTarget(1),
      m_DidAwake(false), m_DidStart(false), m_UseGUILayout(true), m_IsDestroying(false)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // The GUI state is made on first use with this same memory label. The script cache reference,
    // the list nodes and the audio filter are not dealt with here but in MainThreadCleanup.
    if (m_GUIState != nullptr)
        VORLA_DELETE(m_GUIState, kMemScriptManager);
}

void MonoBehaviour::InitializeClass()
{
    InitializeMonoBehaviourAnimationBindingInterface();
    // CanHandleNotifications answers whether a behaviour has a method for a message,
    // HandleNotifications delivers it. Both find the method at slot kScriptCallbackCount plus the
    // message ID, so the cache must lay out its slots in that way.
    MessageHandler::Get().RegisterAllMessagesCallback(TypeOf<MonoBehaviour>(), &HandleNotifications, &CanHandleNotifications);
    SafeBinaryRead::RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    SafeBinaryRead::RegisterAllowNameConversion("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}

void MonoBehaviour::CleanupClass()
{
}

ScriptingObjectPtr MonoBehaviour::GetInstance() const
{
    // Null before a script is bound, after ReleaseMonoInstance, and when the bound class was of a
    // type that cannot be instantiated.
    return Scripting::GetCachedScriptingObject(*this);
}

bool MonoBehaviour::IsScriptInstanceAlive() const
{
    return StillAlive(GetInstance());
}

ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    // Without a cache the type reads as not initialized, which is also what callers see on a
    // behaviour that never had a script.
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

bool MonoBehaviour::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour != 0;
}

ScriptingMethodPtr MonoBehaviour::GetMethod(int slot) const
{
    // m_Methods serves as a flag here: RebuildMonoInstance sets it once the script type has proved
    // valid. A behaviour bound to an unusable class therefore keeps its cache, for the type and
    // the name, but reports no methods. Callers can take null as both "not bound" and "not
    // implemented".
    return m_Methods != nullptr && m_ScriptCache != nullptr ? m_ScriptCache->GetMethod(slot) : nullptr;
}

// Binding.

void MonoBehaviour::SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance)
{
    // Setting the same script again keeps the instance and its field values. A read that follows
    // RebuildFromProducedScript takes this path, since m_Script is already set by then.
    if (script == m_Script)
    {
        DoScriptRebuildWarning();
        return;
    }
    // A script that does not fit this kind of object leaves m_Script empty. The rebuild below then
    // still runs, with a null class, and drops the instance the behaviour had.
    if (CanAssignScript(script))
        m_Script = script;
    else
    {
        if (MonoScript* refused = script)
            refused->Release();
        m_Script = PPtr<MonoScript>();
    }
    MonoScript* assigned = m_Script;
    RebuildMonoInstanceFromScriptChange(assigned != nullptr ? assigned->GetClass() : nullptr, instance);
}

bool MonoBehaviour::CanAssignScript(PPtr<MonoScript> script) const
{
    // Keeps components and scriptable objects apart. Clearing the script is allowed. With a game
    // object, scriptable object types are refused. Without one, a behaviour that has no script yet
    // takes what it is given, and one that already holds a scriptable type takes anything but a
    // MonoBehaviour class.
    MonoScript* asset = script;
    if (asset == nullptr)
        return true;
    const int type = asset->GetScriptType();
    if (GetGameObjectPtr() == nullptr)
    {
        if (m_Script.IsNull())
            return true;
        if (IsScriptableObjectScriptType(GetScriptType()))
            return type != kScriptTypeMonoBehaviourDerived;
    }
    return !IsScriptableObjectScriptType(type);
}

void MonoBehaviour::RebuildMonoInstanceFromScriptChange(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    // The manager lists and OnDisable depend on the methods of the class that is bound now, so the
    // behaviour must leave the managers before the old instance goes. It comes back afterwards
    // with the nodes and callbacks of the new class.
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    RebuildMonoInstance(klass, instance, m_Script);
    if (wasAdded)
        AddToManager();
}

void MonoBehaviour::RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    // Must come first: SetupScriptingCache keeps a cache that is already there, so without this
    // release the behaviour would stay on the old class.
    ReleaseMonoInstance();
    SetupScriptingCache(klass, script);
    const int type = GetScriptType();
    // The cache stays set for an invalid type, which lets the warning name the class and lets
    // GetScriptType answer later. m_Methods stays null, so no slot is called.
    if (!IsValidScriptType(type))
    {
        if (IsWorldPlaying())
            WarningStringObject(FormatScriptTypeError(type, GetScriptFullClassName().c_str()).c_str(), GetInstanceID());
        return;
    }
    m_Methods = m_ScriptCache->methods.data();
    // The caller already has a script object, so it is just connected and no constructor is run
    // for it here.
    if (instance != nullptr)
    {
        Scripting::ConnectScriptingWrapperToObject(instance, this);
        return;
    }

    ScriptingObjectPtr created = scripting_object_new(m_ScriptCache->klass);
    if (created != nullptr)
    {
        // Connecting comes before the constructor, so script code that runs in the constructor
        // already has its native object. From here on the object handed back by the connection is
        // the one in use.
        created = Scripting::ConnectScriptingWrapperToObject(created, this);
        // Records this behaviour for the length of the constructor call. An exception comes back
        // in a variable and does not unwind the stack, so the reset after the call is reached in
        // that case too.
        ThreadAndSerializationSafeCheckSetMonoBehaviourConstructorBeingCalled(this);
        ScriptingExceptionPtr exception = nullptr;
        scripting_object_invoke_default_constructor(created, &exception);
        ThreadAndSerializationSafeCheckSetMonoBehaviourConstructorBeingCalled(nullptr);
        // A constructor that throws is logged, and the instance stays bound all the same.
        if (exception != nullptr)
            Scripting::LogException(exception, GetInstanceID());
    }
    else if (IsWorldPlaying())
        WarningStringObject(Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()).c_str(),
                            GetInstanceID());
}

void MonoBehaviour::SetupScriptingCache(ScriptingClassPtr klass, MonoScript* script)
{
    // An existing cache wins over the arguments. RebuildMonoInstance empties the field before it
    // calls this.
    if (m_ScriptCache != nullptr)
        return;
    // With an asset, its own class, editor flag and execution order count and klass is not looked
    // at. A bare class gets execution order 0.
    if (script != nullptr)
        m_ScriptCache = FindOrCreateMonoScriptCache(script->GetClass(), script->IsEditorScript() ? 1 : 0, this,
                                                    script->GetExecutionOrder());
    else
        m_ScriptCache = FindOrCreateMonoScriptCache(klass, 2, this, 0);
    // The behaviour holds one reference on the shared cache. ReleaseMonoInstance or
    // MainThreadCleanup gives it back, and both null the field, so it is given back once.
    m_ScriptCache->Retain();
}

void MonoBehaviour::ReleaseMonoInstance()
{
    // Lets go of the script object, if there is one, before the cache that describes its class.
    if (!GetCachedScriptingHandle().IsEmpty())
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
    {
        // The field is nulled before Release, so nothing that runs during the release can reach
        // the cache through this behaviour.
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void MonoBehaviour::DoScriptRebuildWarning()
{
    // Silent outside play mode and for a behaviour that has its class, so SetScript can call this
    // whenever the script did not change.
    if (!IsWorldPlaying() || GetClass() != nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    // A scriptable object has no game object and a game object may have no name; both are printed
    // as "<null>".
    const char* name = gameObject != nullptr && gameObject->GetName() != nullptr ? gameObject->GetName() : "<null>";
    WarningStringObject(Format("The referenced script on this Behaviour (Game Object '%s') is missing!", name).c_str(), GetInstanceID());
}

void MonoBehaviour::RebuildFromProducedScript(int32_t scriptInstanceID, MonoScript* script)
{
    // Without the class the read's own SetScript rebuilds (and warns).
    if (script == nullptr || script->GetClass() == nullptr)
        return;
    // The reference is set before the rebuild, so the later SetScript of the read finds the same
    // script and leaves this instance alone. Nothing is taken out of the managers here, unlike in
    // RebuildMonoInstanceFromScriptChange, so the behaviour must not have been added to them yet.
    m_Script = PPtr<MonoScript>(scriptInstanceID);
    RebuildMonoInstance(script->GetClass(), nullptr, script);
}

void MonoBehaviour::SetClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    // A null class changes nothing on the behaviour; an instance it already has stays.
    if (klass == nullptr)
    {
        DoScriptRebuildWarning();
        return;
    }
    MonoScript* script = nullptr;
    // Prefers the script asset that stands for the class, because the asset brings its execution
    // order and can be saved as a reference. Without a manager or a matching asset the class is
    // bound directly.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        script = manager->GetScriptManager().FindRuntimeScript(klass);
    if (script != nullptr)
    {
        const int type = script->GetScriptType();
        const core::string name = script->GetScriptFullClassName();
        // Each failed check reports an error and drops the asset. The class is still handed to the
        // rebuild below, where RebuildMonoInstance judges the type once more before it creates
        // anything.
        if (type == kScriptTypeClassIsAbstract)
        {
            ErrorStringObject(Format("Can not create instance of abstract class '%s'.", name.c_str()).c_str(), GetInstanceID());
            script = nullptr;
        }
        else if (!IsValidScriptType(type))
        {
            ErrorStringObject(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                                     name.c_str())
                                  .c_str(),
                              GetInstanceID());
            script = nullptr;
        }
        else if (script->GetClass() == nullptr)
        {
            ErrorStringObject(
                Format("Instance of %s couldn't be created. All script needs to successfully compile first!", name.c_str()).c_str(),
                GetInstanceID());
            script = nullptr;
        }
    }
    if (script != nullptr)
        SetScript(PPtr<MonoScript>(script), instance);
    else
        RebuildMonoInstanceFromScriptChange(klass, instance);
}

void MonoBehaviour::SetScriptingDataFrom(const MonoBehaviour& other)
{
    // Takes over the binding and no field values. The class is used when the other behaviour has
    // no script asset; if that is null too, SetClass does no more than warn.
    MonoScript* script = other.m_Script;
    if (script != nullptr)
        SetScript(PPtr<MonoScript>(script));
    else
        SetClass(other.GetClass());
}

// Life cycle.

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Sorts out which start-up calls belong here. AddToManager runs Awake and OnEnable for an
    // enabled component on an active game object, so such a component goes straight to the base
    // class. Disabled components, scriptable objects and state machine behaviours get their calls
    // from this method.
    GameObject* gameObject = GetGameObjectPtr();
    // The message mask depends on the bound script, so it is marked stale before the early
    // returns, also for a behaviour without an instance.
    if (gameObject != nullptr)
        gameObject->SetSupportedMessagesDirty();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    const bool active = gameObject != nullptr && gameObject->IsActive();
    const bool stateMachine = IsStateMachineBehaviour();
    if ((mode & 0x10) != 0 && active && !stateMachine)
    {
        if (ScriptingMethodPtr method = GetMethod(kSlotDidApplyAnimationProperties))
        {
            CallMethodInactive(method);
            // After the script has destroyed the behaviour, not even the base class may be called.
            // The other checks of this kind in the method have the same reason.
            if (!StillAlive(instance))
                return;
        }
    }
    if (!stateMachine && GetEnabled() && active)
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    // A disabled component on an active game object gets Awake and not OnEnable; that waits until
    // it is enabled. A scriptable object needs no game object. A state machine behaviour has to be
    // enabled, and either shared between animators or not persistent, so an unshared one stored as
    // an asset stays asleep. The cache can be read there because IsStateMachineBehaviour is true
    // only with a cache.
    const bool awakeInactive = !stateMachine && !m_DidAwake && active;
    const bool scriptable = !m_DidAwake && m_ScriptCache != nullptr && !stateMachine && IsScriptableObjectScriptType(GetScriptType());
    const bool stateMachineAwake = !m_DidAwake && stateMachine && (m_ScriptCache->isSharedBetweenAnimators != 0 || !IsPersistent()) &&
                                   GetEnabled();
    if (awakeInactive || scriptable || stateMachineAwake)
    {
        CallAwake();
        if (!StillAlive(instance))
            return;
    }
    // These two kinds get OnEnable here because AddToManager would not call it: it returns early
    // for state machine behaviours and otherwise asks for an active game object.
    if (scriptable || stateMachineAwake)
    {
        if (ScriptingMethodPtr method = GetMethod(kSlotOnEnable))
        {
            CallMethodInactive(method);
            if (!StillAlive(instance))
                return;
        }
    }
    Behaviour::AwakeFromLoad(mode);
}

void MonoBehaviour::CallAwake()
{
    // Set before the script runs, so an activation caused by Awake itself does not call Awake a
    // second time.
    m_DidAwake = true;
    ScriptingObjectPtr instance = GetInstance();
    // The internal method goes first. If it destroys the behaviour, the script's own Awake is not
    // called.
    if (ScriptingMethodPtr internalAwake = GetMethod(kSlotInternalAwake))
    {
        CallMethodInactive(internalAwake);
        if (!StillAlive(instance))
            return;
    }
    ScriptingMethodPtr awake = GetMethod(kSlotAwake);
    if (awake == nullptr)
        return;
    const bool ok = CallMethodInactive(awake);
    // An Awake that throws leaves the component disabled. AddToManager tests GetEnabled after this
    // and then skips OnEnable.
    if (!ok && StillAlive(instance))
        SetEnabled(false);
}

void MonoBehaviour::AddToManager()
{
    // Order matters here: Start is scheduled, the update nodes are linked, then Awake and OnEnable
    // run, and the image filter and audio come last. State machine behaviours take no part.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || IsStateMachineBehaviour())
        return;
    // The delayed call gets Start to run in a script that has no update method. When an update,
    // render or GUI call comes first, it runs Start itself, and this one then finds m_DidStart
    // set.
    if (GetMethod(kSlotCoroutineStart) != nullptr || GetMethod(kSlotCoroutineMain) != nullptr)
        CallDelayed(&DelayedStartCall, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr, kStartCallMode);
    AddBehaviourCallbacksToManagers();
    if (!m_DidAwake)
    {
        CallAwake();
        // Awake may have destroyed or disabled the behaviour. In both cases OnEnable must not
        // follow.
        if (!StillAlive(instance) || !GetEnabled())
            return;
    }
    GameObject* gameObject = GetGameObjectPtr();
    ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable);
    // Awake may also have deactivated the game object, so its state is read again here and not
    // assumed.
    if (onEnable != nullptr && gameObject != nullptr && gameObject->IsActive())
    {
        ScriptingInvocation invocation(instance, onEnable);
        invocation.objectInstanceIDContextForException = GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        if (!StillAlive(instance) || !GetEnabled())
            return;
    }
    // Last on purpose: an OnEnable that disables or destroys the behaviour returns above, and no
    // filter is left on the camera for it.
    AddImageEffectCallbacksToManagers();
    // Turns the audio filter on. For a script with an audio read method this is also where the
    // filter is first created, through GetOrCreateDSP.
    SetByPassOnDSP(false);
}

void MonoBehaviour::AddImageEffectCallbacksToManagers()
{
    // A script without the method, a behaviour without a game object or a missing hook adds no
    // filter.
    ScriptingMethodPtr method = GetMethod(kSlotRenderImage);
    GameObject* gameObject = GetGameObjectPtr();
    const ImageFilterHooks& hooks = GetImageFilterHooks();
    if (method == nullptr || gameObject == nullptr || hooks.addImageFilter == nullptr)
        return;
    // An attribute class the assemblies lack is not carried.
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    auto carries = [method](ScriptingClassPtr attribute) {
        return attribute != nullptr && scripting_method_has_attribute(method, attribute);
    };
    const bool toLDR = core != nullptr && carries(core->imageEffectTransformsToLDR);
    // The opaque attribute is asked for first, so a method with both attributes gets stage 0. A
    // method with neither gets stage 1.
    const int stage = core != nullptr && carries(core->imageEffectOpaque)       ? 0
                      : core != nullptr && carries(core->imageEffectAfterScale) ? 2
                                                                                 : 1;
    // RemoveFromManager passes the same component and the same callback to find this filter again,
    // so the two calls have to stay in step.
    hooks.addImageFilter(*gameObject, *this, &RenderImageFilter, toLDR, stage);
}

void MonoBehaviour::RenderImageFilter(Vorla::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The callback gets back the component it was registered with, which
    // AddImageEffectCallbacksToManagers took from a MonoBehaviour; that makes the downcast valid.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
    if (behaviour == nullptr || behaviour->IsStateMachineBehaviour())
        return;
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
        return;
    // Start has to run before the first image callback. It may destroy the behaviour, so the
    // method is looked up after the check.
    behaviour->CallPendingStart();
    if (!StillAlive(instance))
        return;
    ScriptingMethodPtr method = behaviour->GetMethod(kSlotRenderImage);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    Object* (*textureObject)(RenderTexture*) = GetImageFilterHooks().textureObject;
    // Two arguments are added in every case, source first. A texture without a script object goes
    // in as null, so the destination does not slip into the first position.
    for (RenderTexture* texture : {source, destination})
        invocation.AddObject(texture != nullptr && textureObject != nullptr
                                 ? Scripting::ScriptingWrapperFor(textureObject(texture))
                                 : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void MonoBehaviour::AddBehaviourCallbacksToManagers()
{
    // Reads the order from the cache, so it is the same for the three update lists. A node is
    // linked when its slot has a method, and a script without Update is therefore not visited each
    // frame.
    const int order = m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
    if (GetMethod(kSlotUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    const RenderObjectHooks& render = GetRenderObjectHooks();
    if (GetMethod(kSlotRenderObject) != nullptr && render.addRenderObjectCallback != nullptr)
        render.addRenderObjectCallback(m_RenderObjectNode);
    if (GetMethod(kSlotGUI) != nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
        {
            // The display target is asked for before the node is added, so it is known by the time
            // the GUI module first sees the node.
            m_GUIDisplayTarget = gui->QueryGUIDisplayTarget(GetClass());
            gui->AddGUIScript(m_GUINode);
        }
        else
            printf_console("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }
}

bool MonoBehaviour::DoGUI(int layoutType, int skinMode, int displayIndex)
{
    // False means that no GUI call was made: no instance, no method, no GUI module, or a Start
    // that destroyed the behaviour.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return false;
    ScriptingMethodPtr onGUI = GetMethod(kSlotGUI);
    if (onGUI == nullptr)
        return false;
    CallPendingStart();
    IIMGUI* gui = GetIIMGUI();
    // Start has just run, so the instance is tested again before the GUI state and the method are
    // used.
    if (gui == nullptr || !StillAlive(instance))
        return false;
    return gui->MonoBehaviourDoGUI(displayIndex, GetObjectGUIState(), layoutType, skinMode, onGUI, PPtr<MonoBehaviour>(this));
}

ObjectGUIState& MonoBehaviour::GetObjectGUIState()
{
    // Created on the first GUI call, so scripts without a GUI do not carry the state. The
    // destructor frees it.
    if (m_GUIState == nullptr)
        m_GUIState = VORLA_NEW(ObjectGUIState, kMemScriptManager)();
    return *m_GUIState;
}

void MonoBehaviour::RemoveFromManager()
{
    // The nodes come out first, added or not, so OnDisable already runs with the behaviour out of
    // the lists. This also happens for a behaviour without an instance.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    ScriptingObjectPtr instance = GetInstance();
    const ImageFilterHooks& filters = GetImageFilterHooks();
    // Asks for the same slot and game object as the adding side, so a behaviour that cannot have
    // added a filter does not try to remove one.
    if (instance != nullptr && GetMethod(kSlotRenderImage) != nullptr && GetGameObjectPtr() != nullptr &&
        filters.removeImageFilter != nullptr)
        filters.removeImageFilter(*GetGameObjectPtr(), *this, &RenderImageFilter);
    if (instance == nullptr || IsStateMachineBehaviour())
        return;
    // OnDisable is the counterpart of an OnEnable, which needs a finished Awake; without one the
    // call is left out.
    if (StillAlive(instance) && m_DidAwake)
    {
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
            CallMethodInactive(onDisable);
        // OnDisable may have destroyed the behaviour. StillAlive is asked first because m_DidAwake
        // is a member and must not be read after that.
        if (StillAlive(instance) && m_DidAwake)
        {
            if (ScriptingMethodPtr internal = GetMethod(kSlotOnDisableInternal))
                CallMethodInactive(internal);
        }
    }
    // A Start that has not run yet is called off. m_DidStart stays false, so the next AddToManager
    // schedules it again and Start is not lost.
    if (StillAlive(instance) && (GetMethod(kSlotCoroutineStart) != nullptr || GetMethod(kSlotCoroutineMain) != nullptr))
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCallDelayed(PPtr<Object>(this), &DelayedStartCall);
    }
    // The audio filter is bypassed and kept, so that AddToManager can switch it on again.
    // MainThreadCleanup deletes it.
    if (StillAlive(instance))
        SetByPassOnDSP(true);
}

void MonoBehaviour::Deactivate(DeactivateOperation operation)
{
    // Coroutines are stopped here and not in RemoveFromManager, so leaving the managers alone does
    // not end them.
    StopAllCoroutines();
    Super::Deactivate(operation);
}

void MonoBehaviour::CallPendingStart()
{
    // Runs the start methods at most once per behaviour, whichever caller comes first: the delayed
    // call, an update, or a render or GUI callback.
    if (m_DidStart)
        return;
    // Set before the script runs. Otherwise a Start that leads back into one of these callers
    // would start again from the top.
    m_DidStart = true;
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr main = GetMethod(kSlotCoroutineMain))
    {
        // The checked call passes a returned enumerator on as a coroutine, which is why the start
        // methods may be coroutines. Main goes before Start, and Start is dropped when Main
        // destroys the behaviour.
        InvokeMethodOrCoroutineChecked(main, nullptr);
        if (!StillAlive(instance))
            return;
    }
    if (ScriptingMethodPtr start = GetMethod(kSlotCoroutineStart))
        InvokeMethodOrCoroutineChecked(start, nullptr);
}

int MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    // The script object may have been released between the scheduling and this call; then there is
    // nothing to start.
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallPendingStart();
    return 0;
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    // Shared by Update, LateUpdate and FixedUpdate, which differ just in the slot they pass.
    if (IsStateMachineBehaviour())
        return;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Makes sure that Start precedes the first update even if the delayed call has not come yet.
    CallPendingStart();
    if (!StillAlive(instance))
        return;
    // The method and the game object are read after Start, because Start may rebind the script or
    // deactivate the game object.
    ScriptingMethodPtr method = GetMethod(slot);
    GameObject* gameObject = GetGameObjectPtr();
    if (method == nullptr || gameObject == nullptr || !gameObject->IsActive())
        return;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kSlotUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kSlotLateUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kSlotFixedUpdate);
}

void MonoBehaviour::InvokeOnRenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Follows the same pattern as the updates: Start first, then the test whether the behaviour is
    // still there, then the lookup.
    CallPendingStart();
    if (!StillAlive(instance))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    ScriptingMethodPtr method = GetMethod(kSlotRenderObject);
    if (method != nullptr && gameObject != nullptr && gameObject->IsActive())
        CallMethodInactive(method);
}

void MonoBehaviour::WillDestroyComponent()
{
    // An OnDisable or OnDestroy that destroys the same object again leads back here. The second
    // entry reports an error and returns, so the callbacks are not run twice.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    ScriptingObjectPtr instance = GetInstance();
    // A behaviour whose Awake never ran gets neither OnDisable nor OnDestroy.
    if (instance != nullptr && m_DidAwake)
    {
        // For a component RemoveFromManager calls OnDisable. A scriptable object got its OnEnable
        // in AwakeFromLoad, outside the managers, so the matching OnDisable is called here.
        if (IsScriptableObjectScriptType(GetScriptType()))
        {
            if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
                CallMethodInactive(onDisable);
            if (StillAlive(instance))
            {
                if (ScriptingMethodPtr internal = GetMethod(kSlotOnDisableInternal))
                    CallMethodInactive(internal);
            }
        }
        // OnDisable may already have cut the script object off, and then OnDestroy is left out.
        if (StillAlive(instance))
        {
            if (ScriptingMethodPtr onDestroy = GetMethod(kSlotOnDestroy))
                CallMethodInactive(onDestroy);
        }
    }
    Super::WillDestroyComponent();
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    // Returns whether the object is still there afterwards. Without an instance there is no script
    // that could destroy it, so the answer is true at once.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return true;
    const bool stateMachine = IsStateMachineBehaviour();
    // Mirrors the conditions under which AwakeFromLoad gives OnEnable to scriptable objects and
    // state machine behaviours. An unshared, persistent state machine behaviour was never woken
    // there and so gets no OnDisable here.
    const bool disable = (!stateMachine && IsScriptableObjectScriptType(GetScriptType())) ||
                         (stateMachine && (m_ScriptCache->isSharedBetweenAnimators != 0 || !IsPersistent()));
    if (disable)
    {
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
            CallMethodInactive(onDisable);
        if (StillAlive(instance))
        {
            if (ScriptingMethodPtr internal = GetMethod(kSlotOnDisableInternal))
                CallMethodInactive(internal);
        }
    }
    return StillAlive(instance);
}

void MonoBehaviour::MainThreadCleanup()
{
    // Running coroutines keep a pointer to their behaviour, so they are stopped before anything
    // else is taken apart.
    StopAllCoroutines();
    // A node left in a manager's list would point into freed memory once the behaviour is gone.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // The pointer is cleared also when there is no audio module, so nothing tries to use the
    // filter afterwards.
    if (m_AudioCustomFilter != nullptr)
    {
        if (IAudio* audio = GetIAudio())
            audio->DeleteAudioCustomFilter(m_AudioCustomFilter);
        m_AudioCustomFilter = nullptr;
    }
    // Gives back the same cache reference as ReleaseMonoInstance does, but leaves the script
    // object's handle alone. After this GetMethod returns null.
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
    Super::MainThreadCleanup();
}

void MonoBehaviour::ThreadedCleanup()
{
}

FMOD::DSP* MonoBehaviour::GetOrCreateDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // The filter is created once, and only for an active game object whose script reads audio.
    // Later calls return the DSP of the existing filter without asking about the method or the
    // game object again.
    if (m_AudioCustomFilter == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (GetMethod(kSlotAudioFilterRead) == nullptr || gameObject == nullptr || !gameObject->IsActive())
            return nullptr;
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
        if (m_AudioCustomFilter == nullptr)
            return nullptr;
    }
    return audio->GetOrCreateDSPFromCustomFilter(m_AudioCustomFilter);
}

FMOD::DSP* MonoBehaviour::GetDSP() const
{
    // Never creates a filter, unlike GetOrCreateDSP, so it can stay const. Null means that there
    // is no audio module or no filter yet.
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetDSPFromAudioCustomFilter(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::SetByPassOnDSP(bool bypass)
{
    FMOD::DSP* dsp = GetOrCreateDSP();
    // A DSP can come only from an audio module, so GetIAudio needs no second null check.
    if (dsp != nullptr)
        GetIAudio()->SetBypassOnDSP(dsp, bypass);
}

void MonoBehaviour::SmartReset()
{
    Super::SmartReset();
    // The script's own Reset is called by name, and not while the world is playing. A new
    // component added in play mode therefore skips it.
    if (GetInstance() != nullptr && !IsWorldPlaying())
        CallMethodInactive("Reset");
}

// Script calls.

bool MonoBehaviour::CallMethodInactive(ScriptingMethodPtr method)
{
    // Runs the method whether or not the behaviour is enabled or active. True means that it ran
    // without an exception; a missing method or instance gives false as well, so CallAwake checks
    // for the method before it reads the result as a failure.
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return false;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.AdjustArgumentsToMatchMethod();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

bool MonoBehaviour::CallMethodInactive(const char* methodName)
{
    ScriptingClassPtr klass = GetClass();
    // Looks the method up by name for each call, for messages that have no slot. Only methods
    // without parameters are found.
    ScriptingMethodPtr method =
        klass != nullptr ? Scripting::GetMethodWithSearchOptions(klass, methodName, ScriptingMethodFiltering::kNoArguments) : nullptr;
    if (method == nullptr)
        return false;
    // The result is dropped: true from this overload says that the method exists, even if it
    // threw.
    CallMethodInactive(method);
    return true;
}

ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const
{
    ScriptingClassPtr klass = GetClass();
    // Asks for the instance too, since an instance method without an object could not be called.
    if (GetInstance() == nullptr || klass == nullptr)
        return nullptr;
    return Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceMethods);
}

ScriptingObjectPtr MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    // The instance and the ID are taken before the call. Afterwards the behaviour may be gone, and
    // neither could be read from it.
    ScriptingObjectPtr instance = GetInstance();
    const int32_t instanceID = GetInstanceID();
    ScriptingObjectPtr result = InvokeMethodOrCoroutineChecked(method, argument, &exception);
    // An exception is logged here and turned into null, so to the caller it looks like a method
    // that returned nothing.
    if (exception != nullptr)
    {
        Scripting::LogException(exception, instanceID);
        return nullptr;
    }
    // A non-null result may be an enumerator, so it is handed on to become a coroutine, unless the
    // call destroyed the behaviour that would own it.
    if (result != nullptr && StillAlive(instance))
        HandleCoroutineReturnValue(method, result);
    return result;
}

ScriptingObjectPtr MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                                 ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return nullptr;
    const int count = scripting_method_get_argument_count(method);
    const char* methodName = scripting_method_get_name(method);
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    // The exception goes back to the caller, which decides about reporting it. Logging it here as
    // well would show it twice.
    invocation.logException = false;
    // A method without parameters is called even when an argument was given; the argument is
    // ignored.
    if (count == 0)
        return invocation.Invoke(exception);

    // The class name is only for the messages: looking it up takes the
    // object-creation lock, which a message sent every frame should not.
    if (argument == nullptr)
    {
        ErrorStringObject(Format("Failed to call function %s of class %s\nCalling function %s with no parameters but the function requires %d.",
                                 methodName, GetScriptClassName().c_str(), methodName, count)
                              .c_str(),
                          GetInstanceID());
        return nullptr;
    }
    // At most one argument can be passed along, so a method with two or more parameters is refused
    // before its parameter type is looked at.
    if (count > 1)
    {
        ErrorStringObject(Format("Failed to call function %s of class %s\nCalling function %s with 1 parameter but the function requires %d.",
                                 methodName, GetScriptClassName().c_str(), methodName, count)
                              .c_str(),
                          GetInstanceID());
        return nullptr;
    }
    ArgumentStorage storage;
    if (MatchArgument(invocation, method, argument, storage))
        return invocation.Invoke(exception);

    // The argument needs a conversion that MatchArgument does not do, such as a bool for an int
    // parameter. The script-side helper gets the object, the method name and the argument and
    // makes the call. Without the helper the result is null and no exception is set.
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->invokeMember == nullptr)
        return nullptr;
    ScriptingInvocation member(core->invokeMember);
    member.objectInstanceIDContextForException = GetInstanceID();
    member.logException = false;
    member.AddObject(instance);
    member.AddString(methodName);
    member.AddObject(argument);
    return member.Invoke(exception);
}

// Engine messages.

void MonoBehaviour::HandleNotifications(void* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    ScriptingObjectPtr instance = self.GetInstance();
    if (self.IsStateMachineBehaviour() || instance == nullptr)
        return;
    // Message methods lie behind the fixed callbacks in the slot table, so message 5 is found at
    // kScriptCallbackCount + 5.
    ScriptingMethodPtr method = self.GetMethod(kScriptCallbackCount + messageID);
    if (method == nullptr)
        return;
    const MessageIdentifier& message = MessageHandler::Get().MessageIDToMessageIdentifier(messageID);
    // A disabled behaviour still gets messages unless the message itself excludes disabled
    // receivers.
    if (!self.GetEnabled() && message.HasOption(MessageIdentifier::kDontSendToDisabled))
        return;

    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = self.GetInstanceID();
    const Vorla::Type* type = data.type;
    const char* typeName = type != nullptr ? type->GetName() : "";
    // The empty branch is meant: without data, or for a method that takes no parameter, no
    // argument is added and the type tests are passed over.
    if (type == nullptr || scripting_method_get_argument_count(method) == 0)
    {
    }
    else if (type == TypeOf<int>() || std::strcmp(typeName, "int") == 0)
        invocation.AddInt(data.GetInt());
    else if (std::strcmp(typeName, "float") == 0)
        invocation.AddFloat(data.GetFloat());
    else if (std::strcmp(typeName, "bool") == 0)
        invocation.AddBoolean(data.GetBool());
    else if (std::strcmp(typeName, "MonoObject") == 0)
    {
        // A script object is checked against the parameter's class before the call, since the
        // invocation would otherwise hand the method an object of a foreign type. A null object
        // passes, as null fits a reference parameter.
        ScriptingObjectPtr object = data.scriptingObjectData;
        ScriptingClassPtr parameterClass = scripting_class_from_type(scripting_method_get_nth_argumenttype(method, 0));
        ScriptingClassPtr objectClass = object != nullptr ? scripting_object_get_class(object) : nullptr;
        if (object != nullptr && !DerivesFromOrIs(objectClass, parameterClass))
        {
            ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                     scripting_method_get_name(method), scripting_class_get_name(parameterClass),
                                     scripting_class_get_name(objectClass))
                                  .c_str(),
                              self.GetInstanceID());
            return;
        }
        invocation.AddObject(object);
    }
    else if (std::strcmp(typeName, "Collision") == 0)
    {
        // A native contact record, not an engine object: the physics module makes its script form.
        IPhysics* physics = GetIPhysics();
        invocation.AddObject(physics != nullptr ? physics->ConvertContactToMono(reinterpret_cast<Collision*>(data.data))
                                                : nullptr);
    }
    else
        invocation.AddObject(Scripting::ScriptingWrapperFor(data.GetObject()));
    // Runs after the data was added, so that the argument list agrees with what the method
    // declares.
    invocation.AdjustArgumentsToMatchMethod();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // A message method may be a coroutine too. It is started only if the call went through and the
    // behaviour survived it.
    if (result != nullptr && exception == nullptr && StillAlive(instance))
        self.HandleCoroutineReturnValue(method, result);
}

bool MonoBehaviour::CanHandleNotifications(void* receiver, int messageID, MessageData&)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    // Says nothing about being enabled; HandleNotifications tests that when the message is
    // delivered.
    return self.GetInstance() != nullptr && self.GetMethod(kScriptCallbackCount + messageID) != nullptr;
}

uint32_t MonoBehaviour::CalculateSupportedMessages()
{
    // Builds the bit mask of the optimized messages this script implements. AwakeFromLoad has the
    // game object marked stale, because the result changes with the script.
    if (GetInstance() == nullptr)
        return 0;
    uint32_t mask = 0;
    const dynamic_array<MessageIdentifier*>& messages = MessageIdentifier::GetRegisteredMessages();
    const int optimized = MessageIdentifier::GetOptimizedMessageCount();
    // Bounded by both counts, so the loop stays inside the list even if fewer messages are
    // registered than are counted as optimized.
    for (int i = 0; i < optimized && (size_t)i < messages.size(); ++i)
    {
        const MessageIdentifier& message = *messages[i];
        // The message needs both options and a method in the script. Its bit is the message ID
        // modulo 32, which keeps the shift in range: ID 3 sets the value 8, and ID 35 would share
        // that bit.
        if (message.HasOption(MessageIdentifier::kSendToScripts) && message.HasOption(MessageIdentifier::kOptimized) &&
            GetMethod(kScriptCallbackCount + i) != nullptr)
            mask |= 1u << (message.messageID % 32);
    }
    return mask;
}

// Names.

const char* MonoBehaviour::GetName() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // A component goes by the name of its game object. m_Name counts just for objects without one,
    // such as scriptable objects.
    return gameObject != nullptr ? gameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name;
}

core::string MonoBehaviour::GetScriptClassName() const
{
    // The lock keeps the asset from going away between the lookup and the copy of its name. The
    // lookup goes by ID and takes the asset only if it exists already.
    LockObjectCreation();
    MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(m_Script.GetInstanceID()));
    core::string name = script != nullptr ? script->GetScriptClassName() : core::string(kMemString);
    UnlockObjectCreation();
    // After the unlock the script pointer is compared with null and no longer followed. The bound
    // class supplies the name when there is no asset; with neither, the name is empty.
    if (script == nullptr && GetClass() != nullptr)
        name = scripting_class_get_name(GetClass());
    return name;
}

core::string MonoBehaviour::GetScriptFullClassName() const
{
    LockObjectCreation();
    MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(m_Script.GetInstanceID()));
    core::string name = script != nullptr ? script->GetScriptFullClassName() : core::string(kMemString);
    UnlockObjectCreation();
    if (script == nullptr && GetClass() != nullptr)
    {
        const char* nameSpace = scripting_class_get_namespace(GetClass());
        // A class Player in the namespace Game gives "Game.Player", and without a namespace just
        // "Player".
        name = nameSpace != nullptr && nameSpace[0] != '\0' ? Format("%s.%s", nameSpace, scripting_class_get_name(GetClass()))
                                                             : core::string(scripting_class_get_name(GetClass()));
    }
    return name;
}

// Serialization: the engine fields, then the script object's fields through
// its class's command queue (no queue for the byte-swapping kinds).

template<class TransferFunction>
PPtr<MonoScript> MonoBehaviour::TransferEngineData(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference is read into a local and not into m_Script. SetScript compares the new script
    // with the old one, and a member that was already overwritten would make it skip the rebuild.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    return script;
}

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    PPtr<MonoScript> script = TransferEngineData(transfer);
    // The script has to be set before its fields are read, since this is what creates the instance
    // they are read into.
    if constexpr (TransferFunction::IsReading())
        SetScript(script, nullptr);
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remapping pass changes the reference only when it writes back; a pass that just visits
        // references must not rebuild the instance.
        if (transfer.IsWriteBack())
            SetScript(script, nullptr);
    }
    constexpr bool kHasScriptFields = std::is_same_v<TransferFunction, StreamedBinaryRead<false>> ||
                                      std::is_same_v<TransferFunction, StreamedBinaryWrite<false>> ||
                                      std::is_same_v<TransferFunction, SafeBinaryRead> ||
                                      std::is_same_v<TransferFunction, GenerateTypeTreeTransfer> ||
                                      std::is_same_v<TransferFunction, RemapPPtrTransfer>;
    if constexpr (kHasScriptFields)
    {
        // Fetched after SetScript, which may have replaced or dropped the instance. Without one
        // the engine fields are all that is transferred.
        ScriptingObjectPtr instance = GetInstance();
        ScriptingClassPtr klass = GetClass();
        if (instance == nullptr || klass == nullptr)
            return;
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            transfer.OverrideRootTypeName(scripting_class_get_name(klass));
        TransferScriptingObject(transfer, instance, klass, m_ScriptCache);
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)
namespace
{
const TypeHandlesCachedScriptedObjInstantiationAttribute s_MakesOwnScriptObject;
const ConstVariantRef s_Attributes[] = {{TypeOf<TypeHandlesCachedScriptedObjInstantiationAttribute>(), &s_MakesOwnScriptObject}};
} // namespace
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(MonoBehaviour, 114, "", kHasInitializeAndCleanupClass, s_Attributes)

void ResetAndApplyDefaultReferencesOnNewMonoBehaviour(MonoBehaviour& behaviour, bool awake)
{
    // Native defaults first, then SmartReset, which may call the script's Reset, and then the
    // wake-up, so Awake sees values that are already set.
    behaviour.Reset();
    behaviour.SmartReset();
    if (awake)
        behaviour.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

ScriptingArrayPtr RequiredComponentsOf(ScriptingClassPtr klass)
{
    ManagedAttributeManager* attributes = GetManagedAttributeManagerPtr();
    // Without a manager the result is null, which CollectScriptComponent treats as having no
    // requirements.
    return attributes != nullptr ? attributes->GetRequiredComponents(klass) : nullptr;
}

core::string ValidateScriptComponent(MonoScript* script)
{
    // Returns an empty string for a script that can be added, otherwise the reason to show. The
    // caller tests for emptiness and not for a code.
    if (script == nullptr)
        return core::string("Can't add script behaviour because the script couldn't be found.");
    const char* name = script->GetScriptClassName().c_str();
    const int type = script->GetScriptType();
    if (type == kScriptTypeMonoBehaviourDerived)
        return core::string(kMemString);
    if (type == kScriptTypeClassNotFound)
        return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
    if (script->IsEditorScript())
        return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' "
                      "folder.",
                      name);
    switch (type)
    {
        case kScriptTypeClassIsInterface: return Format("Can't add script behaviour %s. The script can't be an interface!", name);
        case kScriptTypeClassIsAbstract: return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
        case kScriptTypeNotInitialized:
            return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.",
                          name);
        case kScriptTypeClassIsGeneric: return Format("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
        // What is left are classes that exist and are neither interface, abstract nor generic, for
        // instance one derived from ScriptableObject.
        default: return Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }
}

namespace
{
bool HasScriptComponentDerivedFrom(GameObject& gameObject, ScriptingClassPtr klass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vorla::Component* existing = gameObject.GetComponentPtrAtIndex(i);
        // The type is tested before the cast, since the game object also carries native
        // components. A behaviour whose script is missing has a null class and does not match.
        if (existing != nullptr && existing->Is<MonoBehaviour>() && DerivesFromOrIs(static_cast<MonoBehaviour*>(existing)->GetClass(), klass))
            return true;
    }
    return false;
}

bool ListHasDerivedFrom(const dynamic_array<const Vorla::Type*>& types, const Vorla::Type* type)
{
    // The question is whether an entry satisfies the type, so a more derived entry counts: a
    // requirement for a base type is met by its subclass.
    for (const Vorla::Type* entry : types)
        if (entry->IsDerivedFrom(type))
            return true;
    return false;
}

// One component of an add request: a native type, or a script asset's class.
struct PendingComponent
{
    // Exactly one of the two fields is set. AddScriptComponent takes the native path when this one
    // is not null.
    const Vorla::Type* native;
    MonoScript* script;
};

// The whole request is collected and checked before anything is added, so a
// refusal anywhere leaves the game object as it was.
struct ScriptAddRequest
{
    // Kept in the order of adding, requirements before the component that needs them.
    dynamic_array<PendingComponent> toAdd{kMemTempAlloc};
    // Entries are added and not removed, so a class counts as taken care of for the rest of the
    // request. Two components that need the same class do not bring it in twice.
    dynamic_array<ScriptingClassPtr> visitingClasses{kMemTempAlloc};
    dynamic_array<const Vorla::Type*> visitingTypes{kMemTempAlloc};
};

bool Refuse(core::string* error, const core::string& text)
{
    // Always returns false, so a caller can store the text and fail in one statement. A null error
    // pointer is allowed and drops the text.
    if (error != nullptr)
        *error = text;
    return false;
}

// Required components come before the script that needs them: native ones
// by type, script ones as their loaded script (none loaded: skipped). The
// visiting lists stop classes that require each other.
bool CollectScriptComponent(GameObject& gameObject, ScriptingClassPtr klass, MonoScript* script, core::string* error,
                            ScriptAddRequest& request)
{
    // Dereferenced without a test because AddScriptComponent has already turned down a missing
    // manager.
    ScriptingManager& manager = *GetScriptingManagerPtr();
    const core::string refusal = ValidateScriptComponent(script);
    if (!refusal.empty())
        return Refuse(error, refusal);

    if (ManagedAttributeManager* attributes = GetManagedAttributeManagerPtr())
    {
        // The class that forbids duplicates may be a base of the new one. If Base forbids them and
        // both A and B derive from it, an existing A blocks B, and the longer message names Base
        // as the limit. If the existing component is a Base itself, the shorter message is used.
        if (ScriptingClassPtr single = attributes->GetParentTypeDisallowingMultipleInclusion(klass))
        {
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            {
                Vorla::Component* existing = gameObject.GetComponentPtrAtIndex(i);
                if (existing == nullptr || !existing->Is<MonoBehaviour>())
                    continue;
                ScriptingClassPtr existingClass = static_cast<MonoBehaviour*>(existing)->GetClass();
                if (!DerivesFromOrIs(existingClass, single))
                    continue;
                const char* scriptName = scripting_class_get_name(klass);
                const char* existingName = scripting_class_get_name(existingClass);
                if (existingClass == single)
                    return Refuse(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!", scriptName,
                                                gameObject.GetName(), existingName));
                return Refuse(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can "
                                            "only contain one '%s' component.",
                                            scriptName, gameObject.GetName(), existingName, scripting_class_get_name(single)));
            }
        }
    }

    // Must happen before the requirements are walked. If A requires B and B requires A, then A is
    // in the list when B is visited, the way back is skipped, and the adding order is B, A.
    request.visitingClasses.push_back(klass);
    if (ScriptingArrayPtr required = RequiredComponentsOf(klass))
    {
        for (uint32_t i = 0; i < scripting_array_length(required); ++i)
        {
            ScriptingObjectPtr typeObject = *Scripting::GetScriptingArrayObjectElementImpl(required, i);
            if (typeObject == nullptr)
                continue;
            ScriptingClassPtr requiredClass =
                scripting_class_from_systemtypeinstance(reinterpret_cast<ScriptingSystemTypeObjectPtr>(typeObject));
            if (requiredClass == nullptr)
                continue;
            const Vorla::Type* native = manager.NativeTypeForScriptingClass(requiredClass);
            // A script class that maps to MonoBehaviour itself is not a native requirement; it
            // goes on to the script part below.
            if (native != nullptr && native != TypeOf<MonoBehaviour>())
            {
                // Already on the game object, or already dealt with in this request.
                if (gameObject.QueryComponentByType(native) != nullptr || ListHasDerivedFrom(request.visitingTypes, native))
                    continue;
                dynamic_array<const Vorla::Type*> types(kMemTempAlloc);
                // A refused native requirement refuses the whole request. Nothing has been added
                // at this point.
                if (!CollectComponentsWithoutAdding(gameObject, native, types, request.visitingTypes, error))
                    return false;
                for (const Vorla::Type* type : types)
                    request.toAdd.push_back(PendingComponent{type, nullptr});
                continue;
            }
            if (HasScriptComponentDerivedFrom(gameObject, requiredClass))
                continue;
            bool beingAdded = false;
            // A class already in the request satisfies the requirement if it is the required class
            // or derives from it.
            for (ScriptingClassPtr entry : request.visitingClasses)
                beingAdded = beingAdded || DerivesFromOrIs(entry, requiredClass);
            MonoScript* requiredScript = beingAdded ? nullptr : manager.GetScriptManager().FindRuntimeScript(requiredClass);
            if (requiredScript == nullptr)
                continue;
            // Collects the requirement with its own requirements before the current script is
            // appended. A failure further down has already written its text to error and is passed
            // up.
            if (!CollectScriptComponent(gameObject, requiredClass, requiredScript, error, request))
                return false;
        }
    }
    request.toAdd.push_back(PendingComponent{nullptr, script});
    return true;
}

MonoBehaviour* AddOneScriptComponent(GameObject& gameObject, MonoScript& script)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::Produce(TypeOf<Vorla::Component>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The component is reset and attached to the game object before it gets its script.
    // CanAssignScript looks at the game object to tell components from scriptable objects, so the
    // order decides which rule applies.
    behaviour->Reset();
    gameObject.AddComponentInternal(behaviour);
    // The ID outlives the object. Script code may run and destroy the behaviour in the steps
    // below, and after each of them the ID tells whether the pointer can still be used.
    const int32_t id = behaviour->GetInstanceID();
    behaviour->SetScript(PPtr<MonoScript>(&script));
    if (Object::IDToPointer(id) == nullptr)
        return nullptr;
    // The defaults are applied again now that a script instance exists, and SmartReset can reach
    // the script's Reset.
    behaviour->Reset();
    behaviour->SmartReset();
    MessageData data;
    data.SetData(static_cast<Object*>(behaviour), TypeOf<Vorla::Component>());
    // The game object hears of the new component before it is woken, so receivers act before the
    // script's Awake.
    gameObject.SendMessageAny(kDidAddComponent, data);
    if (Object::IDToPointer(id) == nullptr)
        return nullptr;
    // Comes last, as it may run Awake and OnEnable. A script that destroys itself there makes the
    // result null.
    behaviour->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return Object::IDToPointer(id) != nullptr ? behaviour : nullptr;
}
} // namespace

Vorla::Component* AddScriptComponent(GameObject& gameObject, ScriptingClassPtr klass, core::string* error)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
    {
        Refuse(error, core::string("Can't add script behaviour because the script couldn't be found."));
        return nullptr;
    }
    MonoScript* script = manager->GetScriptManager().FindRuntimeScript(klass);
    // A class without a loaded script asset gets one made for it, so the steps below can work with
    // an asset in every case.
    if (script == nullptr)
        script = CreateMonoScriptFromScriptingType(klass);
    ScriptAddRequest request;
    // Checks the whole request first; a refusal returns before the game object is touched.
    if (!CollectScriptComponent(gameObject, klass, script, error, request))
        return nullptr;
    Vorla::Component* last = nullptr;
    // The requested script was appended last, so after a full run the variable holds the component
    // the caller asked for and not one of its requirements.
    for (const PendingComponent& pending : request.toAdd)
    {
        if (pending.native != nullptr)
        {
            // Gets its own string because the call may write to it, and is then appended, so
            // messages from several steps are kept.
            core::string stepError(kMemString);
            last = AddComponentUnchecked(gameObject, pending.native, &stepError);
            if (error != nullptr)
                *error += stepError;
        }
        else
            last = AddOneScriptComponent(gameObject, *pending.script);
        // A component that could not be added, or that destroyed itself while waking up, ends the
        // loop. Components added before it stay on the game object.
        if (last == nullptr)
            return nullptr;
    }
    return last;
}
