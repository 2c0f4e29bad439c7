// A clip that moves only the animator's own position (no rotation or scale
// curve on the root) is written by the passes when root motion is off.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"

#include <gtest/gtest.h>

using namespace animatortests;
using namespace VorlaEngine::Animation;

namespace
{
class AnimatorRootPositionTest : public AnimatorTest
{
};

TEST_F(AnimatorRootPositionTest, APositionOnlyClipOnTheOwnTransformIsWritten)
{
    Animator& animator = NewAnimator("animated");
    Transform& own = *animator.GetGameObject().QueryComponent<Transform>();
    // This start position matches neither expected sample, so a pass that skipped the write would
    // fail the comparisons below.
    own.SetLocalPosition(Vector3f(0.0f, 0.0f, 5.0f));

    // (1, 2, 3) to (3, 6, 9) over one second.
    jorvel_test::ClipDesc desc;
    // Two frames at one frame per second span one second. The samples are stored frame by frame:
    // 1, 2, 3, then 3, 6, 9.
    desc.curves.denseFrames = 2;
    desc.curves.denseCurves = 3;
    desc.curves.denseRate = 1.0f;
    desc.curves.denseSamples = {1, 2, 3, 3, 6, 9};
    GenericBinding position;
    position.attribute = kBindTransformPosition;
    position.persistentTypeID = kTransformPersistentTypeID;
    // The single position binding takes all three dense curves, one each for x, y and z.
    desc.bindings = {position};
    jorvel_test::TestClip clip = jorvel_test::BuildClip(desc);

    const auto [output, playable] = PlayClip(animator, clip.get());
    // Preparing has to succeed before the evaluation constant can be read, so a failure stops the
    // test here.
    ASSERT_TRUE(animator.Prepare());
    EXPECT_TRUE(animator.GetEvaluationConstant().m_HasRootTransformValues);

    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    outputs.push_back(output);
    // Both times fall between the two frames, so interpolation is checked too: 0.25 gives (1.5, 3,
    // 4.5) and 0.75 gives (2.5, 5, 7.5).
    for (float time : {0.25f, 0.75f})
    {
        SCOPED_TRACE(time);
        playable->SetTime(time);
        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);
        // Read only after both passes, so the result is what the whole evaluation leaves on the
        // transform.
        const Vector3f p = own.GetLocalPosition();
        EXPECT_NEAR(1.0f + 2.0f * time, p.x, 1e-5f);
        EXPECT_NEAR(2.0f + 4.0f * time, p.y, 1e-5f);
        EXPECT_NEAR(3.0f + 6.0f * time, p.z, 1e-5f);
    }
}
} // namespace
