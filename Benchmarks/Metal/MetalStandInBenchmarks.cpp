// 1000 draws recorded through the stand-in's render encoder (a new vertex
// offset and constant block per draw, as the back end binds them), beside
// the same 1000 recorded with raw Vulkan binds, pushes and draws on the same
// device and pipeline; both committed and waited.
#include <benchmark/benchmark.h>

#include "Benchmarks/Metal/VulkanAnchorCommands.h"
#include "Platform/Metal/MetalNative.h"

namespace
{
using namespace mtl;

// Both stages in one string, told apart by the macros v and f. Those names must match the ones
// passed to newFunctionWithName, and location 0 and binding 0 must match the vertex descriptor and
// the fragment buffer index used below.
const char* kSource = R"(
#pragma entry vertex v
#pragma entry fragment f
#ifdef v
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
#endif
#ifdef f
layout(binding = 0) uniform C { vec4 colour; };
layout(location = 0) out vec4 o;
void main() { o = colour; }
#endif
)";

constexpr int kDraws = 1000;

// Everything the two benchmarks draw with. Sharing the pipeline, target and buffers leaves the way
// the commands are recorded as the difference between them.
struct Scene
{
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    // Initialised from device, so it has to stay declared after it: members are initialised in
    // declaration order.
    MTLCommandQueue* queue = device->newCommandQueue();
    MTLTexture* target = nullptr;
    MTLRenderPipelineState* pipeline = nullptr;
    MTLBuffer* vertices = nullptr;
    MTLBuffer* constants = nullptr;

    Scene()
    {
        // Takes the autoreleased objects made here, such as the vertex descriptor. Those obtained
        // through New or a new... method are owned and released by hand.
        MTLAutoreleasePool pool;
        MTLLibrary* library = device->newLibraryWithSource(kSource, nullptr, nullptr);
        MTLRenderPipelineDescriptor* d = MTLRenderPipelineDescriptor::New();
        MTLFunction* vf = library->newFunctionWithName("v");
        MTLFunction* ff = library->newFunctionWithName("f");
        d->setVertexFunction(vf);
        d->setFragmentFunction(ff);
        MTLVertexDescriptor* vd = MTLVertexDescriptor::vertexDescriptor();
        // Attribute 0 feeds the shader's vec2 at location 0. Its data comes from buffer index 1
        // with a stride of 8 bytes, two floats, which leaves index 0 to the constants.
        vd->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
        vd->attributes()->objectAtIndexedSubscript(0)->setBufferIndex(1);
        vd->layouts()->objectAtIndexedSubscript(1)->setStride(8);
        d->setVertexDescriptor(vd);
        d->colorAttachments()->objectAtIndexedSubscript(0)->setPixelFormat(MTLPixelFormatRGBA8Unorm);
        pipeline = device->newRenderPipelineStateWithDescriptor(d, nullptr);
        d->release();
        vf->release();
        ff->release();
        library->release();
        // No pixel format is set: Metal's default for a texture descriptor is RGBA8Unorm, and the
        // pipeline's colour attachment has to agree with it.
        MTLTextureDescriptor* td = MTLTextureDescriptor::New();
        td->setWidth(64);
        td->setHeight(64);
        td->setUsage(MTLTextureUsageRenderTarget);
        target = device->newTextureWithDescriptor(td);
        td->release();
        // One small triangle per draw, each at its own offset.
        vertices = device->newBufferWithLength(kDraws * 24, 0);
        float* v = static_cast<float*>(vertices->contents());
        for (int i = 0; i < kDraws; ++i)
        {
            // Lays the triangles on a grid of 32 columns with a step of 0.0625, wider than their
            // 0.05 sides, so none overlap. Draw 33 is column 1, row 1, at (-0.9375, -0.9375); the
            // last, 999, falls in row 31 at y = 0.9375 and still ends inside clip space.
            const float x = -1.0f + 2.0f * float(i % 32) / 32.0f, y = -1.0f + 2.0f * float(i / 32) / 32.0f;
            const float tri[6] = {x, y, x + 0.05f, y, x, y + 0.05f};
            // Six floats per draw, so element i * 6 is byte i * 24.
            std::copy(tri, tri + 6, v + i * 6);
        }
        // The shader reads 16 bytes of each block, but blocks start 256 bytes apart: that spacing
        // meets the largest uniform buffer offset alignment a Vulkan device may require.
        constants = device->newBufferWithLength(kDraws * 256, 0);
    }
    ~Scene()
    {
        Release(constants);
        Release(vertices);
        Release(pipeline);
        Release(target);
        Release(queue);
        Release(device);
    }
};

// Built on the first call and shared from then on. The setup stays out of the measured loops
// because both benchmarks call this before they start iterating.
Scene& GetScene()
{
    static Scene scene;
    return scene;
}

// Each iteration records one command buffer with one render pass holding all the draws, then
// waits, so the time covers recording, submission and execution.
void BM_MTLRenderCommandEncoder_Draws(benchmark::State& state)
{
    Scene& s = GetScene();
    for (auto _ : state)
    {
        // The command buffer, pass descriptor and encoder are not released by hand; this pool lets
        // go of them at the end of each iteration.
        MTLAutoreleasePool pool;
        MTLCommandBuffer* cb = s.queue->commandBuffer();
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments()->objectAtIndexedSubscript(0)->setTexture(s.target);
        pass->colorAttachments()->objectAtIndexedSubscript(0)->setLoadAction(MTLLoadActionClear);
        pass->colorAttachments()->objectAtIndexedSubscript(0)->setStoreAction(MTLStoreActionStore);
        MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(pass);
        encoder->setRenderPipelineState(s.pipeline);
        for (int i = 0; i < kDraws; ++i)
        {
            // Index 1 is the one named in the vertex descriptor. Draw 2 reads its vertices from
            // byte 48 and its constants from byte 512.
            encoder->setVertexBuffer(s.vertices, uint64_t(i) * 24, 1);
            encoder->setFragmentBuffer(s.constants, uint64_t(i) * 256, 0);
            encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
        }
        // An encoder has to be ended before its command buffer may be committed.
        encoder->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
    }
}
BENCHMARK(BM_MTLRenderCommandEncoder_Draws)->Unit(benchmark::kMicrosecond);

void BM_VulkanRawDraw(benchmark::State& state)
{
    Scene& s = GetScene();
    DeviceNative& device = *s.device->native();
    PipelineNative& pipeline = *s.pipeline->native();
    // The pipeline variant, the view and the command objects are fetched before the loop, so the
    // iterations measure recording and execution, not lookups or creation.
    VkPipeline vkPipeline = pipeline.Variant(2);
    VkImageView view = s.target->native()->AttachmentView(device, *s.target, 0, 0);
    VulkanAnchorCommands commands(device);
    const VkBuffer vertexBuffer = s.vertices->native()->buffer, constantBuffer = s.constants->native()->buffer;
    for (auto _ : state)
    {
        VkCommandBuffer cb = commands.Begin();
        auto colour = Vk<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        colour.imageView = view;
        colour.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        auto rendering = Vk<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        rendering.renderArea = {{0, 0}, {64, 64}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &colour;
        vkCmdBeginRendering(cb, &rendering);
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, vkPipeline);
        // The negative height flips y to match Metal's upward clip space: y = 1 maps to 64 - 32 -
        // 32 = row 0, the top, and y = -1 to row 64.
        VkViewport viewport{0, 64, 64, -64, 0, 1};
        vkCmdSetViewport(cb, 0, 1, &viewport);
        VkRect2D scissor{{0, 0}, {64, 64}};
        vkCmdSetScissor(cb, 0, 1, &scissor);
        // Dynamic state does not carry over from one recording to the next, so this whole block is
        // recorded again in each iteration, once and ahead of the first draw.
        vkCmdSetCullMode(cb, VK_CULL_MODE_NONE);
        vkCmdSetFrontFace(cb, VK_FRONT_FACE_CLOCKWISE);
        vkCmdSetPrimitiveTopology(cb, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
        vkCmdSetPrimitiveRestartEnable(cb, VK_FALSE);
        vkCmdSetDepthBiasEnable(cb, VK_FALSE);
        vkCmdSetDepthBias(cb, 0, 0, 0);
        vkCmdSetDepthTestEnable(cb, VK_FALSE);
        vkCmdSetDepthWriteEnable(cb, VK_FALSE);
        vkCmdSetDepthCompareOp(cb, VK_COMPARE_OP_ALWAYS);
        vkCmdSetStencilTestEnable(cb, VK_FALSE);
        vkCmdSetStencilOp(cb, VK_STENCIL_FACE_FRONT_AND_BACK, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP,
            VK_STENCIL_OP_KEEP, VK_COMPARE_OP_ALWAYS);
        vkCmdSetStencilCompareMask(cb, VK_STENCIL_FACE_FRONT_AND_BACK, 0xFF);
        vkCmdSetStencilWriteMask(cb, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
        vkCmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
        for (int i = 0; i < kDraws; ++i)
        {
            const VkDeviceSize offset = VkDeviceSize(i) * 24;
            // First binding 1, count 1: the same slot as buffer index 1 in the encoder's version.
            vkCmdBindVertexBuffers(cb, 1, 1, &vertexBuffer, &offset);
            VkDescriptorBufferInfo info{constantBuffer, VkDeviceSize(i) * 256, 256};
            // dstSet is not filled in because a push ignores it; no descriptor set is allocated or
            // updated per draw.
            auto write = Vk<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
            // The binding number comes from the pipeline's own table instead of being assumed
            // equal to the one in the shader source.
            write.dstBinding = pipeline.bindings[0].binding;
            write.descriptorCount = 1;
            write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            write.pBufferInfo = &info;
            // The push records the descriptor's contents into the command buffer, so info and
            // write may go out of scope after the call.
            device.cmdPushDescriptorSet(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, 0, 1, &write);
            vkCmdDraw(cb, 3, 1, 0, 0);
        }
        // Rendering has to end before SubmitAndWait ends the command buffer.
        vkCmdEndRendering(cb);
        commands.SubmitAndWait();
    }
}
BENCHMARK(BM_VulkanRawDraw)->Unit(benchmark::kMicrosecond);
} // namespace
// Defines main, so no other file linked into the same program may define one. The cases have
// registered themselves during static initialisation by the time it runs.
BENCHMARK_MAIN();
