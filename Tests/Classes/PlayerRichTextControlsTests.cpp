// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: a camera, a green world rich text
// on a text container ten units in front of it, and an overlay canvas with
// an event system, a graphic raycaster, and the package's default input
// field (content type Decimal) and default dropdown, both made by the
// default-controls creators in the writing run and stored as they were
// made, each at three times its size. `vorla-player --headless` runs it with
// scripted taps and keyboard records; the captures are read with numpy and
// PIL: the world text's glyph ink boxes against PIL's layout of the same
// font projected through the camera, and the field's and the caption's
// texts against PIL's drawings of the candidates; a red marker that the
// field's stored end-of-edit listener deactivates. A second stored listener
// hands the ended text to the meter plug-in's scan-report receiver, which
// logs every report it gets, so the player's own output counts the field's
// end-of-edit events. The same folder run in this process counts them too.
#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/RichText/Controls/DefaultControls.h"
#include "Scripts/RichText/Controls/Dropdown.h"
#include "Scripts/RichText/Controls/InputField.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/TextContainer.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace playerscene;
using namespace VorlaEngineScripts;

namespace
{
// The world text: its object's position (the camera looks down +z from the
// origin), its container's size around a centred pivot, and its size in
// points (a tenth of a unit each).
constexpr float kWorldX = 0.0f, kWorldY = -3.0f, kWorldZ = 10.0f;
constexpr float kContainerW = 5.0f, kContainerH = 1.5f;
constexpr float kWorldSize = 8.0f;
constexpr const char* kWorldText = "Air 25.3";

// The controls: canvas units (pixels) from the screen's centre, y up; each
// root scaled three times.
constexpr float kControlScale = 3.0f;
constexpr float kFieldY = 600.0f, kDropdownY = 200.0f;
constexpr float kMarkerY = 900.0f, kMarkerW = 300.0f, kMarkerH = 120.0f;

GameObject* NativeOf(GameObjectScript* go)
{
    return go != nullptr ? dynamic_pptr_cast<GameObject>(reinterpret_cast<ObjectScript*>(go)->m_CachedPtr) : nullptr;
}

// A tree the runtime made, each game object before its components and its
// children, with the scripts of its behaviours. Objects that are never saved
// (the field's caret) are destroyed first, so no parent lists them.
void AddBuilt(Scene& scene, GameObject& go, std::set<Object*>& scripts)
{
    if (go.TestHideFlag(Object::kDontSaveInBuild))
    {
        DestroyObjectHighLevel(&go);
        return;
    }
    scene.built.push_back(&go);
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Vorla::Component& component = go.GetComponentAtIndex(i);
        scene.built.push_back(&component);
        if (auto* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component))
            if (MonoScript* script = behaviour->GetScript(); script != nullptr && scripts.insert(script).second)
                scene.scripts.push_back(script);
    }
    Transform& transform = *go.QueryComponent<Transform>();
    std::vector<GameObject*> children;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        children.push_back(&transform.GetChild(i).GetGameObject());
    for (GameObject* child : children)
        AddBuilt(scene, *child, scripts);
}

// A stored listener on a one-string event: the target's method of that name
// called with the event's own string.
bool StoreEventTextCall(VorlaEventScript* event, DravikObject* target, const char* method)
{
    auto* call = reinterpret_cast<PersistentCallScript*>(dravik_object_new(ScriptClassOf<PersistentCallScript>()));
    DravikObject* exception = nullptr;
    dravik_runtime_object_init(&call->header, &exception);
    if (exception != nullptr || event == nullptr || target == nullptr)
        return false;
    call->m_Target = reinterpret_cast<ObjectScript*>(target);
    call->m_MethodName = dravik_string_new(method);
    call->m_Mode = 0;   // the event's own argument
    dravik_list_add(event->base.m_PersistentCalls->m_Calls, call);
    return true;
}

// Under the canvas at (0, y), scaled.
void Place(GameObjectScript* root, GameObject& canvas, float y)
{
    auto* rect = static_cast<UI::RectTransform*>(NativeOf(root)->QueryComponent<Transform>());
    rect->SetParent(canvas.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    rect->SetAnchoredPosition(Vector2f(0.0f, y));
    rect->SetLocalScale(Vector3f(kControlScale, kControlScale, 1.0f));
}

int MakeScene(Scene& scene)
{
    scene.AddCamera();
    const bool events = scene.AddEventSystem();

    GameObject* world = scene.Add("World Text", nullptr, 0, 0, kContainerW, kContainerH);
    world->QueryComponent<Transform>()->SetLocalPosition(Vector3f(kWorldX, kWorldY, kWorldZ));
    // The filter and renderer the world text draws through, and the canvas
    // renderer its graphic base asks for, stored with it.
    for (Vorla::Component* component : {static_cast<Vorla::Component*>(New<MeshFilter>()), static_cast<Vorla::Component*>(New<MeshRenderer>()),
                                        static_cast<Vorla::Component*>(New<UI::CanvasRenderer>())})
    {
        world->AddComponentInternal(component);
        scene.objects.push_back(component);
    }
    auto* container = reinterpret_cast<Scrivo::TextContainerScript*>(scene.AddScript(*world, Scrivo::TextContainerClass()));
    auto* text = reinterpret_cast<Scrivo::TextScript*>(scene.AddScript(*world, Scrivo::ScrivaneClass()));

    GameObject* canvas = scene.AddCanvas();
    DravikObject* raycaster = scene.AddScript(*canvas, "GraphicRaycaster");
    // The field's stored end-of-edit listener deactivates this red box.
    GameObject* marker = scene.Add("Marker", canvas, 0, kMarkerY, kMarkerW, kMarkerH);
    UIScripts::GraphicScript* markerImage = scene.AddGraphic(*marker, "Image", {1, 0, 0, 1});

    Scrivo::DefaultControlsResourcesScript none{};
    GameObjectScript* fieldRoot = Scrivo::DefaultControlsCreateInputField(none);
    GameObjectScript* dropdownRoot = Scrivo::DefaultControlsCreateDropdown(none);
    auto* field = fieldRoot != nullptr ? GetComponent<Scrivo::InputFieldScript>(fieldRoot) : nullptr;
    if (!events || container == nullptr || text == nullptr || raycaster == nullptr || markerImage == nullptr || field == nullptr ||
        dropdownRoot == nullptr || NativeOf(fieldRoot) == nullptr || NativeOf(dropdownRoot) == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }

    container->m_rect = {0, 0, kContainerW, kContainerH};
    container->m_pivot = {0.5f, 0.5f};
    container->m_anchorPosition = Scrivo::kAnchorMiddle;
    text->m_text = dravik_string_new(kWorldText);
    text->m_fontSize = text->m_fontSizeBase = kWorldSize;
    text->m_textAlignment = 257;   // top left
    text->m_enableWordWrapping = false;
    text->m_enableKerning = false;
    text->m_fontColor = {0, 1, 0, 1};
    text->m_fontColor32 = {0, 255, 0, 255};

    Scrivo::InputFieldSetContentType(field, Scrivo::kInputContentDecimal);
    // A report without a '|' is only logged.
    DravikObject* plugin = scene.AddScript(*scene.AddPlain("Meter Link"),
                                           dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "BleMeterPlugin"));
    if (!StoreDeactivatingCall(field->m_OnEndEdit, *marker) || !StoreEventTextCall(field->m_OnEndEdit, plugin, "BleScanResult"))
    {
        std::fprintf(stderr, "the end-of-edit listener was not stored\n");
        return 1;
    }
    Place(fieldRoot, *canvas, kFieldY);
    Place(dropdownRoot, *canvas, kDropdownY);
    std::set<Object*> scripts;
    AddBuilt(scene, *NativeOf(fieldRoot), scripts);
    AddBuilt(scene, *NativeOf(dropdownRoot), scripts);
    return 0;
}

// The world text as the reference lays it out: text, points, the container's
// top-left corner in world units, the unit per point and the camera's
// vertical field of view.
std::string WorldArguments()
{
    char arguments[256];
    std::snprintf(arguments, sizeof(arguments), "world '%s' %g %g %g %g 0.1 60", kWorldText, kWorldSize, kWorldX - kContainerW / 2,
                  kWorldY + kContainerH / 2, kWorldZ);
    return arguments;
}

// A text's box on the canvas, from its box in a scaled root's own units
// (left, bottom, right, top around the root's centre), its pixel size and
// the candidate texts, the expected one first.
std::string TextArguments(float rootY, float left, float bottom, float right, float top, const char* candidates)
{
    char arguments[256];
    std::snprintf(arguments, sizeof(arguments), "text %g %g %g %g %g %s", left * kControlScale, rootY + bottom * kControlScale,
                  right * kControlScale, rootY + top * kControlScale, 14.0f * kControlScale, candidates);
    return arguments;
}

// The label: offsets (10, 6) and (-25, -7) inside the 160 x 30 root.
std::string CaptionArguments(const char* candidates)
{
    return TextArguments(kDropdownY, -70, -9, 55, 8, candidates);
}

// The field's text area: offsets (10, 6) and (-10, -7); the candidates are
// what the keyboard typed and what a wrong validation would keep.
std::string FieldArguments()
{
    return TextArguments(kFieldY, -70, -9, 70, 8, "'48.51' '4a8.5.1' '48.5.1' '4851'");
}

// The open list hangs from 2 above the root's bottom edge (-15); its
// items, 20 high, start 4 below its top; the viewport, 18 narrower than the
// root, keeps its left edge; an item's label has offsets (20, 1) and
// (-10, -2).
constexpr float kListTop = -15.0f + 2.0f;
float ItemCentre(int index)
{
    return kListTop - 4.0f - 20.0f * float(index) - 10.0f;
}
std::string ItemLabelArguments(int index, const char* candidates)
{
    return TextArguments(kDropdownY, -80 + 20, ItemCentre(index) - 10 + 1, 62 - 10, ItemCentre(index) + 10 - 2, candidates);
}

void ExpectCapture(const std::string& png, const std::string& arguments, const std::string& run)
{
    int status = -1;
    const std::string compare = RunReference("richtext_controls_reference.py", png, arguments, &status);
    EXPECT_EQ(status, 0) << png << " " << arguments << "\n" << compare << run;
}

// Points, y from the top: a canvas point (x, y) is ((562.5 + x) / 3, (1218 - y) / 3).
std::string Tap(int frame, float canvasY)
{
    const int y = static_cast<int>((1218.0f - canvasY) / 3.0f + 0.5f);
    return std::to_string(frame) + " 0 began 187 " + std::to_string(y) + "\n" + std::to_string(frame + 1) + " 0 ended 187 " + std::to_string(y) +
           "\n";
}
} // namespace

TEST(PlayerRichTextControlsDeathTest, TheWorldTextMatchesPILThroughTheCameraTheFieldKeepsTheTypedDecimalAndTheDropdownShowsTheChosenItem)
{
    const std::string bundle = CopyOfBuiltBundle("richtext-controls");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("richtext-controls-frames");
    // The field tapped in frames 3-4, the keyboard's text in frame 6 and done
    // in frame 8; the dropdown tapped open in frames 12-13, its third item
    // (shown in full once the list's fade ends) in frames 24-25.
    const PlayerRun run = RunPlayer("richtext-controls", bundle, frames, 28, 4,
                                    Tap(3, kFieldY) + "6 text 4a8.5.1\n8 done\n" + Tap(12, kDropdownY) +
                                        Tap(24, kDropdownY + ItemCentre(2) * kControlScale));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // One end of the edit, with the validated text, in the player's own log.
    std::vector<std::string> ends;
    const std::string_view logged = meterprotocol::kScanResultLog;
    for (size_t at = run.output.find(logged); at != std::string::npos; at = run.output.find(logged, at + 1))
    {
        const size_t from = at + logged.size();
        ends.push_back(run.output.substr(from, run.output.find('\n', from) - from));
    }
    EXPECT_EQ(ends, std::vector<std::string>{"48.51"}) << run.output;

    ExpectCapture(Capture(frames, 4), WorldArguments(), run.output);
    EXPECT_EQ(ColoursAt(Capture(frames, 4), {{0, kMarkerY}}), "red");
    ExpectCapture(Capture(frames, 4), CaptionArguments("'Option A' 'Option B' 'Option C'"), run.output);
    // The edit ended: the validated number shown and the stored listener's marker gone.
    ExpectCapture(Capture(frames, 12), FieldArguments(), run.output);
    EXPECT_NE(ColoursAt(Capture(frames, 12), {{0, kMarkerY}}), "red");
    // Open: the third item where it is tapped next, the caption unchanged.
    ExpectCapture(Capture(frames, 24), ItemLabelArguments(2, "'Option C' 'Option A' 'Option B'"), run.output);
    ExpectCapture(Capture(frames, 24), CaptionArguments("'Option A' 'Option B' 'Option C'"), run.output);
    // The next capture after the choice.
    ExpectCapture(Capture(frames, 28), CaptionArguments("'Option C' 'Option A' 'Option B'"), run.output);
}

// ---- the player in this process, to count the field's end-of-edit events ----
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
std::vector<std::string> s_Ends;

void HeardEnd(DravikString* text)
{
    s_Ends.push_back(text != nullptr ? dravik_string_to_utf8(text) : "null");
}

const DravikMethodDefinition kEndMethods[] = {
    {"End", "System.Void", "System.String", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&HeardEnd>},
};
const DravikClassDefinition kEndClasses[] = {
    {"PlayerRichTextControlsTests", "EndListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kEndMethods},
};

Scrivo::InputFieldScript* FindField()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), behaviours);
    for (Object* object : behaviours)
    {
        auto* instance = reinterpret_cast<DravikObject*>(static_cast<MonoBehaviour*>(object)->GetInstance());
        if (instance != nullptr && dravik_object_isinst(instance, Scrivo::InputFieldClass()) != nullptr)
            return reinterpret_cast<Scrivo::InputFieldScript*>(instance);
    }
    return nullptr;
}

// Listens to the loaded field's end of edit from its first frame; after the
// last frame writes what it heard and the field's text into "heard.txt".
class EndController : public CountingController
{
public:
    EndController(std::string folder, uint64_t frames) : m_Folder(std::move(folder)), m_Frames(frames) {}

private:
    void AfterFrame(uint64_t frame) override
    {
        Scrivo::InputFieldScript* field = FindField();
        if (field == nullptr)
            return;
        if (!m_Listening)
        {
            static const bool added = dravik_image_add_classes(dravik_image_register("PlayerRichTextControlsTests.dll"), kEndClasses);
            (void)added;
            DravikClass* listener =
                dravik_class_from_name(dravik_image_loaded("PlayerRichTextControlsTests.dll"), "PlayerRichTextControlsTests", "EndListener");
            DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                       std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
            AddVorlaEventListener(field->m_OnEndEdit, dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(listener, "End", 1)));
            m_Listening = true;
        }
        if (frame == m_Frames)
        {
            std::string ends;
            for (const std::string& e : s_Ends)
                ends += (ends.empty() ? "" : ",") + e;
            std::ofstream(m_Folder + "/heard.txt") << "ends=[" << ends << "] text=" << dravik_string_to_utf8(field->m_Text) << "\n";
        }
    }

    std::string m_Folder;
    uint64_t m_Frames;
    bool m_Listening = false;
};
} // namespace

TEST(PlayerRichTextControlsDeathTest, ATapTypedTextAndDoneLeaveTheValidatedDecimalWithOneEndOfEdit)
{
    const std::string bundle = CopyOfBuiltBundle("richtext-controls-field");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("richtext-controls-field-heard");
    // The field tapped in frames 4-5, the keyboard's text in frame 8, done in frame 10.
    HereOptions options;
    options.touchLines = Tap(4, kFieldY) + "8 text 4a8.5.1\n10 done\n";
    constexpr int kFrames = 16;
    EXPECT_EXIT(std::exit(RunPlayerHere("richtext-controls-field", bundle, *new EndController(frames, kFrames), kFrames, options)),
                ::testing::ExitedWithCode(0), "");
    std::ifstream in(frames + "/heard.txt");
    const std::string heard((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(heard, "ends=[48.51] text=48.51\n") << "one end of the edit, with the validated text";
}
