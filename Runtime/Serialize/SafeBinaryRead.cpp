#include "Runtime/Serialize/SafeBinaryRead.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
typedef std::map<std::pair<const char*, const char*>, ConversionFunction*, CStringPairLess> ConverterTable;
ConverterTable* gConverters = nullptr;
AllowNameConversions* gAllowNameConversions = nullptr;

bool HasFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlag & (kAlignAfterField | kChildAlignsField)) == 0;
}
} // namespace

AllowNameConversions::AllowNameConversions(bool copyNames) : m_CopyNames(copyNames), m_Copies(kMemSerialization) {}

AllowNameConversions::~AllowNameConversions()
{
    for (char* copy : m_Copies)
        VORLA_FREE(kMemSerialization, copy);
}

const char* AllowNameConversions::Keep(const char* text)
{
    if (!m_CopyNames)
        return text;
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(VORLA_MALLOC(kMemSerialization, length));
    std::memcpy(copy, text, length);
    m_Copies.push_back(copy);
    return copy;
}

void AllowNameConversions::Add(const char* typeName, const char* oldName, const char* newName)
{
    std::pair<const char*, const char*> key(typeName, newName);
    auto found = m_Table.find(key);
    if (found == m_Table.end())
        found = m_Table.emplace(std::make_pair(Keep(typeName), Keep(newName)), OldNames()).first;
    if (found->second.find(oldName) == found->second.end())
        found->second.insert(Keep(oldName));
}

const AllowNameConversions::OldNames* AllowNameConversions::Find(const char* typeName, const char* newName) const
{
    auto found = m_Table.find(std::pair<const char*, const char*>(typeName, newName));
    return found != m_Table.end() ? &found->second : nullptr;
}

SafeBinaryRead::SafeBinaryRead()
    : TransferBase(0), m_BaseBytePosition(0), m_BaseByteSize(0), m_CurrentStackInfo(nullptr), m_CurrentArrayPosition(nullptr),
      m_StackInfo(kMemSerialization), m_PositionInArray(kMemSerialization), m_DidReadLastProperty(false),
      m_AllowNameConversions(nullptr)
{
    m_StackInfo.reserve(64);
    m_PositionInArray.reserve(64);
}

CachedReader& SafeBinaryRead::Init(const TypeTreeIterator& root, size_t basePosition, size_t baseSize, uint32_t flags, MemLabelId)
{
    m_OldBaseType = root;
    m_BaseBytePosition = basePosition;
    m_BaseByteSize = baseSize;
    m_Flags = flags;
    m_StackInfo.clear_dealloc_none();
    m_PositionInArray.clear_dealloc_none();
    m_CurrentStackInfo = nullptr;
    m_CurrentArrayPosition = nullptr;
    m_AllowNameConversions = nullptr;
    for (WalkCacheEntry& entry : m_WalkCache)
        entry = WalkCacheEntry();
    return m_Cache;
}

void SafeBinaryRead::Walk(const TypeTreeIterator& node, size_t& position)
{
    // A stored layout that runs past the object describes other data than this: stop walking it.
    if (m_Cache.IsOutOfBounds())
        return;
    if (position > ObjectEnd())
    {
        m_Cache.ReportCorruption();
        return;
    }
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize == -1 || (n.m_MetaFlag & kChildAlignsField) != 0)
    {
        // Searches that miss walk the same variable-size siblings again; remember where they end.
        WalkCacheEntry& cached = m_WalkCache[(node.GetIndex() * 31 + position) % kWalkCacheSize];
        if (cached.tree == node.GetTree() && cached.node == node.GetIndex() && cached.position == position)
        {
            position = cached.end;
            return;
        }
        const size_t start = position;
        WalkVariable(node, position);
        cached = WalkCacheEntry{node.GetTree(), node.GetIndex(), start, position};
        return;
    }
    position += static_cast<size_t>(n.m_ByteSize);
    if (n.m_MetaFlag & kAlignAfterField)
        position = (position + 3) & ~static_cast<size_t>(3);
}

void SafeBinaryRead::WalkVariable(const TypeTreeIterator& node, size_t& position)
{
    const TypeTreeNode& n = node.GetNode();
    {
        if (n.m_IsArray)
        {
            int32_t count;
            m_Cache.Read(count, position);
            if (ConvertEndianess())
                SwapEndianBytes(count);
            position += 4;
            TypeTreeIterator size = node.Children();
            TypeTreeIterator element = size.IsNull() ? TypeTreeIterator() : size.Next();
            if (!element.IsNull() && CountFits(count, node, position, 0))
            {
                if (HasFixedSize(element.GetNode()))
                    position += static_cast<size_t>(static_cast<uint32_t>(count)) * static_cast<uint32_t>(element.GetNode().m_ByteSize);
                else
                {
                    for (uint32_t i = 0; i < static_cast<uint32_t>(count) && !m_Cache.IsOutOfBounds(); ++i)
                    {
                        size_t before = position;
                        Walk(element, position);
                        // An element that takes no bytes takes none each time.
                        if (position == before)
                            break;
                    }
                }
            }
        }
        else
        {
            for (TypeTreeIterator child = node.Children(); !child.IsNull() && !m_Cache.IsOutOfBounds(); child = child.Next())
                Walk(child, position);
        }
    }
    if (n.m_MetaFlag & kAlignAfterField)
        position = (position + 3) & ~static_cast<size_t>(3);
}

bool SafeBinaryRead::CountFits(int32_t count, const TypeTreeIterator& arrayNode, size_t position, size_t runningElementSize)
{
    if (m_Cache.IsOutOfBounds())
        return false;
    const size_t remaining = position < ObjectEnd() ? ObjectEnd() - position : 0;
    size_t elementSize = 0;
    TypeTreeIterator size = arrayNode.Children();
    TypeTreeIterator element = size.IsNull() ? TypeTreeIterator() : size.Next();
    if (!element.IsNull())
        elementSize = MinimumStoredSize(element);
    // Stored elements of size 0 are only taken at their word when the running elements are empty too.
    if (elementSize == 0 && runningElementSize > 0)
        elementSize = 1;
    if (count >= 0 && (elementSize == 0 || static_cast<uint64_t>(count) * elementSize <= remaining))
        return true;
    m_Cache.ReportCorruption();
    return false;
}

bool SafeBinaryRead::CurrentCountFits(int32_t count, size_t runningElementSize)
{
    return CountFits(count, m_CurrentStackInfo->type, m_CurrentStackInfo->bytePosition + 4, runningElementSize);
}

bool SafeBinaryRead::NameMatches(const TypeTreeIterator& child, const char* name, const AllowNameConversions::OldNames* a,
                                 const AllowNameConversions::OldNames* b) const
{
    const char* stored = child.Name();
    if (std::strcmp(stored, name) == 0)
        return true;
    return (a != nullptr && a->count(stored) != 0) || (b != nullptr && b->count(stored) != 0);
}

int SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, bool allowTypeMismatch)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastProperty = false;

    if (m_StackInfo.empty())
    {
        if (std::strcmp(m_OldBaseType.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        StackedInfo info{m_OldBaseType, typeName, m_BaseBytePosition, 1, m_OldBaseType.Children(), m_BaseBytePosition};
        m_StackInfo.push_back(info);
        m_CurrentStackInfo = &m_StackInfo.back();
        return 1;
    }

    StackedInfo& parent = *m_CurrentStackInfo;
    TypeTreeIterator found;
    size_t position = parent.cachedBytePosition;
    for (TypeTreeIterator child = parent.cachedIterator; !child.IsNull() && !m_Cache.IsOutOfBounds(); child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
        {
            found = child;
            break;
        }
        Walk(child, position);
    }
    if (found.IsNull())
    {
        const AllowNameConversions::OldNames* local =
            m_AllowNameConversions != nullptr ? m_AllowNameConversions->Find(parent.expectedType, name) : nullptr;
        const AllowNameConversions::OldNames* global =
            gAllowNameConversions != nullptr ? gAllowNameConversions->Find(parent.expectedType, name) : nullptr;
        position = parent.bytePosition;
        for (TypeTreeIterator child = parent.type.Children(); !child.IsNull() && !m_Cache.IsOutOfBounds(); child = child.Next())
        {
            if (NameMatches(child, name, local, global))
            {
                found = child;
                break;
            }
            Walk(child, position);
        }
    }
    if (found.IsNull())
        return 0;
    parent.cachedIterator = found;
    parent.cachedBytePosition = position;

    if (parent.type.GetNode().m_IsArray && found != parent.type.Children() && m_CurrentArrayPosition != nullptr)
    {
        ArrayPositionInfo& array = *m_CurrentArrayPosition;
        const int32_t i = array.elementIndex;
        if (HasFixedSize(found.GetNode()))
            position += static_cast<size_t>(static_cast<uint32_t>(i)) * static_cast<uint32_t>(found.GetNode().m_ByteSize);
        else
        {
            int32_t index = 0;
            if (array.cachedArrayPosition <= i && array.cachedBytePosition >= 0)
            {
                index = array.cachedArrayPosition;
                position = static_cast<size_t>(array.cachedBytePosition);
            }
            for (; index < i && !m_Cache.IsOutOfBounds(); ++index)
                Walk(found, position);
            array.cachedArrayPosition = i;
            array.cachedBytePosition = static_cast<int64_t>(position);
        }
        array.elementIndex++;
    }

    StackedInfo info{found, typeName, position, 1, found.Children(), position};
    m_StackInfo.push_back(info);
    m_CurrentStackInfo = &m_StackInfo.back();

    if (allowTypeMismatch || std::strcmp(found.Type(), typeName) == 0)
        return HasFixedSize(found.GetNode()) ? 2 : 1;
    if (converter != nullptr)
        *converter = FindConverter(found.Type(), typeName);
    return -1;
}

void SafeBinaryRead::EndTransfer()
{
    m_StackInfo.pop_back();
    m_CurrentStackInfo = m_StackInfo.empty() ? nullptr : &m_StackInfo.back();
    m_DidReadLastProperty = true;
}

int SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, true) == 0)
        return 0;
    ConversionFunction* converter;
    int result = BeginTransfer("size", "int", &converter, false);
    if (result > 0)
        TransferBasicData(size);
    else if (result < 0 && converter != nullptr)
        converter(&size, *this);
    if (result != 0)
        EndTransfer();
    m_DidReadLastProperty = true;
    ArrayPositionInfo info{0, -1, 0x7fffffff};
    m_PositionInArray.push_back(info);
    m_CurrentArrayPosition = &m_PositionInArray.back();
    return 1;
}

void SafeBinaryRead::EndArrayTransfer()
{
    m_PositionInArray.pop_back();
    m_CurrentArrayPosition = m_PositionInArray.empty() ? nullptr : &m_PositionInArray.back();
    EndTransfer();
}

void SafeBinaryRead::SetCurrentElementPosition(size_t position, size_t index)
{
    m_CurrentStackInfo->bytePosition = position;
    m_CurrentStackInfo->cachedIterator = m_CurrentStackInfo->type.Children();
    m_CurrentStackInfo->cachedBytePosition = position;
    if (m_CurrentArrayPosition != nullptr)
        m_CurrentArrayPosition->elementIndex = static_cast<int32_t>(index + 1);
}

void SafeBinaryRead::SetVersion(int version)
{
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->version = version;
}

// Before the root field is open there is no stored version: the queries
// answer as the streamed reader does, "current".
bool SafeBinaryRead::IsOldVersion(int version) const
{
    return m_CurrentStackInfo != nullptr && static_cast<int16_t>(m_CurrentStackInfo->type.GetNode().m_Version) == version;
}

bool SafeBinaryRead::IsVersionSmallerOrEqual(int version) const
{
    return m_CurrentStackInfo != nullptr && static_cast<int16_t>(m_CurrentStackInfo->type.GetNode().m_Version) <= version;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    return m_CurrentStackInfo == nullptr ||
           static_cast<int16_t>(m_CurrentStackInfo->type.GetNode().m_Version) == m_CurrentStackInfo->version;
}

void SafeBinaryRead::OverrideRootTypeName(const char* typeName)
{
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->expectedType = typeName;
}

void SafeBinaryRead::TransferTypeless(uint32_t* byteCount, const char* name, uint32_t)
{
    int32_t size = 0;
    if (!BeginArrayTransfer(name, "TypelessData", size))
    {
        *byteCount = 0;
        return;
    }
    if (!CurrentCountFits(size, 1))
        size = 0;
    *byteCount = static_cast<uint32_t>(size);
    // The cursor stays just after the count, where the bytes begin.
    m_Cache.SetPosition(m_CurrentStackInfo->bytePosition + 4);
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypelessData(uint32_t byteCount, void* destination, uint32_t)
{
    if (byteCount != 0 && destination != nullptr)
        m_Cache.Read(destination, byteCount);
}

void SafeBinaryRead::TransferResourceImage(ResourceImageKind, const char* name, StreamingInfo& info)
{
    ConversionFunction* converter;
    int result = BeginTransfer(name, "StreamingInfo", &converter, true);
    if (result == 0)
        return;
    if (result > 0)
        info.Transfer(*this);
    else if (converter != nullptr)
        converter(&info, *this);
    EndTransfer();
}

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* wantedType, ConversionFunction* converter)
{
    if (gConverters == nullptr)
        gConverters = VORLA_NEW(ConverterTable, kMemSerialization)();
    (*gConverters)[std::make_pair(storedType, wantedType)] = converter;
}

ConversionFunction* SafeBinaryRead::FindConverter(const char* storedType, const char* wantedType)
{
    if (gConverters == nullptr)
        return nullptr;
    auto found = gConverters->find(std::make_pair(storedType, wantedType));
    return found != gConverters->end() ? found->second : nullptr;
}

void SafeBinaryRead::CleanupConverters()
{
    if (gConverters != nullptr)
        VORLA_DELETE(gConverters, kMemSerialization);
    gConverters = nullptr;
}

void SafeBinaryRead::RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    GetGlobalAllowNameConversions()->Add(typeName, oldName, newName);
}

AllowNameConversions* SafeBinaryRead::GetGlobalAllowNameConversions()
{
    if (gAllowNameConversions == nullptr)
        gAllowNameConversions = VORLA_NEW(AllowNameConversions, kMemSerialization)(false);
    return gAllowNameConversions;
}

void SafeBinaryRead::CleanupAllowNameConversions()
{
    if (gAllowNameConversions != nullptr)
        VORLA_DELETE(gAllowNameConversions, kMemSerialization);
    gAllowNameConversions = nullptr;
}

const AllowNameConversions::OldNames* SafeBinaryRead::GetAllowNameConversions(const AllowNameConversions* table,
                                                                              const char* typeName, const char* fieldName)
{
    return table != nullptr ? table->Find(typeName, fieldName) : nullptr;
}
