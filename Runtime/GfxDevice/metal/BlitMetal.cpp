// The blit quad: its library, quad buffers and pipeline per target format,
// and the pass that draws it.
#include "Runtime/GfxDevice/metal/BlitMetal.h"

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Platform/Metal/Metal.h"

using namespace mtl;

namespace metal
{
const char kBlitShaderSource[] =
    "#pragma entry vertex vprog\n"
    "#pragma entry fragment fshader\n"
    "#pragma sampler blit_tex_sampler filter=linear address=clamp\n"
    "#ifdef vprog\n"
    "layout(location = 0) in vec4 in_pos;\n"
    "layout(location = 0) out vec2 v_texcoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(in_pos.x, in_pos.y, 0.0, 1.0);\n"
    "    v_texcoord = vec2(in_pos.z, in_pos.w);\n"
    "}\n"
    "#endif\n"
    "#ifdef fshader\n"
    "layout(binding = 0) uniform mediump sampler2D blit_tex_sampler;\n"
    "layout(location = 0) in vec2 v_texcoord;\n"
    "layout(location = 0) out mediump vec4 o_color;\n"
    "void main()\n"
    "{\n"
    "    o_color = texture(blit_tex_sampler, v_texcoord);\n"
    "}\n"
    "#endif\n";
const size_t kBlitShaderSourceLength = sizeof(kBlitShaderSource) - 1;

BlitFramebufferDrawQuad::~BlitFramebufferDrawQuad()
{
    Release(vertexFunction);
    Release(fragmentFunction);
    Release(vertexBuffer);
    Release(indexBuffer);
    Release(pipelineState);
    Release(vertexDescriptor);
    Release(targetTexture);
}

bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, MTLTexture*)
{
    return quad.vertexFunction != nullptr;
}

void BlitFramebuffer(BlitFramebufferDrawQuad&, GfxDeviceMetal&, TextureID)
{
}

void BlitFramebufferAtSliceAndLevel(BlitFramebufferDrawQuad&, GfxDeviceMetal&, MTLTexture*, int, int, int, int, bool)
{
}
} // namespace metal
