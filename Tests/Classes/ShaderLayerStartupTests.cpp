#include "Classes/VorlaAppController.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ConstantBufferKeys.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Reports, on one tick of the running player, what the shader layer's
// start-up made: the registries, the pass context and the time built-ins.
class ShaderReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 30)
            return;
        const Vector4f time = GetGfxDevice().GetBuiltinParamValues().vectors[74];
        std::fprintf(stderr, "spot=%d emission=%d time=%x lightmode=%d passContext=%d drawCallInfo=%llx gpu='%s'\n",
                     keywords::Create("SPOT"), keywords::Create("_EMISSION"),
                     unsigned(Lumaq::FastPropertyName("_Time").index),
                     shadertag::GetShaderTagID(core::string("lightmode")).id, g_SharedPassContext != nullptr ? 1 : 0,
                     (unsigned long long)(DrawCallInfoConstantBuffer::kCbKey >> 32),
                     GetGraphicsCaps().CheckGPUSupported().c_str());
        std::fprintf(stderr, "time.y>=0:%d\n", time.y >= 0.0f ? 1 : 0);
    }
    int ticks = 0;
};

void BootAndReportTheShaderLayer()
{
    shellprocesstest::PrepareProcess();
    ShaderReportingController* controller = new ShaderReportingController();
    const int status = shellprocesstest::RunApplication(*controller, 40);
    std::fprintf(stderr, "after the run: passContext=%d\n", g_SharedPassContext != nullptr ? 1 : 0);
    exit(status);
}

TEST(ShaderLayerStartupDeathTest, PlayerStartsTheRegistriesAndThePassContext)
{
    EXPECT_EXIT(BootAndReportTheShaderLayer(), ::testing::ExitedWithCode(0),
                "spot=0 emission=20 time=4000004a lightmode=1 passContext=1 drawCallInfo=10 gpu=''\n"
                "time.y>=0:1\n(.|\n)*after the run: passContext=0");
}

// What a built-in shader's first pass compiled: "<vertex>/<fragment>", 1 for
// a GPU program the device made and runs, 0 otherwise.
std::string CompiledStages(Shader* shader)
{
    if (shader == nullptr || shader->GetIntShader() == nullptr || shader->GetIntShader()->GetSubShaders().empty())
        return "none";
    Lumaq::Pass* pass = shader->GetIntShader()->GetSubShaders()[0]->GetPass(0);
    std::string stages;
    for (int stage : {1, 2})
    {
        Lumaq::Program* program = pass->GetState()->GetProgram(stage);
        Lumaq::SubProgram* sub = program != nullptr && program->GetSubProgramCount() > 0 ? program->GetSubProgram(0) : nullptr;
        if (!stages.empty())
            stages += "/";
        stages += sub != nullptr && sub->GetGpuProgram() != nullptr && sub->GetGpuProgram()->IsSupported() ? "1" : "0";
    }
    return stages;
}

class BuiltinShaderReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 5)
            return;
        Shader* error = Shader::GetDefault();
        ScriptMapper* mapper = GetScriptMapperPtr();
        std::fprintf(stderr, "renderer=%d error=%s default-form=%d programs=%s clear-passes=%d mapped=%d\n",
                     int(GetRealGfxDevice().GetRenderer()), error != nullptr ? error->GetName() : "null",
                     error != nullptr && Shader::GetDefaultLumaqShader() == error->GetIntShader() ? 1 : 0,
                     CompiledStages(error).c_str(),
                     Shader::GetScreenClearShader() != nullptr
                         ? Shader::GetScreenClearShader()->GetIntShader()->GetSubShaders()[0]->GetPassCount()
                         : -1,
                     mapper != nullptr && mapper->FindShader(core::string("Hidden/InternalErrorShader")) == error ? 1 : 0);
    }
    int ticks = 0;
};

void BootAndReportTheBuiltinShaders()
{
    SetConsoleFile(stderr);
    shellprocesstest::PrepareProcess();
    BuiltinShaderReportingController* controller = new BuiltinShaderReportingController();
    exit(shellprocesstest::RunApplication(*controller, 10));
}

// The error shader from the built-in resources, its GLSL ES programs
// compiled by the driver; the clear shader with its eight passes; both named
// in the script mapper of the global managers.
TEST(ShaderLayerStartupDeathTest, PlayerLoadsTheBuiltinShadersWithTheirProgramsCompiled)
{
    EXPECT_EXIT(BootAndReportTheBuiltinShaders(), ::testing::ExitedWithCode(0),
                "renderer=11 error=Hidden/InternalErrorShader default-form=1 programs=1/1 clear-passes=8 mapped=1\n");
}

// Once the device exists: a linear project on a device without sRGB.
void ForceLinearWithoutSRGB()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->m_ActiveColorSpace = 1;
    GetGraphicsCaps().hasSRGBReadWrite = false;
}

void BootLinearWithoutSRGB()
{
    SetConsoleFile(stderr);
    shellprocesstest::PrepareProcess();
    GlobalCallbacks::Get().graphicsCapsFinalized.Register(&ForceLinearWithoutSRGB);
    VorlaAppController* controller = new VorlaAppController();
    exit(shellprocesstest::RunApplication(*controller, 10));
}

// The start-up prints the check's reason and stops the player, status 1.
TEST(ShaderLayerStartupDeathTest, LinearRenderingWithoutSRGBStopsThePlayer)
{
    EXPECT_EXIT(BootLinearWithoutSRGB(), ::testing::ExitedWithCode(1),
                "PlayerInitEngineGraphics: GPU not supported; Your GPU \\(.*\\) or driver doesn't support linear rendering\n"
                "   gfx intialization failed");
}
} // namespace
