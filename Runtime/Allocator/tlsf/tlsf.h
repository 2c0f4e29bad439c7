#pragma once
// Two-level segregated-fit heap over one caller-supplied memory area.
// Not thread-safe: the owner locks. Every payload is at least 16-byte aligned.

#include <cstddef>

typedef void* tlsf_t;

// Walker callback: payload pointer, usable size, whether the block is in use.
typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

// Builds a heap inside [mem, mem + bytes); the control record lives at its
// start. Null when the area is too small or not 16-byte aligned.
tlsf_t tlsf_create(void* mem, size_t bytes);
void tlsf_destroy(tlsf_t tlsf);

// Null when no free block is large enough. Alignment must be a power of two.
void* tlsf_memalign(tlsf_t tlsf, size_t alignment, size_t size);
void* tlsf_malloc(tlsf_t tlsf, size_t size);
// Grows in place into a free next block when it can; otherwise moves.
// Null (and the old block kept) when there is no room; size 0 frees.
void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t alignment, size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);

// Usable bytes of a live block.
size_t tlsf_block_size(const void* ptr);

// Number of inconsistencies found (0 = sound heap).
int tlsf_check_heap(tlsf_t tlsf);
void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user);

// Bytes of the area taken by the control record and the end marker.
size_t tlsf_overhead();
