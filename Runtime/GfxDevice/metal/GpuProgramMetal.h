#pragma once
// Metal GPU programs: one vertex or fragment function compiled at run time
// from the source its program blob carries, once per fragment remapping
// (the layout of a fragment function's inputs and outputs is known only when
// a pipeline is assembled), each kept under its remap state. Programs are
// made, compiled and applied on the thread that owns the real device.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/MetalIORemapState.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;
class GpuProgramParameters;
namespace mtl
{
class MTLDevice;
class MTLFunction;
class MTLLibrary;
} // namespace mtl

// The parts of a program blob: a u32 source offset, the zero-terminated
// entry name from byte 4, the source from that offset to the end.
struct MetalProgramBlobParts
{
    core::string entryName;
    const uint8_t* source = nullptr;
    size_t sourceLength = 0;
    bool hasSource = false;
};

// Blobs are outside input: the name is read no further than the source
// offset and the blob's end (a missing NUL ends it there); under 5 bytes or
// with the source offset not below the size there is no source.
MetalProgramBlobParts SplitMetalProgramBlob(const uint8_t* blob, size_t size);

// Where applied parameter values go: the device's constant-buffer manager
// and its compute-buffer bindings.
class MetalProgramTarget
{
public:
    virtual ~MetalProgramTarget() {}
    // Key: buffer size in the high 32 bits, name index in the low ones.
    // The binding index, -1 when the buffer is not registered.
    virtual int FindCbIndex(uint64_t key) = 0;
    // 1 when bytes were written, 0 otherwise.
    virtual int WriteConstant(int binding, uint32_t byteOffset, const void* source, uint32_t length) = 0;
    virtual void SetComputeBufferForShader(ShaderType shaderType, int bindPoint, ComputeBufferID buffer) = 0;
};

class GpuProgramMetal : public GpuProgram
{
public:
    // The device the functions are compiled on; the program keeps a reference.
    explicit GpuProgramMetal(mtl::MTLDevice* device);
    ~GpuProgramMetal() override;

    // Type 23 a vertex program, any other a fragment one. Compiles the
    // identity state at once and marks the program not supported without it.
    void CreateFromLumaqSource(ShaderGpuProgramType type, const char* entryName, const char* source, size_t length);
    // The device's own programs: shader type 1 vertex, else fragment. True
    // when a function was made.
    bool CreateFromSource(ShaderType shaderType, const char* source, size_t length, const char* entryName);

    // The function for the state, compiled on first request; null when the
    // source does not compile or lacks the entry (then nothing is kept and a
    // later request compiles again). The program holds the reference.
    mtl::MTLFunction* GetShader(const MetalIORemapState& state);
    // A new reference to the library's function of that name, or null (logged).
    static mtl::MTLFunction* LoadBinary(mtl::MTLLibrary* library, const char* name);

    // Writes the prepared stream's values, textures and compute buffers;
    // returns the position after the buffer section.
    const uint8_t* ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* stream,
                                   MetalProgramTarget& target, GfxDevice& device) const;

    ShaderType GetShaderType() const { return m_ShaderType; }
    const core::string& GetSource() const { return m_Source; }
    const core::string& GetEntryName() const { return m_EntryName; }
    // The shader's name for labels and pipeline errors; empty until named.
    void SetProgramName(const char* name) { m_ProgramName = name != nullptr ? name : ""; }
    const core::string& GetProgramName() const { return m_ProgramName; }
    size_t GetCachedFunctionCount() const { return m_Functions.size(); }

private:
    mtl::MTLDevice* m_Device;
    ShaderType m_ShaderType = kShaderFragment;
    core::string m_Source;
    core::string m_EntryName;
    core::string m_ProgramName;
    core::hash_map<MetalIORemapState, mtl::MTLFunction*, MetalIORemapStateHash> m_Functions;
};

// The program factory's maker for types 23 and 24 on the Metal device.
GpuProgramMetal* CreateMetalShaderLumaq(mtl::MTLDevice* device, ShaderGpuProgramType type, const uint8_t* blob,
                                        size_t size);

// A new library from the source (the identity state compiles the bytes as
// they are; any other puts its defines first), or null. Errors and warnings
// are logged with the whole source, line by line.
mtl::MTLLibrary* CreateMTLLibraryFromSource(mtl::MTLDevice* device, const char* source, size_t length, bool fastMath,
                                            const MetalIORemapState& state);

// Converts `count` values to the parameter type and writes them in one
// WriteConstant at the byte offset; binding -1 writes nothing. Float (0) as
// is, bool (2) one byte each, half (3) and short (4) two bytes, any other
// type a 32-bit integer, each truncated toward zero.
void WriteToCB(MetalProgramTarget& target, int binding, int type, uint32_t byteOffset, const float* values,
               uint32_t count);
