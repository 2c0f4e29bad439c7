#include "Classes/VorlaAppController.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ConstantBufferKeys.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The real device draws a shader's first pass as a full-screen triangle
// from DrawNullGeometry, read back from the back buffer: the error shader,
// then a shader made here with two keyword variants, drawn with the keyword
// on and off.
const char* const kVariantProgram = R"(#version 300 es
#ifdef VERTEX
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = COLOR; }
#endif
)";

std::string VariantProgram(const char* color)
{
    std::string text = kVariantProgram;
    text.replace(text.find("COLOR"), 5, color);
    return text;
}

Shader* MakeTwoVariantShader()
{
    Shader* shader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/TwoVariants";
    Lumaq::SerializedSubShader sub;
    sub.m_Passes.push_back(shaderwriter::GlslPass("P", {0, 1}));
    parsed.m_SubShaders.push_back(sub);
    const std::vector<uint8_t> blob =
        shaderwriter::Blob({shaderwriter::ProgramEntry(4, {"TK_RED"}, VariantProgram("vec4(1.0, 0.0, 0.0, 1.0)")),
                            shaderwriter::ProgramEntry(4, {}, VariantProgram("vec4(0.0, 1.0, 0.0, 1.0)"))});
    shader->SetBlob(blob.data(), blob.size());
    // As loading does: the threaded step lets go of the default form.
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader;
}

// The centre pixel after the shader's first pass drew over the whole target.
ColorRGBA32 DrawAndReadCentre(Shader* shader)
{
    GfxDevice& device = GetGfxDevice();
    Lumaq::Pass* pass = shader->GetIntShader()->GetSubShaders()[0]->GetPass(0);
    pass->ApplyPass(0, nullptr, *g_SharedPassContext, shader, 0, nullptr, nullptr, nullptr);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    Image image(1, 1, kTexFormatRGBA32);
    ColorRGBA32 pixel(0, 0, 0, 0);
    if (device.ReadbackImage(image, 500, 1200, 1, 1, 0, 0))
        std::memcpy(&pixel, image.GetImageData(), 4);
    return pixel;
}

class DrawingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 5)
            return;
        const ColorRGBA32 error = DrawAndReadCentre(Shader::GetDefault());
        Shader* variants = MakeTwoVariantShader();
        g_SharedPassContext->keywords.Enable(keywords::Create("TK_RED"));
        const ColorRGBA32 on = DrawAndReadCentre(variants);
        g_SharedPassContext->keywords.Disable(keywords::Create("TK_RED"));
        const ColorRGBA32 off = DrawAndReadCentre(variants);
        std::fprintf(stderr, "error=%d,%d,%d,%d on=%d,%d,%d off=%d,%d,%d queued=%d\n", error.r, error.g, error.b,
                     error.a, on.r, on.g, on.b, off.r, off.g, off.b, int(Shader::GetShadersWithErrorsCount()));
        DestroySingleObject(variants);
    }
    int ticks = 0;
};

void BootAndDraw()
{
    SetConsoleFile(stderr);
    shellprocesstest::PrepareProcess();
    DrawingController* controller = new DrawingController();
    exit(shellprocesstest::RunApplication(*controller, 10));
}

TEST(ShaderLayerStartupDeathTest, TheErrorShaderDrawsMagentaAndKeywordsSelectTheirVariant)
{
    EXPECT_EXIT(BootAndDraw(), ::testing::ExitedWithCode(0), "error=255,0,255,255 on=255,0,0 off=0,255,0 queued=0\n");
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
