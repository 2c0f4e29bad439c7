// Which objects' own property sheets let them join an instanced batch, with
// the shader layer's real sheets and names.
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"

#include <gtest/gtest.h>

using Lumaq::FastPropertyName;

namespace
{
// Sets up one shader stage with three values read per instance and one shared by the batch. The
// tests ask a batcher built from it whether an object's sheet may join.
class InstancingSheet : public ::testing::Test
{
protected:
    InstancingSheet() : m_Device(kGfxRendererOpenGLES3x)
    {
        // The capabilities are changed after m_Device has been constructed, and the instancing
        // code is told last so that it picks up these values.
        GetGraphicsCaps().hasInstancing = true;
        GetGraphicsCaps().maxConstantBufferSize = 16384;
        Instancing::OnGraphicsCapsChanged();
        const int cb = m_Stage.AddConstantBuffer("VorlaInstancing_PerDraw0", 4096, 0, kConstantBufferInstancing);
        m_Stage.AddMatrixParam("vorla_ObjectToWorldArray", 0, 32, kShaderParamFloat, 4, 4, cb, -1, nullptr);
        // Starts where the matrix array ends: 32 matrices of 64 bytes take 2048. The 32 colours of
        // 16 bytes then put "_InstGloss" at 2560.
        m_Stage.AddVectorParam("_InstColor", 2048, 32, kShaderParamFloat, 4, cb, -1, nullptr);
        m_Stage.AddVectorParam("_InstGloss", 2560, 32, kShaderParamFloat, 1, cb, -1, nullptr);
        // Belongs to no constant buffer (-1), so it has a single value for the whole batch.
        m_Stage.AddVectorParam("_PassTint", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    }

    // Not part of the constructor, because one test builds the batcher from chosen sub-programs
    // instead.
    void Build()
    {
        const GpuProgramParameters* stages[] = {&m_Stage};
        m_Batcher.BuildFrom(stages, 1, nullptr);
    }

    // Declared first, so the device is created before the stage and the batcher and destroyed
    // after them.
    ScopedRealDevice m_Device;
    GpuProgramParameters m_Stage;
    InstancingBatcher m_Batcher;
};

TEST_F(InstancingSheet, PerInstanceValuesOfTheirOwnKindAndUnreadNamesJoin)
{
    Build();
    ShaderPropertySheet sheet(kMemShader);
    EXPECT_TRUE(m_Batcher.IsInstanceable(sheet));
    sheet.SetVector(FastPropertyName("_InstColor"), Vector4f(1, 0, 0, 1));
    sheet.SetFloat(FastPropertyName("_InstGloss"), 0.5f);
    // The stage does not read these names, so differing values cannot affect the draw and do not
    // split the batch.
    sheet.SetVector(FastPropertyName("_NotInTheShader"), Vector4f(0, 1, 0, 1));
    sheet.SetMatrix(FastPropertyName("_NotInTheShaderEither"), Matrix4x4f::identity);
    EXPECT_TRUE(m_Batcher.IsInstanceable(sheet));
}

TEST_F(InstancingSheet, BatchWideValuesOtherKindsArraysAndTexturesKeepAnObjectOut)
{
    Build();
    {
        // Each sheet here holds a single offending value, so a refusal has one possible cause.
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetVector(FastPropertyName("_PassTint"), Vector4f(1, 1, 1, 1));
        EXPECT_FALSE(m_Batcher.IsInstanceable(sheet));
    }
    {
        // Read per instance as a vector, given as a float.
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetFloat(FastPropertyName("_InstColor"), 1.0f);
        EXPECT_FALSE(m_Batcher.IsInstanceable(sheet));
    }
    {
        ShaderPropertySheet sheet(kMemShader);
        const Vector4f values[2] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, 1)};
        // The stage does not read this name either, yet an array keeps the object out where a
        // single vector did not.
        sheet.SetArrayProperty(FastPropertyName("_NotInTheShader"), ShaderPropertySheet::kVector, values, 2);
        EXPECT_FALSE(m_Batcher.IsInstanceable(sheet));
    }
    {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetTextureWithNoAuxiliaryProperties(FastPropertyName("_MainTex"), TextureID(5), kTexDim2D, 0);
        EXPECT_FALSE(m_Batcher.IsInstanceable(sheet));
    }
}

// The hook below is a lambda without captures, so it reaches the fixture's stage through this
// global.
const GpuProgramParameters* g_ResolvedStage = nullptr;

TEST_F(InstancingSheet, TheStagesOfAPassApplicationGiveTheSameLayout)
{
    const GfxDeviceShaderHooks saved = GetGfxDeviceShaderHooks();
    GfxDeviceShaderHooks hooks = saved;
    g_ResolvedStage = &m_Stage;
    hooks.resolveSubPrograms = [](const Lumaq::SubPrograms& programs, GpuProgram** gpuPrograms,
                                  const GpuProgramParameters** parameters) {
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            gpuPrograms[stage] = nullptr;
            parameters[stage] = programs[stage] != nullptr ? g_ResolvedStage : nullptr;
        }
    };
    SetGfxDeviceShaderHooks(hooks);
    Lumaq::SubPrograms chosen;
    chosen[kShaderVertex] = reinterpret_cast<Lumaq::SubProgram*>(&chosen);
    m_Batcher.BuildFrom(chosen, nullptr);
    // Restored before the assertions, since a failed ASSERT returns from the test and would leave
    // the hook installed for later ones.
    SetGfxDeviceShaderHooks(saved);

    InstancingBatcher direct;
    const GpuProgramParameters* stages[] = {&m_Stage};
    direct.BuildFrom(stages, 1, nullptr);
    // The fixture's batcher went through the hook and this one got the stage directly; both must
    // arrive at the same layout.
    EXPECT_EQ(direct.GetMaxInstanceCount(), m_Batcher.GetMaxInstanceCount());
    EXPECT_EQ(direct.GetBuiltinBits(), m_Batcher.GetBuiltinBits());
    ASSERT_EQ(direct.GetPropertyTypes().size(), m_Batcher.GetPropertyTypes().size());
    EXPECT_EQ(InstancingBatcher::kPerInstanceVector,
              m_Batcher.GetPropertyTypes().find(FastPropertyName("_InstColor").index)->second);
    EXPECT_EQ(InstancingBatcher::kBatchWide,
              m_Batcher.GetPropertyTypes().find(FastPropertyName("_PassTint").index)->second);

    // No stage chosen: nothing is read per instance.
    InstancingBatcher empty;
    empty.BuildFrom(Lumaq::SubPrograms(), nullptr);
    EXPECT_TRUE(empty.GetPropertyTypes().empty());
}
} // namespace
