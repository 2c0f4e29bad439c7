// The GL device's compute side on llvmpipe at level 4 (OpenGL ES 3.1 and
// the extension pack): memory barriers, random-write targets, compute
// buffers with atomic counters, programs, uniforms, constant buffers and
// dispatches, checked against values the shaders must produce.

#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every glMemoryBarrier the device issues, in order.
std::vector<GLbitfield> s_Barriers;
decltype(&::glMemoryBarrier) s_RealMemoryBarrier = nullptr;
void RecordMemoryBarrier(GLbitfield bits)
{
    s_Barriers.push_back(bits);
    s_RealMemoryBarrier(bits);
}

class ComputeGLESTest : public GLESTestDevice
{
protected:
    void SetUp() override { StartRecording(6); }
    void StartRecording(int selectedAPI)
    {
        Start(selectedAPI);
        if (m_Device == nullptr)
            return;
        s_RealMemoryBarrier = m_Device->GetApi().glMemoryBarrier;
        if (s_RealMemoryBarrier != nullptr)
            m_Device->GetApi().glMemoryBarrier = &RecordMemoryBarrier;
        s_Barriers.clear();
    }
    void BeforeDeviceDestruction() override { m_Buffers.clear(); }

    ComputeGLES& Compute() { return m_Device->GetCompute(); }

    // A compute buffer as the engine describes one: target bits 2 to 6.
    BufferGLES& MakeBuffer(uint32_t size, uint32_t target, const void* data = nullptr)
    {
        GfxBufferDesc desc = {};
        desc.size = size;
        desc.target = static_cast<GfxBufferTarget>(target);
        desc.mode = kGfxBufferModeImmutable;
        desc.stride = 4;
        desc.computeID = m_Device->CreateComputeBufferID();
        m_Buffers.push_back(std::make_unique<BufferGLES>(desc, data));
        return *m_Buffers.back();
    }

    ComputeProgramHandle Program(const std::string& source)
    {
        return m_Device->CreateComputeProgram(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    }

    std::vector<float> ReadFloats(BufferGLES& buffer, size_t count)
    {
        std::vector<float> values(count, -1.0f);
        m_Device->GetComputeBufferData(&buffer, values.data(), count * 4, 0);
        return values;
    }
    std::vector<uint32_t> ReadWords(BufferGLES& buffer, size_t count, size_t offset = 0)
    {
        std::vector<uint32_t> values(count, 0xFFFFFFFFu);
        m_Device->GetComputeBufferData(&buffer, values.data(), count * 4, offset);
        return values;
    }

    std::vector<std::unique_ptr<BufferGLES>> m_Buffers;
};

constexpr uint32_t kStructured = 1u << 3;
constexpr uint32_t kCounter = 1u << 4;
constexpr uint32_t kIndirectArguments = 1u << 6;

TEST_F(ComputeGLESTest, TheLevelFourDeviceHasComputeAndTheDrawMaskToStart)
{
    EXPECT_EQ(GetGraphicsCapsGLES().featureLevel, kGfxLevelES31AEP);
    ASSERT_TRUE(GetGraphicsCapsGLES().hasComputeShader);
    ASSERT_NE(s_RealMemoryBarrier, nullptr);
    EXPECT_EQ(GetComputeGLES(), &Compute());
    EXPECT_EQ(Compute().GetRelevantBarrierMask(), 0x3C2Fu);
    EXPECT_EQ(Compute().GetPendingBarriers(), 0u);
    EXPECT_EQ(Compute().GetCounterStaging(), nullptr) << "the staging buffer is made on first use";
    EXPECT_EQ(Compute().HasActiveRandomWriteTarget(), false);
}

TEST_F(ComputeGLESTest, BarrierKindsMapToTheirGLBits)
{
    const GLbitfield bits[] = { 0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000 };
    for (int kind = 0; kind < gles::kBarrierKindCount; ++kind)
        EXPECT_EQ(gles::BarrierBit(static_cast<gles::BarrierKind>(kind)), bits[kind]) << kind;
}

TEST_F(ComputeGLESTest, PendingBitsOutsideTheMaskStayPendingWhileTimeAdvances)
{
    ComputeGLES& compute = Compute();
    const uint64_t written = compute.WriteTime();
    compute.AddPendingBarrier(written, gles::kBarrierCommand);
    compute.AddPendingBarrier(written, gles::kBarrierShaderStorage);
    EXPECT_EQ(compute.GetPendingBarriers(), 0x2040u);

    // A draw's mask lacks the command bit: storage is issued, command waits.
    const uint64_t before = compute.GetBarrierTime();
    compute.DoMemoryBarriers();
    ASSERT_EQ(s_Barriers, std::vector<GLbitfield>{ 0x2000 });
    EXPECT_EQ(compute.GetPendingBarriers(), 0x40u);
    EXPECT_EQ(compute.GetLastBarrierTime(gles::kBarrierShaderStorage), before);
    EXPECT_EQ(compute.GetBarrierTime(), before + 1);

    // So does a dispatch's; the time still moves on.
    compute.SetRelevantBarrierMask(gles::kBarrierMaskDispatch);
    compute.DoMemoryBarriers();
    EXPECT_EQ(s_Barriers.size(), 1u);
    EXPECT_EQ(compute.GetPendingBarriers(), 0x40u);
    EXPECT_EQ(compute.GetBarrierTime(), before + 2);
    EXPECT_EQ(compute.GetRelevantBarrierMask(), 0x3C2Fu);

    // The indirect draw's mask holds it.
    compute.SetRelevantBarrierMask(gles::kBarrierMaskIndirectDraw);
    compute.DoMemoryBarriers();
    EXPECT_EQ(s_Barriers, (std::vector<GLbitfield>{ 0x2000, 0x40 }));
    EXPECT_EQ(compute.GetPendingBarriers(), 0u);
    EXPECT_EQ(compute.GetLastBarrierTime(gles::kBarrierCommand), before + 2);

    // An older write than the last barrier of its kind needs none.
    compute.AddPendingBarrier(before, gles::kBarrierShaderStorage);
    EXPECT_EQ(compute.GetPendingBarriers(), 0u);
}

TEST_F(ComputeGLESTest, NothingPendingIssuesNothingButTheMaskReturnsToTheDrawMask)
{
    ComputeGLES& compute = Compute();
    const uint64_t before = compute.GetBarrierTime();
    compute.SetRelevantBarrierMask(gles::kBarrierMaskDispatch);
    compute.DoMemoryBarriers();
    EXPECT_TRUE(s_Barriers.empty());
    EXPECT_EQ(compute.GetBarrierTime(), before);
    EXPECT_EQ(compute.GetRelevantBarrierMask(), gles::kBarrierMaskDraw)
        << "a draw after a dispatch that needed no barrier must not inherit the dispatch's mask";
}

TEST_F(ComputeGLESTest, AnImmediateBarrierOnlyForAWriteNewerThanTheLastOne)
{
    ComputeGLES& compute = Compute();
    const uint64_t written = compute.WriteTime();
    compute.AddPendingBarrier(written, gles::kBarrierFramebuffer);
    compute.MemoryBarrierImmediate(written, gles::kBarrierFramebuffer);
    ASSERT_EQ(s_Barriers, std::vector<GLbitfield>{ 0x400 });
    EXPECT_EQ(compute.GetPendingBarriers(), 0u) << "the bit issued now leaves the pending bits";
    const uint64_t after = compute.GetBarrierTime();
    EXPECT_EQ(after, written);

    compute.MemoryBarrierImmediate(written - 1, gles::kBarrierFramebuffer);
    compute.MemoryBarrierImmediate(0, gles::kBarrierTextureUpdate);
    EXPECT_EQ(s_Barriers.size(), 1u);
    EXPECT_EQ(compute.GetBarrierTime(), after) << "no barrier leaves the time unchanged";
}

TEST_F(ComputeGLESTest, RandomWriteTargetsHoldATextureOrABufferInEightSlots)
{
    LogCapture log;
    m_Device->SetRandomWriteTargetBuffer(8, ComputeBufferID(5));
    m_Device->SetRandomWriteTargetTexture(-1, TextureID(12));
    EXPECT_EQ(log.Count("Random write target index out of bounds"), 2u) << log.Text();
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTarget());
    EXPECT_EQ(Compute().GetRandomWriteHighest(), -1);

    m_Device->SetRandomWriteTargetTexture(3, TextureID(12));
    m_Device->SetRandomWriteTargetBuffer(1, ComputeBufferID(5));
    EXPECT_TRUE(m_Device->HasActiveRandomWriteTarget());
    EXPECT_EQ(Compute().GetRandomWriteHighest(), 3);
    m_Device->SetRandomWriteTargetBuffer(3, ComputeBufferID(6));
    EXPECT_EQ(Compute().GetRandomWriteTexture(3), TextureID()) << "the buffer replaces the texture";
    EXPECT_EQ(Compute().GetRandomWriteBuffer(3), ComputeBufferID(6));
    m_Device->SetRandomWriteTargetTexture(1, TextureID(13));
    EXPECT_EQ(Compute().GetRandomWriteBuffer(1), ComputeBufferID());

    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTarget());
    EXPECT_EQ(Compute().GetRandomWriteTexture(1), TextureID());
    EXPECT_EQ(Compute().GetRandomWriteBuffer(3), ComputeBufferID());
}

TEST_F(ComputeGLESTest, ADestroyedBufferLeavesTheRegistryItsRandomWriteSlotAndItsCounterSlot)
{
    BufferGLES& buffer = MakeBuffer(16, kCounter);
    const ComputeBufferID id = buffer.GetComputeID();
    EXPECT_EQ(Compute().FindComputeBuffer(id), &buffer);
    EXPECT_EQ(Compute().FindComputeBuffer(ComputeBufferID()), nullptr);
    m_Device->SetRandomWriteTargetBuffer(2, id);
    Compute().SetComputeBuffer(id, ComputeGLES::kNoBindPoint, ComputeBufferCounter(0, 8), false, false);
    EXPECT_EQ(Compute().GetCounterSlot(2), &buffer);
    m_Buffers.clear();
    EXPECT_EQ(Compute().FindComputeBuffer(id), nullptr);
    EXPECT_EQ(Compute().GetRandomWriteBuffer(2), ComputeBufferID());
    EXPECT_EQ(Compute().GetCounterSlot(2), nullptr);
}

const char* const kScaleShader = R"(#version 310 es
layout(local_size_x = 4, local_size_y = 2, local_size_z = 1) in;
layout(std430, binding = 0) readonly buffer Input { float values[]; } src;
layout(std430, binding = 1) writeonly buffer Output { float values[]; } dst;
uniform vec4 params;
void main()
{
    uint i = gl_GlobalInvocationID.y * 8u + gl_GlobalInvocationID.x;
    dst.values[i] = src.values[i] * params.x + params.y * float(i) + params.z - params.w;
}
)";

TEST_F(ComputeGLESTest, ADispatchWritesWhatTheShaderComputesAndTheReadBackWaitsForIt)
{
    std::vector<float> input(16);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.25f * static_cast<float>(i) - 1.0f;
    BufferGLES& source = MakeBuffer(64, kStructured, input.data());
    BufferGLES& destination = MakeBuffer(64, kStructured);

    ComputeProgramHandle program = Program(kScaleShader);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, false);
    EXPECT_EQ(kernel.threadGroupSize[0], 4u);
    EXPECT_EQ(kernel.threadGroupSize[1], 2u);
    EXPECT_EQ(kernel.threadGroupSize[2], 1u);
    ASSERT_EQ(kernel.buffers.size(), 2u);
    EXPECT_EQ(kernel.buffers[0].bindPoint, 0);
    EXPECT_EQ(kernel.buffers[1].bindPoint, 1);
    EXPECT_EQ(kernel.buffers[0].counterOffset, -1) << "no counter reported";
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].rowCount, 1);
    EXPECT_EQ(values[0].colCount, 4);
    EXPECT_EQ(values[0].arraySize, 1);

    const float params[4] = { 3.0f, 0.5f, 2.0f, 1.0f };
    m_Device->SetComputeUniform(program, values[0], sizeof(params), params);
    const ComputeBufferID ids[2] = { source.GetComputeID(), destination.GetComputeID() };
    const int binds[2] = { 0, 1 };
    const ComputeBufferCounter counters[2];
    m_Device->UpdateComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &ids[0], &binds[0], &counters[0], 1, &ids[1],
        &binds[1], &counters[1]);
    EXPECT_EQ(destination.GetComputeData()->writeTime, Compute().WriteTime()) << "a random-write binding is a write";
    m_Device->DispatchComputeProgram(program, 2, 2, 1);
    s_Barriers.clear();

    const std::vector<float> result = ReadFloats(destination, 16);
    EXPECT_EQ(s_Barriers, std::vector<GLbitfield>{ 0x200 }) << "the shader's write is made visible to the read-back";
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_FLOAT_EQ(result[i], input[i] * 3.0f + 0.5f * static_cast<float>(i) + 1.0f) << i;
    m_Device->DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

const char* const kUniformEchoShader = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) writeonly buffer Output { float values[]; } dst;
uniform vec4 value;
uniform mat2x3 shape;
void main()
{
    for (int i = 0; i < 4; ++i)
        dst.values[i] = value[i];
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r)
            dst.values[4 + c * 3 + r] = shape[c][r];
}
)";

TEST_F(ComputeGLESTest, UniformsWithTooMuchDataAreCutAndWithTooLittleLeftAlone)
{
    BufferGLES& output = MakeBuffer(40, kStructured);
    ComputeProgramHandle program = Program(kUniformEchoShader);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, false);
    ASSERT_EQ(values.size(), 2u);
    const ComputeShaderParam* vector = nullptr;
    const ComputeShaderParam* matrix = nullptr;
    for (const ComputeShaderParam& param : values)
        (param.rowCount == 1 ? vector : matrix) = &param;
    ASSERT_NE(vector, nullptr);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->rowCount, 3);
    EXPECT_EQ(matrix->colCount, 2);

    LogCapture log;
    const float five[5] = { 1.0f, 2.0f, 3.0f, 4.0f, 99.0f };
    ComputeShaderParam param = *vector;
    m_Device->SetComputeUniform(program, param, sizeof(five), five);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is being discarded."))
        << log.Text();
    const float two[2] = { -7.0f, -8.0f };
    m_Device->SetComputeUniform(program, param, sizeof(two), two);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 2 elements whereas 4 were expected. Could not set uniform."))
        << log.Text();
    // Column by column, as GL stores a 2-column, 3-row matrix.
    const float shape[6] = { 10.0f, 11.0f, 12.0f, 20.0f, 21.0f, 22.0f };
    ComputeShaderParam shapeParam = *matrix;
    m_Device->SetComputeUniform(program, shapeParam, sizeof(shape), shape);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the mat2x3 uniform is set with the call of its own shape";

    const ComputeBufferID id = output.GetComputeID();
    m_Device->SetComputeBuffer(id, 0, ComputeBufferCounter(), false, true);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    const std::vector<float> result = ReadFloats(output, 10);
    EXPECT_EQ(result, (std::vector<float>{ 1.0f, 2.0f, 3.0f, 4.0f, 10.0f, 11.0f, 12.0f, 20.0f, 21.0f, 22.0f }));
    m_Device->DestroyComputeProgram(program);
}

TEST_F(ComputeGLESTest, ShadersThatDoNotCompileOrLinkGiveNoProgram)
{
    LogCapture log;
    EXPECT_FALSE(Program("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undefined_name = 1; }\n").IsValid());
    EXPECT_FALSE(log.Contains("ERROR: Unable to link compute shader!"));
    log.Clear();
    // Compiles alone; the missing function body is found by the linker.
    EXPECT_FALSE(Program("#version 310 es\nlayout(local_size_x = 1) in;\nvoid helper();\nvoid main() { helper(); }\n").IsValid());
    EXPECT_TRUE(log.Contains("ERROR: Unable to link compute shader!")) << log.Text();
    EXPECT_FALSE(Program("").IsValid());

    ComputeProgramHandle none;
    m_Device->DestroyComputeProgram(none);
    m_Device->DispatchComputeProgram(none, 1, 1, 1);
    ComputeShaderKernel kernel;
    dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    m_Device->ResolveComputeProgramResources(none, kernel, constantBuffers, values, false);
    EXPECT_TRUE(values.empty());
}

const char* const kCounterShader = R"(#version 310 es
layout(local_size_x = 3) in;
layout(binding = 0, offset = 4) uniform atomic_uint Data_counter;
layout(std430, binding = 0) buffer Data { uint values[]; } data;
void main()
{
    uint slot = atomicCounterIncrement(Data_counter);
    data.values[gl_LocalInvocationIndex] = slot;
}
)";

TEST_F(ComputeGLESTest, CountersMoveThroughTheStagingSlotsAndBackIntoTheirBuffers)
{
    ComputeProgramHandle program = Program(kCounterShader);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, false);
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].bindPoint, 0);
    EXPECT_EQ(kernel.buffers[0].counterBindIndex, 0) << "the reflection pairs Data with Data_counter";
    EXPECT_EQ(kernel.buffers[0].counterOffset, 4);
    const ComputeBufferCounter counter(kernel.buffers[0].counterBindIndex, kernel.buffers[0].counterOffset);

    BufferGLES& first = MakeBuffer(16, kCounter);
    BufferGLES& second = MakeBuffer(16, kCounter);
    BufferGLES& counts = MakeBuffer(8, kStructured);
    m_Device->SetComputeBufferCounterValue(&first, 5);

    // The first buffer's counter (5) goes into slot 1 and three invocations count on.
    const ComputeBufferID firstID = first.GetComputeID();
    m_Device->UpdateComputeResources(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, &firstID,
        &kernel.buffers[0].bindPoint, &counter);
    ASSERT_NE(Compute().GetCounterStaging(), nullptr);
    EXPECT_EQ(Compute().GetCounterSlot(1), &first);
    EXPECT_EQ(first.GetComputeData()->counterSlot, 1);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    std::vector<uint32_t> slots = ReadWords(first, 3);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<uint32_t>{ 5, 6, 7 }));

    // Binding it again where it already lives only asks for the atomic-counter
    // barrier, which the dispatch issues before it counts on (8 to 11).
    s_Barriers.clear();
    Compute().SetComputeBuffer(first.GetComputeID(), 0, counter, false, false);
    EXPECT_NE(Compute().GetPendingBarriers() & 0x1000u, 0u);
    EXPECT_TRUE(s_Barriers.empty());
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    ASSERT_EQ(s_Barriers.size(), 1u);
    EXPECT_NE(s_Barriers[0] & 0x1000u, 0u);

    // The second buffer takes the slot: the first's counter, changed by the
    // dispatch after that barrier, is saved back behind a new one; the
    // second's (0) moves in.
    s_Barriers.clear();
    Compute().SetComputeBuffer(second.GetComputeID(), 0, counter, false, true);
    EXPECT_EQ(s_Barriers, std::vector<GLbitfield>{ 0x1000 });
    EXPECT_EQ(Compute().GetCounterSlot(1), &second);
    EXPECT_EQ(first.GetComputeData()->counterSlot, -1);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);

    // Counts read from the first buffer's own storage and from the second's slot.
    m_Device->CopyComputeBufferCount(&first, &counts, 0);
    m_Device->CopyComputeBufferCount(&second, &counts, 4);
    EXPECT_EQ(ReadWords(counts, 2), (std::vector<uint32_t>{ 11, 6 }));

    // A new value reaches both the buffer's storage and its staging slot.
    m_Device->SetComputeBufferCounterValue(&second, 40);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    m_Device->CopyComputeBufferCount(&second, &counts, 0);
    EXPECT_EQ(ReadWords(counts, 1), std::vector<uint32_t>{ 43 });
    m_Device->DestroyComputeProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ComputeGLESTest, TheNoBindPointRecordsUsesWritesAndTheCounterWithoutBinding)
{
    BufferGLES& buffer = MakeBuffer(16, kCounter | kIndirectArguments);
    ComputeGLES& compute = Compute();
    compute.SetComputeBuffer(buffer.GetComputeID(), ComputeGLES::kNoBindPoint, ComputeBufferCounter(2, 12), true, true);
    EXPECT_EQ(buffer.GetComputeData()->writeTime, compute.WriteTime());
    EXPECT_EQ(buffer.GetDataBuffer()->GetLastRenderFrame(), GetBufferManagerGLES().GetFrame());
    EXPECT_EQ(buffer.GetComputeData()->counter.bindIndex, 2);
    EXPECT_EQ(compute.GetCounterSlot(3), &buffer);
    GLint bound = -1;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 0, &bound);
    EXPECT_NE(static_cast<GLuint>(bound), buffer.GetGLName());

    // Its next use sees its own write: storage and, for arguments, command.
    compute.SetComputeBuffer(buffer.GetComputeID(), ComputeGLES::kNoBindPoint, ComputeBufferCounter(), false, false);
    EXPECT_EQ(compute.GetPendingBarriers() & 0x2040u, 0x2040u);

    // Unknown ids do nothing.
    const uint32_t pending = compute.GetPendingBarriers();
    compute.SetComputeBuffer(ComputeBufferID(), 0, ComputeBufferCounter(), true, true);
    compute.SetComputeBuffer(ComputeBufferID(9999), 0, ComputeBufferCounter(), true, true);
    EXPECT_EQ(compute.GetPendingBarriers(), pending);
}

const char* const kBlockShader = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140, binding = 0) uniform Settings { vec4 offset; float scale; } settings;
layout(std430, binding = 0) writeonly buffer Output { float values[]; } dst;
void main()
{
    for (int i = 0; i < 4; ++i)
        dst.values[i] = settings.offset[i] * settings.scale;
}
)";

TEST_F(ComputeGLESTest, ConstantBuffersAreReflectedUploadedWhenDirtyAndBound)
{
    ComputeProgramHandle program = Program(kBlockShader);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, false);
    ASSERT_EQ(constantBuffers.size(), 1u);
    EXPECT_EQ(constantBuffers[0].byteSize, 32u) << "std140: a vec4 and a float padded to 32 bytes";
    EXPECT_EQ(constantBuffers[0].params.size(), 2u);
    ASSERT_EQ(kernel.cbs.size(), 1u);
    EXPECT_EQ(kernel.cbs[0].name, constantBuffers[0].name);
    EXPECT_TRUE(values.empty()) << "block members are not value parameters";

    // Resolving again keeps the list and its members, and does not duplicate bindings.
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, true);
    EXPECT_EQ(constantBuffers.size(), 1u);
    EXPECT_EQ(kernel.cbs.size(), 1u);

    const unsigned int sizes[1] = { 32 };
    ConstantBufferHandle handle;
    m_Device->CreateComputeConstantBuffers(1, sizes, &handle);
    ASSERT_TRUE(handle.IsValid());
    ASSERT_NE(Compute().FindComputeConstantBuffer(handle), nullptr);

    float data[12] = {};
    const float settings[8] = { 1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 0.0f, 0.0f, 0.0f };
    std::memcpy(data + 4, settings, sizeof(settings));
    const unsigned int offsets[1] = { 16 };
    const int bindPoints[1] = { kernel.cbs[0].bindPoint };
    m_Device->UpdateComputeConstantBuffers(1, &handle, 1u, sizeof(data), reinterpret_cast<const unsigned char*>(data), sizes,
        offsets, bindPoints);

    BufferGLES& output = MakeBuffer(16, kStructured);
    m_Device->SetComputeBuffer(output.GetComputeID(), 0, ComputeBufferCounter(), false, true);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ(ReadFloats(output, 4), (std::vector<float>{ 0.5f, 1.0f, 1.5f, 2.0f }));

    // A clean buffer is only bound; a range past the caller's data is not read.
    const float other[8] = { 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 0.0f, 0.0f, 0.0f };
    m_Device->UpdateComputeConstantBuffers(1, &handle, 0u, sizeof(other), reinterpret_cast<const unsigned char*>(other), sizes,
        offsets, bindPoints);
    const unsigned int pastEnd[1] = { 8 };
    m_Device->UpdateComputeConstantBuffers(1, &handle, 1u, sizeof(other), reinterpret_cast<const unsigned char*>(other), sizes,
        pastEnd, bindPoints);
    m_Device->SetComputeBuffer(output.GetComputeID(), 0, ComputeBufferCounter(), false, true);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ(ReadFloats(output, 4), (std::vector<float>{ 0.5f, 1.0f, 1.5f, 2.0f }));

    m_Device->DestroyComputeConstantBuffers(1, &handle);
    EXPECT_FALSE(handle.IsValid());
    m_Device->DestroyComputeProgram(program);
}

const char* const kGroupIdShader = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Output { uint values[]; } dst;
void main()
{
    dst.values[gl_WorkGroupID.x] = gl_NumWorkGroups.x * 100u + gl_WorkGroupID.x;
}
)";

TEST_F(ComputeGLESTest, IndirectDispatchReadsTheGroupCountsAndNeedsTheCommandBarrier)
{
    ComputeProgramHandle program = Program(kGroupIdShader);
    ASSERT_TRUE(program.IsValid());
    const uint32_t groups[4] = { 0, 3, 1, 1 };
    BufferGLES& arguments = MakeBuffer(16, kIndirectArguments, groups);
    BufferGLES& output = MakeBuffer(16, kStructured);
    m_Device->SetComputeBuffer(output.GetComputeID(), 0, ComputeBufferCounter(), false, true);

    // Arguments written by a shader are made visible to the command first.
    Compute().SetComputeBuffer(arguments.GetComputeID(), ComputeGLES::kNoBindPoint, ComputeBufferCounter(), false, true);
    s_Barriers.clear();
    m_Device->DispatchComputeProgram(program, arguments.GetComputeID(), 4);
    ASSERT_FALSE(s_Barriers.empty());
    EXPECT_NE(s_Barriers.back() & 0x40u, 0u);
    EXPECT_EQ(ReadWords(output, 3), (std::vector<uint32_t>{ 300, 301, 302 }));

    // No arguments buffer: nothing is dispatched.
    const uint32_t zero[4] = {};
    m_Device->SetComputeBufferData(&output, zero, 16, 0);
    m_Device->DispatchComputeProgram(program, ComputeBufferID(), 0);
    m_Device->DispatchComputeProgram(program, ComputeBufferID(4242), 0);
    EXPECT_EQ(ReadWords(output, 3), (std::vector<uint32_t>{ 0, 0, 0 }));
    m_Device->DestroyComputeProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ComputeGLESTest, BufferDataRoundTripsPartlyAndStampsAnUpdate)
{
    const uint32_t words[4] = { 1, 2, 3, 4 };
    BufferGLES& buffer = MakeBuffer(16, kStructured, words);
    const uint32_t patch[2] = { 20, 30 };
    m_Device->SetComputeBufferData(&buffer, patch, 8, 4);
    EXPECT_EQ(buffer.GetComputeData()->writeTime, Compute().GetBarrierTime());
    EXPECT_EQ(ReadWords(buffer, 4), (std::vector<uint32_t>{ 1, 20, 30, 4 }));
    EXPECT_EQ(ReadWords(buffer, 2, 8), (std::vector<uint32_t>{ 30, 4 }));
    // A range the buffer does not have cannot be mapped: nothing is copied.
    EXPECT_EQ(ReadWords(buffer, 4, 8), std::vector<uint32_t>(4, 0xFFFFFFFFu));
    while (glGetError() != GL_NO_ERROR)
        ;
}

class ComputeGLESWithoutComputeTest : public ComputeGLESTest
{
protected:
    void SetUp() override { StartRecording(3); }
};

TEST_F(ComputeGLESWithoutComputeTest, TheES30DeviceMakesNoProgramsAndNoConstantBuffers)
{
    ASSERT_FALSE(GetGraphicsCapsGLES().hasComputeShader);
    EXPECT_FALSE(Program(kScaleShader).IsValid());
    const unsigned int sizes[2] = { 16, 32 };
    ConstantBufferHandle handles[2] = { ConstantBufferHandle(reinterpret_cast<void*>(1)), ConstantBufferHandle(reinterpret_cast<void*>(2)) };
    m_Device->CreateComputeConstantBuffers(2, sizes, handles);
    EXPECT_FALSE(handles[0].IsValid());
    EXPECT_FALSE(handles[1].IsValid());
    BufferGLES& buffer = MakeBuffer(16, kStructured);
    EXPECT_EQ(buffer.GetComputeData(), nullptr);
    EXPECT_EQ(Compute().FindComputeBuffer(buffer.GetComputeID()), nullptr);
}
const char* const kImageShader = R"(#version 310 es
layout(local_size_x = 4, local_size_y = 4) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D target;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(target, p, vec4(float(p.x) / 3.0, float(p.y) / 3.0, 0.2, 1.0));
}
)";

class ComputeGLESImageTest : public ComputeGLESTest
{
protected:
    TextureID MakeTexture(GraphicsFormat format)
    {
        const TextureID id = m_Device->CreateTextureID();
        std::vector<uint8_t> pixels(4 * 4 * 4, 0);
        m_Device->UploadTexture2D(id, kTexDim2D, pixels.data(), static_cast<int>(pixels.size()), 4, 4, format, 1, 0);
        m_Textures.push_back(id);
        return id;
    }
    // The texels as stored, read through a framebuffer of our own.
    std::vector<uint8_t> ReadTexture(TextureID id)
    {
        const GLESTexture* record = gles::QueryTexture(id);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->texture, 0);
        std::vector<uint8_t> texels(4 * 4 * 4, 0);
        glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        m_Device->GetApi().Invalidate(GetCurrentContextGLES());
        return texels;
    }
    GLuint BoundImage(int unit)
    {
        GLint name = -1;
        glGetIntegeri_v(GL_IMAGE_BINDING_NAME, static_cast<GLuint>(unit), &name);
        return static_cast<GLuint>(name);
    }
    void BeforeDeviceDestruction() override
    {
        for (TextureID id : m_Textures)
            m_Device->DeleteTexture(id);
        ComputeGLESTest::BeforeDeviceDestruction();
    }
    std::vector<TextureID> m_Textures;
};

TEST_F(ComputeGLESImageTest, ARandomWriteImageTakesTheShadersStoresThroughALinearViewOfAnSRGBTexture)
{
    for (GraphicsFormat format : { kFormatRGBA8_UNorm, kFormatRGBA8_sRGB })
    {
        const TextureID id = MakeTexture(format);
        ComputeProgramHandle program = Program(kImageShader);
        ASSERT_TRUE(program.IsValid());
        ComputeShaderKernel kernel;
        dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
        dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
        m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, false);
        ASSERT_EQ(kernel.images.size(), 1u);
        EXPECT_EQ(kernel.images[0].bindPoint, 0);

        // A negative bind value names a texture image.
        const ComputeBufferID asID(id.m_ID);
        const int bind = static_cast<int>(0x80000000u | static_cast<uint32_t>(kernel.images[0].bindPoint));
        const ComputeBufferCounter none;
        m_Device->UpdateComputeResources(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, &asID, &bind, &none);
        const GLESTexture* record = gles::QueryTexture(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->writeTime, Compute().WriteTime());
        const bool srgb = format == kFormatRGBA8_sRGB;
        EXPECT_EQ(record->imageView != 0, srgb);
        EXPECT_EQ(BoundImage(0), srgb ? record->imageView : record->texture);
        m_Device->DispatchComputeProgram(program, 1, 1, 1);
        m_Device->GetApi().glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);

        const std::vector<uint8_t> texels = ReadTexture(id);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint8_t* t = &texels[static_cast<size_t>((y * 4 + x) * 4)];
                EXPECT_EQ(t[0], static_cast<uint8_t>(std::lround(x / 3.0 * 255.0))) << x << "," << y << " format " << format;
                EXPECT_EQ(t[1], static_cast<uint8_t>(std::lround(y / 3.0 * 255.0)));
                EXPECT_EQ(t[2], 51);
                EXPECT_EQ(t[3], 255);
            }
        m_Device->DestroyComputeProgram(program);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ComputeGLESImageTest, AnSRGBTextureIsNotBoundWithoutViewsAndKeepsItsOneView)
{
    const TextureID id = MakeTexture(kFormatRGBA8_sRGB);
    GetGraphicsCapsGLES().hasTextureView = false;
    m_Device->SetImageTexture(id, 2);
    EXPECT_EQ(BoundImage(2), 0u);
    EXPECT_EQ(gles::QueryTexture(id)->imageView, 0u);

    GetGraphicsCapsGLES().hasTextureView = true;
    m_Device->SetImageTexture(id, 2);
    const GLuint view = gles::QueryTexture(id)->imageView;
    ASSERT_NE(view, 0u);
    EXPECT_EQ(BoundImage(2), view);
    m_Device->SetImageTexture(id, 3);
    EXPECT_EQ(gles::QueryTexture(id)->imageView, view) << "the view is made once";
    EXPECT_EQ(BoundImage(3), view);

    // A second binding sees the first one's write.
    EXPECT_NE(Compute().GetPendingBarriers() & 0x20u, 0u);
    // No record, nothing bound.
    m_Device->SetImageTexture(TextureID(987654), 4);
    EXPECT_EQ(BoundImage(4), 0u);
}

const char* const kBufferTextureShader = R"(#version 320 es
layout(local_size_x = 4) in;
uniform highp samplerBuffer source;
layout(r32f, binding = 1) writeonly uniform highp imageBuffer target;
void main()
{
    int i = int(gl_GlobalInvocationID.x);
    imageStore(target, i, vec4(texelFetch(source, i).r * 10.0 + 1.0));
}
)";

TEST_F(ComputeGLESTest, BufferTexturesAreSampledAndWrittenAndGoWithTheirBuffer)
{
    ASSERT_TRUE(GetGraphicsCapsGLES().hasTextureBuffer);
    const float input[4] = { 0.5f, -1.0f, 2.0f, 0.0f };
    BufferGLES& source = MakeBuffer(16, kStructured, input);
    BufferGLES& target = MakeBuffer(16, kStructured);
    ComputeProgramHandle program = Program(kBufferTextureShader);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, false);
    ASSERT_EQ(kernel.buffers.size(), 1u) << "the sampled buffer";
    ASSERT_EQ(kernel.images.size(), 1u) << "the buffer image";
    EXPECT_LT(kernel.buffers[0].bindPoint, 0);
    EXPECT_EQ(static_cast<uint32_t>(kernel.images[0].bindPoint) & 0xC0000000u, 0x40000000u);

    const ComputeBufferID sourceID = source.GetComputeID();
    const ComputeBufferID targetID = target.GetComputeID();
    const ComputeBufferCounter none;
    m_Device->UpdateComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &sourceID, &kernel.buffers[0].bindPoint, &none, 1,
        &targetID, &kernel.images[0].bindPoint, &none);
    const TextureID sourceTexture = source.GetComputeData()->bufferTexture;
    const TextureID targetTexture = target.GetComputeData()->bufferTexture;
    ASSERT_TRUE(sourceTexture.IsValid());
    ASSERT_TRUE(targetTexture.IsValid());
    EXPECT_EQ(gles::QueryTexture(sourceTexture)->target, static_cast<GLenum>(GL_TEXTURE_BUFFER));
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    m_Device->GetApi().glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    EXPECT_EQ(ReadFloats(target, 4), (std::vector<float>{ 6.0f, -9.0f, 21.0f, 1.0f }));

    // Binding again keeps the texture; destroying the buffer deletes it.
    m_Device->UpdateComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &sourceID, &kernel.buffers[0].bindPoint, &none, 0,
        nullptr, nullptr, nullptr);
    EXPECT_EQ(source.GetComputeData()->bufferTexture, sourceTexture);
    m_Device->DestroyComputeProgram(program);
    m_Buffers.clear();
    EXPECT_EQ(gles::QueryTexture(sourceTexture), nullptr);
    EXPECT_EQ(gles::QueryTexture(targetTexture), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

const char* const kSampleShader = R"(#version 310 es
layout(local_size_x = 4, local_size_y = 4) in;
uniform highp sampler2D source;
layout(std430, binding = 0) writeonly buffer Output { float values[]; } dst;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    dst.values[p.y * 4 + p.x] = texelFetch(source, p, 0).g;
}
)";

TEST_F(ComputeGLESImageTest, TexturesForAKernelAreBoundOnTheirUnitsAfterTheFetchBarrier)
{
    const TextureID id = MakeTexture(kFormatRGBA8_UNorm);
    std::vector<uint8_t> pixels(64);
    for (size_t i = 0; i < 16; ++i)
        pixels[i * 4 + 1] = static_cast<uint8_t>(i * 17);
    m_Device->UploadTexture2D(id, kTexDim2D, pixels.data(), static_cast<int>(pixels.size()), 4, 4, kFormatRGBA8_UNorm, 1, 0);
    gles::QueryTexture(id)->writeTime = Compute().WriteTime();

    ComputeProgramHandle program = Program(kSampleShader);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    dynamic_array<ComputeShaderCB> constantBuffers(kMemTempAlloc);
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, false);
    ASSERT_EQ(kernel.textures.size(), 1u);
    ASSERT_EQ(kernel.builtinSamplers.size(), 1u);

    BufferGLES& output = MakeBuffer(64, kStructured);
    m_Device->SetComputeBuffer(output.GetComputeID(), 0, ComputeBufferCounter(), false, true);
    const TextureDimension dimension = kTexDim2D;
    const unsigned int sampler = 0;
    s_Barriers.clear();
    m_Device->UpdateComputeResources(1, &id, &dimension, &kernel.textures[0].bindPoint, &sampler, 0, nullptr, nullptr, nullptr, 0,
        nullptr, nullptr, nullptr);
    EXPECT_NE(Compute().GetPendingBarriers() & 0x8u, 0u) << "an image write before the fetch";
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    ASSERT_FALSE(s_Barriers.empty());
    EXPECT_NE(s_Barriers[0] & 0x8u, 0u);
    const std::vector<float> result = ReadFloats(output, 16);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(result[i], static_cast<float>(i * 17) / 255.0f, 1e-6f) << i;

    // Resolving again with the list kept: entries the program no longer has go.
    kernel.textures.push_back(ComputeShaderKernel::Binding{ 12345, 7 });
    kernel.builtinSamplers.push_back(ComputeShaderKernel::BuiltinSampler{ -1, 7 });
    kernel.textures[0].bindPoint = static_cast<int32_t>(0x00050000u | 9u);
    m_Device->ResolveComputeProgramResources(program, kernel, constantBuffers, values, true);
    ASSERT_EQ(kernel.textures.size(), 1u);
    EXPECT_EQ(kernel.builtinSamplers.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(kernel.textures[0].bindPoint), 0x00050000u) << "the unit in the low 16 bits, the rest kept";
    EXPECT_EQ(kernel.builtinSamplers[0].bindPoint, 0);
    m_Device->DestroyComputeProgram(program);
}
} // namespace
