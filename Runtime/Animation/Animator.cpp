/*
 * Implements the animator component: it builds avatar data, curve bindings and a playable graph,
 * and tears them down when an asset, the hierarchy or the activity of its object changes.
 * CreateObject is the central path and builds avatar data, graph, controller playable, bindings
 * and playable memory in that order; ClearObject undoes it, and Prepare runs it lazily when
 * something is missing. Outputs register through OnPlayableBind and OnPlayableUnbind, and the list
 * they keep feeds the controller cache that the trigger calls use. Renderer events drive
 * m_Visible, which can pause the bound sources. The recorder part swaps the avatar memory for a
 * copy in one block, so each later release must know which form it holds.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/crc32.h"
#include "Runtime/jorvel/human/HumanTrait.h"
#include "Runtime/jorvel/memory/MemoryBlob.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"

#include <cstring>

namespace
{
// Stored with the four toggles; readers ignore it.
constexpr uint32_t kToggleFieldFlag = 0x800000;

// Message slots of the state-machine behaviour callbacks.
enum : int
{
    kOnStateEnterSlot = 22,
    kOnStateExitSlot = 23,
    kOnStateUpdateSlot = 24,
    kOnStateMoveSlot = 25,
    kOnStateIKSlot = 26,
    kOnStateMachineEnterSlot = 27,
    kOnStateMachineExitSlot = 28,
};

// Compares the first count parameters by exact class. It does not check how many parameters the
// method has, so the caller must have matched the count first. An expected class that is null
// rejects the method.
bool ParametersAre(ScriptingMethodPtr method, const ScriptingClassPtr* expected, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (expected[i] == nullptr)
            return false;
        ScriptingTypePtr type = scripting_method_get_nth_argumenttype(method, i);
        if (type == nullptr || scripting_class_from_type(type) != expected[i])
            return false;
    }
    return true;
}

// The class's override of the behaviour method, when its parameters are one
// of the two accepted lists; other counts pass unchecked.
ScriptingMethodPtr ValidateBehaviourMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, bool stateMachine)
{
    const AnimationScriptingClasses* animation = GetAnimationScriptingClassesPtr();
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (animation == nullptr || common == nullptr || method == nullptr)
        return nullptr;
    // The search goes by name and stops at the state machine behaviour base class, so a class that
    // does not override the callback yields null and is treated as not having it.
    ScriptingMethodPtr found = Scripting::GetOverrideMethodOnly(scripting_method_get_name(method), klass, animation->stateMachineBehaviour);
    if (found == nullptr)
        return nullptr;
    const int count = scripting_method_get_argument_count(found);
    // For states the list is animator, state info, int, controller playable. For state machines it
    // is animator, int, controller playable, and the fourth entry is only padding that longCount =
    // 3 keeps from being read.
    const ScriptingClassPtr longList[] = {animation->animator, stateMachine ? common->int_32 : animation->animatorStateInfo,
                                          stateMachine ? animation->animatorControllerPlayable : common->int_32,
                                          animation->animatorControllerPlayable};
    const int longCount = stateMachine ? 3 : 4;
    if (count == longCount)
        return ParametersAre(found, longList, longCount) ? found : nullptr;
    // One parameter fewer means the trailing controller playable was left out: three parameters
    // for a state callback, two for a state machine callback. The rest must still match in order.
    if (count == longCount - 1)
        return ParametersAre(found, longList, longCount - 1) ? found : nullptr;
    return found;
}

ScriptingMethodPtr ValidateStateMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object*)
{
    return ValidateBehaviourMethod(method, klass, false);
}

ScriptingMethodPtr ValidateStateMachineMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object*)
{
    return ValidateBehaviourMethod(method, klass, true);
}

// ClearObject drops the controller playable only for an animator outside the manager, so it is
// dropped explicitly here as well. Otherwise CreateInternalControllerPlayable would find the old
// playable and keep it.
void OnDidModifyAnimatorController(void* receiver, int, MessageData&)
{
    Animator& animator = *static_cast<Animator*>(receiver);
    animator.ClearObject();
    animator.ClearInternalControllerPlayable();
}

void OnDidModifyOverrideClip(void* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->UpdateOverrideControllerBindings();
}

// Serves both the modified and the deleted motion message. The bindings were built from the clips,
// so they are cleared, and the animator's own users are then told with the deletion message in
// both cases.
void OnDidModifyMotion(void* receiver, int, MessageData&)
{
    Animator& animator = *static_cast<Animator*>(receiver);
    animator.ClearObject();
    animator.GetObjectUsers().SendMessage(kDidDeleteMotion);
}

void OnDidModifyAvatar(void* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->ClearObject();
}

// Only a new renderer matters, because the list of contained renderers is collected once and would
// miss it. Collecting again also refreshes m_Visible.
void OnDidAddComponent(void* receiver, int, MessageData& data)
{
    Object* added = data.GetObject();
    if (added != nullptr && added->GetTypeVirtualInternal()->IsDerivedFrom<Renderer>())
        static_cast<Animator*>(receiver)->InitializeVisibilityCulling();
}

// The transform's world position, rotation and scale as one record.
math::trsX WorldTRS(const TransformAccess& access)
{
    const TransformAccessReadOnly readOnly{access.hierarchy, access.index};
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(readOnly, position, rotation);
    const Vector3f scale = CalculateGlobalScaleLossy(readOnly);
    return math::trsX(math::float4(position.x, position.y, position.z, 0.0f), math::float4(rotation.x, rotation.y, rotation.z, rotation.w),
                      math::float4(scale.x, scale.y, scale.z, 1.0f));
}

// The player registers the animator with the classes below it at start-up.
void (*s_RegisterOtherClasses)() = nullptr;

// Runs the hook that was installed before this one first, so chained registrations survive and the
// animator is registered after them.
void RegisterAnimatorClassAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_Animator();
}

void InstallAnimatorClass(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // Saves the earlier hook only if it is not this function. Without the test a second install
    // would store the function as its own predecessor, and RegisterAnimatorClassAtStartup would
    // call itself without end.
    if (startup.registerMoreClasses != &RegisterAnimatorClassAtStartup)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterAnimatorClassAtStartup;
    SetPlayerStartupHooks(startup);
}

RegisterRuntimeInitializeAndCleanup s_AnimatorClassRegistration(&InstallAnimatorClass, nullptr, 0);
} // namespace

// ---------------------------------------------------------------------------
// Records

AnimationPlayableOutput* BoundPlayable::GetPlayableOutput() const
{
    // The cast relies on OnPlayableBind, which fills the entries from animation outputs only.
    return static_cast<AnimationPlayableOutput*>(output.Get());
}

AnimationPlayable* BoundPlayable::GetAnimationPlayable() const
{
    return FindAnimationPlayable(source.Get(), sourcePort);
}

// Follows one chain of inputs from source until it meets an animation playable. The port picks the
// input at each step, and the connection found there supplies the port for the next one. Returns
// null for a null source, a port out of range or an unconnected input.
AnimationPlayable* FindAnimationPlayable(Playable* source, int port)
{
    Playable* playable = source;
    // A graph cannot hold more steps than playables; a longer walk is a loop.
    uint32_t steps = playable != nullptr && playable->GetGraph() != nullptr ? playable->GetGraph()->GetPlayableCount() + 1 : 1;
    // With 5 playables in the graph the walk may take 6 steps, which covers the longest chain
    // without a loop. A source without a graph gets 1 step, so only the source itself is tested.
    while (playable != nullptr && steps-- > 0)
    {
        if (playable->GetPlayerType() == kAnimationPlayerType)
            return static_cast<AnimationPlayable*>(playable);
        if (port < 0 || port >= playable->GetInputCount())
            return nullptr;
        const PortConnection& input = playable->GetInput(port);
        port = input.port;
        playable = input.playable;
    }
    return nullptr;
}

AnimationPlayable* WeightedPlayable::GetPlayable() const
{
    return static_cast<AnimationPlayable*>(playable.Get());
}

Animator::AvatarDataSet::AvatarDataSet() : m_Allocator(kMemAnimation)
{
}

void Animator::AvatarDataSet::Reset()
{
    using namespace jorvel::animation;
    // The constant normally belongs to the avatar asset and is only borrowed. It is destroyed here
    // only when the set has the ownership flag, which is why the const must be cast away.
    if (m_OwnsAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(m_AvatarConstant), m_Allocator);
    DestroyAvatarInput(m_AvatarInput, m_Allocator);
    DestroyAvatarOutput(m_AvatarOutput, m_Allocator);
    // A non-zero size marks memory that CopyBlob laid out as one block, so a single Deallocate
    // frees it. Size zero marks memory built from separate allocations, which has to be destroyed
    // piece by piece. Mixing the two would corrupt the heap.
    if (m_AvatarMemorySize != 0)
        m_Allocator.Deallocate(m_AvatarMemory);
    else
        DestroyAvatarMemory(m_AvatarMemory, m_Allocator);
    DestroyAvatarWorkspace(m_AvatarWorkspace, m_Allocator);
    Animator::DestroyAvatarBindingConstant(m_AvatarBindingConstant, m_Allocator);
    m_AvatarConstant = nullptr;
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarWorkspace = nullptr;
    m_AvatarBindingConstant = nullptr;
    m_AvatarMemorySize = 0;
    m_OwnsAvatarConstant = false;
    m_IsInitialized = false;
}

Animator::BindingsDataSet::BindingsDataSet() : m_SetBindingsLabel(kMemAnimation), m_Allocator(kMemAnimation)
{
}

void Animator::BindingsDataSet::Reset()
{
    Animator::DestroyAnimatorGenericBindings(m_GenericBindingConstant, m_Allocator);
    // The set bindings are released through the function stored beside them and with an allocator
    // made from their own label, not with m_Allocator, which serves the generic binding constant.
    if (m_SetBindings != nullptr && m_ReleaseSetBindings != nullptr)
    {
        JorvelAllocator allocator(m_SetBindingsLabel);
        m_ReleaseSetBindings(m_SetBindings, allocator);
    }
    m_GenericBindingConstant = nullptr;
    m_SetBindings = nullptr;
}

void Animator::AutoJorvelDataSet::Reset()
{
    m_AvatarDataSet.Reset();
    m_BindingsDataSet.Reset();
    // The controller constant and memory are freed with the allocator of the avatar set. That
    // allocator is a member and outlives the Reset call above, which only empties the set.
    RuntimeAnimatorController::DestroyCustomController(m_ControllerConstant, m_AvatarDataSet.m_Allocator);
    jorvel::animation::DestroyControllerMemory(m_ControllerMemory, m_AvatarDataSet.m_Allocator);
    m_ControllerConstant = nullptr;
    m_ControllerMemory = nullptr;
}

// ---------------------------------------------------------------------------
// Object life

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_BoundPlayables(kMemDynamicArray),
      m_Visible(false),
      m_CullingMode(kCullingAlwaysAnimate),
      m_UpdateMode(kUpdateNormal),
      m_BusyBits(0),
      m_Allocator(label),
      m_DeltaPosition(Vector3f::zero),
      m_DeltaRotation(Quaternionf::identity),
      m_Velocity(Vector3f::zero),
      m_AngularVelocity(Vector3f::zero),
      m_PivotPosition(Vector3f::zero),
      m_TargetPosition(Vector3f::zero),
      m_TargetRotation(Quaternionf::identity),
      m_MatchStartTime(-1.0f),
      m_MatchStateID(-1),
      m_MatchPosition(Vector3f::zero),
      m_MatchRotation(Quaternionf::identity),
      m_MatchPositionWeights(Vector3f::one),
      m_MatchRotationWeight(0.0f),
      m_MatchInterrupted(false),
      m_ApplyRootMotion(false),
      m_LinearVelocityBlending(false),
      m_Speed(1.0f),
      m_FireEvents(true),
      m_HasStateMachineBehaviours(false),
      m_ControllerPlayableCache(kMemAnimation),
      m_MaxLayerCount(0),
      m_ContainedRenderers(kMemDynamicArray),
      m_AnimatedRenderers(kMemDynamicArray),
      m_AvatarUser(this),
      m_ClipUsers(this),
      m_ControllerUsers(this),
      m_ObjectUsers(this),
      m_AvatarPlayback(label),
      m_RecorderMode(0),
      m_PendingDelta(0.0f),
      m_PlaybackTime(0.0f),
      m_AllowConstantClipSamplingOptimization(true),
      m_HasTransformHierarchy(true),
      m_AnimationClips(kMemDynamicArray),
      m_ControllerPlayable(nullptr),
      m_Graph(HPlayableGraph::Null()),
      m_Output(HPlayableOutput::Null())
{
}

Animator::~Animator()
{
}

// Runs once for the class and ties the message handlers, lookup tables, script callback checks and
// reload callback together. What is registered with GlobalCallbacks here must be unregistered in
// CleanupClass with the same function pointer.
void Animator::InitializeClass()
{
    MessageHandler& handler = MessageHandler::Get();
    const Vorla::Type* type = TypeOf<Animator>();
    handler.RegisterMessageCallback(type, kDidModifyAnimatorController, &OnDidModifyAnimatorController, nullptr);
    handler.RegisterMessageCallback(type, kDidModifyOverrideClip, &OnDidModifyOverrideClip, nullptr);
    handler.RegisterMessageCallback(type, kDidModifyMotion, &OnDidModifyMotion, nullptr);
    handler.RegisterMessageCallback(type, kDidDeleteMotion, &OnDidModifyMotion, nullptr);
    handler.RegisterMessageCallback(type, kDidModifyAvatar, &OnDidModifyAvatar, nullptr);
    // The type filter makes the message arrive for added components in general; OnDidAddComponent
    // then picks out the renderers.
    handler.RegisterMessageCallback(type, kDidAddComponent, &OnDidAddComponent, TypeOf<Vorla::Component>());

    jorvel::animation::ControllerConstant::InitializeClass();
    jorvel::animation::AvatarConstant::InitializeClass();
    jorvel::statemachine::StateConstant::InitializeClass();
    jorvel::crc32_table::init_table();
    jorvel::animation::InitializeMuscleClipTables();
    HumanTrait::InitializeMuscleName();
    HumanTrait::InitializeBoneName();
    HumanTrait::InitializeMonoIndicies();

    RegisterValidateMethodCallback(kOnStateEnterSlot, &ValidateStateMethod, "OnStateEnter");
    RegisterValidateMethodCallback(kOnStateExitSlot, &ValidateStateMethod, "OnStateExit");
    RegisterValidateMethodCallback(kOnStateUpdateSlot, &ValidateStateMethod, "OnStateUpdate");
    RegisterValidateMethodCallback(kOnStateMoveSlot, &ValidateStateMethod, "OnStateMove");
    RegisterValidateMethodCallback(kOnStateIKSlot, &ValidateStateMethod, "OnStateIK");
    RegisterValidateMethodCallback(kOnStateMachineEnterSlot, &ValidateStateMachineMethod, "OnStateMachineEnter");
    RegisterValidateMethodCallback(kOnStateMachineExitSlot, &ValidateStateMachineMethod, "OnStateMachineExit");

    GlobalCallbacks::Get().didReloadScriptDomain.Register(&Animator::RebindOnDomainReload);
}

void Animator::CleanupClass()
{
    HumanTrait::CleanupClass();
    jorvel::animation::CleanupMuscleClipTables();
    GlobalCallbacks::Get().didReloadScriptDomain.Unregister(&Animator::RebindOnDomainReload);
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kToggleFieldFlag);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kToggleFieldFlag);
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // Data up to version 2 stored a bool instead of the update mode. When such data is read,
        // the bool decides and replaces whatever the transfer above left in m_UpdateMode: true
        // becomes kUpdateAnimatePhysics, false becomes kUpdateNormal.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
        }
    }
    // The toggles before this point are single bytes, so the stream is padded before the next
    // group. The order of the fields and both Align calls are part of the stored layout.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kToggleFieldFlag);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kToggleFieldFlag);
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Animator)
VORLA_IMPLEMENT_REGISTER_CLASS(Animator, 95, "Animation", kHasInitializeAndCleanupClass)

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullingAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebind(false);
}

// Rebuilds everything from the current assets. Writing defaults has to come first, because it goes
// through the existing bindings and CreateObject clears them. Dropping the controller playable in
// that case makes CreateObject construct a new one instead of keeping the old state.
void Animator::Rebind(bool writeDefaults)
{
    if (writeDefaults)
    {
        WriteDefaultValuesNoDirty();
        ClearInternalControllerPlayable();
    }
    // While properties are being written the bindings are in use, so a rebind triggered from
    // inside such a write must not replace them.
    if ((m_BusyBits & kWritingPropertiesBusy) != 0)
        return;
    CreateObject();
    InitializeVisibilityCulling();
}

// Both create calls return early if their object exists, so this can run after CreateObject has
// already built them. The explicit Play also starts a graph that has no controller, a case where
// CreateInternalControllerPlayable returns before its own Play.
void Animator::AddToManager()
{
    CreatePlayableGraph();
    CreateInternalControllerPlayable();
    if (PlayableGraph* graph = m_Graph.Get())
        graph->Play();
}

void Animator::RemoveFromManager()
{
    if (PlayableGraph* graph = m_Graph.Get())
        graph->Stop();
}

void Animator::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // The property blocks are cleared through m_AnimatedRenderers, which is kept apart from the
    // bindings. ClearObject runs after the base call, so once the animator has left the manager it
    // also stops the graph and drops the controller playable.
    ClearRelatedPropertyBlocks();
    ClearObject();
    RemoveVisibilityCallbacks();
}

// Cuts the ties in both directions before the object goes. The graph is only scheduled for
// destruction, so its output still exists for a while and must lose its source and its pointer to
// this animator now.
void Animator::MainThreadCleanup()
{
    ClearObject();
    if (m_Graph.IsValid())
    {
        // This needs m_Graph to be still valid, because the controller playable is handed to the
        // graph for destruction. Clearing the handle first would skip that step.
        ClearInternalControllerPlayable();
        if (PlayableOutput* output = m_Output.Get())
            output->SetSourcePlayable(nullptr);
        if (DirectorManager* director = GetDirectorManagerPtr())
            director->ScheduleGraphDestroy(m_Graph);
        m_Graph = HPlayableGraph::Null();
    }
    m_ObjectUsers.Clear();
    // Outputs that forget their target unbind, which edits the bound list.
    dynamic_array<BoundPlayable> bound(m_BoundPlayables, kMemTempAlloc);
    for (const BoundPlayable& entry : bound)
        if (AnimationPlayableOutput* output = entry.GetPlayableOutput())
            output->OnPlayerDestroyed(this);
    // Outputs without a source target the animator without being bound, the
    // own one among them until its graph goes: they must not keep the pointer.
    if (DirectorManager* director = GetDirectorManagerPtr())
        for (List<PlayableGraph>* graphs : {&director->GetPlayingGraphs(), &director->GetStoppedGraphs()})
            for (PlayableGraph& graph : *graphs)
                for (PlayableOutput& output : graph.GetOutputs())
                {
                    // The lists hold outputs of every kind from all graphs, so the cast filters
                    // out those that do not target an animator at all.
                    AnimationPlayableOutput* animationOutput = dynamic_cast<AnimationPlayableOutput*>(&output);
                    if (animationOutput != nullptr && animationOutput->GetTargetAnimator() == this)
                        animationOutput->OnPlayerDestroyed(this);
                }
    Super::MainThreadCleanup();
}

bool Animator::IsGameObjectActive() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// Both halves are required: avatar data that has been set up and a generic binding constant.
// Missing bindings alone are enough to make the next Prepare call run CreateObject.
bool Animator::IsInitialized() const
{
    return m_AvatarDataSet.m_IsInitialized && m_BindingsDataSet.m_GenericBindingConstant != nullptr;
}

// Builds lazily and reports whether the animator can be evaluated. It returns false when
// CreateObject cannot finish, for example on an inactive game object or without an avatar
// constant.
bool Animator::Prepare()
{
    if (!IsInitialized())
        CreateObject();
    // The speed is copied into the controller input on each call, so a change of m_Speed takes
    // effect at the next Prepare without a rebuild.
    if (!m_Controller.IsNull() && m_ControllerPlayable != nullptr)
        if (jorvel::animation::ControllerInput* input = m_ControllerPlayable->GetControllerInput())
            input->m_Speed = m_Speed;
    return IsInitialized();
}

// Frees avatar data and bindings but leaves the graph in place while the animator is in the
// manager, so it can be rebuilt without reconnecting outputs.
void Animator::ClearObject()
{
    if ((m_BusyBits & kWritingPropertiesBusy) != 0)
        return;
    // Listeners are told while the bindings still exist. The fence is completed next, because jobs
    // may still be using the memory that the following lines free.
    InvokeEvent(kAnimatorClearedBindings);
    CompleteFenceInternal(m_Fence);
    m_AvatarDataSet.Reset();
    ClearBindings();
    if (!IsAddedToManager() && m_Graph.IsValid())
    {
        m_Graph.Get()->Stop();
        ClearInternalControllerPlayable();
    }
    m_RecorderMode = 0;
    m_AvatarUser.Clear();
}

// Full rebuild, skipped on an inactive game object or during a property write. It starts from
// ClearObject, so calling it twice does not stack users or leak the old sets.
void Animator::CreateObject()
{
    if ((m_BusyBits & kWritingPropertiesBusy) != 0 || !IsGameObjectActive())
        return;
    ClearObject();
    InitializeAvatar();
    if (m_AvatarDataSet.m_AvatarConstant == nullptr)
        return;
    // The order matters from here on. OnPlayableBind clears the bindings, so the graph, its output
    // and the controller playable must be in place before CreateBindings. The memory is created
    // after the bindings, and the renderers are collected last because they are read from the
    // binding constant.
    CreatePlayableGraph();
    CreateInternalControllerPlayable();
    CreateBindings();
    CreatePlayableMemory();
    CollectAnimatedRenderers();
}

// SetupAvatarDataSet is called even without an avatar, then with a null constant. The entry in the
// avatar's user list is taken back by m_AvatarUser.Clear in ClearObject.
void Animator::InitializeAvatar()
{
    const jorvel::animation::AvatarConstant* constant = nullptr;
    if (Avatar* avatar = GetAvatar())
    {
        constant = avatar->GetAsset();
        avatar->GetUserList().AddUser(m_AvatarUser);
    }
    SetupAvatarDataSet(constant, m_AvatarDataSet, false);
}

// ---------------------------------------------------------------------------
// Assets

Avatar* Animator::GetAvatar() const
{
    return m_Avatar;
}

void Animator::SetAvatar(Avatar* avatar)
{
    // Only the reference changes here. The data set is filled from it when InitializeAvatar next
    // runs, which a Rebind on an active object brings about.
    m_Avatar = avatar;
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller;
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // Only the reference changes here. CreateInternalControllerPlayable hands the controller over
    // when it constructs a playable, so an existing playable must be cleared before another
    // controller takes effect.
    m_Controller = controller;
}

const jorvel::animation::AvatarConstant* Animator::GetAvatarConstant()
{
    // Sets up the avatar data alone, without graph or bindings, so a caller can ask for the
    // constant before the animator has been fully created.
    if (!m_AvatarDataSet.m_IsInitialized)
        InitializeAvatar();
    return m_AvatarDataSet.m_AvatarConstant;
}

bool Animator::IsHuman() const
{
    Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman();
}

const dynamic_array<PPtr<MonoBehaviour>>& Animator::GetStateMachineBehaviours() const
{
    // The function returns a reference, so the empty case needs an array that outlives the call.
    static const dynamic_array<PPtr<MonoBehaviour>> s_None(kMemAnimation);
    if (!m_Controller.IsNull() && m_ControllerPlayable != nullptr)
        return m_ControllerPlayable->GetStateMachineBehaviours();
    return s_None;
}

// ---------------------------------------------------------------------------
// Triggers

GetSetValueResult Animator::SetTrigger(int id)
{
    if (m_BoundPlayables.empty())
        return static_cast<GetSetValueResult>(kNoBoundPlayables);
    // Every cached controller gets the trigger and the results are merged as bits, so 1 from one
    // controller and 4 from another give 5. If playables are bound but none holds a controller,
    // the loop does not run and the result is 0.
    int32_t result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        result |= playable->SetTrigger(static_cast<uint32_t>(id));
    return static_cast<GetSetValueResult>(result);
}

GetSetValueResult Animator::ResetTrigger(int id)
{
    if (m_BoundPlayables.empty())
        return static_cast<GetSetValueResult>(kNoBoundPlayables);
    int32_t result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        result |= playable->ResetTrigger(static_cast<uint32_t>(id));
    return static_cast<GetSetValueResult>(result);
}

// Hashes the name to the id that SetTrigger and ResetTrigger take. A null string gives 0. The cast
// to int keeps the bits, so a hash of 0xFFFFFFFF comes out as -1 and the cast back to uint32_t in
// those methods restores it.
int Animator::ScriptingStringToCRC32(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    const core::string text = scripting_cpp_string_for(name);
    return static_cast<int>(jorvel::crc32(text.c_str(), text.size()));
}

// ---------------------------------------------------------------------------
// Graph, output and controller playable

void Animator::SetPrepareStage()
{
    // Animators tied to physics are prepared in the fixed update, all others at the start of the
    // animation stage. Without a graph nothing happens, and CreatePlayableGraph calls this again
    // once there is one.
    if (PlayableGraph* graph = m_Graph.Get())
        graph->SetPrepareStage(m_UpdateMode == kUpdateAnimatePhysics ? DirectorStage::FixedUpdate : DirectorStage::AnimationBegin);
}

void Animator::CreatePlayableGraph()
{
    if (m_Graph.IsValid())
        return;
    DirectorManager* director = GetDirectorManagerPtr();
    if (director == nullptr)
        return;
    PlayableGraph* graph = director->ConstructPlayableGraph();
    AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("AnimatorOuput");
    // The handles are stored before the output gets its target and source, so code reached from
    // those calls already finds a valid m_Graph and m_Output.
    m_Graph = graph->Handle();
    m_Output = output->Handle();
    output->SetTargetAnimator(this);
    if (m_ControllerPlayable != nullptr)
        output->SetSourcePlayable(m_ControllerPlayable);
    graph->SetTimeUpdateMode(m_UpdateMode == kUpdateUnscaledTime ? DirectorUpdateMode::UnscaledGameTime : DirectorUpdateMode::GameTime);
    SetPrepareStage();
}

// Constructs the playable at most once and needs both a controller and a graph. With either
// missing it returns quietly, and a later CreateObject or AddToManager tries again.
void Animator::CreateInternalControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    PlayableGraph* graph = m_Graph.Get();
    if (controller == nullptr || graph == nullptr)
        return;
    if (m_ControllerPlayable == nullptr)
    {
        m_ControllerPlayable = graph->ConstructPlayable<AnimatorControllerPlayable>();
        // The controller is set before the playable becomes the source of the output, so whatever
        // reacts to the new source sees a playable that has its controller.
        m_ControllerPlayable->SetAnimatorController(controller);
        if (PlayableOutput* output = m_Output.Get())
            output->SetSourcePlayable(m_ControllerPlayable);
        controller->GetUserList().AddUser(m_ControllerUsers);
    }
    if (IsAddedToManager())
        graph->Play();
}

void Animator::ClearInternalControllerPlayable()
{
    if (m_ControllerPlayable == nullptr)
        return;
    if (PlayableGraph* graph = m_Graph.Get())
    {
        // The handle is taken before the source is cleared, since OnPlayableUnbind may set
        // m_ControllerPlayable to null. Destruction is deferred by the graph, but the animator
        // lets go of the pointer at once.
        graph->SchedulePlayableDestruction(m_ControllerPlayable->Handle());
        if (PlayableOutput* output = m_Output.Get())
            output->SetSourcePlayable(nullptr);
    }
    m_ControllerPlayable = nullptr;
    m_ControllerUsers.Clear();
}

// Adds an output to the bound list, at most once per handle. The entry copies the source and port
// as they are now; a second bind of the same output returns early and leaves the entry unchanged.
void Animator::OnPlayableBind(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    const HPlayableOutput handle = output->Handle();
    for (const BoundPlayable& entry : m_BoundPlayables)
        if (entry.output == handle)
            return;
    BoundPlayable entry;
    entry.output = handle;
    Playable* source = output->GetSourcePlayable();
    entry.source = source != nullptr ? source->Handle() : HPlayable::Null();
    entry.sourcePort = output->GetSourceInputPort();
    m_BoundPlayables.push_back(entry);
    // A new output can bring other clips and so other curves, which makes the current bindings
    // stale. Its source must also follow the present culling state, and the controller cache must
    // include it.
    ClearBindings();
    SyncPlayStateToCulling();
    BuildControllerPlayableCache();
}

void Animator::OnPlayableUnbind(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    const HPlayableOutput handle = output->Handle();
    for (size_t i = 0; i < m_BoundPlayables.size(); ++i)
    {
        if (!(m_BoundPlayables[i].output == handle))
            continue;
        // The source may already be queued for destruction: compare addresses only.
        if (m_ControllerPlayable != nullptr &&
            output->GetSourcePlayableUnsafe() == static_cast<Playable*>(m_ControllerPlayable))
        {
            // The internal controller playable leaves together with its output, so recording stops
            // and the controller's user entry is released. CreateInternalControllerPlayable can
            // then build a new one.
            m_RecorderMode = 0;
            m_ControllerPlayable = nullptr;
            m_ControllerUsers.Clear();
        }
        m_BoundPlayables.erase(m_BoundPlayables.begin() + i);
        // The cache holds raw pointers gathered through the entry just erased, so it is rebuilt at
        // once. Returning straight after is correct because OnPlayableBind admits each handle only
        // once, and the erase has shifted the indices.
        BuildControllerPlayableCache();
        return;
    }
}

void Animator::OnGraphTopologyChanged(Playable* source, int port)
{
    if (!IsGameObjectActive() || source == nullptr)
        return;
    AnimationPlayable* playable = FindAnimationPlayable(source, port);
    if (playable == nullptr)
        return;
    // The bindings are rebuilt only if the playable reports that it needs it. Defaults are written
    // first, through the old bindings, so properties that are no longer animated do not keep their
    // last value. The avatar data stays as it is.
    if (playable->ComputeNeedsBindingRebuilded() && IsInitialized())
    {
        WriteDefaultValuesNoDirty();
        ClearBindings();
        CreateBindings();
        CreatePlayableMemory();
    }
    if (IsInitialized())
        SetupPlayableConstant();
    BuildControllerPlayableCache();
}

void Animator::BuildControllerPlayableCache()
{
    m_ControllerPlayableCache.clear();
    for (const BoundPlayable& entry : m_BoundPlayables)
        if (AnimationPlayable* playable = entry.GetAnimationPlayable())
            playable->CollectAnimatorControllerPlayables(m_ControllerPlayableCache);
    // The layer count is a high-water mark: after a rebuild with 4 layers, one with 2 leaves it at
    // 4.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        m_MaxLayerCount = std::max(m_MaxLayerCount, static_cast<int32_t>(playable->GetLayerCount()));
}

// ---------------------------------------------------------------------------
// Visibility

void Animator::RemoveVisibilityCallbacks()
{
    // The list holds persistent pointers, so a renderer that no longer resolves is skipped.
    // Clearing the list afterwards keeps it in step with the registered callbacks.
    for (const PPtr<Renderer>& pointer : m_ContainedRenderers)
        if (Renderer* renderer = pointer)
            renderer->RemoveEvent(&Animator::AnimatorVisibilityCallback, this);
    m_ContainedRenderers.clear();
}

bool Animator::AnyContainedRendererVisible() const
{
    for (const PPtr<Renderer>& pointer : m_ContainedRenderers)
    {
        Renderer* renderer = pointer;
        if (renderer != nullptr && renderer->GetSceneHandle() != -1 && renderer->IsVisibleInScene())
            return true;
    }
    return false;
}

// Collects the renderers on this object and all its descendants and listens to their visibility.
// The old callbacks are removed first, so repeated calls do not register a renderer twice.
void Animator::InitializeVisibilityCulling()
{
    if (!IsGameObjectActive())
        return;
    RemoveVisibilityCallbacks();
    // This mode never depends on visibility, so no callbacks are registered and the animator
    // counts as visible from the start.
    if (m_CullingMode == kCullingAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    Transform* root = GetGameObject().QueryComponent<Transform>();
    // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    if (root != nullptr)
        stack.push_back(root);
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        GameObject* go = transform->GetGameObjectPtr();
        if (go != nullptr)
            if (Renderer* renderer = go->QueryComponent<Renderer>())
            {
                m_ContainedRenderers.push_back(PPtr<Renderer>(renderer));
                renderer->AddEvent(&Animator::AnimatorVisibilityCallback, this);
            }
        // Children pushed last first, so they come off in child order.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(&transform->GetChild(i));
    }
    m_Visible = AnyContainedRendererVisible();
}

void Animator::AnimatorVisibilityCallback(void* userData, Object* sender, int eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
        case kRendererBecameVisible:
            animator.SetVisibleRenderers(true);
            break;
        case kRendererBecameInvisible:
            // One renderer leaving view does not hide the animator, so all of them are asked
            // again. With two renderers of which one is still visible, the animator stays visible.
            // Becoming visible needs no such scan.
            animator.SetVisibleRenderers(animator.AnyContainedRendererVisible());
            break;
        case kDidDestroyObject:
        {
            dynamic_array<PPtr<Renderer>>& list = animator.m_ContainedRenderers;
            const int32_t id = sender != nullptr ? sender->GetInstanceID() : 0;
            // The entry is found by instance ID, so the dying object need not be resolved. The
            // last entry takes its place, which is fine because the order of the list carries no
            // meaning. The scan after it then leaves this renderer out.
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].GetInstanceID() == id)
                {
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
            animator.SetVisibleRenderers(animator.AnyContainedRendererVisible());
            break;
        }
        default:
            break;
    }
}

void Animator::SetVisibleRenderers(bool visible)
{
    // The change must be worked out before m_Visible is overwritten. Only the step from hidden to
    // visible triggers the immediate update below.
    const bool becameVisible = !m_Visible && visible;
    m_Visible = visible;
    if (!IsWorldPlaying() || !IsAddedToManager())
        return;
    if (becameVisible)
    {
        TimeManager* time = GetTimeManagerPtr();
        if (time == nullptr || time->GetDeltaTime() == 0.0f || !m_Graph.IsValid())
            return;
        if (Prepare())
        {
            jorvel::animation::AvatarMemory* memory = m_AvatarDataSet.m_AvatarMemory;
            // Read before m_FirstEval is set to 1 just below; afterwards the test would always be
            // true for existing memory.
            const bool firstPass = m_CullingMode == kCullingCullCompletely || (memory != nullptr && memory->m_FirstEval != 0);
            if (memory != nullptr)
            {
                memory->m_FirstEval = 1;
                // Marks the stored skeleton pose as outdated, so GetGlobalSpaceSkeletonPose falls
                // back to the default pose until a new one is ready.
                memory->m_SkeletonPoseOutputReady = 0;
            }
            if (m_Graph.IsValid() && m_ControllerPlayable != nullptr)
            {
                // Only the animator's own output is evaluated here, not those of other graphs that
                // are bound to it.
                dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
                if (PlayableOutput* output = m_Output.Get())
                    outputs.push_back(output);
                UpdateAvatars(outputs, firstPass, true, true);
            }
        }
    }
    SyncPlayStateToCulling();
}

void Animator::SyncPlayStateToCulling()
{
    // Only kCullingCullCompletely pauses. In the other modes a hidden animator's sources are kept
    // playing, and a source paused earlier resumes with this call when the mode or the visibility
    // has changed.
    const bool pause = !m_Visible && m_CullingMode == kCullingCullCompletely;
    for (const BoundPlayable& entry : m_BoundPlayables)
        if (Playable* source = entry.source.Get())
        {
            if (pause)
                source->Pause();
            else
                source->Play();
        }
}

void Animator::CollectAnimatedRenderers()
{
    const VorlaEngine::Animation::AnimatorGenericBindingConstant* bindings = m_BindingsDataSet.m_GenericBindingConstant;
    if (bindings == nullptr)
        return;
    Object* previous = nullptr;
    for (uint32_t i = 0; i < bindings->genericBindingsCount; ++i)
    {
        const VorlaEngine::Animation::BoundCurve& curve = bindings->genericBindings[i];
        // Skips a renderer only if the curve kept just before was on the same one. Curves in the
        // order A, A, B list A and B once each; A, B, A lists A twice, which merely clears its
        // properties twice later. The bind kind is what permits the cast to Renderer.
        if (curve.bindKind != kRendererMaterialPropertyBinding || curve.boundObject == nullptr || curve.boundObject == previous)
            continue;
        previous = curve.boundObject;
        m_AnimatedRenderers.push_back(PPtr<Renderer>(static_cast<Renderer*>(curve.boundObject)));
    }
}

// ---------------------------------------------------------------------------
// Generic binding targets

void Animator::GenericBindingCallback(void* userData, Object* sender, int eventKind)
{
    // The user data is the binding constant, not the animator. Curves hold plain object pointers,
    // so each one to the destroyed object must be dropped before the next write uses it.
    if (eventKind != kDidDestroyObject || userData == nullptr)
        return;
    VorlaEngine::Animation::AnimatorGenericBindingConstant& bindings = *static_cast<VorlaEngine::Animation::AnimatorGenericBindingConstant*>(userData);
    // A transform curve keeps its kind: the writer counts the value slots of
    // each kind by it, and skips a curve without a transform in its slot.
    for (uint32_t i = 0; i < bindings.transformBindingsCount; ++i)
        if (bindings.transformBindings[i].boundObject == sender)
            bindings.transformBindings[i].boundObject = nullptr;
    // The other writers index values by curve, so an emptied curve (kind 0, no
    // address) is skipped without moving the others.
    const struct
    {
        VorlaEngine::Animation::BoundCurve* curves;
        uint32_t count;
    } arrays[] = {{bindings.genericBindings, bindings.genericBindingsCount},
                  {bindings.genericIntBindings, bindings.genericIntBindingsCount},
                  {bindings.genericPPtrBindings, bindings.genericPPtrBindingsCount}};
    for (const auto& array : arrays)
        for (uint32_t i = 0; i < array.count; ++i)
            if (array.curves[i].boundObject == sender)
                array.curves[i] = VorlaEngine::Animation::BoundCurve();
}

// Registers one event per object and binding constant, however many curves point at it: five
// curves on one light give one registration. That is enough because GenericBindingCallback sweeps
// all the arrays in a single call.
void Animator::RegisterBoundCurveArray(VorlaEngine::Animation::BoundCurve* curves, uint32_t count,
                                       VorlaEngine::Animation::AnimatorGenericBindingConstant* bindings)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Object* object = curves[i].boundObject;
        if (object != nullptr && !object->HasEvent(&Animator::GenericBindingCallback, bindings))
            object->AddEvent(&Animator::GenericBindingCallback, bindings);
    }
}

void Animator::ClearRelatedPropertyBlocks()
{
    for (const PPtr<Renderer>& pointer : m_AnimatedRenderers)
        if (Renderer* renderer = pointer)
            renderer->ClearCustomProperties();
    m_AnimatedRenderers.clear();
}

// ---------------------------------------------------------------------------
// Pose access for skinning

const jorvel::skeleton::SkeletonPoseAffine* Animator::GetGlobalSpaceSkeletonPose(jorvel::skeleton::SkeletonPoseAffine*& tempPose,
                                                                                 int32_t skeletonNode, math::float4& rotation,
                                                                                 const TransformAccess& transform)
{
    using namespace jorvel::skeleton;
    // A null tempPose tells the caller that the returned pose is borrowed from the animator. A
    // non-null one is a temporary copy that the caller must pass to FreeGlobalSpaceSkeletonPose.
    tempPose = nullptr;
    const jorvel::animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    const jorvel::animation::AvatarConstant* constant = m_AvatarDataSet.m_AvatarConstant;
    if (output == nullptr || output->m_SkeletonPoseGlobalOutput == nullptr || constant == nullptr)
        return nullptr;
    const Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    // An evaluated pose exists, so it is returned without copying. The pointer leads into the
    // avatar output and is good only until that is reset.
    if (m_AvatarDataSet.m_AvatarMemory != nullptr && m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady != 0)
    {
        rotation = SkeletonGetGlobalRotation(skeleton, output->m_SkeletonPoseOutput, skeletonNode);
        return output->m_SkeletonPoseGlobalOutput;
    }
    JorvelAllocator allocator(kMemTempJobAlloc);
    SkeletonPose* local = CreateSkeletonPose<math::trsX>(skeleton, allocator);
    SkeletonPoseAffine* global = CreateSkeletonPose<math::affineX>(skeleton, allocator);
    if (local == nullptr || global == nullptr)
    {
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(global, allocator);
        return nullptr;
    }
    SkeletonPoseCopy(constant->m_DefaultPose.Get(), local);
    // The default pose is relative to the avatar root. Replacing node 0 with the world transform
    // makes the global pass below carry every other node into world space.
    if (local->m_Count > 0)
        local->m_X[0] = WorldTRS(transform);
    SkeletonPoseCopy(local, global);
    // The pose is converted to affine form first and then turned from local to global in place.
    // The rotation is read from the local pose, so that one can be freed only afterwards.
    SkeletonPoseComputeGlobal(skeleton, global, global);
    rotation = SkeletonGetGlobalRotation(skeleton, local, skeletonNode);
    DestroySkeletonPose(local, allocator);
    tempPose = global;
    return global;
}

void Animator::FreeGlobalSpaceSkeletonPose(jorvel::skeleton::SkeletonPoseAffine* pose)
{
    // The label must be the one GetGlobalSpaceSkeletonPose allocated the temporary pose with.
    JorvelAllocator allocator(kMemTempJobAlloc);
    jorvel::skeleton::DestroySkeletonPose(pose, allocator);
}

// ---------------------------------------------------------------------------
// Recorder

void Animator::PrepareForPlayback()
{
    if (m_Controller.IsNull() || m_ControllerPlayable == nullptr)
        return;
    AvatarDataSet& set = m_AvatarDataSet;
    // Size zero means the memory is still in separate pieces, so the conversion to one block
    // happens once and later calls skip it. The old memory is destroyed only after the copy has
    // succeeded; if it fails, the old one stays in use.
    if (set.m_AvatarMemorySize == 0 && set.m_AvatarMemory != nullptr)
    {
        size_t size = 0;
        jorvel::animation::AvatarMemory* copy = jorvel::animation::CopyBlob(*set.m_AvatarMemory, set.m_Allocator, size);
        if (copy != nullptr)
        {
            jorvel::animation::DestroyAvatarMemory(set.m_AvatarMemory, set.m_Allocator);
            set.m_AvatarMemory = copy;
            set.m_AvatarMemorySize = static_cast<uint32_t>(size);
        }
    }
    m_ControllerPlayable->PrepareForPlayback(m_Allocator);
}

// Restores the recorded frame for the given time into the live avatar and controller memory. If no
// frame is found or no memory can be had, the pending delta and playback time go back to zero.
void Animator::SetPlaybackTimeInternal(float time)
{
    jorvel::animation::AvatarMemory* frameMemory = nullptr;
    jorvel::animation::ControllerMemory* controllerMemory = nullptr;
    const float frameTime = m_AvatarPlayback.PlayFrame(time, frameMemory, controllerMemory);
    if (frameMemory == nullptr)
    {
        m_PendingDelta = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    PrepareForPlayback();
    m_PlaybackTime = time;
    AvatarDataSet& set = m_AvatarDataSet;
    size_t size = 0;
    jorvel::animation::AvatarMemory* copied = nullptr;
    // Tries to copy the frame into the block already held, which avoids an allocation for each
    // step. A null result, as when the frame does not fit, leads to the branch below, where a new
    // block is allocated.
    if (set.m_AvatarMemory != nullptr && set.m_AvatarMemorySize != 0)
    {
        jorvel::memory::InPlaceAllocator inPlace(set.m_AvatarMemory, set.m_AvatarMemorySize);
        copied = jorvel::animation::CopyBlob(*frameMemory, inPlace, size);
    }
    if (copied == nullptr)
    {
        // The old memory may be in either form: PrepareForPlayback leaves the pieces in place when
        // there is no controller or its copy fails.
        if (set.m_AvatarMemorySize != 0)
            set.m_Allocator.Deallocate(set.m_AvatarMemory);
        else
            jorvel::animation::DestroyAvatarMemory(set.m_AvatarMemory, set.m_Allocator);
        set.m_AvatarMemory = nullptr;
        set.m_AvatarMemorySize = 0;
        copied = jorvel::animation::CopyBlob(*frameMemory, set.m_Allocator, size);
    }
    if (copied == nullptr)
    {
        m_PendingDelta = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    set.m_AvatarMemory = copied;
    set.m_AvatarMemorySize = static_cast<uint32_t>(size);
    // The rest between the stored frame and the requested time. A request for 1.30 that finds a
    // frame at 1.25 leaves 0.05 to be advanced.
    m_PendingDelta = time - frameTime;
    if (controllerMemory != nullptr && m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetRecorderData(*controllerMemory, m_Allocator);
}

void Animator::Record(float deltaTime)
{
    // Frames are stored only while m_RecorderMode is 2, and not for a negative speed, where time
    // would run backwards in the recording.
    if (m_Controller.IsNull() || m_ControllerPlayable == nullptr || m_RecorderMode != 2 || m_Speed < 0.0f)
        return;
    // The recording runs in animator time: at speed 2 a step of 0.02 is stored as 0.04.
    m_AvatarPlayback.RecordFrame(m_Speed * deltaTime, m_AvatarDataSet.m_AvatarMemory, m_ControllerPlayable->GetControllerMemory());
}

// Rebinds every animator after the script domain was reloaded. The busy bit is set around each
// rebind so that code called from it can tell this case apart, and the mask afterwards removes
// that bit alone.
void Animator::RebindOnDomainReload()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Animator>(), animators);
    for (Object* object : animators)
    {
        Animator& animator = *static_cast<Animator*>(object);
        animator.m_BusyBits |= kRebindingAfterReloadBusy;
        animator.Rebind(false);
        animator.m_BusyBits &= ~uint32_t(kRebindingAfterReloadBusy);
    }
}
