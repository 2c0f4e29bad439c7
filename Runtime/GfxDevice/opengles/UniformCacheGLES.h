#pragma once
// The last values of a GLSL program's plain uniforms (those outside uniform
// blocks). The program writes values and change stamps; Submit uploads what
// changed since the stamp it is given. Thread that owns the GL context only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>

class UniformCacheGLES
{
public:
    struct Entry
    {
        int32_t nameID;
        // In floats, into the value array.
        uint32_t offset;
        uint32_t stamp;
    };

    UniformCacheGLES();

    // One entry per value parameter, in their order; each parameter's GL
    // location is appended to locations. Values start as NaN so that the
    // first submission uploads them all.
    void Create(const GpuProgramParameters& parameters, dynamic_array<int32_t>& locations);
    void Submit(uint32_t stamp, const GpuProgramParameters& parameters, const dynamic_array<int32_t>& locations) const;

    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    Entry& GetEntry(int index) { return m_Entries[index]; }
    float* GetValues(int index) { return m_Values.data() + m_Entries[index].offset; }

private:
    dynamic_array<Entry> m_Entries;
    dynamic_array<float> m_Values;
};
