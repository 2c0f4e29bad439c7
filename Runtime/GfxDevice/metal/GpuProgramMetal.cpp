/*
 * Compiles Metal shader source at run time and caches the resulting functions by remap state.
 * CreateMetalShaderLumaq splits a blob and hands its source and entry name to the program, which
 * copies both and then asks GetShader for the identity state. Later states take the same path, so
 * source and entry name must be set before GetShader runs. A cache miss goes through
 * CreateMTLLibraryFromSource and LoadBinary, and the map owns each function until the program is
 * destroyed.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

GpuProgramMetal::GpuProgramMetal(mtl::MTLDevice* device) : m_Device(mtl::Retain(device))
{
}

GpuProgramMetal::~GpuProgramMetal()
{
    // The map holds one reference per function, the one LoadBinary returned. Pointers from
    // GetShader are borrowed, so a caller that outlives the program must retain its own.
    for (auto& cached : m_Functions)
        mtl::Release(cached.second);
    mtl::Release(m_Device);
}

void GpuProgramMetal::CreateFromLumaqSource(ShaderGpuProgramType type, const char* entryName, const char* source,
                                            size_t length)
{
    m_ShaderType = type == kShaderGpuProgramMetalVS ? kShaderVertex : kShaderFragment;
    m_Source.assign(source, length);
    m_EntryName = entryName;
    if (GetShader(MetalIORemapState()) == nullptr)
        m_NotSupported = true;
}

bool GpuProgramMetal::CreateFromSource(ShaderType shaderType, const char* source, size_t length, const char* entryName)
{
    m_ShaderType = shaderType == kShaderVertex ? kShaderVertex : kShaderFragment;
    m_Source.assign(source, length);
    m_EntryName = entryName;
    return GetShader(MetalIORemapState()) != nullptr;
}

mtl::MTLFunction* GpuProgramMetal::GetShader(const MetalIORemapState& state)
{
    auto found = m_Functions.find(state);
    if (found != m_Functions.end())
        return found->second;
    mtl::MTLLibrary* library = CreateMTLLibraryFromSource(m_Device, m_Source.c_str(), m_Source.size(), true, state);
    if (library == nullptr)
        return nullptr;
    mtl::MTLFunction* function = LoadBinary(library, m_EntryName.c_str());
    // The library is needed only for the lookup. Releasing it before the null check covers both
    // outcomes, so a missing entry point does not leak it.
    mtl::Release(library);
    if (function != nullptr)
        m_Functions.insert(std::make_pair(state, function));
    return function;
}

mtl::MTLFunction* GpuProgramMetal::LoadBinary(mtl::MTLLibrary* library, const char* name)
{
    mtl::MTLFunction* function = library->newFunctionWithName(name);
    if (function == nullptr)
        printf_console("Metal: Failed to get shader entry point '%s'\n", name);
    return function;
}

GpuProgramMetal* CreateMetalShaderLumaq(mtl::MTLDevice* device, ShaderGpuProgramType type, const uint8_t* blob,
                                        size_t size)
{
    GpuProgramMetal* program = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    // The source pointer in the parts points into the blob, which must stay alive until the
    // program has copied it.
    const MetalProgramBlobParts parts = SplitMetalProgramBlob(blob, size);
    if (parts.hasSource)
        program->CreateFromLumaqSource(type, parts.entryName.c_str(), reinterpret_cast<const char*>(parts.source),
                                       parts.sourceLength);
    return program;
}

mtl::MTLLibrary* CreateMTLLibraryFromSource(mtl::MTLDevice* device, const char* source, size_t length, bool fastMath,
                                            const MetalIORemapState& state)
{
    if (device == nullptr)
        return nullptr;
    // The error comes autoreleased; it is read before this pool goes.
    mtl::MTLAutoreleasePool pool;
    mtl::MTLCompileOptions* options = mtl::MTLCompileOptions::New();
    options->setFastMathEnabled(fastMath);
    // Joined, not formatted: the engine's formatting stops at 10 KiB, and
    // sources are longer.
    core::string text;
    if (!state.IsIdentity())
    {
        text = MetalRemapDefines(state);
        text += "\n";
    }
    text.append(source, length);
    mtl::MTLError* error = nullptr;
    mtl::MTLLibrary* library = device->newLibraryWithSource(text.c_str(), options, &error);
    mtl::Release(options);
    // An error object does not mean failure: Metal also reports warnings this way beside a valid
    // library. The result therefore depends on the library pointer alone.
    if (error != nullptr)
    {
        const char* description = error->localizedDescription();
        printf_console("%s\n%s\n\n", description != nullptr && description[0] != '\0' ? description : "<unknown>",
                       error->localizedFailureReason() != nullptr ? error->localizedFailureReason() : "");
        DebugTextLineByLine(text.c_str());
    }
    return library;
}
