// The Metal device's compute side on the stand-in: compute buffers read and
// written around the GPU work that writes them, their counter words,
// compute programs and their pipelines, direct and indirect dispatch, and
// random-write targets.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/ComputeMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Platform/Metal/MTLBuffer.h"
#include "Tests/Runtime/GfxDevice/metal/MetalDeviceTestKit.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace mtl;

namespace
{
// Compute target bits: structured (no counter), append (counter), arguments.
constexpr uint32_t kStructured = 1u << 2;
constexpr uint32_t kAppend = 1u << 4;
constexpr uint32_t kArguments = 1u << 6;

// Every compute buffer starts with its counter word; the kernels see it.
const char* const kSquares = R"(
#pragma entry kernel computeMain
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, binding = 0) readonly buffer In { uint inCounter; float inValues[]; };
layout(std430, binding = 1) buffer Out { uint outCounter; float outValues[]; };
layout(std140, binding = 2) uniform Params { float scale; float bias; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    outValues[i] = inValues[i] * inValues[i] * scale + bias * float(i);
}
)";

// Counts the invocations whose index is a multiple of three on the counter
// word of buffer 1.
const char* const kAppendThirds = R"(
#pragma entry kernel computeMain
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, binding = 1) buffer Out { uint counter; uint items[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i % 3u == 0u)
        items[atomicAdd(counter, 1u)] = i;
}
)";

// Writes index + 1 into buffer 1 for every invocation.
const char* const kFill = R"(
#pragma entry kernel computeMain
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, binding = 1) buffer Out { uint counter; uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x + 1u; }
)";

// Writes the group counts (3, 1, 1) after the counter word of buffer 1.
const char* const kWriteArguments = R"(
#pragma entry kernel computeMain
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, binding = 1) buffer Args { uint counter; uint groups[3]; };
void main() { groups[0] = 3u; groups[1] = 1u; groups[2] = 1u; }
)";

// Stores (x, 2y, the source's blue, 255) / 255 into the image at texture 0;
// the source is texture 1 with sampler 1.
const char* const kGradient = R"(
#pragma entry kernel computeMain
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(binding = 0, rgba8) uniform writeonly image2D target;
layout(binding = 1) uniform sampler2D source;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    float blue = texelFetch(source, p, 0).b;
    imageStore(target, p, vec4(float(p.x) / 255.0, float(p.y * 2) / 255.0, blue, 1.0));
}
)";

class GfxDeviceMetalComputeTest : public GfxDeviceMetalFixture
{
protected:
    void TearDown() override
    {
        for (ComputeProgramHandle& program : programs)
            gfx->DestroyComputeProgram(program);
        for (GfxBuffer* buffer : buffers)
            gfx->DeleteBuffer(buffer);
        GfxDeviceMetalFixture::TearDown();
    }

    BufferMetal* Buffer(uint32_t size, uint32_t target)
    {
        GfxBufferDesc desc{};
        desc.size = size;
        desc.target = GfxBufferTarget(target);
        desc.mode = kGfxBufferModeImmutable;
        desc.computeID = gfx->CreateComputeBufferID();
        buffers.push_back(gfx->CreateBuffer(desc, nullptr, 0));
        return static_cast<BufferMetal*>(buffers.back());
    }
    ComputeProgramHandle Program(const char* source, uint32_t x, uint32_t y = 1, uint32_t z = 1)
    {
        const dynamic_array<uint8_t> blob = metal::MakeComputeProgramBlob(source, strlen(source), x, y, z);
        programs.push_back(gfx->CreateComputeProgram(blob.data(), blob.size()));
        return programs.back();
    }
    // Binds read buffers and random-write buffers by slot.
    void Bind(std::vector<std::pair<BufferMetal*, int>> reads, std::vector<std::pair<BufferMetal*, int>> writes)
    {
        std::vector<ComputeBufferID> readIDs, writeIDs;
        std::vector<int> readSlots, writeSlots;
        for (auto& r : reads)
        {
            readIDs.push_back(r.first->desc.computeID);
            readSlots.push_back(r.second);
        }
        for (auto& w : writes)
        {
            writeIDs.push_back(w.first->desc.computeID);
            writeSlots.push_back(w.second);
        }
        gfx->UpdateComputeResources(0, nullptr, nullptr, nullptr, nullptr, unsigned(readIDs.size()), readIDs.data(),
                                    readSlots.data(), nullptr, unsigned(writeIDs.size()), writeIDs.data(),
                                    writeSlots.data(), nullptr);
    }
    // The raw storage as the CPU sees it, counter word first.
    static std::vector<uint8_t> Storage(const BufferMetal* buffer)
    {
        const MetalScratchBufferArea& area = buffer->GetArea();
        return std::vector<uint8_t>(area.contents + area.offset, area.contents + area.offset + area.size);
    }
    template<class T> std::vector<T> Read(BufferMetal* buffer, size_t count, size_t offset = 0)
    {
        std::vector<T> values(count);
        gfx->GetComputeBufferData(buffer, values.data(), count * sizeof(T), offset);
        return values;
    }

    // After the draws: no random-write targets or programs, the target set
    // again and flushed before its surface goes.
    void EndDraws(GpuProgramMetal* vertex, GpuProgramMetal* fragment, const GfxRenderTargetSetup& setup,
                  RenderSurfaceHandle& color)
    {
        gfx->ClearRandomWriteTargets();
        gfx->SetShadersThreadable(nullptr, nullptr, nullptr);
        gfx->DestroyGpuProgram(vertex);
        gfx->DestroyGpuProgram(fragment);
        gfx->SetRenderTargets(setup);
        gfx->Flush();
        gfx->DestroyRenderSurface(color);
    }

    std::vector<GfxBuffer*> buffers;
    std::vector<ComputeProgramHandle> programs;
};

std::vector<float> ParseFloats(const std::string& text)
{
    std::vector<float> values;
    std::istringstream in(text);
    float v;
    while (in >> v)
        values.push_back(v);
    return values;
}

TEST_F(GfxDeviceMetalComputeTest, ReadRightAfterTheDispatchCommitsWaitsAndMatchesNumpy)
{
    constexpr int kCount = 64;
    BufferMetal* in = Buffer(kCount * 4, kStructured);
    BufferMetal* out = Buffer(kCount * 4, kStructured);
    std::vector<float> inputs(kCount);
    for (int i = 0; i < kCount; ++i)
        inputs[i] = float(i) * 0.25f - 3.0f;
    gfx->SetComputeBufferData(in, inputs.data(), inputs.size() * 4, 0);

    ComputeProgramHandle program = Program(kSquares, 16);
    ASSERT_TRUE(program.IsValid());
    gfx->SetComputeProgram(program);
    const float params[8] = {1.5f, 0.125f};
    const unsigned int sizes[1] = {16};
    const unsigned int offsets[1] = {0};
    const int binds[1] = {2};
    gfx->UpdateComputeConstantBuffers(1, nullptr, 1, sizeof(params), reinterpret_cast<const unsigned char*>(params),
                                      sizes, offsets, binds);
    Bind({{in, 0}}, {{out, 1}});
    gfx->DispatchComputeProgram(program, kCount / 16, 1, 1);

    MTLCommandBuffer* writer = out->GetDataWriter();
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(writer, gfx->GetContext().commandBuffer);
    EXPECT_EQ(MTLCommandBufferStatusEnqueued, writer->status()) << "still being recorded";
    Retain(writer);
    const std::vector<float> results = Read<float>(out, kCount);
    EXPECT_EQ(MTLCommandBufferStatusCompleted, writer->status());
    EXPECT_NE(writer, gfx->GetContext().commandBuffer) << "a new command buffer takes later work";
    EXPECT_EQ(nullptr, out->GetDataWriter());
    Release(writer);

    const std::vector<float> expected = ParseFloats(metaltest::Numpy(R"(
import numpy as np
x = (np.arange(64, dtype=np.float32) * np.float32(0.25) - np.float32(3)).astype(np.float32)
y = x * x * np.float32(1.5) + np.float32(0.125) * np.arange(64, dtype=np.float32)
print(' '.join('%.9g' % v for v in y))
)"));
    ASSERT_EQ(size_t(kCount), expected.size());
    for (int i = 0; i < kCount; ++i)
        EXPECT_NEAR(expected[i], results[i], 1e-5f * (1.0f + std::fabs(expected[i]))) << i;
}

TEST_F(GfxDeviceMetalComputeTest, CounterWordsOnlyOnBuffersWithACounter)
{
    BufferMetal* plain = Buffer(16, kStructured);
    BufferMetal* append = Buffer(16, kAppend);
    const uint32_t data[4] = {11, 12, 13, 14};
    for (BufferMetal* buffer : {plain, append})
        gfx->SetComputeBufferData(buffer, data, sizeof(data), 0);

    const std::vector<uint8_t> before = Storage(plain);
    gfx->SetComputeBufferCounterValue(plain, 77);
    EXPECT_EQ(before, Storage(plain)) << "no counter: nothing changes";

    gfx->SetComputeBufferCounterValue(append, 77);
    EXPECT_EQ(77u, append->GetCounterValue());
    EXPECT_EQ(std::vector<uint32_t>(data, data + 4), Read<uint32_t>(append, 4)) << "the data stays";
}

// The GPU raises the counter; its count is copied into another buffer's data
// on the GPU, and the read of that buffer waits for the copy.
TEST_F(GfxDeviceMetalComputeTest, CountersRaisedOnTheGPUAreCopiedAndRead)
{
    BufferMetal* append = Buffer(256 * 4, kAppend);
    BufferMetal* args = Buffer(16, kArguments);
    ComputeProgramHandle program = Program(kAppendThirds, 64);
    ASSERT_TRUE(program.IsValid());
    gfx->SetComputeProgram(program);
    Bind({}, {{append, 1}});
    gfx->DispatchComputeProgram(program, 3, 1, 1);
    gfx->CopyComputeBufferCount(append, args, 8);
    EXPECT_TRUE(args->IsGPUWritten());

    const std::vector<uint32_t> copied = Read<uint32_t>(args, 4);
    const std::string count = metaltest::Numpy("import numpy as np\nprint(int(np.count_nonzero(np.arange(192) % 3 == 0)))\n");
    EXPECT_EQ(std::vector<uint32_t>({0, 0, uint32_t(std::stoul(count)), 0}), copied);
    EXPECT_FALSE(args->IsGPUWritten());
}

TEST_F(GfxDeviceMetalComputeTest, ReadsAndWritesStayInsideTheData)
{
    BufferMetal* buffer = Buffer(16, kStructured);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    gfx->SetComputeBufferData(buffer, bytes, sizeof(bytes), 0);
    struct Case
    {
        size_t length;
        size_t offset;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {4, 0, {1, 2, 3, 4, 0xAA, 0xAA}},
        {6, 12, {13, 14, 15, 16, 0xAA, 0xAA}}, // clipped at the end
        {6, 16, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {6, 16 + 4, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}}, // past the end: no wrapped length
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out(6, 0xAA);
        gfx->GetComputeBufferData(buffer, out.data(), c.length, c.offset);
        EXPECT_EQ(c.expected, out) << c.length << " at " << c.offset;
    }
    // A write past the data leaves the storage (and the counter word) alone.
    const std::vector<uint8_t> before = Storage(buffer);
    gfx->SetComputeBufferData(buffer, bytes, sizeof(bytes), 16 + 4);
    gfx->SetComputeBufferData(buffer, bytes, 8, 12);
    std::vector<uint8_t> after = before;
    std::memcpy(after.data() + 4 + 12, bytes, 4);
    EXPECT_EQ(after, Storage(buffer));
}

TEST_F(GfxDeviceMetalComputeTest, ProgramsAreMadeOrRefusedWithTheirMessage)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> blob;
        const char* message;
    };
    const char* other = "#pragma entry kernel other\nlayout(local_size_x_id = 0) in;\nvoid main() {}\n";
    const dynamic_array<uint8_t> noEntry = metal::MakeComputeProgramBlob(other, strlen(other), 1, 1, 1);
    const char* broken = "#pragma entry kernel computeMain\nvoid main() { nonsense; }\n";
    const dynamic_array<uint8_t> fails = metal::MakeComputeProgramBlob(broken, strlen(broken), 1, 1, 1);
    const Case cases[] = {
        {"five bytes", {'#', 'p', 'r', 'a', 'g'}, "Metal: Failed to create compute library\n"},
        {"empty", {}, "Metal: Failed to create compute library\n"},
        {"no computeMain", std::vector<uint8_t>(noEntry.begin(), noEntry.end()),
         "Metal: Failed to get shader entry point\n"},
        {"does not compile", std::vector<uint8_t>(fails.begin(), fails.end()),
         "Metal: Failed to create compute library\n"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The copy lies alone on the heap: a read past it is caught.
        std::vector<unsigned char> blob(c.blob.begin(), c.blob.end());
        ComputeProgramHandle handle = gfx->CreateComputeProgram(blob.data(), blob.size());
        EXPECT_FALSE(handle.IsValid()) << c.name;
        EXPECT_EQ(1u, log.Count(c.message)) << c.name << ": " << log.Text();
    }

    // Without compute support nothing is made, silently.
    GetGraphicsCaps().shaderCaps &= ~uint32_t(kShaderRequireCompute);
    LogCapture quiet;
    const dynamic_array<uint8_t> good = metal::MakeComputeProgramBlob(kFill, strlen(kFill), 8, 1, 1);
    EXPECT_FALSE(gfx->CreateComputeProgram(good.data(), good.size()).IsValid());
    EXPECT_EQ("", quiet.Text());
}

TEST_F(GfxDeviceMetalComputeTest, OversizedThreadgroupWarnsButMakesTheProgram)
{
    LogCapture log;
    ComputeProgramHandle program = Program(kFill, 32, 32, 2);
    ASSERT_TRUE(program.IsValid());
    const auto* record = static_cast<const metal::ComputeProgramMetal*>(program.object);
    ASSERT_EQ(1024u, record->state->maxTotalThreadsPerThreadgroup()) << "the stand-in's device limit";
    EXPECT_EQ(1u, log.Count("Metal: Compute shader has 2048 threads in a threadgroup which is more than the "
                            "supported max of 1024 in this device\n"))
        << log.Text();
    LogCapture fits;
    EXPECT_TRUE(Program(kFill, 32, 32, 1).IsValid());
    EXPECT_EQ(0u, fits.Count("Compute shader has"));
}

TEST_F(GfxDeviceMetalComputeTest, PipelinesAreCachedByFunctionAndDroppedWithTheirProgram)
{
    ComputeProgramHandle a = Program(kFill, 8);
    ComputeProgramHandle b = Program(kFill, 8);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_EQ(2u, gfx->GetComputePipelineCache().Size()) << "each program's function is a key of its own";

    // A function finds its state again; a failed one is cached as nil and
    // logged once.
    const char* source = R"(
#pragma entry kernel computeMain
#pragma entry fragment notAKernel
#ifdef computeMain
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
void main() {}
#endif
#ifdef notAKernel
layout(location = 0) out vec4 o_Color;
void main() { o_Color = vec4(1.0); }
#endif
)";
    MTLCompileOptions* options = MTLCompileOptions::New();
    MTLLibrary* library = device->newLibraryWithSource(source, options, nullptr);
    Release(options);
    ASSERT_NE(nullptr, library);
    MTLFunction* kernel = library->newFunctionWithName("computeMain");
    MTLFunction* fragment = library->newFunctionWithName("notAKernel");
    MTLComputePipelineState* first = gfx->GetComputePipeline(kernel);
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(first, gfx->GetComputePipeline(kernel));
    {
        LogCapture log;
        EXPECT_EQ(nullptr, gfx->GetComputePipeline(fragment));
        EXPECT_EQ(nullptr, gfx->GetComputePipeline(fragment));
        EXPECT_EQ(1u, log.Count("Metal: Error creating compute pipeline state: ")) << log.Text();
    }
    EXPECT_EQ(4u, gfx->GetComputePipelineCache().Size());
    Release(kernel);
    Release(fragment);
    Release(library);

    gfx->SetComputeProgram(a);
    gfx->DestroyComputeProgram(programs[0]);
    EXPECT_FALSE(programs[0].IsValid());
    EXPECT_EQ(3u, gfx->GetComputePipelineCache().Size());
    // A dispatch after the active program went is ignored, not a crash.
    gfx->DispatchComputeProgram(b, 1, 1, 1);
}

// Group counts from a buffer a kernel wrote just before: read by the GPU
// with indirect support, by the CPU (after waiting for the GPU) without.
TEST_F(GfxDeviceMetalComputeTest, IndirectDispatchesTakeTheirCountsFromABuffer)
{
    for (bool indirect : {true, false})
    {
        SCOPED_TRACE(indirect ? "indirect" : "read on the CPU");
        GetGraphicsCaps().metal.hasIndirectDraws = indirect;
        BufferMetal* args = Buffer(16, kArguments);
        BufferMetal* out = Buffer(64 * 4, kStructured);
        ComputeProgramHandle writeArgs = Program(kWriteArguments, 1);
        ComputeProgramHandle fill = Program(kFill, 8);
        ASSERT_TRUE(writeArgs.IsValid() && fill.IsValid());

        gfx->SetComputeProgram(writeArgs);
        Bind({}, {{args, 1}});
        gfx->DispatchComputeProgram(writeArgs, 1, 1, 1);
        gfx->SetComputeProgram(fill);
        Bind({}, {{out, 1}});
        gfx->DispatchComputeProgram(fill, args->desc.computeID, 0);
        // Arguments that would pass the buffer's end dispatch nothing.
        gfx->SetComputeProgram(fill);
        gfx->DispatchComputeProgram(fill, args->desc.computeID, 8);

        const std::vector<uint32_t> values = Read<uint32_t>(out, 64);
        const std::string reference = metaltest::Numpy(
            "import numpy as np\nv = np.zeros(64, dtype=np.uint32)\nv[:3 * 8] = np.arange(1, 3 * 8 + 1)\n"
            "print(' '.join(str(x) for x in v))\n");
        std::istringstream in(reference);
        std::vector<uint32_t> expected;
        for (uint32_t x; in >> x;)
            expected.push_back(x);
        EXPECT_EQ(expected, values);
    }
}

// One program, dispatched again without being set again: each dispatch
// ends its encoder, and the next one's encoder (which may take the freed
// one's address once the pools let it go, as the render thread's do) gets
// the program's state again.
TEST_F(GfxDeviceMetalComputeTest, RepeatedDispatchesOfTheActiveProgramEachRun)
{
    ComputeProgramHandle fill = Program(kFill, 8);
    ASSERT_TRUE(fill.IsValid());
    std::vector<BufferMetal*> outs;
    for (int round = 0; round < 4; ++round)
        outs.push_back(Buffer(16 * 4, kStructured));
    gfx->SetComputeProgram(fill);
    for (BufferMetal* out : outs)
    {
        MTLAutoreleasePool pool;
        Bind({}, {{out, 1}});
        gfx->DispatchComputeProgram(fill, 2, 1, 1);
    }
    std::vector<uint32_t> expected(16);
    for (uint32_t i = 0; i < 16; ++i)
        expected[i] = i + 1;
    for (size_t round = 0; round < outs.size(); ++round)
        EXPECT_EQ(expected, Read<uint32_t>(outs[round], 16)) << "round " << round;
}

// A read between binding a buffer for writing and the dispatch commits the
// command buffer the binding named; the dispatch recorded after it still
// makes the next read wait for the written values.
TEST_F(GfxDeviceMetalComputeTest, ReadBetweenBindingAndDispatchStillWaitsForTheDispatch)
{
    enum Dispatch
    {
        kDirect,
        kIndirectOnTheGPU,
        kIndirectReadOnTheCPU
    };
    ComputeProgramHandle fill = Program(kFill, 8);
    ASSERT_TRUE(fill.IsValid());
    std::vector<uint32_t> expected(16);
    for (uint32_t i = 0; i < 16; ++i)
        expected[i] = i + 1;
    for (Dispatch dispatch : {kDirect, kIndirectOnTheGPU, kIndirectReadOnTheCPU})
    {
        SCOPED_TRACE(dispatch);
        GetGraphicsCaps().metal.hasIndirectDraws = dispatch == kIndirectOnTheGPU;
        BufferMetal* out = Buffer(16 * 4, kStructured);
        BufferMetal* args = Buffer(16, kArguments);
        const uint32_t groups[3] = {2, 1, 1};
        gfx->SetComputeBufferData(args, groups, sizeof(groups), 0);
        gfx->SetComputeProgram(fill);
        Bind({}, {{out, 1}});
        EXPECT_EQ(std::vector<uint32_t>(16, 0), Read<uint32_t>(out, 16)) << "nothing dispatched yet";
        if (dispatch == kDirect)
            gfx->DispatchComputeProgram(fill, 2, 1, 1);
        else
            gfx->DispatchComputeProgram(fill, args->desc.computeID, 0);
        EXPECT_TRUE(out->IsGPUWritten());
        EXPECT_EQ(expected, Read<uint32_t>(out, 16));
    }
}

TEST_F(GfxDeviceMetalComputeTest, RandomWriteTargetsIndexedUpToSeven)
{
    EXPECT_FALSE(gfx->HasActiveRandomWriteTarget());
    gfx->SetRandomWriteTargetTexture(3, TextureID(42));
    gfx->SetRandomWriteTargetBuffer(1, ComputeBufferID(9));
    EXPECT_TRUE(gfx->HasActiveRandomWriteTarget());
    EXPECT_EQ(3, gfx->GetRandomWriteHighest());
    {
        LogCapture log;
        gfx->SetRandomWriteTargetTexture(8, TextureID(5));
        gfx->SetRandomWriteTargetBuffer(8, ComputeBufferID(5));
        gfx->SetRandomWriteTargetBuffer(-1, ComputeBufferID(5));
        EXPECT_EQ(3u, log.Count("Random write target index out of bounds")) << log.Text();
    }
    EXPECT_EQ(3, gfx->GetRandomWriteHighest());
    EXPECT_EQ(TextureID(42), gfx->GetRandomWriteTexture(3));
    EXPECT_EQ(ComputeBufferID(9), gfx->GetRandomWriteBuffer(1));
    // A slot holds one kind at a time.
    gfx->SetRandomWriteTargetBuffer(3, ComputeBufferID(7));
    EXPECT_EQ(TextureID(), gfx->GetRandomWriteTexture(3));
    gfx->ClearRandomWriteTargets();
    EXPECT_FALSE(gfx->HasActiveRandomWriteTarget());
    EXPECT_EQ(ComputeBufferID(), gfx->GetRandomWriteBuffer(1));
}

TEST_F(GfxDeviceMetalComputeTest, KernelsWriteRandomWriteTextures)
{
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::New();
    descriptor->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    descriptor->setWidth(16);
    descriptor->setHeight(8);
    descriptor->setUsage(MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite));
    MTLTexture* texture = device->newTextureWithDescriptor(descriptor);
    Release(descriptor);
    ASSERT_NE(nullptr, texture);
    const TextureID id = gfx->CreateTextureID();
    TexturesMetal::AddCreatedTexture(id, texture, false);
    MTLTextureDescriptor* sourceDescriptor = MTLTextureDescriptor::New();
    sourceDescriptor->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    sourceDescriptor->setWidth(16);
    sourceDescriptor->setHeight(8);
    sourceDescriptor->setUsage(MTLTextureUsageShaderRead);
    MTLTexture* source = device->newTextureWithDescriptor(sourceDescriptor);
    Release(sourceDescriptor);
    std::vector<uint8_t> blue(16 * 8 * 4, 0);
    for (size_t i = 2; i < blue.size(); i += 4)
        blue[i] = 200;
    source->replaceRegion(MTLRegionMake2D(0, 0, 16, 8), 0, blue.data(), 16 * 4);
    const TextureID sourceID = gfx->CreateTextureID();
    TexturesMetal::AddCreatedTexture(sourceID, source, false);

    ComputeProgramHandle program = Program(kGradient, 4, 4);
    ASSERT_TRUE(program.IsValid());
    gfx->SetComputeProgram(program);
    // Texture unit in the low half of the bind value, sampler unit in the high one.
    const TextureID textures[1] = {sourceID};
    const TextureDimension dimensions[1] = {kTexDim2D};
    const int textureBinds[1] = {(1 << 16) | 1};
    const unsigned int samplers[1] = {0};
    const ComputeBufferID ids[1] = {ComputeBufferID(id.m_ID)};
    const int binds[1] = {int(0x80000000u | 0u)};
    gfx->UpdateComputeResources(1, textures, dimensions, textureBinds, samplers, 0, nullptr, nullptr, nullptr, 1, ids,
                                binds, nullptr);
    gfx->DispatchComputeProgram(program, 4, 2, 1);
    gfx->CommitCommandBuffer(MetalContext::kCommitWaitCompleted);

    std::vector<uint8_t> pixels(16 * 8 * 4);
    texture->getBytes(pixels.data(), 16 * 4, MTLRegionMake2D(0, 0, 16, 8), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t* p = &pixels[(y * 16 + x) * 4];
            ASSERT_EQ(x, p[0]) << x << "," << y;
            ASSERT_EQ(y * 2, p[1]) << x << "," << y;
            ASSERT_EQ(200, p[2]) << x << "," << y;
            ASSERT_EQ(255, p[3]);
        }
    gfx->DeleteTexture(id);
    gfx->DeleteTexture(sourceID);
    Release(texture);
    Release(source);
}

TEST_F(GfxDeviceMetalComputeTest, DeletedBuffersLeaveTheComputeMap)
{
    BufferMetal* buffer = Buffer(16, kStructured);
    const ComputeBufferID id = buffer->desc.computeID;
    EXPECT_EQ(buffer, gfx->FindComputeBuffer(id));
    gfx->DeleteBuffer(buffer);
    buffers.pop_back();
    EXPECT_EQ(nullptr, gfx->FindComputeBuffer(id));
    // Unknown ids are ignored by the bindings and dispatches.
    ComputeProgramHandle program = Program(kFill, 8);
    gfx->SetComputeProgram(program);
    gfx->SetComputeBuffer(id, 1, true);
    gfx->DispatchComputeProgram(program, id, 0);
}

// Writes the draw arguments (3 vertices, 2 instances) after the counter word.
const char* const kWriteDrawArguments = R"(
#pragma entry kernel computeMain
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, binding = 1) buffer Args { uint counter; uint words[4]; };
void main() { words[0] = 3u; words[1] = 2u; words[2] = 0u; words[3] = 0u; }
)";

// A triangle over the whole target (its size from the compute buffer at
// vertex slot 2) whose fragments count themselves in the random-write buffer
// at fragment slot 1.
const char* const kCountingTriangle = R"(
#pragma entry vertex vmain
#pragma entry fragment fmain
#ifdef vmain
layout(std430, binding = 2) readonly buffer Size { uint sizeCounter; float size; };
void main()
{
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(corner * size - 1.0, 0.0, 1.0);
}
#endif
#ifdef fmain
layout(std430, binding = 1) buffer Hits { uint counter; uint fragments; };
layout(location = 0) out vec4 o_Color;
void main() { atomicAdd(fragments, 1u); o_Color = vec4(1.0); }
#endif
)";

// The GPU writes a draw's arguments; the indirect draw takes them from the
// compute-buffer map (on the GPU, or on the CPU after waiting for the GPU,
// the stages' buffers still bound), its fragments write a random-write buffer
// bound before the draw, and reading that buffer waits for the draw.
TEST_F(GfxDeviceMetalComputeTest, IndirectDrawsCountFromABufferAndFragmentsWriteRandomWriteTargets)
{
    for (bool indirect : {true, false})
    {
        SCOPED_TRACE(indirect ? "indirect" : "read on the CPU");
        GetGraphicsCaps().metal.hasIndirectDraws = indirect;
        BufferMetal* args = Buffer(16, kArguments);
        BufferMetal* hits = Buffer(4, kStructured);
        BufferMetal* size = Buffer(4, kStructured);
        const float two = 2.0f;
        gfx->SetComputeBufferData(size, &two, sizeof(two), 0);
        ComputeProgramHandle writeArgs = Program(kWriteDrawArguments, 1);
        ASSERT_TRUE(writeArgs.IsValid());
        gfx->SetComputeProgram(writeArgs);
        Bind({}, {{args, 1}});
        gfx->DispatchComputeProgram(writeArgs, 1, 1, 1);

        RenderSurfaceHandle color = gfx->CreateRenderColorSurface(gfx->CreateTextureID(), 8, 8, 1, 1, kTexDim2D,
                                                                  kRTFormatARGB32, 0);
        const GfxRenderTargetSetup setup = ColorTarget(color.object, kGfxRTLoadActionClear);
        gfx->SetRenderTargets(setup);
        // The device frees its programs.
        GpuProgramMetal *vertex = nullptr, *fragment = nullptr;
        ASSERT_TRUE(BindPrograms(kCountingTriangle, kCountingTriangle, vertex, fragment));
        // As a program's buffer parameter binds it; the wait for the
        // arguments on the CPU starts the pass again, which keeps it.
        gfx->SetComputeBufferForShader(size->desc.computeID, 2, kShaderVertex, false);
        gfx->SetRandomWriteTargetBuffer(1, hits->desc.computeID);
        gfx->DrawNullGeometryIndirect(kPrimitiveTriangles, args->desc.computeID, 0);
        EXPECT_TRUE(hits->IsGPUWritten());

        const std::string expected = metaltest::Numpy(
            "import numpy as np\n"
            "# pixel centres of an 8 x 8 target, all inside the triangle (-1,-1), (3,-1), (-1,3), twice\n"
            "c = (np.arange(8) + 0.5) / 4 - 1\nx, y = np.meshgrid(c, c)\n"
            "print(int(np.count_nonzero((x >= -1) & (y >= -1) & (x + y <= 2))) * 2)\n");
        EXPECT_EQ(uint32_t(std::stoul(expected)), Read<uint32_t>(hits, 1)[0]);
        EndDraws(vertex, fragment, setup, color);
    }
}

// A read of a buffer the open pass writes commits in the middle of the pass;
// the pass that begins again after it keeps what was drawn, though the
// target was set to clear.
TEST_F(GfxDeviceMetalComputeTest, ReadInTheMiddleOfAPassKeepsWhatItDrew)
{
    BufferMetal* hits = Buffer(4, kStructured);
    BufferMetal* size = Buffer(4, kStructured);
    const float two = 2.0f;
    gfx->SetComputeBufferData(size, &two, sizeof(two), 0);
    RenderSurfaceHandle color =
        gfx->CreateRenderColorSurface(gfx->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    const GfxRenderTargetSetup setup = ColorTarget(color.object, kGfxRTLoadActionClear);
    gfx->SetRenderTargets(setup);
    GpuProgramMetal *vertex = nullptr, *fragment = nullptr;
    ASSERT_TRUE(MakePrograms(kCountingTriangle, kCountingTriangle, vertex, fragment));
    GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = vertex;
    programs[kShaderFragment] = fragment;
    gfx->SetShadersThreadable(programs, nullptr, nullptr);
    gfx->SetComputeBufferForShader(size->desc.computeID, 2, kShaderVertex, false);
    gfx->SetRandomWriteTargetBuffer(1, hits->desc.computeID);
    gfx->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(64u, Read<uint32_t>(hits, 1)[0]);

    // The next draw's shaders begin the pass again.
    gfx->SetShadersThreadable(programs, nullptr, nullptr);
    metal::FinishCurrentRenderTarget(*gfx, true);
    gfx->CommitCommandBuffer(MetalContext::kCommitWaitCompleted);
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    static_cast<ColorRenderSurfaceMetal*>(color.object)
        ->texture->getBytes(pixels.data(), 8 * 4, MTLRegionMake2D(0, 0, 8, 8), 0);
    EXPECT_EQ(0, std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 255; }))
        << "the drawn white stays";

    EndDraws(vertex, fragment, setup, color);
}

// The draw's counterpart: a buffer a fragment stage binds for writing, read
// before the draw, is waited for by the read after it.
TEST_F(GfxDeviceMetalComputeTest, ReadBetweenBindingAndDrawStillWaitsForTheDraw)
{
    BufferMetal* hits = Buffer(4, kStructured);
    BufferMetal* size = Buffer(4, kStructured);
    const float two = 2.0f;
    gfx->SetComputeBufferData(size, &two, sizeof(two), 0);
    RenderSurfaceHandle color =
        gfx->CreateRenderColorSurface(gfx->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    gfx->SetRenderTargets(setup);
    GpuProgramMetal* vertex = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    GpuProgramMetal* fragment = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, kCountingTriangle, strlen(kCountingTriangle), "vmain"));
    ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, kCountingTriangle, strlen(kCountingTriangle), "fmain"));
    GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = vertex;
    programs[kShaderFragment] = fragment;
    gfx->SetShadersThreadable(programs, nullptr, nullptr);
    gfx->SetComputeBufferForShader(size->desc.computeID, 2, kShaderVertex, false);
    gfx->SetComputeBufferForShader(hits->desc.computeID, 1, kShaderFragment, true);
    EXPECT_EQ(0u, Read<uint32_t>(hits, 1)[0]) << "nothing drawn yet";
    gfx->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_TRUE(hits->IsGPUWritten());
    EXPECT_EQ(64u, Read<uint32_t>(hits, 1)[0]);

    gfx->SetShadersThreadable(nullptr, nullptr, nullptr);
    gfx->DestroyGpuProgram(vertex);
    gfx->DestroyGpuProgram(fragment);
    gfx->SetRenderTargets(setup);
    gfx->Flush();
    gfx->DestroyRenderSurface(color);
}

// Through the render thread: each round makes a program, dispatches it and
// reads its result on the main thread; rounds leave no object behind.
TEST_F(GfxDeviceMetalComputeTest, RenderThreadRoundsReadTheirResultsAndLeakNothing)
{
    delete gfx;
    // The worker's commands run in autorelease pools.
    metal::InstallMetalGfxDevice();
    GfxDeviceMetal* real = gfx = new (kMemGfxDevice, 16, __FILE__, __LINE__) GfxDeviceMetal(device);
    const GfxThreadingMode savedMode = GetGfxThreadingMode();
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client =
        VORLA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, GfxDeviceClient::kMainQueueSize);
    ASSERT_NE(nullptr, client->GetWorker());
    client->GetWorker()->SetRealDevice(real);
    client->SetRealDevice(real);
    client->GetWorker()->Startup();

    GfxBufferDesc desc{};
    desc.size = 64 * 4;
    desc.target = GfxBufferTarget(kStructured);
    desc.computeID = client->CreateComputeBufferID();
    GfxBuffer* out = client->CreateBuffer(desc, nullptr, 0);
    const dynamic_array<uint8_t> blob = metal::MakeComputeProgramBlob(kFill, strlen(kFill), 8, 1, 1);
    auto round = [&](uint32_t groups) {
        ComputeProgramHandle program = client->CreateComputeProgram(blob.data(), blob.size());
        client->SetComputeProgram(program);
        const ComputeBufferID ids[1] = {desc.computeID};
        const int slots[1] = {1};
        const ComputeBufferCounter counters[1];
        client->UpdateComputeResources(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, ids,
                                       slots, counters);
        client->DispatchComputeProgram(program, groups, 1, 1);
        std::vector<uint32_t> values(64, 0xFFFFFFFFu);
        client->GetComputeBufferData(out, values.data(), values.size() * 4, 0);
        client->DestroyComputeProgram(program);
        return values;
    };
    const std::vector<uint32_t> first = round(8);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(i + 1, first[i]) << i;
    client->FinishRendering();
    const int64_t settled = LiveObjectCount();
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(first, round(8)) << "round " << r;
    client->FinishRendering();
    // Completed command buffers are let go on the queue's thread just after
    // their wait returns, those counted in `settled` among them: fewer is no
    // leak, while a leak grows by every round's objects.
    for (int spin = 0; spin < 100000 && LiveObjectCount() > settled; ++spin)
        std::this_thread::yield();
    EXPECT_LE(LiveObjectCount(), settled);

    client->DeleteBuffer(out);
    // The client takes its real device along.
    VORLA_DELETE(client, kMemGfxDevice);
    gfx = nullptr;
    SetGfxThreadingMode(savedMode);
}
} // namespace
