/*
 * Implements the animation service that other subsystems reach through IAnimation and ties its
 * lifetime to the module manager. RegisterModule_Animation enters the two module callbacks;
 * start-up then makes the single service, publishes it and hooks script cache creation, and
 * clean-up takes these steps back. The service object has no fields: its methods pass the work on
 * to the animator, the binding cache or the property evaluator.
 */
#include "Runtime/Animation/JorvelAnimation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

namespace
{
JorvelAnimation* gJorvelAnimation = nullptr;

// The module's class of that name, without filling (and logging about) the
// whole class table when it is not filled yet.
ScriptingClassPtr AnimationModuleClass(ScriptingClassPtr AnimationScriptingClasses::*entry, const char* name)
{
    const AnimationScriptingClasses* classes = PeekAnimationScriptingClasses();
    if (classes != nullptr && classes->*entry != nullptr)
        return classes->*entry;
    return OptionalType("VorlaEngine.AnimationModule.dll", "VorlaEngine", name);
}

// Marks each new script class's cache for the animator: behaviours of its
// state machines, and those shared between animators.
void SetupMonoScriptCacheForAnimation()
{
    // The callback takes no arguments, so the class to mark comes from the cache under
    // construction; without one there is nothing to flag.
    MonoScriptCache* cache = GetScriptCacheBeingCreated();
    if (cache == nullptr || cache->klass == nullptr)
        return;
    ScriptingClassPtr behaviour = AnimationModuleClass(&AnimationScriptingClasses::stateMachineBehaviour, "StateMachineBehaviour");
    ScriptingClassPtr shared =
        AnimationModuleClass(&AnimationScriptingClasses::sharedBetweenAnimatorsAttribute, "SharedBetweenAnimatorsAttribute");
    // A class that could not be found leaves its flag at 0, and the null test keeps it out of the
    // scripting call.
    cache->isStateMachineBehaviour = behaviour != nullptr && scripting_class_is_subclass_of(cache->klass, behaviour) ? 1 : 0;
    cache->isSharedBetweenAnimators = shared != nullptr && scripting_class_has_attribute(cache->klass, shared) ? 1 : 0;
}
} // namespace

bool SkeletonPathHashesToIndices(const jorvel::animation::AvatarConstant* constant, const Avatar* avatar,
                                 const uint32_t* pathHashes, size_t count, uint16_t* outIndices)
{
    // A missing constant or skeleton fails without a message; only an unknown hash logs. With a
    // skeleton, a count of 0 succeeds and writes nothing.
    const jorvel::skeleton::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t node = jorvel::skeleton::SkeletonFindNode(skeleton, pathHashes[i]);
        if (node == -1)
        {
            ErrorStringObject(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                                     "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                     avatar != nullptr ? avatar->GetName() : "NULL")
                                  .c_str(),
                              avatar != nullptr ? avatar->GetInstanceID() : 0);
            // Entries before this one are already written: if the second of three hashes is
            // unknown, outIndices[0] is set and the other two keep their old contents.
            return false;
        }
        outIndices[i] = uint16_t(node);
    }
    return true;
}

bool JorvelAnimation::PathHashesToIndices(Vorla::Component& component, const uint32_t* pathHashes, size_t count,
                                          uint16_t* outIndices)
{
    Animator* animator = dynamic_pptr_cast<Animator>(&component);
    // Only an optimized hierarchy keeps its bones in the avatar alone.
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    return SkeletonPathHashesToIndices(animator->GetAvatarConstant(), animator->GetAvatar(), pathHashes, count, outIndices);
}

void JorvelAnimation::RegisterIAnimationBinding(const Vorla::Type* type, int number, IAnimationBinding* binding)
{
    // The cache exists only between its own start-up and clean-up. A registration outside that
    // time is dropped without a message, so subsystems have to register after the cache is made.
    if (VorlaEngine::Animation::GenericAnimationBindingCache* cache = VorlaEngine::Animation::GetGenericAnimationBindingCachePtr())
        cache->RegisterIAnimationBinding(type, number, binding);
}

const JobFence& JorvelAnimation::GetReadWriteGlobalSpaceSkeletonPoseFence(Vorla::Component&)
{
    // The animator does not hand out its job fence yet: an empty fence waits
    // for nothing, which is right while no pass runs the pose on a job.
    static JobFence none;
    return none;
}

IAnimatedPropertyEvaluator* JorvelAnimation::BuildAnimatedProperties(AnimationClip* clip, ScriptingObjectPtr object)
{
    // The leading :: picks the free function; without it the name would resolve to this method and
    // recurse without end.
    return ::BuildAnimatedProperties(clip, object);
}

void JorvelAnimation::DeleteAnimatedProperties(IAnimatedPropertyEvaluator*& evaluator)
{
    if (evaluator == nullptr)
        return;
    // The static_cast checks nothing, so the evaluator must really be an
    // AnimatedPropertyEvaluator.
    AnimatedPropertyEvaluator* made = static_cast<AnimatedPropertyEvaluator*>(evaluator);
    VORLA_DELETE(made, kMemAnimation);
    // The parameter is a reference, so the caller's own pointer is cleared and a repeated call
    // returns at the null test.
    evaluator = nullptr;
}

void InitializeModule_Animation()
{
    if (gJorvelAnimation != nullptr)
        return;
    gJorvelAnimation = VORLA_NEW(JorvelAnimation, kMemAnimation)();
    SetIAnimation(gJorvelAnimation);
    GlobalCallbacks::Get().scriptCacheCreated.RegisterOnce(&SetupMonoScriptCacheForAnimation);
}

void CleanupModule_Animation()
{
    GlobalCallbacks::Get().scriptCacheCreated.Unregister(&SetupMonoScriptCacheForAnimation);
    // Withdrawn only while it is still the published service, so a replacement set elsewhere
    // stays. This has to come before the delete, or IAnimation would point at freed memory.
    if (GetIAnimation() == gJorvelAnimation)
        SetIAnimation(nullptr);
    VORLA_DELETE(gJorvelAnimation, kMemAnimation);
}

void RegisterModule_Animation()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_Animation);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_Animation);
}
