// The whole player on the built data folder, for the world rich text: a
// text in front of the first scene's camera, its text set before frame 3
// begins, is laid out in that frame's first camera pre-cull (a callback
// that runs after the update manager's finds the new glyphs in the mesh
// the renderer is about to cull and draw, and later pre-culls find no more
// layouts owed), and frame 3's capture shows its green glyphs where
// frame 2's shows none. A child of it fits a box collider (with a
// rigidbody) around its mesh, and asked to destroy itself stays for a second
// of frames.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/MaterialReference.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/SubMesh.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
using namespace Scrivo;
using namespace VorlaEngineScripts;

constexpr uint64_t kChangeFrame = 3;

ScrivaneScript* s_Text = nullptr;
uint64_t s_Frame = 0;
// Per pre-cull of the change frame: the glyph quads in the renderer's mesh info and whether a layout was still owed.
std::string s_PreCulls;

void RecordPreCull(CameraScript*)
{
    if (s_Text == nullptr || s_Frame != kChangeFrame)
        return;
    const SCV_TextInfo& info = TextStateOf(&s_Text->base)->textInfo;
    s_PreCulls += std::to_string(info.meshInfo[0].vertexCount / 4) + (s_Text->base.m_havePropertiesChanged ? "owed " : " ");
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kRecorderMethods[] = {
    {"OnPreCull", "System.Void", "VorlaEngine.Camera", kStatic, DravikThunkFor<&RecordPreCull>},
};
const DravikClassDefinition kClasses[] = {
    {"", "WorldTextPreCullRecorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kRecorderMethods},
};

class WorldTextController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        s_Frame = frame;
        if (frame == kChangeFrame && s_Text != nullptr)
            TextSetText(&s_Text->base, dravik_string_new("HI"));
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 1)
            AddText();
        if (frame == kChangeFrame && s_Text != nullptr)
        {
            const SCV_TextInfo& info = TextStateOf(&s_Text->base)->textInfo;
            std::fprintf(stderr, "precull=%sglyphs=%d\n", s_PreCulls.c_str(), info.characterCount);
        }
    }

    // Three units in front of the camera, 10 points (a unit) high, centred in a 4 by 2 rectangle, green.
    void AddText()
    {
        GameObject& object = CreateGameObject("World reading", "RectTransform", nullptr);
        object.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, 3.0f));
        s_Text = reinterpret_cast<ScrivaneScript*>(
            AddComponent(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&object)), dravik_class_get_type_object(ScrivaneClass())));
        if (s_Text == nullptr)
            return;
        TextScript* text = &s_Text->base;
        float size = 10.0f;
        int32_t centred = 514;
        bool off = false;
        ColorScript green{0.0f, 1.0f, 0.0f, 1.0f};
        TextSetProperty(text, "set_fontSize", &size);
        TextSetProperty(text, "set_alignment", &centred);
        TextSetProperty(text, "set_enableWordWrapping", &off);
        TextSetProperty(text, "set_color", &green);
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(text), {4.0f, 2.0f});
        // After the text's manager hooked the pre-cull: this callback runs after its rebuilds.
        dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kClasses);
        DravikClass* callback = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Camera/CameraCallback");
        DravikClass* recorder = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "WorldTextPreCullRecorder");
        CameraStatics& cameras = CameraCallbacks();
        cameras.onPreCull =
            dravik_delegate_combine(cameras.onPreCull, dravik_delegate_new(callback, nullptr, dravik_class_get_method_from_name(recorder, "OnPreCull", 1)));
    }
};

// A child made as sizing makes one, its mesh a 2 by 1 quad at (3, -1); at
// frame 2 it fits its collider and is asked to go; the frames it still exists.
class ChildController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 1)
        {
            GameObject& object = CreateGameObject("World parent", "RectTransform", nullptr);
            auto* text = reinterpret_cast<ScrivaneScript*>(AddComponent(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&object)),
                                                                        dravik_class_get_type_object(ScrivaneClass())));
            Material* material = text != nullptr ? Native(text->base.m_sharedMaterial) : nullptr;
            if (material == nullptr)
                return;
            MaterialReference reference(1, nullptr, nullptr, material, 0.0f);
            child = SubMeshAddSubTextObject(text, reference);
            childID = child != nullptr ? reinterpret_cast<ObjectScript*>(child)->m_CachedPtr->GetInstanceID() : 0;
        }
        if (frame == 2 && child != nullptr)
        {
            Mesh* mesh = dynamic_pptr_cast<Mesh>(reinterpret_cast<ObjectScript*>(SubMeshMesh(child))->m_CachedPtr);
            const Vector3f quad[] = {{3.0f, -1.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {5.0f, -1.0f, 0.0f}, {90.0f, 90.0f, 0.0f}};
            mesh->SetVertices(quad, 5);
            SubMeshUpdateColliders(child, 4);
            GameObject& go = dynamic_pptr_cast<Vorla::Component>(reinterpret_cast<ObjectScript*>(child)->m_CachedPtr)->GetGameObject();
            BoxCollider* box = go.QueryComponent<BoxCollider>();
            if (box != nullptr)
                std::snprintf(fitted, sizeof(fitted), "box=%g,%g,%g size=%g,%g,%g rigidbody=%d", box->GetCenter().x, box->GetCenter().y,
                              box->GetCenter().z, box->GetSize().x, box->GetSize().y, box->GetSize().z, go.QueryComponent<Rigidbody>() != nullptr ? 1 : 0);
            dravik_runtime_invoke(dravik_class_get_method_from_name(SubMeshClass(), "DestroySelf", 0), child, nullptr, nullptr);
            askedAt = GetTimeManager().GetCurTime();
        }
        if (frame > 2 && Object::IDToPointer(childID) != nullptr)
            lastAlive = GetTimeManager().GetCurTime();
        else if (frame > 2 && goneAt < 0.0)
            goneAt = GetTimeManager().GetCurTime();
        // Alive in every frame before a second has passed, gone from about a
        // second on (the frame clock: a frame is 1/60 s however long it took).
        if (frame == kChildFrames)
            std::fprintf(stderr, "%s stayed %s\n", fitted,
                         lastAlive - askedAt < 1.0 && goneAt - askedAt > 0.95 ? "under a second" : "wrong");
    }
    static Material* Native(ObjectScript* material) { return material != nullptr ? dynamic_pptr_cast<Material>(material->m_CachedPtr) : nullptr; }

public:
    static constexpr uint64_t kChildFrames = 90;

private:
    SubMeshScript* child = nullptr;
    int32_t childID = 0;
    double askedAt = 0.0, lastAlive = 0.0, goneAt = -1.0;
    char fitted[128] = "no collider";
};

constexpr const char* kGreenInk = "import sys\n"
                                  "import numpy as np\n"
                                  "from PIL import Image\n"
                                  "def ink(p):\n"
                                  "    a = np.asarray(Image.open(p).convert('RGB')).astype(int)\n"
                                  "    return int(((a[:, :, 1] > 150) & (a[:, :, 0] < 90) & (a[:, :, 2] < 90)).sum())\n"
                                  "print(ink(sys.argv[1]), ink(sys.argv[2]))\n";
} // namespace

TEST(PlayerWorldRichTextDeathTest, ATextChangedInAFrameIsLaidOutBeforeTheFirstCullAndShowsInThatFrame)
{
    const std::string folder = MakeTestFolder("world-richtext");
    // The first pre-cull already finds both glyphs laid out, nothing owed after it.
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new WorldTextController(), kChangeFrame, folder, 1)), ::testing::ExitedWithCode(0),
                "precull=2 glyphs=2\n");
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kGreenInk + "\" '" + Capture(folder, 2) + "' '" +
                                           Capture(folder, 3) + "' 2>&1",
                                       &status);
    ASSERT_EQ(status, 0) << out;
    int before = -1, after = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d", &before, &after), 2) << out;
    EXPECT_EQ(before, 0) << out;
    EXPECT_GT(after, 100) << "the glyphs' green ink in the frame they changed in: " << out;
}

TEST(PlayerWorldRichTextDeathTest, AChildFitsABoxColliderToItsFirstVerticesAndStaysASecondAfterAskingToGo)
{
    // The fifth vertex lies outside the count given. Still there in the last
    // frame before a second of engine time has passed, gone after.
    // On the frame clock, so that a loaded machine's long frames do not move
    // the second against the frames.
    EXPECT_EXIT(
        {
            UseHeadlessClock(false);
            SetTimeSinceStartupFunction(&ClockSeconds);
            std::exit(RunBuiltPlayerHere(*new ChildController(), ChildController::kChildFrames));
        },
        ::testing::ExitedWithCode(0), "box=4,-0.5,0 size=2,1,0.1 rigidbody=1 stayed under a second\n");
}
