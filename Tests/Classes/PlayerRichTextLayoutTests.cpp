// The whole player on the built data folder, for the canvas rich-text
// layout: a 72 px kerned text too wide for its rectangle wraps after its
// space onto a second line one line height lower, and the captured frame
// shows both lines where PIL draws them from the same font file, each glyph
// at the pen fontTools' advances and 'kern' pairs give and the break found
// by a word wrap of its own over the same widths.
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using namespace Scrivo;

GameObject* Named(const char* name)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects);
    for (Object* object : gameObjects)
        if (std::string(static_cast<GameObject*>(object)->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

constexpr const char* kWrapped = "AVA Tower";
constexpr float kSize = 72.0f;
constexpr float kWidth = 300.0f;
constexpr float kHeight = 200.0f;
// The rectangle's centre, in canvas units from the screen's centre: below the scene's square.
constexpr float kCentreY = -380.0f;

// A kerned, wrapping, top-left aligned canvas text under the first scene's canvas.
ScrivaneUGUIScript* AddWrappedText()
{
    GameObject* canvas = Named("Canvas");
    if (canvas == nullptr)
        return nullptr;
    GameObject& object = CreateGameObject("Wrapped", "RectTransform", nullptr);
    object.QueryComponent<Transform>()->SetParent(canvas->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    auto* text = reinterpret_cast<ScrivaneUGUIScript*>(VorlaEngineScripts::AddComponent(
        reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Scripting::ScriptingWrapperFor(&object)),
        dravik_class_get_type_object(ScrivaneUGUIClass())));
    if (text == nullptr)
        return nullptr;
    bool on = true;
    float size = kSize;
    int32_t topLeft = 257;
    TextSetProperty(&text->base, "set_fontSize", &size);
    TextSetProperty(&text->base, "set_enableKerning", &on);
    TextSetProperty(&text->base, "set_enableWordWrapping", &on);
    TextSetProperty(&text->base, "set_alignment", &topLeft);
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&text->base), {kWidth, kHeight});
    VorlaEngineScripts::TransformSetLocalPosition(reinterpret_cast<VorlaEngineScripts::TransformScript*>(TextRectTransform(&text->base)),
                                                  {0.0f, kCentreY, 0.0f});
    TextSetText(&text->base, dravik_string_new(kWrapped));
    return text;
}

uint64_t s_Frame = 0;
std::string s_Folder;

class CaptureController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++s_Frame;
        if (s_Frame == 3 && text != nullptr)
        {
            const SCV_TextInfo& info = TextStateOf(&text->base)->textInfo;
            // The rectangle's top-left corner in canvas units, its width, the size and the text.
            FILE* file = std::fopen((s_Folder + "/layout.txt").c_str(), "w");
            std::fprintf(file, "%.3f %.3f %.3f %.1f %s\n", -kWidth / 2.0f, kCentreY + kHeight / 2.0f, kWidth, kSize, kWrapped);
            std::fclose(file);
            std::fprintf(stderr, "lines=%d\n", info.lineCount);
        }
        VorlaAppController::repaintDisplayLink();
        if (s_Frame == 1)
            text = AddWrappedText();
    }
    static uint64_t Frame() { return s_Frame; }
    ScrivaneUGUIScript* text = nullptr;
};

void RunAndCapture(std::string folder)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    shellprocesstest::PrepareProcess();
    s_Folder = folder;
    std::string error;
    if (!ConfigureScreenshotOptions(folder.c_str(), "3", &CaptureController::Frame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        exit(2);
    }
    exit(shellprocesstest::RunApplication(*new CaptureController(), 3));
}
} // namespace

TEST(PlayerRichTextLayoutDeathTest, AKernedTextWrapsAfterItsSpaceWherePILDrawsBothLines)
{
    const std::string folder = MakeTestFolder("richtext-layout-capture");
    EXPECT_EXIT(RunAndCapture(folder), ::testing::ExitedWithCode(0), "lines=2\n");
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/richtext_lines_reference.py' '" +
                                           folder + "' 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("lines 2 match"), std::string::npos) << out;
}
