// The back end's draw path over the stand-in: 1000 draws recorded with the
// pipeline found by its key each time (known key: a hash lookup, no new
// state), streams rebound at each draw's base vertex and a constant block
// per draw; committed and waited. BM_VulkanRawDraw beside it is the anchor.
#include <benchmark/benchmark.h>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/DrawMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"

#include <cstring>
#include <vector>

namespace
{
using namespace mtl;

const char* kVertex = "#pragma entry vertex v\n"
                      "layout(location = 0) in vec2 position;\n"
                      "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kFragment = "#pragma entry fragment f\n"
                        "layout(binding = 0) uniform C { vec4 colour; };\n"
                        "layout(location = 0) out vec4 o;\n"
                        "void main() { o = colour; }\n";
// Sets the number of triangles, constant blocks and matrices together, so the buffers always cover
// every draw.
constexpr int kDraws = 1000;

void BM_MetalDraw_CachedPipeline(benchmark::State& state)
{
    MTLAutoreleasePool outer;
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    MTLCommandQueue* queue = device->newCommandQueue();
    {
        // The inner scope makes the programs, cache and buffers go away before the queue and
        // device are released at the end.
        GpuProgramMetal vertex(device), fragment(device);
        vertex.CreateFromSource(kShaderVertex, kVertex, strlen(kVertex), "v");
        fragment.CreateFromSource(kShaderFragment, kFragment, strlen(kFragment), "f");
        metal::PipelineStateCache cache(device);
        // Describes the render target for the pipeline: one RGBA8 colour attachment, one sample.
        // The texture made below must agree with it.
        metal::RTFormatDesc formats = {};
        formats.colorFormats[0] = MTLPixelFormatRGBA8Unorm;
        formats.colorCount = 1;
        formats.sampleCount = 1;
        // The key carries this index in place of the whole format description, so it is looked up
        // once, outside the loop.
        const int formatIndex = cache.FormatIndex(formats);
        VertexChannelsInfo info = {};
        info.channels[kShaderChannelVertex] = {0, 0, 0, 2};
        VertexDeclarationMetal declaration(info);
        // Maps each vertex channel to a shader location: the first feeds location 0, and -1 marks
        // the channels the program does not read.
        const int8_t attributes[kShaderChannelCount] = {0, -1, -1, -1, -1, -1, -1, -1};

        // Three vertices of two floats for each draw.
        std::vector<float> positions(kDraws * 6);
        for (int i = 0; i < kDraws; ++i)
        {
            // Thirty-two triangles to a row, 0.0625 apart: draw 33 starts at (-0.9375, -0.9375).
            // The sides are 0.05 long, so triangles do not overlap, and draw 999 still falls in
            // the last row, 31.
            const float x = -1.0f + 2.0f * float(i % 32) / 32.0f, y = -1.0f + 2.0f * float(i / 32) / 32.0f;
            const float tri[6] = {x, y, x + 0.05f, y, x, y + 0.05f};
            std::copy(tri, tri + 6, positions.data() + i * 6);
        }
        GfxBufferDesc desc{};
        desc.size = uint32_t(positions.size() * sizeof(float));
        desc.target = kGfxBufferTargetVertex;
        desc.mode = kGfxBufferModeImmutable;
        // Declared before the vertex buffer that keeps its address, so it is destroyed after it.
        MetalScratchBufferManager orphans;
        BufferMetal vertices(device, &orphans, desc, positions.data());
        // Each draw has its own 256-byte slot, although the block is one vec4 of 16 bytes. The
        // last draw binds offset 255744.
        MTLBuffer* constants = device->newBufferWithLength(kDraws * 256, 0);
        MTLTextureDescriptor* td = MTLTextureDescriptor::New();
        td->setWidth(64);
        td->setHeight(64);
        td->setUsage(MTLTextureUsageRenderTarget);
        MTLTexture* target = device->newTextureWithDescriptor(td);
        // The descriptor is only needed to create the texture.
        td->release();

        const uint32_t strides[] = {8};
        // The stride of 8, two floats, must be the same here and in the strides that go into the
        // pipeline key.
        const metal::MetalDrawStream stream = {&vertices, 8};
        for (auto _ : state)
        {
            // Drains the command buffer, pass and encoder objects of each iteration. Without it
            // they would pile up in the outer pool for the whole run.
            MTLAutoreleasePool pool;
            MTLCommandBuffer* cb = queue->commandBuffer();
            MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
            pass->colorAttachments()->objectAtIndexedSubscript(0)->setTexture(target);
            pass->colorAttachments()->objectAtIndexedSubscript(0)->setLoadAction(MTLLoadActionClear);
            pass->colorAttachments()->objectAtIndexedSubscript(0)->setStoreAction(MTLStoreActionStore);
            MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(pass);
            // A new encoder has no pipeline bound, so tracking restarts from null and the first
            // draw always sets one.
            MTLRenderPipelineState* current = nullptr;
            metal::MetalDrawStatistics statistics;
            for (int i = 0; i < kDraws; ++i)
            {
                // Built anew for each draw because making and hashing the key is part of the cost
                // being measured. Its inputs never change, so every lookup gives the same pipeline
                // and the encoder is told of it once per pass.
                const metal::PipeKey key =
                    metal::MakePipeKey(&vertex, &fragment, &declaration, nullptr, MetalIORemapState(), strides, 1,
                                       1u << kShaderChannelVertex, formatIndex, 1);
                MTLRenderPipelineState* pipeline = cache.GetPipeline(key, attributes);
                if (pipeline != current)
                    encoder->setRenderPipelineState(current = pipeline);
                encoder->setFragmentBuffer(constants, uint64_t(i) * 256, 0);
                DrawBuffersRange range = {};
                range.topology = kPrimitiveTriangles;
                // Three vertices per draw: draw 2 starts at vertex 6, byte 48 of the buffer.
                range.baseVertex = uint32_t(i) * 3;
                range.vertexCount = 3;
                metal::DrawBufferRanges(encoder, key, nullptr, 2, &stream, 1, &range, 1, nullptr, false, statistics);
            }
            // Metal requires encoding to end before the command buffer is committed.
            encoder->endEncoding();
            cb->commit();
            // Brings execution into the measured time and keeps iterations from queueing up behind
            // one another.
            cb->waitUntilCompleted();
        }
        Release(target);
        Release(constants);
    }
    Release(queue);
    Release(device);
}
BENCHMARK(BM_MetalDraw_CachedPipeline)->Unit(benchmark::kMicrosecond);
} // namespace

// The same 1000 draws through the device, as a frame issues them: a world
// matrix per draw (written into the vertex program's per-draw block), the
// streams of one buffer at each draw's base vertex, the fragment block bound
// per draw; the frame presented, then waited for.
namespace
{
// The block is a single mat4, 64 bytes, which the parameters set up below must match.
const char* kDeviceVertex = "#pragma entry vertex v\n"
                            "layout(std140, binding = 0) uniform PerDraw { mat4 objectToWorld; };\n"
                            "layout(location = 0) in vec2 position;\n"
                            "void main() { gl_Position = objectToWorld * vec4(position, 0.0, 1.0); }\n";
// At namespace scope because the shell hook is a lambda without captures and could not reach a
// local queue.
MTLCommandQueue* s_DeviceQueue = nullptr;

void BM_MetalDevice_DrawBuffers(benchmark::State& state)
{
    MTLAutoreleasePool outer;
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    s_DeviceQueue = device->newCommandQueue();
    // A copy of the hooks, put back at the end so that later benchmarks in the process do not see
    // this one's queue.
    const MetalShellHooks savedShell = GetMetalShellHooks();
    MetalShellHooks shell = {};
    shell.getMetalCommandQueue = [] { return s_DeviceQueue; };
    SetMetalShellHooks(shell);
    // Copied by value before the next line overwrites the global capabilities through the
    // reference GetGraphicsCaps returns.
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
    // The map is shared by the process, so it is cleaned up at the end only if it was created
    // here.
    const bool ownsMap = !TextureIdMap::IsInitialized();
    if (ownsMap)
        TextureIdMap::Initialize();
    {
        GfxDeviceMetal* gfx = new GfxDeviceMetal(device);
        // Allocated through the engine's allocator because the device takes them back in
        // DestroyGpuProgram; a plain new would not pair with that.
        GpuProgramMetal* vertex = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
        GpuProgramMetal* fragment = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
        vertex->CreateFromSource(kShaderVertex, kDeviceVertex, strlen(kDeviceVertex), "v");
        fragment->CreateFromSource(kShaderFragment, kFragment, strlen(kFragment), "f");
        const int32_t inputs[kShaderChannelCount] = {0, -1, -1, -1, -1, -1, -1, -1};
        // Copies one 32-bit entry per channel, with the position channel on input 0 and the rest
        // at -1.
        std::memcpy(vertex->m_PassThrough, inputs, sizeof(inputs));
        GpuProgramParameters vertexParameters, fragmentParameters;
        // The sizes follow the shader sources: 64 bytes for the mat4 and 16 for the vec4 of the
        // fragment block. The two blocks get different name IDs, so they stay distinct.
        vertexParameters.AddConstantBuffer("PerDraw", 64, 0, kConstantBufferOrdinary);
        vertexParameters.m_ConstantBuffers[0].nameID = 1;
        // Ties the world matrix to the start of the per-draw block, which is how SetWorldMatrix
        // reaches objectToWorld.
        vertexParameters.m_InstanceMatrices[0] = {0, 4, 4, 1, 64, 0};
        fragmentParameters.AddConstantBuffer("C", 16, 0, kConstantBufferOrdinary);
        fragmentParameters.m_ConstantBuffers[0].nameID = 2;

        RenderSurfaceHandle color = gfx->CreateRenderColorSurface(gfx->CreateTextureID(), 64, 64, 1, 1, kTexDim2D,
                                                                  kRTFormatARGB32, 0);
        GfxRenderTargetSetup target;
        target.color[0] = color.object;
        target.colorCount = 1;
        // The target is bound again in every iteration, so each frame begins from a clear.
        target.colorLoadAction[0] = kGfxRTLoadActionClear;

        std::vector<float> positions(kDraws * 6);
        for (int i = 0; i < kDraws; ++i)
        {
            const float x = -1.0f + 2.0f * float(i % 32) / 32.0f, y = -1.0f + 2.0f * float(i / 32) / 32.0f;
            const float tri[6] = {x, y, x + 0.05f, y, x, y + 0.05f};
            std::copy(tri, tri + 6, positions.data() + i * 6);
        }
        GfxBufferDesc desc{};
        desc.size = uint32_t(positions.size() * sizeof(float));
        desc.target = kGfxBufferTargetVertex;
        desc.mode = kGfxBufferModeImmutable;
        GfxBuffer* vertices = gfx->CreateBuffer(desc, positions.data(), 0);
        VertexChannelsInfo info = {};
        info.channels[kShaderChannelVertex] = {0, 0, 0, 2};
        VertexDeclaration* declaration = gfx->GetVertexDeclaration(info);
        const VertexStreamSource stream = {vertices, 8};
        // Built ahead of the loop, so filling the matrices is not timed.
        std::vector<Matrix4x4f> worlds(kDraws);
        for (int i = 0; i < kDraws; ++i)
        {
            worlds[i].SetIdentity();
            // Offsets cycle from 0 to 0.006, so each draw's matrix differs from the one before and
            // the constants really change every time.
            worlds[i].Get(0, 3) = float(i % 7) * 0.001f;
        }

        // Stages other than vertex and fragment stay null, in this array and in the parameters.
        GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        programs[kShaderFragment] = fragment;
        const GpuProgramParameters* parameters[kShaderTypeCount] = {};
        parameters[kShaderVertex] = &vertexParameters;
        parameters[kShaderFragment] = &fragmentParameters;
        for (auto _ : state)
        {
            MTLAutoreleasePool pool;
            gfx->SetRenderTargets(target);
            gfx->SetShadersThreadable(programs, parameters, nullptr);
            for (int i = 0; i < kDraws; ++i)
            {
                // Has to precede the draw, which uses the world matrix current at that moment.
                gfx->SetWorldMatrix(worlds[i]);
                DrawBuffersRange range = {};
                range.topology = kPrimitiveTriangles;
                range.baseVertex = uint32_t(i) * 3;
                range.vertexCount = 3;
                gfx->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration,
                                 ShaderChannelMask(1u << kShaderChannelVertex));
            }
            gfx->PresentFrame();
            // Command buffers on one queue run in the order they are committed, so waiting for
            // this empty one also waits for the frame presented just before.
            MTLCommandBuffer* wait = s_DeviceQueue->commandBuffer();
            wait->commit();
            wait->waitUntilCompleted();
        }
        // A device that skipped every draw would still give a time, and a very good one, so the
        // run is reported as an error instead.
        if (gfx->GetFrameStats().m_Draws.ranges == 0)
            state.SkipWithError("nothing was drawn");
        // Everything the device created or took over is handed back while it still exists; the
        // device goes last.
        gfx->DeleteBuffer(vertices);
        gfx->DestroyRenderSurface(color);
        gfx->DestroyGpuProgram(vertex);
        gfx->DestroyGpuProgram(fragment);
        delete gfx;
    }
    if (ownsMap)
        TextureIdMap::Cleanup();
    // Capabilities and hooks are restored before the queue is released, so the hooks no longer
    // hand out this queue when it goes.
    GetGraphicsCaps() = savedCaps;
    SetMetalShellHooks(savedShell);
    Release(s_DeviceQueue);
    Release(device);
}
BENCHMARK(BM_MetalDevice_DrawBuffers)->Unit(benchmark::kMicrosecond);
} // namespace
