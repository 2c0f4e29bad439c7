/*
 * Serves allocations from one caller-supplied area by keeping free blocks in size-class lists,
 * with two levels of bitmaps that find a non-empty class without searching. An allocation takes a
 * block off its list, marks it live and gives a large enough tail back; freeing merges the block
 * with free physical neighbours and lists the result. Between calls no two free blocks are
 * therefore adjacent. A block's list follows from its span, so the span may change only while the
 * block is off the lists. Each header also says whether the block before it is free, so a change
 * of state must reach the successor too.
 */
#include "Runtime/Allocator/tlsf/tlsf.h"

#include <cstdint>
#include <cstring>

// Block layout. A block is addressed by its header; the payload starts 16
// bytes after it. The header's first word (the address of the previous
// physical block) lies in the last bytes of the previous block's payload and
// is only valid while that block is free. "span" is the distance from this
// header to the next one, a multiple of 16; a live block can use span - 8
// bytes (up to the next block's size word).
namespace
{
struct Block
{
    Block* prevPhys;
    size_t sizeFlags;
    Block* nextFree; // free blocks only
    Block* prevFree; // free blocks only
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagMask = 15;
constexpr size_t kAlign = 16;
constexpr size_t kHeaderToPayload = 16;
// Room for all four words of Block, so that any live block can hold the list links once it is
// freed.
constexpr size_t kMinSpan = 32;

constexpr int kSLLog2 = 5;
constexpr int kSLCount = 1 << kSLLog2;
constexpr int kAlignLog2 = 4;
constexpr int kFLShift = kSLLog2 + kAlignLog2; // spans below 512 are linear classes
constexpr size_t kSmallSpan = size_t(1) << kFLShift;
constexpr int kFLCount = 25; // spans below 2^33
// One alignment step below 2^33: the largest span still maps to first level 24, the last row of
// the table.
constexpr size_t kMaxSpan = (size_t(1) << (kFLCount + kFLShift - 1)) - kAlign;

struct Control
{
    // A bit is set here exactly when that row of slBitmap is non-zero, and a bit there exactly
    // when the matching head is non-null. FindFree relies on both.
    uint32_t flBitmap;
    uint32_t slBitmap[kFLCount];
    Block* heads[kFLCount][kSLCount];
    Block* first;
    Block* sentinel;
};

inline size_t Span(const Block* b) { return b->sizeFlags & ~kFlagMask; }
inline bool IsFree(const Block* b) { return (b->sizeFlags & kFreeBit) != 0; }
inline bool IsPrevFree(const Block* b) { return (b->sizeFlags & kPrevFreeBit) != 0; }
inline void SetSpan(Block* b, size_t span) { b->sizeFlags = span | (b->sizeFlags & kFlagMask); }
inline void SetFree(Block* b, bool f) { b->sizeFlags = f ? (b->sizeFlags | kFreeBit) : (b->sizeFlags & ~kFreeBit); }
inline void SetPrevFree(Block* b, bool f) { b->sizeFlags = f ? (b->sizeFlags | kPrevFreeBit) : (b->sizeFlags & ~kPrevFreeBit); }
inline Block* Next(const Block* b) { return reinterpret_cast<Block*>(reinterpret_cast<char*>(const_cast<Block*>(b)) + Span(b)); }
inline void* Payload(const Block* b) { return reinterpret_cast<char*>(const_cast<Block*>(b)) + kHeaderToPayload; }
inline Block* FromPayload(const void* p) { return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderToPayload); }

// v must not be 0, for which the builtin is undefined; the callers pass spans of at least 512.
inline int Log2(size_t v) { return 63 - __builtin_clzll(v); }
inline uintptr_t AlignUp(uintptr_t v, size_t a) { return (v + a - 1) & ~(uintptr_t(a) - 1); }

void MappingInsert(size_t span, int& fl, int& sl)
{
    if (span < kSmallSpan)
    {
        fl = 0;
        sl = int(span >> kAlignLog2);
    }
    else
    {
        // Each power of two is cut into 32 equal classes. For 1040, l is 10, fl is 2 and 1040 >> 5
        // is 32; the xor drops the leading bit and leaves sl 0, the class of spans from 1024 up to
        // 1056.
        int l = Log2(span);
        fl = l - kFLShift + 1;
        sl = int((span >> (l - kSLLog2)) ^ (size_t(1) << kSLLog2));
    }
}

// Rounds up to the next class start so that any block of the found class fits.
bool MappingSearch(size_t span, int& fl, int& sl)
{
    // For 1040 this adds 31, and 1071 maps to sl 1, whose blocks span at least 1056. A span on a
    // class start stays there: 1024 becomes 1055, still sl 0. Linear classes hold one span each
    // and need no rounding.
    if (span >= kSmallSpan)
        span += (size_t(1) << (Log2(span) - kSLLog2)) - 1;
    MappingInsert(span, fl, sl);
    return fl < kFLCount;
}

// Span needed for a request of `size` usable bytes; 0 when too large.
size_t AdjustRequest(size_t size)
{
    if (size > kMaxSpan)
        return 0;
    // A live block gives up only its size word, hence 8 and not 16. A request of 24 bytes gives
    // 32, one of 25 gives 48, and one of 0 is raised to the minimum, so it still gets a block of
    // its own.
    size_t span = AlignUp(size + 8, kAlign);
    return span < kMinSpan ? kMinSpan : span;
}

// Puts the block at the front, so the one listed last is reused first. The span must be final by
// now, since it picks the list.
void InsertFree(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(Span(b), fl, sl);
    Block* head = c->heads[fl][sl];
    b->nextFree = head;
    b->prevFree = nullptr;
    if (head)
        head->prevFree = b;
    c->heads[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

// Finds the list from the current span, so it must run before a merge or split alters that span;
// otherwise the wrong head and bitmap bits would change.
void RemoveFree(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(Span(b), fl, sl);
    if (b->prevFree)
        b->prevFree->nextFree = b->nextFree;
    else
        c->heads[fl][sl] = b->nextFree;
    if (b->nextFree)
        b->nextFree->prevFree = b->prevFree;
    if (c->heads[fl][sl] == nullptr)
    {
        c->slBitmap[fl] &= ~(1u << sl);
        if (c->slBitmap[fl] == 0)
            c->flBitmap &= ~(1u << fl);
    }
}

Block* FindFree(Control* c, size_t span)
{
    int fl, sl;
    if (!MappingSearch(span, fl, sl))
        return nullptr;
    uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        // Blocks in higher rows are larger than those in this one, so the lowest non-empty class
        // there fits. A set bit in flMap also means a non-zero slMap, which __builtin_ctz needs.
        uint32_t flMap = fl + 1 < 32 ? c->flBitmap & (~0u << (fl + 1)) : 0;
        if (flMap == 0)
            return nullptr;
        fl = __builtin_ctz(flMap);
        slMap = c->slBitmap[fl];
    }
    sl = __builtin_ctz(slMap);
    return c->heads[fl][sl];
}

// Marks a free block (already off the lists) live.
void MarkUsed(Block* b)
{
    SetFree(b, false);
    // The successor's prevPhys becomes part of this block's payload; the cleared bit keeps
    // tlsf_free from reading it as an address.
    SetPrevFree(Next(b), false);
}

// Gives the tail beyond `span` of a live block back as a free block, merged
// with a free successor.
void TrimUsed(Control* c, Block* b, size_t span)
{
    size_t total = Span(b);
    // A tail too short to be a block stays with b: of 112 bytes with a span of 96, the spare 16
    // simply become usable.
    if (total - span < kMinSpan)
        return;
    SetSpan(b, span);
    Block* rest = Next(b);
    rest->sizeFlags = (total - span) | kFreeBit; // previous (b) is live
    Block* after = Next(rest);
    if (IsFree(after))
    {
        // Unlinked while its span and links are intact; its header then dissolves into rest.
        RemoveFree(c, after);
        SetSpan(rest, Span(rest) + Span(after));
        after = Next(rest);
    }
    after->prevPhys = rest;
    SetPrevFree(after, true);
    InsertFree(c, rest);
}

void* TakeBlock(Control* c, Block* b, size_t span)
{
    RemoveFree(c, b);
    MarkUsed(b);
    TrimUsed(c, b, span);
    return Payload(b);
}

bool InPool(const Control* c, const void* p)
{
    const char* q = static_cast<const char*>(p);
    return q >= reinterpret_cast<const char*>(c->first) && q <= reinterpret_cast<const char*>(c->sentinel);
}
} // namespace

size_t tlsf_overhead()
{
    return AlignUp(sizeof(Control), kAlign) + kAlign + kHeaderToPayload;
}

tlsf_t tlsf_create(void* mem, size_t bytes)
{
    uintptr_t base = reinterpret_cast<uintptr_t>(mem);
    if (mem == nullptr || (base & (kAlign - 1)) != 0 || bytes < tlsf_overhead() + kMinSpan)
        return nullptr;
    // Bytes beyond the limit stay unused, so that even a fully merged pool fits the class table.
    if (bytes > kMaxSpan)
        bytes = kMaxSpan;
    Control* c = static_cast<Control*>(mem);
    std::memset(c, 0, sizeof(Control));
    uintptr_t firstAddr = AlignUp(base + sizeof(Control), kAlign);
    uintptr_t end = base + bytes;
    size_t span = (end - kHeaderToPayload - firstAddr) & ~(kAlign - 1);
    Block* first = reinterpret_cast<Block*>(firstAddr);
    // The previous-free bit is clear, so freeing the first block looks for no neighbour before it.
    first->sizeFlags = span | kFreeBit;
    Block* sentinel = Next(first);
    sentinel->prevPhys = first;
    // Never being free, the sentinel stops forward merges without a bounds check. Only its first
    // two words are written, because only 16 bytes are reserved for it.
    sentinel->sizeFlags = kPrevFreeBit; // span 0, live
    c->first = first;
    c->sentinel = sentinel;
    InsertFree(c, first);
    return c;
}

// Nothing to release: the heap's whole state lies in the caller's area.
void tlsf_destroy(tlsf_t)
{
}

void* tlsf_memalign(tlsf_t tlsf, size_t alignment, size_t size)
{
    Control* c = static_cast<Control*>(tlsf);
    size_t span = AdjustRequest(size);
    if (span == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (alignment <= kAlign)
    {
        Block* b = FindFree(c, span);
        return b ? TakeBlock(c, b, span) : nullptr;
    }
    // Room for a leading free block of at least kMinSpan before the aligned payload.
    if (span > kMaxSpan - alignment - kMinSpan)
        return nullptr;
    Block* b = FindFree(c, span + alignment + kMinSpan);
    if (b == nullptr)
        return nullptr;
    RemoveFree(c, b);
    uintptr_t payload = reinterpret_cast<uintptr_t>(Payload(b));
    uintptr_t aligned = AlignUp(payload, alignment);
    // The gap must be able to stand as a block. With alignment 64 and a payload 16 bytes short of
    // a boundary, the payload moves on to the next boundary, a gap of 80, still within the extra
    // 96 requested.
    if (aligned != payload && aligned - payload < kMinSpan)
        aligned = AlignUp(payload + kMinSpan, alignment);
    size_t gap = aligned - payload;
    if (gap != 0)
    {
        Block* lead = b;
        size_t total = Span(b);
        // The flags are kept. The block before lead is live, as free blocks are never adjacent, so
        // lead can be listed without a merge.
        SetSpan(lead, gap);
        b = Next(lead);
        b->prevPhys = lead;
        b->sizeFlags = (total - gap) | kFreeBit | kPrevFreeBit;
        InsertFree(c, lead);
    }
    MarkUsed(b);
    TrimUsed(c, b, span);
    return Payload(b);
}

void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    return tlsf_memalign(tlsf, kAlign, size);
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* c = static_cast<Control*>(tlsf);
    Block* b = FromPayload(ptr);
    SetFree(b, true);
    if (IsPrevFree(b))
    {
        Block* prev = b->prevPhys;
        RemoveFree(c, prev);
        SetSpan(prev, Span(prev) + Span(b));
        b = prev;
    }
    Block* next = Next(b);
    if (IsFree(next))
    {
        RemoveFree(c, next);
        SetSpan(b, Span(b) + Span(next));
        next = Next(b);
    }
    next->prevPhys = b;
    SetPrevFree(next, true);
    // Listed once, after both merges: a span of 64 freed between free spans of 48 and 96 grows to
    // 112, then 208, and lands in linear class 13.
    InsertFree(c, b);
}

void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t alignment, size_t size)
{
    if (ptr == nullptr)
        return tlsf_memalign(tlsf, alignment, size);
    if (size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    Control* c = static_cast<Control*>(tlsf);
    size_t span = AdjustRequest(size);
    if (span == 0)
        return nullptr;
    Block* b = FromPayload(ptr);
    size_t current = Span(b);
    if (alignment == 0 || (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0)
    {
        if (span <= current)
        {
            TrimUsed(c, b, span);
            return ptr;
        }
        Block* next = Next(b);
        if (IsFree(next) && current + Span(next) >= span)
        {
            RemoveFree(c, next);
            SetSpan(b, current + Span(next));
            // The absorbed block was free, so its successor still says so; TrimUsed sets the bit
            // again if it gives a tail back.
            SetPrevFree(Next(b), false);
            TrimUsed(c, b, span);
            return ptr;
        }
    }
    void* moved = tlsf_memalign(tlsf, alignment, size);
    if (moved == nullptr)
        return nullptr;
    // The size first asked for is not stored, so the whole usable part counts as content, cut to
    // the new size below.
    size_t keep = current - 8;
    std::memcpy(moved, ptr, keep < size ? keep : size);
    tlsf_free(tlsf, ptr);
    return moved;
}

size_t tlsf_block_size(const void* ptr)
{
    return ptr ? Span(FromPayload(ptr)) - 8 : 0;
}

int tlsf_check_heap(tlsf_t tlsf)
{
    const Control* c = static_cast<const Control*>(tlsf);
    int errors = 0;

    // Physical walk: spans, flags and back links agree and free blocks are coalesced.
    size_t physFree = 0;
    const Block* prev = nullptr;
    const Block* b = c->first;
    while (b != c->sentinel)
    {
        size_t span = Span(b);
        // Checked before Next uses the span, so a damaged header can neither lead the walk past
        // the sentinel nor hold it in place with a span of 0.
        if ((span & (kAlign - 1)) != 0 || span < kMinSpan ||
            span > size_t(reinterpret_cast<const char*>(c->sentinel) - reinterpret_cast<const char*>(b)))
        {
            ++errors;
            break;
        }
        bool prevFree = prev != nullptr && IsFree(prev);
        if (IsPrevFree(b) != prevFree)
            ++errors;
        if (prevFree && b->prevPhys != prev)
            ++errors;
        if (prevFree && IsFree(b))
            ++errors;
        if (IsFree(b))
            ++physFree;
        prev = b;
        b = Next(b);
    }
    if (b == c->sentinel)
    {
        if (Span(b) != 0 || IsFree(b) || IsPrevFree(b) != (prev && IsFree(prev)))
            ++errors;
    }

    // Free lists: bitmaps, class membership and counts.
    size_t listed = 0;
    for (int fl = 0; fl < kFLCount; ++fl)
    {
        bool flBit = (c->flBitmap >> fl) & 1u;
        if (flBit != (c->slBitmap[fl] != 0))
            ++errors;
        for (int sl = 0; sl < kSLCount; ++sl)
        {
            const Block* head = c->heads[fl][sl];
            bool slBit = (c->slBitmap[fl] >> sl) & 1u;
            if (slBit != (head != nullptr))
                ++errors;
            const Block* back = nullptr;
            for (const Block* f = head; f != nullptr; f = f->nextFree)
            {
                // The pool test comes before the node is read, and the count limit ends a list
                // that loops back on itself.
                if (!InPool(c, f) || listed > physFree)
                {
                    ++errors;
                    break;
                }
                int bfl, bsl;
                MappingInsert(Span(f), bfl, bsl);
                if (!IsFree(f) || bfl != fl || bsl != sl || f->prevFree != back)
                    ++errors;
                ++listed;
                back = f;
            }
        }
    }
    if (listed != physFree)
        ++errors;
    return errors;
}

void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    const Control* c = static_cast<const Control*>(tlsf);
    // Next reads b's header after the callback returns, so a walker must not allocate or free in
    // this heap.
    for (const Block* b = c->first; b != c->sentinel; b = Next(b))
    {
        size_t span = Span(b);
        if (span < kMinSpan || span > size_t(reinterpret_cast<const char*>(c->sentinel) - reinterpret_cast<const char*>(b)))
            return;
        walker(Payload(b), span - 8, IsFree(b) ? 0 : 1, user);
    }
}
