// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: an event system with the standalone
// input module, an overlay canvas with a graphic raycaster and a decimal-number
// input field with a placeholder and a label, and a red image that the
// field's stored end-of-edit listener deactivates. A tap opens the on-screen
// keyboard; its typed text, then done or cancel, comes from the touches file.
// The captures are compared with PIL drawings of the boxes, with the text
// boxes checked for ink.
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Text.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;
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

// What the stored field starts with; the keyboard tests keep the defaults.
struct FieldOptions
{
    const char* text = "";
    bool hideMobileInput = false;
    // A steady green caret four units wide, so a capture shows it plainly.
    bool plainCaret = false;
};

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeSceneWith(Scene& scene, const FieldOptions& options)
{
    scene.AddCamera();
    const bool events = scene.AddEventSystem();
    GameObject* canvasObject = scene.AddCanvas();
    DravikObject* raycaster = scene.AddScript(*canvasObject, "GraphicRaycaster");

    TextRenderingPrivate::FontImpl* font = TextRenderingPrivate::GetBuiltinFontImpl();
    GameObject* fieldObject = scene.Add("InputField", canvasObject, kFieldX, kFieldY, kFieldW, kFieldH);
    GraphicScript* background = scene.AddGraphic(*fieldObject, "Image", {1, 1, 1, 1});
    auto* field = reinterpret_cast<InputFieldScript*>(scene.AddScript(*fieldObject, "InputField"));
    GameObject* placeholderObject = scene.Add("Placeholder", fieldObject, 0, kPlaceholderY, kTextW, kTextH);
    auto* placeholder = reinterpret_cast<TextScript*>(scene.AddGraphic(*placeholderObject, "Text", {0, 0, 1, 1}));
    GameObject* labelObject = scene.Add("Text", fieldObject, 0, kLabelY, kTextW, kTextH);
    auto* label = reinterpret_cast<TextScript*>(scene.AddGraphic(*labelObject, "Text", {0, 0, 0, 1}));
    GameObject* markerObject = scene.Add("Marker", canvasObject, kMarkerX, kMarkerY, kMarkerW, kMarkerH);
    GraphicScript* marker = scene.AddGraphic(*markerObject, "Image", {1, 0, 0, 1});

    if (font == nullptr || !events || raycaster == nullptr || background == nullptr || placeholder == nullptr || label == nullptr ||
        field == nullptr || marker == nullptr)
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
    field->m_Text = dravik_string_new(options.text);
    field->m_HideMobileInput = options.hideMobileInput;
    if (options.plainCaret)
    {
        field->m_CaretBlinkRate = 0.0f;
        field->m_CustomCaretColor = true;
        field->m_CaretColor = {0.0f, 0.6f, 0.0f, 1.0f};
        field->m_CaretWidth = 4;
    }
    if (!StoreDeactivatingCall(field->m_OnEndEdit, *markerObject))
    {
        std::fprintf(stderr, "the end-of-edit listener was not stored\n");
        return 1;
    }
    scene.ReferToBuiltinFont(font->GetFont());
    return 0;
}

int MakeScene(Scene& scene)
{
    return MakeSceneWith(scene, {});
}

// The field draws its own caret: the keyboard's input line is hidden.
int MakeCaretScene(Scene& scene)
{
    FieldOptions options;
    options.hideMobileInput = true;
    options.plainCaret = true;
    return MakeSceneWith(scene, options);
}

int MakeFilledCaretScene(Scene& scene)
{
    FieldOptions options;
    options.text = "48.51";
    options.hideMobileInput = true;
    options.plainCaret = true;
    return MakeSceneWith(scene, options);
}

// Runs the player with the field tapped in frames 3-4, the keyboard's text
// in frame 8 and the closing record in frame 10; captures every 6 frames.
std::string RunWithKeyboard(const std::string& bundle, const char* closing, const std::string& frames)
{
    // Points, y from the top: the field's centre (0, 300) is the point (187,
    // 306).
    const PlayerRun run = RunPlayer(std::string("input-field-") + closing, bundle, frames, 12, 6,
                                    std::string("3 0 began 187 306\n"
                                                "4 0 ended 187 306\n"
                                                "8 text 4a8.5.1\n"
                                                "10 ") +
                                        closing + "\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    return run.output;
}

void ExpectCapture(const std::string& frame, const char* shows, const std::string& run)
{
    int status = -1;
    const std::string compare = RunReference("input_field_reference.py", frame, shows, &status);
    EXPECT_EQ(status, 0) << frame << "\n" << compare << run;
}
} // namespace

TEST(PlayerInputFieldDeathTest, KeyboardTextIsValidatedIntoTheLabelAndDoneEndsTheEdit)
{
    const std::string bundle = CopyOfBuiltBundle("input-field");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("input-field-frames");
    const std::string run = RunWithKeyboard(bundle, "done", frames);
    ExpectCapture(Capture(frames, 6), "placeholder marker",
                  run);   // editing, nothing typed yet
    ExpectCapture(Capture(frames, 12), "label",
                  run);   // "48.51" shown, the edit ended
}

TEST(PlayerInputFieldDeathTest, CancelRestoresTheEmptyTextAndThePlaceholder)
{
    const std::string bundle = CopyOfBuiltBundle("input-field");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("input-field-cancel-frames");
    const std::string run = RunWithKeyboard(bundle, "cancel", frames);
    ExpectCapture(Capture(frames, 12), "placeholder", run);
}

// ---- the player in this process ----
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"

#include <array>
#include <fstream>
#include <iterator>

namespace
{
// What the run saw, as plain text: no managed references outlive a frame.
std::vector<std::string> s_Ends;
std::vector<std::string> s_KeyboardTexts;

void HeardEnd(DravikString* text)
{
    s_Ends.push_back(text != nullptr ? dravik_string_to_utf8(text) : "null");
}

const DravikMethodDefinition kEndMethods[] = {
    {"End", "System.Void", "System.String", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&HeardEnd>},
};
const DravikClassDefinition kEndClasses[] = {
    {"PlayerInputFieldTests", "EndListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kEndMethods},
};

InputFieldScript* FindField()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), behaviours);
    for (Object* object : behaviours)
    {
        auto* instance = reinterpret_cast<DravikObject*>(static_cast<MonoBehaviour*>(object)->GetInstance());
        if (instance != nullptr && dravik_object_isinst(instance, UIClass("InputField")) != nullptr)
            return reinterpret_cast<InputFieldScript*>(instance);
    }
    return nullptr;
}

template<class T>
const T* Items(DravikObject* list, int32_t& count)
{
    auto* l = reinterpret_cast<CorlibList*>(list);
    count = l != nullptr && l->items != nullptr ? l->size : 0;
    return count > 0 ? dravik_array_data<T>(l->items) : nullptr;
}

// The label generator's lines and characters and the field's selection as
// the frame drew them: the reference script places the caret and the
// highlight from these.
void WriteLayout(InputFieldScript* field, const std::string& path)
{
    TextGeneratorScript* g = TextCachedGenerator(field->m_TextComponent);
    DravikClass* generatorClass = ScriptClassOf<TextGeneratorScript>();
    DravikObject* lines = dravik_runtime_invoke(dravik_class_get_method_from_name(generatorClass, "get_lines", 0), &g->header, nullptr, nullptr);
    DravikObject* characters =
        dravik_runtime_invoke(dravik_class_get_method_from_name(generatorClass, "get_characters", 0), &g->header, nullptr, nullptr);
    std::ofstream out(path);
    out << "field " << field->m_VisibleStart << " " << field->m_CaretPosition << " " << field->m_CaretSelectPosition << " "
        << (field->m_InputActive ? 1 : 0) << " " << TextPixelsPerUnit(field->m_TextComponent) << " " << field->m_CaretWidth << "\n";
    int32_t n = 0;
    const UILineInfoScript* line = Items<UILineInfoScript>(lines, n);
    for (int32_t i = 0; i < n; ++i)
        out << "line " << line[i].startCharIdx << " " << line[i].topY << " " << line[i].height << "\n";
    const UICharInfoScript* character = Items<UICharInfoScript>(characters, n);
    for (int32_t i = 0; i < n; ++i)
        out << "char " << character[i].cursorPos.x << " " << character[i].charWidth << "\n";
}

class FieldController : public CountingController
{
public:
    FieldController(std::string folder, int every) : m_Folder(std::move(folder)), m_Every(every) {}

private:
    void AfterFrame(uint64_t frame) override
    {
        InputFieldScript* field = FindField();
        if (field == nullptr)
            return;
        if (!m_Listening)
        {
            static const bool added = dravik_image_add_classes(dravik_image_register("PlayerInputFieldTests.dll"), kEndClasses);
            (void)added;
            DravikClass* listener = dravik_class_from_name(dravik_image_loaded("PlayerInputFieldTests.dll"), "PlayerInputFieldTests", "EndListener");
            DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                       std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
            AddVorlaEventListener(field->m_OnEndEdit, dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(listener, "End", 1)));
            m_Listening = true;
        }
        if (field->m_TouchKeyboard != nullptr)
        {
            DravikObject* keyboard = &field->m_TouchKeyboard->header;
            auto* text = reinterpret_cast<DravikString*>(
                dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(keyboard), "get_text", 0), keyboard, nullptr, nullptr));
            s_KeyboardTexts.push_back(std::to_string(frame) + ":" + (text != nullptr ? dravik_string_to_utf8(text) : ""));
        }
        if (frame % uint64_t(m_Every) == 0)
        {
            char name[64];
            std::snprintf(name, sizeof(name), "/layout-%05llu.txt", static_cast<unsigned long long>(frame));
            WriteLayout(field, m_Folder + name);
        }
    }

    std::string m_Folder;
    int m_Every;
    bool m_Listening = false;
};

// The body of a death test: the player runs here on the folder with the
// touches, writes captures and layouts every `every` frames into `frames`
// and what it heard into "heard.txt" there, and exits with its status.
[[noreturn]] void RunHere(const std::string& bundle, const std::string& lines, int frameCount, int every, const std::string& frames, bool keyboard)
{
    const std::string touches = OpenTouchesFile("input-field-here", lines);
    if (touches.empty())
        std::exit(2);
    shellprocesstest::PrepareProcess(bundle);
    CaptureEvery(frames, every);
    // Without the keyboard the field edits in place: presses place the caret and drags select.
    SetInputFieldKeyboardSupportedForTests(keyboard ? -1 : 0);
    const int status = shellprocesstest::RunApplication(*new FieldController(frames, every), frameCount);
    CloseTouchesFile(touches);
    std::string ends, texts;
    for (const std::string& e : s_Ends)
        ends += (ends.empty() ? "" : ",") + e;
    for (const std::string& t : s_KeyboardTexts)
        texts += (texts.empty() ? "" : ",") + t;
    std::ofstream(frames + "/heard.txt") << "ends=[" << ends << "] keyboard=[" << texts << "]\n";
    std::exit(status);
}

std::string Heard(const std::string& frames)
{
    std::ifstream in(frames + "/heard.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The capture of the frame against the caret or highlight that the frame's
// layout places.
void ExpectDrawn(const std::string& frames, int frame, const char* what)
{
    char layout[32];
    std::snprintf(layout, sizeof(layout), "/layout-%05d.txt", frame);
    int status = -1;
    const std::string compare = RunReference("input_field_caret_reference.py", Capture(frames, frame), "'" + frames + layout + "' " + what, &status);
    EXPECT_EQ(status, 0) << "frame " << frame << ": " << compare;
}
} // namespace

TEST(PlayerInputFieldDeathTest, TheKeyboardIsGivenTheValidatedTextAndOneEndOfEditFollowsDone)
{
    const std::string bundle = CopyOfBuiltBundle("input-field-here");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeCaretScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("input-field-here-keyboard");
    EXPECT_EXIT(RunHere(bundle, "3 0 began 187 306\n4 0 ended 187 306\n8 text 4a8.5.1\n10 done\n", 12, 3, frames, true),
                ::testing::ExitedWithCode(0), "");
    const std::string heard = Heard(frames);
    EXPECT_NE(heard.find("ends=[48.51]"), std::string::npos) << "one end of the edit, with the stored text\n" << heard;
    EXPECT_NE(heard.find(",8:48.51,9:48.51]"), std::string::npos) << "rewritten in the frame it was typed\n" << heard;
    EXPECT_EQ(heard.find("4a8"), std::string::npos) << heard;
    ExpectDrawn(frames, 9, "caret");   // after "48.51", drawn by the field
}

TEST(PlayerInputFieldDeathTest, InPlaceADragSelectsAndAPressPlacesTheCaretWhereTheLayoutSays)
{
    const std::string bundle = CopyOfBuiltBundle("input-field-here");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeFilledCaretScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("input-field-here-drag");
    // Points, y from the top: the label's line is at 326, its text starts at 94.
    EXPECT_EXIT(RunHere(bundle,
                        "3 0 began 187 306\n4 0 ended 187 306\n"
                        "8 0 began 95 326\n9 0 moved 100 326\n10 0 moved 112 326\n11 0 ended 112 326\n"
                        "14 0 began 102 326\n15 0 ended 102 326\n",
                        18, 6, frames, false),
                ::testing::ExitedWithCode(0), "");
    ExpectDrawn(frames, 6, "selection 0 5");    // activation selects everything
    ExpectDrawn(frames, 12, "selection 0 2");   // the drag's part: "48"
    ExpectDrawn(frames, 18, "caret 1");         // the press after it: behind the 4
}
