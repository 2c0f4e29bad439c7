/*
 * Parses a JSON text into a document and converts its nodes into engine values. The constructor
 * refuses over-deep text before parsing and leaves a null root on failure. The Transfer templates
 * then point m_CurrentNode at a member or element and call ReadScalar, ReadString or BeginArray.
 * ReadScalar and ReadString dereference m_CurrentNode directly, so they may run only while a value
 * is current. The stack holds the version and meta flags of each open member, with an entry for
 * the root at the bottom.
 */
#include "Modules/JSONSerialize/JSONRead.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"


#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr unsigned kParseFlags = rapidjson::kParseNanAndInfFlag;

// Counts brackets outside strings; only nesting matters here, the parser
// judges everything else.
bool NestingWithinLimit(const char* text)
{
    int depth = 0;
    bool inString = false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        const char c = *p;
        if (inString)
        {
            if (c == '\\')
            {
                // A text ending in a backslash would otherwise move p past the terminator.
                // Accepting it here is enough, as the parser rejects the unfinished string.
                if (p[1] == '\0')
                    return true;
                ++p;
            }
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // 512 open brackets pass, the 513th fails.
            if (++depth > kMaxJSONNestingDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

// Toward zero into 32 unsigned bits: negative and NaN give 0, 2^32 and up all ones.
uint32_t TruncateToUInt32(double value)
{
    // The negated test also catches NaN. Both range checks must precede the cast, which is
    // undefined for a double outside the target range; 3.9 gives 3.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return (uint32_t)value;
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // The loop stops at the first terminator, so this is true only when both texts end together:
    // "tru" does not match "true".
    return *a == *b;
}

// The low bits of a signed-range integer, a truncated number or a decimal text.
template<class T>
T SignedFromNode(const JSONValue& node)
{
    // 300 read as int8_t keeps its low byte, 44. 4294967295 does not fit an int, so it goes
    // through the double and becomes -1 as int32_t.
    if (node.IsNumber())
        return node.IsInt() ? (T)node.GetInt() : (T)TruncateToUInt32(node.GetDouble());
    if (node.IsString())
        return (T)StringToInt(node.GetString());
    return 0;
}

template<class T>
T UnsignedFromNode(const JSONValue& node)
{
    // A negative integer fails IsUint and goes through the double, so -1 reads as 0.
    if (node.IsNumber())
        return node.IsUint() ? (T)node.GetUint() : (T)TruncateToUInt32(node.GetDouble());
    if (node.IsString())
        return (T)StringToInt(node.GetString());
    return 0;
}

// Toward zero, saturating at the type's bounds; NaN gives 0.
template<class T>
T SaturatingFromDouble(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= (double)std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    // For 64-bit types the maximum rounds up to 2^63 or 2^64 as a double, so >= keeps that value,
    // which the type cannot hold, away from the cast.
    if (value >= (double)std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    return (T)value;
}

// The 16-digit form lists the bytes least significant first.
template<class T>
bool ReadHex64(const JSONValue& node, T& data)
{
    // GetStringLength counts embedded zero characters while strlen stops at one, so both must
    // reach 16 before the digits are read. On failure data is untouched; the callers set it to 0
    // beforehand.
    if (!node.IsString() || node.GetStringLength() < 16 || std::strlen(node.GetString()) < 16)
        return false;
    uint8_t bytes[8];
    HexStringToBytes(node.GetString(), 8, bytes);
    uint64_t value = 0;
    // Byte 7 goes in first and ends up on top: "0100000000000000" gives 1.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    data = (T)value;
    return true;
}
} // namespace

JSONRead::JSONRead(const char* text, uint32_t instructionFlags, MemLabelId label, bool parseInPlace)
    : TransferBase(instructionFlags),
      m_InstructionFlags(instructionFlags),
      m_Label(label),
      m_Stack(kMemTempAlloc),
      m_Document(rapidjson::kNullType, nullptr, 1024),
      m_ArrayCursors(kMemTempAlloc)
{
    m_Stack.reserve(64);
    // The base entry keeps m_Stack.back() valid before any member is open; -1 marks a version not
    // looked up yet.
    m_Stack.push_back({-1, 0});
    m_ArrayCursors.push_back(0);
    if (text != nullptr && NestingWithinLimit(text))
    {
        if (parseInPlace)
            m_Document.ParseInsitu<kParseFlags>(const_cast<char*>(text));
        else
            m_Document.Parse<kParseFlags>(text);
        if (m_Document.HasParseError())
            m_Document.SetNull();
    }
    m_CurrentNode = &m_Document;
}

JSONRead::~JSONRead() = default;

const JSONValue* JSONRead::GetValueForKey(const JSONValue* node, const char* key)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        const size_t length = std::strlen(key);
        for (JSONValue::ConstMemberIterator member = node->MemberBegin(); member != node->MemberEnd(); ++member)
        {
            // The length test keeps a key from matching a longer name that begins with it. Among
            // duplicate names the first member wins.
            if (member->name.GetStringLength() == length && std::memcmp(member->name.GetString(), key, length) == 0)
                return &member->value;
        }
        return nullptr;
    }
    if (node->IsArray())
    {
        uint32_t& cursor = m_ArrayCursors.back();
        if (cursor >= node->Size())
            return nullptr;
        return &(*node)[cursor++];
    }
    return nullptr;
}

const JSONValue* JSONRead::GetValueForKeyWithNameConversion(const JSONValue* node, const char* key)
{
    if (const JSONValue* found = GetValueForKey(node, key))
        return found;
    // This is still the type that owns the member, since Transfer changes the name only after the
    // lookup.
    if (m_CurrentTypeName == nullptr)
        return nullptr;
    // The reader's own table goes before the global one, and the first old name present ends the
    // search.
    for (const AllowNameConversions* table : {m_NameConversions, static_cast<const AllowNameConversions*>(SafeBinaryRead::GetGlobalAllowNameConversions())})
    {
        const AllowNameConversions::OldNames* oldNames = SafeBinaryRead::GetAllowNameConversions(table, m_CurrentTypeName, key);
        if (oldNames == nullptr)
            continue;
        for (const char* oldName : *oldNames)
            if (const JSONValue* found = GetValueForKey(node, oldName))
                return found;
    }
    return nullptr;
}

int JSONRead::GetDataVersion()
{
    // The result is kept in the stack entry, so the member is searched for once per entry. A
    // missing version counts as 1. A stored -1 becomes 1 too, because -1 means not looked up; a
    // stored 0 stays 0.
    MetaFlagAndVersion& top = m_Stack.back();
    if (top.version != -1)
        return top.version;
    int32_t version = 0;
    const JSONValue* stored = GetValueForKey(m_CurrentNode, "serializedVersion");
    if (stored != nullptr)
    {
        if (stored->IsInt())
            version = stored->GetInt();
        else if (stored->IsNumber())
            version = (int32_t)TruncateToUInt32(stored->GetDouble());
        else if (stored->IsString())
            version = StringToInt(stored->GetString());
    }
    if (stored == nullptr || version == -1)
        version = 1;
    top.version = version;
    return version;
}

bool JSONRead::BeginArray(size_t& count)
{
    const JSONValue* node = m_CurrentNode;
    if (node == nullptr || node->IsNull())
    {
        // A missing or null node succeeds with 0, so the caller empties its container; a wrong
        // kind fails and the container stays as it was.
        count = 0;
        return true;
    }
    if (!node->IsArray())
    {
        ErrorString("Unexpected node type.");
        return false;
    }
    count = node->Size();
    return true;
}

void JSONRead::ReadScalar(bool& data)
{
    const JSONValue& node = *m_CurrentNode;
    if (node.IsBool())
        data = node.GetBool();
    else if (node.IsNumber())
        data = node.GetDouble() != 0.0;
    else if (node.IsString())
        data = EqualsIgnoringAsciiCase(node.GetString(), "true");
    else
        data = false;
}

void JSONRead::ReadScalar(uint8_t& data)
{
    const JSONValue& node = *m_CurrentNode;
    // true gives 1 only under kJSONBooleanByte; without the flag either boolean gives 0.
    if (node.IsBool())
        data = (GetMetaFlagsInForce() & kJSONBooleanByte) != 0 && node.GetBool() ? 1 : 0;
    else
        data = UnsignedFromNode<uint8_t>(node);
}

void JSONRead::ReadScalar(char& data) { data = SignedFromNode<char>(*m_CurrentNode); }
void JSONRead::ReadScalar(int8_t& data) { data = SignedFromNode<int8_t>(*m_CurrentNode); }
void JSONRead::ReadScalar(int16_t& data) { data = SignedFromNode<int16_t>(*m_CurrentNode); }
void JSONRead::ReadScalar(int32_t& data) { data = SignedFromNode<int32_t>(*m_CurrentNode); }
void JSONRead::ReadScalar(uint16_t& data) { data = UnsignedFromNode<uint16_t>(*m_CurrentNode); }
void JSONRead::ReadScalar(uint32_t& data) { data = UnsignedFromNode<uint32_t>(*m_CurrentNode); }

void JSONRead::ReadScalar(int64_t& data)
{
    const JSONValue& node = *m_CurrentNode;
    data = 0;
    // Under the flag anything but a text of at least 16 characters leaves the 0 set above, numbers
    // included. Without it, integers from 2^63 up wrap: 18446744073709551615 reads as -1.
    if ((GetMetaFlagsInForce() & kJSONHex64) != 0)
        ReadHex64(node, data);
    else if (node.IsInt64())
        data = node.GetInt64();
    else if (node.IsUint64())
        data = (int64_t)node.GetUint64();
    else if (node.IsNumber())
        data = SaturatingFromDouble<int64_t>(node.GetDouble());
}

void JSONRead::ReadScalar(uint64_t& data)
{
    const JSONValue& node = *m_CurrentNode;
    data = 0;
    // Without the flag a negative integer wraps: -1 fails IsUint64 and becomes 2^64 - 1 through
    // IsInt64.
    if ((GetMetaFlagsInForce() & kJSONHex64) != 0)
        ReadHex64(node, data);
    else if (node.IsUint64())
        data = node.GetUint64();
    else if (node.IsInt64())
        data = (uint64_t)node.GetInt64();
    else if (node.IsNumber())
        data = SaturatingFromDouble<uint64_t>(node.GetDouble());
}

void JSONRead::ReadScalar(float& data)
{
    const JSONValue& node = *m_CurrentNode;
    if (node.IsNumber())
        data = (float)node.GetDouble();
    else if (node.IsString())
        data = SimpleStringToFloat(node.GetString());
    else
        data = 0.0f;
}

void JSONRead::ReadScalar(double& data)
{
    const JSONValue& node = *m_CurrentNode;
    if (node.IsNumber())
        data = node.GetDouble();
    else if (node.IsString())
        data = (double)SimpleStringToFloat(node.GetString());
    else
        data = 0.0;
}

void JSONRead::ReadString(core::string& data)
{
    const JSONValue& node = *m_CurrentNode;
    // Room for six decimals of the largest double.
    char buffer[400];
    if (node.IsBool())
        data = node.GetBool() ? "true" : "false";
    else if (node.IsNumber())
    {
        // Integers are tried first, so only a number that fits no 64-bit integer kind reaches %f:
        // 1.5 becomes "1.500000". The longest result has 317 characters: a sign, 309 digits, the
        // point and six decimals.
        if (node.IsInt())
            std::snprintf(buffer, sizeof(buffer), "%i", node.GetInt());
        else if (node.IsUint())
            std::snprintf(buffer, sizeof(buffer), "%u", node.GetUint());
        else if (node.IsInt64())
            std::snprintf(buffer, sizeof(buffer), "%lli", (long long)node.GetInt64());
        else if (node.IsUint64())
            std::snprintf(buffer, sizeof(buffer), "%llu", (unsigned long long)node.GetUint64());
        else
            std::snprintf(buffer, sizeof(buffer), "%f", node.GetDouble());
        data = buffer;
    }
    else if (node.IsString())
        data = node.GetString();
    else
        data.clear();
}
