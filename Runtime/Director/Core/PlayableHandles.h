#pragma once
// Versioned handles of playables, graphs and outputs. A handle is valid while
// its node's version equals its own; a node's version rises whenever its object
// goes, and nodes are recycled, never freed during the run, so a stale handle
// always reads a live node. Validity reads the version without locking.

#include "Runtime/Threads/AtomicNode.h"

#include <cstdint>

class Playable;
class PlayableGraph;
class PlayableOutput;

// The first field is the free-list link.
template<class T>
struct DirectorHandleNode
{
    AtomicNode link;
    uint32_t version;
    T* object;
};
typedef DirectorHandleNode<Playable> HPlayableNode;
typedef DirectorHandleNode<PlayableGraph> HGraphNode;
typedef DirectorHandleNode<PlayableOutput> HPlayableOutputNode;

template<class T, uint32_t TNullVersion>
struct DirectorHandle
{
    DirectorHandleNode<T>* node;
    uint32_t version;

    bool IsValid() const { return node != nullptr && node->version == version; }
    // The object, or null for an invalid handle.
    T* Get() const { return IsValid() ? node->object : nullptr; }
    bool operator==(const DirectorHandle& other) const { return node == other.node && version == other.version; }

    static constexpr DirectorHandle Null() { return DirectorHandle{nullptr, TNullVersion}; }
};

typedef DirectorHandle<Playable, 10> HPlayable;
typedef DirectorHandle<PlayableGraph, 69> HPlayableGraph;
typedef DirectorHandle<PlayableOutput, 69> HPlayableOutput;
