// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: a camera, an overlay canvas scaled
// with the screen (reference 375 x 812) with a graphic raycaster, an event
// system with the standalone input module, and a scroll view (unrestricted,
// no inertia) whose content is a vertical group of 20 rows sized by a content
// size fitter. A finger pressed on a row moves 10 points, which starts the
// drag, then 90 more, and lifts: the content follows by 90 canvas units,
// which the captures show as the rows 270 pixels higher than PIL draws them
// before the drag.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Layout/CanvasScaler.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/SizeFitters.h"
#include "Scripts/UI/ScrollRect.h"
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
// Points, y from the top: pressed on row 14, moved past the drag threshold, then 90 more up.
constexpr const char* kTouches = "5 0 began 187 600\n"
                                 "6 0 moved 187 590\n"
                                 "7 0 moved 187 500\n"
                                 "8 0 ended 187 500\n";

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

    GameObject* Add(const char* name, GameObject* parent, float w, float h)
    {
        GameObject* go = New<GameObject>();
        go->SetName(name);
        auto* rect = New<UI::RectTransform>();
        go->AddComponentInternal(rect);
        if (parent != nullptr)
            rect->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
        rect->SetAnchoredPosition(Vector2f(0, 0));
        rect->SetSizeDelta(Vector2f(w, h));
        objects.push_back(go);
        objects.push_back(rect);
        return go;
    }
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

    GameObject* canvasObject = scene.Add("ScrollCanvas", nullptr, 100, 100);
    auto* canvas = New<UI::Canvas>();
    canvasObject->AddComponentInternal(canvas);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    scene.objects.push_back(canvas);
    auto* scaler = reinterpret_cast<CanvasScalerScript*>(scene.AddScript(*canvasObject, "CanvasScaler"));
    DravikObject* raycaster = scene.AddScript(*canvasObject, "GraphicRaycaster");

    // References load only to objects earlier in the file: the content's
    // rect transform comes before the scroll rect that names it.
    GameObject* scrollObject = scene.Add("Scroll", canvasObject, 375, 812);
    GameObject* contentObject = scene.Add("Content", scrollObject, 301, 10);
    bool rowsMade = true;
    for (int i = 0; i < 20; ++i)
    {
        GameObject* row = scene.Add(("Row" + std::to_string(i)).c_str(), contentObject, 10, 10);
        rowsMade = scene.AddImage(*row, i % 2 == 0 ? ColorScript{1, 0, 0, 1} : ColorScript{0, 0, 1, 1}) != nullptr && rowsMade;
        if (auto* element = reinterpret_cast<LayoutElementScript*>(scene.AddScript(*row, "LayoutElement")))
            element->m_PreferredHeight = 40;
        else
            rowsMade = false;
    }
    auto* group = reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(scene.AddScript(*contentObject, "VerticalLayoutGroup"));
    auto* fitter = reinterpret_cast<ContentSizeFitterScript*>(scene.AddScript(*contentObject, "ContentSizeFitter"));
    auto* scroll = reinterpret_cast<ScrollRectScript*>(scene.AddScript(*scrollObject, "ScrollRect"));

    if (system == nullptr || module == nullptr || raycaster == nullptr || scaler == nullptr || !rowsMade || group == nullptr ||
        fitter == nullptr || scroll == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    scaler->m_UiScaleMode = 1;
    scaler->m_ReferenceResolution = {375, 812};
    group->m_ChildForceExpandHeight = false;
    fitter->m_VerticalFit = 2;
    scroll->m_Content = reinterpret_cast<RectTransformScript*>(Scripting::ScriptingWrapperFor(contentObject->QueryComponent<Transform>()));
    scroll->m_MovementType = kScrollRectUnrestricted;
    scroll->m_Inertia = false;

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

GameObject* Named(const char* name)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects);
    for (Object* object : gameObjects)
        if (std::string(static_cast<GameObject*>(object)->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// Reports the canvas scale after the first frame and the content's anchored y before the press and after the release.
class WatchingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        GameObject* canvasObject = Named("ScrollCanvas");
        GameObject* content = Named("Content");
        if (ticks == 1)
        {
            UI::Canvas* canvas = canvasObject != nullptr ? canvasObject->QueryComponent<UI::Canvas>() : nullptr;
            std::fprintf(stderr, "after frame 1: scale=%g\n", canvas != nullptr ? canvas->GetScaleFactor() : -1.0f);
        }
        if ((ticks == 4 || ticks == 12) && content != nullptr)
        {
            auto* rect = static_cast<UI::RectTransform*>(content->QueryComponent<Transform>());
            std::fprintf(stderr, "after frame %d: content y=%g height=%g\n", ticks, rect->GetAnchoredPosition().y, rect->GetRect().height);
        }
    }
    int ticks = 0;
};

void PumpEventsForNextFrame(uint64_t framesFired)
{
    uikit::PumpEvents(framesFired + 1);
}

void DragInThePlayer(const std::string& bundle)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string touches = touchesfiletest::WriteTouchesFile("ui-scroll-drag-watch", kTouches);
    std::string error;
    if (!touchesfiletest::OpenHeadlessOnTouchesFile(touches, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    uikit::RunLoop::Main().SetInputSource(&PumpEventsForNextFrame);
    shellprocesstest::PrepareProcess(bundle);
    const int status = shellprocesstest::RunApplication(*new WatchingController(), 12);
    uikit::CloseEventSource();
    unlink(touches.c_str());
    std::exit(status);
}
} // namespace

TEST(PlayerUIScrollViewDeathTest, ADragMovesTheFittedRowsOfAnUnrestrictedScrollViewWithTheFinger)
{
    const std::string bundle = MakeTestFolder("ui-scroll-bundle");
    ASSERT_EQ(0, std::system(("cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'").c_str()));
    EXPECT_EXIT(BootAndWriteScene(bundle), ::testing::ExitedWithCode(0), "");

    EXPECT_EXIT(DragInThePlayer(bundle), ::testing::ExitedWithCode(0),
                "after frame 1: scale=3\n(.|\n)*after frame 4: content y=0 height=800\n(.|\n)*after frame 12: content y=90 height=800\n");

    const std::string touches = touchesfiletest::WriteTouchesFile("ui-scroll-drag", kTouches);
    const std::string frames = MakeTestFolder("ui-scroll-frames");
    int status = -1;
    const std::string run = RunCommand("HOME='" + MakeTestFolder("ui-scroll-home") + "' '" + shellprocesstest::BuiltBundle() +
                                           "/vorla-player' --headless --bundle '" + bundle + "' --touches '" + touches +
                                           "' --frames 12 --screenshot '" + frames + "' --screenshot-every 4 2>&1",
                                       &status);
    unlink(touches.c_str());
    ASSERT_EQ(status, 0) << run;
    EXPECT_EQ(run.find("Exception"), std::string::npos) << run;
    struct Capture
    {
        const char* file;
        const char* shift;
    };
    const Capture captures[] = {
        {"frame-00004.png", "0"},    // before the press
        {"frame-00008.png", "90"},   // the finger has moved 90 points past the drag's start
        {"frame-00012.png", "90"},   // released without inertia: it stays
    };
    for (const Capture& capture : captures)
    {
        const std::string compare = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                                   "/Tests/Classes/ui_scroll_reference.py' '" + frames + "/" + capture.file + "' " +
                                                   capture.shift + " 2>&1",
                                               &status);
        EXPECT_EQ(status, 0) << capture.file << "\n" << compare << run;
    }
    std::system(("rm -rf '" + bundle + "' '" + frames + "'").c_str());
}
