#pragma once
// Runs a class's Transfer and records every field it visits as a node of a
// type tree: the running layout of the class.

#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TypeTree.h"

class GenerateTypeTreeTransfer : public TransferBase
{
public:
    // The object range is used to record byte offsets of fields; null for none.
    GenerateTypeTreeTransfer(TypeTree& tree, uint32_t flags, const void* objectStart, size_t objectSize);

    static constexpr bool IsGeneratingTypeTree() { return true; }

    void SetScriptingObject(const void* object, size_t size);
    // While set, addresses inside the `size` bytes at `standIn` count as the
    // same place at `actual`: a value transferred from an aligned copy of a
    // field keeps the field's offsets. Null clears it.
    void SetAddressStandIn(const void* standIn, const void* actual, size_t size);

    void BeginTransfer(const char* name, const char* typeName, const void* address, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, uint32_t metaFlags);
    void EndArrayTransfer();

    void SetVersion(int version);
    void Align();

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(&data), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
        if (metaFlags & kAlignAfterField)
            Align();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
        if (metaFlags & kAlignAfterField)
            Align();
    }

    template<class T>
    void TransferBasicData(T&) { m_Tree.GetNode(m_Active).m_ByteSize = static_cast<int32_t>(sizeof(T)); }

    template<class C>
    void TransferSTLStyleArray(C&, uint32_t metaFlags = 0)
    {
        typename SerializeTraits<C>::value_type element{};
        BeginArrayTransfer("Array", "Array", metaFlags);
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template<class C>
    void TransferSTLStyleMap(C&, uint32_t metaFlags = 0)
    {
        typename SerializeTraits<C>::value_type entry{};
        BeginArrayTransfer("Array", "Array", metaFlags);
        Transfer(entry, "data");
        EndArrayTransfer();
    }

    void TransferTypeless(uint32_t* byteCount, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessData(uint32_t byteCount, void* data, uint32_t metaFlags = 0);
    void TransferResourceImage(ResourceImageKind kind, const char* name, StreamingInfo& info);

    TypeTreeIterator GetActive() const { return m_Active; }

private:
    TypeTree& m_Tree;
    TypeTreeIterator m_Active;
    const char* m_ObjectStart;
    size_t m_ObjectSize;
    const char* m_ScriptStart;
    size_t m_ScriptSize;
    const char* m_StandIn = nullptr;
    const char* m_StandInActual = nullptr;
    size_t m_StandInSize = 0;
    int32_t m_Index;
    bool m_DidTypelessData;
};
