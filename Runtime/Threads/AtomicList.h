#pragma once
// Lock-free list head with a caller-chosen tag changed together with the head.
// The tag is a version the caller compares against (the job system keeps a
// job group's state in it), not a change counter. Any thread may call
// Add/Touch/Clear/Load; Init and Reset only on lists no other thread sees yet.

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicOps.h"

class alignas(16) AtomicList
{
public:
    void Init();

    AtomicNode* Peek() const;
    uint64_t Tag() const;
    // Head and tag read together.
    AtomicNode* Load(uint64_t& tag) const;
    // The same for lists whose tag only grows, without writing the line: the
    // head counts when the tag read before and after it is the same.
    AtomicNode* LoadGrowingTag(uint64_t& tag) const;

    // Prepends first..last while the tag equals `expectedTag`; false as soon as it differs.
    bool Add(AtomicNode* first, AtomicNode* last, uint64_t expectedTag);
    // Takes the whole chain and sets the new tag in one step.
    AtomicNode* Touch(uint64_t newTag);
    void Reset(AtomicNode* node, uint64_t tag);
    // {expectedHead, expectedTag} -> {null, expectedTag + 1}; the head on success, null otherwise.
    AtomicNode* Clear(AtomicNode* expectedHead, uint64_t expectedTag);

    static void Relax() { AtomicPause(); }

private:
    mutable volatile atomic_word2 m_Head; // lo = head node, hi = tag
};
static_assert(sizeof(AtomicList) == 16, "AtomicList is one pair");
