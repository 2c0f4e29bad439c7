// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: an event system with the standalone
// input module, an overlay canvas with a graphic raycaster and a decimal-number
// input field with a placeholder and a label, and a red image that the
// field's stored end-of-edit listener deactivates. A tap opens the on-screen
// keyboard; its typed text, then done or cancel, comes from the touches file.
// The captures are compared with PIL drawings of the boxes, with the text
// boxes checked for ink.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Text.h"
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
// Canvas units from the screen's centre, y up; the reference script uses the
// same boxes. The placeholder sits in the field's upper half, the label in
// its lower half, so each can be checked on its own.
constexpr float kFieldX = 0, kFieldY = 300, kFieldW = 600, kFieldH = 240;
constexpr float kPlaceholderY = 60, kLabelY = -60, kTextW = 560, kTextH = 100;
constexpr float kMarkerX = 0, kMarkerY = -300, kMarkerW = 300, kMarkerH = 150;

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
    GraphicScript* AddGraphic(GameObject& go, const char* className, ColorScript colour)
    {
        auto* renderer = New<UI::CanvasRenderer>();
        go.AddComponentInternal(renderer);
        objects.push_back(renderer);
        auto* graphic = reinterpret_cast<GraphicScript*>(AddScript(go, className));
        if (graphic != nullptr)
            graphic->m_Color = colour;
        return graphic;
    }
};

// The field's stored end-of-edit listener: GameObject.SetActive(false) on the target.
bool AddDeactivatingEndEdit(InputFieldScript* field, GameObject& target)
{
    auto* call = reinterpret_cast<PersistentCallScript*>(dravik_object_new(ScriptClassOf<PersistentCallScript>()));
    DravikObject* exception = nullptr;
    dravik_runtime_object_init(&call->header, &exception);
    if (exception != nullptr || call->m_Arguments == nullptr || field->m_OnEndEdit == nullptr)
        return false;
    call->m_Target = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(&target));
    call->m_MethodName = dravik_string_new("SetActive");
    call->m_Mode = 6;   // one stored bool
    call->m_Arguments->m_BoolArgument = false;
    dravik_list_add(field->m_OnEndEdit->base.m_PersistentCalls->m_Calls, call);
    return true;
}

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

    TextRenderingPrivate::FontImpl* font = TextRenderingPrivate::GetBuiltinFontImpl();
    GameObject* fieldObject = scene.Add("InputField", canvasObject, kFieldX, kFieldY, kFieldW, kFieldH);
    GraphicScript* background = scene.AddGraphic(*fieldObject, "Image", {1, 1, 1, 1});
    // The texts are stored before the field that refers to them: a stored
    // reference to a behaviour later in the file loads as null.
    GameObject* placeholderObject = scene.Add("Placeholder", fieldObject, 0, kPlaceholderY, kTextW, kTextH);
    auto* placeholder = reinterpret_cast<TextScript*>(scene.AddGraphic(*placeholderObject, "Text", {0, 0, 1, 1}));
    GameObject* labelObject = scene.Add("Text", fieldObject, 0, kLabelY, kTextW, kTextH);
    auto* label = reinterpret_cast<TextScript*>(scene.AddGraphic(*labelObject, "Text", {0, 0, 0, 1}));
    auto* field = reinterpret_cast<InputFieldScript*>(scene.AddScript(*fieldObject, "InputField"));
    GameObject* markerObject = scene.Add("Marker", canvasObject, kMarkerX, kMarkerY, kMarkerW, kMarkerH);
    GraphicScript* marker = scene.AddGraphic(*markerObject, "Image", {1, 0, 0, 1});

    if (font == nullptr || system == nullptr || module == nullptr || raycaster == nullptr || background == nullptr || placeholder == nullptr ||
        label == nullptr || field == nullptr || marker == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    for (TextScript* text : {placeholder, label})
    {
        text->m_FontData->m_Font = reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(&font->GetFont()));
        text->m_FontData->m_FontSize = 48;
        text->m_FontData->m_Alignment = 3;   // middle left
    }
    placeholder->m_Text = dravik_string_new("Enter text...");
    label->m_FontData->m_HorizontalOverflow = 1;
    field->base.m_Transition = kTransitionNone;
    field->m_TextComponent = label;
    field->m_Placeholder = reinterpret_cast<GraphicScript*>(placeholder);
    field->m_ContentType = kContentDecimalNumber;
    field->m_KeyboardType = 2;
    field->m_LineType = kLineSingle;
    field->m_CharacterValidation = kValidationDecimal;
    if (!AddDeactivatingEndEdit(field, *markerObject))
    {
        std::fprintf(stderr, "the end-of-edit listener was not stored\n");
        return 1;
    }
    FileIdentifier resources;
    resources.pathName = BuiltinResourceManager::kResourcePath;
    writer.AddExternalReference(font->GetFont().GetInstanceID(), writer.AddExternal(resources), 10102);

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
    const std::string bundle = MakeTestFolder("input-field-bundle");
    const std::string command = "cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'";
    EXPECT_EQ(0, std::system(command.c_str()));
    return bundle;
}

// Runs the player with the field tapped in frames 3-4, the keyboard's text
// in frame 8 and the closing record in frame 10; captures every 6 frames.
std::string RunWithKeyboard(const std::string& bundle, const char* closing, const std::string& frames)
{
    // Points, y from the top: the field's centre (0, 300) is the point (187, 306).
    const std::string touches = touchesfiletest::WriteTouchesFile(std::string("input-field-") + closing,
                                                                  std::string("3 0 began 187 306\n"
                                                                              "4 0 ended 187 306\n"
                                                                              "8 text 4a8.5.1\n"
                                                                              "10 ") +
                                                                      closing + "\n");
    int status = -1;
    const std::string run = RunCommand("HOME='" + MakeTestFolder("input-field-home") + "' '" + shellprocesstest::BuiltBundle() +
                                           "/vorla-player' --bundle '" + bundle + "' --headless --touches '" + touches +
                                           "' --frames 12 --screenshot '" + frames + "' --screenshot-every 6 2>&1",
                                       &status);
    unlink(touches.c_str());
    EXPECT_EQ(status, 0) << run;
    EXPECT_EQ(run.find("Exception"), std::string::npos) << run;
    return run;
}

void ExpectCapture(const std::string& frame, const char* shows, const std::string& run)
{
    int status = -1;
    const std::string compare = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/input_field_reference.py' '" +
                                               frame + "' " + shows + " 2>&1",
                                           &status);
    EXPECT_EQ(status, 0) << frame << "\n" << compare << run;
}
} // namespace

TEST(PlayerInputFieldDeathTest, KeyboardTextIsValidatedIntoTheLabelAndDoneEndsTheEdit)
{
    const std::string bundle = CopyOfBuiltBundle();
    EXPECT_EXIT(BootAndWriteScene(bundle), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("input-field-frames");
    const std::string run = RunWithKeyboard(bundle, "done", frames);
    ExpectCapture(frames + "/frame-00006.png", "placeholder marker", run);   // editing, nothing typed yet
    ExpectCapture(frames + "/frame-00012.png", "label", run);                // "48.51" shown, the edit ended
}

TEST(PlayerInputFieldDeathTest, CancelRestoresTheEmptyTextAndThePlaceholder)
{
    const std::string bundle = CopyOfBuiltBundle();
    EXPECT_EXIT(BootAndWriteScene(bundle), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("input-field-cancel-frames");
    const std::string run = RunWithKeyboard(bundle, "cancel", frames);
    ExpectCapture(frames + "/frame-00012.png", "placeholder", run);
}
