#include "Classes/VorlaAppController.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kTarget = 8;
const ColorRGBA32 kSource[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                ColorRGBA32(255, 255, 255, 255)};

template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The active target read through a Texture2D, bottom row first.
void ReadTarget(ColorRGBA32* pixels)
{
    Texture2D* capture = Make<Texture2D>();
    capture->InitTexture(kTarget, kTarget, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    capture->ReadPixels(0, 0, 0, kTarget, kTarget, 0, 0, false, false);
    if (!capture->GetPixels32(0, pixels, kTarget * kTarget))
        for (int i = 0; i < kTarget * kTarget; ++i)
            pixels[i] = ColorRGBA32(0, 0, 0, 0);
    DestroySingleObject(capture);
}

// The 2 x 2 source scaled by 4 with nearest sampling, each channel times tint / 255.
int CountMismatches(const ColorRGBA32* pixels, int tint)
{
    int wrong = 0;
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
        {
            const ColorRGBA32& want = kSource[(y / 4) * 2 + x / 4];
            const ColorRGBA32& got = pixels[y * kTarget + x];
            const int w[4] = {want.r * tint / 255, want.g * tint / 255, want.b * tint / 255, want.a * tint / 255};
            const int g[4] = {got.r, got.g, got.b, got.a};
            for (int c = 0; c < 4; ++c)
                if (std::abs(w[c] - g[c]) > 1)
                {
                    ++wrong;
                    break;
                }
        }
    return wrong;
}

class BlitController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks == 5)
        {
            ReportBlitTexture();
            BlitAndReadBack();
            MakeCustomRenderTexture();
        }
        if (ticks == 7)
            ReadCustomRenderTexture();
    }

    // A custom render texture cleared black at its initialisation and updated
    // by the colour shader's full-screen variant; the player's step does both.
    void MakeCustomRenderTexture()
    {
        Shader* shader = GetScriptMapper().FindShader(core::string("Unlit/Color"));
        colorMaterial = Material::CreateMaterial(*shader, 61);
        colorMaterial->EnableKeyword(core::string("VORLA_FULLSCREEN_TRIANGLE"));
        colorMaterial->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f));
        custom = Make<CustomRenderTexture>();
        custom->SetName("Computed");
        custom->SetWidth(kTarget);
        custom->SetHeight(kTarget);
        custom->SetColorFormat(kRTFormatARGB32);
        custom->SetDepthFormat(kDepthFormatNone);
        custom->SetInitializationColor(ColorRGBAf(0, 0, 0, 1));
        custom->SetUpdateMaterial(colorMaterial);
        custom->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

        // A zone naming a pass the shader lacks draws nothing: the clear stays.
        zoned = MakeCustom("Zoned", ColorRGBAf(0, 1, 0, 1));
        CustomRenderTexture::UpdateZoneInfo zone;
        zone.center = Vector3f(0.5f, 0.5f, 0.5f);
        zone.size = Vector3f(1, 1, 1);
        zone.passIndex = 7;
        zoned->SetUpdateZones(&zone, 1);
        zoned->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

        // Double buffered in real time: each update draws into the second
        // buffer after copying it into the texture, so a frame later the
        // texture holds the colour too.
        doubled = MakeCustom("Doubled", ColorRGBAf(0, 0, 0, 1));
        doubled->SetDoubleBuffered(true);
        doubled->SetUpdateMode(CustomRenderTexture::kUpdateRealtime);
        doubled->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

        // Initialised from a texture tinted by the colour, through the copy
        // material; no update material, so nothing draws over it.
        pattern = Make<Texture2D>();
        pattern->InitTexture(2, 2, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
        pattern->SetFilterMode(0);
        pattern->SetPixels32(0, kSource, 4);
        pattern->Apply(false, false);
        tinted = MakeCustom("Tinted", ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        tinted->SetUpdateMaterial(nullptr);
        tinted->SetInitializationTexture(pattern);
        tinted->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }

    CustomRenderTexture* MakeCustom(const char* name, const ColorRGBAf& initColor)
    {
        CustomRenderTexture* texture = Make<CustomRenderTexture>();
        texture->SetName(name);
        texture->SetWidth(kTarget);
        texture->SetHeight(kTarget);
        texture->SetColorFormat(kRTFormatARGB32);
        texture->SetDepthFormat(kDepthFormatNone);
        texture->SetInitializationColor(initColor);
        texture->SetUpdateMaterial(colorMaterial);
        return texture;
    }

    // A render texture's first pixel and whether every pixel equals it.
    void Report(const char* what, RenderTexture* texture)
    {
        RenderTexture::SetActive(texture);
        ColorRGBA32 pixels[kTarget * kTarget];
        ReadTarget(pixels);
        int same = 0;
        for (const ColorRGBA32& p : pixels)
            same += p.r == pixels[0].r && p.g == pixels[0].g && p.b == pixels[0].b && p.a == pixels[0].a;
        std::fprintf(stderr, "%s: %s color=%d,%d,%d,%d uniform=%d\n", what, texture != nullptr ? texture->GetName() : "-",
                     pixels[0].r, pixels[0].g, pixels[0].b, pixels[0].a, int(same == kTarget * kTarget));
    }

    void ReadCustomRenderTexture()
    {
        RenderTexture::SetActive(custom);
        ColorRGBA32 pixels[kTarget * kTarget];
        ReadTarget(pixels);
        int same = 0;
        for (const ColorRGBA32& p : pixels)
            same += p.r == pixels[0].r && p.g == pixels[0].g && p.b == pixels[0].b && p.a == pixels[0].a;
        std::fprintf(stderr, "custom: created=%d color=%d,%d,%d,%d uniform=%d\n", int(custom->IsCreated()),
                     pixels[0].r, pixels[0].g, pixels[0].b, pixels[0].a, int(same == kTarget * kTarget));
        Report("zoned", zoned);
        Report("doubled", doubled);
        Report("doubled buffer", doubled->GetDoubleBuffer());
        RenderTexture::SetActive(tinted);
        ReadTarget(pixels);
        std::fprintf(stderr, "tinted init: wrong=%d\n", CountMismatches(pixels, 128));
        RenderTexture::SetActive(nullptr);
        DestroySingleObject(custom);
        DestroySingleObject(zoned);
        DestroySingleObject(doubled);
        DestroySingleObject(tinted);
        DestroySingleObject(pattern);
        DestroySingleObject(colorMaterial);
    }

    // Graphics start-up made the screen's blit texture.
    void ReportBlitTexture()
    {
        Object* object = GetScreenManager().GetBlitTexture();
        LowerResBlitTexture* texture = dynamic_cast<LowerResBlitTexture*>(object);
        std::fprintf(stderr, "blit texture: made=%d dimension=%d storage=%d flags=%d same=%d\n", int(texture != nullptr),
                     texture != nullptr ? int(texture->GetDimension()) : -1,
                     texture != nullptr ? int(texture->GetStorageMemorySize()) : -1,
                     object != nullptr ? int(object->GetHideFlags()) : -1, int(GetScreenManager().GetBlitTexture() == object));
    }

    void BlitAndReadBack()
    {
        Texture2D* source = Make<Texture2D>();
        source->InitTexture(2, 2, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
        source->SetFilterMode(0);
        source->SetPixels32(0, kSource, 4);
        source->Apply(false, false);
        RenderTexture* target = Make<RenderTexture>();
        target->SetWidth(kTarget);
        target->SetHeight(kTarget);
        target->SetColorFormat(kRTFormatARGB32);
        target->SetFilterMode(0);
        ShaderPassContext& context = *g_SharedPassContext;
        ColorRGBA32 pixels[kTarget * kTarget];

        ImageFilters::Blit(context, source, target, 0, Vector2f(1, 1), Vector2f(0, 0), false);
        const bool copyBound = RenderTexture::GetActive() == target;
        ReadTarget(pixels);
        std::fprintf(stderr, "copy: bound=%d wrong=%d\n", int(copyBound), CountMismatches(pixels, 255));

        // The copy material's own texture, tinted, with no source: the
        // texture set on the material is what is drawn.
        Material* tinted = Material::CreateMaterial(*ImageFilters::GetBlitCopyMaterial()->GetShader(), 61);
        tinted->SetTexture(Lumaq::FastPropertyName("_MainTex"), source);
        tinted->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        RenderTexture::SetActive(nullptr);
        ImageFilters::Blit(context, nullptr, target, 0, tinted, 0, ImageFilters::kBlitSetRenderTarget, -1,
                           Vector2f(1, 1), Vector2f(0, 0));
        ReadTarget(pixels);
        std::fprintf(stderr, "tinted: wrong=%d\n", CountMismatches(pixels, 128));

        // A pass outside the material's draws nothing.
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ImageFilters::Blit(context, nullptr, target, 0, tinted, 3, ImageFilters::kBlitSetRenderTarget, -1,
                           Vector2f(1, 1), Vector2f(0, 0));
        ReadTarget(pixels);
        std::fprintf(stderr, "bad pass: black=%d\n", int(pixels[0].r == 0 && pixels[0].a == 0));

        RenderTexture::SetActive(nullptr);
        DestroySingleObject(tinted);
        DestroySingleObject(target);
        DestroySingleObject(source);
    }
    int ticks = 0;
    Material* colorMaterial = nullptr;
    CustomRenderTexture* custom = nullptr;
    CustomRenderTexture* zoned = nullptr;
    CustomRenderTexture* doubled = nullptr;
    CustomRenderTexture* tinted = nullptr;
    Texture2D* pattern = nullptr;
};

void BootAndBlit()
{
    SetConsoleFile(stderr);
    shellprocesstest::PrepareProcess();
    BlitController* controller = new BlitController();
    exit(shellprocesstest::RunApplication(*controller, 10));
}

// Graphics start-up made the screen's blit texture, hidden and never saved.
// In the running player the copy blit draws a texture 1:1 (nearest) into a
// render texture it binds; a material blit draws the material's own texture
// with its tint; a pass past the material's count is logged and draws nothing.
// A custom render texture over the colour shader is initialised and updated
// in the player's own step and reads back the shader's colour; a zone naming
// a pass the shader lacks draws nothing; a double-buffered one in real time
// holds the colour in both buffers a frame later; one initialised from a
// texture holds it tinted by its colour.
TEST(RenderTargetsStartupDeathTest, BlitsDrawTheCopyMaterialIntoTheTarget)
{
    EXPECT_EXIT(BootAndBlit(), ::testing::ExitedWithCode(0),
                "blit texture: made=1 dimension=2 storage=0 flags=61 same=1\n(.|\n)*copy: bound=1 wrong=0\n(.|\n)*tinted: wrong=0\n(.|\n)*"
                "Invalid pass number \\(3\\) for Graphics.Blit \\(Material \"Hidden/BlitCopy\" with 1 passes\\)"
                "(.|\n)*bad pass: black=1\n(.|\n)*"
                "custom: created=1 color=64,128,255,255 uniform=1\n"
                "zoned: Zoned color=0,255,0,255 uniform=1\n"
                "doubled: Doubled color=64,128,255,255 uniform=1\n"
                "doubled buffer: Doubled_2 color=64,128,255,255 uniform=1\n"
                "tinted init: wrong=0\n");
}
} // namespace
