/*
 * Runs the player for 30 ticks in a death-test child and uses its live graphics device to check
 * materials and the temporary render texture pool. Tick 5 draws one coloured material twice, to
 * the back buffer and to a render texture, while ticks 3, 10 and 25 follow a single pooled texture
 * from release to destruction. Results leave the child only as stderr lines, which the parent
 * matches in the order the ticks print them.
 */
#include "Classes/VorlaAppController.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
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
    // The pass must be set before the draw, which brings no vertex buffers: three vertices are
    // issued and the shader has to place them itself. The caller therefore enables the full-screen
    // triangle keyword on the material first.
    material.SetPassFast(shader->GetIntShader()->GetActiveSubShader().GetPass(0), *g_SharedPassContext, shader, 0);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    Image image(1, 1, kTexFormatRGBA32);
    // Starts as zero so that a failed readback prints 0,0,0,0 and misses the expected colour.
    ColorRGBA32 pixel(0, 0, 0, 0);
    if (device.ReadbackImage(image, 500, 1200, 1, 1, 0, 0))
        std::memcpy(&pixel, image.GetImageData(), 4);
    return pixel;
}

// The same material drawn into a 64 x 32 render texture, captured into a
// Texture2D and read straight from the target, at the centre.
void DrawIntoRenderTexture(Material& material, ColorRGBA32& captured, ColorRGBA32& direct)
{
    // The target must get its size and format before it becomes active, and must stay active
    // through the clear, the draw and both readbacks.
    RenderTexture* target = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    target->Reset();
    target->SetWidth(64);
    target->SetHeight(32);
    target->SetColorFormat(kRTFormatARGB32);
    RenderTexture::SetActive(target);
    GfxDevice& device = GetGfxDevice();
    // Clearing to zero means that a draw which misses the centre shows up as 0,0,0,0, not as
    // earlier contents.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    Shader* shader = material.GetShader();
    material.SetPassFast(shader->GetIntShader()->GetActiveSubShader().GetPass(0), *g_SharedPassContext, shader, 0);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);

    Texture2D* capture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    capture->Reset();
    capture->InitTexture(64, 32, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    // Takes its pixels from the active render texture, so it has to run before SetActive(nullptr)
    // below.
    capture->ReadPixels(0, 0, 0, 64, 32, 0, 0, false, false);
    ColorRGBA32 pixels[64 * 32];
    // Row 16, column 32 is element 16 * 64 + 32 = 1056, the same pixel that ReadbackImage fetches
    // below at (32, 16). A failed read gives zeros.
    captured = capture->GetPixels32(0, pixels, 64 * 32) ? pixels[16 * 64 + 32] : ColorRGBA32(0, 0, 0, 0);
    Image image(1, 1, kTexFormatRGBA32);
    direct = ColorRGBA32(0, 0, 0, 0);
    if (device.ReadbackImage(image, 32, 16, 1, 1, 0, 0))
        std::memcpy(&direct, image.GetImageData(), 4);
    // Deactivated before it is destroyed, so the device is not left with a deleted target.
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(capture);
    DestroySingleObject(target);
}

class MaterialReportingController : public VorlaAppController
{
public:
    // The pool checks come before the tick 5 test because that test returns early on every other
    // tick.
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        if (ticks == 3)
        {
            // A pooled texture released at once: each frame's collection
            // destroys it once it stayed unused for fifteen of them.
            RenderTexture* pooled = GetRenderBufferManager().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, 0, 1);
            // Keeps the instance ID, not the pointer: the texture is meant to be destroyed later,
            // and looking up an ID can then give null where a stale pointer could not be used.
            pooledID = pooled != nullptr ? int(pooled->GetInstanceID()) : 0;
            GetRenderBufferManager().ReleaseTempBuffer(pooled);
        }
        // Tick 10 is 7 frames after the release on tick 3, below the limit of fifteen; tick 25 is
        // 22 frames after it, above the limit.
        if (ticks == 10)
            std::fprintf(stderr, "pooled after 7 frames=%s\n", InstanceIDToObject(pooledID) != nullptr ? "kept" : "gone");
        if (ticks == 25)
            std::fprintf(stderr, "pooled after 22 frames=%s\n", InstanceIDToObject(pooledID) != nullptr ? "kept" : "gone");
        if (ticks != 5)
            return;
        Material* fallback = Material::GetDefault();
        std::fprintf(stderr, "default=%s flags=%d\n", fallback != nullptr ? "yes" : "no",
                     fallback != nullptr ? int(fallback->GetHideFlags()) : -1);
        Shader* shader = GetScriptMapper().FindShader(core::string("Unlit/Color"));
        // Without the shader no material line is printed, so the parent's pattern fails and this
        // message appears in its output.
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
        ColorRGBA32 captured, direct;
        DrawIntoRenderTexture(*material, captured, direct);
        // Exact equality of the two read paths. If both failed they would agree on zeros, but the
        // expected captured values would still reject that.
        const bool same = captured.r == direct.r && captured.g == direct.g && captured.b == direct.b &&
                          captured.a == direct.a;
        std::fprintf(stderr, "captured=%d,%d,%d,%d same=%s\n", captured.r, captured.g, captured.b, captured.a,
                     same ? "yes" : "no");
        // Destroyed only after both draws have used it.
        DestroySingleObject(material);
    }
    int ticks = 0;
    int pooledID = 0;
};

void BootAndDrawAMaterial()
{
    SetConsoleFile(stderr);
    shellprocesstest::PrepareProcess();
    MaterialReportingController* controller = new MaterialReportingController();
    // The run must go past tick 25, where the last pool line is printed.
    exit(shellprocesstest::RunApplication(*controller, 30));
}

// The default material exists once graphics started; the colour material
// draws its "_Color" in gamma space (0.5 and 0.25 round to 128 and 64), on
// the back buffer and into a render texture captured by ReadPixels; the
// temporary texture pool is collected every frame.
TEST(MaterialStartupDeathTest, TheDefaultMaterialExistsAndAColourMaterialDraws)
{
    // The back buffer colour must match exactly, while the render texture may be one step off: 127
    // to 129, 63 to 65, and 254 or 255.
    EXPECT_EXIT(BootAndDrawAMaterial(), ::testing::ExitedWithCode(0),
                "default=yes flags=61\n(.|\n)*material=Unlit/Color drawn=128,64,255,255\n"
                "captured=12[789],6[345],25[45],255 same=yes\n(.|\n)*"
                "pooled after 7 frames=kept\n(.|\n)*pooled after 22 frames=gone\n");
}
} // namespace
