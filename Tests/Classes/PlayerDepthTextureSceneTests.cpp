// The whole player on a scene of a "Standard" sphere seen by a camera that
// asks for its depth texture (mode 1) or its depth-normals texture (mode 2):
// after a few frames the texture the camera published is read back from the
// device and compared with a numpy ray-traced sphere's depth and normals.
// Then, with mode 1 and a script on the camera whose OnRenderImage blits
// through a material writing "_CameraDepthTexture" as linear depth, the
// player's own captures are compared with the same sphere's linear depth.
// The script class is this executable's, so that player runs in this process.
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
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Support/PlayerSceneBuilder.h"
#include "Tests/Support/TestBlitMaterial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// What depth_texture_reference.py traces.
constexpr float kNear = 2.0f;
// Both planes are set on the camera and also handed to the reference script, so the two sides turn
// depth into the same range.
constexpr float kFar = 6.0f;
// The depth texture mode under test, set by the parent before the child that reads it starts.
uint32_t s_Mode = 1;
std::string s_ReadBackFolder;

// The eye depth over the far plane of "_CameraDepthTexture", in every channel.
const char* const kLinearDepthProgram = R"(#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
in highp vec2 v_UV;
layout(location = 0) out vec4 o_Color;
void main()
{
    float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, v_UV).r + _ZBufferParams.y);
    o_Color = vec4(vec3(depth), 1.0);
}
#endif
)";

struct LinearDepthScript
{
    // The base part has to stay first: the class is registered with this struct's size, and the
    // engine's own part of the object lies at its start.
    VorlaEngineScripts::MonoBehaviourScript base;
};

// Counted inside the child that plays the scene, so RunFilteredHere has to judge it there; the
// parent's copy stays 0.
int s_FilterCalls = 0;

// The source is not read: the material draws the depth texture.
void OnRenderImage(LinearDepthScript*, DravikObject* source, DravikObject* destination)
{
    // Made once, at the first call, when the player is already rendering. With the far plane at 6,
    // an eye depth of 3 is drawn as 3 / 6 = 0.5 in each colour channel.
    static Material* material = MakeTestBlitMaterial("Test/LinearDepth", "Linear depth", kLinearDepthProgram);
    ++s_FilterCalls;
    BlitThroughFromScript(source, destination, material);
}

// The type names describe the native function's parameters after the script object itself. They
// have to change together with OnRenderImage's signature.
const DravikMethodDefinition kLinearDepthMethods[] = {
    {"OnRenderImage", "System.Void", "VorlaEngine.RenderTexture,VorlaEngine.RenderTexture", kDravikMethodPublic,
     DravikInstanceThunkFor<&OnRenderImage>},
};
// The size given here is what an instance needs, so fields added to LinearDepthScript are covered
// by the sizeof.
const DravikClassDefinition kClasses[] = {
    {"DepthTextureTests", "LinearDepthImage", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(LinearDepthScript),
     {}, kLinearDepthMethods},
};

// In the player's own script assembly, which every built folder lists.
DravikClass* LinearDepthClass()
{
    // The class is registered once per process, on the first call. If adding it fails, the null
    // result is kept and each later call returns null too.
    static DravikImage* const image = [] {
        DravikImage* assembly = dravik_image_register("Assembly-CSharp.dll");
        return dravik_image_add_classes(assembly, kClasses) ? assembly : nullptr;
    }();
    return image != nullptr ? dravik_class_from_name(image, "DepthTextureTests", "LinearDepthImage") : nullptr;
}

// Chooses the sphere's place and whether the camera gets the script. Each test sets it, as the
// tests may run one after another in the same process.
bool s_WithFilter = false;
// Off centre, so that a depth texture read upside down or mirrored would not match.
const Vector3f kFilteredCentre(0.5f, 0.8f, 4.5f);

// Runs in the writing child. Returns 0 on success and 1 when the sphere, the shader or the script
// class cannot be had, which ends the test before anything is played.
int MakeScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    // The planes are set on the camera while the scene is made, unlike the depth mode, which
    // DepthModeController sets in the playing process.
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
    transform->SetPosition(s_WithFilter ? kFilteredCentre : Vector3f(0, 0, 4));
    // Twice the radius, for a mesh one unit across: the sphere has radius 1.
    transform->SetLocalScale(Vector3f(2, 2, 2));
    auto* filter = New<MeshFilter>();
    sphere->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    sphere->AddComponentInternal(renderer);
    // Room for one material is made before slot 0 is filled.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});
    // The read-back tests need no script, so their scene ends here and the script class is not
    // registered.
    if (!s_WithFilter)
        return 0;
    // The class has to exist in this process as well, because the script component added below is
    // made from it.
    DravikClass* klass = LinearDepthClass();
    if (klass == nullptr)
    {
        std::fprintf(stderr, "the test script class could not be made\n");
        return 1;
    }
    scene.AddScript(camera->GetGameObject(), klass);
    return 0;
}

// Finds a texture by its global shader property name: the shared pass context gives the property,
// its texture ID leads to the Texture object, and the cast accepts a RenderTexture only. A name
// that was not published gives null, which the read-back reports as "none".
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
    // Four bytes a pixel. The capture reads whatever target is active, so the caller has to call
    // SetActive on the wanted texture first.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    if (!GetGfxDevice().CaptureScreenshot(0, 0, width, height, pixels.data()))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "%d %d\n", width, height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    // The close stands on the left of the && so that it runs even after a short write. It also
    // counts as part of the result, since buffered data may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// The mode is not stored with the camera: set as a script would, before
// the first frame draws.
class DepthModeController : public CountingController
{
    // Frame 1 is early enough for each drawn frame to have the mode. An empty camera list is
    // skipped, and the missing texture or wrong picture then fails the test.
    void BeforeFrame(uint64_t frame) override
    {
        dynamic_array<Camera*>& cameras = Camera::GetAllCameras();
        if (frame == 1 && !cameras.empty())
            cameras[0]->SetDepthTextureMode(s_Mode);
    }
};

// After a few frames the last camera's textures, still in the temporary
// pool, are read; the depth texture copied into colour first.
class ReadBackController : public DepthModeController
{
    // Acts after frame 4 alone, with the camera's mode set by the base class before frame 1.
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 4)
            return;
        RenderTexture* depth = PublishedTexture("_LastCameraDepthTexture");
        RenderTexture* normals = PublishedTexture("_LastCameraDepthNormalsTexture");
        // Both names are printed, because the parent checks that the requested texture exists and
        // that the other one was not made.
        std::fprintf(stderr, "depth texture %s, depth-normals texture %s\n", depth != nullptr ? depth->GetName() : "none",
                     normals != nullptr ? normals->GetName() : "none");
        if (depth != nullptr)
        {
            // A colour target without a depth buffer, of the same size as the depth texture, so
            // that the capture can read the depth as ordinary pixels.
            RenderTexture* colour = GetRenderBufferManager().GetTempBuffer(depth->GetWidth(), depth->GetHeight(),
                                                                           kDepthFormatNone, kRTFormatARGB32, 0, 1);
            // Scale 1 and offset 0 copy the whole texture unchanged.
            ImageFilters::Blit(*g_SharedPassContext, depth, colour, 0, Vector2f(1, 1), Vector2f(0, 0), false);
            RenderTexture::SetActive(colour);
            if (!WriteActivePixels(s_ReadBackFolder + "/depth.raw", colour->GetWidth(), colour->GetHeight()))
                std::fprintf(stderr, "the depth texture was not read\n");
            GetRenderBufferManager().ReleaseTempBuffer(colour);
        }
        if (normals != nullptr)
        {
            // This texture holds colour data already, so it is captured directly, without the copy
            // the depth texture needs.
            RenderTexture::SetActive(normals);
            if (!WriteActivePixels(s_ReadBackFolder + "/depth-normals.raw", normals->GetWidth(), normals->GetHeight()))
                std::fprintf(stderr, "the depth-normals texture was not read\n");
        }
        // The temporary buffers belong to the pool, so neither stays the active target when the
        // next frame starts.
        RenderTexture::SetActive(nullptr);
    }
};

// Plays the filtered scene and ends the process, with exit code 0 only if the player succeeded and
// the script ran often enough.
[[noreturn]] void RunFilteredHere(const std::string& bundle, const std::string& frames)
{
    // Registered before the player starts, so that the class is there when the scene's script
    // component is loaded.
    LinearDepthClass();
    HereOptions options;
    options.frames = frames;
    // With 10 frames this captures frames 5 and 10, the two the test compares.
    options.every = 5;
    options.frame = &CountingController::Frame;
    const int status = RunPlayerHere("depth-filter", bundle, *new DepthModeController(), 10, options);
    std::fprintf(stderr, "filter calls %d\n", s_FilterCalls);
    // At least one call per frame is asked for. Without this count, a filter that ran in some
    // frames only could go unnoticed between the two captures.
    std::exit(status == 0 && s_FilterCalls >= 10 ? 0 : 1);
}

// Lets the player run past frame 4, where the controller reads the textures, and does not return.
[[noreturn]] void RunAndReadBack(const std::string& bundle)
{
    shellprocesstest::PrepareProcess(bundle);
    std::exit(shellprocesstest::RunApplication(*new ReadBackController(), 6));
}

// Writes the scene in one child, reads the texture back in a second and compares the dump in the
// parent. Mode 1 takes the depth path; any other value is treated as depth-normals.
void CheckDepthTexture(const char* name, uint32_t mode)
{
    // Both globals are set before the first child starts, as MakeScene and the controller read
    // them there.
    s_Mode = mode;
    s_WithFilter = false;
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
    // The planes go over as text with six decimals, for example "--depth 2.000000 6.000000".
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

TEST(PlayerDepthTextureSceneDeathTest, AFilterWritingTheDepthTextureAsLinearDepthMatchesNumpysSphereDepth)
{
    s_Mode = 1;
    s_WithFilter = true;
    const std::string bundle = CopyOfBuiltBundle("depth-filter");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("depth-filter-frames");
    // The printed count is matched by its label only; whether it is high enough is decided by the
    // exit code.
    EXPECT_EXIT(RunFilteredHere(bundle, frames), ::testing::ExitedWithCode(0), "filter calls");
    // Two captures five frames apart show that the picture holds and is not right in a single
    // frame only.
    for (int frame : {5, 10})
    {
        int status = -1;
        // The sphere's centre follows the planes: "--linear 2.000000 6.000000 0.500000 0.800000
        // 4.500000". Moving kFilteredCentre therefore moves both the scene and the reference.
        const std::string compare = RunReference("depth_texture_reference.py", Capture(frames, frame),
                                                 "--linear " + std::to_string(kNear) + " " + std::to_string(kFar) + " " +
                                                     std::to_string(kFilteredCentre.x) + " " + std::to_string(kFilteredCentre.y) +
                                                     " " + std::to_string(kFilteredCentre.z),
                                                 &status);
        EXPECT_EQ(status, 0) << "frame " << frame << ": " << compare;
        std::printf("frame %d %s", frame, compare.c_str());
    }
}
