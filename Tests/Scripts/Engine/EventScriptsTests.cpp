/*
 * Runs script events end to end. Test classes with native method bodies are registered in a
 * managed image, events made from them get run-time listeners and stored calls, and what those
 * calls log is compared as one ordered list. The fixture clears that log and makes the late
 * listener, while a test whose listeners change the event during its own invoke must first set the
 * shared event pointer. Stored calls are appended straight to the persistent list and
 * OnAfterDeserialize is then called, so that the next invoke builds them. Later tests use the same
 * helpers for method search, type names, allocation and the serialized form.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Scripts/Engine/EventScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// What listeners saw, in call order.
std::vector<std::string> gCalls;
// The event that ListenerAddsLate and ListenerReenters act on, since a listener receives only the
// float. SetUp resets it to null, so a test that uses either listener has to assign it before
// invoking.
VorlaEventScript* gEvent = nullptr;
// Added by listeners in the middle of an invoke. It is kept here so that a test can later remove
// the same delegate.
DravikObject* gLateListener = nullptr;

void Note(const std::string& text)
{
    gCalls.push_back(text);
}

struct ReceiverScript
{
    // The sole member, at offset zero, so one address serves both as the managed object and as a
    // ReceiverScript. The cast in NewReceiver relies on that.
    ScriptableObjectScript base;
};

// std::to_string prints a float with six decimals, so 3 is logged as "float 3.000000".
void ReceiverTakeFloat(ReceiverScript*, float value) { Note("float " + std::to_string(value)); }
void ReceiverTakeInt(ReceiverScript*, int32_t value) { Note("int " + std::to_string(value)); }
// Null is logged apart from an object, so a call that passed null can be told from a call that was
// not made.
void ReceiverTakeObject(ReceiverScript*, DravikObject* value) { Note(value == nullptr ? "object null" : "object"); }
void ReceiverTakeAnything(ReceiverScript*, DravikObject*) { Note("anything"); }
void ReceiverNothing(ReceiverScript*) { Note("nothing"); }
void ReceiverHidden(ReceiverScript*) { Note("hidden"); }
void StaticNothing() { Note("static"); }

// The value is cut to an int to keep the log short: 3.0 becomes "A 3".
void ListenerA(float value) { Note("A " + std::to_string((int)value)); }
void ListenerB(float value) { Note("B " + std::to_string((int)value)); }
// Notes first and adds second, while the pass that called it is still running. Each call adds one
// more entry for the late listener.
void ListenerAddsLate(float) { Note("adds"); AddVorlaEventListener(gEvent, gLateListener); }
void ListenerLate(float) { Note("late"); }
// The value limits the recursion: an outer call with 1 adds the late listener and invokes the
// event again with 0, and the call with 0 only notes itself.
void ListenerReenters(float value)
{
    Note("reenters");
    if (value > 0)
    {
        AddVorlaEventListener(gEvent, gLateListener);
        float inner = 0;
        // Value arguments go in by address, so inner has to outlive the nested invoke.
        void* args[] = {&inner};
        InvokeVorlaEvent(gEvent, args);
    }
}
int gIntCalls = 0;
void ListenerCountsInt(int32_t) { ++gIntCalls; }

void FloatEventConstruct(VorlaEventScript* self) { ConstructVorlaEvent(self); }
// Logs nothing, because the method search test needs only its signature of eight parameters.
void ReceiverTakeEight(ReceiverScript*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPrivate = kDravikMethodPrivate;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// These sit on the base class so that a search starting from Receiver has to reach a private
// inherited method and has to pass over a static one.
const DravikMethodDefinition kBaseMethods[] = {
    {"Hidden", "System.Void", "", kPrivate, DravikInstanceThunkFor<&ReceiverHidden>},
    {"Static", "System.Void", "", kStatic, DravikThunkFor<&StaticNothing>},
};
// The third column is the managed parameter list. TakeObject declares EventTests.Receiver although
// its native body takes a plain DravikObject pointer, and it is the declared type that object
// arguments are matched against.
const DravikMethodDefinition kReceiverMethods[] = {
    {"TakeFloat", "System.Void", "System.Single", kPublic, DravikInstanceThunkFor<&ReceiverTakeFloat>},
    {"TakeInt", "System.Void", "System.Int32", kPublic, DravikInstanceThunkFor<&ReceiverTakeInt>},
    {"TakeObject", "System.Void", "EventTests.Receiver", kPublic, DravikInstanceThunkFor<&ReceiverTakeObject>},
    {"TakeAnything", "System.Void", "System.Object", kPublic, DravikInstanceThunkFor<&ReceiverTakeAnything>},
    {"Nothing", "System.Void", "", kPublic, DravikInstanceThunkFor<&ReceiverNothing>},
    {"TakeEight", "System.Void", "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32",
     kPublic, DravikInstanceThunkFor<&ReceiverTakeEight>},
};
const DravikMethodDefinition kListenerMethods[] = {
    {"A", "System.Void", "System.Single", kStatic, DravikThunkFor<&ListenerA>},
    {"B", "System.Void", "System.Single", kStatic, DravikThunkFor<&ListenerB>},
    {"AddsLate", "System.Void", "System.Single", kStatic, DravikThunkFor<&ListenerAddsLate>},
    {"Late", "System.Void", "System.Single", kStatic, DravikThunkFor<&ListenerLate>},
    {"Reenters", "System.Void", "System.Single", kStatic, DravikThunkFor<&ListenerReenters>},
    {"CountsInt", "System.Void", "System.Int32", kStatic, DravikThunkFor<&ListenerCountsInt>},
};
// Shared by FloatEvent and IntEvent: the constructor does not depend on the argument type.
const DravikMethodDefinition kFloatEventMethods[] = {
    {".ctor", "System.Void", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&FloatEventConstruct>},
};
// Each instance size is that of the native struct the object is later cast to, so a struct that
// grows is followed here through sizeof. The two event classes derive from closed forms of the
// generic event, which fixes their argument type.
const DravikClassDefinition kTestClasses[] = {
    {"EventTests", "ReceiverBase", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(ReceiverScript), {}, kBaseMethods},
    {"EventTests", "Receiver", "EventTests.ReceiverBase", kDravikClassPublic, sizeof(ReceiverScript), {}, kReceiverMethods},
    {"EventTests", "Other", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(ReceiverScript)},
    {"EventTests", "Listeners", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
    {"EventTests", "FloatEvent", "VorlaEngine.Events.VorlaEvent`1<System.Single>", kDravikClassPublic, sizeof(VorlaEventScript), {},
     kFloatEventMethods},
    {"EventTests", "IntEvent", "VorlaEngine.Events.VorlaEvent`1<System.Int32>", kDravikClassPublic, sizeof(VorlaEventScript), {},
     kFloatEventMethods},
};

DravikClass* TestClass(const char* name)
{
    // A function-local static, so the classes are registered once per process, at the first
    // look-up. After the runtime restart below this does not run again, and the look-up depends on
    // the image still being known.
    static const bool registered = dravik_image_add_classes(dravik_image_register("EventScriptTests.dll"), kTestClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("EventScriptTests.dll"), "EventTests", name);
}

DravikClass* EventsClass(const char* name)
{
    return CoreClass("VorlaEngine.Events", name);
}

// Despite its name, arity selects the parameter type: 1 gives a Single action and another value an
// Int32 one. The method is looked up with one parameter in both cases, so Listener("CountsInt", 2)
// is an action taking one int.
DravikObject* Listener(const char* name, int arity = 1)
{
    DravikClass* single[] = {dravik_class_from_name(dravik_get_corlib(), "System", arity == 1 ? "Single" : "Int32")};
    DravikClass* action = dravik_class_inflate(EventsClass("VorlaAction`1"), single);
    // The target is null because the listener methods are static. Each call makes a new delegate,
    // even for the same name.
    return dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(TestClass("Listeners"), name, 1));
}

VorlaEventScript* NewEvent(const char* name = "FloatEvent")
{
    // New runs the managed ".ctor", which leads to ConstructVorlaEvent, so the persistent list
    // that AddPersistent appends to exists.
    return reinterpret_cast<VorlaEventScript*>(New(TestClass(name)));
}

void Invoke(VorlaEventScript* event, float value)
{
    // The array holds the address of the by-value parameter, which stays valid until
    // InvokeVorlaEvent returns.
    void* args[] = {&value};
    InvokeVorlaEvent(event, args);
}

ReceiverScript* NewReceiver(const char* klass = "Receiver")
{
    // Created through the ScriptableObject path and not through New, as the tests use receivers as
    // engine objects, for instance as targets of DestroyImmediate.
    return reinterpret_cast<ReceiverScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(TestClass(klass))));
}

// Stores a call the way saved data would hold it. The mode decides what the target receives: in
// the tests below, 0 passes on the value given to Invoke, 1 passes nothing, and 2, 3 and 4 pass
// the stored object, int and float.
PersistentCallScript* AddPersistent(VorlaEventScript* event, ReceiverScript* target, const char* method, int32_t mode)
{
    auto* call = reinterpret_cast<PersistentCallScript*>(New(ScriptClassOf<PersistentCallScript>()));
    call->m_Target = &target->base.base;
    call->m_MethodName = dravik_string_new(method);
    call->m_Mode = mode;
    dravik_list_add(event->base.m_PersistentCalls->m_Calls, call);
    // As after loading: the stored calls are rebuilt at the next Invoke.
    Call(EventsClass("VorlaEventBase"), "OnAfterDeserialize", event);
    // Returned so that a test can still fill in the arguments or the call state. Such changes
    // count as long as they come before the next Invoke, which is when the call is built.
    return call;
}

class EventScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCalls.clear();
        gEvent = nullptr;
        // The first Listener call also registers the test classes, by way of TestClass.
        gLateListener = Listener("Late");
    }
};
} // namespace

// The persistent call is added last and still runs first. B is added before A, so the expected
// order cannot come from sorting by name.
TEST_F(EventScriptTest, PersistentListenersFirstThenRunTimeOnesInTheOrderAdded)
{
    VorlaEventScript* event = NewEvent();
    AddVorlaEventListener(event, Listener("B"));
    AddVorlaEventListener(event, Listener("A"));
    ReceiverScript* receiver = NewReceiver();
    AddPersistent(event, receiver, "TakeFloat", 0);
    Invoke(event, 3);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"float 3.000000", "B 3", "A 3"}));
}

// The runtime stopped and started again in one process, as a second player
// start does: the classes and methods the event code looked up and kept in
// its function-local statics are the ones a fresh look-up gives, because the
// runtime keeps its class metadata for the whole process, and an event
// invoked through them reaches its listeners as before.
namespace
{
// Exits 0 when the cached class is the fresh one and the event reached its listeners.
[[noreturn]] void InvokeAcrossARuntimeRestart()
{
    // This runs outside the fixture, so it clears the log itself.
    gCalls.clear();
    VorlaEventScript* event = NewEvent();
    AddVorlaEventListener(event, Listener("A"));
    AddPersistent(event, NewReceiver(), "TakeFloat", 0);
    // Has to come before the runtime stops: this invoke makes the event code fill its
    // function-local statics, which the second half then uses.
    Invoke(event, 1);
    DravikClass* const before = ScriptClassOf<VorlaEventBaseScript>();
    CleanupDravik();
    const char* argv[] = {"vorla_scripting_tests"};
    InitializeDravikFromMain("Data/Managed", "Data/Managed", 1, argv);
    // Looked up by type name and not through ScriptClassOf, whose answer may be the cached one
    // that is being checked.
    DravikClass* const fresh = dravik_class_from_type(dravik_type_from_name(VorlaEventBaseScript::kScriptClassName, nullptr));
    gCalls.clear();
    // Event, listener and receiver are all made anew after the restart; only class and method
    // look-ups carry over from the first run.
    VorlaEventScript* again = NewEvent();
    AddVorlaEventListener(again, Listener("A"));
    AddPersistent(again, NewReceiver(), "TakeFloat", 0);
    Invoke(again, 2);
    // Compares the class from before the restart with the fresh one, and also what ScriptClassOf
    // answers now.
    const bool same = before == fresh && ScriptClassOf<VorlaEventBaseScript>() == fresh;
    const bool reached = gCalls == std::vector<std::string>{"float 2.000000", "A 2"};
    // The death test matches this line on stderr, so its wording and the pattern there must change
    // together.
    std::fprintf(stderr, "same %d reached %d\n", same, reached);
    // _Exit ends the process without running static destructors or atexit handlers, so the exit
    // code depends on the two results alone.
    std::_Exit(same && reached ? 0 : 1);
}
} // namespace

// The runtime stopped and started again in one process, as a second player
// start does: the classes and methods the event code looked up and kept in
// its function-local statics are the ones a fresh look-up gives, because the
// runtime keeps its class metadata for the whole process, and an event
// invoked through them reaches its listeners as before.
TEST(EventScriptRestartDeathTest, CachedClassesAndMethodsServeASecondRuntimeStart)
{
    // The statement runs in a child process, so the runtime of the test process itself is not
    // stopped. Both the exit code and the printed line must match.
    EXPECT_EXIT(InvokeAcrossARuntimeRestart(), ::testing::ExitedWithCode(0), "same 1 reached 1");
}

TEST_F(EventScriptTest, ListenersAddedOrRemovedDuringInvokeTakeEffectOnTheNextPass)
{
    gEvent = NewEvent();
    AddVorlaEventListener(gEvent, Listener("AddsLate"));
    DravikObject* b = Listener("B");
    AddVorlaEventListener(gEvent, b);
    Invoke(gEvent, 1);
    // The late listener was added during this pass but is not in the log, so the pass ran over the
    // list as it stood at the start.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"adds", "B 1"}));
    gCalls.clear();
    RemoveVorlaEventListener(gEvent, gLateListener);
    // This delegate is a new object with the same method and null target as the one added. Its
    // removal shows that listeners are matched by what they call and not by identity.
    RemoveVorlaEventListener(gEvent, Listener("AddsLate"));
    Invoke(gEvent, 2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"B 2"}));
    // Added twice, removed once: both entries go.
    AddVorlaEventListener(gEvent, b);
    // One b was left from the start and one was just added, so this single call takes out two
    // entries and the next invoke logs nothing.
    RemoveVorlaEventListener(gEvent, b);
    gCalls.clear();
    Invoke(gEvent, 3);
    EXPECT_TRUE(gCalls.empty());
}

// Unlike in the test above, the late listener also runs in the outer pass that added it, because
// the nested invoke has refilled the list which both passes walk.
TEST_F(EventScriptTest, ReenteringInvokeRefillsTheExecutingListAndTheOuterPassGoesOnByPosition)
{
    gEvent = NewEvent();
    AddVorlaEventListener(gEvent, Listener("Reenters"));
    AddVorlaEventListener(gEvent, Listener("B"));
    Invoke(gEvent, 1);
    // Inner pass over [Reenters, B, Late]; the outer pass then continues at
    // position 1 of the refilled list: B, then Late.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"reenters", "reenters", "B 0", "late", "B 1", "late"}));
}

TEST_F(EventScriptTest, StoredArgumentsModesAndDestroyedTargets)
{
    VorlaEventScript* event = NewEvent();
    ReceiverScript* receiver = NewReceiver();
    // The stored 2.5 is what arrives; the 7 given to Invoke is ignored in this mode.
    PersistentCallScript* fixed = AddPersistent(event, receiver, "TakeFloat", 4);
    fixed->m_Arguments->m_FloatArgument = 2.5f;
    AddPersistent(event, receiver, "Nothing", 1);
    PersistentCallScript* off = AddPersistent(event, receiver, "Nothing", 1);
    // With call state 0 the entry stays in the list but is not called.
    off->m_CallState = 0;
    AddPersistent(event, receiver, "Missing", 1);
    AddPersistent(event, receiver, "Nothing", 9);
    // Five stored calls give two log lines. The switched-off call, the one whose method does not
    // exist and the one with the unknown mode 9 are dropped without stopping the others.
    Invoke(event, 7);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"float 2.500000", "nothing"}));

    // A destroyed target stays in the built list and is skipped.
    gCalls.clear();
    // Every stored call here has this receiver as its target, so after this the event has nothing
    // left to call.
    DestroyImmediate(&receiver->base.base);
    Invoke(event, 7);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(EventScriptTest, CachedArgumentsAreStoredAsFieldsOfTheirOwnType)
{
    struct Case
    {
        const char* type;
        bool reference;
    };
    const Case cases[] = {{"Int32", false}, {"Single", false}, {"Boolean", false}, {"String", true}};
    for (const Case& c : cases)
    {
        DravikClass* argument[] = {dravik_class_from_name(dravik_get_corlib(), "System", c.type)};
        // Closes the generic cached call over one argument type. Its m_Arg1 must then report that
        // very type, such as System.Int32, and count as a reference for String alone.
        DravikClass* cached = dravik_class_inflate(EventsClass("CachedInvokableCall`1"), argument);
        DravikType* field = dravik_field_get_type(dravik_class_get_field_from_name(cached, "m_Arg1"));
        EXPECT_EQ(dravik_type_get_name(field), std::string("System.") + c.type);
        EXPECT_EQ(dravik_type_is_reference(field), c.reference) << c.type;
    }

    // The value itself lies in the entry: an int call reads it from there.
    VorlaEventScript* event = NewEvent();
    ReceiverScript* receiver = NewReceiver();
    // Mode 3 takes the stored int, so the target logs 7 although Invoke is given 1.
    AddPersistent(event, receiver, "TakeInt", 3)->m_Arguments->m_IntArgument = 7;
    Invoke(event, 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"int 7"}));
    // The executing list is filled by Invoke and keeps its entries afterwards, so it can be
    // inspected only once the event has run.
    DravikObject* list = event->base.m_Calls->m_ExecutingCalls;
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(dravik_list_count(list), 1);
    // The list returns the address of the slot, so one dereference gives the entry itself.
    DravikObject* entry = *static_cast<DravikObject**>(dravik_list_element_addr(list, 0));
    DravikField* stored = dravik_class_get_field_from_name(dravik_object_get_class(entry), "m_Arg1");
    int32_t value = 0;
    // Copies the field's raw value into an int32_t. That fits only because the field has the type
    // System.Int32, as checked above.
    dravik_field_get_value(entry, stored, &value);
    EXPECT_EQ(value, 7);
}

TEST_F(EventScriptTest, ObjectArgumentsFallBackAndMismatchedObjectsPassNull)
{
    VorlaEventScript* event = NewEvent();
    ReceiverScript* receiver = NewReceiver();
    // Other derives from ScriptableObject but not from Receiver, so it does not fit the type name
    // stored with it.
    ReceiverScript* other = NewReceiver("Other");
    PersistentCallScript* mismatched = AddPersistent(event, receiver, "TakeObject", 2);
    mismatched->m_Arguments->m_ObjectArgumentAssemblyTypeName = dravik_string_new("EventTests.Receiver, EventScriptTests");
    mismatched->m_Arguments->m_ObjectArgument = &other->base.base;
    PersistentCallScript* matching = AddPersistent(event, receiver, "TakeObject", 2);
    matching->m_Arguments->m_ObjectArgumentAssemblyTypeName = dravik_string_new("EventTests.Receiver, EventScriptTests");
    matching->m_Arguments->m_ObjectArgument = &receiver->base.base;
    // An unknown name is VorlaEngine.Object, which TakeObject does not take.
    PersistentCallScript* unknown = AddPersistent(event, receiver, "TakeObject", 2);
    unknown->m_Arguments->m_ObjectArgumentAssemblyTypeName = dravik_string_new("Nowhere.Missing, NotLoaded");
    Invoke(event, 0);
    // Three calls give two lines. The mismatched object arrives as null, the matching one arrives
    // as itself, and the third finds no TakeObject for its fallback type and is left out.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"object null", "object"}));
}

TEST_F(EventScriptTest, MethodSearchFollowsBindingFlagsAndPrimitiveAgreement)
{
    ReceiverScript* receiver = NewReceiver();
    DravikClass* base = EventsClass("VorlaEventBase");
    // Calls the static GetValidMethodInfo with the receiver, the name and a System.Type array
    // built from names in System. A null result means that no method fits.
    auto find = [&](const char* name, std::vector<const char*> typeNames) {
        DravikArray* types = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Type"), (uint32_t)typeNames.size());
        for (size_t i = 0; i < typeNames.size(); ++i)
            dravik_array_set_ref(types, (uint32_t)i,
                                 dravik_class_get_type_object(dravik_class_from_name(dravik_get_corlib(), "System", typeNames[i])));
        return Call(base, "GetValidMethodInfo", nullptr, {receiver, dravik_string_new(name), types}).result;
    };
    // The receiver is a Receiver while Hidden is declared on ReceiverBase, so the search has to
    // climb to the base class and accept private methods there.
    EXPECT_NE(find("Hidden", {}), nullptr);         // private, of the base class
    EXPECT_EQ(find("Static", {}), nullptr);         // static methods never
    EXPECT_NE(find("TakeInt", {"Int32"}), nullptr);
    EXPECT_EQ(find("TakeAnything", {"Int32"}), nullptr);   // primitive argument, reference parameter
    EXPECT_EQ(find("TakeAnything", {"Single"}), nullptr);
    // Every given type counts, however many: nine do not find eight parameters.
    const std::vector<const char*> eight(8, "Int32");
    // One type more than TakeEight has parameters. A search that stopped comparing after eight
    // would wrongly accept it.
    std::vector<const char*> nine = eight;
    nine.push_back("Int32");
    EXPECT_NE(find("TakeEight", eight), nullptr);
    EXPECT_EQ(find("TakeEight", nine), nullptr);
}

TEST_F(EventScriptTest, TypeNameIsTheRunTimeTypeAfterLoadingAndTheStoredFieldsCarryFormerNames)
{
    VorlaEventScript* event = NewEvent();
    // Kept before the field is overwritten, so the value after loading can be compared with what
    // the constructor set.
    const std::string own = dravik_string_to_utf8(event->base.m_TypeName);
    // rfind with position 0 matches at the start only, which makes this a prefix test; whatever
    // follows the class name is left open.
    EXPECT_EQ(own.rfind("EventTests.FloatEvent", 0), 0u) << own;
    event->base.m_TypeName = dravik_string_new("Somebody.Else, Elsewhere");
    Call(EventsClass("VorlaEventBase"), "OnAfterDeserialize", event);
    EXPECT_EQ(dravik_string_to_utf8(event->base.m_TypeName), own);

    DravikField* calls = dravik_class_get_field_from_name(EventsClass("VorlaEventBase"), "m_PersistentCalls");
    DravikClass* former = CoreClass("VorlaEngine.Serialization", "FormerlySerializedAsAttribute");
    EXPECT_TRUE(dravik_field_has_attribute(calls, former));
    DravikField* state = dravik_class_get_field_from_name(EventsClass("PersistentCall"), "m_CallState");
    DravikArray* attributes = dravik_field_get_custom_attributes(state);
    // Three attributes are expected and the first two are read below, so a shorter array must end
    // the test here.
    ASSERT_EQ(dravik_array_length(attributes), 3u);
    // Reads the string reference straight from byte 16 of the attribute object, so it depends on
    // the old name being stored at that offset.
    auto oldName = [&](uint32_t i) {
        return dravik_string_to_utf8(*reinterpret_cast<DravikString**>(reinterpret_cast<char*>(dravik_array_get_ref(attributes, i)) + 16));
    };
    EXPECT_EQ(oldName(0), "enabled");
    EXPECT_EQ(oldName(1), "m_Enabled");
}

TEST_F(EventScriptTest, SteadyStateInvokeAllocatesNothing)
{
    VorlaEventScript* event = NewEvent("IntEvent");
    // The 2 makes Listener choose the Int32 action, matching the event's argument type.
    AddVorlaEventListener(event, Listener("CountsInt", 2));
    int32_t value = 5;
    void* args[] = {&value};
    // A first call outside the measurement, so that the work of building the call list is not
    // counted. The counter is reset after it for the same reason.
    InvokeVorlaEvent(event, args);
    gIntCalls = 0;
    // The collector's count is process-wide, so another thread can add to one round;
    // an allocation per call shows in every round.
    size_t fewest = SIZE_MAX;
    for (int round = 0; round < 3; ++round)
    {
        const size_t before = GC_get_total_bytes();
        for (int i = 0; i < 1000; ++i)
            InvokeVorlaEvent(event, args);
        // Keeps the smallest growth of the three rounds, so a single round without allocation is
        // enough to pass.
        fewest = std::min(fewest, GC_get_total_bytes() - before);
    }
    EXPECT_EQ(fewest, 0u);
    // Three rounds of 1000 calls, which shows that the loop really reached the listener.
    EXPECT_EQ(gIntCalls, 3000);
}

TEST_F(EventScriptTest, TidiedArgumentTypeNamesKeepOnlyTheNameAndTheMainAssembly)
{
    auto* cache = reinterpret_cast<ArgumentCacheScript*>(New(ScriptClassOf<ArgumentCacheScript>()));
    cache->m_ObjectArgumentAssemblyTypeName = dravik_string_new("VorlaEngine.UI.Button, VorlaEngine.UIModule, Version=1.0.0.0, Culture=neutral");
    // Version and culture are cut off, and the module assembly VorlaEngine.UIModule is shortened
    // to VorlaEngine; the type name before the first comma is unchanged.
    Call(EventsClass("ArgumentCache"), "OnBeforeSerialize", cache);
    EXPECT_EQ(dravik_string_to_utf8(cache->m_ObjectArgumentAssemblyTypeName), "VorlaEngine.UI.Button, VorlaEngine");
}

namespace
{
// A stored event's fields as a value the transfer helpers run.
struct StoredEvent
{
    ScriptingObjectPtr object;
    static const char* GetTypeString() { return "FloatEvent"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The class is taken from the object at transfer time, so object must be set before
        // writing, reading or building a tree.
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};
} // namespace

TEST_F(EventScriptTest, StoredFormRoundTripsThroughTheWriterAndATypeTree)
{
    // A static initialised by a lambda, so the common transfer functions are added once per
    // process even when the test is repeated.
    static const bool registered = [] {
        AddCommonTransferFunctionsToScriptingTraitsCache();
        return true;
    }();
    (void)registered;
    VorlaEventScript* source = NewEvent();
    ReceiverScript* receiver = NewReceiver();
    PersistentCallScript* call = AddPersistent(source, receiver, "TakeFloat", 4);
    call->m_Target = nullptr;   // references are the remapper's, not the stream's
    call->m_Arguments->m_FloatArgument = 2.5f;
    call->m_Arguments->m_StringArgument = dravik_string_new("text");
    call->m_Arguments->m_BoolArgument = true;
    call->m_CallState = 1;

    StoredEvent write{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(write);
    // Made without its constructor, as a reader may make it.
    VorlaEventScript* copy = reinterpret_cast<VorlaEventScript*>(dravik_object_new(TestClass("FloatEvent")));
    StoredEvent read{reinterpret_cast<ScriptingObjectPtr>(copy)};
    // The count must equal the stream length: a reader that skipped or misread a field would end
    // elsewhere.
    EXPECT_EQ(ReadValue(read, bytes), bytes.size());
    // The constructor did not run for this copy, so the list has to come from the read itself.
    ASSERT_NE(copy->base.m_PersistentCalls, nullptr);
    ASSERT_EQ(dravik_list_count(copy->base.m_PersistentCalls->m_Calls), 1);
    auto* stored = *static_cast<PersistentCallScript**>(dravik_list_element_addr(copy->base.m_PersistentCalls->m_Calls, 0));
    EXPECT_EQ(dravik_string_to_utf8(stored->m_MethodName), "TakeFloat");
    EXPECT_EQ(stored->m_Mode, 4);
    EXPECT_EQ(stored->m_CallState, 1);
    EXPECT_EQ(stored->m_Arguments->m_FloatArgument, 2.5f);
    EXPECT_EQ(dravik_string_to_utf8(stored->m_Arguments->m_StringArgument), "text");
    EXPECT_TRUE(stored->m_Arguments->m_BoolArgument);
    // Loading sets the type name again from the object's own class.
    EXPECT_EQ(dravik_string_to_utf8(copy->base.m_TypeName), dravik_string_to_utf8(source->base.m_TypeName));

    TypeTree tree;
    // Built from the same source as the bytes, so the tree describes the layout that the tolerant
    // reader below is given.
    GenerateTree(write, tree);
    for (const char* path : {"m_PersistentCalls/m_Calls/Array/data/m_Target", "m_PersistentCalls/m_Calls/Array/data/m_MethodName",
                             "m_PersistentCalls/m_Calls/Array/data/m_Mode", "m_PersistentCalls/m_Calls/Array/data/m_Arguments/m_FloatArgument",
                             "m_PersistentCalls/m_Calls/Array/data/m_CallState", "m_TypeName"})
        EXPECT_FALSE(FindNode(tree, path).IsNull()) << path;
    // The run-time calls are not part of the stored form. Only the m_Calls inside
    // m_PersistentCalls is.
    EXPECT_TRUE(FindNode(tree, "m_Calls").IsNull());
    // This target did run its constructor, unlike the copy above, so the tolerant read is tried on
    // an event that already has its lists.
    VorlaEventScript* safe = NewEvent();
    StoredEvent safeRead{reinterpret_cast<ScriptingObjectPtr>(safe)};
    // The tolerant reader stops before the stream's last alignment bytes.
    EXPECT_GE(SafeReadValue(safeRead, tree, bytes) + 3, bytes.size());
    ASSERT_NE(safe->base.m_PersistentCalls, nullptr);
    EXPECT_EQ(dravik_list_count(safe->base.m_PersistentCalls->m_Calls), 1);
}
