#pragma once
// Pre-order walk of a playable tree, inputs in port order, carrying effective
// weight, speed, delay and play state down in the frame data.

#include "Runtime/Director/Core/DirectorTypes.h"
#include "Runtime/Director/Core/FrameData.h"
#include "Runtime/Director/Core/Playable.h"

class PreOrderPlayableTraverser
{
public:
    // Returns whether to walk the node's inputs.
    typedef bool (*VisitFunction)(DirectorVisitorInfo& info);

    explicit PreOrderPlayableTraverser(VisitFunction visit) : m_Visit(visit), m_AllMultithreadable(true) {}

    void Traverse(DirectorVisitorInfo& info);
    // False once a node visited on a job thread was not multithreadable; a
    // main-thread walk, which visits every node anyway, leaves it true.
    bool AllMultithreadable() const { return m_AllMultithreadable; }

    static PlayState GetEffectivePlayState(PlayState parent, const Playable* playable);

    // Traverse with a visit the compiler sees, so that it can be inlined into
    // the walk (the frame preparation's is, by Playable).
    template<class Visit>
    void Walk(DirectorVisitorInfo& info, Visit visit);

private:
    VisitFunction m_Visit;
    bool m_AllMultithreadable;
};

// Walks up a tree, from a playable towards its consumers.
struct PlayableTraverser
{
    // The top of the run of playables of the given player type that leads up
    // from playable through single output connections. Null when a playable
    // on the way feeds more than one consumer, or when playable itself feeds
    // none and has another type.
    static Playable* RootByType(Playable* playable, DirectorPlayerType type);
};

inline PlayState PreOrderPlayableTraverser::GetEffectivePlayState(PlayState parent, const Playable* playable)
{
    if (playable->GetDelay() > 0.0 || parent == PlayState::Delayed)
        return PlayState::Delayed;
    if (parent == PlayState::Paused)
        return PlayState::Paused;
    return playable->GetPlayState();
}

template<class Visit>
inline void PreOrderPlayableTraverser::Walk(DirectorVisitorInfo& info, Visit visit)
{
    Playable* node = info.playable;
    if (node == nullptr)
        return;
    FrameData& frame = *info.frameData;
    if (info.parent == nullptr)
    {
        m_AllMultithreadable = true;
        frame.rootTime = node->GetTime();
        frame.weight = info.inputWeight;
        frame.effectiveWeight = info.inputWeight;
        frame.effectiveParentDelay = 0.0;
        frame.effectiveParentSpeed = 1.0f;
        frame.effectivePlayState = GetEffectivePlayState(frame.effectivePlayState, node);
        frame.effectiveSpeed = (float)node->GetSpeed();
    }
    // Only a job thread acts on the flag: there, no node after the first
    // main-thread-only one is visited.
    if (frame.threadContext != DirectorThreadContext::MainThread)
    {
        m_AllMultithreadable = m_AllMultithreadable && node->IsMultithreadable();
        if (!m_AllMultithreadable)
            return;
    }
    if (!visit(info))
        return;

    const PlayState state = frame.effectivePlayState;
    const float speed = frame.effectiveSpeed;
    const float weight = frame.effectiveWeight;
    const double delay = frame.effectiveParentDelay;
    for (int i = 0; i < node->GetInputCount(); ++i)
    {
        const PortConnection& port = node->GetInput(i);
        Playable* child = port.playable;
        if (child == nullptr)
            continue;
        DirectorVisitorInfo childInfo = info;
        childInfo.playable = child;
        childInfo.parent = node;
        childInfo.inputWeight = port.weight;
        childInfo.connectionsChanged = false;
        frame.weight = port.weight;
        frame.effectiveWeight = weight * port.weight;
        frame.effectiveParentDelay = delay + speed * node->GetDelay();
        frame.parentPlayState = state;
        frame.effectiveParentSpeed = speed;
        frame.effectivePlayState = GetEffectivePlayState(state, child);
        frame.effectiveSpeed = speed * (float)child->GetSpeed();
        Walk(childInfo, visit);
        info.connectionsChanged = info.connectionsChanged || childInfo.connectionsChanged;
    }
}
