#pragma once
// The animator controller asset as the controller playable and the animator
// see it: the controller constant with its parameters, the clips its states
// play, the state-machine behaviours of its states and the users that play
// it. In memory only: nothing stores or loads one. Derived classes decide
// where the data comes from. Main thread.

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Containers/dynamic_array.h"

class AnimationClip;
class MonoBehaviour;

namespace jorvel
{
namespace animation
{
struct AnimationSet;
struct ControllerConstant;
} // namespace animation
namespace memory { class Allocator; }
} // namespace jorvel

namespace VorlaEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
} // namespace VorlaEngine

class RuntimeAnimatorController : public NamedObject
{
    VORLA_DECLARE_OBJECT(RuntimeAnimatorController, NamedObject)
public:
    // Null when the controller is not valid.
    virtual const jorvel::animation::ControllerConstant* GetAsset() = 0;
    // The clip table: the clip of each index the blend trees name, as it
    // plays now (an override may replace some); may be null. Read from job
    // threads: made and changed on the main thread only.
    virtual const jorvel::animation::AnimationSet* GetAnimationSet() = 0;
    // The controller's own set bindings, which the animator binds its curves
    // through; null when it has none.
    virtual VorlaEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() = 0;
    // Every clip the controller uses; entries may be null.
    virtual const dynamic_array<AnimationClip*>& GetAnimationClips() const = 0;
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    // Whether the state machines may be evaluated on a job thread.
    virtual bool IsMultithreadable() const = 0;

    UserList& GetUserList() { return m_UserList; }

    // Releases a controller constant of one layer, state machine, state and
    // blend tree, every part through the given allocator; null does nothing.
    static void DestroyCustomController(jorvel::animation::ControllerConstant* constant, jorvel::memory::Allocator& allocator);

private:
    UserList m_UserList;
};

void RegisterClass_RuntimeAnimatorController();
