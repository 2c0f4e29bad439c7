/*
 * Draws a texture into the current framebuffer with one oversized triangle, through a program that
 * can force alpha to 1 and encode linear colour as sRGB. InitializeBlitFramebuffer must have
 * succeeded on a quad first, as it fills in the program, buffers and state objects that Draw uses.
 * Both BlitFramebuffer forms hand Draw an offset and scale for the texture coordinates; the longer
 * one also moves the viewport for the length of the draw.
 */
#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// The shader sources use macros for the keywords that differ between GLSL versions. This set
// leaves DECLARE_FRAG_COLOR out, since gl_FragColor is built in, and the fragment shader's #ifdef
// then drops the output declaration.
const char* kDefinesES2 = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
                          "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char* kDefines = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
                       "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
                       "#define SAMPLE_TEXTURE_2D texture\n";
// A #version line must come before any other code, so it fills the first %s. On the triangle x
// runs from -1 to 3 while u runs from 0 to 2: at the viewport's right edge, x = 1, u is exactly 1,
// and what lies beyond is clipped.
const char* kVertexShader = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                            "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                            "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
const char* kFragmentShader = "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                              "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                              "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
// The step picks a formula for each channel: 0.002 lies below 0.003130 and gives 0.002 * 12.92 =
// 0.0258, while 0.5 gives about 0.749 * 1.055 - 0.055 = 0.735.
const char* kLinearToSRGB = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                            "vec3(0.055), step(vec3(0.003130), c));\n}\n";

// One triangle over the whole viewport: (x, y, u, v).
const float kVertices[12] = { -1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f };
const uint16_t kIndices[3] = { 0, 1, 2 };

// The engine's compare functions, blend factors and operations by number.
constexpr uint8_t kCompareDisabled = 0;
constexpr uint8_t kCompareAlways = 8;
constexpr uint8_t kBlendZero = 0;
constexpr uint8_t kBlendOne = 1;
constexpr uint8_t kBlendOpAdd = 0;

const char* VersionLine(int level)
{
    if (level >= kGfxLevelES3 && level <= kGfxLevelES31AEP)
        return "#version 300 es";
    return level == kGfxLevelES2 ? "" : "#version 150";
}

// The returned text refers to c, the sampled colour in kFragmentShader's main, and to
// LinearToSRGB, which is in the source only for the same conversion value. Alpha is never encoded.
const char* OutputExpression(BlitFramebufferAlphaMode alphaMode, BlitFramebufferColorSpaceConversion conversion)
{
    if (conversion == kBlitFramebufferLinearToSRGB)
        return alphaMode == kBlitFramebufferAlphaOpaque ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)";
    return alphaMode == kBlitFramebufferAlphaOpaque ? "vec4(c.rgb, 1.0)" : "c";
}

// Viewport, scissor and framebuffer are the caller's to set. The program and the blend, depth,
// stencil and raster states stay as set here; nothing puts the earlier ones back.
void Draw(BlitFramebufferDrawQuad& quad, GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4])
{
    ApiGLES& api = *g_DeviceStateGLES->api;
    gles::UseGLSLProgram(*g_DeviceStateGLES, quad.program, false, 0, 0);
    api.SetVertexArrayAttrib(0, quad.vertexBuffer, kVertexFormatFloat, 4, 4 * sizeof(float), nullptr);
    api.BindElementArrayBuffer(quad.indexBuffer);
    if (const GLESTexture* record = gles::QueryTexture(texture))
        gles::BindTexture(*record, 0);
    api.glUniform1i(quad.texLocation, 0);
    api.glUniform4fv(quad.uvOffsetAndScaleLocation, 1, uvOffsetAndScale);
    device.SetBlendState(quad.blendState);
    device.SetDepthState(quad.depthState);
    device.SetStencilState(quad.stencilState, 0);
    device.SetRasterState(quad.rasterState);
    api.DrawElements(kPrimitiveTriangles, nullptr, 3, 0, 1, 2);
    api.BindElementArrayBuffer(0);
}
} // namespace

namespace gles
{
bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, BlitFramebufferAlphaMode alphaMode,
                               BlitFramebufferColorSpaceConversion conversion)
{
    // A quad keeps the variant it was first built with: later calls return here whatever modes
    // they pass, until UninitializeBlitFramebuffer clears it. After a failure the program is still
    // 0, so the next call tries again.
    if (quad.program != 0)
        return true;
    ApiGLES& api = *g_DeviceStateGLES->api;
    const int level = GetGraphicsCapsGLES().featureLevel;
    const char* version = VersionLine(level);
    const char* defines = level == kGfxLevelES2 ? kDefinesES2 : kDefines;
    const core::string vertexSource = Format(kVertexShader, version, defines);
    const core::string fragmentSource =
        Format(kFragmentShader, version, defines, conversion == kBlitFramebufferLinearToSRGB ? kLinearToSRGB : "",
               OutputExpression(alphaMode, conversion));

    GLuint vertex = api.CreateShader(gl::kVertexShaderStage, vertexSource.c_str());
    GLuint fragment = api.CreateShader(gl::kFragmentShaderStage, fragmentSource.c_str());
    if (api.CheckShader(vertex, true, 0) && api.CheckShader(fragment, true, 0))
    {
        GLuint program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
        // An attribute location takes effect at the next link, hence the call before LinkProgram;
        // Draw relies on vertex being attribute 0.
        api.glBindAttribLocation(program, 0, "vertex");
        api.LinkProgram(program);
        if (api.CheckProgram(program))
            quad.program = program;
    }
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    if (quad.program == 0)
        return false;

    quad.texLocation = api.glGetUniformLocation(quad.program, "tex");
    quad.uvOffsetAndScaleLocation = api.glGetUniformLocation(quad.program, "uvOffsetAndScale");
    quad.vertexBuffer = api.CreateBuffer(gl::kArrayBuffer, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    quad.indexBuffer = api.CreateBuffer(gl::kElementArrayBuffer, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    api.BindElementArrayBuffer(0);

    GfxDepthState depth = {};
    depth.depthWrite = 0;
    depth.depthFunc = kCompareDisabled;
    quad.depthState = gles::CreateDepthState(*g_DeviceStateGLES, depth);
    GfxStencilState stencil = {};
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.stencilFuncFront = kCompareAlways;
    stencil.stencilFuncBack = kCompareAlways;
    quad.stencilState = gles::CreateStencilState(*g_DeviceStateGLES, stencil);
    GfxBlendState blend = {};
    for (GfxBlendState::RenderTarget& target : blend.renderTargets)
    {
        target.writeMask = 15;
        // One times the source plus zero times the destination: the shader's colour replaces what
        // the framebuffer held.
        target.srcBlend = target.srcBlendAlpha = kBlendOne;
        target.dstBlend = target.dstBlendAlpha = kBlendZero;
        target.blendOp = target.blendOpAlpha = kBlendOpAdd;
    }
    quad.blendState = gles::CreateBlendState(*g_DeviceStateGLES, blend);
    GfxRasterState raster = {};
    raster.cullMode = kCullOff;
    raster.depthClip = 1;
    quad.rasterState = gles::CreateRasterState(*g_DeviceStateGLES, raster);
    return true;
}

void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad)
{
    // Without a device state or an api no GL call is made, and only the fields are cleared.
    if (ApiGLES* api = g_DeviceStateGLES != nullptr ? g_DeviceStateGLES->api : nullptr)
    {
        if (quad.program != 0)
            api->DeleteProgram(quad.program);
        if (quad.vertexBuffer != 0)
            api->DeleteBuffer(quad.vertexBuffer);
        if (quad.indexBuffer != 0)
            api->DeleteBuffer(quad.indexBuffer);
    }
    quad = BlitFramebufferDrawQuad{};
}

void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, TextureID texture)
{
    const float whole[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
    Draw(quad, device, texture, whole);
}

void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, int textureWidth, int textureHeight,
                     TextureID texture, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int destinationX,
                     int destinationY, int destinationWidth, int destinationHeight)
{
    const float width = static_cast<float>(textureWidth);
    const float height = static_cast<float>(textureHeight);
    // For a 256 x 128 texture and the source rectangle 64, 32, 128, 64 this is 0.25, 0.25, 0.5,
    // 0.5, so u runs from 0.25 to 0.75 across the viewport. The texture's size must not be zero,
    // as it is the divisor.
    const float uvOffsetAndScale[4] = { sourceX / width, sourceY / height, sourceWidth / width, sourceHeight / height };
    const RectT<int> viewport = device.GetViewport();
    const RectT<int> scissor = device.GetScissorRect();
    const bool scissored = device.IsScissorEnabled();
    // The triangle fills whatever viewport is set, so the destination rectangle becomes the
    // viewport; a scissor left on could cut parts of it away.
    device.SetViewport(RectT<int>(destinationX, destinationY, destinationWidth, destinationHeight));
    device.DisableScissor();
    Draw(quad, device, texture, uvOffsetAndScale);
    device.SetViewport(viewport);
    if (scissored)
        device.SetScissorRect(scissor);
}
} // namespace gles
