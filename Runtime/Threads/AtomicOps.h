#pragma once
// Word-sized atomics over plain fields (so records keep their byte layout) and
// the 16-byte pair that the lock-free structures change in one step.

#include <cstdint>

typedef int32_t atomic_int32;
typedef int64_t atomic_int64;

enum AtomicMemoryOrder : int
{
    kAtomicRelaxed = __ATOMIC_RELAXED,
    kAtomicAcquire = __ATOMIC_ACQUIRE,
    kAtomicRelease = __ATOMIC_RELEASE,
    kAtomicAcqRel = __ATOMIC_ACQ_REL,
    kAtomicSeqCst = __ATOMIC_SEQ_CST,
};

// Full barrier: every earlier load and store is visible before any later one.
inline void AtomicMemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

template<class T> inline T AtomicLoad(const volatile T* p, int order = kAtomicSeqCst) { return __atomic_load_n(p, order); }
template<class T> inline void AtomicStore(volatile T* p, T v, int order = kAtomicSeqCst) { __atomic_store_n(p, v, order); }
template<class T> inline T AtomicExchange(volatile T* p, T v, int order = kAtomicSeqCst) { return __atomic_exchange_n(p, v, order); }

// Returns the value after the change.
template<class T> inline T AtomicAdd(volatile T* p, T v, int order = kAtomicSeqCst) { return __atomic_add_fetch(p, v, order); }
template<class T> inline T AtomicSub(volatile T* p, T v, int order = kAtomicSeqCst) { return __atomic_sub_fetch(p, v, order); }
template<class T> inline T AtomicIncrement(volatile T* p, int order = kAtomicSeqCst) { return __atomic_add_fetch(p, T(1), order); }
template<class T> inline T AtomicDecrement(volatile T* p, int order = kAtomicSeqCst) { return __atomic_sub_fetch(p, T(1), order); }

// Replaces *p by `desired` when it equals *expected; otherwise stores the
// current value into *expected. True when replaced.
template<class T>
inline bool AtomicCompareExchange(volatile T* p, T* expected, T desired, int order = kAtomicSeqCst)
{
    const int failure = (order == kAtomicRelease) ? kAtomicRelaxed : (order == kAtomicAcqRel ? kAtomicAcquire : order);
    return __atomic_compare_exchange_n(p, expected, desired, false, order, failure);
}

// {pointer-or-word, counter-or-tag}, changed as one unit.
struct alignas(16) atomic_word2
{
    uint64_t lo;
    uint64_t hi;

    bool operator==(const atomic_word2& o) const { return lo == o.lo && hi == o.hi; }
    bool operator!=(const atomic_word2& o) const { return !(*this == o); }
};
static_assert(sizeof(atomic_word2) == 16, "the pair must be 16 bytes");

// Pairs go through unsigned __int128. On x86-64 the __sync form is used: GCC
// emits lock cmpxchg16b for it in place (a full barrier, stronger than any
// order asked for), where the __atomic form calls into libatomic.
namespace atomic_detail
{
inline unsigned __int128 ToWide(atomic_word2 v) { return (unsigned __int128)v.lo | ((unsigned __int128)v.hi << 64); }
inline atomic_word2 FromWide(unsigned __int128 v) { return atomic_word2{(uint64_t)v, (uint64_t)(v >> 64)}; }

// Replaces *p by desired when it equals *expected; *expected gets what was there.
inline bool CompareExchangeWide(volatile unsigned __int128* p, unsigned __int128* expected, unsigned __int128 desired, int order, int failure)
{
#if defined(__x86_64__) && defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
    (void)order;
    (void)failure;
    unsigned __int128 old = __sync_val_compare_and_swap(p, *expected, desired);
    bool ok = old == *expected;
    *expected = old;
    return ok;
#else
    return __atomic_compare_exchange_n(p, expected, desired, false, order, failure);
#endif
}
}

inline atomic_word2 AtomicLoad2(const volatile atomic_word2* p, int order = kAtomicAcquire)
{
    // A compare-and-swap that stores back what it read is the portable 16-byte read.
    unsigned __int128 expected = 0;
    atomic_detail::CompareExchangeWide((volatile unsigned __int128*)p, &expected, expected,
                                       order == kAtomicRelaxed ? kAtomicRelaxed : kAtomicAcqRel,
                                       order == kAtomicRelaxed ? kAtomicRelaxed : kAtomicAcquire);
    return atomic_detail::FromWide(expected);
}

// One word of a pair, read atomically without writing the line. The thread
// sanitizer tracks ordering per address, so there the whole pair is read
// (the same compare-and-swap the writers use) to keep what it sees ordered.
inline uint64_t AtomicLoadLo(const volatile atomic_word2* p)
{
#if defined(__SANITIZE_THREAD__)
    return AtomicLoad2(p).lo;
#else
    return __atomic_load_n(&p->lo, __ATOMIC_ACQUIRE);
#endif
}

inline uint64_t AtomicLoadHi(const volatile atomic_word2* p)
{
#if defined(__SANITIZE_THREAD__)
    return AtomicLoad2(p).hi;
#else
    return __atomic_load_n(&p->hi, __ATOMIC_ACQUIRE);
#endif
}

// The two words read one after the other: a pair that may never have stood
// together. Only as the first guess of a compare-and-swap loop (which
// corrects it) or where one word alone matters.
inline atomic_word2 AtomicLoad2Guess(const volatile atomic_word2* p)
{
    uint64_t lo = AtomicLoadLo(p);
    uint64_t hi = AtomicLoadHi(p);
    return atomic_word2{lo, hi};
}

inline bool AtomicCompareExchange2(volatile atomic_word2* p, atomic_word2* expected, atomic_word2 desired, int order = kAtomicSeqCst)
{
    unsigned __int128 e = atomic_detail::ToWide(*expected);
    const int failure = (order == kAtomicRelease) ? kAtomicRelaxed : (order == kAtomicAcqRel ? kAtomicAcquire : order);
    bool ok = atomic_detail::CompareExchangeWide((volatile unsigned __int128*)p, &e, atomic_detail::ToWide(desired), order, failure);
    if (!ok)
        *expected = atomic_detail::FromWide(e);
    return ok;
}

inline atomic_word2 AtomicExchange2(volatile atomic_word2* p, atomic_word2 desired, int order = kAtomicSeqCst)
{
    atomic_word2 cur = AtomicLoad2Guess(p);
    while (!AtomicCompareExchange2(p, &cur, desired, order))
    {
    }
    return cur;
}

inline void AtomicStore2(volatile atomic_word2* p, atomic_word2 v, int order = kAtomicSeqCst)
{
    AtomicExchange2(p, v, order == kAtomicRelaxed ? kAtomicRelaxed : kAtomicSeqCst);
}

// Processor yield hint for spin loops.
inline void AtomicPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}
