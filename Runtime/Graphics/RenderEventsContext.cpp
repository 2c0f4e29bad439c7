/*
 * Keeps, for each event number, a list of command buffers and a parallel list of pass masks, and
 * runs the buffers whose mask fits. Index j in one list belongs to index j in the other, so both
 * are always appended to and cleared together. AddCommandBuffer takes a reference for each entry,
 * and RemoveCommandBuffers, which the destructor also goes through, gives it back.
 */
#include "Runtime/Graphics/RenderEventsContext.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"

#include <new>

namespace
{
template<class T>
dynamic_array<T>* NewLists(int count)
{
    // At least one element's worth is allocated, so a count of 0 or less still yields a block that
    // DeleteLists can free. The lists are constructed in place and need the explicit destructor
    // calls there.
    dynamic_array<T>* lists = static_cast<dynamic_array<T>*>(
        VORLA_MALLOC_ALIGNED(kMemRenderer, sizeof(dynamic_array<T>) * size_t(count > 0 ? count : 1), alignof(dynamic_array<T>)));
    for (int i = 0; i < count; ++i)
        new (&lists[i]) dynamic_array<T>(kMemRenderer);
    return lists;
}

template<class T>
void DeleteLists(dynamic_array<T>* lists, int count)
{
    for (int i = 0; i < count; ++i)
        lists[i].~dynamic_array<T>();
    VORLA_FREE(kMemRenderer, lists);
}
} // namespace

RenderEventsContext::RenderEventsContext(int eventCount)
    : m_Buffers(NewLists<RenderingCommandBuffer*>(eventCount)), m_Masks(NewLists<uint32_t>(eventCount)),
      m_EventCount(eventCount > 0 ? eventCount : 0)
{
}

RenderEventsContext::RenderEventsContext(RenderEventsContext& other) : RenderEventsContext(other.m_EventCount)
{
    // The references move along with the pointers, so nothing is retained or released here. The
    // other context's slots are then overwritten with copies, while its masks stay as they are.
    for (int e = 0; e < m_EventCount; ++e)
    {
        m_Buffers[e] = other.m_Buffers[e];
        m_Masks[e] = other.m_Masks[e];
        for (RenderingCommandBuffer*& buffer : other.m_Buffers[e])
            if (buffer != nullptr)
                buffer = VORLA_NEW(RenderingCommandBuffer, buffer->GetMemoryLabel())(buffer->GetMemoryLabel(), *buffer);
    }
}

RenderEventsContext::~RenderEventsContext()
{
    RemoveAllCommandBuffers();
    DeleteLists(m_Buffers, m_EventCount);
    DeleteLists(m_Masks, m_EventCount);
}

void RenderEventsContext::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (event < 0 || event >= m_EventCount || buffer == nullptr)
        return;
    // The same buffer may be added more than once; each entry holds its own reference and runs
    // separately.
    buffer->Retain();
    m_Buffers[event].push_back(buffer);
    m_Masks[event].push_back(passMask);
}

void RenderEventsContext::RemoveCommandBuffers(int event)
{
    if (event < 0 || event >= m_EventCount)
        return;
    for (RenderingCommandBuffer* buffer : m_Buffers[event])
        if (buffer != nullptr)
            buffer->Release();
    m_Buffers[event].clear();
    m_Masks[event].clear();
}

void RenderEventsContext::RemoveAllCommandBuffers()
{
    for (int e = 0; e < m_EventCount; ++e)
        RemoveCommandBuffers(e);
}

int RenderEventsContext::GetCommandBufferCount() const
{
    int count = 0;
    for (int e = 0; e < m_EventCount; ++e)
        count += int(m_Buffers[e].size());
    return count;
}

void RenderEventsContext::ExecuteCommandBuffers(int event, uint32_t mask, ShaderPassContext& context, RenderNodeQueue& queue,
                                                profiling::Marker*, int) const
{
    if (event < 0 || event >= m_EventCount)
        return;
    const dynamic_array<RenderingCommandBuffer*>& buffers = m_Buffers[event];
    // A light mask of 0x40 runs a buffer added with 0x3C0 but not one added with 0x3F. A mask of 0
    // runs nothing.
    for (size_t j = 0; j < buffers.size(); ++j)
        if (buffers[j] != nullptr && (mask & m_Masks[event][j]) != 0)
            buffers[j]->ExecuteCommandBuffer(context, queue, 0, nullptr, kComputeQueueTypeGraphics, nullptr);
}

void RenderEventsContext::CleanupCommandBuffers() const
{
    for (int e = 0; e < m_EventCount; ++e)
        for (RenderingCommandBuffer* buffer : m_Buffers[e])
            if (buffer != nullptr)
                buffer->CleanupCommandBuffer();
}
