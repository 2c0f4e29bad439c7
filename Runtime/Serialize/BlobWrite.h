#pragma once
// Writes a tree of plain structures as one position-independent blob: every
// offset pointer is stored as the distance from its own location to its target
// inside the blob, in the target platform's pointer width and byte order.
// Identical sub-blocks may be folded into one.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

#include <algorithm>
#include <cstring>
#include <deque>

// A basic value sits at the alignment of its own size, 8 at most.
template<class T>
constexpr size_t BlobBasicAlignment()
{
    return sizeof(T) < 8 ? sizeof(T) : 8;
}

// The size and alignment of a value in a blob for a given pointer width.
// With wide pointer slots every offset pointer takes an 8-aligned slot of 8
// bytes whatever its width (the layout of the animation memory records).
class BlobSize : public TransferBase
{
public:
    explicit BlobSize(size_t pointerSize, bool widePointerSlots = false)
        : m_SlotSize(widePointerSlots ? 8 : pointerSize), m_Size(0), m_Alignment(1) {}

    size_t GetSize() const { return (m_Size + m_Alignment - 1) / m_Alignment * m_Alignment; }
    size_t GetAlignment() const { return m_Alignment; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template<class T>
    void TransferBasicData(T&) { Add(sizeof(T), BlobBasicAlignment<T>()); }
    template<class T>
    void TransferOffsetPtr(OffsetPtr<T>&, uint32_t) { Add(m_SlotSize, m_SlotSize); }
    template<class T>
    void Transfer(OffsetPtrArrayTransfer<T>, const char*, uint32_t = 0) { Add(m_SlotSize, m_SlotSize); }
    void Align() {}
    // For structures aligned beyond their fields (16-byte vectors).
    void AlignBlock(size_t alignment) { Add(0, alignment); }

private:
    void Add(size_t size, size_t alignment)
    {
        m_Size = (m_Size + alignment - 1) / alignment * alignment + size;
        m_Alignment = std::max(m_Alignment, alignment);
    }
    size_t m_SlotSize;
    size_t m_Size;
    size_t m_Alignment;
};

class BlobWrite : public TransferBase
{
public:
    typedef dynamic_array<uint8_t, 16> Container;

    struct ReduceCopyData
    {
        size_t pointerLocation;
        size_t targetStart;
        size_t sizeBeforeTarget;
    };

    BlobWrite(Container& output, uint32_t flags, int32_t targetPlatform);

    static constexpr bool IsWriting() { return true; }

    void SetReduceCopy(bool fold) { m_ReduceCopy = fold; }
    // Offset pointers start 8-aligned and their blocks reserve 8 bytes for
    // each, whatever the pointer width; the next field follows the written
    // width at its own alignment.
    void SetWidePointerSlots(bool wide) { m_WidePointerSlots = wide; }
    size_t GetPointerSize() const { return m_PointerSize; }
    static bool HasOffsetPtrWithDebugPtr() { return false; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        const bool pushed = m_StartNewBlock;
        if (pushed)
        {
            BlobSize size(m_PointerSize, m_WidePointerSlots);
            SerializeTraits<T>::Transfer(data, size);
            Push(size.GetSize(), &data, size.GetAlignment());
        }
        SerializeTraits<T>::Transfer(data, *this);
        if (pushed)
            m_Context.pop_back();
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        AlignCursor(BlobBasicAlignment<T>());
        T value = data;
        if (m_Swap)
            SwapEndianBytes(value);
        Context& top = m_Context.back();
        std::memcpy(m_Output.data() + top.start + top.cursor, &value, sizeof(T));
        top.cursor += sizeof(T);
    }

    // count elements at the pointer's target; the pointer alone is stored here.
    template<class T>
    void TransferOffsetPtr(OffsetPtr<T>& pointer, uint32_t count)
    {
        AlignCursor(m_WidePointerSlots ? 8 : m_PointerSize);
        T* target = count > 0 ? pointer.Get() : nullptr;
        BlobSize elementSize(m_PointerSize, m_WidePointerSlots);
        if (target != nullptr)
            SerializeTraits<T>::Transfer(*target, elementSize);
        const size_t alignment = elementSize.GetAlignment();
        ReduceCopyData fold;
        TransferPtrImpl(target != nullptr, &fold, alignment);
        if (target == nullptr)
            return;
        Push(elementSize.GetSize() * count, target, alignment);
        for (uint32_t i = 0; i < count; ++i)
            SerializeTraits<T>::Transfer(target[i], *this);
        m_Context.pop_back();
        ReduceCopyImpl(fold, alignment);
    }
    template<class T>
    void Transfer(OffsetPtrArrayTransfer<T> array, const char*, uint32_t = 0) { TransferOffsetPtr(array.data, array.count); }

    void Align() {}
    void AlignBlock(size_t alignment) { AlignCursor(alignment); }

    void Push(size_t size, const void* source, size_t alignment);
    void WritePtrValueAtLocation(size_t location, int64_t value);
    void TransferPtrImpl(bool nonNull, ReduceCopyData* fold, size_t alignment);
    void ReduceCopyImpl(const ReduceCopyData& fold, size_t alignment);

private:
    struct Context
    {
        size_t start;
        size_t cursor;
        const void* source;
        size_t size;
    };

    void AlignCursor(size_t alignment)
    {
        Context& top = m_Context.back();
        top.cursor = (top.cursor + alignment - 1) / alignment * alignment;
    }

    Container& m_Output;
    int32_t m_TargetPlatform;
    size_t m_PointerSize;
    bool m_Swap;
    bool m_ReduceCopy;
    bool m_WidePointerSlots;
    bool m_StartNewBlock;
    std::deque<Context> m_Context;
};
