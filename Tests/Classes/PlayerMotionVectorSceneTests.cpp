// The whole player on a scene of two "Standard" spheres, one moved a fixed
// step every frame, seen by a camera whose depth texture mode asks for
// depth and motion vectors, still or itself moved every frame: after a few
// frames the motion-vector texture the camera published is read back from
// the device as floats and compared with numpy's screen motion of the
// traced spheres and the far plane.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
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
// What motion_vector_reference.py traces.
constexpr float kNear = 2.0f;
constexpr float kFar = 6.0f;
constexpr float kRadius = 0.7f;
const Vector3f kMovingStart(-1.1f, 0.0f, 4.0f);
const Vector3f kStatic(1.1f, 0.0f, 4.0f);
const Vector3f kStep(0.05f, 0.03f, 0.0f);
constexpr uint64_t kReadFrame = 4;
std::string s_ReadBackFolder;
Vector3f s_CameraStep(0, 0, 0);

void AddSphere(Scene& scene, Mesh& mesh, Material& material, const char* name, const Vector3f& position)
{
    GameObject* sphere = scene.AddPlain(name);
    Transform* transform = sphere->QueryComponent<Transform>();
    transform->SetPosition(position);
    transform->SetLocalScale(Vector3f(2 * kRadius, 2 * kRadius, 2 * kRadius));
    auto* filter = New<MeshFilter>();
    sphere->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(&mesh));
    auto* renderer = New<MeshRenderer>();
    sphere->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(&material), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});
}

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
    AddSphere(scene, *mesh, *material, "Moving", kMovingStart);
    AddSphere(scene, *mesh, *material, "Static", kStatic);
    return 0;
}

RenderTexture* PublishedTexture(const char* name)
{
    const ShaderPropertySheet::TextureProperty* property =
        g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName(name));
    Texture* texture = property != nullptr ? Texture::FindTextureByID(property->texEnv.textureID) : nullptr;
    return dynamic_pptr_cast<RenderTexture>(texture);
}

// The active target's pixels as RGBA floats, bottom row first, after "W H\n".
bool WriteActiveFloatPixels(const std::string& path, int width, int height)
{
    std::vector<float> pixels(size_t(width) * height * 4);
    ImageReference image(width, height, width * 16, kTexFormatRGBAFloat, pixels.data());
    if (!GetGfxDevice().ReadbackImage(image, 0, 0, width, height, 0, 0))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "%d %d\n", width, height);
    const bool written = std::fwrite(pixels.data(), sizeof(float), pixels.size(), file) == pixels.size();
    return std::fclose(file) == 0 && written;
}

// As a script would: the mode before the first frame draws, and the moving
// sphere one step further before every frame.
class ReadBackController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        dynamic_array<Camera*>& cameras = Camera::GetAllCameras();
        if (frame == 1 && !cameras.empty())
            cameras[0]->SetDepthTextureMode(kDepthTexDepthBit | kDepthTexMotionVectorsBit);
        if (GameObject* moving = Named("Moving"))
            moving->QueryComponent<Transform>()->SetPosition(kMovingStart + kStep * float(frame));
        if (!cameras.empty())
            cameras[0]->GetGameObject().QueryComponent<Transform>()->SetPosition(s_CameraStep * float(frame));
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame != kReadFrame)
            return;
        RenderTexture* motion = PublishedTexture("_CameraMotionVectorsTexture");
        std::fprintf(stderr, "motion-vector texture %s format %d\n", motion != nullptr ? "found" : "none",
                     motion != nullptr ? int(motion->GetColorFormat()) : -1);
        if (motion == nullptr)
            return;
        RenderTexture::SetActive(motion);
        if (!WriteActiveFloatPixels(s_ReadBackFolder + "/motion.raw", motion->GetWidth(), motion->GetHeight()))
            std::fprintf(stderr, "the motion-vector texture was not read\n");
        RenderTexture::SetActive(nullptr);
    }
};

[[noreturn]] void RunAndReadBack(const std::string& bundle)
{
    shellprocesstest::PrepareProcess(bundle);
    std::exit(shellprocesstest::RunApplication(*new ReadBackController(), 6));
}

void CheckMotionVectors(const char* name, const Vector3f& cameraStep)
{
    s_CameraStep = cameraStep;
    const std::string bundle = CopyOfBuiltBundle(name);
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    s_ReadBackFolder = MakeTestFolder((std::string(name) + "-read").c_str());
    EXPECT_EXIT(RunAndReadBack(bundle), ::testing::ExitedWithCode(0), "motion-vector texture found format 13");
    int status = -1;
    const Vector3f moving = kMovingStart + kStep * float(kReadFrame);
    const Vector3f camera = cameraStep * float(kReadFrame);
    char arguments[512];
    std::snprintf(arguments, sizeof(arguments), "%g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", kNear, kFar,
                  kRadius, moving.x, moving.y, moving.z, kStatic.x, kStatic.y, kStatic.z, kStep.x, kStep.y, kStep.z,
                  camera.x, camera.y, camera.z, cameraStep.x, cameraStep.y, cameraStep.z);
    const std::string compare = RunReference("motion_vector_reference.py", s_ReadBackFolder + "/motion.raw", arguments,
                                             &status);
    EXPECT_EQ(status, 0) << compare;
    std::printf("%s", compare.c_str());
}
} // namespace

// The still camera: only the moved sphere's own pass writes motion.
TEST(PlayerMotionVectorSceneDeathTest, MovingSphereCarriesItsScreenMotionAndTheStaticOneNone)
{
    CheckMotionVectors("motion-vectors", Vector3f(0, 0, 0));
}

// A moved camera: the full-screen pass gives the still sphere and the far
// plane the camera's motion from the depth texture.
TEST(PlayerMotionVectorSceneDeathTest, MovingCameraGivesTheStillSphereAndBackgroundTheCamerasMotion)
{
    CheckMotionVectors("motion-vectors-camera", Vector3f(-0.04f, 0.02f, 0.05f));
}
