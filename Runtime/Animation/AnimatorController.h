#pragma once
// A controller asset built in memory: it refers to a controller constant made
// by the Jorvel create functions (its maker keeps it alive while the
// controller uses it), holds the clips its blend trees index and the
// state-machine behaviours of its states. Main thread.

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

class AnimatorController : public RuntimeAnimatorController
{
    VORLA_DECLARE_OBJECT(AnimatorController, RuntimeAnimatorController)
public:
    // Null makes the controller invalid.
    void SetControllerConstant(const jorvel::animation::ControllerConstant* constant) { m_Constant = constant; }
    // The clip of each index of the blend trees; the clip table follows.
    void SetAnimationClips(const dynamic_array<AnimationClip*>& clips);
    void SetBehaviours(const dynamic_array<PPtr<MonoBehaviour>>& behaviours,
                       const StateMachineBehaviourVectorDescription& description);
    // Not owned: the maker keeps the bindings alive while the controller uses them.
    void SetAnimationSetBindings(VorlaEngine::Animation::AnimationSetBindings* bindings) { m_SetBindings = bindings; }
    void SetMultithreadable(bool multithreadable) { m_Multithreadable = multithreadable; }

    const jorvel::animation::ControllerConstant* GetAsset() override { return m_Constant; }
    const jorvel::animation::AnimationSet* GetAnimationSet() override { return m_AnimationSet; }
    VorlaEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override { return m_SetBindings; }
    const dynamic_array<AnimationClip*>& GetAnimationClips() const override { return m_Clips; }
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return m_Description; }
    bool IsMultithreadable() const override { return m_Multithreadable; }

private:
    void ReleaseAnimationSet();

    const jorvel::animation::ControllerConstant* m_Constant = nullptr;
    dynamic_array<AnimationClip*> m_Clips;
    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours;
    StateMachineBehaviourVectorDescription m_Description;
    VorlaEngine::Animation::AnimationSetBindings* m_SetBindings = nullptr;
    JorvelAllocator m_Allocator;
    // Made from the clips; null before they are set.
    jorvel::animation::AnimationSet* m_AnimationSet = nullptr;
    bool m_Multithreadable = true;
};

// Without a factory: stored data never makes one.
void RegisterClass_AnimatorController();
// Both controller classes, base first; the player's start-up calls it
// through its class-registration hook, tests call it themselves.
void RegisterAnimatorControllerClasses();
// A new controller with its instance ID; destroy it with DestroySingleObject.
AnimatorController* CreateAnimatorController(const char* name);
