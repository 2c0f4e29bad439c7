/*
 * Packs the parameter values of all chosen stages into one buffer in two passes. The first clears
 * the outputs, appends each stage's values and notes where they start; the second turns those
 * offsets into pointers.
 */
#include "Runtime/Shaders/ShaderParameterBuffer.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace GraphicsHelper
{
void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* values[kShaderTypeCount], const Lumaq::SubPrograms& subPrograms,
                                  const ShaderPropertySheet* local, const ShaderPropertySheet* global)
{
    size_t offsets[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        programs[stage] = nullptr;
        parameters[stage] = nullptr;
        values[stage] = nullptr;
        const Lumaq::SubProgram* sub = subPrograms[stage];
        if (sub == nullptr)
            continue;
        // Taken before PrepareValues appends. If the buffer starts empty and the first stage adds
        // 64 bytes, the next one starts at 64; bytes already in the buffer are kept and shift
        // every offset.
        offsets[stage] = buffer.size();
        sub->GetParams().PrepareValues(local, global, buffer, 0, nullptr, nullptr);
        programs[stage] = sub->GetGpuProgram();
        parameters[stage] = &sub->GetParams();
    }
    // Pointers only now: the buffer may have moved while it grew.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (parameters[stage] != nullptr)
            values[stage] = buffer.data() + offsets[stage];
}
} // namespace GraphicsHelper
