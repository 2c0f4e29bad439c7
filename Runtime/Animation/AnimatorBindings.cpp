// The animator's avatar and binding set-up: the avatar root and data set,
// the set bindings of the bound playables' clips, the generic bindings into
// the hierarchy, the evaluation constant the playables receive and the
// writing of default values. Main thread.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationPropertyWriters.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/human/Human.h"

using VorlaEngine::Animation::AnimationSetBindings;
using VorlaEngine::Animation::AnimatorGenericBindingConstant;
using VorlaEngine::Animation::AvatarBindingConstant;
using VorlaEngine::Animation::BoundCurve;

namespace
{
// Transform writes of an animator that animates with physics carry this interest.
constexpr uint64_t kAnimatePhysicsChangeMask = 64;

// Selects what UpdateInternalStateRecursive does to a playable. The last value spares a playable
// that already has bindings and has not asked for new ones, while kReallocate rebuilds them
// whatever its state.
enum class BindingsUpdate
{
    kDeallocate,
    kAllocate,
    kReallocate,
    kReallocateWhenNeeded,
};

// Over the playable and, depth first, every compatible descendant.
void UpdateInternalStateRecursive(AnimationPlayable& playable, const AnimationPlayableEvaluationConstant& constant, BindingsUpdate update)
{
    // The three allocating cases clear the subtree's dirty flag; kDeallocate leaves it as it was
    // and does not pass the constant to the playable.
    switch (update)
    {
        case BindingsUpdate::kDeallocate: playable.DeallocateBindings(); break;
        case BindingsUpdate::kAllocate:
            playable.AllocateBindings(constant);
            playable.SetSubtreeBindingsDirty(false);
            break;
        case BindingsUpdate::kReallocate:
            // AllocateBindings works from the constant given now, so bindings made against an
            // earlier one go first.
            playable.DeallocateBindings();
            playable.AllocateBindings(constant);
            playable.SetSubtreeBindingsDirty(false);
            break;
        case BindingsUpdate::kReallocateWhenNeeded:
            if (playable.GetBindingsRequested() || !playable.GetBindingsAllocated())
            {
                // Also reached by a playable that has nothing allocated yet, so DeallocateBindings
                // has to cope with that.
                playable.DeallocateBindings();
                playable.AllocateBindings(constant);
            }
            playable.SetSubtreeBindingsDirty(false);
            break;
    }
    // The playable itself is handled before its inputs. An input with no compatible descendant
    // gives null and is passed over.
    for (int i = 0; i < playable.GetInputCount(); ++i)
        if (AnimationPlayable* child = playable.GetNextCompatibleDescendant(i))
            UpdateInternalStateRecursive(*child, constant, update);
}

// Null stands both for a missing constant and for a constant without a skeleton, so callers need a
// single test.
const jorvel::skeleton::Skeleton* SkeletonOf(const jorvel::animation::AvatarConstant* constant)
{
    return constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
}

// A human whose skeleton is missing or has zero nodes counts as not human here.
// SetupPlayableConstant uses this for m_IsHuman but asks Avatar::IsHuman when it decides on
// generic root motion.
bool HasHumanSkeletonNodes(const jorvel::animation::AvatarConstant* constant)
{
    const jorvel::human::Human* human = constant != nullptr ? constant->m_Human.Get() : nullptr;
    const jorvel::skeleton::Skeleton* skeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    return skeleton != nullptr && skeleton->m_Count > 0;
}
} // namespace

// Returns the animator's own transform when there is no avatar, no asset, no skeleton or no
// matching root in the hierarchy, so callers get a usable reference in each of these cases. The
// game object must exist and have a Transform.
Transform& Animator::GetAvatarRoot()
{
    Transform& own = *GetGameObject().QueryComponent<Transform>();
    Avatar* avatar = GetAvatar();
    const jorvel::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    const jorvel::skeleton::Skeleton* skeleton = SkeletonOf(constant);
    // A skeleton that is not null implies a constant that is not null, which the search below
    // dereferences.
    if (skeleton == nullptr)
        return own;
    Transform* root = VorlaEngine::Animation::FindAvatarRoot(*skeleton, constant->m_SkeletonNameIDArray.Get(), constant->m_SkeletonNameIDCount,
                                                             own, m_HasTransformHierarchy);
    return root != nullptr ? *root : own;
}

// Fills the set from its own allocator and marks it initialized only once the memory, input,
// workspace and output all exist. Pointers already in the set are overwritten without being
// released, so it has to come in empty.
void Animator::SetupAvatarDataSet(const jorvel::animation::AvatarConstant* constant, AvatarDataSet& set, bool forceFullPose)
{
    using namespace jorvel::animation;
    // The root and the message check need the game object.
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    set.m_AvatarConstant = constant;
    if (constant == nullptr)
    {
        // With neither an avatar nor a hierarchy the set stays uninitialized.
        if (!m_HasTransformHierarchy)
            return;
        // A hierarchy without an avatar still animates its generic properties.
        const math::trsX identity(math::float4(0.0f, 0.0f, 0.0f, 0.0f), math::float4(0.0f, 0.0f, 0.0f, 1.0f), math::float4(1.0f, 1.0f, 1.0f, 1.0f));
        constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, set.m_Allocator);
        if (constant == nullptr)
            return;
        // This constant was made here from the set's allocator, unlike one the caller passes in,
        // and the flag records that the set has to release it.
        set.m_AvatarConstant = constant;
        set.m_OwnsAvatarConstant = true;
    }
    set.m_AvatarMemorySize = 0;
    set.m_AvatarMemory = CreateAvatarMemory(set.m_Allocator);
    set.m_AvatarInput = CreateAvatarInput(set.m_Allocator);
    set.m_AvatarWorkspace = CreateAvatarWorkspace(constant, set.m_Allocator);
    // A motion output is asked for when root motion is applied or when something on the game
    // object handles the move message. SetupPlayableConstant later tests for that output before it
    // turns generic root motion on.
    const bool motionOutput = m_ApplyRootMotion || go->WillHandleMessage(kAnimatorMove);
    // A hierarchy always gets the full pose, so forceFullPose makes a difference only without one.
    set.m_AvatarOutput = CreateAvatarOutput(constant, forceFullPose || m_HasTransformHierarchy, motionOutput, set.m_Allocator);
    if (set.m_AvatarMemory == nullptr || set.m_AvatarInput == nullptr || set.m_AvatarWorkspace == nullptr || set.m_AvatarOutput == nullptr)
    {
        // Half a set would be evaluated: leave it uninitialized instead.
        set.Reset();
        return;
    }
    Transform& root = GetAvatarRoot();
    // Without a hierarchy the exposed transforms of this constant later give the number of scale
    // flags in CreateAnimatorGenericBindingsOpt, so the avatar set has to be ready before the
    // bindings are made.
    set.m_AvatarBindingConstant = m_HasTransformHierarchy
                                      ? VorlaEngine::Animation::CreateAvatarBindingConstant(root, constant, set.m_Allocator)
                                      : VorlaEngine::Animation::CreateAvatarBindingConstantOpt(root, constant, set.m_Allocator);
    set.m_IsInitialized = true;
    Transform* own = go->QueryComponent<Transform>();
    if (own != nullptr)
    {
        // Seeds the avatar's transform in memory with the object's current global one, so
        // evaluation starts from where the object stands.
        const TransformAccess access = own->GetTransformAccess();
        VorlaEngine::Animation::GlobalXToTRS(TransformAccessReadOnly{access.hierarchy, access.index}, set.m_AvatarMemory->m_AvatarX);
    }
}

// Gathers the clips of all bound playables into the one list. The list is not cleared in this
// method; ClearBindings does that.
void Animator::SetupAnimationClipsCache()
{
    for (const BoundPlayable& entry : m_BoundPlayables)
        if (AnimationPlayable* playable = entry.GetAnimationPlayable())
            playable->GetAnimationClips(m_AnimationClips);
}

// Takes the set bindings from the controller or builds them from the gathered clips, then rebuilds
// the generic bindings and the evaluation constant. Playables get no bindings here: callers
// allocate those afterwards against the new constant.
void Animator::CreateBindings()
{
    SetupAnimationClipsCache();
    AnimationSetBindings* setBindings = nullptr;
    MemLabelId label = kMemAnimation;
    ReleaseSetBindingsFunction* release = nullptr;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // The controller's bindings cover its own clips, so they serve only when a single playable is
    // bound. With two bound playables a set is built here over the clips of both. The release
    // function stays null for the controller's set, which the animator does not own.
    if (controller != nullptr && m_BoundPlayables.size() == 1)
        setBindings = controller->GetAnimationSetBindings();
    else
    {
        if (m_AnimationClips.empty())
            SetupAnimationClipsCache();
        // The label and the release function describe a set made from the animator's allocator, so
        // that the data set can destroy it later.
        label = m_Allocator.GetLabel();
        setBindings = VorlaEngine::Animation::CreateAnimationSetBindings(m_AnimationClips.data(), m_AnimationClips.size(), m_Allocator);
        release = &VorlaEngine::Animation::DestroyAnimationSetBindings;
        // Clips hold no user list of their own here: the playables link the
        // assets they play.
        for (const BoundPlayable& entry : m_BoundPlayables)
            if (AnimationPlayable* playable = entry.GetAnimationPlayable())
                playable->AddObjectUser(m_ClipUsers);
    }
    // Leaving here keeps the previous bindings data set in place, because nothing has been reset
    // yet.
    if (setBindings == nullptr)
        return;

    // Releases the old set with its old label and release function. The new pair is stored only
    // afterwards, or the old set would be released in the wrong way.
    m_BindingsDataSet.Reset();
    // The output's dynamic values were sized for the old value constant; SetupBindingsDataSet
    // allocates them again for the new one.
    if (m_AvatarDataSet.m_AvatarOutput != nullptr)
        jorvel::animation::DeallocateAvatarOuputForBindings(m_AvatarDataSet.m_AvatarOutput, m_AvatarDataSet.m_Allocator);
    m_BindingsDataSet.m_SetBindingsLabel = label;
    m_BindingsDataSet.m_ReleaseSetBindings = release;
    SetupBindingsDataSet(setBindings, m_BindingsDataSet, m_AvatarDataSet);
    SetupPlayableConstant();
}

// Makes the generic bindings for the set and prepares the avatar output to receive their values.
// If they cannot be made, m_GenericBindingConstant is null, which is what the other methods test
// for.
void Animator::SetupBindingsDataSet(AnimationSetBindings* setBindings, BindingsDataSet& bindings, AvatarDataSet& avatar)
{
    bindings.m_SetBindings = setBindings;
    if (setBindings == nullptr)
        return;
    Transform& root = GetAvatarRoot();
    const jorvel::animation::AvatarConstant* constant = avatar.m_AvatarConstant;
    bindings.m_GenericBindingConstant =
        m_HasTransformHierarchy
            ? VorlaEngine::Animation::CreateAnimatorGenericBindings(*setBindings, root, constant, m_AllowConstantClipSamplingOptimization,
                                                                    bindings.m_Allocator, this)
            : VorlaEngine::Animation::CreateAnimatorGenericBindingsOpt(*setBindings, root, constant, avatar.m_AvatarBindingConstant,
                                                                       m_AllowConstantClipSamplingOptimization, bindings.m_Allocator, this);
    AnimatorGenericBindingConstant* generic = bindings.m_GenericBindingConstant;
    // Without an avatar output the generic bindings are kept, but there is no place to allocate
    // their values in.
    if (generic == nullptr || avatar.m_AvatarOutput == nullptr)
        return;
    // Can be dereferenced without a test: the create functions return null rather than bindings
    // without a controller binding constant.
    const jorvel::animation::ControllerBindingConstant& controller = *generic->controllerBindingConstant;
    // Root motion values are allocated even when root motion is not applied, if the avatar has a
    // human or a root motion bone, or the clips carry root motion. A bone index of 3 is enough by
    // itself; with no avatar constant only m_ApplyRootMotion counts.
    bool rootMotion = m_ApplyRootMotion;
    if (!rootMotion && constant != nullptr)
        rootMotion = constant->m_Human.Get() != nullptr || constant->m_RootMotionBoneIndex != -1 ||
                     (setBindings->animationSet != nullptr && setBindings->animationSet->m_RootMotionFlag != 0);
    jorvel::animation::AllocateAvatarOuputForBindings(avatar.m_AvatarOutput, rootMotion, controller.m_DynamicValuesConstant, avatar.m_Allocator);
    // Starts the output at the defaults, so a value that no curve writes holds something
    // meaningful from the first evaluation on.
    if (avatar.m_AvatarOutput->m_DynamicValuesOutput != nullptr && controller.m_DynamicValuesDefault != nullptr)
        jorvel::ValueArrayCopy<false>(*controller.m_DynamicValuesDefault, *avatar.m_AvatarOutput->m_DynamicValuesOutput);
}

// Rebuilds the constant that playables receive. It holds pointers into the bindings and avatar
// data sets rather than copies, so it has to be called again whenever either set is replaced or
// released.
void Animator::SetupPlayableConstant()
{
    AnimationPlayableEvaluationConstant& c = m_EvaluationConstant;
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    const AnimationSetBindings* setBindings = m_BindingsDataSet.m_SetBindings;
    if (generic == nullptr || setBindings == nullptr)
    {
        // Everything goes back to empty, the clip table included, so no pointer into released
        // bindings is left behind.
        c = AnimationPlayableEvaluationConstant();
        m_ClipBindingTable.clear();
        return;
    }
    const jorvel::animation::ControllerBindingConstant* controller = generic->controllerBindingConstant;
    const jorvel::animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
    c.m_ValuesConstant = controller->m_DynamicValuesConstant;
    c.m_DefaultValues = controller->m_DynamicValuesDefault;
    c.m_BindingConstant = controller;
    c.m_AvatarConstant = avatar;
    c.m_GenericBindingCount = setBindings->floatBindingsCount;
    c.m_GenericBindings = setBindings->floatBindings;
    c.m_TQSMap = controller->m_SkeletonTQSMap;

    m_ClipBindingTable.clear();
    if (const jorvel::animation::AnimationSet* set = setBindings->animationSet)
    {
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        {
            AnimationClipBindingEntry entry;
            entry.clip = const_cast<AnimationClip*>(set->m_ClipConstant[i].m_Clip);
            entry.curveCount = set->m_ClipConstant[i].m_TotalUsedOptimizedCurveCount;
            // Points into the animation set, so a table entry is valid only as long as that set
            // lives.
            entry.bindings = &set->m_ClipConstant[i].m_Bindings;
            m_ClipBindingTable.push_back(entry);
        }
        c.m_GravityWeightIndex = set->m_GravityWeightIndex;
        // A negative stride becomes 0. Cast directly, -1 would turn into 4294967295.
        c.m_ObjectCurveStride = set->m_ObjectCurveStride > 0 ? uint32_t(set->m_ObjectCurveStride) : 0;
    }
    else
    {
        c.m_GravityWeightIndex = -1;
        c.m_ObjectCurveStride = 0;
    }
    // Taken after the last push_back, since growing the table may move its storage.
    c.m_ClipBindingTable = m_ClipBindingTable.data();
    c.m_ClipBindingCount = uint32_t(m_ClipBindingTable.size());

    c.m_RootPositionIndex = generic->rootPositionIndex;
    c.m_RootRotationIndex = generic->rootRotationIndex;
    c.m_RootScaleIndex = generic->rootScaleIndex;
    // Ordinal 0 is a valid index, so the test is against -1: position -1, rotation 0 and scale -1
    // still count as having root values.
    c.m_HasRootTransformValues = generic->rootPositionIndex != -1 || generic->rootRotationIndex != -1 || generic->rootScaleIndex != -1;
    // Constant curves that the scene already holds need not be sampled.
    c.m_UseTableCurveCount = generic->constantTransformsMatch;
    const bool human = HasHumanSkeletonNodes(avatar);
    c.m_GenericRootMotion = !(avatar != nullptr && avatar->IsHuman()) && m_AvatarDataSet.m_AvatarOutput != nullptr &&
                            m_AvatarDataSet.m_AvatarOutput->m_MotionOutput != nullptr;
    c.m_IsHuman = human;
    c.m_SingleHumanPose = m_AvatarDataSet.m_AvatarInput != nullptr && m_AvatarDataSet.m_AvatarInput->m_RetargetPose != 0;

    // Motion is applied unless a playable with a positive output weight declines it. One with
    // weight 0 has no say, and with no weighted output at all the result stays true.
    bool apply = true;
    for (const BoundPlayable& entry : m_BoundPlayables)
    {
        AnimationPlayableOutput* output = entry.GetPlayableOutput();
        AnimationPlayable* playable = entry.GetAnimationPlayable();
        if (output != nullptr && playable != nullptr && output->GetOutputWeight() > 0.0f)
            apply = apply && playable->GetApplyMotionX();
    }
    c.m_ApplyMotionX = apply;
    c.m_Animator = this;
}

// Refreshes the constant, gives each bound playable's whole tree new bindings and then lets that
// playable preprocess, which needs the tree bound first.
void Animator::CreatePlayableMemory()
{
    SetupPlayableConstant();
    // Without bindings the playables have nothing to bind against.
    if (m_BindingsDataSet.m_GenericBindingConstant != nullptr)
        for (const BoundPlayable& entry : m_BoundPlayables)
            if (AnimationPlayable* playable = entry.GetAnimationPlayable())
            {
                UpdateInternalStateRecursive(*playable, m_EvaluationConstant, BindingsUpdate::kReallocate);
                playable->PreProcessAnimation(m_EvaluationConstant, nullptr);
            }
    // Worked out afresh from the cached controller playables, whether or not there are bindings;
    // one with behaviours is enough.
    m_HasStateMachineBehaviours = false;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        if (playable != nullptr && !playable->GetStateMachineBehaviours().empty())
            m_HasStateMachineBehaviours = true;
}

// Drops the clip list, the bindings data set, the controller playable's bindings and the clip
// links. The constant is stale while the playables deallocate, which does no harm because
// kDeallocate never hands it to them.
void Animator::ClearBindings()
{
    m_AnimationClips.clear();
    m_BindingsDataSet.Reset();
    if (m_ControllerPlayable != nullptr)
        UpdateInternalStateRecursive(*m_ControllerPlayable, m_EvaluationConstant, BindingsUpdate::kDeallocate);
    m_ClipUsers.Clear();
    // The constant pointed into what was just released.
    SetupPlayableConstant();
}

// The order matters: the override clips go into the playables first, so that CreateBindings
// gathers the new clips, and playables allocate last, against the new constant.
void Animator::UpdateOverrideControllerBindings()
{
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        if (playable != nullptr)
            playable->OverrideClipPlayables();
    ClearBindings();
    CreateBindings();
    // When creation failed there is nothing to allocate against, so no bindings are given to the
    // playables.
    if (m_BindingsDataSet.m_GenericBindingConstant == nullptr)
        return;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        if (playable != nullptr)
        {
            UpdateInternalStateRecursive(*playable, m_EvaluationConstant, BindingsUpdate::kAllocate);
            playable->PreProcessAnimation(m_EvaluationConstant, nullptr);
        }
}

// Writes the stored defaults back to the bound objects: floats, object references, integers, then
// the human pose and the transforms. It does nothing without an avatar binding constant, even for
// an avatar that is not human.
void Animator::WriteDefaultValuesNoDirty()
{
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    const AvatarBindingConstant* avatarBinding = m_AvatarDataSet.m_AvatarBindingConstant;
    if (generic == nullptr || avatarBinding == nullptr || generic->controllerBindingConstant == nullptr ||
        generic->controllerBindingConstant->m_DynamicValuesDefault == nullptr)
        return;
    const jorvel::ValueArray& defaults = *generic->controllerBindingConstant->m_DynamicValuesDefault;
    VorlaEngine::Animation::SetGenericFloatPropertyValues(*generic, defaults);
    VorlaEngine::Animation::SetGenericPPtrPropertyValues(*generic, defaults);
    VorlaEngine::Animation::SetGenericIntPropertyValues(*generic, defaults);
    const uint64_t changeMask = m_UpdateMode == kUpdateAnimatePhysics ? kAnimatePhysicsChangeMask : 0;
    if (IsHuman() && avatarBinding->skeletonPose != nullptr)
        VorlaEngine::Animation::SetHumanTransformPropertyValues(*avatarBinding, *avatarBinding->skeletonPose, 1, changeMask);
    // With root motion applied the animator's own transform is left out, or writing the defaults
    // would undo the movement gathered so far.
    const Transform* excluded = m_ApplyRootMotion ? GetGameObject().QueryComponent<Transform>() : nullptr;
    VorlaEngine::Animation::SetGenericTransformPropertyValues(*generic, defaults, excluded, changeMask);
}

// ---------------------------------------------------------------------------
// Releasing the bindings

void Animator::DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* bindings, jorvel::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Must come first: the callbacks were registered with the address of these bindings, and
    // taking them off walks the curve arrays.
    VorlaEngine::Animation::UnregisterGenericBindingObjects(*bindings);
    VorlaEngine::Animation::DestroyControllerBindingConstant(bindings->controllerBindingConstant, allocator);
    bindings->~AnimatorGenericBindingConstant();
    // Frees the curves and the scale flags too, as they lie in the same block as the header. The
    // allocator must be the one that made them.
    allocator.Deallocate(bindings);
}

// Unlike the generic bindings, the arrays here are separate allocations and are freed one by one,
// after the callbacks are off and before the struct that points to them.
void Animator::DestroyAvatarBindingConstant(AvatarBindingConstant* binding, jorvel::memory::Allocator& allocator)
{
    if (binding == nullptr)
        return;
    VorlaEngine::Animation::UnregisterAvatarBindingObjects(*binding);
    if (binding->skeletonBindings != nullptr)
        allocator.Deallocate(binding->skeletonBindings);
    if (binding->exposedTransforms != nullptr)
        allocator.Deallocate(binding->exposedTransforms);
    jorvel::skeleton::DestroySkeletonPose(binding->skeletonPose, allocator);
    allocator.Deallocate(binding);
}
