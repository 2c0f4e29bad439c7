// The immediate-mode GUI in a whole player run on the built folder: a script
// component with OnGUI, added by script before the first frame, hears the
// touches as MouseDown and MouseUp in the PreUpdate step and one Repaint per
// rendered frame; inside OnGUI the current skin is the built-in game skin;
// a window it declares takes the touch and focus, and its function runs in
// every repaint.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/IMGUIScripts.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/GUIWindowDeclare.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace VorlaEngineScripts;
using namespace playerscene;

// Stamped by the controller before each frame is run, so the OnGUI callbacks can tag what they
// hear with the frame they hear it in. Ticks count from 1; 0 means no frame has run yet.
int s_Frame = 0;
// "frame:type" for every input event; repaint frames counted apart.
std::vector<std::string> s_Input;
// Holds a frame number at most once, so its size is the number of frames with a repaint, not the
// number of repaint calls.
std::vector<int> s_RepaintFrames;

// Adds no state to the script base; all three test classes share this layout, and their callbacks
// record into the file's statics instead.
struct PainterScript
{
    MonoBehaviourScript base;
};

// Sorts events three ways: repaints (7) go to the frame list, layouts (8) are dropped, and
// whatever is left is logged as input. A touch that begins in frame 3 therefore leaves "3:0", and
// its end in frame 5 leaves "5:1".
void PainterOnGUI(PainterScript*)
{
    InputEvent& event = *GetGUIState().currentEvent;
    if (event.type == 7)
    {
        // Comparing with the last entry is enough to keep duplicates out, because the frame number
        // only grows.
        if (s_RepaintFrames.empty() || s_RepaintFrames.back() != s_Frame)
            s_RepaintFrames.push_back(s_Frame);
        return;
    }
    if (event.type == 8)
        return;
    s_Input.push_back(std::to_string(s_Frame) + ":" + std::to_string(event.type));
}

// What the skin looked like from inside OnGUI, first call only.
std::string s_SkinSeen;

// Gives a missing object a visible name, so a null image or font shows up as "(none)" in the
// printed summary and fails the comparison instead of crashing.
std::string NameOf(Object* object)
{
    return object != nullptr ? object->GetName() : "(none)";
}

void SkinReaderOnGUI(PainterScript*)
{
    // Whatever the first call stores, a failure message included, stays: a skin that only becomes
    // right in a later frame does not pass.
    if (!s_SkinSeen.empty())
        return;
    GUISkinScript* skin = GUIGetSkin();
    GUISkinScript* builtin = GUIUtilityGetDefaultSkin();
    // Pointer identity is wanted here: the current skin must be the default skin object itself,
    // not one that looks the same.
    if (skin == nullptr || skin != builtin)
    {
        s_SkinSeen = "no default skin";
        return;
    }
    // The script objects are only wrappers; names are read from the native objects behind them.
    Object* native = Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(&skin->base.base.header));
    Object* font = Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(skin->m_Font));
    // Both the managed style and its native pointer are checked, since either may be null before
    // the fields below are read.
    const GUIStyle* window = skin->m_window != nullptr ? skin->m_window->m_Ptr : nullptr;
    const GUIStyle* button = skin->m_button != nullptr ? skin->m_button->m_Ptr : nullptr;
    if (window == nullptr || button == nullptr)
    {
        s_SkinSeen = "styles missing";
        return;
    }
    // Compares addresses, so the skin's font has to be the very object that styles fall back on,
    // not a second font of the same name.
    TextRendering::Font* defaultFont = GUIStyle_Static::s_DefaultFont;
    s_SkinSeen = NameOf(native) + "|" + NameOf(font) + "|" + (defaultFont == font ? "default font" : "other font") + "|" +
                 window->m_Name.c_str() + ":" + NameOf(window->m_Normal.m_Background) + ":" +
                 NameOf(window->m_OnNormal.m_Background) + ":" + std::to_string(window->m_Border.top) + "|" +
                 button->m_Name.c_str() + ":" + NameOf(button->m_Hover.m_Background);
}

// Any value but -1 would do, as -1 is what the test expects to read while no window has focus.
constexpr int32_t kWindowID = 7;
// "frame:type" for every call of the window's function but Layout; the
// focused window's ID seen in each repaint.
std::vector<std::string> s_WindowInput;
std::vector<int> s_WindowRepaintFrames;
// Gets one entry per repaint call, unlike the per-frame list above, so it may be the longer of the
// two.
std::vector<int> s_FocusInRepaint;

// Runs only if the window system calls the delegate made in WindowPainterOnGUI, so anything
// recorded here also shows that the declaration and the delegate worked.
void WindowFunction(int32_t id)
{
    GUIState& state = GetGUIState();
    const int type = state.currentEvent->type;
    if (id != kWindowID || type == 8)
        return;
    if (type != 7)
    {
        s_WindowInput.push_back(std::to_string(s_Frame) + ":" + std::to_string(type));
        return;
    }
    if (s_WindowRepaintFrames.empty() || s_WindowRepaintFrames.back() != s_Frame)
        s_WindowRepaintFrames.push_back(s_Frame);
    s_FocusInRepaint.push_back(state.windowState->focusedWindow);
}

// Declares one window over the whole screen in every event.
void WindowPainterOnGUI(PainterScript* self)
{
    DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
    DravikClass* delegateClass =
        dravik_class_from_name(dravik_image_loaded("VorlaEngine.IMGUIModule.dll"), "VorlaEngine", "GUI/WindowFunction");
    // The last argument is the parameter count, matching the single System.Int32 in the method
    // table below.
    DravikMethod* draw = dravik_class_get_method_from_name(dravik_class_from_name(image, "", "GUIWindowPainter"), "Draw", 1);
    // Draw is static, so the delegate carries no target object.
    DravikObject* function = dravik_delegate_new(delegateClass, nullptr, draw);
    const int32_t instanceID = Scripting::GetInstanceIDFor(reinterpret_cast<ScriptingObjectPtr>(self));
    guiwindows::DeclareWindow(GetGUIState(), instanceID,
                              {kWindowID, Rectf(0, 0, 4000, 4000), "Window", reinterpret_cast<ScriptingObjectPtr>(function)});
}

const DravikMethodDefinition kPainterMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PainterOnGUI>},
};
const DravikMethodDefinition kSkinReaderMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&SkinReaderOnGUI>},
};
// Draw must be flagged static and take one Int32 to fit both the thunk of WindowFunction and the
// lookup above.
const DravikMethodDefinition kWindowPainterMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&WindowPainterOnGUI>},
    {"Draw", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&WindowFunction>},
};
// The namespace is empty, so lookups of these classes pass "" for it.
const DravikClassDefinition kPainterClasses[] = {
    {"", "GUIPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PainterScript), {}, kPainterMethods},
    {"", "GUISkinReader", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PainterScript), {}, kSkinReaderMethods},
    {"", "GUIWindowPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PainterScript), {}, kWindowPainterMethods},
};

// Drives the player frame by frame and, on the first tick, registers the script classes and adds
// the chosen one to a new game object.
class PainterController : public VorlaAppController
{
public:
    // The name must be one of those in kPainterClasses. Only the pointer is kept, so the string
    // has to outlive the controller, as a literal does.
    explicit PainterController(const char* className = "GUIPainter") : scriptClass(className) {}
    void repaintDisplayLink() override
    {
        s_Frame = ++ticks;
        if (ticks == 1)
        {
            DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
            // The classes have to be in the image before the lookup on the next line can find
            // them.
            dravik_image_add_classes(image, kPainterClasses);
            DravikClass* painter = dravik_class_from_name(image, "", scriptClass);
            GameObjectScript* gameObject = NewGameObject(dravik_string_new("GUI painter"));
            added = AddComponent(gameObject, dravik_class_get_type_object(painter)) != nullptr;
        }
        // Comes last so that the frame number is set and the component exists before the base
        // class runs the frame.
        VorlaAppController::repaintDisplayLink();
    }

    const char* scriptClass;
    int ticks = 0;
    bool added = false;
};

// Ends in std::exit on every path, so it may only be called inside EXPECT_EXIT, whose child
// process also keeps the statics from leaking into other tests.
void PaintThroughThePlayer()
{
    const std::string touches = OpenTouchesFile("player-imgui-touches", "3 0 began 100 200\n"
                                                                        "5 0 ended 100 200\n");
    // Any code but 0 fails the test; 2 tells a missing touches file from a failed check, which
    // gives 1.
    if (touches.empty())
        std::exit(2);
    shellprocesstest::PrepareProcess();
    LogCapture log;
    log.passThrough = true;
    PainterController* controller = new PainterController("GUIPainter");
    const int status = shellprocesstest::RunApplication(*controller, 8);
    CloseTouchesFile(touches);

    std::string input;
    for (const std::string& line : s_Input)
        input += line + " ";
    // Printed before the verdict, so a failing run shows which of the conditions was not met.
    std::fprintf(stderr, "status=%d added=%d input=%s repaints=%zu\n", status, controller->added, input.c_str(),
                 s_RepaintFrames.size());
    // The space that ends each entry is part of the search: without it "5:1" would also match an
    // event of type 10 in frame 5.
    const bool heardTouches = input.find("3:0 ") != std::string::npos && input.find("5:1 ") != std::string::npos;
    // Every frame from the one that added the script on draws its repaint.
    const bool repaintedEachFrame = s_RepaintFrames.size() >= 6;
    std::exit(status == 0 && controller->added && heardTouches && repaintedEachFrame ? 0 : 1);
}

TEST(PlayerIMGUIDeathTest, AnOnGUIScriptHearsTouchesAndRepaintsEveryFrame)
{
    EXPECT_EXIT(PaintThroughThePlayer(), ::testing::ExitedWithCode(0), "");
}

// The skin the data builder stored loads from the built-in resources with its
// styles, images and font, and every OnGUI starts on it.
void ReadTheSkinThroughThePlayer()
{
    shellprocesstest::PrepareProcess();
    LogCapture log;
    log.passThrough = true;
    PainterController* controller = new PainterController("GUISkinReader");
    const int status = shellprocesstest::RunApplication(*controller, 4);
    std::fprintf(stderr, "status=%d added=%d skin=%s\n", status, controller->added, s_SkinSeen.c_str());
    // Fields in the order SkinReaderOnGUI joins them: skin, font, font identity, then the window
    // style's normal and on-normal images with its top border of 18, then the button's hover
    // image.
    const std::string expected = "GameSkin|Arial.ttf|default font|window:GameSkin/window.png:GameSkin/window on.png:18|"
                                 "button:GameSkin/button hover.png";
    std::exit(status == 0 && controller->added && s_SkinSeen == expected ? 0 : 1);
}

TEST(PlayerIMGUIDeathTest, OnGUIStartsOnTheBuiltInSkinFromTheBuiltFolder)
{
    EXPECT_EXIT(ReadTheSkinThroughThePlayer(), ::testing::ExitedWithCode(0), "");
}

void TouchAWindowThroughThePlayer()
{
    const std::string touches = OpenTouchesFile("player-imgui-window-touches", "3 0 began 100 200\n"
                                                                               "5 0 ended 100 200\n");
    if (touches.empty())
        std::exit(2);
    shellprocesstest::PrepareProcess();
    LogCapture log;
    log.passThrough = true;
    PainterController* controller = new PainterController("GUIWindowPainter");
    const int status = shellprocesstest::RunApplication(*controller, 8);
    CloseTouchesFile(touches);

    std::string input;
    for (const std::string& line : s_WindowInput)
        input += line + " ";
    std::string focus;
    for (int id : s_FocusInRepaint)
        focus += std::to_string(id) + " ";
    std::fprintf(stderr, "status=%d added=%d window input=%s repaints=%zu focus=%s\n", status, controller->added, input.c_str(),
                 s_WindowRepaintFrames.size(), focus.c_str());
    // The window over the whole screen takes the touch's MouseDown and MouseUp.
    const bool heardTouches = input.find("3:0 ") != std::string::npos && input.find("5:1 ") != std::string::npos;
    // Counts frames in which the window's function was called to repaint, so OnGUI running without
    // the window being drawn is not enough.
    const bool repaintedEachFrame = s_WindowRepaintFrames.size() >= 6;
    // Unfocused before the touch, focused from its frame on.
    const bool focusFollowsTouch = !s_FocusInRepaint.empty() && s_FocusInRepaint.front() == -1 && s_FocusInRepaint.back() == kWindowID;
    std::exit(status == 0 && controller->added && heardTouches && repaintedEachFrame && focusFollowsTouch ? 0 : 1);
}

TEST(PlayerIMGUIDeathTest, AWindowTakesTheTouchAndFocusAndDrawsInEveryRepaint)
{
    EXPECT_EXIT(TouchAWindowThroughThePlayer(), ::testing::ExitedWithCode(0), "");
}
} // namespace
