#pragma once
// The ports of one playable: a pooled pair of port arrays. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/AtomicNode.h"

#include <cstdint>

class Playable;

struct PortConnection
{
    float weight;
    // Null when the port is free.
    Playable* playable;
    // For an input, the output port of the connected playable; -1 when cleared.
    int32_t port;
};

// The first field is the pool's free-list link.
struct ConnectionList
{
    AtomicNode link;
    dynamic_array<PortConnection> inputs;
    dynamic_array<PortConnection> outputs;
    int32_t bucket;

    explicit ConnectionList(int32_t bucketIndex);
};
