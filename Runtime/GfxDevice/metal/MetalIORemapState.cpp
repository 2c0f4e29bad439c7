/*
 * Turns a remap state into the two macro definitions that precede a shader's source.
 */
#include "Runtime/GfxDevice/metal/MetalIORemapState.h"

#include "Runtime/Utilities/Word.h"

core::string MetalRemapDefines(const MetalIORemapState& state)
{
    if (state.IsIdentity())
        return core::string();
    // Field k is the k-th group of four bits from the low end: in 0x76543210, field 2 is 2.
    auto field = [](uint32_t word, int k) { return int((word >> (4 * k)) & 0xF); };
    const uint32_t i = state.inputs, o = state.outputs;
    return Format("#define XLT_REMAP_I {%d,%d,%d,%d,%d,%d,%d,%d}\n#define XLT_REMAP_O {%d,%d,%d,%d,%d,%d,%d,%d}",
                  field(i, 0), field(i, 1), field(i, 2), field(i, 3), field(i, 4), field(i, 5), field(i, 6), field(i, 7),
                  field(o, 0), field(o, 1), field(o, 2), field(o, 3), field(o, 4), field(o, 5), field(o, 6), field(o, 7));
}
