// The GUI manager's dispatch of queued and repaint events to OnGUI scripts
// and the windows they declare, on the managed runtime: the script
// components join it through their managers, the windows' functions are
// script delegates.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/GUILayoutScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ModuleScriptClasses.h"
#include "Scripts/Engine/MouseEventScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/GUIWindowDeclare.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingDeviceHooks.h"
#include "Tests/Support/ScopedTestScreen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

extern ScreenManager* gScreenManager;

namespace
{
using VorlaEngineScripts::MonoBehaviourScript;

// What a test OnGUI does, set per component before the dispatch.
struct GUIScript
{
    MonoBehaviourScript base;
    int32_t tag;
    int32_t depth;
    // The raw event type it uses (marks Used); -1: none.
    int32_t useType;
    int32_t disable;
    // Pops one event off the queue (through Event.PopEvent) in its N-th call
    // from now (layout calls included).
    int32_t popOnce;
    // Sets its ID list's focus and previous control (-1: leaves them).
    int32_t previousControl;
    // Throws after pushing a clip: 1 an ordinary exception, 2 the GUI's exit.
    int32_t throwKind;
    // Leaves tinted colours and a set changed flag behind.
    int32_t scribble;
    // Destroys the game object of the painter with this tag (0: none) once.
    int32_t destroyTag;
    // IDs of the windows it declares in every call (0: none): A at
    // (0, 0, 100, 100), B at (50, 50, 100, 100), the modal one at (200, 0, 50, 50).
    int32_t windowA;
    int32_t windowB;
    int32_t modalWindow;
    DravikObject* windowFunction;
    // The windows it declares keep their width and height through layout.
    int32_t forceRect;
};

std::vector<std::string> gLog;
std::vector<Vector2f> gMouse;
// The state each call starts from: enabled, changed, depth, all colours
// white, OnGUI nesting, the own ID list current, its focus and previous control.
std::vector<std::string> gEntry;
std::map<int, int32_t> gTagObjects;

// What a window function saw, one record per call.
struct WindowCall
{
    int id;
    int type;
    Rectf clip;
    Vector2f mouse;
    bool hoverAllowed;
    int onGUIDepth;
    bool ownObjectState;
    bool current;
    int showKeyboardControl;
};
std::vector<WindowCall> gWindowCalls;
// Set, a window function pushes a clip and throws: 1 an ordinary exception, 2 the GUI's exit.
int gWindowThrowKind = 0;
// Set, a window function gives its ID list the focus and this previous control.
int gWindowPreviousControl = -1;

void RaiseTestException(int kind, const char* message)
{
    DravikClass* exit = dravik_class_from_name(dravik_image_loaded("VorlaEngine.IMGUIModule.dll"), "VorlaEngine", "ExitGUIException");
    dravik_raise_exception(kind == 2 ? dravik_object_new(exit) : dravik_get_exception_invalid_operation(message));
}

void TestWindowFunction(int32_t id)
{
    GUIState& state = GetGUIState();
    InputEvent& event = *state.currentEvent;
    gLog.push_back("w" + std::to_string(id) + ":" + std::to_string(event.type));
    IMGUI::GUIWindow* current = state.windowState != nullptr ? state.windowState->currentWindow : nullptr;
    const dynamic_array<GUIClip>& clips = state.clipState.GetClips();
    gWindowCalls.push_back(WindowCall{id, event.type, clips.empty() ? Rectf(0, 0, 0, 0) : clips.back().screenRect, event.mousePosition,
                                      state.eternalState->mouseHoverAllowed, state.onGUIDepth,
                                      current != nullptr && state.currentObjectState == &current->GetObjectGUIState(),
                                      current != nullptr && current->id == id, state.showKeyboardControl});
    if (gWindowPreviousControl != -1)
    {
        state.currentObjectState->idList.hasKeyboardFocus = true;
        state.currentObjectState->idList.previousKeyboardControl = gWindowPreviousControl;
    }
    if (gWindowThrowKind != 0)
    {
        state.clipState.Push(event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0));
        RaiseTestException(gWindowThrowKind, "window failed");
    }
}

void DeclareWindows(GUIScript* self, GUIState& state)
{
    const int32_t instanceID = Scripting::GetInstanceIDFor(reinterpret_cast<ScriptingObjectPtr>(self));
    ScriptingObjectPtr function = reinterpret_cast<ScriptingObjectPtr>(self->windowFunction);
    const bool forceRect = self->forceRect != 0;
    if (self->windowA != 0)
        guiwindows::DeclareWindow(state, instanceID, {self->windowA, Rectf(0, 0, 100, 100), "A", function, nullptr, nullptr, forceRect});
    if (self->windowB != 0)
        guiwindows::DeclareWindow(state, instanceID, {self->windowB, Rectf(50, 50, 100, 100), "B", function, nullptr, nullptr, forceRect});
    if (self->modalWindow != 0)
        guiwindows::DeclareWindow(state, instanceID,
                                  {self->modalWindow, Rectf(200, 0, 50, 50), "M", function, nullptr, nullptr, false, true});
}

void TestOnGUI(GUIScript* self)
{
    GUIState& state = GetGUIState();
    const ColorRGBAf white(1, 1, 1, 1);
    const bool allWhite = state.color == white && state.backgroundColor == white && state.contentColor == white;
    const IDList* ids = state.currentObjectState != nullptr ? &state.currentObjectState->idList : nullptr;
    gEntry.push_back(std::to_string(state.enabled) + std::to_string(state.changed) + std::to_string(state.depth) +
                     (allWhite ? "w" : "c") + std::to_string(state.onGUIDepth) + (ids != nullptr ? "o" : "-") +
                     (ids != nullptr && ids->hasKeyboardFocus ? "f" : "") +
                     (ids != nullptr ? std::to_string(ids->previousKeyboardControl) : ""));
    if (self->scribble != 0)
    {
        state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1, 0, 0, 0.5f);
        state.changed = 1;
    }
    if (self->destroyTag != 0)
    {
        const int32_t victim = gTagObjects[self->destroyTag];
        self->destroyTag = 0;
        DestroyObjectHighLevel(Object::IDToPointer(victim));
    }
    if (self->disable != 0)
        state.enabled = 0;
    InputEvent& event = *state.currentEvent;
    gLog.push_back(std::to_string(self->tag) + ":" + std::to_string(IMGUI::GetEventType(state, event)));
    gMouse.push_back(event.mousePosition);
    state.depth = self->depth;
    DeclareWindows(self, state);
    if (self->previousControl != -1 && state.currentObjectState != nullptr)
    {
        state.currentObjectState->idList.hasKeyboardFocus = true;
        state.currentObjectState->idList.previousKeyboardControl = self->previousControl;
    }
    if (self->popOnce != 0 && --self->popOnce == 0)
    {
        VorlaEngineScripts::EventScript* popped = VorlaEngineScripts::NewGUIEvent();
        VorlaEngineScripts::GUIEventPop(popped);
        VorlaEngineScripts::GUIEventFinalize(popped);
    }
    if (event.type == self->useType)
        event.type = 12;
    if (self->throwKind != 0)
    {
        state.clipState.Push(event, Rectf(2, 3, 10, 10), Vector2f(0, 0), Vector2f(0, 0));
        RaiseTestException(self->throwKind, "painter failed");
    }
}

const DravikFieldDefinition kGUIScriptFields[] = {
    {"tag", "System.Int32", offsetof(GUIScript, tag)},
    {"depth", "System.Int32", offsetof(GUIScript, depth)},
    {"useType", "System.Int32", offsetof(GUIScript, useType)},
    {"disable", "System.Int32", offsetof(GUIScript, disable)},
    {"popOnce", "System.Int32", offsetof(GUIScript, popOnce)},
    {"previousControl", "System.Int32", offsetof(GUIScript, previousControl)},
    {"throwKind", "System.Int32", offsetof(GUIScript, throwKind)},
    {"scribble", "System.Int32", offsetof(GUIScript, scribble)},
    {"destroyTag", "System.Int32", offsetof(GUIScript, destroyTag)},
    {"windowA", "System.Int32", offsetof(GUIScript, windowA)},
    {"windowB", "System.Int32", offsetof(GUIScript, windowB)},
    {"modalWindow", "System.Int32", offsetof(GUIScript, modalWindow)},
    {"windowFunction", "VorlaEngine.GUI/WindowFunction", offsetof(GUIScript, windowFunction)},
    {"forceRect", "System.Int32", offsetof(GUIScript, forceRect)},
};
const DravikMethodDefinition kGUIScriptMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TestOnGUI>},
};
const DravikAttributeDefinition kSecondDisplay[] = {
    {"VorlaEngine.GUITargetAttribute", &VorlaEngineScripts::InitGUITarget<2>},
};
const DravikMethodDefinition kSecondDisplayMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TestOnGUI>, kSecondDisplay},
};
// A virtual OnGUI declared with the attribute, an override without it (which
// inherits it) and a hiding non-virtual one (which does not).
constexpr uint32_t kDeclaredVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot;
const DravikMethodDefinition kVirtualSecondDisplayMethods[] = {
    {"OnGUI", "System.Void", "", kDeclaredVirtual, DravikInstanceThunkFor<&TestOnGUI>, kSecondDisplay},
};
const DravikMethodDefinition kOverridingMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&TestOnGUI>},
};
const DravikMethodDefinition kHidingMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&TestOnGUI>},
};
const DravikMethodDefinition kWindowMethods[] = {
    {"Draw", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&TestWindowFunction>},
};
const DravikClassDefinition kClasses[] = {
    {"GUITests", "Windows", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kWindowMethods},
    {"GUITests", "Painter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(GUIScript), kGUIScriptFields, kGUIScriptMethods},
    {"GUITests", "SecondDisplayPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(GUIScript), kGUIScriptFields,
     kSecondDisplayMethods},
    {"GUITests", "VirtualSecondDisplayPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(GUIScript),
     kGUIScriptFields, kVirtualSecondDisplayMethods},
    {"GUITests", "OverridingPainter", "GUITests.VirtualSecondDisplayPainter", kDravikClassPublic, sizeof(GUIScript), {},
     kOverridingMethods},
    {"GUITests", "HidingPainter", "GUITests.VirtualSecondDisplayPainter", kDravikClassPublic, sizeof(GUIScript), {},
     kHidingMethods},
};

DravikClass* TestClass(const char* name)
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("GUIDispatchTests.dll");
        dravik_image_add_classes(i, kClasses);
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.IMGUIModule.dll",
                                            "ScriptingTests.dll", "GUIDispatchTests.dll"});
        return i;
    }();
    return dravik_class_from_name(image, "GUITests", name);
}

InputEvent Event(int type, int display = 0, uint16_t character = 0)
{
    InputEvent event;
    event.Init(display);
    event.type = type;
    event.character = character;
    event.mousePosition = Vector2f(5, 5);
    return event;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

class GUIDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestClass("Painter");
        InitializeBatchDelete();
        // Repaints set up their projection on a device: the recording one.
        ShaderPassContextInitialize();
        m_Hooks.Install();
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        gLog.clear();
        gMouse.clear();
        gEntry.clear();
        gTagObjects.clear();
        gWindowCalls.clear();
        gWindowThrowKind = 0;
        gWindowPreviousControl = -1;
        GetGUIEventManager().ClearEvents();
        InitializeModule_IMGUI();
    }
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
        {
            if (Object* gameObject = Object::IDToPointer(id))
                DestroyObjectHighLevel(gameObject);
        }
        m_GameObjects.clear();
        m_Behaviours.clear();
        CleanupBatchDelete();
        m_Hooks.Restore();
        CleanupModule_IMGUI();
        GetGUIEventManager().ClearEvents();
    }

    // A painter on a fresh game object; the script object's fields.
    GUIScript* AddPainter(int tag, int depth = 0, const char* className = "Painter")
    {
        GameObject& gameObject = MonoCreateGameObject(("painter" + std::to_string(tag)).c_str());
        m_GameObjects.push_back(gameObject.GetInstanceID());
        gTagObjects[tag] = gameObject.GetInstanceID();
        core::string error;
        Vorla::Component* component = AddScriptComponent(gameObject, TestClass(className), &error);
        EXPECT_TRUE(error.empty()) << error.c_str();
        GUIScript* script = reinterpret_cast<GUIScript*>(Scripting::ScriptingWrapperFor(component));
        script->tag = tag;
        script->depth = depth;
        script->useType = -1;
        script->previousControl = -1;
        script->windowFunction = NewWindowFunction();
        m_Behaviours.push_back(component->GetInstanceID());
        return script;
    }
    static DravikObject* NewWindowFunction()
    {
        DravikClass* delegateClass =
            dravik_class_from_name(dravik_image_loaded("VorlaEngine.IMGUIModule.dll"), "VorlaEngine", "GUI/WindowFunction");
        return dravik_delegate_new(delegateClass, nullptr, dravik_class_get_method_from_name(TestClass("Windows"), "Draw", 1));
    }
    // The display's windows between dispatches.
    static IMGUI::GUIWindowState* Windows(int display = 0) { return GetGUIManagerPtr()->GetKeyboardState(display).windowState; }
    static std::string WindowOrder(int display = 0)
    {
        std::string out;
        for (const IMGUI::GUIWindow* window : Windows(display)->windows)
            out += (out.empty() ? "" : ",") + std::to_string(window->id);
        return out;
    }
    MonoBehaviour& Behaviour(int index) { return *static_cast<MonoBehaviour*>(Object::IDToPointer(m_Behaviours[index])); }

    static void Queue(const std::vector<InputEvent>& events)
    {
        for (const InputEvent& event : events)
            GetGUIEventManager().QueueEvent(event);
    }
    static std::vector<int> QueuedCharacters()
    {
        std::vector<int> out;
        for (int i = 0; i < GetGUIEventManager().GetEventCount(); ++i)
            out.push_back(GetGUIEventManager().GetEventAtIndex(i).character);
        return out;
    }
    // The log without the layout pass's calls.
    static std::string InputLog()
    {
        std::vector<std::string> out;
        for (const std::string& line : gLog)
            if (line.size() < 2 || line.compare(line.size() - 2, 2, ":8") != 0)
                out.push_back(line);
        return Joined(out);
    }

    std::vector<int32_t> m_GameObjects;
    std::vector<int32_t> m_Behaviours;
    RecordingDeviceHooks m_Hooks;
    // Automatic layout at the end of every OnGUI call reads the screen.
    ScopedTestScreen m_Screen{640, 480};
};

TEST_F(GUIDispatchTest, TheModuleInstallsItsInterfaceAndFrameStepsAndTakesThemAway)
{
    EXPECT_NE(GetIIMGUI(), nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.PreUpdate.IMGUISendQueuedEvents, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays, nullptr);
    for (int d = 0; d < kGUIDisplayCount; ++d)
    {
        ASSERT_NE(GetSpecificGUIStatePtr(d), nullptr);
        EXPECT_EQ(GetSpecificGUIState(d).displayIndex, d);
        EXPECT_EQ(GetSpecificGUIState(d).currentEvent->type, InputEvent::kIgnore);
        EXPECT_TRUE(GetSpecificGUIState(d).ownsCurrentEvent);
    }
    CleanupModule_IMGUI();
    EXPECT_EQ(GetIIMGUI(), nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.PreUpdate.IMGUISendQueuedEvents, nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays, nullptr);
    EXPECT_EQ(GetSpecificGUIStatePtr(0), nullptr);
    InitializeModule_IMGUI();
}

// Used events leave the queue, unused ones and MouseMove stay for other
// readers; MouseMove is never dispatched; without any OnGUI script the queue
// is left as it is.
TEST_F(GUIDispatchTest, UsedQueuedEventsLeaveTheQueueAndTheOthersStay)
{
    Queue({Event(4, 0, 'a'), Event(4, 0, 'b'), Event(4, 0, 'c')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(QueuedCharacters(), (std::vector<int>{'a', 'b', 'c'})) << "no script has OnGUI";

    GUIScript* painter = AddPainter(1);
    painter->useType = 4;
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(QueuedCharacters(), std::vector<int>{});

    GetGUIEventManager().ClearEvents();
    gLog.clear();
    InputEvent third = Event(5, 0, 'c');
    Queue({Event(6, 0, 'a'), Event(InputEvent::kMouseMove, 0, 'm'), Event(3, 0, 'b'), third});
    painter->useType = 5;
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(QueuedCharacters(), (std::vector<int>{'a', 'm', 'b'})) << "only the third, used, leaves";
    EXPECT_EQ(InputLog(), "1:6,1:3,1:5") << "MouseMove is not dispatched";
}

// Mend: an OnGUI that pops an event off the queue shifts the events behind
// it; the used events themselves leave, not whatever sits at their old index.
TEST_F(GUIDispatchTest, AnOnGUIPoppingAQueuedEventLeavesTheUnusedOnesQueued)
{
    GUIScript* painter = AddPainter(1);
    painter->useType = 5;
    painter->popOnce = 1;
    Queue({Event(4, 0, 'a'), Event(4, 0, 'b'), Event(5, 0, 'c')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(InputLog(), "1:4,1:4,1:5") << "every event is dispatched once";
    EXPECT_EQ(QueuedCharacters(), std::vector<int>{'b'}) << "'a' was popped, 'c' used";

    GetGUIEventManager().ClearEvents();
    gLog.clear();
    painter->useType = 4;
    painter->popOnce = 1;
    Queue({Event(5, 0, 'a'), Event(4, 0, 'b'), Event(5, 0, 'c')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(QueuedCharacters(), std::vector<int>{'c'}) << "'a' popped, 'b' used";

    // The pop comes while a later event is handled, after 'a' was used: 'a'
    // is gone already, 'b' and 'c' stay, and 'c' is still dispatched.
    GetGUIEventManager().ClearEvents();
    gLog.clear();
    painter->useType = 5;
    painter->popOnce = 3;
    Queue({Event(5, 0, 'a'), Event(4, 0, 'b'), Event(4, 0, 'c')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(InputLog(), "1:5,1:4,1:4");
    EXPECT_EQ(QueuedCharacters(), (std::vector<int>{'b', 'c'}));
}

// Two layout scripts of depths 0 and 5 (registered back one first), the
// front one declaring a window under the mouse: input reaches depth 0, the
// window, depth 5 and stops at the first user; the repaint draws depth 5, the
// window, depth 0. The windows run after the layout pass of every dispatch.
TEST_F(GUIDispatchTest, ScriptsAndWindowsTakeInputFrontToBackAndDrawBackToFront)
{
    AddPainter(5, 5);
    AddPainter(0, 0)->windowA = 1;

    GUIManager::SendQueuedEvents();
    Queue({Event(0)});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(Joined(gLog), "5:8,0:8,w1:8,0:0,w1:0,5:0");

    gLog.clear();
    GUIManager::Repaint(0);
    EXPECT_EQ(Joined(gLog), "5:8,0:8,w1:8,5:7,w1:7,0:7");

    struct Case
    {
        int depthA, depthB, useBy;
        const char* input;
        const char* repaint;
    };
    // Tags are the registration order; the sorted order is by depth, stable.
    const Case cases[] = {
        {0, 5, 1, "1:0", "2:7,w1:7,1:7"},
        {-3, 0, -1, "1:0,w1:0,2:0", "2:7,w1:7,1:7"},
        {2, 2, -1, "w1:0,1:0,2:0", "2:7,1:7,w1:7"},
        {7, 1, 1, "w1:0,2:0,1:0", "1:7,2:7,w1:7"},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        GUIScript* a = AddPainter(1, c.depthA);
        a->windowA = 1;
        AddPainter(2, c.depthB);
        if (c.useBy == 1)
            a->useType = 0;
        GUIManager::Repaint(0);
        EXPECT_EQ(InputLog(), c.repaint) << c.depthA << " " << c.depthB;
        gLog.clear();
        Queue({Event(0)});
        GUIManager::SendQueuedEvents();
        EXPECT_EQ(InputLog(), c.input) << c.depthA << " " << c.depthB;
    }
}

// A click on the back window alone brings it to the front with focus, one in
// the overlap leaves the front one in front; a window not declared again in
// a layout pass is gone after it and takes the focus with it.
TEST_F(GUIDispatchTest, AClickFocusesItsWindowAndAnUndeclaredWindowIsDeleted)
{
    GUIScript* painter = AddPainter(1);
    painter->windowA = 1;
    painter->windowB = 2;
    GUIManager::Repaint(0);
    ASSERT_NE(Windows(), nullptr);
    EXPECT_EQ(WindowOrder(), "1,2");
    // Between dispatches the windows hold no script objects.
    for (const IMGUI::GUIWindow* window : Windows()->windows)
        EXPECT_EQ(window->windowFunction.GetHandle(), ScriptingGCHandle::kEmpty) << window->id;

    InputEvent back = Event(0);
    back.mousePosition = Vector2f(120, 120);
    InputEvent overlap = Event(0);
    overlap.mousePosition = Vector2f(75, 75);
    gLog.clear();
    Queue({back});
    GUIManager::SendQueuedEvents();
    GetGUIEventManager().ClearEvents();
    EXPECT_EQ(InputLog(), "w2:0,1:0");
    EXPECT_EQ(WindowOrder(), "2,1");
    EXPECT_EQ(Windows()->focusedWindow, 2);
    gLog.clear();
    Queue({overlap});
    GUIManager::SendQueuedEvents();
    GetGUIEventManager().ClearEvents();
    EXPECT_EQ(InputLog(), "w2:0,1:0") << "the front window keeps the overlap";
    EXPECT_EQ(WindowOrder(), "2,1");
    // Only the focused window shows its keyboard control, and that one only
    // while the display shows it.
    auto shownInRepaint = [] {
        gWindowCalls.clear();
        GUIManager::Repaint(0);
        std::string shown;
        for (const WindowCall& call : gWindowCalls)
            if (call.type == 7)
                shown += std::to_string(call.id) + ":" + std::to_string(call.showKeyboardControl) + " ";
        return shown;
    };
    GUIKeyboardState& keyboard = GetGUIManagerPtr()->GetKeyboardState(0);
    EXPECT_EQ(shownInRepaint(), "1:0 2:1 ");
    EXPECT_EQ(keyboard.showKeyboardControl, 1);
    keyboard.showKeyboardControl = 0;
    EXPECT_EQ(shownInRepaint(), "1:0 2:0 ");
    EXPECT_EQ(keyboard.showKeyboardControl, 0);
    keyboard.showKeyboardControl = 1;

    // A key goes to the focused window; then window 2 is not declared again.
    painter->windowB = 0;
    gLog.clear();
    Queue({Event(4, 0, 'k')});
    GUIManager::SendQueuedEvents();
    GetGUIEventManager().ClearEvents();
    EXPECT_EQ(Joined(gLog), "1:8,w1:8,1:4") << "window 2 left in the layout pass, before the key";
    EXPECT_EQ(WindowOrder(), "1");
    EXPECT_EQ(Windows()->focusedWindow, -1);
}

// While a modal window exists it takes every event; a MouseDown then reaches
// the scripts as Ignore, a KeyDown as it is. It is drawn over all windows.
TEST_F(GUIDispatchTest, AModalWindowTakesTheClickWhichReachesTheScriptsAsIgnore)
{
    GUIScript* painter = AddPainter(1);
    painter->windowA = 1;
    painter->modalWindow = 9;
    GUIManager::Repaint(0);
    ASSERT_NE(Windows(), nullptr);
    ASSERT_NE(Windows()->modalWindow, nullptr);

    gLog.clear();
    Queue({Event(0), Event(4, 0, 'k')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(Joined(gLog), "1:8,w9:8,w1:8,w9:0,1:11,1:8,w9:8,w1:8,w9:4,1:4");
    EXPECT_EQ(Windows()->focusedWindow, 9);
    // The windows keep their script objects through a modal input pass; the
    // end of the dispatch lets them go.
    EXPECT_EQ(Windows()->modalWindow->windowFunction.GetHandle(), ScriptingGCHandle::kEmpty);
    EXPECT_EQ(Windows()->windows[0]->windowFunction.GetHandle(), ScriptingGCHandle::kEmpty);

    gLog.clear();
    GUIManager::Repaint(0);
    EXPECT_EQ(InputLog(), "1:7,w1:7,w9:7");
}

// In a repaint only the window under the mouse may show hover (the front one
// in an overlap); with a modal window none of the others may, the modal one
// may.
TEST_F(GUIDispatchTest, OnlyTheWindowUnderTheMouseMayShowHover)
{
    struct Case
    {
        Vector2f mouse;
        bool modal;
        const char* hover;
    };
    const Case cases[] = {
        {{120, 120}, false, "2:1,1:0"},
        {{75, 75}, false, "2:0,1:1"},
        {{300, 300}, false, "2:0,1:0"},
        {{75, 75}, true, "2:0,1:0,9:1"},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        GUIScript* painter = AddPainter(1);
        painter->windowA = 1;
        painter->windowB = 2;
        painter->modalWindow = c.modal ? 9 : 0;
        GUIManager::Repaint(0);
        InputEvent moved = Event(InputEvent::kMouseMove);
        moved.mousePosition = c.mouse;
        Queue({moved});
        GUIManager::SendQueuedEvents();
        gWindowCalls.clear();
        GUIManager::Repaint(0);
        std::string hover;
        for (const WindowCall& call : gWindowCalls)
            if (call.type == 7)
                hover += (hover.empty() ? "" : ",") + std::to_string(call.id) + ":" + std::to_string(call.hoverAllowed);
        EXPECT_EQ(hover, c.hover) << c.mouse.x << " " << c.modal;
        EXPECT_EQ(GetEternalGUIState().mouseHoverAllowed, true) << "the scripts in front may show hover again";
    }
}

// A window without a style draws no frame; its function still runs inside
// the window's clip, as the window's own object, in window coordinates.
TEST_F(GUIDispatchTest, AWindowWithoutStyleRunsItsFunctionInsideItsClip)
{
    AddPainter(1)->windowB = 2;
    InputEvent moved = Event(InputEvent::kMouseMove);
    moved.mousePosition = Vector2f(60, 70);
    Queue({moved});
    GUIManager::SendQueuedEvents();
    LogCapture log;
    GUIManager::Repaint(0);
    ASSERT_EQ(gWindowCalls.size(), 2u);
    for (const WindowCall& call : gWindowCalls)
    {
        EXPECT_EQ(call.clip, Rectf(50, 50, 100, 100)) << call.type;
        EXPECT_EQ(call.mouse, Vector2f(10, 20)) << call.type;
        EXPECT_EQ(call.onGUIDepth, 1) << call.type;
        EXPECT_TRUE(call.ownObjectState) << call.type;
        EXPECT_TRUE(call.current) << call.type;
    }
    for (const char* fault : {"Exception", "GUIClip", "GUI Error"})
        EXPECT_EQ(log.Text().find(fault), std::string::npos) << log.Text();
    const GUIState& state = GetSpecificGUIState(0);
    EXPECT_TRUE(state.clipState.GetClips().empty());
    EXPECT_EQ(state.onGUIDepth, 0);
    EXPECT_EQ(state.currentObjectState, nullptr);
}

// An exception out of a window function is logged unless it is the GUI's
// exit; either way the window's clip closes (with any the function left
// open) and the next window runs.
TEST_F(GUIDispatchTest, AnExceptionFromAWindowFunctionIsLoggedAndItsClipClosed)
{
    for (int kind : {1, 2})
    {
        TearDown();
        SetUp();
        GUIScript* painter = AddPainter(1);
        painter->windowA = 1;
        painter->windowB = 2;
        gWindowThrowKind = kind;
        ScriptingTests::LogEntries entries;
        {
            LogCapture log;
            GUIManager::Repaint(0);
            for (const char* fault : {"pushing more GUIClips", "Invalid GUIClip"})
                EXPECT_EQ(log.Text().find(fault), std::string::npos) << log.Text();
        }
        int logged = 0, exits = 0;
        for (const ScriptingTests::LogEntries::Entry& entry : entries.entries)
        {
            logged += entry.message.find("window failed") != std::string::npos && entry.instanceID == 0 ? 1 : 0;
            exits += entry.message.find("ExitGUIException") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(logged, kind == 1 ? 4 : 0) << "two windows, in the layout pass and the repaint";
        EXPECT_EQ(exits, 0) << "the GUI's exit is not logged";
        EXPECT_EQ(InputLog(), "1:7,w2:7,w1:7") << kind;
        const GUIState& state = GetSpecificGUIState(0);
        EXPECT_TRUE(state.clipState.GetClips().empty());
        EXPECT_EQ(state.onGUIDepth, 0);
        EXPECT_EQ(state.currentObjectState, nullptr);
    }
}

// Automatic layout reads and moves windows of the current display by ID;
// without a window state it reads an empty rectangle and moves nothing.
TEST_F(GUIDispatchTest, TheLayoutsWindowCallsReadAndMoveTheCurrentDisplaysWindows)
{
    auto get = reinterpret_cast<void (*)(int, Rectf*)>(
        dravik_lookup_internal_call("VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,VorlaEngine.Rect&)"));
    auto move = reinterpret_cast<void (*)(int, const Rectf*)>(
        dravik_lookup_internal_call("VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,VorlaEngine.Rect&)"));
    ASSERT_NE(get, nullptr);
    ASSERT_NE(move, nullptr);
    GUIState& state = GetSpecificGUIState(0);
    Rectf rect(9, 9, 9, 9);
    get(1, &rect);
    EXPECT_EQ(rect, Rectf(0, 0, 0, 0));
    const Rectf moved(5, 6, 7, 8);
    move(1, &moved);
    EXPECT_EQ(state.windowState, nullptr);

    guiwindows::DeclareWindow(state, 0, {1, Rectf(1, 2, 3, 4)});
    get(1, &rect);
    EXPECT_EQ(rect, Rectf(1, 2, 3, 4));
    move(1, &moved);
    get(1, &rect);
    EXPECT_EQ(rect, moved);
    EXPECT_TRUE(state.windowState->windows[0]->moved);
    get(2, &rect);
    EXPECT_EQ(rect, Rectf(0, 0, 0, 0));
}

// In its layout pass a window's function runs inside the window's layout
// group, which the window's width and height bind when it forces its
// rectangle and which is measured at the end of the function.
TEST_F(GUIDispatchTest, AWindowThatForcesItsRectangleLaysOutAtItsSize)
{
    for (int force : {0, 1})
    {
        TearDown();
        SetUp();
        GUIScript* painter = AddPainter(1);
        painter->windowB = 2;
        painter->forceRect = force;
        GUIManager::Repaint(0);
        const VorlaEngineScripts::GUILayoutEntryScript& group = VorlaEngineScripts::GUILayoutUtilitySelectIDList(2, true)->topLevel->base;
        const float size = force != 0 ? 100.0f : 0.0f;
        EXPECT_EQ(group.rect.m_Width, size) << force << " (the empty content's size unforced)";
        EXPECT_EQ(group.rect.m_Height, size) << force;
    }
}

TEST_F(GUIDispatchTest, AnUnusedMouseDownClearsTheFocusOfItsOwnDisplayOnly)
{
    GUIScript* painter = AddPainter(1);
    GUIManager& manager = *GetGUIManagerPtr();
    manager.GetKeyboardState(0).keyboardControl = 42;
    manager.GetKeyboardState(1).keyboardControl = 43;
    Queue({Event(0, 1)});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(manager.GetKeyboardState(0).keyboardControl, 42);
    EXPECT_EQ(manager.GetKeyboardState(1).keyboardControl, 0);

    painter->useType = 0;
    Queue({Event(0, 0)});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(manager.GetKeyboardState(0).keyboardControl, 42) << "a used MouseDown keeps the focus";
    Queue({Event(1, 0)});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(manager.GetKeyboardState(0).keyboardControl, 42) << "MouseUp never clears it";
    painter->useType = -1;
    Queue({Event(0, 0)});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(manager.GetKeyboardState(0).keyboardControl, 0);
}

// Tab (9) or back-tab (25) on KeyDown cycles the focus over the scripts' ID
// lists; shift reverses it.
TEST_F(GUIDispatchTest, ShiftTabTakesTheFocusedListsPreviousControl)
{
    GUIScript* painter = AddPainter(1);
    GUIManager& manager = *GetGUIManagerPtr();
    struct Case
    {
        int previous;
        uint16_t character;
        int modifiers;
        int expected;
        bool used = false;
    };
    const Case cases[] = {
        {17, 9, 1, 17},
        {17, 25, 1, 17},
        {17, 'x', 1, 99},
        {-1, 9, 1, 0},
        // Forward: no next control and no list with a first one.
        {17, 9, 0, 0},
        // A used tab moves nothing.
        {17, 9, 1, 99, true},
    };
    for (const Case& c : cases)
    {
        painter->previousControl = c.previous;
        painter->useType = c.used ? 4 : -1;
        manager.GetKeyboardState(0).keyboardControl = 99;
        InputEvent event = Event(4, 0, c.character);
        event.modifiers = c.modifiers;
        Queue({event});
        GUIManager::SendQueuedEvents();
        GetGUIEventManager().ClearEvents();
        EXPECT_EQ(manager.GetKeyboardState(0).keyboardControl, c.expected) << c.previous << " " << c.character;
    }
}

// With a window in focus, tab cycles over that window's controls alone.
TEST_F(GUIDispatchTest, TabCyclesOverTheFocusedWindowsControls)
{
    GUIScript* painter = AddPainter(1);
    painter->windowA = 1;
    painter->previousControl = 17;
    gWindowPreviousControl = 23;
    GUIManager& manager = *GetGUIManagerPtr();
    InputEvent backTab = Event(4, 0, 9);
    backTab.modifiers = 1;
    InputEvent outside = Event(0);
    outside.mousePosition = Vector2f(300, 300);
    struct Step
    {
        InputEvent click;
        int expected;
    };
    for (const Step& step : {Step{Event(0), 23}, Step{outside, 17}})
    {
        Queue({step.click});
        GUIManager::SendQueuedEvents();
        GetGUIEventManager().ClearEvents();
        Queue({backTab});
        GUIManager::SendQueuedEvents();
        GetGUIEventManager().ClearEvents();
        EXPECT_EQ(manager.GetKeyboardState(0).keyboardControl, step.expected);
    }
}

TEST_F(GUIDispatchTest, TheNextKeyboardControlWalksTheListsCyclically)
{
    IDList lists[3];
    lists[0].firstKeyboardControl = 1;
    lists[0].lastKeyboardControl = 2;
    lists[2].firstKeyboardControl = 5;
    lists[2].lastKeyboardControl = 6;
    dynamic_array<IDList*> all;
    for (IDList& list : lists)
        all.push_back(&list);
    const GUIState& state = GetSpecificGUIState(0);
    EXPECT_EQ(state.GetNextKeyboardControlID(all, true), 1) << "no focus: the first list's first";
    EXPECT_EQ(state.GetNextKeyboardControlID(all, false), 6) << "no focus: the last list's last";
    lists[0].hasKeyboardFocus = true;
    EXPECT_EQ(state.GetNextKeyboardControlID(all, true), 5) << "the empty list is skipped";
    EXPECT_EQ(state.GetNextKeyboardControlID(all, false), 6) << "backwards wraps to the end";
    lists[0].nextKeyboardControl = 2;
    EXPECT_EQ(state.GetNextKeyboardControlID(all, true), 2);
    lists[0].hasKeyboardFocus = false;
    lists[2].hasKeyboardFocus = true;
    EXPECT_EQ(state.GetNextKeyboardControlID(all, true), 1) << "forward wraps to the start";
    EXPECT_EQ(state.GetNextKeyboardControlID(all, false), 2);
}

// Disabled, a script sees every event but Repaint, Layout and Used as Ignore.
TEST_F(GUIDispatchTest, ADisabledGUISeesIgnoreButForRepaintLayoutAndUsed)
{
    AddPainter(1)->disable = 1;
    Queue({Event(0), Event(3), Event(4), Event(6), Event(12), Event(13)});
    GUIManager::SendQueuedEvents();
    GUIManager::Repaint(0);
    EXPECT_EQ(Joined(gLog), "1:8,1:11,1:8,1:11,1:8,1:11,1:8,1:11,1:8,1:12,1:8,1:11,1:8,1:7");
}

// An exception out of OnGUI is logged with the script's instance ID and
// counts as not used; the GUI's exit is silent and reports the event as it
// stands (used here: the walk stops). Either way the clip stack is emptied
// and the call bracket closed before the next script runs, and the event
// goes on with its absolute mouse position, not the one local to the clip.
TEST_F(GUIDispatchTest, AnExceptionFromOnGUIIsLoggedUnlessItIsTheGUIsExit)
{
    struct Case
    {
        int throwKind;
        int useType;
        bool logged;
        const char* heard;
        int queuedAfter;
    };
    const Case cases[] = {
        {1, -1, true, "1:4,2:4", 1},
        {2, 4, false, "1:4", 0},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        GUIScript* thrower = AddPainter(1);
        thrower->throwKind = c.throwKind;
        thrower->useType = c.useType;
        AddPainter(2);
        const int32_t throwerID = m_Behaviours[0];
        Queue({Event(4)});
        ScriptingTests::LogEntries entries;
        {
            LogCapture log;
            GUIManager::SendQueuedEvents();
        }
        bool logged = false;
        for (const ScriptingTests::LogEntries::Entry& entry : entries.entries)
            logged = logged || (entry.message.find("painter failed") != std::string::npos && entry.instanceID == throwerID);
        EXPECT_EQ(logged, c.logged) << c.throwKind;
        EXPECT_EQ(InputLog(), c.heard) << c.throwKind;
        EXPECT_EQ(GetGUIEventManager().GetEventCount(), c.queuedAfter) << c.throwKind;
        EXPECT_TRUE(GetSpecificGUIState(0).clipState.GetClips().empty());
        EXPECT_EQ(GetSpecificGUIState(0).onGUIDepth, 0);
        EXPECT_EQ(GetSpecificGUIState(0).currentObjectState, nullptr);
        for (const Vector2f& mouse : gMouse)
            EXPECT_EQ(mouse, Vector2f(5, 5)) << c.throwKind;
    }
}

TEST_F(GUIDispatchTest, ALockedCursorDispatchesTheMouseFarOutside)
{
    struct LockedScreen : ScreenManager
    {
        CursorLockMode GetLockCursor() const override { return kCursorLocked; }
        int GetWidth() const override { return 1125; }
        int GetHeight() const override { return 2436; }
    } locked;
    ScreenManager* saved = gScreenManager;
    gScreenManager = &locked;
    AddPainter(1);
    Queue({Event(0), Event(3)});
    GUIManager::SendQueuedEvents();
    GUIManager::Repaint(0);
    gScreenManager = saved;
    ASSERT_EQ(gMouse.size(), 6u);
    for (const Vector2f& mouse : gMouse)
        EXPECT_EQ(mouse, Vector2f(-10000, -10000));
}

TEST_F(GUIDispatchTest, AScriptTargetingDisplayOneHearsOnlyItsEvents)
{
    AddPainter(1);
    AddPainter(2, 0, "SecondDisplayPainter");
    EXPECT_EQ(Behaviour(0).GetGUIDisplayTarget(), 1);
    EXPECT_EQ(Behaviour(1).GetGUIDisplayTarget(), 2);
    Queue({Event(4, 0), Event(4, 1), Event(4, 2)});
    GUIManager::SendQueuedEvents();
    GUIManager::Repaint(1);
    EXPECT_EQ(InputLog(), "1:4,2:4,2:7");

    const std::pair<const char*, int> inherited[] = {
        {"VirtualSecondDisplayPainter", 2}, {"OverridingPainter", 2}, {"HidingPainter", 1}};
    for (const auto& [className, mask] : inherited)
    {
        AddPainter(3, 0, className);
        EXPECT_EQ(Behaviour(static_cast<int>(m_Behaviours.size()) - 1).GetGUIDisplayTarget(), mask) << className;
    }
}

TEST_F(GUIDispatchTest, NoOnGUIRunsDuringADomainReload)
{
    AddPainter(1)->useType = 4;
    GlobalCallbacks::Get().beforeScriptDomainReload.Invoke();
    Queue({Event(4, 0, 'a')});
    GUIManager::SendQueuedEvents();
    GUIManager::Repaint(0);
    EXPECT_EQ(Joined(gLog), "");
    EXPECT_EQ(QueuedCharacters(), std::vector<int>{'a'});
    GlobalCallbacks::Get().assembliesLoaded.Invoke();
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(InputLog(), "1:4");
    EXPECT_EQ(QueuedCharacters(), std::vector<int>{});
}

TEST_F(GUIDispatchTest, TheLastEventOfEachDisplayBecomesItsRepaint)
{
    AddPainter(1);
    InputEvent moved = Event(InputEvent::kMouseMove, 0);
    moved.mousePosition = Vector2f(30, 40);
    InputEvent other = Event(4, 1);
    other.mousePosition = Vector2f(7, 8);
    Queue({Event(0, 0), moved, other});
    GUIManager::SendQueuedEvents();
    gMouse.clear();
    GUIManager::Repaint(0);
    ASSERT_FALSE(gMouse.empty());
    EXPECT_EQ(gMouse.back(), Vector2f(30, 40));
    EXPECT_EQ(GetGUIManagerPtr()->GetLastEvent(1).mousePosition, Vector2f(7, 8));
}

// Mend: an event of a display outside 0 to 7 touches no state and is not
// dispatched (it stays queued); no display index outside them is pushed.
TEST_F(GUIDispatchTest, DisplayIndicesOutsideTheEightStatesAreRefused)
{
    AddPainter(1)->useType = 4;
    Queue({Event(4, 8, 'x'), Event(4, -1, 'y'), Event(4, 0, 'a')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(InputLog(), "1:4");
    EXPECT_EQ(QueuedCharacters(), (std::vector<int>{'x', 'y'}));

    InputEvent direct = Event(4, 8);
    GetGUIManagerPtr()->DoGUIEvent(direct, true);
    EXPECT_EQ(direct.type, 4);
    GUIManager::Repaint(8);
    GUIManager::Repaint(-1);
    EXPECT_EQ(InputLog(), "1:4");

    InputEvent managed;
    EXPECT_FALSE(SetManagedEventForDisplay(8, &managed));
    EXPECT_FALSE(SetManagedEventForDisplay(-1, &managed));
    EXPECT_EQ(GetSpecificGUIStatePtr(8), nullptr);
    LogCapture log;
    EXPECT_FALSE(GUIStatePushDisplayIndex(8));
    EXPECT_EQ(GUIStateDisplayStackDepth(), 0);
    EXPECT_NE(log.Text().find("outside 0 to 7"), std::string::npos);
}

TEST_F(GUIDispatchTest, TheDisplayStackRefusesAPushBeyondItsSize)
{
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        ASSERT_TRUE(GUIStatePushDisplayIndex(i % kGUIDisplayCount));
    EXPECT_EQ(&GetGUIState(), &GetSpecificGUIState((kGUIDisplayStackSize - 1) % kGUIDisplayCount));
    {
        LogCapture log;
        EXPECT_FALSE(GUIStatePushDisplayIndex(0));
        EXPECT_NE(log.Text().find("display stack"), std::string::npos);
    }
    for (int i = kGUIDisplayStackSize - 1; i >= 0; --i)
        EXPECT_EQ(GUIStatePopDisplayIndex(), i % kGUIDisplayCount);
    EXPECT_EQ(GUIStatePopDisplayIndex(), -1);
    EXPECT_EQ(&GetGUIState(), &GetSpecificGUIState(0));
}
// Whatever one OnGUI leaves in the state (depth, colours, disabled, changed,
// the focus found in its ID list), the next call starts from the defaults.
TEST_F(GUIDispatchTest, EveryOnGUIStartsFromTheDefaultState)
{
    GUIScript* messy = AddPainter(1, 5);
    messy->disable = 1;
    messy->scribble = 1;
    messy->previousControl = 17;
    AddPainter(2, 0);
    Queue({Event(4, 0, 'x')});
    GUIManager::SendQueuedEvents();
    GUIManager::Repaint(0);
    EXPECT_EQ(gEntry.size(), 8u);
    EXPECT_EQ(Joined(gEntry), "101w1o-1,101w1o-1,101w1o-1,101w1o-1,101w1o-1,101w1o-1,101w1o-1,101w1o-1");
    EXPECT_EQ(GetSpecificGUIState(0).onGUIDepth, 0);
    EXPECT_EQ(GetSpecificGUIState(0).currentObjectState, nullptr);
}

// Scripts without automatic layout are called during the walk over the
// registered scripts, with the event as it came, until one uses it; the
// layout scripts follow (layout pass, then the event unless already used).
TEST_F(GUIDispatchTest, NoLayoutScriptsAreCalledAtOnceUntilOneUsesTheEvent)
{
    struct Case
    {
        int type;
        int useByTag;
        const char* heard;
        int queuedAfter;
    };
    const Case cases[] = {
        {4, 0, "1:4,3:4,4:4,2:8,2:4", 1},
        // Mend: the layout pass that follows must not hide this use from the queue.
        {4, 3, "1:4,3:4,2:8", 0},
        {4, 2, "1:4,3:4,4:4,2:8,2:4", 0},
        // The repaint draws the layout scripts even after a no-layout user.
        {7, 3, "1:7,3:7,2:8,2:7", -1},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        GUIScript* painters[4];
        for (int tag = 1; tag <= 4; ++tag)
        {
            painters[tag - 1] = AddPainter(tag);
            Behaviour(tag - 1).SetUseGUILayout(tag == 2);
        }
        if (c.useByTag != 0)
            painters[c.useByTag - 1]->useType = c.type;
        if (c.type == 7)
            GUIManager::Repaint(0);
        else
        {
            Queue({Event(c.type)});
            GUIManager::SendQueuedEvents();
            EXPECT_EQ(GetGUIEventManager().GetEventCount(), c.queuedAfter) << c.useByTag;
        }
        EXPECT_EQ(Joined(gLog), c.heard) << c.type << " " << c.useByTag;
    }
}

// With a modal window the windows take an input event before the front-most
// script; the modal window is drawn after everything else.
TEST_F(GUIDispatchTest, AModalWindowTakesInputFirstAndIsDrawnLast)
{
    AddPainter(5, 5);
    GUIScript* front = AddPainter(0, 0);
    front->modalWindow = 9;
    GUIManager::Repaint(0);
    ASSERT_NE(Windows(), nullptr);
    ASSERT_NE(Windows()->modalWindow, nullptr);

    gLog.clear();
    Queue({Event(4, 0, 'k')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(Joined(gLog), "5:8,0:8,w9:8,w9:4,0:4,5:4");
    gLog.clear();
    GUIManager::Repaint(0);
    EXPECT_EQ(Joined(gLog), "5:8,0:8,w9:8,5:7,0:7,w9:7");

    // Once no script declares it, the modal window is gone and the scripts
    // come first again.
    front->modalWindow = 0;
    GUIManager::Repaint(0);
    EXPECT_EQ(Windows()->modalWindow, nullptr);
    GetGUIEventManager().ClearEvents();
    gLog.clear();
    Queue({Event(4, 0, 'k')});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(Joined(gLog), "5:8,0:8,0:4,5:4");
}

// The GUI used the mouse when a press or release was used since the last
// repaint; then the mouse messages hear that it moved.
TEST_F(GUIDispatchTest, TheMouseCountsAsUsedFromAUsedPressUntilTheNextRepaint)
{
    GUIScript* painter = AddPainter(1);
    struct Step
    {
        int type;
        bool used;
        bool mouseUsed;
    };
    const Step steps[] = {
        {0, false, false}, {0, true, true}, {4, false, true}, {1, false, true},
        {7, false, false}, {4, true, false}, {3, true, false}, {1, true, true},
    };
    for (const Step& step : steps)
    {
        VorlaEngineScripts::MouseEvents().mouseUsed = false;
        painter->useType = step.used ? step.type : -1;
        if (step.type == 7)
            GUIManager::Repaint(0);
        else
        {
            Queue({Event(step.type)});
            GUIManager::SendQueuedEvents();
            GetGUIEventManager().ClearEvents();
        }
        EXPECT_EQ(GetGUIManagerPtr()->GetLastMouseUsed(), step.mouseUsed) << step.type << " " << step.used;
        EXPECT_EQ(VorlaEngineScripts::MouseEvents().mouseUsed, step.mouseUsed) << step.type << " " << step.used;
    }
}

// Outside the current clip area the clip-bound mouse events read as Ignore;
// inside it every type reads as stored.
TEST_F(GUIDispatchTest, ClipBoundEventsOutsideTheClipAreaReadAsIgnore)
{
    GUIState& state = GetSpecificGUIState(0);
    for (int type = 0; type <= 21; ++type)
    {
        InputEvent event = Event(type);
        event.mousePosition = Vector2f(50, 50);
        state.clipState.BeginOnGUI(event);
        EXPECT_EQ(IMGUI::GetEventType(state, event), type) << "inside, " << type;
        state.clipState.Push(event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0));
        const bool clipBound = type == 0 || type == 1 || type == 9 || type == 10 || type == 16;
        EXPECT_EQ(IMGUI::GetEventType(state, event), clipBound ? InputEvent::kIgnore : type) << "outside, " << type;
        state.clipState.EndThroughException();
    }
}

// A script destroyed by another one during the dispatch is skipped from then
// on, in the layout pass, the event and the tab cycling.
TEST_F(GUIDispatchTest, AScriptDestroyedDuringTheDispatchIsSkipped)
{
    GUIScript* destroyer = AddPainter(1);
    AddPainter(2);
    AddPainter(3)->previousControl = 31;
    destroyer->destroyTag = 2;
    InputEvent tab = Event(4, 0, 9);
    tab.modifiers = 1;
    Queue({tab});
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(Object::IDToPointer(gTagObjects[2]), nullptr);
    EXPECT_EQ(Joined(gLog), "1:8,3:8,1:4,3:4");
    EXPECT_EQ(GetGUIManagerPtr()->GetKeyboardState(0).keyboardControl, 31);
    EXPECT_EQ(GetGUIManagerPtr()->GetGUIScriptCount(), 2);
}
} // namespace
