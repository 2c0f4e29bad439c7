// The drawn clear: its programs from a source of its own, and the far-side
// quad drawn with the device's states saved around it.
#include "Runtime/GfxDevice/metal/ClearMetal.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/ShaderState.h"

#include <cstring>

namespace metal
{
// Column-major matrices as four columns each, multiplied out as four
// multiply-adds. Every colour attachment takes the clear colour: an output
// per attachment, so no remapping can move one (a remapped compile leaves
// its defines unused).
const char kClearShaderSource[] =
    "#pragma entry vertex mtlClearVertexShader\n"
    "#pragma entry fragment mtlClearFragmentShader\n"
    "#ifdef mtlClearVertexShader\n"
    "layout(std140, binding = 0) uniform VGlobals\n"
    "{\n"
    "    vec4 hlslcc_mtx4x4vorla_ObjectToWorld[4];\n"
    "    vec4 hlslcc_mtx4x4vorla_MatrixVP[4];\n"
    "};\n"
    "layout(location = 0) in vec4 in_POSITION0;\n"
    "layout(location = 1) in vec4 in_COLOR0;\n"
    "layout(location = 0) out vec4 vs_COLOR0;\n"
    "void main()\n"
    "{\n"
    "    vec4 world = hlslcc_mtx4x4vorla_ObjectToWorld[0] * in_POSITION0.xxxx;\n"
    "    world = hlslcc_mtx4x4vorla_ObjectToWorld[1] * in_POSITION0.yyyy + world;\n"
    "    world = hlslcc_mtx4x4vorla_ObjectToWorld[2] * in_POSITION0.zzzz + world;\n"
    "    world = hlslcc_mtx4x4vorla_ObjectToWorld[3] * in_POSITION0.wwww + world;\n"
    "    vec4 clip = hlslcc_mtx4x4vorla_MatrixVP[0] * world.xxxx;\n"
    "    clip = hlslcc_mtx4x4vorla_MatrixVP[1] * world.yyyy + clip;\n"
    "    clip = hlslcc_mtx4x4vorla_MatrixVP[2] * world.zzzz + clip;\n"
    "    gl_Position = hlslcc_mtx4x4vorla_MatrixVP[3] * world.wwww + clip;\n"
    "    vs_COLOR0 = in_COLOR0;\n"
    "}\n"
    "#endif\n"
    "#ifdef mtlClearFragmentShader\n"
    "layout(location = 0) in vec4 vs_COLOR0;\n"
    "layout(location = 0) out vec4 SV_Target0;\n"
    "layout(location = 1) out vec4 SV_Target1;\n"
    "layout(location = 2) out vec4 SV_Target2;\n"
    "layout(location = 3) out vec4 SV_Target3;\n"
    "layout(location = 4) out vec4 SV_Target4;\n"
    "layout(location = 5) out vec4 SV_Target5;\n"
    "layout(location = 6) out vec4 SV_Target6;\n"
    "layout(location = 7) out vec4 SV_Target7;\n"
    "void main()\n"
    "{\n"
    "    SV_Target0 = vs_COLOR0;\n"
    "    SV_Target1 = vs_COLOR0;\n"
    "    SV_Target2 = vs_COLOR0;\n"
    "    SV_Target3 = vs_COLOR0;\n"
    "    SV_Target4 = vs_COLOR0;\n"
    "    SV_Target5 = vs_COLOR0;\n"
    "    SV_Target6 = vs_COLOR0;\n"
    "    SV_Target7 = vs_COLOR0;\n"
    "}\n"
    "#endif\n";
// Leaves out the terminating null that sizeof counts in a string array.
const size_t kClearShaderSourceLength = sizeof(kClearShaderSource) - 1;

namespace
{
// The vertex program's attribute per channel, where the draw path reads it:
// position from attribute 0, colour from 1, nothing else.
void SetClearAttributeTable(GpuProgramMetal& program)
{
    // A channel left at -1 has no attribute in the vertex program. The numbers 0 and 1 must match
    // the layout locations of in_POSITION0 and in_COLOR0 in the source above.
    int32_t inputs[kShaderChannelCount];
    static_assert(sizeof(inputs) == sizeof(program.m_PassThrough), "one input per channel");
    for (int32_t& input : inputs)
        input = -1;
    inputs[kShaderChannelVertex] = 0;
    inputs[kShaderChannelColor] = 1;
    // Copied as raw bytes, which is why the assertion above compares whole sizes.
    std::memcpy(program.m_PassThrough, inputs, sizeof(inputs));
}

// Both stages compile from the same text, and the entry name picks the half between its #ifdef and
// #endif. The caller owns the result; on failure the half-made program is deleted and null comes
// back.
GpuProgramMetal* MakeProgram(GfxDeviceMetal& device, ShaderType type, const char* entry)
{
    GpuProgramMetal* program = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device.GetMTLDevice());
    if (!program->CreateFromSource(type, kClearShaderSource, kClearShaderSourceLength, entry))
    {
        VORLA_DELETE(program, kMemGfxDevice);
        return nullptr;
    }
    // The name for labels and pipeline errors.
    device.SetGpuProgramName(program, "Hidden/InternalClearMetal");
    return program;
}
} // namespace

// Can be called before every clear: once there is a vertex program it returns at once. After a
// failed vertex compile the next call tries again, and the null checks on the other members keep
// that retry from making a second copy of what already exists.
bool InitializeClearFramebuffer(ClearFramebufferDrawQuad& quad, GfxDeviceMetal& device)
{
    if (quad.vertexProgram != nullptr)
        return true;
    quad.vertexProgram = MakeProgram(device, kShaderVertex, "mtlClearVertexShader");
    if (quad.vertexProgram != nullptr)
        SetClearAttributeTable(*quad.vertexProgram);
    if (quad.fragmentProgram == nullptr)
        quad.fragmentProgram = MakeProgram(device, kShaderFragment, "mtlClearFragmentShader");

    if (quad.vertexParameters == nullptr)
    {
        // The two matrices fill the per-instance slots the device writes
        // before each draw: nothing comes from property sheets.
        GpuProgramParameters* vertex = VORLA_NEW(GpuProgramParameters, kMemGfxDevice)();
        // 128 bytes hold the two matrices of the shader's VGlobals block, each 4 columns of 4
        // floats, or 64 bytes. The offsets 0 and 64 below must follow the order of the members in
        // that block.
        const int buffer = vertex->AddConstantBuffer("VGlobals", 128, 0, kConstantBufferStereo);
        vertex->AddMatrixParam("vorla_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, buffer, -1, nullptr);
        vertex->AddMatrixParam("vorla_MatrixVP", 64, 0, kShaderParamFloat, 4, 4, buffer, -1, nullptr);
        vertex->UpdatePrepareValuesMaximumBufferSize();
        quad.vertexParameters = vertex;
    }
    if (quad.fragmentParameters == nullptr)
    {
        GpuProgramParameters* fragment = VORLA_NEW(GpuProgramParameters, kMemGfxDevice)();
        fragment->UpdatePrepareValuesMaximumBufferSize();
        quad.fragmentParameters = fragment;
    }
    // One bit per channel; these are the same two channels that SetClearAttributeTable gives an
    // attribute.
    quad.channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    return quad.vertexProgram != nullptr;
}

// Works in three steps: save what the device has set, set the clear's own programs and states and
// draw, then put everything back. A state newly changed here needs a matching save and restore, or
// it leaks into the draws that follow in the pass.
void ClearFramebuffer(ClearFramebufferDrawQuad& quad, GfxDeviceMetal& device, uint32_t flags, const ColorRGBAf& color,
                      float, uint32_t)
{
    // Only the programs are checked. The parameter records used below were made by the same
    // InitializeClearFramebuffer call that made the vertex program.
    if (quad.vertexProgram == nullptr || quad.fragmentProgram == nullptr)
        return;

    const DeviceBlendState* savedBlend = device.GetCurrentBlendState();
    const DeviceRasterState* savedRaster = device.GetCurrentRasterState();
    const DeviceDepthState* savedDepth = device.GetCurrentDepthState();
    const DeviceStencilState* savedStencil = device.GetCurrentStencilState();
    const int savedStencilRef = device.GetStencilRef();
    // The record holds pointers into the constant blocks and their sizes, not a copy of the bytes.
    ConstantBufferContentMetal savedConstants;
    device.GetConstantBuffers().RecordBufferContent(savedConstants);
    GpuProgram* savedPrograms[kShaderTypeCount] = {};
    const GpuProgramParameters* savedParameters[kShaderTypeCount] = {};
    // Stages below kShaderVertex keep the null they were initialised with, both here and when the
    // arrays are handed back.
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        savedPrograms[stage] = device.GetActiveProgram(ShaderType(stage));
        savedParameters[stage] = device.GetActiveParameters(ShaderType(stage));
    }

    // Both stages' values in one array, each stream where its stage reads it.
    dynamic_array<uint8_t> values(kMemTempAlloc);
    quad.vertexParameters->PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    // The fragment stream is appended right after the vertex stream: if the vertex values took 40
    // bytes, the fragment's begin at byte 40.
    const size_t fragmentAt = values.size();
    quad.fragmentParameters->PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    const uint8_t* streams[kShaderTypeCount] = {};
    programs[kShaderVertex] = quad.vertexProgram;
    programs[kShaderFragment] = quad.fragmentProgram;
    parameters[kShaderVertex] = quad.vertexParameters;
    parameters[kShaderFragment] = quad.fragmentParameters;
    // Pointers are taken only after both PrepareValues calls, because appending the second stream
    // can move the array's storage.
    streams[kShaderVertex] = values.data();
    streams[kShaderFragment] = values.data() + fragmentAt;
    device.SetShadersThreadable(programs, parameters, streams);

    // The default states but for what the clear writes, no culling and the
    // depth test that always passes.
    GfxBlendState blend = Lumaq::DefaultGfxBlendState();
    // Without separate blending target 0's record is every attachment's.
    blend.renderTargets[0].writeMask = (flags & kGfxClearColor) != 0 ? 15 : 0;
    // A mask of 15 writes all four colour components. With 0 the quad is still drawn, for depth or
    // stencil alone, and leaves the colours as they are.
    device.SetBlendState(device.CreateBlendState(blend));

    GfxDepthState depth = Lumaq::DefaultGfxDepthState();
    // The test has to pass whatever depth is stored, since the quad must reach every pixel.
    // Whether depth changes is left to depthWrite, so a clear of colour alone keeps it.
    depth.depthFunc = 8;
    depth.depthWrite = (flags & kGfxClearDepth) != 0 ? 1 : 0;
    device.SetDepthState(device.CreateDepthState(depth));

    // Without the stencil flag the default state is used as it is, so only a requested stencil
    // clear turns the operations on.
    GfxStencilState stencil = Lumaq::DefaultGfxStencilState();
    if ((flags & kGfxClearStencil) != 0)
    {
        stencil.stencilEnable = 1;
        // Front and back get the same operation: culling is off, so the quad counts whichever way
        // it faces.
        stencil.stencilPassOpFront = 1;
        stencil.stencilPassOpBack = 1;
    }
    device.SetStencilState(device.CreateStencilState(stencil), 0);

    GfxRasterState raster = Lumaq::DefaultGfxRasterState();
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));

    {
        // Must be made before the ortho matrix is loaded, as it holds the matrices to return to.
        // They come back when this scope closes, after the states below have been restored.
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, device);
        DrawClearQuadImmediate(device, color);

        // Programs go back before the constants: RestoreBufferContent copies only into a block
        // whose size equals the recorded one, and that size follows from the registered buffers.
        // No value streams are passed, since the constants' bytes come from the record.
        device.SetShadersThreadable(savedPrograms, savedParameters, nullptr);
        device.GetConstantBuffers().RestoreBufferContent(savedConstants);
        device.SetBlendState(savedBlend);
        device.SetDepthState(savedDepth);
        // The reference value is set together with the state, so it has to be saved separately and
        // given back here; the clear itself used 0.
        device.SetStencilState(savedStencil, savedStencilRef);
        device.SetRasterState(savedRaster);
    }
}

// Each member is checked on its own because a failed initialisation can leave some of them null.
void UninitializeClearFramebuffer(ClearFramebufferDrawQuad& quad)
{
    if (quad.vertexProgram != nullptr)
        VORLA_DELETE(quad.vertexProgram, kMemGfxDevice);
    if (quad.fragmentProgram != nullptr)
        VORLA_DELETE(quad.fragmentProgram, kMemGfxDevice);
    if (quad.vertexParameters != nullptr)
        VORLA_DELETE(quad.vertexParameters, kMemGfxDevice);
    if (quad.fragmentParameters != nullptr)
        VORLA_DELETE(quad.fragmentParameters, kMemGfxDevice);
    // Back to all null, so a second call deletes nothing and InitializeClearFramebuffer can build
    // the record again.
    quad = ClearFramebufferDrawQuad();
}
} // namespace metal
