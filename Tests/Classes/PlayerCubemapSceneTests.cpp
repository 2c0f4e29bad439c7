// The whole player rendering its camera into a cubemap after a few frames (a
// readable cubemap, directly or through a twice-as-large texture, and a cube
// render texture): each face shows the spheres around the camera where
// numpy's cube-map directions put them, and the camera is itself again
// afterwards.
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// The spheres cubemap_reference.py traces: centre and radius.
struct SphereAt
{
    Vector3f centre;
    // MakeScene scales the mesh by twice this, so it counts on a mesh one unit across: radius 0.8
    // gives a scale of 1.6.
    float radius;
};
const SphereAt kSpheres[] = {{Vector3f(0, 0, 4), 1.0f},
                             {Vector3f(3, 1.2f, 1), 0.8f},
                             {Vector3f(-1, 3, 0.8f), 0.7f},
                             {Vector3f(1.5f, -0.8f, -3), 0.8f}};
// Width and height of a face in every target, and the number in the dump's header. At four bytes a
// pixel a face takes 64 * 64 * 4 = 16384 bytes, six faces 98304.
constexpr int kFaceSize = 64;
std::string s_ReadBackFolder;
enum class Target
{
    kCubemap,
    kSupersampledCubemap,
    kCubeRenderTexture,
};
// Set before the EXPECT_EXIT calls, whose statements run in child processes: the child sees this
// value, but nothing it assigns comes back. Results return through the exit code, stderr and the
// dump.
Target s_Target = Target::kCubemap;

// Runs in the child that writes the scene. Returns 0 on success and 1 when a built-in resource
// cannot be used.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    auto* mesh = static_cast<Mesh*>(resources.GetResource(TypeOf<Mesh>(), "Sphere.fbx"));
    Shader* shader = GetScriptMapper().FindShader(core::string("Standard"));
    // The null checks come first because both pointers are dereferenced in the same condition.
    if (mesh == nullptr || shader == nullptr || !scene.ReferToLoaded(*mesh) || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built-in sphere or shader is missing\n");
        return 1;
    }
    // One material serves all the spheres, so they differ in place and size alone.
    Material* material = New<Material>();
    material->SetShader(shader);
    scene.objects.push_back(material);
    for (const SphereAt& at : kSpheres)
    {
        GameObject* sphere = scene.AddPlain("Sphere");
        Transform* transform = sphere->QueryComponent<Transform>();
        transform->SetPosition(at.centre);
        transform->SetLocalScale(Vector3f(2, 2, 2) * at.radius);
        auto* filter = New<MeshFilter>();
        sphere->AddComponentInternal(filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        auto* renderer = New<MeshRenderer>();
        sphere->AddComponentInternal(renderer);
        // The slot count is set first so that index 0 is in range for the material.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        scene.objects.insert(scene.objects.end(), {filter, renderer});
    }
    auto* settings = New<RenderSettings>();
    // Flat white ambient light shows the spheres from every side, as no light is added to the
    // scene here.
    settings->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    scene.objects.push_back(settings);
    return 0;
}

// Makes an object inside the running player, where it belongs to no scene list. Reset puts it in
// its default state before the caller configures it.
template<class T>
T* NewObject()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Does all its work after frame 3: renders the camera into the chosen target, prints the camera's
// state, then dumps the six faces. An early return leaves out the message or the dump, which the
// parent then misses.
class CubemapController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        dynamic_array<Camera*>& cameras = Camera::GetAllCameras();
        if (frame != 3 || cameras.empty())
            return;
        Camera& camera = *cameras[0];
        // The target is also held under its own type; exactly one of the two typed pointers is
        // set, and the read-back below picks its path by it.
        Texture* target = nullptr;
        Cubemap* cubemap = nullptr;
        RenderTexture* cube = nullptr;
        if (s_Target == Target::kCubeRenderTexture)
        {
            target = cube = NewObject<RenderTexture>();
            // Size and dimension are set before Create, which makes the texture from them.
            cube->SetWidth(kFaceSize);
            cube->SetHeight(kFaceSize);
            cube->SetDimension(kTexDimCUBE);
            cube->Create();
        }
        else
        {
            target = cubemap = NewObject<Cubemap>();
            // Four bytes a pixel and no mipmaps, which is what the row-by-row dump below relies
            // on.
            if (!cubemap->InitTexture(kFaceSize, kFaceSize, kTexFormatRGBA32, Texture2D::kNoMipmap, 6, 1, 0,
                                      kTexDimCUBE))
                return;
        }
        const int supersampling = s_Target == Target::kSupersampledCubemap ? 2 : 1;
        const bool rendered = camera.StandaloneRenderToCubemap(target, 63, nullptr, nullptr, supersampling);
        // Printed after the render, so the values show whether the camera got its own field of
        // view and its implicit aspect and view back. The parent matches this text, and "refused"
        // fails it.
        std::fprintf(stderr, "cubemap %s, field of view %g, aspect implicit %d, view implicit %d\n",
                     rendered ? "rendered" : "refused", camera.GetFieldOfView(), int(camera.GetState().implicitAspect),
                     int(camera.GetState().implicitWorldToCameraMatrix));
        FILE* file = std::fopen((s_ReadBackFolder + "/cubemap.raw").c_str(), "wb");
        if (file == nullptr)
            return;
        // The header is "64 6", then the faces follow in index order without separators.
        std::fprintf(file, "%d 6\n", kFaceSize);
        std::vector<uint8_t> pixels(size_t(kFaceSize) * kFaceSize * 4);
        for (int face = 0; face < 6; ++face)
        {
            if (cube != nullptr)
            {
                // A render texture's pixels live on the device, so each face is made the active
                // target and captured from there.
                RenderTexture::SetActive(cube, 0, face);
                GetGfxDevice().CaptureScreenshot(0, 0, kFaceSize, kFaceSize, pixels.data());
                std::fwrite(pixels.data(), 1, pixels.size(), file);
                continue;
            }
            ImageReference image;
            if (!cubemap->GetWriteImageReference(&image, face, 0))
                break;
            // Written row by row through GetRowPtr, so the dump stays tightly packed whatever the
            // image's row stride is.
            for (int y = 0; y < kFaceSize; ++y)
                std::fwrite(image.GetRowPtr(y), 1, size_t(kFaceSize) * 4, file);
        }
        // Leaves no cube face as the active target for the frames that follow.
        RenderTexture::SetActive(nullptr);
        std::fclose(file);
    }
};

[[noreturn]] void RunAndRenderCubemap(const std::string& bundle)
{
    shellprocesstest::PrepareProcess(bundle);
    std::exit(shellprocesstest::RunApplication(*new CubemapController(), 5));
}

// Two child processes share one copied bundle: the first writes the scene into it, the second
// plays it. The name keeps the folders of the three tests apart.
void CheckCubemap(const char* name, Target target)
{
    s_Target = target;
    const std::string bundle = CopyOfBuiltBundle(name);
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    s_ReadBackFolder = MakeTestFolder((std::string(name) + "-read").c_str());
    EXPECT_EXIT(RunAndRenderCubemap(bundle), ::testing::ExitedWithCode(0),
                "cubemap rendered, field of view 60, aspect implicit 1, view implicit 1");
    // Starts as a failure, so a reference run that never sets it cannot pass.
    int status = -1;
    const std::string compare = RunReference("cubemap_reference.py", s_ReadBackFolder + "/cubemap.raw", "", &status);
    EXPECT_EQ(status, 0) << compare;
    std::printf("%s", compare.c_str());
}
} // namespace

TEST(PlayerCubemapSceneDeathTest, CubemapFacesShowTheSpheresWhereCubeMapDirectionsPutThem)
{
    CheckCubemap("cubemap", Target::kCubemap);
}

TEST(PlayerCubemapSceneDeathTest, SupersampledCubemapFacesShowTheSpheresThere)
{
    CheckCubemap("cubemap-supersampled", Target::kSupersampledCubemap);
}

TEST(PlayerCubemapSceneDeathTest, CubeRenderTextureFacesShowTheSpheresThere)
{
    CheckCubemap("cube-render-texture", Target::kCubeRenderTexture);
}
