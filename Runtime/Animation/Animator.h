#pragma once
// The component that animates its game object and the hierarchy below it.
// It owns one playable graph whose animation output "AnimatorOuput" it is
// bound to, with its controller's playable at the output's source; any other
// animation output that targets it binds too. From the bound playables' clips
// it builds the bindings into its hierarchy and from its avatar the avatar
// data set; the director runs its two passes as the outputs' stage callbacks.
// Main thread, except the pass steps run as jobs (see BuildJobs).

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/float4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstdint>

class AnimationPlayableOutput;
class AnimatorControllerPlayable;
class Avatar;
class Playable;
class PlayableOutput;
class Renderer;
class RuntimeAnimatorController;
class Transform;
class MonoBehaviour;

// The controller playable's answer bits (1 set, 2 wrong type, 4 missing, 8 not
// initialized, 16 driven by a curve); the animator adds 64, nothing bound.
enum GetSetValueResult : int32_t;

namespace jorvel
{
namespace animation
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;
struct AvatarWorkspace;
struct ControllerConstant;
struct ControllerMemory;
} // namespace animation
} // namespace jorvel

namespace VorlaEngine
{
namespace Animation
{
struct AnimatorGenericBindingConstant;
struct AvatarBindingConstant;
struct AnimationSetBindings;
struct BoundCurve;
} // namespace VorlaEngine::Animation
} // namespace VorlaEngine

// An animation output bound to an animator, with the source it had when bound.
struct BoundPlayable
{
    HPlayableOutput output = HPlayableOutput::Null();
    HPlayable source = HPlayable::Null();
    int32_t sourcePort = 0;

    // Null once the output is gone.
    AnimationPlayableOutput* GetPlayableOutput() const;
    // The first animation playable from the source, following the port through
    // playables of other player types; null at an empty input or a port out of range.
    AnimationPlayable* GetAnimationPlayable() const;
};

// The animation playable reached from source and port as BoundPlayable does.
AnimationPlayable* FindAnimationPlayable(Playable* source, int port);

struct WeightedPlayable
{
    float weight = 0.0f;
    HPlayable playable = HPlayable::Null();

    // Null once the playable is gone.
    AnimationPlayable* GetPlayable() const;
};

class Animator : public Behaviour
{
    VORLA_DECLARE_OBJECT(Animator, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(Animator)
public:
    // Busy bits: while one is set the matching re-entry is refused.
    enum BusyBits : uint32_t
    {
        kOnAnimatorMoveBusy = 2,
        kOnAnimatorIKBusy = 4,
        kFiringEventsBusy = 8,
        kWritingPropertiesBusy = 16,
        kRebindingAfterReloadBusy = 64,
    };

    enum CullingMode : int32_t
    {
        kCullingAlwaysAnimate = 0,
        kCullingCullUpdateTransforms = 1,
        kCullingCullCompletely = 2,
    };

    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };

    // The trigger setters' answer with nothing bound to the animator.
    static constexpr int kNoBoundPlayables = 64;

    // Avatar records of the evaluation core; owned through the set's allocator.
    struct AvatarDataSet
    {
        AvatarDataSet();
        ~AvatarDataSet() { Reset(); }
        AvatarDataSet(const AvatarDataSet&) = delete;
        AvatarDataSet& operator=(const AvatarDataSet&) = delete;

        // Destroys what the set holds and clears it.
        void Reset();

        const jorvel::animation::AvatarConstant* m_AvatarConstant = nullptr;
        jorvel::animation::AvatarInput* m_AvatarInput = nullptr;
        jorvel::animation::AvatarOutput* m_AvatarOutput = nullptr;
        jorvel::animation::AvatarMemory* m_AvatarMemory = nullptr;
        jorvel::animation::AvatarWorkspace* m_AvatarWorkspace = nullptr;
        VorlaEngine::Animation::AvatarBindingConstant* m_AvatarBindingConstant = nullptr;
        // Non-zero when the memory is a copied blob, freed whole.
        uint32_t m_AvatarMemorySize = 0;
        bool m_OwnsAvatarConstant = false;
        bool m_IsInitialized = false;
        JorvelAllocator m_Allocator;
    };

    // Releases held set bindings; label and allocator are the holder's.
    typedef void ReleaseSetBindingsFunction(VorlaEngine::Animation::AnimationSetBindings* bindings, jorvel::memory::Allocator& allocator);

    struct BindingsDataSet
    {
        BindingsDataSet();
        ~BindingsDataSet() { Reset(); }
        BindingsDataSet(const BindingsDataSet&) = delete;
        BindingsDataSet& operator=(const BindingsDataSet&) = delete;

        void Reset();

        VorlaEngine::Animation::AnimatorGenericBindingConstant* m_GenericBindingConstant = nullptr;
        MemLabelId m_SetBindingsLabel;
        ReleaseSetBindingsFunction* m_ReleaseSetBindings = nullptr;
        VorlaEngine::Animation::AnimationSetBindings* m_SetBindings = nullptr;
        JorvelAllocator m_Allocator;
    };

    // Records built for the animator rather than taken from assets; nothing
    // fills it yet, but what it holds goes with the animator.
    struct AutoJorvelDataSet
    {
        AutoJorvelDataSet() = default;
        ~AutoJorvelDataSet() { Reset(); }
        AutoJorvelDataSet(const AutoJorvelDataSet&) = delete;
        AutoJorvelDataSet& operator=(const AutoJorvelDataSet&) = delete;

        void Reset();

        AvatarDataSet m_AvatarDataSet;
        BindingsDataSet m_BindingsDataSet;
        jorvel::animation::ControllerConstant* m_ControllerConstant = nullptr;
        jorvel::animation::ControllerMemory* m_ControllerMemory = nullptr;
    };

    // One animator's work in one pass.
    struct AnimatorJob
    {
        AnimatorJob();

        // Puts the internal controller playable first.
        void AddPlayable(AnimationPlayable* playable, float weight);

        TransformAccess m_TransformAccess;
        // Raised with every transform write.
        uint64_t m_ChangeMask = 0;
        Animator* m_Animator = nullptr;
        dynamic_array<WeightedPlayable> m_Playables;
        AnimationClipEventInfoArray m_AnimationEvents;
    };
    typedef dynamic_array<AnimatorJob> AnimatorJobs;
    // One list of jobs per transform hierarchy.
    typedef dynamic_array<dynamic_array<AnimatorJob*>> AnimatorJobGroups;

    static void InitializeClass();
    static void CleanupClass();

    // Object life.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void FixedUpdate() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    // Sets the graph's prepare stage from the update mode.
    virtual void SetPrepareStage();
    // Empty without a controller or its playable.
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const;
    virtual DirectorPlayerType GetPlayerType() const { return kAnimationPlayerType; }

    // Rebuilds the avatar, bindings and graph; with writeDefaults the bound
    // properties first get their default values back.
    void Rebind(bool writeDefaults);
    // Whether the passes may run; builds the animator first when needed.
    bool Prepare();
    void ClearObject();
    void CreateObject();
    bool IsInitialized() const;

    // Trigger parameters by id: the OR of every cached controller playable's
    // answer; 0 with none cached, kNoBoundPlayables with nothing bound. Logs nothing.
    GetSetValueResult SetTrigger(int id);
    GetSetValueResult ResetTrigger(int id);
    // 0 for a null string, else the CRC-32 of its UTF-8 bytes.
    static int ScriptingStringToCRC32(ScriptingStringPtr name);
    bool HasBoundPlayables() const { return !m_BoundPlayables.empty(); }

    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    const jorvel::animation::AvatarConstant* GetAvatarConstant();
    bool IsHuman() const;

    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode) { m_CullingMode = mode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    float GetSpeed() const { return m_Speed; }
    bool IsVisible() const { return m_Visible; }
    uint32_t GetBusyBits() const { return m_BusyBits; }

    HPlayableGraph GetGraphHandle() const { return m_Graph; }
    HPlayableOutput GetOutputHandle() const { return m_Output; }
    AnimatorControllerPlayable* GetInternalControllerPlayable() const { return m_ControllerPlayable; }
    const dynamic_array<BoundPlayable>& GetBoundPlayables() const { return m_BoundPlayables; }
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayableCache() const { return m_ControllerPlayableCache; }
    const dynamic_array<PPtr<Renderer>>& GetContainedRenderers() const { return m_ContainedRenderers; }
    const AvatarDataSet& GetAvatarDataSet() const { return m_AvatarDataSet; }
    const BindingsDataSet& GetBindingsDataSet() const { return m_BindingsDataSet; }
    const AnimationPlayableEvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }
    UserList& GetObjectUsers() { return m_ObjectUsers; }

    // From the animation outputs (main thread).
    void OnPlayableBind(AnimationPlayableOutput* output);
    void OnPlayableUnbind(AnimationPlayableOutput* output);
    void OnGraphTopologyChanged(Playable* source, int port);

    // Visibility of the renderers below the animator.
    void InitializeVisibilityCulling();
    void SetVisibleRenderers(bool visible);
    void SyncPlayStateToCulling();
    void CollectAnimatedRenderers();
    void ClearRelatedPropertyBlocks();
    static void AnimatorVisibilityCallback(void* userData, Object* sender, int eventKind);

    // Graph, output and internal controller playable.
    void CreatePlayableGraph();
    void CreateInternalControllerPlayable();
    void ClearInternalControllerPlayable();
    void BuildControllerPlayableCache();

    // Avatar and bindings set-up.
    void InitializeAvatar();
    // Members: they read the hierarchy and root-motion choices.
    void SetupAvatarDataSet(const jorvel::animation::AvatarConstant* constant, AvatarDataSet& set, bool forceFullPose);
    void SetupAnimationClipsCache();
    void CreateBindings();
    void SetupBindingsDataSet(VorlaEngine::Animation::AnimationSetBindings* setBindings, BindingsDataSet& bindings, AvatarDataSet& avatar);
    void SetupPlayableConstant();
    void CreatePlayableMemory();
    void ClearBindings();
    void UpdateOverrideControllerBindings();
    void WriteDefaultValuesNoDirty();
    Transform& GetAvatarRoot();

    // Generic binding targets.
    static void GenericBindingCallback(void* userData, Object* sender, int eventKind);
    static void RegisterBoundCurveArray(VorlaEngine::Animation::BoundCurve* curves, uint32_t count,
                                        VorlaEngine::Animation::AnimatorGenericBindingConstant* bindings);
    static void DestroyAnimatorGenericBindings(VorlaEngine::Animation::AnimatorGenericBindingConstant* bindings,
                                               jorvel::memory::Allocator& allocator);
    static void DestroyAvatarBindingConstant(VorlaEngine::Animation::AvatarBindingConstant* binding,
                                             jorvel::memory::Allocator& allocator);

    // Update passes: the stage callbacks of every animation output.
    static void BatchedFKPass(const dynamic_array<PlayableOutput*>& outputs);
    static void BatchedIKPass(const dynamic_array<PlayableOutput*>& outputs);
    static void UpdateAvatars(const dynamic_array<PlayableOutput*>& outputs, bool firstPass, bool secondPass, bool force);
    static void BuildJobs(const dynamic_array<PlayableOutput*>& outputs, AnimatorJobs& jobs, AnimatorJobs* humanoidJobs,
                          bool firstPass, bool force);
    static void SortJobsBasedOnHierarchy(AnimatorJobs& jobs, AnimatorJobGroups& groups);
    static bool JobSort(const AnimatorJob& a, const AnimatorJob& b);
    static void ProcessRootMotionJob(AnimatorJob* jobs, unsigned index);
    static void ProcessAnimationsJob(AnimatorJob* jobs, unsigned index);
    static void RetargeterJob(AnimatorJob* jobs, unsigned index);
    static void IKJob(AnimatorJob* jobs, unsigned index);
    static void WriteJobs(dynamic_array<AnimatorJob*>* groups, unsigned index);
    static void WriteJob(AnimatorJob* jobs, unsigned index);

    // Steps of the passes on one animator.
    void InitStep(float deltaTime);
    void EvaluateController(float deltaTime);
    void ProcessRootMotionStep(AnimatorJob& job);
    void ProcessAnimationsStep(AnimatorJob& job);
    void RetargetStep(AnimatorJob& job);
    void IKStep(AnimatorJob& job);
    void WriteStep(AnimatorJob& job, uint64_t changeMask);
    void FireAnimationEvents(AnimatorJob& job);
    bool FireBehaviours(uint32_t messageMask);
    void ApplyOnAnimatorMove(AnimatorJob& job);
    void ApplyOnAnimatorIK(int layer);
    void WriteProperties(float deltaTime, float unscaledDeltaTime);
    void PrepareAnimationEvents(AnimatorJob& job);
    void ClearFirstEvaluationFlag();
    bool HasOnlySingleLayeredController() const;

    // Root motion and target matching.
    void ApplyBuiltinRootMotion();
    void TargetMatch(AnimatorJob& job);
    bool IsInMatchTargetState() const;
    bool ShouldInterruptMatchTarget() const;

    // Pose access for skinning: the global pose of the avatar output, or one
    // built into tempPose from the default pose and the transform; null without
    // a global pose. A pose given back in tempPose is freed with FreeGlobalSpaceSkeletonPose.
    const jorvel::skeleton::SkeletonPoseAffine* GetGlobalSpaceSkeletonPose(jorvel::skeleton::SkeletonPoseAffine*& tempPose,
                                                                           int32_t skeletonNode, math::float4& rotation,
                                                                           const TransformAccess& transform);
    static void FreeGlobalSpaceSkeletonPose(jorvel::skeleton::SkeletonPoseAffine* pose);

    // Recorder (modes 1 and 2 only).
    void PrepareForPlayback();
    void SetPlaybackTimeInternal(float time);
    void Record(float deltaTime);

    // After a script-domain reload.
    static void RebindOnDomainReload();

private:
    friend struct AnimatorTestAccess;
    friend struct AnimatorPassesTestAccess;
    friend struct AnimatorRootMotionTestAccess;

    bool IsGameObjectActive() const;
    bool AnyContainedRendererVisible() const;
    void RemoveVisibilityCallbacks();

    AnimationPlayableEvaluationConstant m_EvaluationConstant;
    dynamic_array<BoundPlayable> m_BoundPlayables;
    bool m_Visible;
    int32_t m_CullingMode;
    int32_t m_UpdateMode;
    uint32_t m_BusyBits;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    JorvelAllocator m_Allocator;
    AvatarDataSet m_AvatarDataSet;
    BindingsDataSet m_BindingsDataSet;
    JobFence m_Fence;
    AutoJorvelDataSet m_AutoJorvelDataSet;

    // Root motion of the last first pass, world space.
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    Vector3f m_PivotPosition;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;

    // Target matching; a negative start time means no request.
    float m_MatchStartTime;
    int32_t m_MatchStateID;
    Vector3f m_MatchPosition;
    Quaternionf m_MatchRotation;
    Vector3f m_MatchPositionWeights;
    float m_MatchRotationWeight;
    bool m_MatchInterrupted;

    bool m_ApplyRootMotion;
    bool m_LinearVelocityBlending;
    float m_Speed;
    bool m_FireEvents;
    bool m_HasStateMachineBehaviours;

    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayableCache;
    // Only grows.
    int32_t m_MaxLayerCount;
    dynamic_array<PPtr<Renderer>> m_ContainedRenderers;
    dynamic_array<PPtr<Renderer>> m_AnimatedRenderers;

    UserListNode m_AvatarUser;
    UserList m_ClipUsers;
    UserList m_ControllerUsers;
    UserList m_ObjectUsers;

    AvatarPlayback m_AvatarPlayback;
    int32_t m_RecorderMode;
    float m_PendingDelta;
    float m_PlaybackTime;

    bool m_AllowConstantClipSamplingOptimization;
    bool m_HasTransformHierarchy;

    dynamic_array<AnimationClip*> m_AnimationClips;
    // The set bindings' clips as the evaluation constant hands them to the playables.
    dynamic_array<AnimationClipBindingEntry> m_ClipBindingTable{kMemAnimation};
    AnimatorControllerPlayable* m_ControllerPlayable;
    HPlayableGraph m_Graph;
    HPlayableOutput m_Output;
};

void RegisterClass_Animator();
