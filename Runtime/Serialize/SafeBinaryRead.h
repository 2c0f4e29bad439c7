/*
 * Reads an object whose stored layout may differ from the class's current one, taking positions
 * from the stored type tree instead of a running cursor. A field goes through BeginTransfer, which
 * looks it up by name and type; a positive result runs the type's traits, a negative one runs a
 * converter if there is one, and EndTransfer closes what a nonzero result opened. Arrays and maps
 * wrap their elements in BeginArrayTransfer and EndArrayTransfer, which also yields the stored
 * count. The current stack entry is the state they share: its node and byte position tell
 * TransferBasicData where to read.
 */
#pragma once
// The tolerant reader: walks the stored type tree beside the class's Transfer.
// Fields are looked up by name among the stored children of the current node
// and read from their stored position; absent fields keep their value; fields
// of another type go through a registered converter when there is one.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/MinimumSizeTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <map>
#include <set>
#include <type_traits>

class SafeBinaryRead;
// Fills data, which points at a value of the wanted type, from the stored value of another type.
// The pointer is untyped, so a function registered under the wrong pair of type names would write
// through the wrong type. The calls in this header ignore the returned bool.
typedef bool ConversionFunction(void* data, SafeBinaryRead& transfer);

struct CStringLess
{
    // Orders by text, so equal strings at different addresses count as one key; the default
    // pointer order would keep them apart.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
struct CStringPairLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        // The second strings decide only when the first ones are equal: ("int", "b") sorts before
        // ("int", "c"), and both sort before ("long", "a").
        int c = std::strcmp(a.first, b.first);
        return c != 0 ? c < 0 : std::strcmp(a.second, b.second) < 0;
    }
};

// (type name, current field name) -> old field names.
class AllowNameConversions
{
public:
    typedef std::set<const char*, CStringLess> OldNames;

    explicit AllowNameConversions(bool copyNames);
    ~AllowNameConversions();
    // m_Copies holds raw character pointers, so a member-wise copy would leave two tables
    // referring to the same strings.
    AllowNameConversions(const AllowNameConversions&) = delete;
    AllowNameConversions& operator=(const AllowNameConversions&) = delete;

    void Add(const char* typeName, const char* oldName, const char* newName);
    const OldNames* Find(const char* typeName, const char* newName) const;

private:
    const char* Keep(const char* text);

    bool m_CopyNames;
    // Keys and old names are bare pointers, so the text behind them has to stay alive and
    // unchanged for as long as the entry exists.
    std::map<std::pair<const char*, const char*>, OldNames, CStringPairLess> m_Table;
    dynamic_array<char*> m_Copies;
};

class SafeBinaryRead : public TransferBase
{
public:
    SafeBinaryRead();

    CachedReader& Init(const TypeTreeIterator& root, size_t basePosition, size_t baseSize, uint32_t flags,
                       MemLabelId label = kMemSerialization);
    CachedReader& GetCachedReader() { return m_Cache; }
    // Per-reader renames, consulted before the global table; not owned.
    void SetAllowNameConversions(const AllowNameConversions* conversions) { m_AllowNameConversions = conversions; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsSafeBinaryRead() { return true; }

    // 0 absent, 1 present, 2 present with a fixed size, -1 another type (converter set when one exists).
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, bool allowTypeMismatch);
    void EndTransfer();
    int BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    bool IsCurrentVersion() const;
    void OverrideRootTypeName(const char* typeName);

    // Position of the current field's data.
    size_t GetCurrentPosition() const { return m_CurrentStackInfo->bytePosition; }
    TypeTreeIterator GetActiveOldTypeTree() const { return m_CurrentStackInfo->type; }
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data));
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t = 0)
    {
        ConversionFunction* converter;
        int result = BeginTransfer(name, typeName, &converter, SerializeTraits<T>::AllowTypeMismatch());
        // A result of 0 leaves nothing open, so this return must skip EndTransfer. A type mismatch
        // without a converter leaves data untouched but still goes on to EndTransfer, which keeps
        // the begin and end calls paired.
        if (result == 0)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored byte other than 0 or 1 must not land in a bool as is.
            uint8_t byte = 0;
            m_Cache.Read(byte, m_CurrentStackInfo->bytePosition);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data, m_CurrentStackInfo->bytePosition);
            // The value is read as raw bytes and swapped in place afterwards. Stored bytes 00 00
            // 00 05 load on a little-endian machine as 0x05000000 and become 5 after the swap.
            if (ConvertEndianess())
                SwapEndianBytes(data);
        }
    }

    template<class C>
    void TransferSTLStyleArray(C& data, uint32_t = 0)
    {
        typedef SerializeTraits<C> Traits;
        typedef typename Traits::value_type Element;
        // Passed by reference: it goes in as the container's present size and is then used as the
        // stored count. When the array is absent the method returns before the container is
        // touched.
        int32_t size = static_cast<int32_t>(data.size());
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        // The count is checked before the resize, so a damaged count cannot trigger a huge
        // allocation. With 4-byte elements, a count of 1,000,000 would need 4,000,000 bytes in the
        // object. A refused count leaves an empty container, and the array level is still closed.
        if (!CurrentCountFits(size, MinimumStoredSizeOf<Element>()))
        {
            Traits::ResizeSTLStyleArray(data, 0);
            EndArrayTransfer();
            return;
        }
        Traits::ResizeSTLStyleArray(data, static_cast<size_t>(size));
        if (size > 0)
        {
            // Dereferencing begin() needs at least one element, which is why this sits inside the
            // size check and after the resize.
            const char* elementType = SerializeTraits<Element>::GetTypeString(&*data.begin());
            ConversionFunction* converter;
            // Probes the first element to choose a strategy for the whole array. A result of 2
            // allows positions to be computed by multiplication and the level to stay open for the
            // entire loop; other results need a lookup per element.
            int result = BeginTransfer("data", elementType, &converter, SerializeTraits<Element>::AllowTypeMismatch());
            if (result == 2)
            {
                // Fixed-size elements: element i lies at element 0 + i * size.
                const size_t first = m_CurrentStackInfo->bytePosition;
                const size_t elementSize = static_cast<size_t>(m_CurrentStackInfo->type.GetNode().m_ByteSize);
                size_t i = 0;
                // Runs over the container and not over the stored count, because a fixed-capacity
                // container may have kept fewer elements than were stored.
                for (auto& element : data)
                {
                    // With the first element at 100 and a size of 12, element 3 is read from 136.
                    // The size is the stored node's, not sizeof(Element).
                    SetCurrentElementPosition(first + i * elementSize, i);
                    SerializeTraits<Element>::Transfer(element, *this);
                    ++i;
                }
                EndTransfer();
            }
            else
            {
                if (result != 0)
                    EndTransfer();
                // The probe already looked up "data" once. Going back to index 0 makes the loop's
                // first lookup mean the first element again.
                m_CurrentArrayPosition->elementIndex = 0;
                for (auto& element : data)
                    TransferWithTypeString(element, "data", elementType);
            }
        }
        EndArrayTransfer();
    }

    template<class C>
    void TransferSTLStyleMap(C& data, uint32_t = 0)
    {
        typedef typename SerializeTraits<C>::value_type Entry;
        int32_t size = static_cast<int32_t>(data.size());
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        // Cleared before the count check, so a refused count leaves an empty map and stored
        // entries are not merged with old ones.
        data.clear();
        if (!CurrentCountFits(size, MinimumStoredSizeOf<Entry>()))
        {
            EndArrayTransfer();
            return;
        }
        for (int32_t i = 0; i < size; ++i)
        {
            // A fresh entry for each round, so fields absent from the stored entry keep initial
            // values instead of those of the previous entry.
            Entry entry{};
            ConversionFunction* converter;
            int result = BeginTransfer("data", SerializeTraits<Entry>::GetTypeString(&entry), &converter, true);
            if (result > 0)
                SerializeTraits<Entry>::Transfer(entry, *this);
            else if (result < 0 && converter != nullptr)
                converter(&entry, *this);
            if (result != 0)
                EndTransfer();
            // Reached for every result, so an entry that was absent or had no converter goes in
            // with its initial values.
            InsertMapEntry(data, std::move(entry));
        }
        EndArrayTransfer();
    }

    void TransferTypeless(uint32_t* byteCount, const char* name, uint32_t = 0);
    void TransferTypelessData(uint32_t byteCount, void* destination, uint32_t = 0);
    void TransferResourceImage(ResourceImageKind, const char* name, StreamingInfo& info);
    // Nothing to do: values are read at positions taken from the stored tree, so there is no
    // running cursor to move past padding.
    void Align() {}

    static void RegisterConverter(const char* storedType, const char* wantedType, ConversionFunction* converter);
    static ConversionFunction* FindConverter(const char* storedType, const char* wantedType);
    static void CleanupConverters();
    static void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
    static AllowNameConversions* GetGlobalAllowNameConversions();
    static void CleanupAllowNameConversions();
    static const AllowNameConversions::OldNames* GetAllowNameConversions(const AllowNameConversions* table,
                                                                          const char* typeName, const char* fieldName);

private:
    struct StackedInfo
    {
        TypeTreeIterator type;
        const char* expectedType;
        size_t bytePosition;
        int version;
        TypeTreeIterator cachedIterator;
        size_t cachedBytePosition;
    };
    struct ArrayPositionInfo
    {
        int32_t elementIndex;
        int64_t cachedBytePosition;
        int32_t cachedArrayPosition;
    };

    struct WalkCacheEntry
    {
        const TypeTree* tree = nullptr;
        size_t node = 0;
        size_t position = 0;
        size_t end = 0;
    };
    enum { kWalkCacheSize = 64 };

    void Walk(const TypeTreeIterator& node, size_t& position);
    void WalkVariable(const TypeTreeIterator& node, size_t& position);
    bool NameMatches(const TypeTreeIterator& child, const char* name, const AllowNameConversions::OldNames* a,
                     const AllowNameConversions::OldNames* b) const;
    void SetCurrentElementPosition(size_t position, size_t index);
    // Refuses a stored element count that cannot fit in the object's remaining bytes.
    bool CountFits(int32_t count, const TypeTreeIterator& arrayNode, size_t position, size_t runningElementSize);
    bool CurrentCountFits(int32_t count, size_t runningElementSize);
    // One past the object's last byte: a base of 4096 and a size of 120 give 4216.
    size_t ObjectEnd() const { return m_BaseBytePosition + m_BaseByteSize; }

    CachedReader m_Cache;
    size_t m_BaseBytePosition;
    size_t m_BaseByteSize;
    TypeTreeIterator m_OldBaseType;
    // TransferBasicData and the position getters dereference this without a null check, so a level
    // has to be open before they are called.
    StackedInfo* m_CurrentStackInfo;
    ArrayPositionInfo* m_CurrentArrayPosition;
    dynamic_array<StackedInfo> m_StackInfo;
    dynamic_array<ArrayPositionInfo> m_PositionInArray;
    bool m_DidReadLastProperty;
    const AllowNameConversions* m_AllowNameConversions;
    WalkCacheEntry m_WalkCache[kWalkCacheSize];
};
