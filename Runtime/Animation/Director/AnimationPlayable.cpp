/*
 * Gives animation playables their default behaviour: a call on a node is forwarded to the nearest
 * animation playable behind each input, so passes and queries travel down the tree until a class
 * overrides them. Playables of other types in between are skipped by following their ports. The
 * file also tracks when bindings must be rebuilt: connection edits set a flag on the node,
 * ComputeNeedsBindingRebuilded gathers those flags over the subtree, and RequestAllocateBindings
 * marks the root as well.
 */
#include "Runtime/Animation/Director/AnimationPlayable.h"

#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/Director/Core/PlayableTraverser.h"
#include "Runtime/jorvel/human/HumanPose.h"

// The type passed here is what GetNextCompatibleDescendant tests before its static_cast, so only
// classes derived from this one may carry it.
AnimationPlayable::AnimationPlayable()
    : Playable(kAnimationPlayerType)
    , m_Allocator(kMemAnimation)
    , m_ConnectionChanged(false)
    , m_NeedsPreProcess(false)
    , m_BindingsRequested(false)
    , m_SubtreeBindingsDirty(false)
    , m_BindingsAllocated(false)
{
}

AnimationPlayable::~AnimationPlayable() = default;

void AnimationPlayable::DeallocateResources()
{
    // Bindings go before the base resources. The call is virtual, so a derived class such as the
    // mixer frees its own storage here too.
    DeallocateBindings();
    Playable::DeallocateResources();
}

bool AnimationPlayable::SetInputConnection(Playable* playable, int inputPort, int otherPort)
{
    const bool result = Playable::SetInputConnection(playable, inputPort, otherPort);
    // Set whatever the result, so a refused connection also asks for a rebuild.
    m_ConnectionChanged = true;
    return result;
}

bool AnimationPlayable::ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int sourcePort, int destinationPort)
{
    // Each flag gets back the value it had, so that a change made before
    // this edit still asks for its rebuild.
    const bool sourceChanged = source != nullptr && source->m_ConnectionChanged;
    const bool destinationChanged = destination != nullptr && destination->m_ConnectionChanged;
    const bool connected = Playable::Connect(source, destination, sourcePort, destinationPort);
    if (source != nullptr)
        source->m_ConnectionChanged = sourceChanged;
    if (destination != nullptr)
        destination->m_ConnectionChanged = destinationChanged;
    return connected;
}

void AnimationPlayable::DisconnectNoTopologyChange(AnimationPlayable* playable, int port)
{
    if (playable == nullptr)
        return;
    // Only this node's flag is kept. A change that was already pending stays pending after the
    // disconnect.
    const bool changed = playable->m_ConnectionChanged;
    Playable::Disconnect(playable, port);
    playable->m_ConnectionChanged = changed;
}

AnimationPlayable* AnimationPlayable::GetNextCompatibleDescendant(int index) const
{
    const Playable* node = this;
    // Each step moves one edge down a tree, so the walk ends.
    while (index >= 0 && index < node->GetInputCount())
    {
        const PortConnection& input = node->GetInput(index);
        if (input.playable == nullptr)
            return nullptr;
        if (input.playable->GetPlayerType() == kAnimationPlayerType)
            return static_cast<AnimationPlayable*>(input.playable);
        // The port an edge arrives at picks the input to follow next. If input 0 leads to port 2
        // of a playable of another type, the walk goes on at input 2 of that playable.
        index = input.port;
        node = input.playable;
    }
    return nullptr;
}

void AnimationPlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                          AnimationPlayableEvaluationOutput& output)
{
    // The children share one output and no weight is applied here, so a class that combines
    // several inputs has to override this, as the mixer does.
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { child.ProcessRootMotion(constant, input, output); });
}

void AnimationPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                         AnimationPlayableEvaluationOutput& output)
{
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { child.ProcessAnimation(constant, input, output); });
}

void AnimationPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, jorvel::animation::AnimationNodeState* state)
{
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { child.PreProcessAnimation(constant, state); });
}

void AnimationPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { child.GetAnimationClips(clips); });
}

void AnimationPlayable::CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { child.CollectAnimatorControllerPlayables(playables); });
}

void AnimationPlayable::CollectAnimationClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { child.CollectAnimationClipPlayables(playables); });
}

void AnimationPlayable::AddObjectUser(UserList& user)
{
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { child.AddObjectUser(user); });
}

void AnimationPlayable::PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events)
{
    // Weights multiply along the path: a weight of 0.5 passed to a node whose input has weight 0.5
    // reaches the child as 0.25.
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int i) { child.PrepareAnimationEvents(weight * GetInputWeight(i), events); });
}

bool AnimationPlayable::ComputeNeedsBindingRebuilded()
{
    // Every descendant is asked, even once the answer is known.
    bool needs = m_ConnectionChanged;
    // The child call stands left of the || so that it is never short-circuited. The flags are only
    // read here, not reset.
    ForEachCompatibleDescendant([&](AnimationPlayable& child, int) { needs = child.ComputeNeedsBindingRebuilded() || needs; });
    return needs;
}

bool AnimationPlayable::GetApplyMotionX() const
{
    bool apply = false;
    // The child is asked first here too, so the visit does not stop at the first true.
    ForEachCompatibleDescendant([&](const AnimationPlayable& child, int) { apply = child.GetApplyMotionX() || apply; });
    return apply;
}

void AnimationPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    AllocateBindings(constant);
}

void AnimationPlayable::AllocateBindings(const AnimationPlayableEvaluationConstant&)
{
    // Marks this node alone; the children are not visited.
    SetBindingsAllocated(true);
}

void AnimationPlayable::DeallocateBindings()
{
    m_BindingsAllocated = false;
}

void AnimationPlayable::RequestAllocateBindings()
{
    m_BindingsRequested = true;
    Playable* root = PlayableTraverser::RootByType(this, kAnimationPlayerType);
    // The root learns that something below it is waiting. When this node is the root, or none is
    // found, its own request flag is the only mark.
    if (root != nullptr && root != this)
        static_cast<AnimationPlayable*>(root)->m_SubtreeBindingsDirty = true;
}

const jorvel::bitset<83u>& GetHumanMask(const AnimationPlayableEvaluationInput& input)
{
    // Built once, on the first call, and kept for the whole run, so the returned reference stays
    // valid. A mask from the input is returned by reference as well and must outlive its use.
    static const jorvel::human::HumanPoseMask fullBody = jorvel::human::FullBodyMask();
    return input.m_HumanMask != nullptr ? *input.m_HumanMask : fullBody;
}
