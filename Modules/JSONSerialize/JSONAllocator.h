#pragma once
// The memory every JSON document, parser stack and printer stack uses: the
// memory manager's temporary label, 16-byte aligned, no pooling.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

// NaN and the infinities print as bare tokens. Set as the default because
// the pretty printer of this RapidJSON drops its own flags argument.
#ifndef RAPIDJSON_WRITE_DEFAULT_FLAGS
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#endif
#include <rapidjson/document.h>

#include <cstddef>

class JSONAllocator
{
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size) { return size != 0 ? VORLA_MALLOC_ALIGNED(kMemTempAlloc, size, 16) : nullptr; }
    void* Realloc(void* original, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(original);
            return nullptr;
        }
        return VORLA_REALLOC_ALIGNED(kMemTempAlloc, original, newSize, 16);
    }
    static void Free(void* p)
    {
        if (p != nullptr)
            VORLA_FREE(kMemTempAlloc, p);
    }
};

typedef rapidjson::GenericValue<rapidjson::UTF8<>, JSONAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JSONAllocator, JSONAllocator> JSONDocument;

// The printers' output: a growable character array under the temporary label.
class TempBufferWriter
{
public:
    typedef char Ch;
    TempBufferWriter() : m_Buffer(kMemTempAlloc) {}
    void Put(char c) { m_Buffer.push_back(c); }
    void Flush() {}
    const char* Data() const { return m_Buffer.data(); }
    size_t Size() const { return m_Buffer.size(); }

private:
    dynamic_array<char> m_Buffer;
};

// Meta flags the pair acts on.
enum : uint32_t
{
    kJSONBooleanByte = 0x100,            // an 8-bit unsigned value travels as a JSON boolean
    kJSONIgnoreUnderFlag2 = 0x80000,     // skipped under instruction flag 0x2
    kJSONHex64 = 0x1000000,              // a 64-bit value travels as 16 hexadecimal digits
};
// Instruction flags.
enum : uint32_t
{
    kJSONInstructionLocalIdentifiers = 0x1,
    kJSONInstructionSkipIgnored = 0x2,
};

// Nesting deeper than this is refused at parse time (the root stays null):
// the parser, the value destructor and the printers all recurse per level.
constexpr int kMaxJSONNestingDepth = 512;
