/*
 * Hands out pages through one atomic counter and frees them together: an AllocatePage call below
 * the limit claims its own index in m_Pages, and Clear walks the claimed entries.
 * PerThreadPageAllocator puts a per-thread cursor on top.
 */
#include "Runtime/Allocator/AtomicPageAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>

AtomicPageAllocator::AtomicPageAllocator(const char* name, MemLabelId label)
    : m_Label(label)
    , m_Name(name)
{
}

AtomicPageAllocator::~AtomicPageAllocator()
{
    Clear();
}

void* AtomicPageAllocator::AllocatePage(size_t size)
{
    int index = m_NumPages.fetch_add(1);
    if (index < kMaxPages)
    {
        void* page = GetMemoryManager().Allocate(size, 64, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        m_Pages[index] = page;
        return page;
    }
    char limit[64];
    FormatBytes(int64_t(kMaxMemory), limit, sizeof(limit));
    char message[256];
    std::snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit);
    DebugStringToFile(message, 0, __FILE__, __LINE__, 0x11);
    return nullptr;
}

void AtomicPageAllocator::Clear()
{
    // Calls past the limit still raise the counter: after 8195 calls it reads 8195, but only 8192
    // entries exist.
    int count = m_NumPages.load();
    if (count > kMaxPages)
        count = kMaxPages;
    for (int i = 0; i < count; ++i)
        GetMemoryManager().Deallocate(m_Pages[i], m_Label);
    m_NumPages.store(0);
}

void PerThreadPageAllocator::Initialize(AtomicPageAllocator& allocator)
{
    m_Allocator = &allocator;
    AcquireNewPage(kFirstPageSize);
}

void PerThreadPageAllocator::AcquireNewPage(uint32_t size)
{
    // The page before is not freed here; it stays listed in the shared allocator until Clear.
    m_Used = 0;
    m_Page = static_cast<char*>(m_Allocator->AllocatePage(size));
    m_PageSize = size;
}
