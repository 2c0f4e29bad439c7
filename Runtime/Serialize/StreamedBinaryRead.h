/*
 * Fills objects by running their Transfer members and taking bytes one after another from a single
 * cached reader. Field names and type strings are ignored, so a field is known only by its place,
 * and the calls must come in the order in which StreamedBinaryWrite made them, padding included.
 * Containers start with a 32-bit count, which is checked against the bytes left before any element
 * is read. Init sets the flags and hands out the cache that the caller prepares before the first
 * Transfer.
 */
#pragma once
// The fast reader: data whose stored layout equals the running layout, read
// straight from the cached reader. kSwap reads data of the other byte order.

#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/MinimumSizeTransfer.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

#include <type_traits>

template<bool kSwap>
class StreamedBinaryRead : public TransferBase
{
public:
    StreamedBinaryRead() : TransferBase(0) {}

    CachedReader& Init(uint32_t flags)
    {
        m_Flags = flags;
        return m_Cache;
    }
    CachedReader& GetCachedReader() { return m_Cache; }

    static constexpr bool IsReading() { return true; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
        // The padding belongs to the field before it: a flagged one-byte field at position 8 ends
        // at 9, and the next field starts at 12.
        if (metaFlags & kAlignAfterField)
            Align();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored byte other than 0 or 1 must not land in a bool as is.
            uint8_t byte = 0;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
    }

    // Copies bytes without swapping, so it suits only data already in native byte order.
    void ReadDirect(void* destination, size_t size) { m_Cache.Read(destination, size); }
    void Align() { m_Cache.Align4Read(); }

    template<class C>
    void TransferSTLStyleArray(C& data, uint32_t = 0)
    {
        typedef SerializeTraits<C> Traits;
        typedef typename Traits::value_type Element;
        int32_t count;
        TransferBasicData(count);
        // The unsigned cast turns a negative count into a huge one, -1 into 4294967295, so the
        // same check covers both cases.
        if (!CountFits(static_cast<uint32_t>(count), MinimumStoredSizeOf<Element>()))
        {
            Traits::ResizeSTLStyleArray(data, 0);
            return;
        }
        Traits::ResizeSTLStyleArray(data, static_cast<uint32_t>(count));
        // One block copy is right only if the elements look the same in memory and in the stream.
        // Swapped data and bools need work on each element and take the loop.
        if constexpr (Traits::IsContiguous() && SerializeTraits<Element>::AllowTransferOptimization() && !kSwap &&
                      !std::is_same_v<Element, bool>)
        {
            // The size is taken from the container, not from count: with room for 4 and a count of
            // 6, the block covers 4 elements and the last loop reads the other 2.
            if (data.size() > 0)
                ReadDirect(&*data.begin(), data.size() * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
        // A fixed-capacity array keeps what fits; the stream moves past the rest.
        for (size_t i = data.size(); i < static_cast<uint32_t>(count); ++i)
        {
            Element surplus{};
            Transfer(surplus, "data");
        }
    }

    template<class C>
    void TransferSTLStyleMap(C& data, uint32_t = 0)
    {
        typedef typename SerializeTraits<C>::value_type Entry;
        int32_t count;
        TransferBasicData(count);
        // Clearing comes before the check, so a refused count leaves an empty map and no old
        // entries.
        data.clear();
        if (!CountFits(static_cast<uint32_t>(count), MinimumStoredSizeOf<Entry>()))
            return;
        for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
        {
            // The entry is read whole before insertion, because a key cannot be changed once it is
            // in the map.
            Entry entry{};
            Transfer(entry, "data");
            InsertMapEntry(data, std::move(entry));
        }
    }

    void TransferTypeless(uint32_t* byteCount, const char*, uint32_t = 0)
    {
        int32_t count;
        TransferBasicData(count);
        *byteCount = CountFits(static_cast<uint32_t>(count), 1) ? static_cast<uint32_t>(count) : 0;
    }
    void TransferTypelessData(uint32_t byteCount, void* destination, uint32_t = 0)
    {
        // No padding is read for an empty block, just as the writer adds none.
        if (byteCount == 0)
            return;
        // A null destination still moves the stream past the bytes, so the next field is found.
        if (destination != nullptr)
            m_Cache.Read(destination, byteCount);
        else
            m_Cache.Skip(byteCount);
        m_Cache.Align4Read();
    }
    void TransferResourceImage(ResourceImageKind, const char* name, StreamingInfo& info) { Transfer(info, name); }

private:
    // A count whose elements cannot fit in what remains is refused as corrupt.
    // Elements that store nothing still cost a byte each: every one is built in memory.
    bool CountFits(uint32_t count, size_t elementSize)
    {
        elementSize = std::max<size_t>(elementSize, 1);
        // The product is taken in 64 bits, since 0x40000000 elements of 4 bytes would wrap to 0 in
        // 32. With 100 bytes left and 4-byte elements, 25 pass and 26 are refused.
        if (static_cast<uint64_t>(count) * elementSize <= m_Cache.GetRemainingBytes())
            return true;
        m_Cache.ReportCorruption();
        return false;
    }

    CachedReader m_Cache;
};
