#include "Runtime/Serialize/BlobWrite.h"

namespace
{
const size_t kNullMarker = 0xfffff;
}

BlobWrite::BlobWrite(Container& output, uint32_t flags, int32_t targetPlatform)
    : TransferBase(flags), m_Output(output), m_TargetPlatform(targetPlatform),
      m_PointerSize(targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25 || targetPlatform == -2 ? 8 : 4),
      m_Swap((flags & kSwapEndianess) != 0), m_ReduceCopy(false), m_WidePointerSlots(false), m_StartNewBlock(true)
{
}

void BlobWrite::Push(size_t size, const void* source, size_t alignment)
{
    const size_t start = (m_Output.size() + alignment - 1) / alignment * alignment;
    m_Context.push_back(Context{start, 0, source, size});
    m_Output.resize_initialized(start + size, 0);
    m_StartNewBlock = false;
}

void BlobWrite::WritePtrValueAtLocation(size_t location, int64_t value)
{
    if (m_PointerSize == 8)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        std::memcpy(m_Output.data() + location, &value, 8);
    }
    else
    {
        int32_t narrow = static_cast<int32_t>(value);
        if (m_Swap)
            SwapEndianBytes(narrow);
        std::memcpy(m_Output.data() + location, &narrow, 4);
    }
}

void BlobWrite::TransferPtrImpl(bool nonNull, ReduceCopyData* fold, size_t alignment)
{
    m_StartNewBlock = nonNull;
    Context& top = m_Context.back();
    const size_t location = top.start + top.cursor;
    const size_t target = (m_Output.size() + alignment - 1) / alignment * alignment;
    WritePtrValueAtLocation(location, nonNull ? static_cast<int64_t>(target) - static_cast<int64_t>(location) : 0);
    if (fold != nullptr)
    {
        if (nonNull)
            *fold = ReduceCopyData{location, target, m_Output.size()};
        else
            *fold = ReduceCopyData{kNullMarker, kNullMarker, kNullMarker};
    }
    top.cursor += m_PointerSize;
}

void BlobWrite::ReduceCopyImpl(const ReduceCopyData& fold, size_t alignment)
{
    if (!m_ReduceCopy || fold.targetStart == kNullMarker || fold.targetStart == 0)
        return;
    const size_t length = m_Output.size() - fold.targetStart;
    for (size_t candidate = 0; candidate + length <= fold.targetStart; candidate += alignment)
    {
        if (std::memcmp(m_Output.data() + candidate, m_Output.data() + fold.targetStart, length) == 0)
        {
            WritePtrValueAtLocation(fold.pointerLocation, static_cast<int64_t>(candidate) - static_cast<int64_t>(fold.pointerLocation));
            m_Output.resize_uninitialized(fold.sizeBeforeTarget);
            return;
        }
    }
}
