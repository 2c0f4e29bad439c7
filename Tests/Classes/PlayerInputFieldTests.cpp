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

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    const bool events = scene.AddEventSystem();
    GameObject* canvasObject = scene.AddCanvas();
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
    if (!StoreDeactivatingCall(field->m_OnEndEdit, *markerObject))
    {
        std::fprintf(stderr, "the end-of-edit listener was not stored\n");
        return 1;
    }
    scene.ReferToBuiltinFont(font->GetFont());
    return 0;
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
