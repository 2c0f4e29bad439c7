// The pointer input base and the standalone module over a fake input source
// and a raycaster of fixed rectangles: move directions, drag thresholds,
// hover changes, touches, clicks and their counts, drags inside a scroll
// area, held axes and the navigation buttons.
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Events/EventTrigger.h"
#include "Scripts/UI/Events/StandaloneInputModule.h"
#include "Scripts/UI/UIScriptClasses.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Scripts/UI/Events/EventTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <array>

// Runs the event system one frame at a time on scripted input and compares the text the recorders
// leave behind. A test fills FakeInput() and lays out hit rectangles with Object, then calls
// Frame, which sets the clock, updates the event system and so lets the module send its events;
// the test then reads RecordedText() or the pointer data the module keeps. The fake input, the hit
// list, the record and the engine clock are global, so SetUp resets them and TearDown puts the
// clock back. Because the record keeps growing, tests clear it before the step they want to judge.
extern ScreenManager* gScreenManager;

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Touch phases as MakeTouch takes them. The value 2 is left out because no test here sends it.
constexpr int32_t kBegan = 0;
constexpr int32_t kMoved = 1;
constexpr int32_t kEnded = 3;
constexpr int32_t kCanceled = 4;

struct InputModuleTest : ::testing::Test
{
    GameObject* root = nullptr;
    EventSystemScript* system = nullptr;
    StandaloneInputModuleScript* module = nullptr;
    // Copy of the engine's clock, taken before Frame overwrites unscaledTime and restored in
    // TearDown, so that other tests don't inherit a time such as 210.
    TimeManager::ClockState savedClock{};

    // The order matters: the fake source must be in place before the first Frame, or the module
    // would start on another input source.
    void SetUp() override
    {
        InitializeBatchDelete();
        // The screen manager is created once and stays for the following tests, as TearDown
        // doesn't remove it.
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        RecorderClass("EventRecorder");
        savedClock = GetTimeManager().activeClock;
        FakeInput() = FakeInputState{};
        FixedHits().clear();
        root = &NewUIObject("root");
        system = reinterpret_cast<EventSystemScript*>(AddScript(*root, UIClass("EventSystem")));
        module = reinterpret_cast<StandaloneInputModuleScript*>(AddScript(*root, UIClass("StandaloneInputModule")));
        // A failed assertion here returns from SetUp at once and the test body is skipped, but
        // TearDown still runs, by which time root is set.
        ASSERT_NE(module, nullptr);
        UseFakeInput(&module->base.base, *root);
        AddScript(*root, FixedRaycasterClass());
        Frame(0.0);   // activates the module
        // Drops what earlier tests and the activating frame recorded, so each test starts from an
        // empty record.
        RecordedEvents().clear();
    }
    void TearDown() override
    {
        DestroyNow(*root);
        // The entries hold raw pointers to script objects of the test that just ended, so none may
        // survive into the next one.
        FixedHits().clear();
        GetTimeManager().activeClock = savedClock;
        CleanupBatchDelete();
    }
    // A null parent means root, which ties the object's life to root's in TearDown. The rectangle
    // is in pointer coordinates and isn't relative to the parent; the parent matters for how
    // events climb the hierarchy.
    GameObject& Object(const char* name, GameObject* parent, float left, float bottom, float right, float top)
    {
        GameObject& go = NewUIObject(name, parent != nullptr ? parent : root);
        // The raycaster reports in list order, so the front of the list is the topmost hit. With P
        // added and then C, a pointer inside both hits C first.
        FixedHits().insert(FixedHits().begin(), {ScriptObject(go), left, bottom, right, top});   // later objects lie in front
        return go;
    }
    // One frame at the time: the module updates and processes, then the frame's edges clear.
    void Frame(double time)
    {
        GetTimeManager().activeClock.unscaledTime = time;
        EventSystemUpdate(system);
        FakeInputState& in = FakeInput();
        // Down and up last for one frame, as in real input. Held buttons, touches, axes and the
        // mouse position stay as they are until the test changes them, so a held button needs to
        // be set just once.
        for (int b = 0; b < 3; ++b)
            in.buttonDown[b] = in.buttonUp[b] = false;
        in.namedButtonsDown.clear();
        in.scrollDelta = {0, 0};
    }
    void MouseAt(float x, float y) { FakeInput().mousePosition = {x, y}; }
    // Takes two frames: press at the given time, release 0.01 s later at the same point. It leaves
    // the button up and the mouse where it clicked.
    void Click(double time, float x, float y)
    {
        MouseAt(x, y);
        FakeInput().buttonDown[0] = true;
        FakeInput().buttonHeld[0] = true;
        Frame(time);
        FakeInput().buttonUp[0] = true;
        FakeInput().buttonHeld[0] = false;
        Frame(time + 0.01);
    }
    // The mouse's data outlives the release, so click counts and lastPress can be read after
    // Click. A touch's data doesn't.
    PointerEventDataScript* Mouse() { return GetLastPointerEventData(&module->base, kMouseLeftId); }
};

TEST(PointerInputRules, MoveDirectionsDragThresholdsAndPressStates)
{
    struct Case
    {
        float x, y;
        int32_t direction;
    };
    // The length of the vector decides whether there is a move at all: (0.4, 0.4) is about 0.57
    // long and gives none, (0.5, 0.5) is about 0.71 and gives one. The larger component then picks
    // the axis, and a tie goes to the vertical one, hence up.
    for (const Case& c : {Case{0.4f, 0.4f, kMoveNone}, Case{0.5f, 0.5f, kMoveUp}, Case{-1.0f, 0.2f, kMoveLeft}, Case{0.3f, -0.9f, kMoveDown},
                          Case{0.7f, 0.1f, kMoveRight}})
        EXPECT_EQ(DetermineMoveDirection(c.x, c.y), c.direction) << c.x << ", " << c.y;

    EXPECT_TRUE(ShouldStartDrag({0, 0}, {3, 4}, 5.0f, true)) << "exactly the threshold starts a drag";
    // The distance is about 4.92, just short of 5.
    EXPECT_FALSE(ShouldStartDrag({0, 0}, {3, 3.9f}, 5.0f, true));
    // With the last argument false the threshold doesn't count, so even a pointer that hasn't
    // moved starts a drag.
    EXPECT_TRUE(ShouldStartDrag({0, 0}, {0, 0}, 5.0f, false));
}

TEST_F(InputModuleTest, AnInputSourceDestroyedUnderTheModuleIsReplacedOnTheNextRead)
{
    // This module gets no fake source, so ModuleInput has to supply one by itself.
    GameObject& other = NewUIObject("other", root);
    AddScript(other, UIClass("EventSystem"));
    auto* second = reinterpret_cast<BaseInputModuleScript*>(AddScript(other, UIClass("StandaloneInputModule")));
    BaseInputScript* first = ModuleInput(second);
    ASSERT_FALSE(IsNullObject(first));
    // Destroys the native object behind the script object. The script object's address is still
    // there to compare with, which the last check relies on.
    DestroyObjectHighLevel(reinterpret_cast<ObjectScript*>(first)->m_CachedPtr);
    BaseInputScript* replaced = ModuleInput(second);
    EXPECT_FALSE(IsNullObject(replaced)) << "a destroyed source counts as none";
    EXPECT_NE(replaced, first);
}

TEST_F(InputModuleTest, ThePressStateOfAButtonDownAndUpInOneFrameIsBoth)
{
    // No Frame runs here: it would clear both edges before the state could be read.
    FakeInput().buttonDown[1] = FakeInput().buttonUp[1] = true;
    EXPECT_EQ(StateForMouseButton(&module->base, 1), kFramePressedAndReleased);
    MouseButtonEventDataScript data{};
    data.buttonState = kFramePressedAndReleased;
    EXPECT_TRUE(MouseButtonPressedThisFrame(&data));
    EXPECT_TRUE(MouseButtonReleasedThisFrame(&data));
}

TEST_F(InputModuleTest, MovingFromAChildToItsSiblingExitsAndEntersOnlyThoseTwo)
{
    // P covers both halves, so it is hovered through C as well as through D and must get no event
    // when the pointer crosses over.
    GameObject& panel = Object("P", nullptr, 0, 0, 100, 100);
    GameObject& c = Object("C", &panel, 0, 0, 50, 100);
    GameObject& d = Object("D", &panel, 50, 0, 100, 100);
    for (GameObject* go : {&panel, &c, &d})
        AddRecorder(*go, "HoverRecorder");

    MouseAt(20, 50);
    Frame(1.0);
    EXPECT_EQ(RecordedText(), "C:PointerEnter,P:PointerEnter");
    RecordedEvents().clear();
    MouseAt(80, 50);
    Frame(1.1);
    EXPECT_EQ(RecordedText(), "C:PointerExit,D:PointerEnter");
    EXPECT_TRUE(EventSystemIsPointerOverGameObject(system, kMouseLeftId));

    RecordedEvents().clear();
    MouseAt(500, 500);
    Frame(1.2);
    // The order follows the hovered list: entering C made it C, P; leaving C left P; entering D
    // appended it, giving P, D.
    EXPECT_EQ(RecordedText(), "P:PointerExit,D:PointerExit") << "off everything: every hovered object in list order";
    EXPECT_EQ(Mouse()->pointerEnter, nullptr);
    EXPECT_EQ(dravik_list_count(Mouse()->hovered), 0);
}

// Stands in for the global screen manager during a single frame. It reports a locked cursor and
// still answers with a screen size.
struct LockedScreen : ScreenManager
{
    CursorLockMode GetLockCursor() const override { return kCursorLocked; }
    int GetWidth() const override { return 1125; }
    int GetHeight() const override { return 2436; }
};

TEST_F(InputModuleTest, ALockedCursorReadsMinusOneLeavesEverythingAndNeverDrags)
{
    GameObject& area = Object("area", nullptr, 0, 0, 100, 100);
    AddRecorder(area, "DragRecorder");
    AddRecorder(area, "HoverRecorder");
    MouseAt(10, 10);
    Frame(1.0);
    // The button goes down and stays held, so the later jump from (10, 10) to (60, 60) would be
    // far enough for a drag if the cursor weren't locked.
    FakeInput().buttonDown[0] = FakeInput().buttonHeld[0] = true;
    Frame(1.1);
    RecordedEvents().clear();

    LockedScreen locked;
    ScreenManager* saved = gScreenManager;
    gScreenManager = &locked;
    MouseAt(60, 60);
    Frame(1.2);
    // Put back before the checks, since the global must not point at the local object once the
    // test returns.
    gScreenManager = saved;
    // The position (-1, -1) lies outside the area's rectangle, so nothing is hit and the hover
    // ends.
    EXPECT_EQ(Mouse()->position.x, -1.0f);
    EXPECT_EQ(Mouse()->position.y, -1.0f);
    EXPECT_EQ(Mouse()->delta.x, 0.0f);
    EXPECT_EQ(RecordedText(), "area:PointerExit") << "no drag, only the hover ends";
}

TEST_F(InputModuleTest, TouchesPressWithZeroDeltaCancelEmptyAndIndirectOnesAreIgnored)
{
    GameObject& button = Object("button", nullptr, 0, 0, 100, 100);
    AddRecorder(button, "ClickRecorder");

    // The touch arrives as moved, without a began phase before it. It has no earlier position, so
    // its delta is 0; the next frame goes from x 40 to 45 and gives 5.
    FakeInput().touches = {MakeTouch(3, 40, 40, kMoved)};
    Frame(1.0);
    PointerEventDataScript* data = GetLastPointerEventData(&module->base, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(RecordedText(), "button:PointerDown") << "a new touch is pressed whatever its phase";
    EXPECT_EQ(data->delta.x, 0.0f);
    FakeInput().touches = {MakeTouch(3, 45, 40, kMoved)};
    Frame(1.1);
    EXPECT_EQ(data->delta.x, 5.0f);

    RecordedEvents().clear();
    FakeInput().touches = {MakeTouch(3, 45, 40, kCanceled)};
    Frame(1.2);
    // The test kept its own pointer to the data, so it can still look at it although the module no
    // longer finds it under id 3.
    EXPECT_EQ(data->pointerCurrentRaycast.m_GameObject, nullptr) << "a cancelled touch casts nothing";
    EXPECT_EQ(RecordedText(), "button:PointerUp") << "released, without a click";
    EXPECT_EQ(GetLastPointerEventData(&module->base, 3), nullptr) << "its data goes at release";

    RecordedEvents().clear();
    // The last argument is the touch type; 1 marks the indirect touch. It lies on the button, so a
    // direct one would have been pressed.
    FakeInput().touches = {MakeTouch(4, 40, 40, kBegan, 1)};
    Frame(1.3);
    FakeInput().touches = {MakeTouch(4, 40, 40, kEnded, 1)};
    Frame(1.4);
    EXPECT_EQ(RecordedText(), "");
    EXPECT_EQ(GetLastPointerEventData(&module->base, 4), nullptr);
}

TEST_F(InputModuleTest, MouseClicksCountWithinAThirdOfASecondAndTapsCountOne)
{
    GameObject& button = Object("button", nullptr, 0, 0, 100, 100);
    AddRecorder(button, "ClickRecorder");
    struct Case
    {
        double gap;
        int32_t second;
    };
    double t = 10.0;
    // The gap runs from press to press: 10.0 and 10.25 make a double click, 15.0 and 15.35 two
    // single ones. The 5 s step keeps the second case from counting on from the first.
    for (const Case& c : {Case{0.25, 2}, Case{0.35, 1}})
    {
        Click(t, 50, 50);
        EXPECT_EQ(Mouse()->clickCount, 1);
        Click(t + c.gap, 50, 50);
        EXPECT_EQ(Mouse()->clickCount, c.second) << "gap " << c.gap;
        t += 5.0;
    }
    EXPECT_NE(RecordedText().find("button:PointerDown,button:PointerUp,button:PointerClick"), std::string::npos);

    // A touch's data goes at its release, so every tap starts counting anew.
    FakeInput().mousePresent = false;
    // The taps are 0.2 s apart, a gap at which mouse clicks would count 2. The count is read
    // between began and ended, while the data still exists.
    for (double when : {30.0, 30.2})
    {
        FakeInput().touches = {MakeTouch(0, 50, 50, kBegan)};
        Frame(when);
        PointerEventDataScript* tap = GetLastPointerEventData(&module->base, 0);
        ASSERT_NE(tap, nullptr);
        EXPECT_EQ(tap->clickCount, 1);
        FakeInput().touches = {MakeTouch(0, 50, 50, kEnded)};
        Frame(when + 0.05);
        FakeInput().touches.clear();
    }
}

TEST_F(InputModuleTest, APressOnAButtonsChildPressesAndClicksTheButton)
{
    GameObject& button = Object("button", nullptr, 0, 0, 100, 100);
    // The image lies in front and is what the pointer hits, but it has no handler, so the press
    // climbs to the button. lastPress therefore names the button and not the image.
    Object("image", &button, 10, 10, 90, 90);
    AddRecorder(button, "ClickRecorder");
    Click(1.0, 50, 50);
    EXPECT_EQ(RecordedText(), "button:PointerDown,button:PointerUp,button:PointerClick");
    EXPECT_EQ(Mouse()->lastPress, ScriptObject(button));
}

TEST_F(InputModuleTest, ADragInsideAScrollAreaCancelsTheButtonsClickAndDropsOnTheNearestAncestor)
{
    GameObject& area = Object("area", nullptr, 0, 0, 200, 200);
    GameObject& scroll = Object("scroll", &area, 0, 0, 200, 200);
    GameObject& button = Object("button", &scroll, 50, 50, 150, 150);
    AddRecorder(area, "DropRecorder");
    AddRecorder(scroll, "DragRecorder");
    AddRecorder(button, "ClickRecorder");

    MouseAt(100, 100);
    FakeInput().buttonDown[0] = FakeInput().buttonHeld[0] = true;
    Frame(1.0);
    EXPECT_EQ(RecordedText(), "button:PointerDown,scroll:InitializePotentialDrag");
    RecordedEvents().clear();
    MouseAt(104, 100);
    Frame(1.1);
    EXPECT_EQ(RecordedText(), "") << "4 px is below the threshold";
    // The distance is measured from the press at x 100, which makes 6 px, and not from the
    // previous frame, which would make 2.
    MouseAt(106, 100);
    Frame(1.2);
    // The pressed object and the dragged one differ, so the start of the drag releases the button
    // early. That is why the release below brings it neither pointer-up nor click.
    EXPECT_EQ(RecordedText(), "scroll:BeginDrag,button:PointerUp,scroll:Drag");
    RecordedEvents().clear();
    FakeInput().buttonUp[0] = true;
    FakeInput().buttonHeld[0] = false;
    Frame(1.3);
    // The pointer is over the button; neither it nor scroll handles drops, so the drop climbs to
    // area. It is sent before the drag ends.
    EXPECT_EQ(RecordedText(), "area:Drop,scroll:EndDrag") << "no click and no second pointer-up";
}

TEST_F(InputModuleTest, AHeldAxisMovesAtOnceAfterTheDelayAndThenAtTheRate)
{
    GameObject& selected = NewUIObject("selected", root);
    AddRecorder(selected, "ClickRecorder");
    // Move events go to the selected object. Selecting it is itself recorded, hence the clearing
    // afterwards.
    EventSystemSetSelectedGameObject(system, ScriptObject(selected));
    RecordedEvents().clear();

    FakeInput().horizontal = 1.0f;
    std::string moves;
    for (double t : {0.0, 0.2, 0.45, 0.51, 0.55, 0.6, 0.62, 0.7, 0.73})
    {
        RecordedEvents().clear();
        Frame(100.0 + t);
        moves += RecordedText().find("selected:Move") != std::string::npos ? "M" : ".";
    }
    // Moves come at 0.0, 0.51, 0.62 and 0.73. So the delay ends after 0.45 and by 0.51, and
    // repeats need more than the 0.09 s from 0.51 to 0.6, while 0.11 s is enough.
    EXPECT_EQ(moves, "M..M..M.M");

    // Zero actions per second: after the repeat delay, no more until the axis goes down anew.
    module->m_InputActionsPerSecond = 0.0f;
    // One frame with the axis at rest ends the first hold, so the next one starts its delay anew.
    FakeInput().horizontal = 0.0f;
    Frame(200.0);
    FakeInput().horizontal = 1.0f;
    moves.clear();
    for (double t : {0.0, 0.6, 1.0, 5.0})
    {
        RecordedEvents().clear();
        if (t == 0.0)
            FakeInput().namedButtonsDown = {"Horizontal"};
        Frame(201.0 + t);
        moves += RecordedText().find("selected:Move") != std::string::npos ? "M" : ".";
    }
    // The moves are the press at 0.0 and the one repeat at 0.6; holding on to 5.0 brings no more.
    EXPECT_EQ(moves, "MM..");
    FakeInput().namedButtonsDown = {"Horizontal"};
    RecordedEvents().clear();
    Frame(210.0);
    EXPECT_NE(RecordedText().find("selected:Move"), std::string::npos) << "going down as a button moves at once";
}

TEST_F(InputModuleTest, SubmitAndCancelInOneFrameBothGoSubmitFirstUnlessTheUpdateWasUsed)
{
    GameObject& selected = NewUIObject("selected", root);
    EventRecorderScript* recorder = AddRecorder(selected, "ClickRecorder");
    EventSystemSetSelectedGameObject(system, ScriptObject(selected));
    RecordedEvents().clear();
    FakeInput().namedButtonsDown = {"Submit", "Cancel"};
    Frame(1.0);
    EXPECT_EQ(RecordedText(), "selected:UpdateSelected,selected:Submit,selected:Cancel");

    // The recorder now uses the update event too, and a used update keeps submit and cancel from
    // being sent in that frame. The names must be set again because Frame cleared them.
    recorder->useEvents = true;
    RecordedEvents().clear();
    FakeInput().namedButtonsDown = {"Submit", "Cancel"};
    Frame(2.0);
    EXPECT_EQ(RecordedText(), "selected:UpdateSelected");
}

// ---- EventTrigger ----

std::vector<std::string> gTriggerCalls;
void FirstListener(BaseEventDataScript*) { gTriggerCalls.push_back("first"); }
void SecondListener(BaseEventDataScript*) { gTriggerCalls.push_back("second"); }
// The names and the single parameter must match the lookup by name in the test below. Both methods
// are static, so their delegates are made without a target.
const DravikMethodDefinition kListenerMethods[] = {
    {"First", "System.Void", "VorlaEngine.UI.BaseEventData", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&FirstListener>},
    {"Second", "System.Void", "VorlaEngine.UI.BaseEventData", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&SecondListener>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"UITests", "TriggerListeners", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

TEST_F(InputModuleTest, AnEventTriggerRunsEveryEntryOfTheEventsTypeInOrder)
{
    // A function-local static, so the classes are added once per process even if the test is
    // repeated.
    static const bool added = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kListenerClasses);
    ASSERT_TRUE(added);
    GameObject& target = Object("target", nullptr, 0, 0, 100, 100);
    auto* trigger = reinterpret_cast<EventTriggerScript*>(AddScript(target, UIClass("EventTrigger")));
    ASSERT_NE(trigger, nullptr);
    // The generic action is closed over BaseEventData to match the listeners' parameter.
    DravikClass* actionClass = dravik_class_inflate(dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine.Events",
                                                                           "VorlaAction`1"),
                                                    std::array<DravikClass*, 1>{UIClass("BaseEventData")});
    ASSERT_NE(actionClass, nullptr);
    // This is the trigger's own list, so entries added here take effect without being handed back.
    DravikObject* entries = EventTriggerTriggers(trigger);
    for (const char* listener : {"First", "Second"})
    {
        EventTriggerEntryScript* entry = NewEventTriggerEntry(kTriggerPointerClick);
        DravikMethod* method = dravik_class_get_method_from_name(TestClass("TriggerListeners"), listener, 1);
        AddVorlaEventListener(entry->callback, dravik_delegate_new(actionClass, nullptr, method));
        dravik_list_add(entries, entry);
    }
    // Click also sends a pointer-down, which reaches this entry. Having no listeners, it adds
    // nothing to the two expected calls.
    EventTriggerEntryScript* other = NewEventTriggerEntry(kTriggerPointerDown);
    EXPECT_EQ(NewEventTriggerEntry(kTriggerPointerClick)->eventID, kTriggerPointerClick);
    dravik_list_add(entries, other);

    gTriggerCalls.clear();
    Click(1.0, 50, 50);
    ASSERT_EQ(gTriggerCalls.size(), 2u) << "the pointer-down entry has no listeners";
    EXPECT_EQ(gTriggerCalls[0], "first");
    EXPECT_EQ(gTriggerCalls[1], "second");
}
} // namespace
