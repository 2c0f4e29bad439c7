/*
 * Reorders the three inputs of a state-machine mixer when a transition ends or is interrupted. The
 * edits note the playable and port behind the inputs they move, disconnect them, then reconnect
 * them in the new order through the no-topology-change calls, so no binding rebuild follows.
 * m_InterruptedInputIndex records the arrangement, 2 for normal and 0 for interrupted, and the
 * pose lookup depends on it.
 */
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"

namespace
{
struct Link
{
    AnimationPlayable* playable;
    int port;
};

Link InputLink(const Playable& mixer, int index)
{
    if (index < 0 || index >= mixer.GetInputCount())
        return Link{nullptr, -1};
    // The static cast relies on the mixer's inputs being animation playables.
    const PortConnection& input = mixer.GetInput(index);
    return Link{static_cast<AnimationPlayable*>(input.playable), input.port};
}

void Reconnect(const Link& link, AnimationPlayable* mixer, int index)
{
    if (link.playable != nullptr && index < mixer->GetInputCount())
        AnimationPlayable::ConnectNoTopologyChange(link.playable, mixer, link.port, index);
}

void DisconnectInput(AnimationPlayable* mixer, int index)
{
    if (index < mixer->GetInputCount() && mixer->GetInput(index).playable != nullptr)
        AnimationPlayable::DisconnectNoTopologyChange(mixer, index);
}
} // namespace

AnimationPlayable* AnimationStateMachineMixerPlayable::GetStateMixerPlayable(bool current) const
{
    return InputLink(*this, current ? 0 : 1).playable;
}

AnimationPosePlayable* AnimationStateMachineMixerPlayable::GetInterruptedPosePlayable() const
{
    return static_cast<AnimationPosePlayable*>(InputLink(*this, m_InterruptedInputIndex).playable);
}

void AnimationStateMachineMixerPlayable::StartInterruptedTransition(bool ikPass, bool currentEmpty)
{
    m_CurrentSideEmpty = currentEmpty;
    if (AnimationPosePlayable* pose = GetInterruptedPosePlayable())
        pose->SetIKPass(ikPass);
    // Links are read before disconnecting, which empties the inputs. With current A, next B and
    // pose P, the order A, B, P becomes P, B, A; B is not touched.
    const Link pose = InputLink(*this, m_InterruptedInputIndex);
    const Link current = InputLink(*this, 0);
    DisconnectInput(this, 0);
    DisconnectInput(this, m_InterruptedInputIndex);
    Reconnect(pose, this, 0);
    Reconnect(current, this, 2);
    SetInputWeight(2, 0.0f);
    m_InterruptedInputIndex = 0;
}

void AnimationStateMachineMixerPlayable::EndTransition()
{
    if (m_InterruptedInputIndex == 0)
    {
        // The interrupted order P, B, A becomes B, A, P: the next state moves to input 0 and the
        // former one takes the next side.
        const Link pose = InputLink(*this, 0);
        const Link next = InputLink(*this, 1);
        const Link former = InputLink(*this, 2);
        for (int i = 0; i < 3; ++i)
            DisconnectInput(this, i);
        Reconnect(next, this, 0);
        Reconnect(former, this, 1);
        Reconnect(pose, this, 2);
        m_InterruptedInputIndex = 2;
        // The index must be 2 by now, or the lookup would cast the new current state's mixer to a
        // pose playable.
        if (AnimationPosePlayable* held = GetInterruptedPosePlayable())
            held->SetIKPass(false);
    }
    else
    {
        const Link current = InputLink(*this, 0);
        const Link next = InputLink(*this, 1);
        DisconnectInput(this, 0);
        DisconnectInput(this, 1);
        Reconnect(next, this, 0);
        Reconnect(current, this, 1);
        // The former current state keeps only its held pose (its last input)
        // and lets go of the clips it played.
        if (AnimationPlayable* former = current.playable)
            for (int i = 0; i + 1 < former->GetInputCount(); ++i)
            {
                former->SetInputWeight(i, 0.0f);
                if (auto* clip = dynamic_cast<AnimationClipPlayable*>(former->GetInput(i).playable))
                    clip->SetClip(nullptr);
            }
    }
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
}

void AnimationStateMachineMixerPlayable::ArrangePlayables(bool inInterruptedTransition, bool ikPass)
{
    // Acts on a mismatch between flag and arrangement, so a repeated call with the same flag
    // changes nothing.
    if (!inInterruptedTransition && m_InterruptedInputIndex == 0)
        EndTransition();
    else if (inInterruptedTransition && m_InterruptedInputIndex == 2)
        StartInterruptedTransition(ikPass, false);
}
