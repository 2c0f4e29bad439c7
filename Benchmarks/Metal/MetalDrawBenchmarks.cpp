// The back end's draw path over the stand-in: 1000 draws recorded with the
// pipeline found by its key each time (known key: a hash lookup, no new
// state), streams rebound at each draw's base vertex and a constant block
// per draw; committed and waited. BM_VulkanRawDraw beside it is the anchor.
#include <benchmark/benchmark.h>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/DrawMetal.h"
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
constexpr int kDraws = 1000;

void BM_MetalDraw_CachedPipeline(benchmark::State& state)
{
    MTLAutoreleasePool outer;
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    MTLCommandQueue* queue = device->newCommandQueue();
    {
        GpuProgramMetal vertex(device), fragment(device);
        vertex.CreateFromSource(kShaderVertex, kVertex, strlen(kVertex), "v");
        fragment.CreateFromSource(kShaderFragment, kFragment, strlen(kFragment), "f");
        metal::PipelineStateCache cache(device);
        metal::RTFormatDesc formats = {};
        formats.colorFormats[0] = MTLPixelFormatRGBA8Unorm;
        formats.colorCount = 1;
        formats.sampleCount = 1;
        const int formatIndex = cache.FormatIndex(formats);
        VertexChannelsInfo info = {};
        info.channels[kShaderChannelVertex] = {0, 0, 0, 2};
        VertexDeclarationMetal declaration(info);
        const int8_t attributes[kShaderChannelCount] = {0, -1, -1, -1, -1, -1, -1, -1};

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
        MetalScratchBufferManager orphans;
        BufferMetal vertices(device, &orphans, desc, positions.data());
        MTLBuffer* constants = device->newBufferWithLength(kDraws * 256, 0);
        MTLTextureDescriptor* td = MTLTextureDescriptor::New();
        td->setWidth(64);
        td->setHeight(64);
        td->setUsage(MTLTextureUsageRenderTarget);
        MTLTexture* target = device->newTextureWithDescriptor(td);
        td->release();

        const uint32_t strides[] = {8};
        const metal::MetalDrawStream stream = {&vertices, 8};
        for (auto _ : state)
        {
            MTLAutoreleasePool pool;
            MTLCommandBuffer* cb = queue->commandBuffer();
            MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
            pass->colorAttachments()->objectAtIndexedSubscript(0)->setTexture(target);
            pass->colorAttachments()->objectAtIndexedSubscript(0)->setLoadAction(MTLLoadActionClear);
            pass->colorAttachments()->objectAtIndexedSubscript(0)->setStoreAction(MTLStoreActionStore);
            MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(pass);
            MTLRenderPipelineState* current = nullptr;
            metal::MetalDrawStatistics statistics;
            for (int i = 0; i < kDraws; ++i)
            {
                const metal::PipeKey key =
                    metal::MakePipeKey(&vertex, &fragment, &declaration, nullptr, MetalIORemapState(), strides, 1,
                                       1u << kShaderChannelVertex, formatIndex, 1);
                MTLRenderPipelineState* pipeline = cache.GetPipeline(key, attributes);
                if (pipeline != current)
                    encoder->setRenderPipelineState(current = pipeline);
                encoder->setFragmentBuffer(constants, uint64_t(i) * 256, 0);
                DrawBuffersRange range = {};
                range.topology = kPrimitiveTriangles;
                range.baseVertex = uint32_t(i) * 3;
                range.vertexCount = 3;
                metal::DrawBufferRanges(encoder, key, nullptr, 2, &stream, 1, &range, 1, nullptr, false, statistics);
            }
            encoder->endEncoding();
            cb->commit();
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
