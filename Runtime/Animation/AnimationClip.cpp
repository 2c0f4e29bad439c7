/*
 * Holds a clip's runtime data and sorted events, and gets the animation asset classes registered
 * at player start-up. A static object installs a start-up hook that runs whichever hook was there
 * before and then registers the classes. Type IDs that are already known are skipped for clips and
 * avatars, so an earlier registration does no harm there.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationAssetObjects.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"

#include <algorithm>

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

AnimationClip::~AnimationClip()
{
}

void AnimationClip::SetRuntimeAsset(const jorvel::animation::ClipMuscleConstant* constant)
{
    m_MuscleClip = constant;
    m_MuscleClipValid = constant != nullptr;
}

float AnimationClip::GetLength() const
{
    const jorvel::animation::ClipMuscleConstant* constant = GetRuntimeAsset();
    // Times are relative to the start: a start of 0.5 and a stop of 2.0 give 1.5.
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

bool AnimationClip::IsLooping() const
{
    const jorvel::animation::ClipMuscleConstant* constant = GetRuntimeAsset();
    return constant != nullptr && constant->m_LoopTime != 0;
}

void AnimationClip::SetEvents(const AnimationEvent* events, size_t count)
{
    m_Events.assign(events, events + count);
    // FireAnimationEvents leaves its loops at the first event outside the window, so unsorted
    // events would be missed.
    std::stable_sort(m_Events.begin(), m_Events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.eventTime < b.eventTime; });
}

const jorvel::animation::ClipMuscleConstant* jorvel::animation::GetClipMuscleConstant(const AnimationClip* clip)
{
    return clip != nullptr ? clip->GetRuntimeAsset() : nullptr;
}

void RegisterClass_AnimationClip()
{
    animationassets::RegisterInMemoryClass<AnimationClip>(74);
}

namespace
{
// Tests may have registered some of the classes already.
template<void (*Register)()>
void RegisterUnlessKnown(int32_t persistentTypeID)
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID) == nullptr)
        Register();
}
} // namespace

void RegisterAnimationAssetClasses()
{
    RegisterUnlessKnown<&RegisterClass_AnimationClip>(74);
    RegisterUnlessKnown<&RegisterClass_Avatar>(90);
    RegisterAnimatorControllerClasses();
}

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterAnimationClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterAnimationAssetClasses();
}

void InstallAnimationAssetClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // Without this test a second install would save the function as its own predecessor, and it
    // would call itself without end.
    if (startup.registerMoreClasses != &RegisterAnimationClassesAtStartup)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterAnimationClassesAtStartup;
    SetPlayerStartupHooks(startup);
}

RegisterRuntimeInitializeAndCleanup s_AssetClassesRegistration(&InstallAnimationAssetClasses, nullptr, 0);
} // namespace
