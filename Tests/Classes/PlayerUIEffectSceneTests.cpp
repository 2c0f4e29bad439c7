// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote with the UI's effect and mask
// components and their stored fields: a camera clearing to grey, an overlay
// canvas with a white raw image whose outline (stored distance (10, -10),
// black) frames it, and an orange raw image whose mask stores that its
// graphic is hidden, so it writes only the stencil. The capture of frame 3
// is compared with a PIL drawing of the image, its frame and the background.
#include "Classes/VorlaAppController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Effects/Shadow.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// In canvas units from the screen's centre, y up; the reference script draws
// the same numbers.
constexpr float kOutlinedX = -200, kOutlinedY = 400, kMaskedX = 200, kMaskedY = 400, kW = 120, kH = 60;

template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

struct Scene
{
    std::vector<Object*> scripts;   // written first: loading a behaviour looks its script up
    std::vector<Object*> objects;

    GameObject* Add(const char* name, GameObject* parent, float x, float y, float w, float h)
    {
        GameObject* go = New<GameObject>();
        go->SetName(name);
        auto* rect = New<UI::RectTransform>();
        go->AddComponentInternal(rect);
        if (parent != nullptr)
            rect->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
        rect->SetAnchoredPosition(Vector2f(x, y));
        rect->SetSizeDelta(Vector2f(w, h));
        objects.push_back(go);
        objects.push_back(rect);
        return go;
    }
    // The script component of the UI class; its script object.
    DravikObject* AddBehaviour(GameObject& go, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(UIClass(className));
        scripts.push_back(script);
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        objects.push_back(behaviour);
        return reinterpret_cast<DravikObject*>(behaviour->GetInstance());
    }
    GraphicScript* AddRawImage(GameObject& go, ColorScript color)
    {
        auto* renderer = New<UI::CanvasRenderer>();
        go.AddComponentInternal(renderer);
        objects.push_back(renderer);
        auto* graphic = reinterpret_cast<GraphicScript*>(AddBehaviour(go, "RawImage"));
        if (graphic != nullptr)
            graphic->m_Color = color;
        return graphic;
    }
};

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int WriteScene(const std::string& bundle)
{
    Scene scene;
    SerializedFileWriter writer(true);

    GameObject* cameraObject = New<GameObject>();
    cameraObject->SetName("Camera");
    Transform* cameraTransform = New<Transform>();
    cameraObject->AddComponentInternal(cameraTransform);
    Camera* camera = New<Camera>();
    cameraObject->AddComponentInternal(camera);
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    scene.objects.insert(scene.objects.end(), {cameraObject, cameraTransform, camera});

    GameObject* canvasObject = scene.Add("Canvas", nullptr, 0, 0, 100, 100);
    auto* canvas = New<UI::Canvas>();
    canvasObject->AddComponentInternal(canvas);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    scene.objects.push_back(canvas);

    GameObject* outlined = scene.Add("Outlined", canvasObject, kOutlinedX, kOutlinedY, kW, kH);
    GraphicScript* white = scene.AddRawImage(*outlined, {1.0f, 1.0f, 1.0f, 1.0f});
    auto* outline = reinterpret_cast<ShadowScript*>(scene.AddBehaviour(*outlined, "Outline"));

    GameObject* masked = scene.Add("Masked", canvasObject, kMaskedX, kMaskedY, kW, kH);
    GraphicScript* orange = scene.AddRawImage(*masked, {1.0f, 0.5f, 0.0f, 1.0f});
    auto* mask = reinterpret_cast<MaskScript*>(scene.AddBehaviour(*masked, "Mask"));
    if (white == nullptr || outline == nullptr || orange == nullptr || mask == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    outline->m_EffectDistance = {10.0f, -10.0f};
    outline->m_EffectColor = {0.0f, 0.0f, 0.0f, 1.0f};
    mask->m_ShowMaskGraphic = false;

    for (Object* object : scene.objects)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
            go->Activate();
    int64_t pathID = 1;
    for (Object* object : scene.scripts)
        writer.AddObject(*object, pathID++);
    for (Object* object : scene.objects)
        writer.AddObject(*object, pathID++);
    return writer.WriteToFile(core::string((bundle + "/Data/level0").c_str())) ? 0 : 1;
}

class WritingController : public VorlaAppController
{
public:
    explicit WritingController(std::string bundle) : m_Bundle(std::move(bundle)) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        exit(WriteScene(m_Bundle));
    }

private:
    std::string m_Bundle;
};

void BootAndWriteScene(const std::string& bundle)
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new WritingController(bundle), 2) == 0 ? 3 : 4);
}

std::string CopyOfBuiltBundle()
{
    const std::string bundle = MakeTestFolder("ui-effect-bundle");
    const std::string command = "cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'";
    EXPECT_EQ(0, std::system(command.c_str()));
    return bundle;
}
} // namespace

TEST(PlayerUIEffectSceneDeathTest, AStoredOutlineFramesItsImageAndAStoredHiddenMaskGraphicDrawsNothing)
{
    const std::string bundle = CopyOfBuiltBundle();
    EXPECT_EXIT(BootAndWriteScene(bundle), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("ui-effect-frames");
    int status = -1;
    const std::string run = RunCommand("HOME='" + MakeTestFolder("ui-effect-home") + "' '" + shellprocesstest::BuiltBundle() +
                                           "/vorla-player' --bundle '" + bundle + "' --headless --frames 3 --screenshot '" + frames +
                                           "' --screenshot-every 3 2>&1",
                                       &status);
    ASSERT_EQ(status, 0) << run;
    EXPECT_EQ(run.find("Exception"), std::string::npos) << run;
    const std::string compare = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                           "/Tests/Classes/ui_effect_scene_reference.py' '" + frames + "/frame-00003.png' 2>&1",
                                           &status);
    EXPECT_EQ(status, 0) << compare << run;
}
