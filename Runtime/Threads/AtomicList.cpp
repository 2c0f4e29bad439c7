/*
 * Keeps a chain's first node and a tag in one 16-byte pair, so Add, Touch and Clear change both by
 * a single compare-and-swap. Add links its nodes in front while the tag matches; Touch and Clear
 * detach what is there. Readers pick between the pair and a cheaper single word.
 */
#include "Runtime/Threads/AtomicList.h"

void AtomicList::Init()
{
    Reset(nullptr, 0);
}

// One word each: reading a single word needs no pair read, which would write the line.
AtomicNode* AtomicList::Peek() const
{
    return reinterpret_cast<AtomicNode*>(AtomicLoadLo(&m_Head));
}

uint64_t AtomicList::Tag() const
{
    return AtomicLoadHi(&m_Head);
}

AtomicNode* AtomicList::Load(uint64_t& tag) const
{
    atomic_word2 cur = AtomicLoad2(&m_Head, kAtomicAcquire);
    tag = cur.hi;
    return reinterpret_cast<AtomicNode*>(cur.lo);
}

AtomicNode* AtomicList::LoadGrowingTag(uint64_t& tag) const
{
    // The tag is read around the head: with 4 before and 5 after, the head is read again between 5
    // and the next tag. A tag that could return to 4 would defeat this test.
    uint64_t before = AtomicLoadHi(&m_Head);
    for (;;)
    {
        uint64_t head = AtomicLoadLo(&m_Head);
        uint64_t after = AtomicLoadHi(&m_Head);
        if (after == before)
        {
            tag = after;
            return reinterpret_cast<AtomicNode*>(head);
        }
        before = after;
    }
}

bool AtomicList::Add(AtomicNode* first, AtomicNode* last, uint64_t expectedTag)
{
    // A torn guess does no harm: a wrong low word fails the swap, which refreshes cur.
    atomic_word2 cur = AtomicLoad2Guess(&m_Head);
    for (;;)
    {
        if (cur.hi != expectedTag)
            return false;
        // Relinked on every try, since cur.lo may have changed; the release swap publishes this
        // link.
        AtomicStore(&last->_next, reinterpret_cast<AtomicNode*>(cur.lo), kAtomicRelaxed);
        atomic_word2 desired{reinterpret_cast<uint64_t>(first), expectedTag};
        if (AtomicCompareExchange2(&m_Head, &cur, desired, kAtomicRelease))
            return true;
    }
}

AtomicNode* AtomicList::Touch(uint64_t newTag)
{
    atomic_word2 old = AtomicExchange2(&m_Head, atomic_word2{0, newTag}, kAtomicAcqRel);
    return reinterpret_cast<AtomicNode*>(old.lo);
}

// Word stores: holders of old IDs may still read the tag meanwhile.
void AtomicList::Reset(AtomicNode* node, uint64_t tag)
{
    // Head first, so a reader that acquires the new tag also sees this node.
    __atomic_store_n(&m_Head.lo, reinterpret_cast<uint64_t>(node), __ATOMIC_RELAXED);
    __atomic_store_n(&m_Head.hi, tag, __ATOMIC_RELEASE);
}

AtomicNode* AtomicList::Clear(AtomicNode* expectedHead, uint64_t expectedTag)
{
    atomic_word2 expected{reinterpret_cast<uint64_t>(expectedHead), expectedTag};
    atomic_word2 desired{0, expectedTag + 1};
    if (AtomicCompareExchange2(&m_Head, &expected, desired, kAtomicAcquire))
        return expectedHead;
    return nullptr;
}
