/*
 * Checks how a plain animation playable finds the animation playables below it and hands work on
 * to them: evaluation passes, event weights, the ApplyMotionX answer and the need for a rebuild.
 * Small graphs are wired from plain animation playables, probes with settable answers, and
 * playables of another type that the walk has to look through. Connecting raises a
 * connection-changed flag on the destination, so tests clear it after wiring and before asking
 * about rebuilds. The last tests follow a bindings request up to the root of a run of animation
 * playables, and the binding flags through allocation and release.
 */
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/Director/Core/PlayableTraverser.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"

namespace
{
// An animation playable whose answers the test sets and whose passes it counts.
class ProbePlayable : public AnimationPlayable
{
public:
    bool GetApplyMotionX() const override { return applyMotionX; }
    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                          AnimationPlayableEvaluationOutput& output) override
    {
        ++animationPasses;
        // Writing to the output lets a test see that the caller handed down its own output object.
        output.m_HumanIKPass = humanIKPass;
    }
    void PrepareAnimationEvents(float weight, AnimationClipEventInfoArray&) override { eventWeight = weight; }
    bool applyMotionX = false;
    bool humanIKPass = false;
    int animationPasses = 0;
    // The tests pass no negative weight, so -1 in a failure means that the call never arrived.
    float eventWeight = -1.0f;
};

// Stands for a player type other than kAnimationPlayerType; playables of this type are looked
// through, not returned, by the descendant walk.
constexpr DirectorPlayerType kOtherPlayerType = 1;

class AnimationPlayableTest : public DirectorTest
{
protected:
    PlayableGraph* graph = MakeGraph();

    ProbePlayable* Probe() { return graph->ConstructPlayable<ProbePlayable>(); }
    AnimationPlayable* Base(int inputs)
    {
        AnimationPlayable* playable = graph->ConstructPlayable<AnimationPlayable>();
        playable->SetInputCount(inputs);
        return playable;
    }
    // The output count matters because the output port a consumer is connected to decides which
    // input the walk follows next.
    Playable* Other(int inputs, int outputs)
    {
        Playable* playable = graph->ConstructPlayable<Playable>(kOtherPlayerType);
        playable->SetInputCount(inputs);
        playable->SetOutputCount(outputs);
        return playable;
    }
};
}

TEST_F(AnimationPlayableTest, DescendantIsFoundBehindNonAnimationPlayablesAtTheMatchingPort)
{
    // root.in0 <- a.out1; a.in1 <- b.out0; b.in0 <- wanted; a.in0 <- decoy.
    AnimationPlayable* root = Base(2);
    Playable* a = Other(2, 2);
    Playable* b = Other(1, 1);
    ProbePlayable* wanted = Probe();
    ProbePlayable* decoy = Probe();
    // The link leaves a by output 1, so the walk goes on at a's input 1 and through b to wanted. A
    // walk that took input 0 each time would end at decoy.
    ASSERT_TRUE(Playable::Connect(a, root, 1, 0));
    ASSERT_TRUE(Playable::Connect(b, a, 0, 1));
    ASSERT_TRUE(Playable::Connect(wanted, b, 0, 0));
    ASSERT_TRUE(Playable::Connect(decoy, a, 0, 0));

    EXPECT_EQ(wanted, root->GetNextCompatibleDescendant(0));
    // An empty input, and indices beyond the input count.
    EXPECT_EQ(nullptr, root->GetNextCompatibleDescendant(1));
    EXPECT_EQ(nullptr, root->GetNextCompatibleDescendant(2));
    EXPECT_EQ(nullptr, root->GetNextCompatibleDescendant(-1));

    // Through a's output 0 the walk reaches a's input 0; an output port with
    // no matching input ends it.
    AnimationPlayable* second = Base(1);
    Playable* c = Other(0, 1);
    ASSERT_TRUE(Playable::Connect(c, second, 0, 0));
    EXPECT_EQ(nullptr, second->GetNextCompatibleDescendant(0));

    // The passes reach the animation playable behind the chain and leave the
    // output to it.
    wanted->humanIKPass = true;
    AnimationPlayableEvaluationConstant constant;
    AnimationPlayableEvaluationInput input;
    AnimationPlayableEvaluationOutput output;
    // root is no probe, so the base class handles the pass. The three records can stay as
    // constructed because the probe reads neither the constant nor the input.
    root->ProcessAnimation(constant, input, output);
    EXPECT_EQ(1, wanted->animationPasses);
    EXPECT_EQ(0, decoy->animationPasses);
    EXPECT_TRUE(output.m_HumanIKPass);
}

TEST_F(AnimationPlayableTest, EventWeightIsScaledByEachInputsWeight)
{
    AnimationPlayable* root = Base(3);
    ProbePlayable* direct = Probe();
    ProbePlayable* behind = Probe();
    Playable* between = Other(1, 1);
    ASSERT_TRUE(Playable::Connect(direct, root, 0, 0));
    ASSERT_TRUE(Playable::Connect(between, root, 0, 1));
    ASSERT_TRUE(Playable::Connect(behind, between, 0, 0));
    root->SetInputWeight(0, 0.5f);
    root->SetInputWeight(1, 0.25f);
    // This weight belongs to a playable of another type and must not enter the product: multiplied
    // in, it would turn 0.8 x 0.25 = 0.2 into 0.
    between->SetInputWeight(0, 0.0f);
    // The record is the clip playable's; an empty list is all the walk needs.
    alignas(AnimationClipEventInfoArray) unsigned char storage[sizeof(AnimationClipEventInfoArray)];
    // The raw bytes need the alignas above, because placement new requires memory aligned for the
    // type.
    AnimationClipEventInfoArray* events = new (storage) AnimationClipEventInfoArray(kMemTempAlloc);
    root->PrepareAnimationEvents(0.8f, *events);
    // 0.8 from the caller times the weight 0.5 of input 0.
    EXPECT_FLOAT_EQ(0.4f, direct->eventWeight);
    // Only the animation playable's own input weights count.
    EXPECT_FLOAT_EQ(0.2f, behind->eventWeight);
}

TEST_F(AnimationPlayableTest, ApplyMotionXAndRebuildNeedComeFromCompatibleDescendantsOnly)
{
    AnimationPlayable* lone = Base(0);
    EXPECT_FALSE(lone->GetApplyMotionX());
    EXPECT_FALSE(lone->ComputeNeedsBindingRebuilded());
    // With no inputs, the playable's own flag is all that can decide the answer.
    lone->SetConnectionChanged(true);
    EXPECT_TRUE(lone->ComputeNeedsBindingRebuilded());

    // Inputs that lead to no animation playable count for nothing.
    AnimationPlayable* behindOthers = Base(2);
    ASSERT_TRUE(Playable::Connect(Other(0, 1), behindOthers, 0, 0));
    // Connect has just raised the flag; it is cleared so that only the descendants could still
    // cause a true.
    behindOthers->SetConnectionChanged(false);
    EXPECT_FALSE(behindOthers->GetApplyMotionX());
    EXPECT_FALSE(behindOthers->ComputeNeedsBindingRebuilded());

    ProbePlayable* first = Probe();
    ProbePlayable* second = Probe();
    ASSERT_TRUE(Playable::Connect(first, behindOthers, 0, 1));
    behindOthers->SetConnectionChanged(false);
    // The probe on input 1 is found but answers false, so finding a descendant is not enough.
    EXPECT_FALSE(behindOthers->GetApplyMotionX());
    second->applyMotionX = true;
    behindOthers->SetInputCount(3);
    ASSERT_TRUE(Playable::Connect(second, behindOthers, 0, 2));
    EXPECT_TRUE(behindOthers->GetApplyMotionX());

    behindOthers->SetConnectionChanged(false);
    // Both probes have just been connected as sources, so this also shows that a connection raises
    // the flag on the destination and not on the source.
    EXPECT_FALSE(behindOthers->ComputeNeedsBindingRebuilded());
    second->SetConnectionChanged(true);
    EXPECT_TRUE(behindOthers->ComputeNeedsBindingRebuilded());
}

TEST_F(AnimationPlayableTest, OnlyConnectionsMadeThroughSetInputConnectionAskForARebuild)
{
    AnimationPlayable* destination = Base(2);
    ProbePlayable* source = Probe();
    destination->SetConnectionChanged(false);
    // Connects for real, as the next line shows, but leaves the flag of both ends alone, so no
    // rebuild follows from it.
    ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(source, destination, 0, 0));
    EXPECT_EQ(source, destination->GetNextCompatibleDescendant(0));
    EXPECT_FALSE(destination->GetConnectionChanged());
    EXPECT_FALSE(source->GetConnectionChanged());
    AnimationPlayable::DisconnectNoTopologyChange(destination, 0);
    EXPECT_EQ(nullptr, destination->GetNextCompatibleDescendant(0));
    EXPECT_FALSE(destination->GetConnectionChanged());

    // A change made before such an edit still asks for its rebuild.
    destination->SetConnectionChanged(true);
    // The call must neither raise nor clear the flag. Clearing it here would lose the rebuild that
    // the earlier change needs.
    ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(source, destination, 0, 1));
    EXPECT_TRUE(destination->GetConnectionChanged());

    destination->SetConnectionChanged(false);
    ProbePlayable* other = Probe();
    ASSERT_TRUE(Playable::Connect(other, destination, 0, 0));
    EXPECT_TRUE(destination->GetConnectionChanged());
    // A refused connection still counts as a change.
    destination->SetConnectionChanged(false);
    EXPECT_FALSE(destination->SetInputConnection(other, 5, 0));
    // Raising the flag for a failed attempt can cost a needless rebuild, but no change is missed.
    EXPECT_TRUE(destination->GetConnectionChanged());
}

TEST_F(AnimationPlayableTest, RebuildRequestMarksTheRootOfTheAnimationRun)
{
    // top (other) <- root <- middle <- leaf
    Playable* top = Other(1, 1);
    AnimationPlayable* root = Base(1);
    AnimationPlayable* middle = Base(1);
    ProbePlayable* leaf = Probe();
    ASSERT_TRUE(Playable::Connect(root, top, 0, 0));
    ASSERT_TRUE(Playable::Connect(middle, root, 0, 0));
    ASSERT_TRUE(Playable::Connect(leaf, middle, 0, 0));
    // The climb from leaf goes through middle and ends at root, because root's consumer is of
    // another type.
    EXPECT_EQ(root, PlayableTraverser::RootByType(leaf, kAnimationPlayerType));
    EXPECT_EQ(top, PlayableTraverser::RootByType(top, kOtherPlayerType));
    // The playable asked about must itself be of the wanted type, otherwise there is no root.
    EXPECT_EQ(nullptr, PlayableTraverser::RootByType(top, kAnimationPlayerType));

    leaf->RequestAllocateBindings();
    EXPECT_TRUE(leaf->GetBindingsRequested());
    // The request is noted on the leaf itself, while the subtree mark goes straight to the root
    // and skips middle.
    EXPECT_TRUE(root->GetSubtreeBindingsDirty());
    EXPECT_FALSE(middle->GetSubtreeBindingsDirty());
    EXPECT_FALSE(leaf->GetSubtreeBindingsDirty());

    // The root asking for itself marks no subtree.
    root->SetSubtreeBindingsDirty(false);
    root->RequestAllocateBindings();
    EXPECT_FALSE(root->GetSubtreeBindingsDirty());

    // A playable that feeds two consumers has no root.
    AnimationPlayable* shared = Base(0);
    shared->SetOutputCount(2);
    AnimationPlayable* left = Base(1);
    AnimationPlayable* right = Base(1);
    ASSERT_TRUE(Playable::Connect(shared, left, 0, 0));
    ASSERT_TRUE(Playable::Connect(shared, right, 1, 0));
    EXPECT_EQ(nullptr, PlayableTraverser::RootByType(shared, kAnimationPlayerType));
    // Without a single root no consumer is marked, although both left and right would be possible
    // starting points.
    shared->RequestAllocateBindings();
    EXPECT_FALSE(left->GetSubtreeBindingsDirty());
    EXPECT_FALSE(right->GetSubtreeBindingsDirty());
}

TEST_F(AnimationPlayableTest, BindingsFollowAllocationReleaseAndDestruction)
{
    ProbePlayable* playable = Probe();
    playable->RequestAllocateBindings();
    AnimationPlayableEvaluationConstant constant;
    // Allocating answers the pending request: the allocated flag goes up and the requested flag
    // goes down.
    playable->AnimationPlayableAllocate(constant);
    EXPECT_TRUE(playable->GetBindingsAllocated());
    EXPECT_FALSE(playable->GetBindingsRequested());
    playable->DeallocateBindings();
    EXPECT_FALSE(playable->GetBindingsAllocated());
    // Bindings can also be allocated without a request.
    playable->AllocateBindings(constant);
    // Releasing the resources takes the bindings along, so no separate DeallocateBindings call is
    // needed before it.
    playable->DeallocateResources();
    EXPECT_FALSE(playable->GetBindingsAllocated());
}
