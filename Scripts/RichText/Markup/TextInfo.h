#pragma once
// The layout result of a rich text: its record arrays grow by these rules,
// so reallocation stays rare (powers of two up to 1024, then steps of 256).
// Main thread.

#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>
#include <string_view>

namespace Scrivo
{
// A span of linked text: where its id lies in the text and its characters.
struct SCV_LinkInfo
{
    const void* textComponent = nullptr;
    int32_t hashCode = 0;
    int32_t linkIdFirstCharacterIndex = 0;
    int32_t linkIdLength = 0;
    int32_t linkTextfirstCharacterIndex = 0;
    int32_t linkTextLength = 0;
    dynamic_array<char16_t> linkID{kMemDynamicArray};

    // Copies length characters of text from startIndex; linkIdLength is the caller's.
    void SetLinkID(std::u16string_view text, int32_t startIndex, int32_t length)
    {
        if (length <= 0 || startIndex < 0 || static_cast<size_t>(startIndex) + length > text.size())
            return;
        if (linkID.size() < static_cast<size_t>(length))
            linkID.resize_initialized(static_cast<size_t>(length), 0, kExactResize);
        for (int32_t k = 0; k < length; ++k)
            linkID[k] = text[startIndex + k];
    }

    std::u16string_view GetLinkID() const
    {
        if (textComponent == nullptr)
            return {};
        const size_t length = static_cast<size_t>(linkIdLength) < linkID.size() ? static_cast<size_t>(linkIdLength) : linkID.size();
        return std::u16string_view(linkID.data(), linkIdLength > 0 ? length : 0);
    }
};

struct SCV_TextInfo
{
    dynamic_array<SCV_LinkInfo> linkInfo{kMemDynamicArray};
    int32_t linkCount = 0;

    // The length the growth rules give for size elements.
    static int32_t BlockLength(int32_t size)
    {
        if (size > 1024)
            return size + 256;
        if (size <= 0)
            return 0;
        uint32_t v = static_cast<uint32_t>(size) - 1;
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        return static_cast<int32_t>(v + 1);
    }

    // Always reallocated to the rounded length, keeping the elements that fit.
    template<class T>
    static void Resize(dynamic_array<T>& array, int32_t size)
    {
        Reallocate(array, BlockLength(size));
    }

    // Rounded only when block-allocated; reallocated only when the length changes.
    template<class T>
    static void Resize(dynamic_array<T>& array, int32_t size, bool isBlockAllocated)
    {
        const int32_t length = isBlockAllocated ? BlockLength(size) : (size > 0 ? size : 0);
        if (static_cast<size_t>(length) != array.size())
            Reallocate(array, length);
    }

private:
    template<class T>
    static void Reallocate(dynamic_array<T>& array, int32_t length)
    {
        dynamic_array<T> grown(array.get_memory_label());
        grown.resize_initialized(static_cast<size_t>(length), T{}, kExactResize);
        const size_t keep = array.size() < grown.size() ? array.size() : grown.size();
        for (size_t i = 0; i < keep; ++i)
            grown[i] = array[i];
        array.swap(grown);
    }
};
} // namespace Scrivo
