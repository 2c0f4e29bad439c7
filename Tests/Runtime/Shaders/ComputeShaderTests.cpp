// Compute shaders and buffers over a device that keeps every compute call:
// variant choice, values in constant buffers and loose uniforms, texture and
// buffer slots, the dispatch's arguments and its failures.

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ComputeSkinning.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One entry per UpdateComputeResources call. The IDs are copied out of the argument arrays, so a
// test can read them after the call without relying on the caller's memory. Dimensions, samplers,
// counters and the bind points of read-only buffers are not kept.
struct RecordedResources
{
    unsigned textureCount, bufferCount, readWriteCount;
    std::vector<uint32_t> textureIDs, bufferIDs, readWriteIDs;
    // Raw bind values, parallel to readWriteIDs. The top bit is kept as received because it is
    // what tells a texture from a buffer in a read-write slot.
    std::vector<int> readWriteBinds;
};

// Turns each compute call into a short text in calls, in the order received. Tests compare these
// texts whole, so changing a word or a space in one breaks the expectations. Handles are only
// printed or ignored here, never dereferenced, which is why made-up pointers work.
class ComputeRecordingDevice : public GfxDeviceRecording
{
public:
    explicit ComputeRecordingDevice(GfxDeviceRenderer renderer) : GfxDeviceRecording(renderer) {}

    void CreateComputeConstantBuffers(unsigned int count, const unsigned int*, ConstantBufferHandle* handles) override
    {
        // Gives distinct non-null handles, 0x100, 0x101 and so on. Nothing is added to calls, so
        // creating buffers does not disturb tests that expect an empty or exact list.
        for (unsigned int i = 0; i < count; ++i)
            handles[i] = ConstantBufferHandle(reinterpret_cast<void*>(uintptr_t(0x100 + i)));
    }
    void SetComputeUniform(ComputeProgramHandle program, ComputeShaderParam& param, unsigned long size, const void*) override
    {
        // The program prints as the number given to FakeProgram, so "uniform 3 ..." means the
        // third kernel. The size is recorded but the value is not.
        calls.push_back("uniform " + std::to_string(reinterpret_cast<uintptr_t>(program.object)) + " " +
                        std::to_string(param.name) + " " + std::to_string(size));
    }
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle*, unsigned int dirty, unsigned long size,
                                      const unsigned char*, const unsigned int*, const unsigned int*, const int*) override
    {
        // The dirty mask prints in decimal: buffers 0 and 1 both dirty give 3.
        calls.push_back("cbs " + std::to_string(count) + " dirty " + std::to_string(dirty) + " size " + std::to_string(size));
    }
    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures, const TextureDimension*, const int*,
                                const unsigned int*, unsigned int bufferCount, const ComputeBufferID* buffers, const int*,
                                const ComputeBufferCounter*, unsigned int readWriteCount, const ComputeBufferID* readWrites,
                                const int* readWriteBinds, const ComputeBufferCounter*) override
    {
        // The counts come from the arguments and the loops below fill each list to the same
        // length, so list sizes and counts agree.
        RecordedResources r{textureCount, bufferCount, readWriteCount, {}, {}, {}, {}};
        for (unsigned int i = 0; i < textureCount; ++i)
            r.textureIDs.push_back(textures[i].m_ID);
        for (unsigned int i = 0; i < bufferCount; ++i)
            r.bufferIDs.push_back(buffers[i].m_ID);
        for (unsigned int i = 0; i < readWriteCount; ++i)
        {
            r.readWriteIDs.push_back(readWrites[i].m_ID);
            r.readWriteBinds.push_back(readWriteBinds[i]);
        }
        // The details go into resources and a bare marker into calls, which keeps the position of
        // this step relative to the program and the dispatch.
        resources.push_back(r);
        calls.push_back("resources");
    }
    void SetComputeProgram(ComputeProgramHandle) override { calls.push_back("program"); }
    void DispatchComputeProgram(ComputeProgramHandle, unsigned int x, unsigned int y, unsigned int z) override
    {
        calls.push_back("dispatch " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void DispatchComputeProgram(ComputeProgramHandle, ComputeBufferID arguments, unsigned int offset) override
    {
        // Has its own prefix, so a test can tell an indirect dispatch from one with explicit group
        // counts.
        calls.push_back("indirect " + std::to_string(arguments.m_ID) + " " + std::to_string(offset));
    }
    void SetComputeBufferCounterValue(GfxBuffer*, uint32_t value) override { calls.push_back("counter " + std::to_string(value)); }
    void CopyComputeBufferCount(GfxBuffer*, GfxBuffer*, uint32_t offset) override
    {
        calls.push_back("copycount " + std::to_string(offset));
    }

    std::vector<std::string> calls;
    std::vector<RecordedResources> resources;
};

// Describes one parameter. The offset is in bytes from the start of its constant buffer, and an
// arraySize of 0 stands for a single value rather than an array.
ComputeShaderParam Param(const char* name, int offset, int arraySize, int rows, int columns)
{
    ComputeShaderParam p;
    p.name = Lumaq::FastPropertyName(name).index;
    p.offset = offset;
    p.arraySize = arraySize;
    p.rowCount = rows;
    p.colCount = columns;
    return p;
}

ComputeShaderKernel::Binding Named(const char* name, int bindPoint)
{
    return ComputeShaderKernel::Binding{Lumaq::FastPropertyName(name).index, bindPoint};
}

// A program handle that carries just a number. Pass 1 or more, since 0 would make a null handle,
// which is how a kernel without a program looks.
ComputeProgramHandle FakeProgram(uintptr_t n)
{
    return ComputeProgramHandle(reinterpret_cast<void*>(n));
}

// Installs the recording device and compute-capable caps around each test and gives it an empty
// shader. Tests normally call Fill first, then set parameters and dispatch, then read m_Device.
class ComputeShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureShaderClasses();
        // The caps are global to the process, so they are saved before the changes below and put
        // back in TearDown.
        m_SavedCaps = GetGraphicsCaps().shaderCaps;
        m_SavedLevel = GetGraphicsCaps().gles.featureLevel;
        GetGraphicsCaps().shaderCaps |= kShaderRequireCompute;
        // Must equal the deviceLevel that Fill writes; otherwise the active variant could be
        // another one than the one the test filled.
        GetGraphicsCaps().gles.featureLevel = 4;
        // Both device pointers lead to the same recorder, so a call is captured whichever of the
        // two the code under test uses.
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
        m_Shader = NewPlayerTestObject<ComputeShader>();
    }
    void TearDown() override
    {
        // The shader goes first, while the recorder is still installed, so that anything released
        // with it still finds a device.
        DestroySingleObject(m_Shader);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        // Also undoes what a test did itself, such as clearing the compute flag to provoke a
        // failure.
        GetGraphicsCaps().shaderCaps = m_SavedCaps;
        GetGraphicsCaps().gles.featureLevel = m_SavedLevel;
    }

    // The active variant with the given constant buffers and kernels, bound
    // with programs 1, 2, ... (0 for the kernels listed as without one).
    ComputeShaderVariant& Fill(const std::vector<ComputeShaderCB>& cbs, const std::vector<ComputeShaderKernel>& kernels,
                               const std::vector<int>& withoutProgram = {})
    {
        ComputeShaderVariant variant;
        variant.renderer = kGfxRendererOpenGLES3x;
        variant.deviceLevel = 4;
        for (const ComputeShaderCB& cb : cbs)
            variant.constantBuffers.push_back(cb);
        for (const ComputeShaderKernel& k : kernels)
            variant.kernels.push_back(k);
        // The variant has to be in the shader before the bind, because BindKernelStates receives
        // only programs and must find the kernels through the shader.
        m_Shader->GetVariants().push_back(variant);
        std::vector<ComputeProgramHandle> programs;
        for (size_t k = 0; k < kernels.size(); ++k)
        {
            bool none = false;
            for (int w : withoutProgram)
                none = none || w == int(k);
            // Numbering starts at k + 1 so that kernel 0 does not get a null handle. With two
            // kernels and withoutProgram {1}, the programs are 1 and null.
            programs.push_back(none ? ComputeProgramHandle() : FakeProgram(k + 1));
        }
        m_Shader->BindKernelStates(programs.data(), uint32_t(programs.size()));
        // Refers to an element of the shader's variant list, so adding another variant may leave
        // it dangling.
        return m_Shader->GetVariants().back();
    }

    // Uses the same renderer as the variants made by Fill, which lets them match the device.
    ComputeRecordingDevice m_Device{kGfxRendererOpenGLES3x};
    ComputeShader* m_Shader = nullptr;
    uint32_t m_SavedCaps = 0;
    int m_SavedLevel = 0;
};

ComputeShaderCB Buffer(const char* name, uint32_t size, std::vector<ComputeShaderParam> params)
{
    ComputeShaderCB cb;
    cb.name = Lumaq::FastPropertyName(name).index;
    cb.byteSize = size;
    for (const ComputeShaderParam& p : params)
        cb.params.push_back(p);
    return cb;
}
} // namespace

// Covers selection by renderer and level: an exact level wins, otherwise the highest one below it,
// and a higher level is not accepted.
TEST_F(ComputeShaderTest, OpenGLLevelFourFallsBackToTheHighestLowerLevelOfItsFamily)
{
    struct Case
    {
        std::vector<int> levels;
        int expected; // -1: a new empty variant
    };
    // The device is at level 4. {2, 3} and {3, 2} both give 3, so list order does not matter. {5}
    // is too high, so an empty variant of level 4 is appended and the list grows from one to two.
    const Case cases[] = {{{2, 3}, 3}, {{3, 2}, 3}, {{1, 4, 2}, 4}, {{5}, -1}, {{}, -1}};
    for (const Case& c : cases)
    {
        m_Shader->GetVariants().clear();
        for (int level : c.levels)
        {
            ComputeShaderVariant v;
            v.renderer = kGfxRendererOpenGLES3x;
            v.deviceLevel = level;
            m_Shader->GetVariants().push_back(v);
        }
        // Keep this as a reference: the check below compares addresses to show that the second
        // call returns the same element and adds nothing.
        ComputeShaderVariant& chosen = m_Shader->GetActiveVariant();
        if (c.expected < 0)
        {
            EXPECT_EQ(m_Shader->GetVariants().size(), c.levels.size() + 1);
            EXPECT_EQ(chosen.deviceLevel, 4);
            EXPECT_TRUE(chosen.kernels.empty());
            EXPECT_EQ(&m_Shader->GetActiveVariant(), &chosen) << "a later call finds the appended variant";
            EXPECT_EQ(m_Shader->GetVariants().size(), c.levels.size() + 1);
        }
        else
            EXPECT_EQ(chosen.deviceLevel, c.expected);
    }

    // An explicit renderer allows no fallback; other renderers match by renderer only.
    m_Shader->GetVariants().clear();
    ComputeShaderVariant v;
    v.renderer = kGfxRendererOpenGLES3x;
    v.deviceLevel = 3;
    m_Shader->GetVariants().push_back(v);
    v.renderer = kGfxRendererMetal;
    v.deviceLevel = 7;
    m_Shader->GetVariants().push_back(v);
    // Level 3 is stored but 4 was asked for by name, so an empty level 4 variant is appended,
    // making three with the Metal one.
    EXPECT_EQ(m_Shader->GetCompatibleVariant(kGfxRendererOpenGLES3x, 4).deviceLevel, 4);
    EXPECT_EQ(m_Shader->GetVariants().size(), 3u);
    // Level 0 was requested and level 7 comes back, as the level is ignored for this renderer.
    EXPECT_EQ(m_Shader->GetCompatibleVariant(kGfxRendererMetal, 0).deviceLevel, 7);
}

// Checks how many bytes a parameter can take, that an oversized value is cut there, and that a
// name found in two buffers is written to the first only.
TEST_F(ComputeShaderTest, AValueGoesIntoTheFirstBufferThatNamesItCutToItsCapacity)
{
    struct Case
    {
        int arraySize, rows, columns;
        uint32_t capacity;
    };
    // A single-row vector takes 4 bytes per column: 1x3 gives 12. With several rows, each column
    // takes 16 bytes whatever the row count: 3x2 gives 2 * 16 = 32. Arrays multiply this: two 4x3
    // matrices give 2 * 3 * 16 = 96.
    const Case cases[] = {{0, 1, 3, 12}, {0, 1, 4, 16}, {3, 1, 4, 48}, {0, 4, 4, 64}, {2, 4, 3, 96}, {0, 3, 2, 32}};
    for (const Case& c : cases)
    {
        // A new shader for each case keeps variants and bytes of the previous case out of the
        // count. TearDown destroys the last one.
        DestroySingleObject(m_Shader);
        m_Shader = NewPlayerTestObject<ComputeShader>();
        Fill({Buffer("First", 256, {Param("Other", 0, 0, 1, 4), Param("Value", 16, c.arraySize, c.rows, c.columns)}),
              Buffer("Second", 256, {Param("Value", 0, 0, 4, 4)})},
             {ComputeShaderKernel()});
        // 200 bytes exceed the largest capacity in the table, 96, so each case has something to
        // cut. The fill 0xAB is told apart from the zeros of an unwritten block.
        std::vector<uint8_t> data(200, 0xAB);
        EXPECT_TRUE(m_Shader->SetValueParam(Lumaq::FastPropertyName("Value"), uint32_t(data.size()), data.data()));
        const uint8_t* block = m_Shader->GetConstantBufferData();
        uint32_t written = 0;
        // 512 covers both buffers of 256 bytes, so a byte written in the wrong place would be
        // counted too.
        for (uint32_t i = 0; i < 512; ++i)
            written += block[i] == 0xAB;
        EXPECT_EQ(written, c.capacity) << c.rows << "x" << c.columns << "[" << c.arraySize << "]";
        EXPECT_EQ(block[16], 0xAB);
        EXPECT_EQ(block[m_Shader->GetConstantBufferOffset(1)], 0) << "the second buffer is not written";
        // Bit 0 stands for the first buffer; bit 1 stays clear because the second was not touched.
        EXPECT_EQ(m_Shader->GetConstantBufferDirtyMask(), 1u);
    }

    // A smaller value leaves the rest of the parameter as it was.
    const uint8_t two[2] = {1, 2};
    // Works on the shader left by the last case, whose 3x2 parameter fills bytes 16 to 47 with
    // 0xAB.
    m_Shader->SetValueParam(Lumaq::FastPropertyName("Value"), 2, two);
    const uint8_t* block = m_Shader->GetConstantBufferData();
    EXPECT_EQ(block[16], 1);
    EXPECT_EQ(block[17], 2);
    EXPECT_EQ(block[18], 0xAB);
}

TEST_F(ComputeShaderTest, ANameOutsideTheBuffersReachesEveryKernelsLooseUniform)
{
    Fill({Buffer("Block", 16, {Param("InBlock", 0, 0, 1, 4)})}, {ComputeShaderKernel(), ComputeShaderKernel(), ComputeShaderKernel()});
    // Kernels 0 and 2 get the uniform and kernel 1 does not, so exactly programs 1 and 3 are
    // expected below and no "uniform 2".
    m_Shader->GetKernelState(0).uniforms.push_back(Param("Loose", 0, 0, 1, 1));
    m_Shader->GetKernelState(2).uniforms.push_back(Param("Loose", 4, 0, 1, 1));
    const float value = 2.0f;
    EXPECT_TRUE(m_Shader->SetValueParam(Lumaq::FastPropertyName("Loose"), 4, &value));
    const std::string name = std::to_string(Lumaq::FastPropertyName("Loose").index);
    // The uniforms reach the device inside SetValueParam itself, without waiting for a dispatch.
    EXPECT_EQ(m_Device.calls, (std::vector<std::string>{"uniform 1 " + name + " 4", "uniform 3 " + name + " 4"}));
    EXPECT_EQ(m_Shader->GetConstantBufferDirtyMask(), 0u);
    // A name found nowhere still returns true, so the result does not show that a value was
    // stored.
    EXPECT_TRUE(m_Shader->SetValueParam(Lumaq::FastPropertyName("Nowhere"), 4, &value));
}

// Each case breaks one condition: no compute support, an index one past the last kernel, and a
// kernel whose program is null. Both dispatch overloads must fail the same way.
TEST_F(ComputeShaderTest, FailedDispatchesLogAndReachNoDevice)
{
    Fill({}, {ComputeShaderKernel(), ComputeShaderKernel()}, {1});
    struct Case
    {
        uint32_t kernel;
        bool compute;
        const char* message;
    };
    const Case cases[] = {{0, false, "Platform does not support compute shaders"},
                          {2, true, "Kernel index (2) out of range"},
                          {1, true, "Kernel at index (1) is invalid"}};
    for (const Case& c : cases)
    {
        // The flag is set again on later passes because the first case clears it.
        if (c.compute)
            GetGraphicsCaps().shaderCaps |= kShaderRequireCompute;
        else
            GetGraphicsCaps().shaderCaps &= ~kShaderRequireCompute;
        // A new capture for each pass starts the count at zero. The two dispatches then give two
        // messages.
        LogCapture log;
        EXPECT_FALSE(m_Shader->DispatchComputeShader(c.kernel, 1, 1, 1));
        EXPECT_FALSE(m_Shader->DispatchComputeShader(c.kernel, ComputeBufferID(3), 0));
        EXPECT_EQ(log.Count(c.message), 2u) << log.Text();
        EXPECT_TRUE(m_Device.calls.empty());
    }
    LogCapture log;
    EXPECT_FALSE(m_Shader->SetBufferParam(5, Lumaq::FastPropertyName("Any"), ComputeBufferID(1)));
    // Counted before the texture call below, so the single message belongs to SetBufferParam.
    EXPECT_EQ(log.Count("Kernel index (5) out of range"), 1u);
    EXPECT_FALSE(m_Shader->SetTextureParam(5, Lumaq::FastPropertyName("Any"), TextureID(12), kTexDim2D));
}

// Duplicate names behave differently by slot kind: textures fill each match, while buffers and
// read-write images stop at the first.
TEST_F(ComputeShaderTest, SlotsTakeTexturesAndBuffersByNameAndTheDispatchHandsThemOver)
{
    ComputeShaderKernel kernel;
    kernel.textures.push_back(Named("Source", 0));
    kernel.textures.push_back(Named("Other", 1));
    kernel.textures.push_back(Named("Source", 2));
    // One entry per texture slot, so its length follows the three textures above.
    kernel.builtinSamplers.resize_initialized(3);
    kernel.buffers.push_back(ComputeShaderKernel::BufferBinding{Lumaq::FastPropertyName("Data").index, 0, -1, -1});
    kernel.buffers.push_back(ComputeShaderKernel::BufferBinding{Lumaq::FastPropertyName("Data").index, 1, -1, -1});
    kernel.images.push_back(Named("Target", 3));
    kernel.images.push_back(Named("Target", 4));
    Fill({}, {kernel});

    EXPECT_TRUE(m_Shader->SetTextureParam(0, Lumaq::FastPropertyName("Source"), TextureID(21), kTexDim2D));
    // "Target" is not among the textures, so this texture lands in a read-write slot.
    EXPECT_TRUE(m_Shader->SetTextureParam(0, Lumaq::FastPropertyName("Target"), TextureID(22), kTexDim2D));
    EXPECT_TRUE(m_Shader->SetBufferParam(0, Lumaq::FastPropertyName("Data"), ComputeBufferID(7)));
    ASSERT_TRUE(m_Shader->DispatchComputeShader(0, 4, 2, 1));
    ASSERT_EQ(m_Device.resources.size(), 1u);
    // Points into a vector that the second dispatch grows, so it must not be used after that
    // dispatch.
    const RecordedResources& first = m_Device.resources[0];
    EXPECT_EQ(first.textureIDs, (std::vector<uint32_t>{21, 0, 21})) << "every texture slot of the name";
    EXPECT_EQ(first.bufferIDs, (std::vector<uint32_t>{7, 0})) << "only the first buffer slot";
    EXPECT_EQ(first.readWriteIDs, (std::vector<uint32_t>{22, 0})) << "only the first read-write slot";
    EXPECT_LT(first.readWriteBinds[0], 0) << "a texture is marked in the bind value";
    // Bind point 3 with the top bit set is negative as an int; masking that bit off gives 3 back.
    EXPECT_EQ(first.readWriteBinds[0] & 0x7FFFFFFF, 3);
    EXPECT_EQ(first.readWriteBinds[1], 4);

    // A buffer replaces the texture in the read-write slot.
    m_Shader->SetBufferParam(0, Lumaq::FastPropertyName("Target"), ComputeBufferID(9));
    ASSERT_TRUE(m_Shader->DispatchComputeShader(0, ComputeBufferID(5), 12));
    const RecordedResources& second = m_Device.resources[1];
    EXPECT_EQ(second.readWriteIDs[0], 9u);
    // Equal to the plain bind point again, so replacing the texture also removed its mark.
    EXPECT_EQ(second.readWriteBinds[0], 3);
    EXPECT_EQ(m_Device.calls.back(), "indirect 5 12");
    // The indirect dispatch is the last call and the program comes three before it, which leaves
    // two calls between them.
    EXPECT_EQ(m_Device.calls[m_Device.calls.size() - 4], "program");
}

// Shows that a dispatch hands over the whole dirty mask but clears only the bits of buffers listed
// by its kernel.
TEST_F(ComputeShaderTest, ADispatchClearsTheDirtyBitsOfTheBuffersItsKernelUses)
{
    ComputeShaderKernel usesFirst;
    usesFirst.cbs.push_back(Named("A", 0));
    ComputeShaderKernel usesSecond;
    usesSecond.cbs.push_back(Named("B", 1));
    Fill({Buffer("A", 16, {Param("a", 0, 0, 1, 4)}), Buffer("B", 16, {Param("b", 0, 0, 1, 4)})}, {usesFirst, usesSecond});
    const float v[4] = {1, 2, 3, 4};
    m_Shader->SetValueParam(Lumaq::FastPropertyName("a"), 16, v);
    m_Shader->SetValueParam(Lumaq::FastPropertyName("b"), 16, v);
    // A is bit 0 and B is bit 1, so both writes give 3.
    EXPECT_EQ(m_Shader->GetConstantBufferDirtyMask(), 3u);
    ASSERT_TRUE(m_Shader->DispatchComputeShader(1, 1, 1, 1));
    // Entry 0 is the program call. The mask is sent before any bit is cleared, and the size is
    // both 16-byte buffers together.
    EXPECT_EQ(m_Device.calls[1], "cbs 2 dirty 3 size 32");
    // Kernel 1 uses only B, so bit 1 goes and A stays pending until kernel 0 runs.
    EXPECT_EQ(m_Shader->GetConstantBufferDirtyMask(), 1u);
    ASSERT_TRUE(m_Shader->DispatchComputeShader(0, 1, 1, 1));
    EXPECT_EQ(m_Shader->GetConstantBufferDirtyMask(), 0u);
}

TEST_F(ComputeShaderTest, AKernelWithSeventeenTexturesBindsSixteenAndSaysSo)
{
    ComputeShaderKernel kernel;
    // Slots 0 to 15 share one name and slot 16 has its own, so setting "Last" can address only the
    // slot beyond the limit.
    for (int i = 0; i < 17; ++i)
        kernel.textures.push_back(Named(i == 16 ? "Last" : "Tex", i));
    kernel.builtinSamplers.resize_initialized(17);
    Fill({}, {kernel});
    ComputeShaderKernelState& state = m_Shader->GetKernelState(0);
    // Differs from the kTexDimCUBE passed below, so a stray write to this entry would show.
    state.textureDimensions[0] = kTexDim3D;
    m_Shader->SetTextureParam(0, Lumaq::FastPropertyName("Last"), TextureID(0xFFFF), kTexDimCUBE);
    EXPECT_EQ(state.textureDimensions[0], kTexDim3D) << "slot 16 is not written past the table";
    EXPECT_EQ(state.samplerBindings[0], 0u);

    LogCapture log;
    // Too many textures do not fail the dispatch: it runs with the first 16 and logs a message.
    ASSERT_TRUE(m_Shader->DispatchComputeShader(0, 1, 1, 1));
    ASSERT_EQ(m_Device.resources.size(), 1u);
    EXPECT_EQ(m_Device.resources[0].textureCount, 16u);
    EXPECT_EQ(log.Count("uses 17 textures; only the first 16 are bound"), 1u) << log.Text();
}

// Uses its own device instead of the fixture, since it needs no shader. Counter calls are expected
// only when the type has a counter and a device buffer exists.
TEST(ComputeBuffer, CountersAreSetAndCopiedOnlyForCounterTypesOnLiveBuffers)
{
    ComputeRecordingDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    GfxBufferDesc desc = {};
    desc.size = 16;
    desc.stride = 4;
    // The list of buffers is shared by the process, so one left over from elsewhere would upset
    // the counts below.
    EXPECT_TRUE(ComputeBuffer::GetComputeBuffers().empty());
    {
        // The inner scope destroys the four buffers while the device still exists and lets the
        // final check see the list emptied.
        ComputeBuffer plain(0, device.CreateBuffer(desc, nullptr, 0));
        ComputeBuffer append(ComputeBuffer::kTypeAppend, device.CreateBuffer(desc, nullptr, 0));
        ComputeBuffer counter(ComputeBuffer::kTypeCounter, device.CreateBuffer(desc, nullptr, 0));
        ComputeBuffer empty(ComputeBuffer::kTypeCounter, nullptr);
        // The one without a device buffer is listed as well.
        EXPECT_EQ(ComputeBuffer::GetComputeBuffers().size(), 4);

        plain.SetCounterValue(3);
        append.SetCounterValue(4);
        counter.SetCounterValue(5);
        empty.SetCounterValue(6);
        // The plain buffer has no counter and the empty one has no device buffer, so 3 and 6 are
        // dropped.
        EXPECT_EQ(device.calls, (std::vector<std::string>{"counter 4", "counter 5"}));
        device.calls.clear();

        LogCapture log;
        ComputeBuffer::CopyCount(&counter, &plain, 8);
        // The source decides: a plain one has no count to copy, so nothing is recorded although
        // the target is a counter buffer.
        ComputeBuffer::CopyCount(&plain, &counter, 4);
        // Offset 6 is not a multiple of 4. That is logged, but the copy still reaches the device,
        // as "copycount 6" below shows.
        ComputeBuffer::CopyCount(&append, &plain, 6);
        EXPECT_EQ(log.Count("dstOffsetBytes must be a multiple of 4"), 1u);
        ComputeBuffer::CopyCount(&counter, nullptr, 0);
        ComputeBuffer::CopyCount(&counter, &empty, 0);
        EXPECT_EQ(device.calls, (std::vector<std::string>{"copycount 8", "copycount 6"}));
    }
    EXPECT_TRUE(ComputeBuffer::GetComputeBuffers().empty());
    SetGfxDevice(nullptr);
}

TEST_F(ComputeShaderTest, SkinningSetsTheCountBindsTheFourBuffersAndDispatchesAGroupPer64Vertices)
{
    ComputeShaderKernel kernel;
    // Slots are found by name and the recorder ignores read-only bind points, so sharing bind
    // point 0 does not affect the checks.
    for (const char* name : {"g_mBones", "g_SourceVBO", "g_SourceSkin"})
        kernel.buffers.push_back(ComputeShaderKernel::BufferBinding{Lumaq::FastPropertyName(name).index, 0, -1, -1});
    kernel.images.push_back(Named("g_MeshVertsOut", 3));
    // Three blank kernels come first, which puts the skinning kernel at index 3.
    std::vector<ComputeShaderKernel> kernels(3);
    kernels.push_back(kernel);
    Fill({Buffer("Globals", 16, {Param("g_VertCount", 0, 0, 1, 1)})}, kernels);
    struct Case
    {
        int vertexCount;
        uint32_t groups;
    };
    // The group count is the vertex count divided by 64, rounded up: 64 gives 1, 65 gives 2 and
    // 129 gives 3.
    for (const Case c : {Case{65, 2}, Case{64, 1}, Case{1, 1}, Case{129, 3}})
    {
        // The recorder keeps everything it receives, so it is emptied to leave only this case's
        // dispatch.
        m_Device.calls.clear();
        m_Device.resources.clear();
        ASSERT_TRUE(DispatchComputeSkinning(*m_Shader, 3, c.vertexCount, ComputeBufferID(11), ComputeBufferID(12),
                                            ComputeBufferID(13), ComputeBufferID(14)));
        EXPECT_EQ(m_Device.calls.back(), "dispatch " + std::to_string(c.groups) + " 1 1");
        int32_t count = 0;
        // The count is stored as a 32-bit integer at offset 0, and memcpy reads it without
        // assuming anything about the block's alignment.
        std::memcpy(&count, m_Shader->GetConstantBufferData(), 4);
        EXPECT_EQ(count, c.vertexCount);
        ASSERT_EQ(m_Device.resources.size(), 1u);
        EXPECT_EQ(m_Device.resources[0].bufferIDs, (std::vector<uint32_t>{11, 12, 13}));
        EXPECT_EQ(m_Device.resources[0].readWriteIDs, (std::vector<uint32_t>{14}));
    }
    // Valid indices are 0 to 3, so 4 is the first one out of range.
    EXPECT_FALSE(DispatchComputeSkinning(*m_Shader, 4, 10, {}, {}, {}, {})) << "a kernel the shader lacks";
}
