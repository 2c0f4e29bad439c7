/*
 * Adds or overwrites shader values cheaply and postpones the sorting by kind. The setters first
 * look for the name among the merged properties, then in the queue, and overwrite what they find;
 * otherwise they append the bytes to m_Values and queue a descriptor that points at them.
 * FlushQueue later opens a gap at the end of each kind's range in m_Names and m_Descs and drops
 * the queued items in. The value bytes stay where they are during a flush, so queued offsets
 * remain valid.
 */
#include "Runtime/Shaders/DynamicPropertySheet.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

void DynamicPropertySheet::SetQueued(Lumaq::FastPropertyName name, PropertyType type, const void* value, size_t size)
{
    const int index = FindPropertyIndex(name, type);
    if (index >= 0)
    {
        std::memcpy(m_Values.data() + DescOffset(m_Descs[size_t(m_Bounds[type] + index)]), value, size);
        return;
    }
    // Without this scan, setting one new name twice before a flush would leave two entries for it.
    // The type has to match too, so a float and a vector may share a name.
    for (const QueueItem& item : m_Queue)
    {
        if (item.type == type && item.name == name)
        {
            std::memcpy(m_Values.data() + DescOffset(item.desc), value, size);
            return;
        }
    }
    const size_t offset = m_Values.size();
    if (offset >= kMaxValueBufferSize)
    {
        ErrorString(Format("Property (%s) cannot be added: a property sheet holds at most %d bytes of values.",
                           name.GetName(), int(kMaxValueBufferSize))
                        .c_str());
        return;
    }
    m_Values.resize_uninitialized(offset + size);
    // The destination is worked out after the resize, because growing the buffer can move its
    // storage.
    std::memcpy(m_Values.data() + offset, value, size);
    // A descriptor holds the byte offset in its low bits and the array size from kArraySizeShift
    // up, here 1 for a single value.
    m_Queue.push_back(QueueItem{int32_t(type), name, uint32_t(offset) | (1u << kArraySizeShift)});
}

void DynamicPropertySheet::SetFloatQueued(Lumaq::FastPropertyName name, float value, uint32_t)
{
    SetQueued(name, kFloat, &value, sizeof(value));
}

void DynamicPropertySheet::SetVectorQueued(Lumaq::FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    const bool color = (flags & kSetFlagGamma) != 0;
    const bool linear = GetActiveColorSpace() == 1;
    // Converts only when the active colour space is linear, and passes w through unchanged because
    // it is not a gamma-encoded channel.
    auto converted = [&](const Vector4f& v) {
        if (!linear)
            return v;
        return Vector4f(GammaToLinearSpace(v.x), GammaToLinearSpace(v.y), GammaToLinearSpace(v.z), v.w);
    };
    // kSetFlagAppend skips the search of merged properties, so the caller must know the name is
    // not there or it gains a second entry. The queue is still searched below.
    if ((flags & kSetFlagAppend) == 0 && GetPropertyCount() != 0)
    {
        const int index = FindPropertyIndex(name, kVector);
        if (index >= 0)
        {
            uint32_t& desc = m_Descs[size_t(m_Bounds[kVector] + index)];
            // The colour mark is sticky: once a property has it, later writes without
            // kSetFlagGamma are converted as well.
            if (color)
                desc |= kColorFlag;
            const Vector4f stored = (desc & kColorFlag) != 0 ? converted(value) : value;
            std::memcpy(m_Values.data() + DescOffset(desc), &stored, sizeof(stored));
            return;
        }
    }
    for (QueueItem& item : m_Queue)
    {
        if (item.type == kVector && item.name == name)
        {
            if (color)
                item.desc |= kColorFlag;
            const Vector4f stored = (item.desc & kColorFlag) != 0 ? converted(value) : value;
            std::memcpy(m_Values.data() + DescOffset(item.desc), &stored, sizeof(stored));
            return;
        }
    }
    const size_t offset = m_Values.size();
    if (offset >= kMaxValueBufferSize)
    {
        ErrorString(Format("Property (%s) cannot be added: a property sheet holds at most %d bytes of values.",
                           name.GetName(), int(kMaxValueBufferSize))
                        .c_str());
        return;
    }
    const Vector4f stored = color ? converted(value) : value;
    m_Values.resize_uninitialized(offset + sizeof(stored));
    std::memcpy(m_Values.data() + offset, &stored, sizeof(stored));
    m_Queue.push_back(QueueItem{int32_t(kVector), name,
                                uint32_t(offset) | (1u << kArraySizeShift) | (color ? uint32_t(kColorFlag) : 0u)});
}

void DynamicPropertySheet::SetMatrixQueued(Lumaq::FastPropertyName name, const Matrix4x4f& value, uint32_t)
{
    SetQueued(name, kMatrix, &value, sizeof(value));
}

void DynamicPropertySheet::FlushQueue()
{
    if (m_Queue.empty())
        return;
    int counts[3] = {0, 0, 0};
    for (const QueueItem& item : m_Queue)
        ++counts[item.type];
    const int n = GetPropertyCount();
    const int q = int(m_Queue.size());
    m_Names.resize_uninitialized(size_t(n + q));
    m_Descs.resize_uninitialized(size_t(n + q));

    // New starts and insertion points by kind.
    int newStart[kPropertyTypeCount];
    // Worked example: kind 0 has 2 entries, kind 1 has 1, and one of each is queued. Kind 0 keeps
    // start 0 and inserts at 2; kind 1 moves from 2 to 3 and inserts at 4; kind 2 starts at 5.
    int insertAt[3] = {0, 0, 0};
    int s = 0;
    for (int k = 0; k < kPropertyTypeCount; ++k)
    {
        newStart[k] = s;
        s += m_Bounds[k + 1] - m_Bounds[k];
        if (k < 3)
        {
            insertAt[k] = s;
            s += counts[k];
        }
    }
    // Highest kind first, each range from its end, so overlapping moves are safe.
    for (int k = kPropertyTypeCount - 1; k >= 1; --k)
    {
        const int from = m_Bounds[k];
        const int to = newStart[k];
        if (from == to)
            continue;
        for (int i = m_Bounds[k + 1] - m_Bounds[k] - 1; i >= 0; --i)
        {
            m_Names[size_t(to + i)] = m_Names[size_t(from + i)];
            m_Descs[size_t(to + i)] = m_Descs[size_t(from + i)];
        }
    }
    // The bounds change only after the moves, which still read the old ones. In the example above,
    // bound 1 goes from 2 to 3 and bound 2 from 3 to 5.
    m_Bounds[1] += counts[0];
    m_Bounds[2] += counts[0] + counts[1];
    for (int k = 3; k <= kPropertyTypeCount; ++k)
        m_Bounds[k] += counts[0] + counts[1] + counts[2];
    for (const QueueItem& item : m_Queue)
    {
        // Advancing the insertion point per item keeps the queue's order within each kind.
        const int at = insertAt[item.type]++;
        m_Names[size_t(at)] = item.name;
        m_Descs[size_t(at)] = item.desc;
    }
    m_Queue.clear_dealloc_none();
}
