/*
 * Builds animator controllers in memory and registers their types with the engine. The controller
 * owns the animation set it makes from its clips, replacing it when new clips come and destroying
 * it with itself, while the controller constant and the set bindings are borrowed. At start-up a
 * static registration puts a hook in front of the player's class registration, which first runs
 * the hook it found there and then registers both controller classes.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/jorvel/AnimationSet.h"

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Clips(label)
    , m_Behaviours(label)
    , m_Allocator(kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    ReleaseAnimationSet();
}

void AnimatorController::SetAnimationClips(const dynamic_array<AnimationClip*>& clips)
{
    m_Clips = clips;
    // The old set has one entry per old clip, so it cannot be reused for the new list.
    ReleaseAnimationSet();
    // Made here, on the main thread: controller playables read it from job threads.
    m_AnimationSet = jorvel::animation::CreateAnimationSet(static_cast<uint32_t>(m_Clips.size()), m_Allocator);
    // If the set could not be made, the loop body never runs: the clips stay stored and
    // GetAnimationSet returns null.
    for (size_t i = 0; m_AnimationSet != nullptr && i < m_Clips.size(); ++i)
        m_AnimationSet->m_ClipConstant[i].m_Clip = m_Clips[i];
}

void AnimatorController::SetBehaviours(const dynamic_array<PPtr<MonoBehaviour>>& behaviours,
                                       const StateMachineBehaviourVectorDescription& description)
{
    m_Behaviours = behaviours;
    m_Description = description;
}

void AnimatorController::ReleaseAnimationSet()
{
    jorvel::animation::DestroyAnimationSet(m_AnimationSet, m_Allocator);
    // Cleared so that the destructor or the next SetAnimationClips does not destroy the same set
    // twice.
    m_AnimationSet = nullptr;
}

// In memory only: registered for type tests and instance IDs, but without a
// factory, so stored data that names the class produces nothing.
void RegisterClass_AnimatorController()
{
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<RuntimeAnimatorController>();
    desc.init.className = AnimatorController::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = 91;
    desc.init.size = static_cast<int32_t>(sizeof(AnimatorController));
    desc.type = &TypeContainer<AnimatorController>::rtti;
    GlobalRegisterType(desc);
}

void RegisterAnimatorControllerClasses()
{
    // Start-up and tests may both ask.
    if (TypeManager::Get().FindTypeByPersistentTypeID(91) != nullptr)
        return;
    // The base goes first, as the derived description refers to its type.
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
}

AnimatorController* CreateAnimatorController(const char* name)
{
    void* memory = malloc_internal(sizeof(AnimatorController), 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    AnimatorController* controller = new (memory) AnimatorController(kMemAnimation, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(controller);
    controller->SetName(name);
    return controller;
}

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterAnimatorControllerClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterAnimatorControllerClasses();
}

void InstallAnimatorControllerClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // Guards against a second install: the hook would otherwise store itself as its predecessor
    // and call itself without end.
    if (startup.registerMoreClasses != &RegisterAnimatorControllerClassesAtStartup)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterAnimatorControllerClassesAtStartup;
    SetPlayerStartupHooks(startup);
}

RegisterRuntimeInitializeAndCleanup s_ControllerClassesRegistration(&InstallAnimatorControllerClasses, nullptr, 0);
} // namespace
