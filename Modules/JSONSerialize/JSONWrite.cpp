/*
 * Fills rapidjson nodes and prints the finished tree. The templates in the header push the flags
 * in force and point m_CurrentNode at a new value, the functions here fill that value, and
 * AppendToNode moves it into its parent. Strings and members take their memory from the document's
 * allocator, so nodes must not outlive the writer.
 */
#include "Modules/JSONSerialize/JSONWrite.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>

namespace
{
// The 16-digit form lists the bytes least significant first.
void WriteHex64(JSONValue& node, uint64_t value, JSONAllocator& allocator)
{
    uint8_t bytes[8];
    // Shifting instead of copying memory makes the order independent of the machine: 0x0102 gives
    // the bytes 02, 01 and then six zeros.
    for (int i = 0; i < 8; ++i)
        bytes[i] = (uint8_t)(value >> (8 * i));
    char text[17];
    BytesToHexString(bytes, 8, text);
    text[16] = '\0';
    // Copies the 16 digits into the allocator, since text dies with this call.
    node.SetString(text, 16, allocator);
}
} // namespace

JSONWrite::JSONWrite(uint32_t instructionFlags)
    : TransferBase(instructionFlags), m_InstructionFlags(instructionFlags), m_Stack(kMemTempAlloc), m_Document(rapidjson::kObjectType, nullptr, 1024)
{
    m_Stack.reserve(64);
    // The bottom entry lets GetMetaFlagsInForce and the first Transfer read back() before anything
    // else is pushed.
    m_Stack.push_back(0);
    m_CurrentNode = &m_Document;
}

JSONWrite::~JSONWrite() = default;

void JSONWrite::SetVersion(int version)
{
    // The longest int, -2147483648, needs 11 characters and the terminator, so 16 are enough.
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    JSONValue value(text, (rapidjson::SizeType)length, GetAllocator());
    AppendToNode(m_CurrentNode, "serializedVersion", value);
}

void JSONWrite::TransferStringToCurrentNode(const char* text)
{
    m_CurrentNode->SetString(text, (rapidjson::SizeType)std::strlen(text), GetAllocator());
}

void JSONWrite::AppendToNode(JSONValue* parent, const char* name, JSONValue& value)
{
    // Array elements have no key, so name is ignored here.
    if (parent != nullptr && parent->IsArray())
        parent->PushBack(value, GetAllocator());
    else if (parent != nullptr && parent->IsObject())
    {
        // The key is a copy, so name may be a temporary. AddMember doesn't look for an equal key;
        // a name used twice yields two members.
        JSONValue key(name, (rapidjson::SizeType)std::strlen(name), GetAllocator());
        parent->AddMember(key, value, GetAllocator());
    }
    else
    {
        ErrorString("Unexpected node type.");
        value.SetNull();
    }
}

void JSONWrite::WriteScalar(uint8_t data)
{
    // The flags in force include those of all enclosing transfers, so a flag given for an array
    // also reaches its elements.
    if ((GetMetaFlagsInForce() & kJSONBooleanByte) != 0)
        m_CurrentNode->SetBool(data != 0);
    else
        m_CurrentNode->SetUint(data);
}

void JSONWrite::WriteScalar(int64_t data)
{
    // The cast keeps the bit pattern, so -1 becomes eight FF bytes.
    if ((GetMetaFlagsInForce() & kJSONHex64) != 0)
        WriteHex64(*m_CurrentNode, (uint64_t)data, GetAllocator());
    else
        m_CurrentNode->SetInt64(data);
}

void JSONWrite::WriteScalar(uint64_t data)
{
    if ((GetMetaFlagsInForce() & kJSONHex64) != 0)
        WriteHex64(*m_CurrentNode, data, GetAllocator());
    else
        m_CurrentNode->SetUint64(data);
}

// Negative zero prints as 0.0 like positive zero.
void JSONWrite::WriteScalar(double data)
{
    m_CurrentNode->SetDouble(data == 0.0 ? 0.0 : data);
}

void JSONWrite::OutputToString(core::string& out, bool pretty) const
{
    TempBufferWriter buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<TempBufferWriter, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONAllocator> writer(buffer);
        m_Document.Accept(writer);
    }
    else
    {
        rapidjson::Writer<TempBufferWriter, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONAllocator> writer(buffer);
        m_Document.Accept(writer);
    }
    out.assign(buffer.Data(), buffer.Size());
}
