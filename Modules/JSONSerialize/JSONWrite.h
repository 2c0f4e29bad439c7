#pragma once
// Writes engine values into a JSON document through their Transfer
// functions, then prints it compact or indented. Each Transfer adds one
// member to the current node. One thread at a time.

#include "Modules/JSONSerialize/JSONAllocator.h"
#include "Modules/JSONSerialize/JSONCompoundTransfers.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <type_traits>

class JSONWrite : public TransferBase
{
public:
    explicit JSONWrite(uint32_t instructionFlags = 0);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    static constexpr bool IsWriting() { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0, bool = false);
    template<class C>
    void TransferSTLStyleArray(C& data, uint32_t metaFlags = 0);
    void Align() {}

    // Adds "serializedVersion" as decimal text to the current node.
    void SetVersion(int version);
    // The current node becomes a string of the text up to its first NUL.
    void TransferStringToCurrentNode(const char* text);
    // Moves value into parent (an array's last element, or an object's last
    // member under a copy of name); any other parent logs "Unexpected node type."
    // and drops it. The source is left null.
    void AppendToNode(JSONValue* parent, const char* name, JSONValue& value);
    // Prints the whole document; the document is unchanged.
    void OutputToString(core::string& out, bool pretty = false) const;

    // The script-object steps: a new value of the kind becomes the current
    // node while body runs, then is appended under name (skipped under the
    // per-field rule of Transfer).
    template<class F>
    void TransferMember(const char* name, uint32_t metaFlags, rapidjson::Type kind, F&& body);

    JSONValue* GetCurrentNode() { return m_CurrentNode; }
    JSONAllocator& GetAllocator() { return m_Document.GetAllocator(); }
    uint32_t GetMetaFlagsInForce() const { return m_Stack.back(); }

private:
    template<class T>
    void WriteValue(T& data);
    void WriteScalar(bool data) { m_CurrentNode->SetBool(data); }
    void WriteScalar(uint8_t data);
    void WriteScalar(char data) { m_CurrentNode->SetInt(data); }
    void WriteScalar(int8_t data) { m_CurrentNode->SetInt(data); }
    void WriteScalar(int16_t data) { m_CurrentNode->SetInt(data); }
    void WriteScalar(uint16_t data) { m_CurrentNode->SetUint(data); }
    void WriteScalar(int32_t data) { m_CurrentNode->SetInt(data); }
    void WriteScalar(uint32_t data) { m_CurrentNode->SetUint(data); }
    void WriteScalar(int64_t data);
    void WriteScalar(uint64_t data);
    void WriteScalar(float data) { WriteScalar((double)data); }
    void WriteScalar(double data);

    uint32_t m_InstructionFlags;
    dynamic_array<uint32_t> m_Stack;
    JSONValue* m_CurrentNode = nullptr;
    JSONDocument m_Document;
};

template<class T>
void JSONWrite::Transfer(T& data, const char* name, uint32_t metaFlags, bool)
{
    if ((metaFlags & kJSONIgnoreUnderFlag2) != 0 && (m_InstructionFlags & kJSONInstructionSkipIgnored) != 0)
        return;
    m_Stack.push_back(metaFlags | m_Stack.back());
    JSONValue* parent = m_CurrentNode;
    JSONValue value(rapidjson::kObjectType);
    m_CurrentNode = &value;
    WriteValue(data);
    if (m_CurrentNode != nullptr)
        AppendToNode(parent, name, value);
    m_Stack.pop_back();
    m_CurrentNode = parent;
}

template<class F>
void JSONWrite::TransferMember(const char* name, uint32_t metaFlags, rapidjson::Type kind, F&& body)
{
    if ((metaFlags & kJSONIgnoreUnderFlag2) != 0 && (m_InstructionFlags & kJSONInstructionSkipIgnored) != 0)
        return;
    m_Stack.push_back(metaFlags | m_Stack.back());
    JSONValue* parent = m_CurrentNode;
    JSONValue value(kind);
    m_CurrentNode = &value;
    body();
    AppendToNode(parent, name, value);
    m_Stack.pop_back();
    m_CurrentNode = parent;
}

template<class T>
void JSONWrite::WriteValue(T& data)
{
    if constexpr (std::is_arithmetic_v<T>)
        WriteScalar(data);
    else if constexpr (std::is_same_v<T, core::string>)
        TransferStringToCurrentNode(data.c_str());
    else if constexpr (IsJSONContainer<T>::value)
        TransferSTLStyleArray(data);
    else
        JSONTransferCompound(data, *this);
}

template<class C>
void JSONWrite::TransferSTLStyleArray(C& data, uint32_t)
{
    m_CurrentNode->SetArray();
    for (auto& element : data)
        Transfer(element, "data", 0);
}
