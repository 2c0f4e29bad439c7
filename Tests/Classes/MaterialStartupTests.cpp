#include "Classes/VorlaAppController.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The data folder's unlit colour shader drawn by a material over the whole
// back buffer, read back at its centre.
ColorRGBA32 DrawColorMaterial(Material& material)
{
    GfxDevice& device = GetGfxDevice();
    Shader* shader = material.GetShader();
    material.SetPassFast(shader->GetIntShader()->GetActiveSubShader().GetPass(0), *g_SharedPassContext, shader, 0);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    Image image(1, 1, kTexFormatRGBA32);
    ColorRGBA32 pixel(0, 0, 0, 0);
    if (device.ReadbackImage(image, 500, 1200, 1, 1, 0, 0))
        std::memcpy(&pixel, image.GetImageData(), 4);
    return pixel;
}

class MaterialReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 5)
            return;
        Material* fallback = Material::GetDefault();
        std::fprintf(stderr, "default=%s flags=%d\n", fallback != nullptr ? "yes" : "no",
                     fallback != nullptr ? int(fallback->GetHideFlags()) : -1);
        Shader* shader = GetScriptMapper().FindShader(core::string("Unlit/Color"));
        if (shader == nullptr)
        {
            std::fprintf(stderr, "no colour shader\n");
            return;
        }
        Material* material = Material::CreateMaterial(*shader, 61);
        material->EnableKeyword(core::string("VORLA_FULLSCREEN_TRIANGLE"));
        material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        const ColorRGBA32 pixel = DrawColorMaterial(*material);
        std::fprintf(stderr, "material=%s drawn=%d,%d,%d,%d\n", material->GetName(), pixel.r, pixel.g, pixel.b,
                     pixel.a);
        DestroySingleObject(material);
    }
    int ticks = 0;
};

void BootAndDrawAMaterial()
{
    SetConsoleFile(stderr);
    shellprocesstest::PrepareProcess();
    MaterialReportingController* controller = new MaterialReportingController();
    exit(shellprocesstest::RunApplication(*controller, 10));
}

// The default material exists once graphics started; the colour material
// draws its "_Color" in gamma space (0.5 and 0.25 round to 128 and 64).
TEST(MaterialStartupDeathTest, TheDefaultMaterialExistsAndAColourMaterialDraws)
{
    EXPECT_EXIT(BootAndDrawAMaterial(), ::testing::ExitedWithCode(0),
                "default=yes flags=61\n(.|\n)*material=Unlit/Color drawn=128,64,255,255\n");
}
} // namespace
