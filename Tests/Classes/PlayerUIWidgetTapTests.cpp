// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: a camera, an overlay canvas with a
// graphic raycaster, an event system with the standalone input module, a
// toggle without transitions whose check mark is a child image, a button whose
// stored click listener deactivates a red image. Taps from a touches file
// land beside both, on the toggle and on the button; the captures after each
// are compared with PIL drawings of what should show.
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
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Toggle.h"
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
// Canvas units from the screen's centre, y up; the reference script draws the
// same rectangles.
constexpr float kToggleX = -250, kToggleY = -600, kToggleSize = 300, kCheckSize = 200;
constexpr float kButtonX = 250, kButtonY = -600, kButtonSize = 300;
constexpr float kTargetX = 0, kTargetY = 400, kTargetW = 600, kTargetH = 300;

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

// The button's stored listener: GameObject.SetActive(false) on the target.
bool AddDeactivatingClick(ButtonScript* button, GameObject& target)
{
    auto* call = reinterpret_cast<PersistentCallScript*>(dravik_object_new(ScriptClassOf<PersistentCallScript>()));
    DravikObject* exception = nullptr;
    dravik_runtime_object_init(&call->header, &exception);
    if (exception != nullptr || call->m_Arguments == nullptr || button->m_OnClick == nullptr)
        return false;
    call->m_Target = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(&target));
    call->m_MethodName = dravik_string_new("SetActive");
    call->m_Mode = 6;   // one stored bool
    call->m_Arguments->m_BoolArgument = false;
    dravik_list_add(button->m_OnClick->base.m_PersistentCalls->m_Calls, call);
    return true;
}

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

    GameObject* toggleObject = scene.Add("Toggle", canvasObject, kToggleX, kToggleY, kToggleSize, kToggleSize);
    GraphicScript* background = scene.AddImage(*toggleObject, {0, 0, 1, 1});
    // The check mark is stored before the toggle that refers to it: a stored
    // reference to a behaviour later in the file loads as null.
    GameObject* checkObject = scene.Add("Checkmark", toggleObject, 0, 0, kCheckSize, kCheckSize);
    GraphicScript* check = scene.AddImage(*checkObject, {0, 1, 0, 1});
    auto* toggle = reinterpret_cast<ToggleScript*>(scene.AddScript(*toggleObject, "Toggle"));

    GameObject* buttonObject = scene.Add("Button", canvasObject, kButtonX, kButtonY, kButtonSize, kButtonSize);
    GraphicScript* face = scene.AddImage(*buttonObject, {1, 1, 0, 1});
    auto* button = reinterpret_cast<ButtonScript*>(scene.AddScript(*buttonObject, "Button"));

    GameObject* targetObject = scene.Add("Target", canvasObject, kTargetX, kTargetY, kTargetW, kTargetH);
    GraphicScript* target = scene.AddImage(*targetObject, {1, 0, 0, 1});

    if (system == nullptr || module == nullptr || raycaster == nullptr || background == nullptr || toggle == nullptr || check == nullptr ||
        face == nullptr || button == nullptr || target == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    toggle->base.m_Transition = kTransitionNone;
    toggle->toggleTransition = 0;   // the check mark shows or hides at once
    toggle->graphic = check;
    toggle->m_IsOn = false;
    button->base.m_Transition = kTransitionNone;
    if (!AddDeactivatingClick(button, *targetObject))
    {
        std::fprintf(stderr, "the click listener was not stored\n");
        return 1;
    }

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
    const std::string bundle = MakeTestFolder("ui-tap-bundle");
    const std::string command = "cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'";
    EXPECT_EQ(0, std::system(command.c_str()));
    return bundle;
}
} // namespace

TEST(PlayerUIWidgetTapDeathTest, TapsTurnTheToggleOnAndTheButtonsStoredListenerHidesTheImage)
{
    const std::string bundle = CopyOfBuiltBundle();
    EXPECT_EXIT(BootAndWriteScene(bundle), ::testing::ExitedWithCode(0), "");
    // Points, y from the top: (x, y) is the pixel (3x, 2436 - 3y). Beside both
    // in frames 3-4, on the toggle in 7-8, on the button in 13-14.
    const std::string touches = touchesfiletest::WriteTouchesFile("ui-widget-taps", "3 0 began 187 440\n"
                                                                                    "4 0 ended 187 440\n"
                                                                                    "7 0 began 104 606\n"
                                                                                    "8 0 ended 104 606\n"
                                                                                    "13 0 began 271 606\n"
                                                                                    "14 0 ended 271 606\n");
    const std::string frames = MakeTestFolder("ui-tap-frames");
    int status = -1;
    const std::string run = RunCommand("HOME='" + MakeTestFolder("ui-tap-home") + "' '" + shellprocesstest::BuiltBundle() +
                                           "/vorla-player' --bundle '" + bundle + "' --headless --touches '" + touches +
                                           "' --frames 18 --screenshot '" + frames + "' --screenshot-every 6 2>&1",
                                       &status);
    unlink(touches.c_str());
    ASSERT_EQ(status, 0) << run;
    EXPECT_EQ(run.find("Exception"), std::string::npos) << run;
    struct Capture
    {
        const char* file;
        const char* shows;
    };
    const Capture captures[] = {
        {"frame-00006.png", "target"},         // the tap beside changed nothing
        {"frame-00012.png", "check target"},   // the toggle is on
        {"frame-00018.png", "check"},          // the button hid the image
    };
    for (const Capture& capture : captures)
    {
        const std::string compare = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/ui_tap_reference.py' '" +
                                                   frames + "/" + capture.file + "' " + capture.shows + " 2>&1",
                                               &status);
        EXPECT_EQ(status, 0) << capture.file << "\n" << compare << run;
    }
}
