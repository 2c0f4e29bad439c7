// Event data and delivery on real game objects: pointer data defaults and
// press bookkeeping, hits on destroyed objects, which components receive an
// event, failing handlers, hierarchy walks and selection changes.
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Events/ExecuteEvents.h"
#include "Scripts/UI/UIScriptClasses.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/UI/Events/EventTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <array>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Counts log entries, not occurrences: an entry holding the text twice adds one.
size_t CountContaining(const ScriptingTests::LogEntries& log, const char* text)
{
    size_t n = 0;
    for (const auto& entry : log.entries)
        n += entry.message.find(text) != std::string::npos ? 1 : 0;
    return n;
}

struct EventDispatchTest : ::testing::Test
{
    GameObject* root = nullptr;
    EventSystemScript* system = nullptr;

    // Registering the recorder classes also sets up the UI classes, so it has to come before
    // EventSystem is looked up. If the assertion fails, the test body is skipped but TearDown
    // still runs, by which time root is already set.
    void SetUp() override
    {
        InitializeBatchDelete();
        EventRecorderClass();
        root = &NewUIObject("root");
        system = reinterpret_cast<EventSystemScript*>(AddScript(*root, UIClass("EventSystem")));
        ASSERT_NE(system, nullptr);
        // The record is one global list, so entries of an earlier test would otherwise show up in
        // this one.
        RecordedEvents().clear();
    }
    void TearDown() override
    {
        // Tests parent their objects to root, so this one call also destroys them and the event
        // system.
        DestroyNow(*root);
        CleanupBatchDelete();
    }
    // Returns the event data cached by the system. Repeated calls give the same object, which the
    // identity check on ValidateEventData relies on.
    BaseEventDataScript* Data() { return EventSystemBaseEventDataCache(system); }
};

TEST_F(EventDispatchTest, NewPointerDataAndPressBookkeeping)
{
    PointerEventDataScript* data = NewPointerEventData(system);
    EXPECT_EQ(data->pointerId, -1);
    EXPECT_EQ(data->button, kInputButtonLeft);
    EXPECT_TRUE(data->useDragThreshold);
    EXPECT_FALSE(data->eligibleForClick);
    ASSERT_NE(data->hovered, nullptr);
    EXPECT_EQ(dravik_list_count(data->hovered), 0);
    EXPECT_EQ(PointerEventDataPressEventCamera(data), nullptr) << "no press hit, no raycaster asked";

    GameObjectScript* a = ScriptObject(NewUIObject("a", root));
    // The setter moves the old press into lastPress only when the press changes. From null to a,
    // lastPress becomes the old null; from a to a, nothing moves; from a to null, lastPress
    // becomes a.
    PointerEventDataSetPointerPress(data, a);
    EXPECT_EQ(data->lastPress, nullptr);
    PointerEventDataSetPointerPress(data, a);
    EXPECT_EQ(data->lastPress, nullptr) << "the same object keeps lastPress";
    PointerEventDataSetPointerPress(data, nullptr);
    EXPECT_EQ(data->m_PointerPress, nullptr);
    EXPECT_EQ(data->lastPress, a);

    AxisEventDataScript* axis = NewAxisEventData(system);
    EXPECT_EQ(axis->moveDir, kMoveNone);
}

TEST_F(EventDispatchTest, AHitOnADestroyedObjectIsNotValid)
{
    // Left outside root, because the test destroys this object itself.
    GameObject& hit = NewUIObject("hit");
    RaycastResultScript result{};
    // A zeroed result has neither an object nor a module, and validity needs both.
    EXPECT_FALSE(RaycastResultIsValid(result));
    result.m_GameObject = ScriptObject(hit);
    result.module = reinterpret_cast<BaseRaycasterScript*>(system);   // any live engine object stands in
    EXPECT_TRUE(RaycastResultIsValid(result));
    // Only the engine object goes away. The result still holds a non-null script pointer, so a
    // plain null comparison would go on calling it a hit.
    DestroyNow(hit);
    EXPECT_FALSE(RaycastResultIsValid(result));
    EXPECT_EQ(dravik_string_to_utf8(RaycastResultToString(result)), "");

    RaycastResultClear(result);
    EXPECT_EQ(result.m_GameObject, nullptr);
    // Clearing is not the same as zeroing: the normal is reset to point up.
    EXPECT_EQ(result.worldNormal.y, 1.0f);
}

TEST_F(EventDispatchTest, OnlyEnabledHandlersReceiveAndAFailingOneDoesNotStopTheNext)
{
    GameObject& target = NewUIObject("target", root);
    EventRecorderScript* first = AddRecorder(target);
    EventRecorderScript* second = AddRecorder(target);
    ASSERT_NE(second, nullptr);

    SetEnabled(&first->base.base, false);
    EXPECT_TRUE(ExecuteEvent(ScriptObject(target), Data(), kEventSubmit));
    EXPECT_EQ(RecordedText(), "target:Submit") << "the disabled one gets nothing";

    SetEnabled(&first->base.base, true);
    // The recorder notes the event before it throws, so a failing handler still leaves its entry
    // in the text.
    first->throws = true;
    RecordedEvents().clear();
    ScriptingTests::LogEntries log;
    // The result tells whether handlers were found, not whether they succeeded. The exception ends
    // up in the log and does not reach the caller.
    EXPECT_TRUE(ExecuteEvent(ScriptObject(target), Data(), kEventSubmit));
    EXPECT_EQ(RecordedText(), "target:Submit,target:Submit");
    EXPECT_EQ(CountContaining(log, "handler failed"), 1u);

    SetEnabled(&first->base.base, false);
    SetEnabled(&second->base.base, false);
    // With both recorders disabled nobody is left to receive the event, which counts as not
    // handled, just like a null target.
    EXPECT_FALSE(ExecuteEvent(ScriptObject(target), Data(), kEventSubmit));
    EXPECT_FALSE(ExecuteEvent(nullptr, Data(), kEventSubmit));
}

TEST_F(EventDispatchTest, EventDataOfTheWrongTypeIsLoggedPerHandler)
{
    GameObject& target = NewUIObject("target", root);
    AddRecorder(target);
    ScriptingTests::LogEntries log;
    // Data() is plain base data while a click handler expects pointer data. The handler is found,
    // so the call returns true, but the type check fails before the recorder runs and the record
    // stays empty.
    EXPECT_TRUE(ExecuteEvent(ScriptObject(target), Data(), kEventPointerClick));
    EXPECT_EQ(RecordedText(), "");
    EXPECT_EQ(CountContaining(log, "PointerEventData"), 1u);
}

TEST_F(EventDispatchTest, HierarchyWalksStopAtTheNearestHandler)
{
    GameObject& top = NewUIObject("top", root);
    GameObject& grandparent = NewUIObject("grandparent", &top);
    GameObject& parent = NewUIObject("parent", &grandparent);
    GameObject& child = NewUIObject("child", &parent);
    // Recorders sit on top and grandparent only, so a walk from child passes parent, finds
    // grandparent, and has one more candidate above it that must stay untouched.
    AddRecorder(top);
    AddRecorder(grandparent);

    EXPECT_EQ(ExecuteHierarchy(ScriptObject(child), Data(), kEventCancel), ScriptObject(grandparent));
    EXPECT_EQ(RecordedText(), "grandparent:Cancel") << "nothing above the one that handled";
    EXPECT_EQ(GetEventHandler(ScriptObject(child), kEventCancel), ScriptObject(grandparent));
    EXPECT_TRUE(CanHandleEvent(ScriptObject(grandparent), kEventCancel));
    // The check looks at the object alone; the handlers on its ancestors do not count.
    EXPECT_FALSE(CanHandleEvent(ScriptObject(parent), kEventCancel));

    // This makes parent and child inactive in the hierarchy too, yet the walk still climbs through
    // them and arrives at top.
    grandparent.SetSelfActive(false);
    EXPECT_EQ(GetEventHandler(ScriptObject(child), kEventCancel), ScriptObject(top)) << "inactive objects have no handlers";
    EXPECT_EQ(GetEventHandler(nullptr, kEventCancel), nullptr);
    EXPECT_EQ(ExecuteHierarchy(nullptr, Data(), kEventCancel), nullptr);
}

TEST_F(EventDispatchTest, SelectionChangesSendDeselectThenSelectAndRefuseNesting)
{
    GameObject& a = NewUIObject("a", root);
    GameObject& b = NewUIObject("b", root);
    GameObject& c = NewUIObject("c", root);
    EventRecorderScript* recorderB = AddRecorder(b);
    AddRecorder(a);
    AddRecorder(c);

    EventSystemSetSelectedGameObject(system, ScriptObject(a));
    EventSystemSetSelectedGameObject(system, ScriptObject(a));
    EXPECT_EQ(RecordedText(), "a:Select") << "selecting the selected object again sends nothing";

    // On its Select event this recorder asks the system to select c, while the change to b is
    // still in progress.
    recorderB->selectOnSelect = ScriptObject(c);
    RecordedEvents().clear();
    ScriptingTests::LogEntries log;
    EventSystemSetSelectedGameObject(system, ScriptObject(b));
    // The refused request sends nothing, so c has no entry, and b stays selected without a
    // Deselect.
    EXPECT_EQ(RecordedText(), "a:Deselect,b:Select");
    EXPECT_EQ(CountContaining(log, "while already selecting"), 1u);
    EXPECT_EQ(EventSystemCurrentSelectedGameObject(system), ScriptObject(b));
    // The guard has to be released after the refused call as well, or later selections would be
    // turned away.
    EXPECT_FALSE(system->m_SelectionGuard);
}
} // namespace

namespace
{
TEST(EventClasses, EveryClassOfTheEventSystemResolvesItsMembers)
{
    EnsureUIClasses();
    for (const char* name : {"MoveDirection", "InputButton", "FramePressState", "AbstractEventData", "BaseEventData", "AxisEventData",
                             "PointerEventData", "RaycastResult", "IPointerClickHandler", "IMoveHandler", "ExecuteEvents",
                             "ExecuteEvents/EventFunction`1", "BaseRaycaster", "RaycasterManager", "EventSystem"})
    {
        DravikClass* klass = UIClass(name);
        ASSERT_NE(klass, nullptr) << name;
        // One of the two lists may be empty: an enum brings only fields, and a handler interface
        // only methods.
        EXPECT_FALSE(dravik_class_get_methods(klass).empty() && dravik_class_get_fields(klass).empty()) << name;
    }
    // Raycast results are stored by value in script lists, so the native struct must have exactly
    // the size of the script's value type.
    EXPECT_EQ(dravik_class_value_size(UIClass("RaycastResult")), static_cast<int32_t>(sizeof(RaycastResultScript)));
}
} // namespace

// Script code reaches the generic entry points of ExecuteEvents through the
// runtime: T comes from the instantiation alone (the handler interface of
// CanHandleEvent and GetEventHandler, the data type of ValidateEventData),
// and Execute's instantiation delivers like its definition.
TEST_F(EventDispatchTest, GenericEntryPointsTakeTheirTypeFromTheInstantiation)
{
    GameObject& parent = NewUIObject("parent", root);
    GameObject& child = NewUIObject("child", &parent);
    AddRecorder(parent);
    DravikClass* executeEvents = UIClass("ExecuteEvents");
    // Finds the generic definition by name and parameter count, then closes it over a single type
    // argument. None of these calls passes T in any other way.
    auto instantiate = [&](const char* name, int count, DravikClass* type) {
        DravikMethod* definition = dravik_class_get_method_from_name(executeEvents, name, count);
        EXPECT_TRUE(definition != nullptr && dravik_method_is_generic(definition)) << name;
        return dravik_method_inflate(definition, std::array<DravikClass*, 1>{type});
    };
    DravikObject* exception = nullptr;
    void* onChild[] = {ScriptObject(child)};
    void* onParent[] = {ScriptObject(parent)};
    DravikMethod* canCancel = instantiate("CanHandleEvent", 1, HandlerInterface(kEventCancel));
    DravikMethod* canSubmit = instantiate("CanHandleEvent", 1, HandlerInterface(kEventSubmit));
    // The methods are static, hence the null instance. Object arguments are passed as the pointers
    // themselves.
    EXPECT_TRUE(dravik_runtime_invoke_result<bool>(canCancel, nullptr, onParent, &exception));
    EXPECT_FALSE(dravik_runtime_invoke_result<bool>(canCancel, nullptr, onChild, &exception));
    EXPECT_FALSE(dravik_runtime_invoke_result<bool>(canSubmit, nullptr, onChild, &exception));
    DravikMethod* handler = instantiate("GetEventHandler", 1, HandlerInterface(kEventCancel));
    // The child has no recorder, so the search climbs and returns the parent's script object.
    EXPECT_EQ(dravik_runtime_invoke(handler, nullptr, onChild, &exception), reinterpret_cast<DravikObject*>(ScriptObject(parent)));
    EXPECT_EQ(exception, nullptr);

    DravikMethod* execute = instantiate("Execute", 3, HandlerInterface(kEventCancel));
    ASSERT_NE(execute, nullptr);
    // Closing the method has to close its parameter types too: the third parameter must be an
    // EventFunction over the same handler interface, not over an open T.
    EXPECT_STREQ(dravik_class_get_name(dravik_type_get_class(dravik_method_get_param_type(execute, 2))), "EventFunction`1");
    EXPECT_EQ(dravik_class_get_generic_arguments(dravik_type_get_class(dravik_method_get_param_type(execute, 2)))[0],
              HandlerInterface(kEventCancel));
    void* executeArgs[] = {ScriptObject(parent), Data(), EventFunctionOf(kEventCancel)};
    EXPECT_TRUE(dravik_runtime_invoke_result<bool>(execute, nullptr, executeArgs, &exception));
    // The queries above only look for handlers and deliver nothing, so this is the sole entry.
    EXPECT_EQ(RecordedText(), "parent:Cancel");

    // The data as the asked type, or the argument error naming both types.
    DravikMethod* asPointer = instantiate("ValidateEventData", 1, UIClass("PointerEventData"));
    DravikMethod* asBase = instantiate("ValidateEventData", 1, UIClass("BaseEventData"));
    void* data[] = {Data()};
    EXPECT_EQ(dravik_runtime_invoke(asBase, nullptr, data, &exception), reinterpret_cast<DravikObject*>(Data()));
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(dravik_runtime_invoke(asPointer, nullptr, data, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentException");
    // rfind with position 0 matches only at the start, so this is a prefix test and the message
    // may go on after it.
    EXPECT_EQ(dravik_string_to_utf8(dravik_exception_get_message(exception)).rfind(
                  "Invalid type: VorlaEngine.UI.BaseEventData passed to event expecting VorlaEngine.UI.PointerEventData", 0),
              0u);
    // The definition itself names no T.
    dravik_runtime_invoke(dravik_class_get_method_from_name(executeEvents, "GetEventHandler", 1), nullptr, onChild, &exception);
    ASSERT_NE(exception, nullptr);
    // The variable still held the ArgumentException from above, so it is the class name that
    // proves this call raised its own.
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "InvalidOperationException");
}
