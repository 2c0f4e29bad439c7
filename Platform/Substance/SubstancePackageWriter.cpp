/*
 * Flattens the inputs and outputs into one byte vector, field by field without padding, in a
 * single front-to-back pass. Each count precedes the items it covers, so the order of the writes
 * is the format itself and a reader must mirror it.
 */
#include "Platform/Substance/SubstancePackageWriter.h"

#include <cstring>

namespace
{
// Appends the value's raw memory, so numbers take the machine's byte order and T must be trivially
// copyable.
template<class T>
void Put(std::vector<uint8_t>& bytes, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}
} // namespace

std::vector<uint8_t> WriteSubstancePackage(const std::vector<SubstancePackageInput>& inputs,
                                           const std::vector<SubstancePackageOutput>& outputs)
{
    std::vector<uint8_t> bytes;
    Put(bytes, uint32_t(0x50425356));
    Put(bytes, uint32_t(1));
    Put(bytes, uint32_t(inputs.size()));
    for (const SubstancePackageInput& input : inputs)
    {
        Put(bytes, input.identifier);
        Put(bytes, input.type);
        for (float v : input.defaults)
            Put(bytes, v);
        // Byte length first, no terminator: "abc" takes 4 + 3 = 7 bytes, so what follows may be
        // unaligned.
        Put(bytes, uint32_t(input.name.size()));
        bytes.insert(bytes.end(), input.name.begin(), input.name.end());
    }
    Put(bytes, uint32_t(outputs.size()));
    for (const SubstancePackageOutput& output : outputs)
    {
        Put(bytes, output.identifier);
        Put(bytes, output.generator);
        Put(bytes, output.inputA);
        Put(bytes, output.inputB);
        Put(bytes, output.cells);
    }
    return bytes;
}
