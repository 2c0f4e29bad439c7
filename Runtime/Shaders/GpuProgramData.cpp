/*
 * Decodes one serialized program variant into a SerializedSubProgram. ReadInto walks the entry
 * front to back with a single cursor: header, keywords, code, channel bindings, constant buffers,
 * then resources. The small readers advance that cursor only when the bytes fit, and a short read
 * returns false up the chain. LoadGpuProgramFromData then deletes the half-filled record, so the
 * caller gets a complete one or null.
 */
#include "Runtime/Shaders/GpuProgramData.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstring>

namespace Lumaq
{
namespace
{
// A cursor beyond the end counts as zero bytes left; a plain subtraction would turn into a huge
// unsigned size and pass the checks.
size_t Remaining(const uint8_t* cursor, const uint8_t* end)
{
    return cursor <= end ? static_cast<size_t>(end - cursor) : 0;
}

bool ReadWord(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (Remaining(cursor, end) < 4)
        return false;
    // Copying with memcpy avoids an unaligned 32-bit load, since the entry may start at any
    // address.
    std::memcpy(&value, cursor, 4);
    cursor += 4;
    return true;
}

// The bytes of n with their padding, or false when they do not fit.
bool SkipPadded(const uint8_t*& cursor, const uint8_t* end, uint32_t n)
{
    // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8. The sum is 64-bit because a length
    // of 0xFFFFFFFF would wrap to 0 in 32 bits and pass the bounds check.
    const uint64_t padded = (uint64_t(n) + 3u) & ~uint64_t(3);
    if (Remaining(cursor, end) < padded)
        return false;
    cursor += padded;
    return true;
}

struct NumberEntry
{
    core::string name;
    uint32_t type, rows, columns, matrix, arraySize, index;
};

// The && chain reads left to right, so the order of these calls is the stored field order and must
// not be rearranged.
bool ReadNumberEntry(const uint8_t*& cursor, const uint8_t* end, NumberEntry& entry)
{
    return ReadString(cursor, end, entry.name) && ReadWord(cursor, end, entry.type) &&
           ReadWord(cursor, end, entry.rows) && ReadWord(cursor, end, entry.columns) &&
           ReadWord(cursor, end, entry.matrix) && ReadWord(cursor, end, entry.arraySize) &&
           ReadWord(cursor, end, entry.index);
}

// A matrix passes on its row count and a vector its column count; the other dimension is dropped.
void AddNumber(SerializedSubProgram& record, const NumberEntry& entry, const char* name)
{
    if (entry.matrix != 0)
        record.AddMatrixParam(name, int(entry.index), int(entry.arraySize), int(entry.type), int(entry.rows));
    else
        record.AddVectorParam(name, int(entry.index), int(entry.arraySize), int(entry.type), int(entry.columns));
}

// On false the record may be partly filled, so the caller has to discard it.
bool ReadInto(SerializedSubProgram& record, const uint8_t* begin, const uint8_t* end, size_t& codeOffset)
{
    const uint8_t* cursor = begin;
    uint32_t version = 0, type = 0, skipped = 0, keywordCount = 0;
    if (!ReadWord(cursor, end, version) || version < kGpuProgramDataVersionOldest)
        return false;
    if (!ReadWord(cursor, end, type))
        return false;
    record.m_GpuProgramType = int32_t(type);
    // These four words are not kept, but they must be consumed so that the keyword count is read
    // from the right place.
    for (int i = 0; i < 4; ++i)
        if (!ReadWord(cursor, end, skipped))
            return false;
    if (!ReadWord(cursor, end, keywordCount))
        return false;

    record.m_KeywordSet.Reset();
    core::string text;
    // A huge count reserves no memory up front; the loop simply ends at the first string that does
    // not fit.
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        if (!ReadString(cursor, end, text))
            return false;
        record.m_KeywordSet.Enable(keywords::Create(text.c_str()));
    }

    uint32_t codeSize = 0;
    if (!ReadWord(cursor, end, codeSize) || Remaining(cursor, end) < codeSize)
        return false;
    // Taken before the code is skipped, so it marks the first code byte. With no keywords, eight
    // words come before it and the offset is 32.
    codeOffset = static_cast<size_t>(cursor - begin);
    // Copies exactly codeSize bytes; the padding is stepped over afterwards and never becomes part
    // of the program.
    record.m_ProgramCode.assign(cursor, cursor + codeSize);
    if (!SkipPadded(cursor, end, codeSize))
        return false;

    uint32_t sourceMap = 0, bindingCount = 0;
    if (!ReadWord(cursor, end, sourceMap) || !ReadWord(cursor, end, bindingCount))
        return false;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        uint32_t source = 0, target = 0;
        if (!ReadWord(cursor, end, source) || !ReadWord(cursor, end, target))
            return false;
        record.m_Channels.Bind(int32_t(source), int32_t(target));
    }
    // OR-ing the stored map in after the bindings keeps the bits the record already has.
    record.m_Channels.m_SourceMap |= int32_t(sourceMap);

    uint32_t bufferCount = 0;
    if (!ReadWord(cursor, end, bufferCount))
        return false;
    // Reused for each parameter; a successful read replaces all its fields, so nothing carries
    // over from the one before.
    NumberEntry entry;
    for (uint32_t block = 0; block < bufferCount; ++block)
    {
        core::string bufferName;
        uint32_t bufferSize = 0, paramCount = 0;
        if (!ReadString(cursor, end, bufferName) || !ReadWord(cursor, end, bufferSize) ||
            !ReadWord(cursor, end, paramCount))
            return false;
        // The first block is the global one: its values belong to no buffer record.
        if (block != 0)
            record.SetConstBuffer(bufferName.c_str(), int(bufferSize));
        for (uint32_t i = 0; i < paramCount; ++i)
        {
            if (!ReadNumberEntry(cursor, end, entry))
                return false;
            AddNumber(record, entry, entry.name.c_str());
        }
        // Entries older than this version have no struct section, so the next word already belongs
        // to the following block.
        if (version < kGpuProgramDataVersionStructs)
            continue;
        uint32_t structCount = 0;
        if (!ReadWord(cursor, end, structCount))
            return false;
        for (uint32_t s = 0; s < structCount; ++s)
        {
            core::string structName;
            uint32_t index = 0, arraySize = 0, structSize = 0, memberCount = 0;
            if (!ReadString(cursor, end, structName) || !ReadWord(cursor, end, index) ||
                !ReadWord(cursor, end, arraySize) || !ReadWord(cursor, end, structSize) ||
                !ReadWord(cursor, end, memberCount))
                return false;
            record.AddStructParam(structName.c_str(), int(index), int(arraySize), int(structSize));
            for (uint32_t m = 0; m < memberCount; ++m)
            {
                if (!ReadNumberEntry(cursor, end, entry))
                    return false;
                // Members are stored flat under a dotted name: member "color" of struct "light"
                // becomes "light.color".
                const core::string dotted = structName + "." + entry.name;
                AddNumber(record, entry, dotted.c_str());
            }
        }
    }

    uint32_t resourceCount = 0;
    if (!ReadWord(cursor, end, resourceCount))
        return false;
    for (uint32_t i = 0; i < resourceCount; ++i)
    {
        core::string name;
        uint32_t kind = 0, index = 0, extra = 0;
        if (!ReadString(cursor, end, name) || !ReadWord(cursor, end, kind) || !ReadWord(cursor, end, index) ||
            !ReadWord(cursor, end, extra))
            return false;
        switch (kind)
        {
            case 0:
            {
                uint32_t multisampled = 0;
                // The extra word exists only from this version on. For older entries nothing is
                // read and the texture counts as not multisampled.
                if (version >= kGpuProgramDataVersionMultisampledTextures && !ReadWord(cursor, end, multisampled))
                    return false;
                // The word packs a sampler index in its upper 24 bits and another value in the low
                // byte: 0x00000302 gives sampler 3 and value 2, while 0xFFFFFF02 gives sampler -1
                // and value 2.
                const uint32_t sampler = extra >> 8;
                record.AddTextureParam(name.c_str(), int(index), sampler == 0xFFFFFFu ? -1 : int(sampler),
                                       multisampled != 0, int(extra & 0xFFu));
                break;
            }
            case 1: record.BindCB(name.c_str(), int(index)); break;
            case 2: record.AddBufferParam(name.c_str(), int(index)); break;
            case 3: record.AddUAVParam(name.c_str(), int(index), int(extra)); break;
            case 4: record.AddSamplerParam(extra, int(index)); break;
            // An unknown kind is ignored; its name and three words have been consumed, so the next
            // record is still read from its start.
            default: break;
        }
    }
    return true;
}
} // namespace

// Works on a copy of the cursor and commits it last, so a failure leaves the caller's cursor where
// it was. A zero length yields empty text and advances by 4 bytes.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, core::string& text)
{
    const uint8_t* at = cursor;
    uint32_t length = 0;
    if (!ReadWord(at, end, length))
        return false;
    const uint8_t* textStart = at;
    if (!SkipPadded(at, end, length))
        return false;
    text.assign(reinterpret_cast<const char*>(textStart), length);
    cursor = at;
    return true;
}

// Looks only at the first two words, so the type can be learned without decoding the entry.
int GetGpuProgramTypeFromData(const uint8_t* begin, const uint8_t* end)
{
    if (Remaining(begin, end) < 8)
        return 0;
    uint32_t version = 0, type = 0;
    std::memcpy(&version, begin, 4);
    std::memcpy(&type, begin + 4, 4);
    return version >= kGpuProgramDataVersionOldest ? int(type) : 0;
}

SerializedSubProgram* LoadGpuProgramFromData(const uint8_t* begin, const uint8_t* end, size_t& codeOffset)
{
    SerializedSubProgram* record = VORLA_NEW(SerializedSubProgram, kMemShader)();
    size_t offset = 0;
    if (!ReadInto(*record, begin, end, offset))
    {
        VORLA_DELETE(record, kMemShader);
        return nullptr;
    }
    // Written only on success; a refused entry leaves the caller's variable unchanged.
    codeOffset = offset;
    return record;
}
} // namespace Lumaq
