// The whole player on a scene of an unlit sphere in front of a camera: once
// as it is, in the built `vorla-player`, and once with a script component
// on the camera whose OnRenderImage blits the camera's image through a
// material that inverts it. The script class is this executable's, so the
// second run is the player in this process, which then also draws every
// copy mode's material from the built data and adds a camera from code to
// a game object that already has the script, and reads the filters that
// scripts under the stage attributes add. PIL compares the captures: the
// filtered one is 255 minus the plain one, both drawn through the stack's
// intermediate texture.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PlayerSceneBuilder.h"
#include "Tests/Support/TestBlitMaterial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;

namespace
{
struct InvertImageScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
};

const char* const kInvertProgram = R"(#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 v_UV;
layout(location = 0) out vec4 o_Color;
void main()
{
    vec4 c = texture(_MainTex, v_UV);
    o_Color = vec4(1.0 - c.rgb, 1.0);
}
#endif
)";

// "_MainTex" inverted, drawn over everything.
Material* InvertingMaterial()
{
    static Material* material = MakeTestBlitMaterial("Test/Invert", "Invert", kInvertProgram);
    return material;
}

int s_FilterCalls = 0;

void OnRenderImage(InvertImageScript*, DravikObject* source, DravikObject* destination)
{
    ++s_FilterCalls;
    BlitThroughFromScript(source, destination, InvertingMaterial());
}

const DravikMethodDefinition kInvertMethods[] = {
    {"OnRenderImage", "System.Void", "VorlaEngine.RenderTexture,VorlaEngine.RenderTexture", kDravikMethodPublic,
     DravikInstanceThunkFor<&OnRenderImage>},
};
// The same callback under the attributes that choose a filter's stage and LDR flag.
const DravikAttributeDefinition kOpaque[] = {{"VorlaEngine.ImageEffectOpaque"}};
const DravikAttributeDefinition kAfterScaleToLDR[] = {{"VorlaEngine.ImageEffectAfterScale"},
                                                      {"VorlaEngine.ImageEffectTransformsToLDR"}};
const DravikAttributeDefinition kOpaqueOverAfterScale[] = {{"VorlaEngine.ImageEffectAfterScale"},
                                                           {"VorlaEngine.ImageEffectOpaque"}};
const DravikMethodDefinition kOpaqueMethods[] = {
    {"OnRenderImage", "System.Void", "VorlaEngine.RenderTexture,VorlaEngine.RenderTexture", kDravikMethodPublic,
     DravikInstanceThunkFor<&OnRenderImage>, kOpaque},
};
const DravikMethodDefinition kAfterScaleMethods[] = {
    {"OnRenderImage", "System.Void", "VorlaEngine.RenderTexture,VorlaEngine.RenderTexture", kDravikMethodPublic,
     DravikInstanceThunkFor<&OnRenderImage>, kAfterScaleToLDR},
};
const DravikMethodDefinition kBothMethods[] = {
    {"OnRenderImage", "System.Void", "VorlaEngine.RenderTexture,VorlaEngine.RenderTexture", kDravikMethodPublic,
     DravikInstanceThunkFor<&OnRenderImage>, kOpaqueOverAfterScale},
};
const DravikClassDefinition kClasses[] = {
    {"ImageFilterTests", "InvertImage", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(InvertImageScript), {},
     kInvertMethods},
    {"ImageFilterTests", "OpaqueImage", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(InvertImageScript), {},
     kOpaqueMethods},
    {"ImageFilterTests", "AfterScaleImage", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(InvertImageScript),
     {}, kAfterScaleMethods},
    {"ImageFilterTests", "BothImage", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(InvertImageScript), {},
     kBothMethods},
};

// In the player's own script assembly, which every built folder lists.
DravikClass* TestClass(const char* name)
{
    static DravikImage* const image = [] {
        DravikImage* assembly = dravik_image_register("Assembly-CSharp.dll");
        return dravik_image_add_classes(assembly, kClasses) ? assembly : nullptr;
    }();
    return image != nullptr ? dravik_class_from_name(image, "ImageFilterTests", name) : nullptr;
}

DravikClass* InvertImageClass()
{
    return TestClass("InvertImage");
}

bool s_WithFilter = false;

// The camera at the origin looking down +z at a sphere of one colour.
int MakeScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    // A camera with filters draws through its stack's intermediate texture:
    // the plain run does too, so that both captures share its edges.
    camera->SetForceIntoRenderTexture(true);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    auto* mesh = static_cast<Mesh*>(resources.GetResource(TypeOf<Mesh>(), "Sphere.fbx"));
    Shader* shader = GetScriptMapper().FindShader(core::string("Unlit/Color"));
    if (mesh == nullptr || shader == nullptr || !scene.ReferToLoaded(*mesh) || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built-in sphere or shader is missing\n");
        return 1;
    }
    Material* material = New<Material>();
    material->SetShader(shader);
    material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.3f, 0.1f, 1.0f));
    scene.objects.push_back(material);
    GameObject* sphere = scene.AddPlain("Sphere");
    // Off centre, up and to the right, so that a flipped copy would not match.
    sphere->QueryComponent<Transform>()->SetPosition(Vector3f(0.6f, 1.0f, 5));
    sphere->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    auto* filter = New<MeshFilter>();
    sphere->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    sphere->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});
    if (!s_WithFilter)
        return 0;

    DravikClass* klass = InvertImageClass();
    if (klass == nullptr)
    {
        std::fprintf(stderr, "the test script class could not be made\n");
        return 1;
    }
    scene.AddScript(camera->GetGameObject(), klass);
    return 0;
}

std::string WriteScene(const char* name, bool withFilter)
{
    s_WithFilter = withFilter;
    const std::string bundle = CopyOfBuiltBundle(name);
    if (!bundle.empty())
    {
        EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    }
    return bundle;
}

int s_CopyMaterials = 0;
size_t s_CopyErrors = 0;

// Every copy mode's material is made from the built data and its pass draws
// (its programs compile) without an error.
void DrawEveryCopyMaterial()
{
    LogCapture log;
    log.passThrough = true;
    RenderTexture* target =
        GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormatMin24bits_Stencil, kRTFormatARGB32, 0, 0);
    for (int mode = 0; mode < ImageFilters::kBlitCopyModeCount; ++mode)
    {
        Material* material = ImageFilters::GetBlitCopyMaterial(ImageFilters::BlitCopyMode(mode));
        if (material == nullptr)
            continue;
        ++s_CopyMaterials;
        ImageFilters::Blit(*g_SharedPassContext, nullptr, target, 0, material, -1, ImageFilters::kBlitSetRenderTarget,
                           -1, Vector2f(1, 1), Vector2f(0, 0));
    }
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().ReleaseTempBuffer(target);
    for (const LogCapture::Line& line : log.Lines())
        s_CopyErrors += line.channel == LogType_Error ? 1 : 0;
}

// A camera added from code to a game object whose script is already there
// takes the script's filter.
bool LateCameraTakesTheFilter()
{
    GameObject& go = CreateGameObject("Late camera", "Transform", nullptr);
    core::string error;
    if (AddScriptComponent(go, reinterpret_cast<ScriptingClassPtr>(InvertImageClass()), &error) == nullptr)
        return false;
    auto* camera = static_cast<Camera*>(AddComponent(go, TypeOf<Camera>(), &error));
    const bool taken = camera != nullptr && camera->HasImageFilters();
    DestroyObjectHighLevel(&go);
    return taken;
}

bool s_LateCamera = false;

// The chain and flag each attribute set gives; -1 when no filter was added.
std::string FilterOfScriptClass(const char* name)
{
    GameObject& go = CreateGameObject(name, "Transform", "Camera", nullptr);
    core::string error;
    AddScriptComponent(go, reinterpret_cast<ScriptingClassPtr>(TestClass(name)), &error);
    const ImageFilters& filters = GetRenderLoopImageFilters(go.QueryComponent<Camera>()->GetRenderLoop());
    std::string out = std::string(name) + ":";
    for (const ImageFilter& filter : filters.GetAfterOpaqueFilters())
        out += " opaque stage " + std::to_string(filter.stage) + " ldr " + std::to_string(int(filter.transformsToLDR));
    for (const ImageFilter& filter : filters.GetAfterTransparentFilters())
        out += " final stage " + std::to_string(filter.stage) + " ldr " + std::to_string(int(filter.transformsToLDR));
    DestroyObjectHighLevel(&go);
    return out;
}

std::string s_Stages;

// Frames counted before the player draws them; the filter ran in each.
class FilterCountingController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 10)
            return;
        DrawEveryCopyMaterial();
        s_LateCamera = LateCameraTakesTheFilter();
        for (const char* name : {"InvertImage", "OpaqueImage", "AfterScaleImage", "BothImage"})
            s_Stages += FilterOfScriptClass(name) + ";";
        std::fprintf(stderr, "%s\n", s_Stages.c_str());
        std::fprintf(stderr, "filter calls %d, copy materials %d, errors %zu, late camera %d\n", s_FilterCalls,
                     s_CopyMaterials, s_CopyErrors, int(s_LateCamera));
    }
};

[[noreturn]] void RunFilteredHere(const std::string& bundle, const std::string& frames)
{
    InvertImageClass();
    HereOptions options;
    options.frames = frames;
    options.every = 5;
    options.frame = &CountingController::Frame;
    const int status = RunPlayerHere("image-filter", bundle, *new FilterCountingController(), 10, options);
    std::exit(status == 0 && s_FilterCalls >= 10 && s_CopyMaterials == ImageFilters::kBlitCopyModeCount && s_CopyErrors == 0 &&
                          s_LateCamera &&
                          s_Stages == "InvertImage: final stage 1 ldr 0;OpaqueImage: opaque stage 0 ldr 0;"
                                      "AfterScaleImage: final stage 2 ldr 1;BothImage: opaque stage 0 ldr 0;"
                  ? 0
                  : 1);
}

const char* const kCompare = R"(import sys
import numpy as np
from PIL import Image
plain = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
inverted = np.asarray(Image.open(sys.argv[2]).convert('RGB')).astype(int)
sphere = np.all(np.abs(plain - [204, 76, 25]) <= 3, axis=2).mean()
off = np.abs(inverted - (255 - plain))
print('sphere share %.3f, worst %d, over 3: %d' % (sphere, off.max(), int((off > 3).sum())))
sys.exit(0 if sphere > 0.05 and (off > 3).sum() == 0 else 1)
)";
} // namespace

TEST(PlayerImageFilterSceneDeathTest, AnInvertingRenderImageScriptGivesTheInverseOfTheForwardCapture)
{
    const std::string plainBundle = WriteScene("image-filter-plain", false);
    ASSERT_FALSE(plainBundle.empty());
    const std::string plainFrames = MakeTestFolder("image-filter-plain-frames");
    const PlayerRun run = RunPlayer("image-filter-plain", plainBundle, plainFrames, 10, 5);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string bundle = WriteScene("image-filter", true);
    ASSERT_FALSE(bundle.empty());
    const std::string frames = MakeTestFolder("image-filter-frames");
    EXPECT_EXIT(RunFilteredHere(bundle, frames), ::testing::ExitedWithCode(0), "filter calls");
    for (int frame : {5, 10})
    {
        int status = -1;
        const std::string output = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kCompare + "\" '" +
                                                  Capture(plainFrames, frame) + "' '" + Capture(frames, frame) + "' 2>&1",
                                              &status);
        EXPECT_EQ(status, 0) << "frame " << frame << ": " << output;
    }
}
