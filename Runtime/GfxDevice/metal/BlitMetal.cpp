// The blit quad: its library, quad buffers and pipeline per target format,
// and the pass that draws it.
#include "Runtime/GfxDevice/metal/BlitMetal.h"

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Platform/Metal/Metal.h"

#include <algorithm>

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
    "layout(binding = 0) uniform sampler2D blit_tex_sampler;\n"
    "layout(location = 0) in vec2 v_texcoord;\n"
    "layout(location = 0) out vec4 o_color;\n"
    "void main()\n"
    "{\n"
    "    o_color = texture(blit_tex_sampler, v_texcoord);\n"
    "}\n"
    "#endif\n";
// The array's size counts the terminating zero, which is not part of the source text.
const size_t kBlitShaderSourceLength = sizeof(kBlitShaderSource) - 1;

namespace
{
// Clearing the pointers makes the record fit for reuse: a null vertexFunction sends
// InitializeBlitFramebuffer back to compiling, and a null targetTexture makes it build a new
// pipeline instead of trusting a format match.
void ReleaseAll(BlitFramebufferDrawQuad& quad)
{
    Release(quad.vertexFunction);
    Release(quad.fragmentFunction);
    Release(quad.vertexBuffer);
    Release(quad.indexBuffer);
    Release(quad.pipelineState);
    Release(quad.vertexDescriptor);
    Release(quad.targetTexture);
    quad.vertexFunction = quad.fragmentFunction = nullptr;
    quad.vertexBuffer = quad.indexBuffer = nullptr;
    quad.pipelineState = nullptr;
    quad.vertexDescriptor = nullptr;
    quad.targetTexture = nullptr;
}
} // namespace

BlitFramebufferDrawQuad::~BlitFramebufferDrawQuad()
{
    ReleaseAll(*this);
}

namespace
{
// x, y, u, v: the top-left corner samples the texture's first row.
const float kQuadVertices[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Two triangles sharing the diagonal from the top-left corner (vertex 0) to the bottom-right one
// (vertex 2).
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Each mip level halves the size but never drops below one texel: 256 at level 3 is 32, while 5 at
// level 3 shifts to 0 and becomes 1.
uint64_t LevelSize(uint64_t size, int level)
{
    return std::max<uint64_t>(1, size >> level);
}
} // namespace

// A current render target is finished in a way that lets it resume; an encoder open without one
// has nothing to resume and is just ended.
void EndPassForOwnEncoder(GfxDeviceMetal& device)
{
    if (g_VorlaFBOActivated)
    {
        // Kept current: what the pass drew stays when it begins again.
        FinishCurrentRenderTarget(device, true);
        // A clear action left over from the first begin would wipe the earlier draws on resuming,
        // so the colour slots and depth all switch to load.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
            g_VorlaFBO.colorLoadAction[i] = kGfxRTLoadActionLoad;
        g_VorlaFBO.depthLoadAction = kGfxRTLoadActionLoad;
    }
    else if (device.GetRenderEncoder() != nullptr)
        device.EndEncoding();
}

// Has to run with a target before a blit, because the blit takes its destination and pipeline from
// the record. A null target prepares only the functions, buffers and vertex layout, on g_Device. A
// failed pipeline still returns true; the blit copes with the null state.
bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, MTLTexture* target)
{
    MTLDevice* device = target != nullptr ? target->device() : g_Device;
    if (device == nullptr)
        return false;
    // A record outlives devices: what it made on another one is of no use.
    if (quad.vertexFunction != nullptr && quad.vertexFunction->device() != device)
        ReleaseAll(quad);
    // vertexFunction doubles as the mark that the format-independent parts exist. It stays null
    // when compiling or loading fails, so the next call tries again.
    if (quad.vertexFunction == nullptr)
    {
        MTLLibrary* library =
            CreateMTLLibraryFromSource(device, kBlitShaderSource, kBlitShaderSourceLength, true, MetalIORemapState());
        if (library == nullptr)
            return false;
        quad.vertexFunction = GpuProgramMetal::LoadBinary(library, "vprog");
        quad.fragmentFunction = GpuProgramMetal::LoadBinary(library, "fshader");
        Release(library);
        if (quad.vertexFunction == nullptr)
            return false;
        Assign(quad.vertexBuffer, CreateBuffer(device, kQuadVertices, sizeof(kQuadVertices)));
        Assign(quad.indexBuffer, CreateBuffer(device, kQuadIndices, sizeof(kQuadIndices)));
        MTLVertexDescriptor* layout = MTLVertexDescriptor::New();
        MTLVertexAttributeDescriptor* position = layout->attributes()->objectAtIndexedSubscript(0);
        position->setFormat(MTLVertexFormatFloat4);
        position->setOffset(0);
        position->setBufferIndex(0);
        MTLVertexBufferLayoutDescriptor* stream = layout->layouts()->objectAtIndexedSubscript(0);
        // One vertex is four floats, x, y, u and v, so 16 bytes; the 16 floats of kQuadVertices
        // make four vertices.
        stream->setStride(16);
        stream->setStepFunction(MTLVertexStepFunctionPerVertex);
        stream->setStepRate(1);
        Release(quad.vertexDescriptor);
        quad.vertexDescriptor = layout;
    }
    if (target == nullptr)
        return true;
    // The pipeline depends on the target only through its pixel format, so another texture of the
    // same format just replaces the reference. This also holds after a failed creation: the state
    // stays null until a target of a different format arrives.
    if (quad.targetTexture != nullptr && quad.targetTexture->pixelFormat() == target->pixelFormat())
    {
        Assign(quad.targetTexture, target);
        return true;
    }

    MTLRenderPipelineDescriptor* desc = MTLRenderPipelineDescriptor::New();
    MTLRenderPipelineColorAttachmentDescriptor* color = desc->colorAttachments()->objectAtIndexedSubscript(0);
    color->setPixelFormat(target->pixelFormat());
    color->setBlendingEnabled(false);
    // These must agree with the pass the blit opens, which has a single colour attachment and no
    // depth or stencil; Metal requires the pipeline and pass formats to match.
    desc->setDepthAttachmentPixelFormat(MTLPixelFormatInvalid);
    desc->setStencilAttachmentPixelFormat(MTLPixelFormatInvalid);
    desc->setSampleCount(1);
    desc->setVertexFunction(quad.vertexFunction);
    desc->setFragmentFunction(quad.fragmentFunction);
    desc->setVertexDescriptor(quad.vertexDescriptor);
    desc->setLabel("Final Blit");
    MTLError* error = nullptr;
    Release(quad.pipelineState);
    quad.pipelineState = device->newRenderPipelineStateWithDescriptor(desc, &error);
    Release(desc);
    // Either sign of failure leaves pipelineState null, the one value the blit tests before
    // drawing.
    if (error != nullptr || quad.pipelineState == nullptr)
    {
        printf_console("Metal: Error creating pipeline state: %s\n%s\n",
                       error != nullptr ? error->localizedDescription() : "",
                       error != nullptr ? error->localizedFailureReason() : "");
        Release(quad.pipelineState);
        quad.pipelineState = nullptr;
    }
    Assign(quad.targetTexture, target);
    return true;
}

void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDeviceMetal& device, TextureID id)
{
    // An id without a record returns before any encoder is ended, so the device's current pass
    // goes on undisturbed.
    const TexturesMetal::Record* record = TexturesMetal::QueryRecord(id);
    if (record == nullptr)
        return;
    MTLTexture* source = record->resolved != nullptr ? record->resolved : record->texture;
    BlitFramebufferAtSliceAndLevel(quad, device, source, 0, 0, 0, 0, true);
}

// Draws into the texture last given to InitializeBlitFramebuffer. It picks or makes a plain 2D
// source, closes the device's pass, works out the rectangle, then records a pass holding one draw.
void BlitFramebufferAtSliceAndLevel(BlitFramebufferDrawQuad& quad, GfxDeviceMetal& device, MTLTexture* source,
                                    int sourceSlice, int sourceLevel, int destinationSlice, int destinationLevel,
                                    bool fit)
{
    MTLTexture* target = quad.targetTexture;
    if (source == nullptr || target == nullptr)
        return;
    StrongRef<MTLTexture> view;
    if (sourceSlice != 0 || sourceLevel != 0 || source->textureType() != MTLTextureType2D)
    {
        if (!GetGraphicsCaps().metal.hasTextureViews)
        {
            printf_console("Metal: device doesn't support creating texture view with specific slice and level, "
                           "skipping blit\n");
            return;
        }
        // The shader samples a sampler2D, so a one-level, one-slice 2D view stands in for the
        // source. Adopt takes over the reference the new call returns, and the view is released on
        // leaving the function, after the draw is recorded.
        view = StrongRef<MTLTexture>::Adopt(source->newTextureViewWithPixelFormat(source->pixelFormat(),
            MTLTextureType2D, NSRange{static_cast<uint64_t>(sourceLevel), 1},
            NSRange{static_cast<uint64_t>(sourceSlice), 1}));
        if (!view)
            return;
        source = view.get();
    }

    // Comes after the checks on source, target and view, so a skipped blit does not break up the
    // device's pass.
    EndPassForOwnEncoder(device);

    // The viewport and the bars are measured in texels of the chosen level: a 1024x512 target at
    // level 1 gives 512x256.
    const int targetWidth = static_cast<int>(LevelSize(target->width(), destinationLevel));
    const int targetHeight = static_cast<int>(LevelSize(target->height(), destinationLevel));
    RectT<int> rect(0, 0, targetWidth, targetHeight);
    if (fit)
        rect = GetDrawRect(static_cast<int>(source->width()), static_cast<int>(source->height()), targetWidth,
                           targetHeight);
    // An 800x400 rectangle in an 800x800 target leaves bars that must be cleared. A rectangle as
    // large as the target overwrites every texel, so its old contents need not be loaded.
    const bool clear = rect.width != targetWidth || rect.height != targetHeight;

    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::New();
    MTLRenderPassColorAttachmentDescriptor* color = pass->colorAttachments()->objectAtIndexedSubscript(0);
    color->setTexture(target);
    color->setLevel(static_cast<uint64_t>(destinationLevel));
    // Metal addresses the layers of a 3D texture by depth plane, and those of array and cube
    // textures by slice.
    if (target->textureType() == MTLTextureType3D)
        color->setDepthPlane(static_cast<uint64_t>(destinationSlice));
    else
        color->setSlice(static_cast<uint64_t>(destinationSlice));
    color->setLoadAction(clear ? MTLLoadActionClear : MTLLoadActionDontCare);
    color->setClearColor(MTLClearColorMake(0, 0, 0, 1));
    color->setStoreAction(MTLStoreActionStore);
    device.CreateNewEncoder(pass, false);
    Release(pass);
    MTLRenderCommandEncoder* encoder = device.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    // The quad spans the whole clip space from -1 to 1, so the viewport alone places and scales
    // the picture; the vertices stay the same for all sizes.
    encoder->setViewport(MTLViewport{static_cast<double>(rect.x), static_cast<double>(rect.y),
                                     static_cast<double>(rect.width), static_cast<double>(rect.height), 0.0, 1.0});
    // Without a pipeline (its creation failed) the pass still ends: the
    // clear of the bars happens, nothing is drawn.
    if (quad.pipelineState != nullptr)
    {
        encoder->setRenderPipelineState(quad.pipelineState);
        // The quad's vertices run counter-clockwise, which Metal's default clockwise front winding
        // takes for a back face; with culling off the winding does not matter.
        encoder->setCullMode(MTLCullModeNone);
        encoder->setVertexBuffer(quad.vertexBuffer, 0, 0);
        encoder->setFragmentTexture(source, 0);
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, quad.indexBuffer, 0);
    }
    // Leaves no encoder open, so later drawing has to begin a pass of its own and cannot land in
    // this one.
    device.EndEncoding();
}
} // namespace metal
