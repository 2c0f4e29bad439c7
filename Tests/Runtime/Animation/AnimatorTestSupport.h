#pragma once
// Animators on game objects for the animator's tests: the animator, the
// renderers it watches and the controller assets registered with the
// animation assets before the object model starts, a director of the test's
// own, and game objects destroyed at the end of each test.

#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Support/AnimationAssets.h"

#include <vector>

class AnimationClip;
class AnimationClipPlayable;
class AnimationPlayableOutput;

namespace animatortests
{
// Registers the animator's classes (a test environment already did), then
// starts the object model; once.
void EnsureAnimatorClasses();

// Resets the animator's avatar set to a generic avatar of its own with no
// skeleton, its output sized for the values, with or without root motion.
void SetGenericAvatar(Animator::AvatarDataSet& set, const jorvel::ValueArrayConstant* values, bool rootMotion);

class AnimatorTest : public DirectorTest
{
protected:
    AnimatorTest();
    ~AnimatorTest() override;

    // A game object with a transform, under the parent when one is given.
    GameObject& NewGameObject(const char* name, bool active = true, GameObject* parent = nullptr);
    // A game object with a transform and an animator, added as the engine adds components.
    Animator& NewAnimator(const char* name = "animated", bool active = true);
    // A graph of its own playing the clip into the animator.
    struct ClipOutput
    {
        AnimationPlayableOutput* output;
        AnimationClipPlayable* playable;
    };
    ClipOutput PlayClip(Animator& animator, AnimationClip* clip);
    template<class T>
    T& Add(GameObject& go)
    {
        return *static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }

private:
    // By instance ID: a test may destroy one itself.
    std::vector<int32_t> m_Objects;
};
} // namespace animatortests
