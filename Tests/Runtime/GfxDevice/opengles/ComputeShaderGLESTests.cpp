// A compute shader object dispatched on the level-4 GL device of llvmpipe:
// the variant it picks, the constant buffer it fills and the buffers it
// binds by name, read back from the buffer the kernel wrote.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// The constructor of the static object runs before main, so the pointer is in place by the time
// SetUp calls EnsurePlayerObjectClasses. It is a plain assignment, so another file in the same
// binary that assigns this pointer would replace the value.
struct RegisterComputeShader
{
    RegisterComputeShader() { g_RegisterMorePlayerTestClasses = &RegisterClass_ComputeShader; }
} s_RegisterComputeShader;

// out[i] = in[i] * settings.scale + settings.bias + float(i) * step
const char* const kAffineShader = R"(#version 310 es
layout(local_size_x = 8) in;
layout(std430, binding = 0) readonly buffer Input { float values[]; } src;
layout(std430, binding = 1) writeonly buffer Output { float values[]; } dst;
layout(std140, binding = 0) uniform Settings { float scale; float bias; } settings;
uniform float step;
void main()
{
    uint i = gl_GlobalInvocationID.x;
    dst.values[i] = src.values[i] * settings.scale + settings.bias + float(i) * step;
}
)";

class ComputeShaderGLESTest : public GLESTestDevice
{
protected:
    // The classes have to be known before a test creates its ComputeShader, and m_Device is read
    // only after the base SetUp has run.
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        GLESTestDevice::SetUp();
        SetGfxDevice(m_Device);
    }
    // The shader and the buffers go while the device is still the current one; only then is the
    // global pointer cleared. m_Shader is null when a test stops before creating it.
    void BeforeDeviceDestruction() override
    {
        if (m_Shader != nullptr)
            DestroySingleObject(m_Shader);
        m_Buffers.clear();
        SetGfxDevice(nullptr);
    }

    // Sizes are in bytes at four per float, so 16 values give 64. The reference returned stays
    // valid when a later call grows m_Buffers, because the vector moves its unique_ptrs and not
    // the ComputeBuffer objects they own.
    ComputeBuffer& MakeBuffer(const std::vector<float>& values)
    {
        GfxBufferDesc desc = {};
        desc.size = uint32_t(values.size() * 4);
        desc.target = static_cast<GfxBufferTarget>(1u << 3);
        desc.mode = kGfxBufferModeImmutable;
        desc.stride = 4;
        desc.computeID = m_Device->CreateComputeBufferID();
        m_Buffers.push_back(std::make_unique<ComputeBuffer>(0, m_Device->CreateBuffer(desc, values.data(), 0)));
        return *m_Buffers.back();
    }

    ComputeShader* m_Shader = nullptr;
    std::vector<std::unique_ptr<ComputeBuffer>> m_Buffers;
};
} // namespace

TEST_F(ComputeShaderGLESTest, AKernelOfTheChosenVariantWritesTheBufferItWasGiven)
{
    m_Shader = NewPlayerTestObject<ComputeShader>();
    ComputeProgramHandle program =
        m_Device->CreateComputeProgram(reinterpret_cast<const unsigned char*>(kAffineShader), std::strlen(kAffineShader));
    ASSERT_TRUE(program.IsValid());

    // Levels 2 and 3 of the renderer: the level-4 device takes 3.
    for (int level : {2, 3})
    {
        ComputeShaderVariant variant;
        variant.renderer = kGfxRendererOpenGLES3x;
        variant.deviceLevel = level;
        m_Shader->GetVariants().push_back(variant);
    }
    // The reference is taken after both variants have been added, and the kernel and constant
    // buffers are then filled in through it.
    ComputeShaderVariant& variant = m_Shader->GetActiveVariant();
    ASSERT_EQ(variant.deviceLevel, 3);
    ASSERT_EQ(m_Shader->GetVariants().size(), 2u);
    ComputeShaderKernel& kernel = variant.kernels.emplace_back();
    dynamic_array<ComputeShaderParam> values(kMemTempAlloc);
    // The one constant buffer is the Settings block and the two kernel buffers are Input and
    // Output. The uniform step lies outside the block; parameters returned in values are handed to
    // the kernel state by the loop below, which needs BindKernelStates to have run first.
    m_Device->ResolveComputeProgramResources(program, kernel, variant.constantBuffers, values, false);
    ASSERT_EQ(variant.constantBuffers.size(), 1u);
    ASSERT_EQ(kernel.buffers.size(), 2u);
    m_Shader->BindKernelStates(&program, 1);
    for (const ComputeShaderParam& p : values)
        m_Shader->GetKernelState(0).uniforms.push_back(p);

    std::vector<float> input(16);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * float(i) - 3.0f;
    ComputeBuffer& source = MakeBuffer(input);
    // The expected results are 1.125 * i - 5.75, which is never -1 for a whole i, so an element
    // the kernel skipped cannot pass by chance.
    ComputeBuffer& destination = MakeBuffer(std::vector<float>(16, -1.0f));

    const float scale = 2.0f, bias = 0.25f, step = 0.125f;
    // GL names the members of a block after the block.
    EXPECT_TRUE(m_Shader->SetValueParam(Lumaq::FastPropertyName("Settings.scale"), 4, &scale));
    EXPECT_TRUE(m_Shader->SetValueParam(Lumaq::FastPropertyName("Settings.bias"), 4, &bias));
    EXPECT_TRUE(m_Shader->SetValueParam(Lumaq::FastPropertyName("step"), 4, &step));
    EXPECT_TRUE(m_Shader->SetBufferParam(0, Lumaq::FastPropertyName("Input"), source.GetBufferHandle()));
    EXPECT_TRUE(m_Shader->SetBufferParam(0, Lumaq::FastPropertyName("Output"), destination.GetBufferHandle()));
    // Two groups of eight invocations cover the 16 elements exactly.
    ASSERT_TRUE(m_Shader->DispatchComputeShader(0, 2, 1, 1));
    EXPECT_EQ(m_Shader->GetConstantBufferDirtyMask(), 0u);

    // 64 bytes are the 16 floats. Element 15 starts as 4.5 and should come back as 9 + 0.25 +
    // 1.875 = 11.125.
    std::vector<float> result(16, 0.0f);
    m_Device->GetComputeBufferData(destination.GetBuffer(), result.data(), 64, 0);
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_FLOAT_EQ(result[i], input[i] * 2.0f + 0.25f + float(i) * 0.125f) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
