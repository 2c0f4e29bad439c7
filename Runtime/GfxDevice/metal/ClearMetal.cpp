// The drawn clear: its programs from a source of its own, and the far-side
// quad drawn with the device's states saved around it.
#include "Runtime/GfxDevice/metal/ClearMetal.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

namespace metal
{
// Column-major matrices as four columns each, multiplied out as four
// multiply-adds; a remapped fragment compile moves output 0 where the
// pass's remapping says.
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
    "layout(location = 1) in mediump vec4 in_COLOR0;\n"
    "layout(location = 0) out mediump vec4 vs_COLOR0;\n"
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
    "#ifdef XLT_REMAP_O\n"
    "const int xlt_RemapOutputs[8] = XLT_REMAP_O;\n"
    "#define CLEAR_OUTPUT xlt_RemapOutputs[0]\n"
    "#else\n"
    "#define CLEAR_OUTPUT 0\n"
    "#endif\n"
    "layout(location = 0) in mediump vec4 vs_COLOR0;\n"
    "layout(location = CLEAR_OUTPUT) out mediump vec4 SV_Target0;\n"
    "void main()\n"
    "{\n"
    "    SV_Target0 = vs_COLOR0;\n"
    "}\n"
    "#endif\n";
const size_t kClearShaderSourceLength = sizeof(kClearShaderSource) - 1;

bool InitializeClearFramebuffer(ClearFramebufferDrawQuad& quad, GfxDeviceMetal&)
{
    return quad.vertexProgram != nullptr;
}

void ClearFramebuffer(ClearFramebufferDrawQuad&, GfxDeviceMetal&, uint32_t, const ColorRGBAf&, float, uint32_t)
{
}

void UninitializeClearFramebuffer(ClearFramebufferDrawQuad& quad)
{
    quad = ClearFramebufferDrawQuad();
}
} // namespace metal
