// The whole player on a copy of the built folder whose first scene the Tools
// writer made just before it loads: a root canvas with a canvas scaler
// (scale with screen size, reference 375 x 812) on the 1125 x 2436 screen,
// a vertical group that a content size fitter sizes to its three rows, a
// one-column grid whose stored constraint count is 0, a scrollbar of five
// steps whose handle shows its stored value snapped, and a whole-number
// slider whose stored 6.5 shows as 6.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/UI/Layout/CanvasScaler.h"
#include "Scripts/UI/Layout/GridLayoutGroup.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/SizeFitters.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Slider.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// The cast is unchecked: it holds only for objects created with a RectTransform, as Node does for
// each object it makes.
UI::RectTransform& RectOf(GameObject& go)
{
    return *static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
}

// The scene's objects, in the order they are written.
struct SceneBuilder
{
    // Pointers only; the objects belong to the running scene and are destroyed through the canvas
    // once the file is written.
    std::vector<Object*> objects;
    // A set, because several behaviours can share a script: the three rows each have a
    // LayoutElement, and its script must be written once.
    std::set<MonoScript*> scripts;
    // Collects one entry for each failed Add; empty means that every part was made.
    std::string error;

    GameObject& Node(const char* name, GameObject* parent, Vector2f size)
    {
        GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
        UI::RectTransform& rect = RectOf(go);
        if (parent != nullptr)
            rect.SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
        // Anchors and pivot all sit at the top left corner, so an anchored position reads as an
        // offset from the parent's top left with y up: (0, -400) lies 400 below its top edge.
        rect.SetAnchorMin(Vector2f(0, 1));
        rect.SetAnchorMax(Vector2f(0, 1));
        rect.SetPivot(Vector2f(0, 1));
        rect.SetAnchoredPosition(Vector2f(0, 0));
        rect.SetSizeDelta(size);
        objects.push_back(&go);
        objects.push_back(&rect);
        return go;
    }
    template<class Script>
    Script* Add(GameObject& go, const char* className)
    {
        core::string message;
        DravikClass* klass = UIScripts::UIClass(className);
        // A missing class or a refused component adds to the error and returns null, so callers
        // guard the result with an if and carry on; one run then names all the parts that failed.
        // The script instance returned on success is where callers set the fields to be stored.
        auto* behaviour = klass != nullptr ? static_cast<MonoBehaviour*>(AddScriptComponent(go, klass, &message)) : nullptr;
        if (behaviour == nullptr)
        {
            error += std::string(" no ") + className + (klass == nullptr ? " class" : "") + (GetScriptingManagerPtr() == nullptr ? " manager" : "") + " " + message.c_str();
            return nullptr;
        }
        objects.push_back(behaviour);
        scripts.insert(behaviour->GetScript());
        return reinterpret_cast<Script*>(behaviour->GetInstance());
    }
    bool Write(const std::string& path)
    {
        SerializedFileWriter writer(false);
        // Scripts first: a behaviour's script must be loaded before the behaviour.
        int64_t id = 1;
        // The ids run on from the scripts to the objects. With one script for each of the seven
        // classes added, scripts take 1 to 7 and the canvas object gets 8.
        for (MonoScript* script : scripts)
            writer.AddObject(*script, id++);
        for (Object* object : objects)
            writer.AddObject(*object, id++);
        return writer.WriteToFile(core::string(path.c_str()));
    }
};

void SetPaddingTopBottom(VorlaEngineScripts::RectOffsetScript* padding, int32_t top, int32_t bottom)
{
    // The padding is changed through the class's own setters, found by name and argument count.
    // Each argument array holds the address of the integer, as invoking a method with a value
    // argument requires. Left and right keep their defaults.
    DravikClass* klass = VorlaEngineScripts::ScriptClassOf<VorlaEngineScripts::RectOffsetScript>();
    void* topArgument[] = {&top};
    void* bottomArgument[] = {&bottom};
    dravik_runtime_invoke(dravik_class_get_method_from_name(klass, "set_top", 1), padding, topArgument, nullptr);
    dravik_runtime_invoke(dravik_class_get_method_from_name(klass, "set_bottom", 1), padding, bottomArgument, nullptr);
}

// Builds the scene with the running player's script classes, writes it over
// the first scene and takes the objects away again.
std::string WriteLayoutScene(const std::string& path)
{
    using namespace UIScripts;
    SceneBuilder scene;
    GameObject& canvasObject = scene.Node("ScaledCanvas", nullptr, Vector2f(100, 100));
    auto* canvas = static_cast<UI::Canvas*>(AddComponentUnchecked(canvasObject, TypeOf<UI::Canvas>()));
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    // The canvas is added directly and not through Add, so it has to be listed by hand or it would
    // be left out of the file.
    scene.objects.push_back(canvas);
    if (auto* scaler = scene.Add<CanvasScalerScript>(canvasObject, "CanvasScaler"))
    {
        // Mode 1 scales with the screen size. Width gives 1125 / 375 = 3 and height 2436 / 812 =
        // 3, so the scale is 3 whichever side is matched.
        scaler->m_UiScaleMode = 1;
        scaler->m_ReferenceResolution = {375, 812};
    }

    GameObject& column = scene.Node("Column", &canvasObject, Vector2f(200, 10));
    if (auto* group = scene.Add<HorizontalOrVerticalLayoutGroupScript>(column, "VerticalLayoutGroup"))
    {
        SetPaddingTopBottom(group->base.m_Padding, 5, 5);
        group->m_Spacing = 10;
        group->m_ChildForceExpandHeight = false;
    }
    // Fit 2 takes the preferred height, replacing the stored 10: padding 5 + 5, rows 40 + 50 + 60
    // and two gaps of 10 make 180.
    if (auto* fitter = scene.Add<ContentSizeFitterScript>(column, "ContentSizeFitter"))
        fitter->m_VerticalFit = 2;
    const float heights[] = {40, 50, 60};
    for (int i = 0; i < 3; ++i)
    {
        GameObject& row = scene.Node(("Row" + std::to_string(i)).c_str(), &column, Vector2f(10, 10));
        // The rows are stored as 10 x 10, so heights of 40, 50 and 60 in the report can only come
        // from the layout.
        if (auto* element = scene.Add<LayoutElementScript>(row, "LayoutElement"))
            element->m_PreferredHeight = heights[i];
    }

    GameObject& gridObject = scene.Node("Grid", &canvasObject, Vector2f(300, 300));
    RectOf(gridObject).SetAnchoredPosition(Vector2f(0, -400));
    if (auto* grid = scene.Add<GridLayoutGroupScript>(gridObject, "GridLayoutGroup"))
    {
        // Constraint 1 fixes the number of columns, and a count of 0 has to act as one column. The
        // cells then stack at 0, 100 and 200; without the constraint, three cells of 100 would fit
        // side by side in the width of 300.
        grid->m_Constraint = 1;
        grid->m_ConstraintCount = 0;
    }
    for (int i = 0; i < 3; ++i)
        scene.Node(("Cell" + std::to_string(i)).c_str(), &gridObject, Vector2f(10, 10));

    // A scrollbar of 5 steps storing 0.3: its handle shows the snapped 0.25.
    GameObject& barObject = scene.Node("Bar", &canvasObject, Vector2f(100, 20));
    RectOf(barObject).SetAnchoredPosition(Vector2f(0, -800));
    GameObject& handle = scene.Node("Handle", &barObject, Vector2f(0, 0));
    if (auto* bar = scene.Add<ScrollbarScript>(barObject, "Scrollbar"))
    {
        // The field holds a script reference, so the native transform is passed as its scripting
        // wrapper.
        bar->m_HandleRect = reinterpret_cast<VorlaEngineScripts::RectTransformScript*>(Scripting::ScriptingWrapperFor(&RectOf(handle)));
        bar->m_Value = 0.3f;
        // Five steps leave four intervals: 0.3 * 4 = 1.2 rounds to 1, which gives 0.25. The handle
        // covers 0.2 of the bar, so it starts at 0.25 * (1 - 0.2) = 0.2 and ends at 0.4.
        bar->m_NumberOfSteps = 5;
    }

    // A whole-number slider over 0..10 storing 6.5: enabling it rounds to 6.
    GameObject& sliderObject = scene.Node("Slider", &canvasObject, Vector2f(100, 20));
    RectOf(sliderObject).SetAnchoredPosition(Vector2f(0, -900));
    GameObject& fill = scene.Node("Fill", &sliderObject, Vector2f(0, 0));
    GameObject& knob = scene.Node("Knob", &sliderObject, Vector2f(20, 0));
    if (auto* slider = scene.Add<SliderScript>(sliderObject, "Slider"))
    {
        slider->m_FillRect = reinterpret_cast<VorlaEngineScripts::RectTransformScript*>(Scripting::ScriptingWrapperFor(&RectOf(fill)));
        slider->m_HandleRect = reinterpret_cast<VorlaEngineScripts::RectTransformScript*>(Scripting::ScriptingWrapperFor(&RectOf(knob)));
        slider->m_MaxValue = 10.0f;
        slider->m_WholeNumbers = true;
        // Set on the field itself, so 6.5 is stored unrounded. A half rounds to the even number,
        // 6, and the slider shows 6 / 10 = 0.6; rounding up would show 0.7.
        slider->m_Value = 6.5f;
    }

    if (scene.error.empty() && !scene.Write(path))
        scene.error = " the scene was not written";
    // Destroying the root takes its children along. It must happen before the scene loads, or
    // lookups by name could find these objects instead of the loaded ones.
    DestroyObjectHighLevel(&canvasObject);
    return scene.error;
}

float Left(GameObject& go)
{
    UI::RectTransform& rect = RectOf(go);
    // The rectangle is relative to the pivot, so its x is added to the pivot's position. This is
    // the distance from the parent's left edge only while the anchors are at the left.
    return rect.GetAnchoredPosition().x + rect.GetRect().x;
}

float Top(GameObject& go)
{
    UI::RectTransform& rect = RectOf(go);
    const Rectf r = rect.GetRect();
    // The top edge is y + height in y-up terms, negated to count downwards. Row1 has its pivot at
    // the top: -(-55 - 50 + 50) = 55.
    return 0.0f - (rect.GetAnchoredPosition().y + r.y + r.height) + 0.0f;   // no negative zero in the report
}

std::string Place(const char* name)
{
    GameObject* go = Named(name);
    if (go == nullptr)
        return std::string(name) + "=missing";
    char text[128];
    const Rectf r = RectOf(*go).GetRect();
    std::snprintf(text, sizeof(text), "%s=%g,%g %gx%g", name, Left(*go), Top(*go), r.width, r.height);
    return text;
}

class LayoutSceneController : public VorlaAppController
{
public:
    explicit LayoutSceneController(std::string scenePath) : path(std::move(scenePath)) {}
    // Once the script manager is loaded, just before the first scene loads.
    void preStartVorla() override
    {
        // The callback is a plain function without an object, so the path reaches it through the
        // static, which must be set before the callback fires.
        s_ScenePath = path;
        GlobalCallbacks::Get().playerLoadFirstScenePreAwake.RegisterOnce(&WriteBeforeTheFirstScene);
    }
    static void WriteBeforeTheFirstScene()
    {
        const std::string error = WriteLayoutScene(s_ScenePath);
        // An error is only printed and the run goes on. The test still fails, because the expected
        // report does not appear.
        if (!error.empty())
            std::fprintf(stderr, "scene:%s\n", error.c_str());
    }
    static inline std::string s_ScenePath;
    void repaintDisplayLink() override
    {
        // The frame runs first, so the values read below are those it left behind.
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        GameObject* canvasObject = Named("ScaledCanvas");
        UI::Canvas* canvas = canvasObject != nullptr ? canvasObject->QueryComponent<UI::Canvas>() : nullptr;
        // -1 stands for a canvas that was not found.
        if (ticks == 1)
            std::fprintf(stderr, "after frame 1: scale=%g\n", canvas != nullptr ? canvas->GetScaleFactor() : -1.0f);
        // The layout is read once, in the last of the four frames the test asks for; a shorter run
        // would print no report.
        if (ticks != 4)
            return;
        std::string report = "after frame 4:";
        for (const char* name : {"Column", "Row0", "Row1", "Row2", "Cell0", "Cell1", "Cell2"})
            report += " " + Place(name);
        if (GameObject* handle = Named("Handle"))
        {
            char text[64];
            // The scrollbar places its handle by the anchors, as fractions of the bar, so these
            // are reported and not a position.
            std::snprintf(text, sizeof(text), " Handle=%g..%g", RectOf(*handle).GetAnchorMin().x, RectOf(*handle).GetAnchorMax().x);
            report += text;
        }
        if (GameObject* knob = Named("Knob"); knob != nullptr && Named("Fill") != nullptr)
        {
            char text[64];
            std::snprintf(text, sizeof(text), " Knob=%g Fill=%g", RectOf(*knob).GetAnchorMin().x, RectOf(*Named("Fill")).GetAnchorMax().x);
            report += text;
        }
        std::fprintf(stderr, "%s\n", report.c_str());
    }
    std::string path;
    int ticks = 0;
};
} // namespace

TEST(PlayerUILayoutDeathTest, TheScalerScalesTheCanvasThreefoldAndTheFittedColumnStacksItsRows)
{
    const std::string bundle = MakeTestFolder("layout-bundle");
    ASSERT_EQ(0, std::system(("cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'").c_str()));
    // The exit code alone would not show a wrong layout, so the child's error output is matched as
    // well, with other lines allowed between the two reports. Places and sizes are in canvas
    // units: the column's 200 x 180 covers 600 x 540 pixels at scale 3.
    EXPECT_EXIT(std::exit(RunPlayerHere("", bundle, *new LayoutSceneController(bundle + "/Data/level0"), 4)), ::testing::ExitedWithCode(0),
                "after frame 1: scale=3\n(.|\n)*after frame 4: Column=0,0 200x180 Row0=0,5 200x40 Row1=0,55 200x50 Row2=0,115 200x60 "
                "Cell0=0,0 100x100 Cell1=0,100 100x100 Cell2=0,200 100x100 Handle=0.2..0.4 Knob=0.6 Fill=0.6\n");
}
