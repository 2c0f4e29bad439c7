#pragma once
// Runs a class's Transfer and hands every object reference it meets, with the
// field's meta flags, to a functor that may replace it. Fields that cannot hold
// references are passed over.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <type_traits>

template<class T> class PPtr;
template<class T> class ImmediatePtr;
struct StreamingInfo;

class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
};

template<class T> struct IsPPtrType : std::false_type {};
template<class T> struct IsPPtrType<PPtr<T>> : std::true_type {};
template<class T> struct IsImmediatePtrType : std::false_type {};
template<class T> struct IsImmediatePtrType<ImmediatePtr<T>> : std::true_type {};

// Re-binds a direct reference to the object of an ID; defined with the references.
template<class T>
void AssignImmediatePtrFromInstanceID(ImmediatePtr<T>& pointer, int32_t instanceID);

// The key of a stored map or set entry.
template<class Entry> struct MapEntryKey { typedef Entry type; };
template<class K, class V> struct MapEntryKey<std::pair<K, V>> { typedef K type; };

class RemapPPtrTransfer : public TransferBase
{
public:
    RemapPPtrTransfer(uint32_t flags, bool writeBack);

    static constexpr bool IsRemapPPtrTransfer() { return true; }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWriteBack() const { return m_WriteBack; }

    void PushMetaFlag(uint32_t flags);
    void PopMetaFlag();
    uint32_t GetMetaFlags() const { return m_CachedMetaFlags; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        if constexpr (IsPPtrType<T>::value)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            int32_t id = m_Functor->GenerateInstanceID(data.GetInstanceID(), m_CachedMetaFlags);
            if (m_WriteBack)
                data.SetInstanceID(id);
            if (metaFlags != 0)
                PopMetaFlag();
        }
        else if constexpr (IsImmediatePtrType<T>::value)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            int32_t id = m_Functor->GenerateInstanceID(data.GetInstanceID(), m_CachedMetaFlags);
            if (m_WriteBack)
                AssignImmediatePtrFromInstanceID(data, id);
            if (metaFlags != 0)
                PopMetaFlag();
        }
        else if constexpr (SerializeTraits<T>::MightContainPPtr())
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }

    template<class T>
    void TransferBasicData(T&) {}
    template<class C>
    void TransferSTLStyleArray(C& data, uint32_t = 0)
    {
        for (auto& element : data)
            Transfer(element, "data");
    }
    template<class C>
    void TransferSTLStyleMap(C& data, uint32_t = 0)
    {
        typedef typename SerializeTraits<C>::value_type Entry;
        if constexpr (SerializeTraits<typename MapEntryKey<Entry>::type>::MightContainPPtr())
        {
            if (m_WriteBack)
            {
                // Keys are constant inside the container: every entry is taken
                // out, remapped in order and put back under its new key.
                dynamic_array<Entry> entries(kMemTempAlloc);
                entries.reserve(data.size());
                for (auto& entry : data)
                    entries.push_back(Entry(entry));
                data.clear();
                for (Entry& entry : entries)
                {
                    Transfer(entry, "data");
                    InsertMapEntry(data, std::move(entry));
                }
                return;
            }
        }
        for (auto& entry : data)
            TransferMapEntry(entry);
    }
    void TransferTypeless(uint32_t*, const char*, uint32_t = 0) {}
    void TransferTypelessData(uint32_t, void*, uint32_t = 0) {}
    void TransferResourceImage(ResourceImageKind, const char*, StreamingInfo&) {}
    void Align() {}

private:
    template<class K, class V>
    void TransferMapEntry(std::pair<const K, V>& entry)
    {
        // Keys are constant inside the map: they are visited, never rewritten.
        K key = entry.first;
        Transfer(key, "first");
        Transfer(entry.second, "second");
    }
    template<class K>
    void TransferMapEntry(const K& key)
    {
        K copy = key;
        Transfer(copy, "data");
    }

    GenerateIDFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlags;
    uint32_t m_CachedMetaFlags;
    bool m_WriteBack;
};
