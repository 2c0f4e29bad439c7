#pragma once
// Pre-order walk of a playable tree, inputs in port order, carrying effective
// weight, speed, delay and play state down in the frame data.

#include "Runtime/Director/Core/DirectorTypes.h"

class Playable;
struct DirectorVisitorInfo;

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

private:
    VisitFunction m_Visit;
    bool m_AllMultithreadable;
};
