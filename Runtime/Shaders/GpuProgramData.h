#pragma once
// The readers of one program-variant entry of a shader's decompressed
// program blob. Entries are outside input: every read is bounds-checked
// against the entry's end and a failed read refuses the whole entry. Any
// thread; only the keyword registry is shared, and it guards itself.

#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>

namespace Lumaq
{
struct SerializedSubProgram;

enum GpuProgramDataVersion : uint32_t
{
    kGpuProgramDataVersionOldest = 201609011u,
    kGpuProgramDataVersionStructs = 201703280u,
    kGpuProgramDataVersionMultisampledTextures = 201708220u,
};

// The program type of an entry; 0 when unknown (too short, too old).
int GetGpuProgramTypeFromData(const uint8_t* begin, const uint8_t* end);

// A complete record the caller owns (VORLA_DELETE under kMemShader), or
// null when the entry is refused. codeOffset: the first code byte from begin.
SerializedSubProgram* LoadGpuProgramFromData(const uint8_t* begin, const uint8_t* end, size_t& codeOffset);

// A length word, the text and its padding to 4 bytes; false, text untouched,
// when they do not lie wholly before end.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, core::string& text);
} // namespace Lumaq
