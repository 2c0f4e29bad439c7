/*
 * Checks how an animation output ties a source playable to a target animator: which two director
 * stages it asks for, when it enters and leaves the animator's bound list, and what reaches the
 * animator when the graph's topology changes. The fixture supplies two animators and a graph with
 * one output. Tests move source, port and target in turn, then read the result from the bound
 * lists or from the counters of a recording playable. Whether the world plays is state outside the
 * output, so the fixture puts it back when a test ends.
 */
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"

using namespace animatortests;

namespace
{
// Counts what a bound animator asks of the branch it plays.
class RecordingAnimationPlayable : public AnimationPlayable
{
public:
    bool ComputeNeedsBindingRebuilded() override
    {
        // The answer stays false, so the question is counted without this branch asking for a
        // rebuild.
        ++rebuildQuestions;
        return false;
    }
    // Leaves the array as it is, so the animator finds no controller playable in this branch and
    // the counter is the sole effect.
    void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>&) override { ++collects; }
    int rebuildQuestions = 0;
    int collects = 0;
};

class AnimationPlayableOutputTest : public AnimatorTest
{
protected:
    // The stages test switches the world to not playing; setting it back here holds even if a test
    // stops half way.
    ~AnimationPlayableOutputTest() override { SetIsWorldPlaying(true); }

    // Returns the stages in the order the output lists them, after checking that the FK pass comes
    // before the IK pass. The callbacks are looked at only when there are two entries, since
    // stages[1] of a shorter array would be out of range.
    std::vector<DirectorStage> Stages(const AnimationPlayableOutput& output)
    {
        dynamic_array<StageDescription> stages(kMemTempAlloc);
        output.GetStages(stages);
        EXPECT_EQ(2u, stages.size());
        std::vector<DirectorStage> result;
        for (const StageDescription& stage : stages)
            result.push_back(stage.stage);
        if (stages.size() == 2)
        {
            EXPECT_EQ(&Animator::BatchedFKPass, stages[0].callback);
            EXPECT_EQ(&Animator::BatchedIKPass, stages[1].callback);
        }
        return result;
    }
    // Whether the output is in the animator's bound list.
    static bool IsBound(const Animator& animator, AnimationPlayableOutput* output)
    {
        for (const BoundPlayable& entry : animator.GetBoundPlayables())
            if (entry.GetPlayableOutput() == output)
                return true;
        return false;
    }

    Animator& a = NewAnimator("A");
    Animator& b = NewAnimator("B");
    PlayableGraph* graph = MakeGraph();
    // Initialised from graph, so it has to stay declared after it: members are initialised in
    // declaration order.
    AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("anim");
};
} // namespace

TEST_F(AnimationPlayableOutputTest, StagesFollowTheUpdateModeWhileTheWorldPlays)
{
    using S = DirectorStage;
    struct Case
    {
        int32_t mode;
        bool playing;
        S fk;
        S ik;
    };
    // The mode matters only while the world plays: mode 1 moves both passes to the fixed-update
    // stages, while 0 and 2 share the animation stages. Outside play the three modes give the same
    // pair.
    const Case cases[] = {
        {0, true, S::AnimationBegin, S::AnimationEnd},       {2, true, S::AnimationBegin, S::AnimationEnd},
        {1, true, S::FixedUpdate, S::FixedUpdatePostPhysics}, {0, false, S::Update, S::LateUpdate},
        {1, false, S::Update, S::LateUpdate},                 {2, false, S::Update, S::LateUpdate},
    };
    output->SetTargetAnimator(&a);
    for (const Case& c : cases)
    {
        // Mode and play state change after the target was set, so stages remembered from that
        // moment would fail here.
        a.SetUpdateMode(c.mode);
        SetIsWorldPlaying(c.playing);
        EXPECT_EQ((std::vector<S>{c.fk, c.ik}), Stages(*output)) << "mode " << c.mode << " playing " << c.playing;
    }
    // Without a target the mode counts as 0.
    output->SetTargetAnimator(nullptr);
    // If the output still looked at a, mode 1 would give the fixed-update pair instead.
    a.SetUpdateMode(1);
    SetIsWorldPlaying(true);
    EXPECT_EQ((std::vector<S>{S::AnimationBegin, S::AnimationEnd}), Stages(*output));
    EXPECT_EQ(kAnimationPlayerType, output->GetPlayerType());
}

TEST_F(AnimationPlayableOutputTest, EveryChangeOfSourceOrTargetIsAnUnbindTheChangeAndABind)
{
    AnimationPlayable* source = graph->ConstructPlayable<AnimationPlayable>();
    // Neither side alone binds.
    output->SetTargetAnimator(&a);
    EXPECT_FALSE(IsBound(a, output));
    // The target goes away first, so that the next step tries a source without a target.
    output->SetTargetAnimator(nullptr);
    EXPECT_TRUE(output->SetSourcePlayable(source));
    EXPECT_FALSE(IsBound(a, output));

    output->SetTargetAnimator(&a);
    EXPECT_TRUE(IsBound(a, output));
    // A new port rebinds: the entry carries the port it was bound with.
    output->SetSourceInputPort(1);
    // A single entry shows that the rebind left none behind for the former port.
    ASSERT_EQ(1u, a.GetBoundPlayables().size());
    EXPECT_EQ(1, a.GetBoundPlayables()[0].sourcePort);
    output->SetTargetAnimator(&b);
    EXPECT_FALSE(IsBound(a, output));
    EXPECT_TRUE(IsBound(b, output));
    // A playable of another player type is refused; the old source stays bound.
    Playable* other = graph->ConstructPlayable<Playable>(1);
    EXPECT_FALSE(output->SetSourcePlayable(other));
    EXPECT_EQ(source, output->GetSourcePlayable());
    EXPECT_TRUE(IsBound(b, output));
    output->SetSourcePlayable(nullptr);
    EXPECT_FALSE(IsBound(b, output));
    EXPECT_FALSE(a.HasBoundPlayables());
}

TEST_F(AnimationPlayableOutputTest, DestroyedTargetUnbindsAndLeavesModeZeroStages)
{
    AnimationPlayable* source = graph->ConstructPlayable<AnimationPlayable>();
    output->SetSourcePlayable(source);
    output->SetTargetAnimator(&a);
    // Mode 1 makes the later stage check tell the two cases apart: reading a's mode would give the
    // fixed-update stages, having no target gives the animation stages.
    a.SetUpdateMode(1);
    // Another object's destruction changes nothing.
    output->OnPlayerDestroyed(&b);
    EXPECT_EQ(&a, output->GetTargetAnimator());
    output->OnPlayerDestroyed(&a);
    EXPECT_EQ(nullptr, output->GetTargetAnimator());
    EXPECT_FALSE(IsBound(a, output));
    EXPECT_EQ((std::vector<DirectorStage>{DirectorStage::AnimationBegin, DirectorStage::AnimationEnd}), Stages(*output));
    // It keeps working without a target.
    output->OnConnectionHashChange();
    output->SetSourcePlayable(nullptr);
    EXPECT_FALSE(a.HasBoundPlayables());
}

TEST_F(AnimationPlayableOutputTest, TopologyChangesReachTheTargetWithSourceAndPort)
{
    RecordingAnimationPlayable* source = graph->ConstructPlayable<RecordingAnimationPlayable>();
    output->SetSourcePlayable(source);
    output->SetSourceInputPort(3);
    output->OnConnectionHashChange();
    // Source and port are set but no animator is bound yet, so there is nobody to ask.
    EXPECT_EQ(0, source->rebuildQuestions);
    output->SetTargetAnimator(&b);
    // Binding collects once by itself; the later check counts from here.
    const int collectsAfterBind = source->collects;
    EXPECT_EQ(1, collectsAfterBind);
    output->OnConnectionHashChange();
    EXPECT_EQ(1, source->rebuildQuestions);
    EXPECT_EQ(collectsAfterBind + 1, source->collects);
}

TEST_F(AnimationPlayableOutputTest, GraphDestructionUnbindsTheOutputOnce)
{
    AnimationPlayable* source = graph->ConstructPlayable<AnimationPlayable>();
    output->SetSourcePlayable(source);
    output->SetTargetAnimator(&a);
    EXPECT_TRUE(a.HasBoundPlayables());
    // The animator outlives the graph, so an entry left in its list would refer to an output that
    // is gone. The fixture's output pointer must not be used after this.
    graph->Destroy();
    EXPECT_FALSE(a.HasBoundPlayables());
}
