// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: an overlay canvas with a graphic
// raycaster, an event system with its input module, a dropdown of three
// options whose template lies below it, and a red cover stored after the
// dropdown over the place the list opens. A tap on the dropdown opens the
// list; it sorts above the cover (the blocker just under it), so the capture
// after the fade shows the items where the cover showed before.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/Dropdown.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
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
    // A script component of the UI class; its script object.
    DravikObject* AddScript(GameObject& go, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(UIClass(className));
        scripts.push_back(script);
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        objects.push_back(behaviour);
        return reinterpret_cast<DravikObject*>(behaviour->GetInstance());
    }
    GraphicScript* AddImage(GameObject& go, ColorScript colour)
    {
        auto* renderer = New<UI::CanvasRenderer>();
        go.AddComponentInternal(renderer);
        objects.push_back(renderer);
        auto* image = reinterpret_cast<GraphicScript*>(AddScript(go, "Image"));
        if (image != nullptr)
            image->m_Color = colour;
        return image;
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

    GameObject* events = New<GameObject>();
    events->SetName("EventSystem");
    Transform* eventsTransform = New<Transform>();
    events->AddComponentInternal(eventsTransform);
    scene.objects.insert(scene.objects.end(), {events, eventsTransform});
    DravikObject* system = scene.AddScript(*events, "EventSystem");
    DravikObject* module = scene.AddScript(*events, "StandaloneInputModule");

    GameObject* canvasObject = scene.Add("Canvas", nullptr, 0, 0, 100, 100);
    auto* canvas = New<UI::Canvas>();
    canvasObject->AddComponentInternal(canvas);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    scene.objects.push_back(canvas);
    DravikObject* raycaster = scene.AddScript(*canvasObject, "GraphicRaycaster");

    // Canvas units from the screen's centre, y up. The template (600 x 500,
    // 400 below the dropdown) holds a content and one item of 600 x 100.
    GameObject* dropdownObject = scene.Add("Dropdown", canvasObject, 0, 600, 600, 150);
    GraphicScript* face = scene.AddImage(*dropdownObject, {0, 0, 1, 1});
    GameObject* templateObject = scene.Add("Template", dropdownObject, 0, -400, 600, 500);
    GraphicScript* back = scene.AddImage(*templateObject, {0, 1, 0, 1});
    GameObject* contentObject = scene.Add("Content", templateObject, 0, 0, 600, 100);
    GameObject* itemObject = scene.Add("Item", contentObject, 0, 0, 600, 100);
    GraphicScript* itemFace = scene.AddImage(*itemObject, {1, 1, 0, 1});
    DravikObject* itemToggle = scene.AddScript(*itemObject, "Toggle");
    auto* dropdown = reinterpret_cast<DropdownScript*>(scene.AddScript(*dropdownObject, "Dropdown"));
    GameObject* coverObject = scene.Add("Cover", canvasObject, 0, 200, 800, 400);
    GraphicScript* cover = scene.AddImage(*coverObject, {1, 0, 0, 1});
    if (system == nullptr || module == nullptr || raycaster == nullptr || face == nullptr || back == nullptr || itemFace == nullptr ||
        itemToggle == nullptr || dropdown == nullptr || cover == nullptr || dropdown->m_Options == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    dropdown->base.m_Transition = kTransitionNone;
    reinterpret_cast<SelectableScript*>(itemToggle)->m_Transition = kTransitionNone;
    dropdown->m_Template = reinterpret_cast<RectTransformScript*>(Scripting::ScriptingWrapperFor(templateObject->QueryComponent<Transform>()));
    for (const char* text : {"first", "second", "third"})
        dravik_list_add(dropdown->m_Options->m_Options, NewOptionData(dravik_string_new(text), nullptr));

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
    const std::string bundle = MakeTestFolder("ui-dropdown-bundle");
    const std::string command = "cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'";
    EXPECT_EQ(0, std::system(command.c_str()));
    return bundle;
}

// The pixel of canvas point (x, y) in the 1125 x 2436 capture, and its colour class.
std::string ColoursAt(const std::string& png, std::initializer_list<std::pair<float, float>> points)
{
    std::string arguments;
    for (const auto& [x, y] : points)
        arguments += " " + std::to_string(static_cast<int>(562.5f + x)) + " " + std::to_string(static_cast<int>(1218.0f - y));
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\na = [int(v) for v in sys.argv[2:]]\n"
        "names = {(1,0,0): 'red', (0,1,0): 'green', (1,1,0): 'yellow', (0,0,1): 'blue'}\nout = []\n"
        "for i in range(0, len(a), 2):\n"
        "    p = im.getpixel((a[i], a[i + 1]))\n"
        "    out.append(names.get(tuple(int(c > 200) if c > 200 or c < 40 else 9 for c in p), str(p)))\n"
        "print(' '.join(out))\n";
    int status = -1;
    std::string result = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" '" + png + "'" + arguments + " 2>&1", &status);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return status == 0 ? result : "failed: " + result;
}
} // namespace

TEST(PlayerUIDropdownDeathTest, ATapOpensTheListAboveEverythingElse)
{
    const std::string bundle = CopyOfBuiltBundle();
    EXPECT_EXIT(BootAndWriteScene(bundle), ::testing::ExitedWithCode(0), "");
    // Points, y from the top: the dropdown's centre (0, 600) is (187, 206).
    const std::string touches = touchesfiletest::WriteTouchesFile("ui-dropdown-tap", "7 0 began 187 206\n"
                                                                                     "8 0 ended 187 206\n");
    const std::string frames = MakeTestFolder("ui-dropdown-frames");
    int status = -1;
    const std::string run = RunCommand("HOME='" + MakeTestFolder("ui-dropdown-home") + "' '" + shellprocesstest::BuiltBundle() +
                                           "/vorla-player' --bundle '" + bundle + "' --headless --touches '" + touches +
                                           "' --frames 30 --screenshot '" + frames + "' --screenshot-every 6 2>&1",
                                       &status);
    unlink(touches.c_str());
    ASSERT_EQ(status, 0) << run;
    EXPECT_EQ(run.find("Exception"), std::string::npos) << run;
    // The list (three 100-high items, the 500-high template shrunk to 300 about
    // its centre at y 200) covers y 50..350, x -300..300.
    EXPECT_EQ(ColoursAt(frames + "/frame-00006.png", {{0, 600}, {0, 200}, {-350, 200}, {0, 25}}), "blue red red red") << run;
    EXPECT_EQ(ColoursAt(frames + "/frame-00030.png", {{0, 600}, {0, 300}, {0, 200}, {0, 100}, {-350, 200}, {0, 25}}),
              "blue yellow yellow yellow red red")
        << run;
}
