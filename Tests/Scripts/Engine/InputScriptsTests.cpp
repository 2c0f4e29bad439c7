/*
 * Feeds touches, keys, mouse state and on-screen keyboard answers in from the native side and
 * checks what scripts read back. Touches enter through Send, show up after InputProcess and are
 * read by index; keys and mouse state are set directly on the loaded manager. One test runs with
 * no manager at all and expects defaults. The keyboard tests install recording hooks that report
 * through file globals into a record owned by the fixture.
 */
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Input/Touch.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/InputScripts.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
const char kView = 0;

PlatformTouch MakeTouch(int id, int phase, float x, float y, double timestamp)
{
    PlatformTouch t{};
    // The identity is a number dressed as a pointer: id 1 gives 0x2001. The same id gives the same
    // value in every event, which is what ties a later move or end to the touch that began.
    t.identity = reinterpret_cast<const void*>(static_cast<uintptr_t>(0x2000 + id));
    t.view = &kView;
    t.phase = phase;
    t.timestamp = timestamp;
    t.tapCount = 1;
    t.inOwnView.location = Vector2f(x, y);
    // Previous and current location are equal, so a new touch carries no movement of its own.
    t.inOwnView.previousLocation = Vector2f(x, y);
    t.inOwnView.boundsSize = Vector2f(500.0f, 1000.0f);
    t.inMainView = t.inOwnView;
    return t;
}

// One event; the platform still knows the touches listed in alsoAlive.
void Send(std::initializer_list<PlatformTouch> changed, std::initializer_list<int> alsoAlive = {})
{
    std::vector<PlatformTouch> touches(changed);
    std::vector<const void*> all;
    for (const PlatformTouch& t : touches)
        all.push_back(t.identity);
    // Adds touches that did not change but are still down. Leaving one out would tell the input
    // code that the platform no longer knows it.
    for (int id : alsoAlive)
        all.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(0x2000 + id)));
    iphone::OnProcessTouchEvents(touches.data(), (int)touches.size(), all.data(), (int)all.size());
}

// Input as the running player has it: a loaded input manager and a screen.
class InputScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitScreenManager();
        // The view is twice the 500 by 1000 bounds that MakeTouch reports.
        g_ViewInfo.width = 1000;
        g_ViewInfo.height = 2000;
        InputInit();
        InputProcess();
        InputProcess();
    }
    void TearDown() override
    {
        // Input state is global and outlives the fixture, so the same three calls as in SetUp run
        // again before the next test.
        InputInit();
        InputProcess();
        InputProcess();
    }
    // Goes through the managed method, so a raised exception comes back in the Outcome. The name
    // hides the native function inside the fixture, which is why the test body writes ::GetTouch.
    Outcome GetTouch(int32_t index)
    {
        TouchScript touch{};
        (void)touch;
        return Call(EngineClass("Input"), "GetTouch", nullptr, {&index});
    }
    // As a member it is built before SetUp and destroyed after TearDown, so a manager exists
    // during both.
    LoadedInputManager input;
};
} // namespace

TEST_F(InputScriptTest, TouchesReachGetTouchWithTheirPhasesAndIndexOutOfBounds)
{
    Send({MakeTouch(1, kTouchBegan, 100, 100, 1.0), MakeTouch(2, kTouchBegan, 200, 300, 1.0)});
    InputProcess();
    ASSERT_EQ(InputTouchCount(), 2);
    TouchScript first = InputGetTouch(0);
    EXPECT_EQ(first.m_Phase, 0);
    EXPECT_EQ(first.m_Pressure, 1.0f);
    EXPECT_EQ(first.m_maximumPossiblePressure, 1.0f);
    EXPECT_EQ(first.m_PositionDelta.x, 0.0f);
    EXPECT_EQ(first.m_TimeDelta, 0.0f);
    Touch native{};
    ASSERT_TRUE(::GetTouch(1, native));
    TouchScript second = InputGetTouch(1);
    // Compares every byte, so the script struct must keep the native layout, field order and
    // padding included.
    EXPECT_EQ(std::memcmp(&native, &second, sizeof(Touch)), 0);   // copied whole

    // With two touches the valid indexes are 0 and 1, so 2 is the first one past the end and -1
    // lies below the start.
    for (int32_t index : {2, -1})
    {
        Outcome o = GetTouch(index);
        EXPECT_EQ(o.ExceptionClass(), "System.ArgumentException");
        EXPECT_EQ(o.ExceptionMessage(), "Index out of bounds.");
    }

    // Touch 2 has no event here but is listed as still alive, so it stays at index 1 and changes
    // from phase 0 to phase 2.
    Send({MakeTouch(1, kTouchMoved, 110, 100, 1.1)}, {2});
    InputProcess();
    EXPECT_EQ(InputGetTouch(0).m_Phase, 1);
    EXPECT_EQ(InputGetTouch(1).m_Phase, 2);   // no event: stationary
    Send({MakeTouch(1, kTouchEnded, 110, 100, 1.2), MakeTouch(2, kTouchCanceled, 200, 300, 1.2)});
    InputProcess();
    EXPECT_EQ(InputGetTouch(0).m_Phase, 3);
    EXPECT_EQ(InputGetTouch(1).m_Phase, 4);
    // Ended and cancelled touches stay readable for one InputProcess. This second pass, with no
    // new event, removes them, and index 0 becomes out of bounds.
    InputProcess();
    EXPECT_EQ(InputTouchCount(), 0);
    EXPECT_EQ(GetTouch(0).ExceptionMessage(), "Index out of bounds.");
    DravikClass* touchClass = EngineClass("Touch");
    EXPECT_NE(dravik_class_get_method_from_name(touchClass, "get_phase", 0), nullptr);
}

TEST_F(InputScriptTest, KeysAndMouseButtonsWithTheirRefusals)
{
    InputManager& manager = input.Get();
    manager.SetKeyState(97, true);
    // Mouse buttons share the key table: setting key 323 + 1 = 324 is what makes button 1 read as
    // pressed below.
    manager.SetKeyState(323 + 1, true);
    int32_t key = 0;
    EXPECT_FALSE(Call(EngineClass("Input"), "GetKeyInt", nullptr, {&key}).Bool());
    key = 97;
    EXPECT_TRUE(Call(EngineClass("Input"), "GetKeyInt", nullptr, {&key}).Bool());
    // Numbers outside the key range raise an exception, whereas key 0 above merely reads as not
    // pressed.
    for (int32_t bad : {670, -1})
    {
        Outcome o = Call(EngineClass("Input"), "GetKeyInt", nullptr, {&bad});
        EXPECT_EQ(o.ExceptionClass(), "System.ArgumentException");
        EXPECT_EQ(o.ExceptionMessage(), "Invalid KeyCode enum.");
    }
    int32_t button = 1;
    EXPECT_TRUE(Call(EngineClass("Input"), "GetMouseButton", nullptr, {&button}).Bool());
    EXPECT_TRUE(Call(EngineClass("Input"), "GetMouseButtonDown", nullptr, {&button}).Bool());
    // The button went down with no release since, so held and down are both true while up is
    // false.
    EXPECT_FALSE(Call(EngineClass("Input"), "GetMouseButtonUp", nullptr, {&button}).Bool());
    for (const char* name : {"GetMouseButton", "GetMouseButtonDown", "GetMouseButtonUp"})
        for (int32_t bad : {7, -1})
            EXPECT_EQ(Call(EngineClass("Input"), name, nullptr, {&bad}).ExceptionMessage(), "Invalid mouse button index.") << name << bad;

    manager.SetMousePosition(Vector2f(12, 34));
    // The getter returns a boxed struct; dereferencing it copies the value out, so the box need
    // not stay alive.
    const Vector3Script mouse = *static_cast<Vector3Script*>(dravik_object_unbox(Call(EngineClass("Input"), "get_mousePosition", nullptr).result));
    EXPECT_EQ(mouse.x, 12.0f);
    EXPECT_EQ(mouse.y, 34.0f);
    EXPECT_EQ(mouse.z, 0.0f);
    manager.SetCompositionString(core::string("kana"));
    EXPECT_EQ(Call(EngineClass("Input"), "get_compositionString", nullptr).String(), "kana");
    Vector2Script cursor{5, 6};
    Call(EngineClass("Input"), "set_compositionCursorPos", nullptr, {&cursor});
    // Read from the native manager, which shows that the managed setter wrote through to it.
    EXPECT_EQ(manager.GetCompositionCursorPos(), Vector2f(5, 6));
}

// Scripts may read input before the global managers are loaded.
TEST(InputScriptWithoutManager, ReadsGiveDefaultsAndWritesAreIgnored)
{
    // The test depends on no earlier fixture having left a manager behind, so it stops here if one
    // exists.
    ASSERT_EQ(GetInputManagerPtr(), nullptr);
    DravikClass* input = EngineClass("Input");
    EXPECT_EQ(Call(input, "get_compositionString", nullptr).String(), "");
    int32_t key = 97;
    EXPECT_FALSE(Call(input, "GetKeyInt", nullptr, {&key}).Bool());
    int32_t button = 0;
    for (const char* name : {"GetMouseButton", "GetMouseButtonDown", "GetMouseButtonUp"})
        EXPECT_FALSE(Call(input, name, nullptr, {&button}).Bool()) << name;
    int32_t bad = 7;
    // The index check applies without a manager too: button 0 gives false, but 7 still raises.
    EXPECT_EQ(Call(input, "GetMouseButton", nullptr, {&bad}).ExceptionMessage(), "Invalid mouse button index.");
    DravikString* axis = dravik_string_new("Horizontal");
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(Call(input, "GetAxisRaw", nullptr, {axis}).result)), 0.0f);
    EXPECT_FALSE(Call(input, "GetButtonDown", nullptr, {axis}).Bool());
    const Vector3Script mouse = *static_cast<Vector3Script*>(dravik_object_unbox(Call(input, "get_mousePosition", nullptr).result));
    EXPECT_EQ(mouse.x, 0.0f);
    EXPECT_EQ(mouse.y, 0.0f);
    for (const char* name : {"get_mouseScrollDelta", "get_compositionCursorPos"})
    {
        const Vector2Script v = *static_cast<Vector2Script*>(dravik_object_unbox(Call(input, name, nullptr).result));
        EXPECT_EQ(v.x, 0.0f) << name;
        EXPECT_EQ(v.y, 0.0f) << name;
    }
    int32_t mode = 1;
    EXPECT_EQ(Call(input, "set_imeCompositionMode", nullptr, {&mode}).exception, nullptr);
    // The write of 1 raised nothing and was dropped, so the mode still reads 0.
    EXPECT_EQ(Call(input, "get_imeCompositionMode", nullptr).Int(), 0);
    Vector2Script cursor{5, 6};
    EXPECT_EQ(Call(input, "set_compositionCursorPos", nullptr, {&cursor}).exception, nullptr);
}

namespace
{
struct KeyboardRecord
{
    std::vector<std::string> calls;
    // Atomic because a hook may be called from the finalizer thread while the test thread reads
    // the count.
    std::atomic<int> offMainCalls{0};
    // Taken when the record is constructed with its fixture, so it holds the thread that runs the
    // test.
    std::thread::id main = std::this_thread::get_id();
    void Note(const char* what)
    {
        calls.push_back(what);
        if (std::this_thread::get_id() != main)
            ++offMainCalls;
    }
};
// The hooks capture nothing and reach the current fixture's record through this pointer, so it
// must be set for as long as they are installed.
KeyboardRecord* gKeyboard = nullptr;
unsigned gType = 0;
// Starts at -1, which is neither flag value, so a 0 seen later must have come from the create
// hook.
int gSecure = -1, gAlert = -1;
std::string gPlaceholder;

class KeyboardScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gKeyboard = &record;
        KeyboardOnScreenHooks hooks{};
        hooks.create = [](unsigned type, int, int, int secure, int alert, const char*, const char* placeholder) {
            gKeyboard->Note("create");
            gType = type;
            gSecure = secure;
            gAlert = alert;
            gPlaceholder = placeholder;
        };
        hooks.show = [] { gKeyboard->Note("show"); };
        hooks.hide = [] { gKeyboard->Note("hide"); };
        hooks.getText = [] { gKeyboard->Note("getText"); return "typed"; };
        hooks.isActive = [] { gKeyboard->Note("isActive"); return 1; };
        hooks.isDone = [] { gKeyboard->Note("isDone"); return 1; };
        hooks.getSelection = [](int* start, int* length) { *start = 3; *length = 4; };
        hooks.canGetSelection = [] { return 1; };
        SetKeyboardOnScreenHooks(hooks);
    }
    void TearDown() override
    {
        // Hooks go first: one that ran after gKeyboard was cleared would dereference null.
        SetKeyboardOnScreenHooks({});
        gKeyboard = nullptr;
    }
    KeyboardRecord record;
};

// Kept out of line so that the reference to the new keyboard lives in a frame that is gone on
// return. Inlined, it could linger in the caller's frame and keep the object reachable.
__attribute__((noinline)) void OpenAndDrop()
{
    OpenTouchScreenKeyboard(dravik_string_new("x"), 0, true, false, false, false, dravik_string_empty());
}
} // namespace

TEST_F(KeyboardScriptTest, OpenPassesDefaultsAndStatesFollowTheKeyboard)
{
    DravikClass* keyboard = EngineClass("TouchScreenKeyboard");
    int32_t type = 4;
    bool yes = true, no = false;
    // Four arguments are given; the secure and alert flags and the placeholder are filled in on
    // the way, and reach the create hook as 0, 0 and an empty string.
    Outcome opened = Call(keyboard, "Open", nullptr, {dravik_string_new("start"), &type, &yes, &no});
    ASSERT_EQ(opened.exception, nullptr) << opened.ExceptionMessage();
    auto* k = reinterpret_cast<TouchScreenKeyboardScript*>(opened.result);
    ASSERT_NE(k->m_Ptr, nullptr);
    EXPECT_EQ(gType, 4u);
    EXPECT_EQ(gSecure, 0);
    EXPECT_EQ(gAlert, 0);
    EXPECT_EQ(gPlaceholder, "");
    EXPECT_EQ(Call(keyboard, "get_text", k).String(), "typed");
    EXPECT_TRUE(Call(keyboard, "get_active", k).Bool());
    EXPECT_TRUE(Call(keyboard, "get_done", k).Bool());
    const RangeIntScript selection = *static_cast<RangeIntScript*>(dravik_object_unbox(Call(keyboard, "get_selection", k).result));
    EXPECT_EQ(selection.start, 3);
    EXPECT_EQ(selection.length, 4);
    EXPECT_TRUE(Call(keyboard, "get_isSupported", nullptr).Bool());

    Call(keyboard, "Destroy", k);
    // The managed object outlives its native keyboard; a null m_Ptr marks that state, and the
    // calls below run against it.
    EXPECT_EQ(k->m_Ptr, nullptr);
    // Clears what opening, reading and destroying recorded, so the final check covers just the
    // calls made after Destroy.
    record.calls.clear();
    // The hook would still answer "typed", so an empty string shows it was not asked.
    EXPECT_EQ(Call(keyboard, "get_text", k).String(), "");
    Call(keyboard, "set_text", k, {dravik_string_new("ignored")});
    EXPECT_FALSE(Call(keyboard, "get_active", k).Bool());
    EXPECT_FALSE(Call(keyboard, "get_wasCanceled", k).Bool());
    EXPECT_TRUE(record.calls.empty());
}

TEST_F(KeyboardScriptTest, FinalizerDestroysWithoutTouchingThePlatformOffTheMainThread)
{
    OpenAndDrop();
    record.calls.clear();
    // Overwrites leftover stack contents, where an old copy of the keyboard pointer could keep the
    // object alive through the collections.
    ScriptingTests::WipeStack();
    for (int i = 0; i < 4; ++i)
    {
        dravik_gc_collect(0);
        // Finalizers run on another thread, so each round waits for them before the count is read.
        dravik_gc_wait_for_pending_finalizers();
    }
    // Opening happened on the test thread and does not count; a hook called from a finalizer would
    // raise this above 0.
    EXPECT_EQ(record.offMainCalls.load(), 0);
}
