#pragma once
// Reads engine values from a JSON text through their Transfer functions:
// the text is parsed once, each named Transfer finds its member by name and
// converts JSON kinds leniently into the field type. One thread at a time;
// nodes handed out die with the reader.

#include "Modules/JSONSerialize/JSONAllocator.h"
#include "Modules/JSONSerialize/JSONCompoundTransfers.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class JSONRead : public TransferBase
{
public:
    // A text that does not parse, is empty or nests too deeply leaves the root
    // null: every named Transfer then reads nothing, and nothing is logged.
    // With parseInPlace the text is unescaped in place and must outlive the reader.
    JSONRead(const char* text, uint32_t instructionFlags, MemLabelId label = kMemTempAlloc, bool parseInPlace = false);
    ~JSONRead();
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    static constexpr bool IsReading() { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0, bool = false);
    template<class C>
    void TransferSTLStyleArray(C& data, uint32_t metaFlags = 0);
    void TransferStringData(core::string& data) { ReadString(data); }
    void Align() {}

    void SetVersion(int version) { m_DeclaredVersion = version; }
    int GetDataVersion();

    // Object members by exact key; in an array node the element under the
    // shared cursor (which then advances), nothing past the end.
    const JSONValue* GetValueForKey(const JSONValue* node, const char* key);
    const JSONValue* GetValueForKeyWithNameConversion(const JSONValue* node, const char* key);
    const JSONValue* GetValueNodeForKey(const char* key) { return GetValueForKey(m_CurrentNode, key); }
    const JSONValue* GetCurrentNode() const { return m_CurrentNode; }
    bool DidReadLastTransfer() const { return m_DidReadLastTransfer; }
    // The meta flags in force for the value being read.
    uint32_t GetMetaFlagsInForce() const { return m_Stack.back().flags; }

    // The script-object steps. TransferMember runs body with the member as the
    // current node and typeName as the current type name, under the per-field
    // rules of Transfer; it does nothing when the member is skipped or missing.
    template<class F>
    void TransferMember(const char* name, uint32_t metaFlags, const char* typeName, F&& body);
    // Inside a member: null gives 0 elements, any kind but an array logs
    // "Unexpected node type." and gives none; each element is the current node
    // while element(index) runs, after resize(count).
    template<class ResizeFn, class ElementFn>
    void TransferArrayElements(ResizeFn&& resize, ElementFn&& element);
    void SetCurrentTypeName(const char* typeName) { m_CurrentTypeName = typeName; }

private:
    struct MetaFlagAndVersion
    {
        int32_t version;
        uint32_t flags;
    };

    template<class T>
    void ReadValue(T& data);
    void ReadScalar(bool& data);
    void ReadScalar(char& data);
    void ReadScalar(int8_t& data);
    void ReadScalar(uint8_t& data);
    void ReadScalar(int16_t& data);
    void ReadScalar(uint16_t& data);
    void ReadScalar(int32_t& data);
    void ReadScalar(uint32_t& data);
    void ReadScalar(int64_t& data);
    void ReadScalar(uint64_t& data);
    void ReadScalar(float& data);
    void ReadScalar(double& data);
    void ReadString(core::string& data);
    // Logs "Unexpected node type." for anything but an array or null; null
    // gives 0, an array its element count.
    bool BeginArray(size_t& count);

    template<class T, size_t A>
    static void Resize(dynamic_array<T, A>& data, size_t count) { data.resize(count); }
    template<class T, class Alloc>
    static void Resize(std::vector<T, Alloc>& data, size_t count)
    {
        data.resize(count);
        data.shrink_to_fit();
    }

    uint32_t m_InstructionFlags;
    MemLabelId m_Label;
    int m_DeclaredVersion = 0;
    const char* m_CurrentTypeName = nullptr;
    bool m_DidReadLastTransfer = false;
    const JSONValue* m_CurrentNode = nullptr;
    dynamic_array<MetaFlagAndVersion> m_Stack;
    const AllowNameConversions* m_NameConversions = nullptr;
    JSONDocument m_Document;
    dynamic_array<uint32_t> m_ArrayCursors;
};

template<class T>
void JSONRead::Transfer(T& data, const char* name, uint32_t metaFlags, bool)
{
    m_DidReadLastTransfer = false;
    if ((metaFlags & kJSONIgnoreUnderFlag2) != 0 && (m_InstructionFlags & kJSONInstructionSkipIgnored) != 0)
        return;
    const JSONValue* parent = m_CurrentNode;
    if (name != nullptr && (parent == nullptr || !parent->IsObject()))
        return;
    const JSONValue* found = GetValueForKeyWithNameConversion(parent, name);
    const char* savedTypeName = m_CurrentTypeName;
    m_CurrentNode = found;
    m_CurrentTypeName = JSONTypeName<T>();
    if (found != nullptr)
    {
        m_Stack.push_back({-1, metaFlags | m_Stack.back().flags});
        ReadValue(data);
        m_DidReadLastTransfer = true;
        m_Stack.pop_back();
    }
    m_CurrentNode = parent;
    m_CurrentTypeName = savedTypeName;
}

template<class F>
void JSONRead::TransferMember(const char* name, uint32_t metaFlags, const char* typeName, F&& body)
{
    m_DidReadLastTransfer = false;
    if ((metaFlags & kJSONIgnoreUnderFlag2) != 0 && (m_InstructionFlags & kJSONInstructionSkipIgnored) != 0)
        return;
    const JSONValue* parent = m_CurrentNode;
    if (parent == nullptr || !parent->IsObject())
        return;
    const JSONValue* found = GetValueForKeyWithNameConversion(parent, name);
    const char* savedTypeName = m_CurrentTypeName;
    m_CurrentNode = found;
    m_CurrentTypeName = typeName;
    if (found != nullptr)
    {
        m_Stack.push_back({-1, metaFlags | m_Stack.back().flags});
        body();
        m_DidReadLastTransfer = true;
        m_Stack.pop_back();
    }
    m_CurrentNode = parent;
    m_CurrentTypeName = savedTypeName;
}

template<class ResizeFn, class ElementFn>
void JSONRead::TransferArrayElements(ResizeFn&& resize, ElementFn&& element)
{
    size_t count = 0;
    if (!BeginArray(count))
        return;
    resize(count);
    const JSONValue* node = m_CurrentNode;
    for (size_t i = 0; i < count; ++i)
    {
        m_CurrentNode = &(*node)[(rapidjson::SizeType)i];
        element(i);
    }
    m_CurrentNode = node;
}

template<class T>
void JSONRead::ReadValue(T& data)
{
    if constexpr (std::is_arithmetic_v<T>)
        ReadScalar(data);
    else if constexpr (std::is_same_v<T, core::string>)
        ReadString(data);
    else if constexpr (IsJSONContainer<T>::value)
        TransferSTLStyleArray(data);
    else
        JSONTransferCompound(data, *this);
}

// Elements share the container's stack entry; each element's node becomes the
// current node while it is read.
template<class C>
void JSONRead::TransferSTLStyleArray(C& data, uint32_t)
{
    typedef typename C::value_type Element;
    size_t count = 0;
    if (!BeginArray(count))
        return;
    Resize(data, count);
    const JSONValue* node = m_CurrentNode;
    const char* savedTypeName = m_CurrentTypeName;
    for (size_t i = 0; i < count; ++i)
    {
        m_CurrentNode = &(*node)[(rapidjson::SizeType)i];
        m_CurrentTypeName = JSONTypeName<Element>();
        ReadValue(data[i]);
    }
    m_CurrentNode = node;
    m_CurrentTypeName = savedTypeName;
}
