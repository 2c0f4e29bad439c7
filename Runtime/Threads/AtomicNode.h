#pragma once
// Intrusive node of the lock-free structures: a link and three payload words
// that belong to the user.

#include <cstdint>

struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    AtomicNode* Next() const { return _next; }

    // Sets the link and returns the old one.
    AtomicNode* Link(AtomicNode* next)
    {
        AtomicNode* old = _next;
        _next = next;
        return old;
    }
};
static_assert(sizeof(AtomicNode) == 32, "AtomicNode is four words");
