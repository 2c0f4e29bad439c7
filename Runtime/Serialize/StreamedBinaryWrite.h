/*
 * Stores objects by running their Transfer members and appending each value to a single cached
 * writer, with no names or types in the output. Arrays and maps become a 32-bit count followed by
 * their elements, and untyped data a count followed by bytes padded to four. Whatever is changed
 * here in order, width or padding has to change in StreamedBinaryRead too, because the stream
 * holds nothing by which a reader could notice the difference.
 */
#pragma once
// The writer: the mirror of StreamedBinaryRead. kSwap writes the other byte order.

#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/ResourceImage.h"

template<bool kSwap>
class StreamedBinaryWrite : public TransferBase
{
public:
    StreamedBinaryWrite() : TransferBase(0) {}

    CachedWriter& Init(uint32_t flags, BuildTargetSelection target = BuildTargetSelection())
    {
        m_Flags = flags;
        m_Target = target;
        return m_Cache;
    }
    CachedWriter& GetCachedWriter() { return m_Cache; }
    const BuildTargetSelection& GetBuildTarget() const { return m_Target; }

    static constexpr bool IsWriting() { return true; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags & kAlignAfterField)
            Align();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (kSwap)
        {
            // The swap works on a copy, since data is the live object's own field and must keep
            // its value.
            T swapped = data;
            SwapEndianBytes(swapped);
            m_Cache.Write(swapped);
        }
        else
            m_Cache.Write(data);
    }

    void Align() { m_Cache.Align4Write(); }

    template<class C>
    void TransferSTLStyleArray(C& data, uint32_t = 0)
    {
        typedef SerializeTraits<C> Traits;
        typedef typename Traits::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        TransferBasicData(count);
        // Bools need no exception here as they do in the reader: a bool in memory already holds 0
        // or 1.
        if constexpr (Traits::IsContiguous() && SerializeTraits<Element>::AllowTransferOptimization() && !kSwap)
        {
            // An empty container has no first element to take the address of.
            if (count > 0)
                m_Cache.Write(&*data.begin(), data.size() * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    template<class C>
    void TransferSTLStyleMap(C& data, uint32_t = 0)
    {
        typedef typename SerializeTraits<C>::value_type Entry;
        int32_t count = static_cast<int32_t>(data.size());
        TransferBasicData(count);
        for (const auto& stored : data)
        {
            // Keys inside the map are const while Transfer takes a mutable reference, so each
            // entry is copied first.
            Entry entry(stored);
            Transfer(entry, "data");
        }
    }

    // Writes the count alone; the bytes follow in a separate TransferTypelessData call, which must
    // be given the same count.
    void TransferTypeless(uint32_t* byteCount, const char*, uint32_t = 0)
    {
        int32_t count = static_cast<int32_t>(*byteCount);
        TransferBasicData(count);
    }
    void TransferTypelessData(uint32_t byteCount, void* source, uint32_t = 0)
    {
        // Returning before the alignment keeps an empty block at zero bytes, which the reader
        // relies on.
        if (byteCount == 0)
            return;
        m_Cache.Write(source, byteCount);
        m_Cache.Align4Write();
    }
    void TransferResourceImage(ResourceImageKind, const char* name, StreamingInfo& info) { Transfer(info, name); }

private:
    CachedWriter m_Cache;
    BuildTargetSelection m_Target;
};
