#pragma once
// Pages for per-frame data (render-node extraction and the like): any thread
// takes pages from one AtomicPageAllocator; each thread bumps through its own
// current page with a PerThreadPageAllocator.

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>

class AtomicPageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr size_t kMaxMemory = 268435456; // reported limit: 8192 pages of 32 KiB

    AtomicPageAllocator(const char* name, MemLabelId label);
    ~AtomicPageAllocator();

    // Any thread. A 64-byte aligned page, or null (logged) past the page limit.
    void* AllocatePage(size_t size);
    // Frees every page; not concurrently with AllocatePage.
    void Clear();

    int GetPageCount() const { return m_NumPages.load(); }

private:
    MemLabelId m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int> m_NumPages{0};
};

// One thread's cursor: the users bump m_Used inside m_Page themselves and
// call AcquireNewPage when a request does not fit.
class PerThreadPageAllocator
{
public:
    static constexpr uint32_t kFirstPageSize = 32768;

    PerThreadPageAllocator() = default;
    explicit PerThreadPageAllocator(AtomicPageAllocator& allocator) { Initialize(allocator); }

    void Initialize(AtomicPageAllocator& allocator);
    void AcquireNewPage(uint32_t size);

    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_PageSize = 0;
    AtomicPageAllocator* m_Allocator = nullptr;
};
