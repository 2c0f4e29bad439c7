#pragma once
// A GLSL program of the GL device: one text holding every stage, cut into
// stage sources, compiled and linked by the driver, its attributes bound by
// name and its uniforms reflected into the engine's parameter record.
// Programs with runtime-sized instancing arrays get one variant per array
// size, compiled on demand. Thread that owns the GL context only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"

#include <GLES3/gl3.h>

#include <cstdint>

class ConstantBuffersGLES;
class GpuProgramParameters;
class PropertyNamesSet;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    enum Stage { kVertex = 0, kFragment, kGeometry, kHull, kDomain, kStageCount };

    struct GLProgram
    {
        int32_t arraySize;
        GLuint name;
        uint32_t applyCounter;
        // One per value parameter, then the six per-instance matrix slots.
        dynamic_array<int32_t> locations;
    };

    // For each value parameter and per-instance matrix slot the uniform's
    // index in the first program (-1 none), then the sampler uniforms in order.
    struct ActiveUniformIndices
    {
        dynamic_array<int32_t> values;
        dynamic_array<int32_t> instanceMatrices;
        dynamic_array<int32_t> samplers;
    };

    struct ShaderPatchingInfo
    {
        core::string sources[kStageCount];
        // Where "#ifndef VORLA_RUNTIME_INSTANCING_ARRAY_SIZE" sits; -1 absent.
        int64_t markers[kStageCount] = { -1, -1, -1, -1, -1 };
        core::string debugName;
        ActiveUniformIndices indices;
        bool kept = false;
    };

    // An empty source leaves a program that is not supported.
    GlslGpuProgramGLES(const dynamic_array<uint8_t>& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;
    GlslGpuProgramGLES(const GlslGpuProgramGLES&) = delete;
    GlslGpuProgramGLES& operator=(const GlslGpuProgramGLES&) = delete;

    // Makes the variant of the array size current and submits the uniforms
    // changed since its last submission.
    void Bind(uint32_t applyCounter, const GpuProgramParameters& parameters, int instancingArraySize);
    // Reads the value blocks of a prepared stream: global values go into the
    // uniform cache, constant-buffer values into constantBuffers. Returns the
    // position after the value blocks, where the texture section starts.
    const uint8_t* ApplyGpuProgramGLES(uint32_t applyCounter, const GpuProgramParameters& parameters, const uint8_t* stream,
        ConstantBuffersGLES& constantBuffers, bool bindConstantBuffers);
    void SetGpuProgramName(const core::string& name);
    void Clear();

    // The variant of the array size becomes current; true when it changed.
    bool SwitchProgram(int arraySize);

    GLuint GetGLProgram() const { return m_Programs.empty() ? 0 : m_Programs[m_Current].name; }
    const dynamic_array<GLProgram>& GetPrograms() const { return m_Programs; }
    const ShaderPatchingInfo& GetPatchingInfo() const { return m_Patching; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    int GetPatchVertices() const { return m_PatchVertices; }
    int GetGeometryInputType() const { return m_GeometryInputType; }
    bool HasStage(Stage stage) const { return m_HasStage[stage]; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }

private:
    bool Create(const core::string& text);
    bool CompileProgram(GLuint& program, const core::string (&sources)[kStageCount]);

    dynamic_array<GLProgram> m_Programs;
    int m_Current = 0;
    ShaderPatchingInfo m_Patching;
    UniformCacheGLES m_UniformCache;
    int m_GeometryInputType = 0;
    bool m_HasStage[kStageCount] = {};
    int m_PatchVertices = 0;
    uint32_t m_ClipDistanceMask = 0;
    uint32_t m_ChannelMask = 0;
};

namespace gles
{
// Reflects the linked, current program into parameters. With indices the
// active-uniform indices of instanced variants are collected.
void FillParamsBaseGLES(GLuint program, GpuProgramParameters& parameters, PropertyNamesSet* names,
    GlslGpuProgramGLES::ActiveUniformIndices* indices, bool instancing);
// The locations in a new variant of the uniforms the first program reflected.
void FindUniformLocations(GLuint program, GLuint firstProgram, const GlslGpuProgramGLES::ActiveUniformIndices& indices,
    dynamic_array<int32_t>& locations);
// Binds the known attribute names the source uses, in order of discovery;
// false when the device has too few attributes.
bool BindVertexProgramAttributes(const core::string& vertexSource, GLuint program, uint32_t& channelMask);
GLuint CompileFragmentShader(const core::string& source, bool powerVRWorkaround);
void SplitSourceIntoHeaderAndProgram(const core::string& source, core::string& header, core::string& body);
void PatchShaderSourceForAdrenoES3Workaround(const core::string& source, core::string& out);
} // namespace gles
