// The whole player on a scene of a "Standard" sphere seen by a camera that
// asks for its depth texture (mode 1) or its depth-normals texture (mode 2):
// after a few frames the texture the camera published is read back from the
// device and compared with a numpy ray-traced sphere's depth and normals.
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// What depth_texture_reference.py traces.
constexpr float kNear = 2.0f;
constexpr float kFar = 6.0f;
uint32_t s_Mode = 1;
std::string s_ReadBackFolder;

int MakeScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    camera->SetNear(kNear);
    camera->SetFar(kFar);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    auto* mesh = static_cast<Mesh*>(resources.GetResource(TypeOf<Mesh>(), "Sphere.fbx"));
    Shader* shader = GetScriptMapper().FindShader(core::string("Standard"));
    if (mesh == nullptr || shader == nullptr || !scene.ReferToLoaded(*mesh) || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built-in sphere or shader is missing\n");
        return 1;
    }
    Material* material = New<Material>();
    material->SetShader(shader);
    scene.objects.push_back(material);
    GameObject* sphere = scene.AddPlain("Sphere");
    Transform* transform = sphere->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(0, 0, 4));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    auto* filter = New<MeshFilter>();
    sphere->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    sphere->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});
    return 0;
}

RenderTexture* PublishedTexture(const char* name)
{
    const ShaderPropertySheet::TextureProperty* property =
        g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName(name));
    Texture* texture = property != nullptr ? Texture::FindTextureByID(property->texEnv.textureID) : nullptr;
    return dynamic_pptr_cast<RenderTexture>(texture);
}

// The active target's pixels, bottom row first, after "W H\n".
bool WriteActivePixels(const std::string& path, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    if (!GetGfxDevice().CaptureScreenshot(0, 0, width, height, pixels.data()))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "%d %d\n", width, height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    return std::fclose(file) == 0 && written;
}

// The mode is not stored with the camera: set as a script would, before
// the first frame draws. After a few frames the last camera's textures,
// still in the temporary pool, are read; the depth texture copied into
// colour first.
class ReadBackController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        dynamic_array<Camera*>& cameras = Camera::GetAllCameras();
        if (frame == 1 && !cameras.empty())
            cameras[0]->SetDepthTextureMode(s_Mode);
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 4)
            return;
        RenderTexture* depth = PublishedTexture("_LastCameraDepthTexture");
        RenderTexture* normals = PublishedTexture("_LastCameraDepthNormalsTexture");
        std::fprintf(stderr, "depth texture %s, depth-normals texture %s\n", depth != nullptr ? depth->GetName() : "none",
                     normals != nullptr ? normals->GetName() : "none");
        if (depth != nullptr)
        {
            RenderTexture* colour = GetRenderBufferManager().GetTempBuffer(depth->GetWidth(), depth->GetHeight(),
                                                                           kDepthFormatNone, kRTFormatARGB32, 0, 1);
            ImageFilters::Blit(*g_SharedPassContext, depth, colour, 0, Vector2f(1, 1), Vector2f(0, 0), false);
            RenderTexture::SetActive(colour);
            if (!WriteActivePixels(s_ReadBackFolder + "/depth.raw", colour->GetWidth(), colour->GetHeight()))
                std::fprintf(stderr, "the depth texture was not read\n");
            GetRenderBufferManager().ReleaseTempBuffer(colour);
        }
        if (normals != nullptr)
        {
            RenderTexture::SetActive(normals);
            if (!WriteActivePixels(s_ReadBackFolder + "/depth-normals.raw", normals->GetWidth(), normals->GetHeight()))
                std::fprintf(stderr, "the depth-normals texture was not read\n");
        }
        RenderTexture::SetActive(nullptr);
    }
};

[[noreturn]] void RunAndReadBack(const std::string& bundle)
{
    shellprocesstest::PrepareProcess(bundle);
    std::exit(shellprocesstest::RunApplication(*new ReadBackController(), 6));
}

void CheckDepthTexture(const char* name, uint32_t mode)
{
    s_Mode = mode;
    const std::string bundle = CopyOfBuiltBundle(name);
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    s_ReadBackFolder = MakeTestFolder((std::string(name) + "-read").c_str());
    const bool depth = mode == 1;
    EXPECT_EXIT(RunAndReadBack(bundle), ::testing::ExitedWithCode(0),
                depth ? "depth texture Camera DepthTexture, depth-normals texture none"
                      : "depth texture none, depth-normals texture Camera DepthNormalsTexture");
    int status = -1;
    const std::string file = s_ReadBackFolder + (depth ? "/depth.raw" : "/depth-normals.raw");
    const std::string compare =
        RunReference("depth_texture_reference.py", file,
                     std::string(depth ? "--depth " : "--depth-normals ") + std::to_string(kNear) + " " + std::to_string(kFar),
                     &status);
    EXPECT_EQ(status, 0) << compare;
    std::printf("%s", compare.c_str());
}
} // namespace

TEST(PlayerDepthTextureSceneDeathTest, DepthTextureOfASphereMatchesNumpysDepth)
{
    CheckDepthTexture("depth-texture", 1);
}

TEST(PlayerDepthTextureSceneDeathTest, DepthNormalsTextureOfASphereMatchesNumpysDepthAndNormals)
{
    CheckDepthTexture("depth-normals-texture", 2);
}
