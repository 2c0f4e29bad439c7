// Script playables on the managed runtime: the per-class method cache, the
// calls a graph makes into a behaviour, the script-side calls that create
// playables and set their port counts, and binding a float to a field path.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Director/Core/PlayableMethods.h"
#include "Runtime/Director/Core/PropertyAccessor.h"
#include "Runtime/Jobs/JobFence.h"
#include "Scripts/Engine/PlayableScripts.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using VorlaEngineScripts::FrameDataScript;
using VorlaEngineScripts::PlayableGraphScript;
using VorlaEngineScripts::PlayableHandleScript;
using VorlaEngineScripts::ScriptClassOf;

namespace
{
// The behaviour callbacks are plain functions with no test object to write to, so they and the
// tests share this one log. It outlives a test, and entries stand in call order.
std::vector<std::string>& ScriptLog()
{
    static std::vector<std::string> log;
    return log;
}

// Native view of the value type without an object header: a lies at 0 and f at 4. Holder embeds it
// in this form.
struct InnerValue
{
    int32_t a;
    float f;
};
// A class instance starts with the object header, so its fields' offsets include the header's
// size.
struct ChildScript
{
    DravikObject header;
    float f;
};
// Native mirror of the managed Holder, read and written directly by the tests. It mixes an
// embedded value, a class reference, an array reference and plain fields of several types, so that
// each kind of binding has a target. Its members must agree with kHolderFields.
struct HolderScript
{
    DravikObject header;
    ChildScript* child;
    InnerValue inner;
    DravikArray* values;
    bool flag;
    double d;
    float x;
    int32_t count;
};
// The 16-byte header and the 8-byte child pointer put inner at 24, a number the field path test
// below repeats.
static_assert(offsetof(HolderScript, inner) == 24);

// These offsets are counted from the start of the bare value. The runtime reports them with the
// boxed header added, so f is given here as 4 and reported as 20.
const DravikFieldDefinition kInnerFields[] = {
    {"a", "System.Int32", offsetof(InnerValue, a)},
    {"f", "System.Single", offsetof(InnerValue, f)},
};
const DravikFieldDefinition kChildFields[] = {
    {"f", "System.Single", offsetof(ChildScript, f)},
};
const DravikFieldDefinition kHolderFields[] = {
    {"child", "DirectorScriptTests.Child", offsetof(HolderScript, child)},
    {"inner", "DirectorScriptTests.Inner", offsetof(HolderScript, inner)},
    {"values", "DirectorScriptTests.Inner[]", offsetof(HolderScript, values)},
    {"flag", "System.Boolean", offsetof(HolderScript, flag)},
    {"d", "System.Double", offsetof(HolderScript, d)},
    {"x", "System.Single", offsetof(HolderScript, x)},
    {"count", "System.Int32", offsetof(HolderScript, count)},
};

// std::to_string writes six decimals, so a delta of 0.125 with an output object logs "ProcessFrame
// 0.125000 output". The expected strings in the tests depend on that format.
void LogProcessFrame(DravikObject*, PlayableHandleScript, ScriptingFrameData data, DravikObject* output)
{
    ScriptLog().push_back("ProcessFrame " + std::to_string(data.deltaTime) + (output != nullptr ? " output" : " none"));
}

// The method tables take one native function per method, and that function isn't told which method
// was called. N gives each method its own instantiation and picks its name, so the order of names
// must match the indices used in the tables.
template<int N>
void LogCall(DravikObject*)
{
    static const char* const names[] = {"OnGraphStart", "OnGraphStop", "OnPlayableDestroy", "OnPlayableCreate"};
    ScriptLog().push_back(names[N]);
}
// Same scheme for the methods that receive frame data. Delta and flags go into the entry, so a
// PrepareFrame of 0.25 after a seek reads "PrepareFrame 0.250000 2".
template<int N>
void LogFrameCall(DravikObject*, PlayableHandleScript, ScriptingFrameData data)
{
    static const char* const names[] = {"OnBehaviourPlay", "OnBehaviourPause", "OnBehaviourDelay", "PrepareFrame", "PrepareData"};
    ScriptLog().push_back(std::string(names[N]) + " " + std::to_string(data.deltaTime) + " " + std::to_string(data.flags));
}
void ThrowingPrepareFrame(DravikObject*, PlayableHandleScript, ScriptingFrameData)
{
    // Logged before raising, because control doesn't come back here afterwards. The entry proves
    // that the call was made.
    ScriptLog().push_back("throw");
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "InvalidOperationException",
                                                          "behaviour failed"));
}

constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual;
constexpr const char* kFrameParameters = "VorlaEngine.Playables.PlayableHandle,VorlaEngine.Playables.FrameData";
// Overrides the callbacks the tests follow, but not OnPlayableCreate, so creating a Logging
// playable leaves no entry.
const DravikMethodDefinition kLoggingMethods[] = {
    {"OnGraphStart", "System.Void", "VorlaEngine.Playables.PlayableHandle", kVirtual, DravikInstanceThunkFor<&LogCall<0>>},
    {"OnGraphStop", "System.Void", "VorlaEngine.Playables.PlayableHandle", kVirtual, DravikInstanceThunkFor<&LogCall<1>>},
    {"OnPlayableDestroy", "System.Void", "VorlaEngine.Playables.PlayableHandle", kVirtual, DravikInstanceThunkFor<&LogCall<2>>},
    {"OnBehaviourPlay", "System.Void", kFrameParameters, kVirtual, DravikInstanceThunkFor<&LogFrameCall<0>>},
    {"OnBehaviourPause", "System.Void", kFrameParameters, kVirtual, DravikInstanceThunkFor<&LogFrameCall<1>>},
    {"OnBehaviourDelay", "System.Void", kFrameParameters, kVirtual, DravikInstanceThunkFor<&LogFrameCall<2>>},
    {"PrepareFrame", "System.Void", kFrameParameters, kVirtual, DravikInstanceThunkFor<&LogFrameCall<3>>},
    {"PrepareData", "System.Void", kFrameParameters, kVirtual, DravikInstanceThunkFor<&LogFrameCall<4>>},
    {"ProcessFrame", "System.Void", "VorlaEngine.Playables.PlayableHandle,VorlaEngine.Playables.FrameData,System.Object", kVirtual,
     DravikInstanceThunkFor<&LogProcessFrame>},
};
// OnPlayableCreate is enough to earn the class a method set, although the graph makes no call from
// it.
const DravikMethodDefinition kCreateOnlyMethods[] = {
    {"OnPlayableCreate", "System.Void", "VorlaEngine.Playables.PlayableHandle", kVirtual, DravikInstanceThunkFor<&LogCall<3>>},
};
const DravikMethodDefinition kThrowingMethods[] = {
    {"PrepareFrame", "System.Void", kFrameParameters, kVirtual, DravikInstanceThunkFor<&ThrowingPrepareFrame>},
};
// Generic`1 adds no methods of its own and inherits this one, which lets its instances share the
// parent's method set.
const DravikMethodDefinition kGenericBaseMethods[] = {
    {"PrepareFrame", "System.Void", kFrameParameters, kVirtual, DravikInstanceThunkFor<&LogFrameCall<3>>},
};

constexpr const char* kBehaviour = "VorlaEngine.Playables.PlayableBehaviour";
// Child names no behaviour as its parent and serves as the class that creation must refuse. Holder
// is a behaviour without overrides, the case where the cache has nothing to store. Instance sizes
// count the header, so a class without fields is exactly one DravikObject, while the value type
// Inner gives its bare size.
const DravikClassDefinition kClasses[] = {
    {"DirectorScriptTests", "Inner", "System.ValueType", kDravikClassPublic | kDravikClassSealed, sizeof(InnerValue), kInnerFields},
    {"DirectorScriptTests", "Child", nullptr, kDravikClassPublic, sizeof(ChildScript), kChildFields},
    {"DirectorScriptTests", "Holder", kBehaviour, kDravikClassPublic, sizeof(HolderScript), kHolderFields},
    {"DirectorScriptTests", "Logging", kBehaviour, kDravikClassPublic, sizeof(DravikObject), {}, kLoggingMethods},
    {"DirectorScriptTests", "CreateOnly", kBehaviour, kDravikClassPublic, sizeof(DravikObject), {}, kCreateOnlyMethods},
    {"DirectorScriptTests", "Throwing", kBehaviour, kDravikClassPublic, sizeof(DravikObject), {}, kThrowingMethods},
    {"DirectorScriptTests", "GenericBase", kBehaviour, kDravikClassPublic, sizeof(DravikObject), {}, kGenericBaseMethods},
    {"DirectorScriptTests", "Generic`1", "DirectorScriptTests.GenericBase", kDravikClassPublic, sizeof(DravikObject), {}, {}, {},
     {}, nullptr, 0, nullptr, 1},
};

ScriptingClassPtr Class(const char* name)
{
    // A function-local static runs its initializer once, so the first lookup registers the image
    // and its classes and later ones only search. Registration has to come before the lookup
    // below.
    static const bool registered = dravik_image_add_classes(dravik_image_register("DirectorScriptTests.dll"), kClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("DirectorScriptTests.dll"), "DirectorScriptTests", name);
}

// Inflates the open class Generic`1 with one type argument taken from the core library.
ScriptingClassPtr GenericOf(const char* nameSpace, const char* name)
{
    DravikClass* argument = dravik_class_from_name(dravik_get_corlib(), nameSpace, name);
    DravikClass* arguments[] = {argument};
    return dravik_class_inflate(Class("Generic`1"), arguments);
}

class ScriptPlayableTest : public DirectorTest
{
protected:
    // The log is static, so without this a test would start with the entries of the one before.
    ScriptPlayableTest() { ScriptLog().clear(); }

    // One output over a playable holding a new object of the class.
    Playable* MakeScriptGraph(PlayableGraph*& graph, const char* className,
                              DirectorUpdateMode mode = DirectorUpdateMode::GameTime)
    {
        // The graph goes back through the reference because callers need its handle to schedule a
        // start, stop or destruction. Nothing is started here.
        graph = MakeGraph(mode);
        Playable* playable = graph->ConstructPlayable<Playable>(Class(className), DirectorPlayerType(0));
        graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(playable);
        return playable;
    }
};
}

TEST_F(ScriptPlayableTest, MethodSetIdsCarryGenerationAndIndexAndClearingEmptiesThem)
{
    // An id keeps the cache generation in its low two bits and the index above them, with indices
    // starting at 1. In generation 0 the first class gets 1 << 2 = 4 and the second 8, so a real
    // id is above zero.
    int16_t logging = manager->CacheScriptingMethodsForClass(Class("Logging"));
    int16_t throwing = manager->CacheScriptingMethodsForClass(Class("Throwing"));
    EXPECT_EQ(logging, 0 | (1 << 2));
    EXPECT_EQ(throwing, 0 | (2 << 2));
    // Holder overrides none of the callbacks, which gives -1 instead of an id.
    EXPECT_EQ(manager->CacheScriptingMethodsForClass(Class("Holder")), -1);
    EXPECT_EQ(manager->CacheScriptingMethodsForClass(Class("Logging")), logging);
    EXPECT_NE(manager->GetScriptMethods(logging).prepareFrame, nullptr);
    EXPECT_NE(manager->GetScriptMethods(logging).onGraphStop, nullptr);
    // Throwing overrides PrepareFrame alone, so its other entries are null.
    EXPECT_EQ(manager->GetScriptMethods(throwing).prepareData, nullptr);
    EXPECT_TRUE(manager->GetScriptMethods(-1).IsEmpty());
    // Index 3 lies past the two sets stored so far. Such an id, like -1, gives an empty set, so
    // callers can look up an id without checking it first.
    EXPECT_TRUE(manager->GetScriptMethods(3 << 2).IsEmpty());

    manager->ClearScriptMethodCache();
    EXPECT_TRUE(manager->GetScriptMethods(logging).IsEmpty());
    EXPECT_TRUE(manager->GetScriptMethods(throwing).IsEmpty());
    // Throwing comes first this time and takes index 1 in generation 1, which makes the id 5.
    EXPECT_EQ(manager->CacheScriptingMethodsForClass(Class("Throwing")), 1 | (1 << 2));
    // The old Logging id 4 also has index 1, now taken by Throwing. Its generation bits are 0
    // while the cache is at 1, and that difference keeps it from reaching another class's methods.
    EXPECT_TRUE(manager->GetScriptMethods(logging).IsEmpty());

    // The engine's object shutdown clears it too.
    GlobalCallbacks::Get().shutdownBeforeCleanupAllObjects.Invoke();
    EXPECT_EQ(manager->GetScriptMethodCacheGeneration(), 2);
    EXPECT_EQ(manager->CacheScriptingMethodsForClass(Class("Logging")), 2 | (1 << 2));
}

TEST_F(ScriptPlayableTest, InstancesOfOneGenericClassShareTheSetOfTheirNonGenericParent)
{
    // One value type and one reference type as arguments, so sharing isn't limited to one kind.
    int16_t ofInt = manager->CacheScriptingMethodsForClass(GenericOf("System", "Int32"));
    int16_t ofString = manager->CacheScriptingMethodsForClass(GenericOf("System", "String"));
    EXPECT_GT(ofInt, 0);
    EXPECT_EQ(ofString, ofInt);
    // The set is stored for the non-generic parent, so asking for GenericBase itself finds the
    // same id.
    EXPECT_EQ(manager->CacheScriptingMethodsForClass(Class("GenericBase")), ofInt);
}

TEST_F(ScriptPlayableTest, GraphCallsTheBehaviourInOrderAndStopsCallingAfterStop)
{
    PlayableGraph* graph = nullptr;
    Playable* playable = MakeScriptGraph(graph, "Logging");
    // A behaviour in managed code takes the playable out of multithreaded evaluation.
    EXPECT_FALSE(playable->IsMultithreadable());
    // Scheduling only queues the start. The next Frame carries it out and then advances, which
    // puts OnGraphStart and OnBehaviourPlay ahead of the first PrepareFrame.
    manager->ScheduleGraphStart(graph->Handle());
    Frame(0.25f);
    Frame(0.5f);
    manager->ScheduleGraphStop(graph->Handle());
    // This frame carries out the stop: it logs the pause and OnGraphStop but no PrepareFrame. The
    // frame after it must add nothing.
    Frame(0.5f);
    Frame(0.5f);
    // Flags 2: the first advance after the start counts as a seek (no normal advance yet).
    std::vector<std::string> expected = {"OnGraphStart", "OnBehaviourPlay 0.000000 2", "PrepareFrame 0.250000 0", "PrepareFrame 0.500000 0", "OnBehaviourPause 0.000000 0",
                                         "OnGraphStop"};
    EXPECT_EQ(ScriptLog(), expected);
}

TEST_F(ScriptPlayableTest, SetTimeIsSeenAsASeekAndProcessGetsTheFrameDelta)
{
    PlayableGraph* graph = nullptr;
    Playable* playable = MakeScriptGraph(graph, "Logging");
    manager->ScheduleGraphStart(graph->Handle());
    Frame(0.25f);
    playable->SetTime(5.0);
    Frame(0.25f);
    Frame(0.25f);
    // Entries 0 and 1 are OnGraphStart and OnBehaviourPlay, so the three frames start at index 2.
    EXPECT_EQ(ScriptLog()[2], "PrepareFrame 0.250000 0");
    // The seek shows in the flags alone; the behaviour still receives the frame's own delta of
    // 0.25.
    EXPECT_EQ(ScriptLog()[3], "PrepareFrame 0.250000 2");
    EXPECT_EQ(ScriptLog()[4], "PrepareFrame 0.250000 0");
    // The frame after SetTime stays at 5.0 and the last one adds 0.25.
    EXPECT_DOUBLE_EQ(playable->GetTime(), 5.25);

    // Process is called directly with a frame built by hand. A delta of 0.125 differs from the
    // 0.25 of the graph's frames, so the entry can't come from stale data, and outputData reaches
    // the behaviour as its third argument.
    FrameData frame;
    frame.deltaTime = 0.125;
    frame.outputData = scripting_object_new(Class("Child"));
    playable->Process(0, frame, nullptr);
    EXPECT_EQ(ScriptLog().back(), "ProcessFrame 0.125000 output");
}

TEST_F(ScriptPlayableTest, ClassWithOnlyOnPlayableCreateIsNeverCalled)
{
    int16_t id = manager->CacheScriptingMethodsForClass(Class("CreateOnly"));
    // The class does get a method set, so the empty log below comes from what the graph calls and
    // not from a class without an id.
    EXPECT_GT(id, 0);
    PlayableGraph* graph = nullptr;
    MakeScriptGraph(graph, "CreateOnly");
    manager->ScheduleGraphStart(graph->Handle());
    Frame(0.1f);
    manager->ScheduleGraphDestroy(graph->Handle());
    Frame(0.1f);
    EXPECT_TRUE(ScriptLog().empty());
}

TEST_F(ScriptPlayableTest, ClearedCacheLeavesTheOldIdCallingNothing)
{
    PlayableGraph* graph = nullptr;
    Playable* playable = MakeScriptGraph(graph, "Logging");
    // The playable took its id when it was constructed and isn't told that the cache was cleared.
    // The id then names an older generation, its set is empty, and the start and the frame pass
    // without calling the behaviour.
    int16_t old = playable->GetMethodSetID();
    manager->ClearScriptMethodCache();
    manager->ScheduleGraphStart(graph->Handle());
    Frame(0.1f);
    EXPECT_EQ(playable->GetMethodSetID(), old);
    EXPECT_TRUE(ScriptLog().empty());
}

TEST_F(ScriptPlayableTest, ExceptionInPrepareFrameIsLoggedAndTheGraphGoesOn)
{
    PlayableGraph* graph = nullptr;
    Playable* playable = MakeScriptGraph(graph, "Throwing");
    // Has to exist before the frames run, since it counts the messages they log.
    LogCapture capture;
    manager->ScheduleGraphStart(graph->Handle());
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"throw", "throw"}));
    EXPECT_EQ(capture.Count("behaviour failed"), 2u);
    // Both frames of 0.25 advanced the time even though PrepareFrame threw in each. The exception
    // costs the behaviour the rest of its call but neither stops the graph nor prevents the next
    // call.
    EXPECT_DOUBLE_EQ(playable->GetTime(), 0.5);
}

TEST_F(ScriptPlayableTest, FieldPathsBindThroughEmbeddedValuesOnly)
{
    ScriptingObjectPtr holder = scripting_object_new(Class("Holder"));
    struct Case
    {
        const char* path;
        bool bound;
        int32_t offset;
    };
    // A path can resolve without being bindable: count is found and its offset filled in, but an
    // Int32 is no target for a float. An offset of -1 marks paths for which only the refusal is
    // checked.
    const Case cases[] = {
        {"inner.f", true, int32_t(offsetof(HolderScript, inner) + offsetof(InnerValue, f))},
        {"x", true, int32_t(offsetof(HolderScript, x))},
        {"d", true, int32_t(offsetof(HolderScript, d))},
        {"flag", true, int32_t(offsetof(HolderScript, flag))},
        {"count", false, int32_t(offsetof(HolderScript, count))},
        {"missing", false, -1},
        {"inner.missing", false, -1},
        // A class field and an array field do not lie inside the holder.
        {"child.f", false, -1},
        {"values.f", false, -1},
    };
    for (const Case& c : cases)
    {
        // Starts from -1, so a right offset below must have been written by the call.
        PropertyAccessor accessor{-1, -1, -1};
        EXPECT_EQ(PropertyAccessor::CanBindFloatValue(c.path, holder, accessor), c.bound) << c.path;
        if (c.offset >= 0)
        {
            EXPECT_EQ(accessor.offset, c.offset) << c.path;
        }
    }
    PropertyAccessor accessor;
    ASSERT_TRUE(PropertyAccessor::CanBindFloatValue("inner.f", holder, accessor));
    // Worked through: inner starts at 24 in the holder and the runtime reports f at 20, which
    // includes the 16-byte header of a boxed value. An embedded value has no header, so 16 comes
    // off and f lies at 28.
    EXPECT_EQ(accessor.offset, 24 + 20 - 16);
}

TEST_F(ScriptPlayableTest, WritesFloatDoubleAndBoolFields)
{
    auto* holder = reinterpret_cast<HolderScript*>(scripting_object_new(Class("Holder")));
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(holder);
    // Makes a new accessor for each path and wraps it for writing. A path that fails to bind is
    // reported with its name.
    auto bind = [&](const char* path) {
        PropertyAccessor accessor;
        EXPECT_TRUE(PropertyAccessor::CanBindFloatValue(path, object, accessor)) << path;
        return PropertyScript(accessor);
    };
    bind("inner.f").SetValue(object, 2.5f);
    bind("d").SetValue(object, 0.1f);
    EXPECT_EQ(holder->inner.f, 2.5f);
    // a lies in the four bytes just before f, so a write that landed too low would change it.
    EXPECT_EQ(holder->inner.a, 0);
    // The float is widened, not reparsed: double(0.1f) differs from 0.1, and comparing with the
    // latter would fail.
    EXPECT_EQ(holder->d, double(0.1f));

    // The value is compared by magnitude against a threshold between 0.0005 and 0.002. Small
    // values of either sign store false, and -0.002 stores true just as 0.002 does.
    const struct
    {
        float value;
        bool stored;
    } flags[] = {{0.0005f, false}, {-0.002f, true}, {0.002f, true}, {-0.0005f, false}};
    PropertyScript flag = bind("flag");
    for (const auto& c : flags)
    {
        // Set to the opposite first, so each case passes only if SetValue really writes.
        holder->flag = !c.stored;
        flag.SetValue(object, c.value);
        EXPECT_EQ(holder->flag, c.stored) << c.value;
    }
    // A field of another type is left alone.
    PropertyAccessor count;
    // The result is ignored on purpose, because this bind fails and still fills in the offset.
    // SetValue must then go by the field's type and leave the 7 in place.
    PropertyAccessor::CanBindFloatValue("count", object, count);
    holder->count = 7;
    PropertyScript(count).SetValue(object, 3.0f);
    EXPECT_EQ(holder->count, 7);
}

namespace
{
using EngineScriptTests::Outcome;

// The script handle stores the version as a signed number. The cast keeps its bits, and casting
// back to uint32_t restores the native handle.
PlayableHandleScript ScriptHandle(HPlayable handle)
{
    return PlayableHandleScript{handle.node, (int32_t)handle.version};
}

Outcome CallOnHandle(const char* method, PlayableHandleScript handle, int32_t count)
{
    // The handle is a value type, so the call gets the address of this local copy as its instance
    // and the address of the count as its argument.
    return EngineScriptTests::Call(ScriptClassOf<PlayableHandleScript>(), method, &handle, {&count});
}

// The graph's script-side creating call, as a script makes it.
Outcome CreateFromScript(HPlayableGraph graph, ScriptingClassPtr behaviour, PlayableHandleScript& created)
{
    PlayableGraphScript script{graph.node, (int32_t)graph.version};
    // A null class turns into a null type argument, which lets a test make the call a script would
    // make with null.
    DravikObject* type = behaviour != nullptr ? dravik_class_get_type_object(behaviour) : nullptr;
    DravikMethod* method = dravik_class_get_method_from_name(ScriptClassOf<PlayableGraphScript>(), "CreateScriptPlayable", 1);
    Outcome outcome;
    // The type object is a reference and goes in as the pointer itself, unlike the count above,
    // which is passed by address.
    void* arguments[] = {type};
    created = dravik_runtime_invoke_result<PlayableHandleScript>(method, &script, arguments, &outcome.exception);
    return outcome;
}
} // namespace

TEST_F(ScriptPlayableTest, ScriptSideCountsRaiseOnANegativeCountAndChangeNothing)
{
    PlayableGraph* graph = MakeGraph();
    Playable* playable = graph->ConstructPlayable<Playable>(DirectorPlayerType(0));
    Playable* input = graph->ConstructPlayable<Playable>(DirectorPlayerType(0));
    // Gives the playable one connected input, the state that the refused counts must leave
    // unchanged.
    ASSERT_TRUE(Playable::Connect(input, playable, 0, -1));
    const PlayableHandleScript handle = ScriptHandle(playable->Handle());
    struct Case
    {
        const char* method;
        int32_t count;
        const char* exceptionClass;
        const char* message;
        int inputs;
        int outputs;
    };
    // The rows run in order on one playable, and each starts from what the previous one left. The
    // refused rows keep 1 input and 1 output, then the outputs go to 2 and the inputs to 3, so
    // reordering rows means new expected counts.
    const Case cases[] = {
        {"SetInputCount", -1, "System.ArgumentException", "Playable Input Count cannot be a negative number.", 1, 1},
        {"SetOutputCount", -1, "System.ArgumentException", "Playable Output Count cannot be a negative number.", 1, 1},
        {"SetOutputCount", 2, "", "", 1, 2},
        {"SetInputCount", 3, "", "", 3, 2},
    };
    for (const Case& c : cases)
    {
        Outcome outcome = CallOnHandle(c.method, handle, c.count);
        EXPECT_EQ(outcome.ExceptionClass(), c.exceptionClass) << c.method << " " << c.count;
        EXPECT_EQ(outcome.ExceptionMessage(), c.message) << c.method << " " << c.count;
        EXPECT_EQ(playable->GetInputCount(), c.inputs) << c.method << " " << c.count;
        EXPECT_EQ(playable->GetOutputCount(), c.outputs) << c.method << " " << c.count;
    }
    // The connected input stays; the added ones are all zero.
    EXPECT_EQ(playable->GetInput(0).playable, input);
    EXPECT_EQ(playable->GetInput(0).weight, 1.0f);
    EXPECT_EQ(playable->GetInput(2).playable, nullptr);
    EXPECT_EQ(playable->GetInput(2).weight, 0.0f);

    // A handle whose playable is gone is refused before the count is looked at.
    graph->SchedulePlayableDestruction(playable->Handle());
    // Scheduling only queues the destruction, and Update carries it out. From here the pointer
    // playable must not be used; only the handle may be, since its version tells that the playable
    // is gone.
    graph->Update();
    Outcome stale = CallOnHandle("SetInputCount", handle, 2);
    EXPECT_EQ(stale.ExceptionClass(), "System.InvalidOperationException");
    EXPECT_EQ(stale.ExceptionMessage(), "The playable passed as an argument is invalid. It may have been deleted.");
}

TEST_F(ScriptPlayableTest, ScriptCreatedPlayableHoldsANewBehaviourThatTheGraphCalls)
{
    PlayableGraph* graph = MakeGraph();
    PlayableHandleScript created{nullptr, 0};
    Outcome outcome = CreateFromScript(graph->Handle(), Class("Logging"), created);
    ASSERT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
    // Rebuilds the native handle from the script one. Get gives a playable only while node and
    // version still match, so this also checks that the script received a live handle.
    Playable* playable = HPlayable{static_cast<HPlayableNode*>(created.m_Handle), (uint32_t)created.m_Version}.Get();
    ASSERT_NE(playable, nullptr);
    ASSERT_NE(playable->GetScriptObject(), nullptr);
    EXPECT_EQ(scripting_object_get_class(playable->GetScriptObject()), Class("Logging"));
    // Equal ids show that creation from script goes through the same method cache as creation from
    // native code.
    EXPECT_EQ(playable->GetMethodSetID(), manager->CacheScriptingMethodsForClass(Class("Logging")));
    EXPECT_EQ(playable->GetGraph(), graph);
    EXPECT_EQ(graph->GetPlayableCount(), 1u);
    // One script playable is enough to keep the whole graph off multithreaded evaluation.
    EXPECT_FALSE(graph->IsMultithreadable());
    // A script names no player type, so the playable gets the one that fits any output. Connecting
    // it to the output below relies on this.
    EXPECT_EQ(playable->GetPlayerType(), kDirectorPlayerTypeAny);

    ASSERT_TRUE(graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(playable));
    graph->Play();
    Frame(0.25f);
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"OnGraphStart", "OnBehaviourPlay 0.000000 2", "PrepareFrame 0.250000 0"}));
    manager->ScheduleGraphDestroy(graph->Handle());
    Frame(0.25f);
    // Checks only the final entry. The pause and stop of the running graph come before it.
    EXPECT_EQ(ScriptLog().back(), "OnPlayableDestroy");
}

TEST_F(ScriptPlayableTest, ScriptSideCreationRefusesWhatIsNoBehaviourAndAGoneGraph)
{
    PlayableGraph* graph = MakeGraph();
    struct Case
    {
        ScriptingClassPtr type;
        const char* exceptionClass;
    };
    // Child exists but has no behaviour among its parents, and null has no class at all. Both end
    // in the same exception and message.
    const Case cases[] = {
        {Class("Child"), "System.ArgumentException"},
        {nullptr, "System.ArgumentException"},
    };
    for (const Case& c : cases)
    {
        PlayableHandleScript created{nullptr, 0};
        Outcome outcome = CreateFromScript(graph->Handle(), c.type, created);
        EXPECT_EQ(outcome.ExceptionClass(), c.exceptionClass);
        EXPECT_EQ(outcome.ExceptionMessage(), "The type of a script playable must derive from PlayableBehaviour.");
    }
    // Refused calls must not leave a half-made playable in the graph.
    EXPECT_EQ(graph->GetPlayableCount(), 0u);

    HPlayableGraph gone = graph->Handle();
    // The destruction is only queued at this point, yet the handle must be refused at once.
    // ProcessPlayStateChanges runs after the check, so it isn't what makes the call fail.
    manager->ScheduleGraphDestroy(gone);
    PlayableHandleScript created{nullptr, 0};
    Outcome outcome = CreateFromScript(gone, Class("Logging"), created);
    EXPECT_EQ(outcome.ExceptionClass(), "System.InvalidOperationException");
    manager->ProcessPlayStateChanges();
}

TEST_F(ScriptPlayableTest, ConstructWithAnObjectMakesANewPlayableHoldingIt)
{
    PlayableGraph* graph = MakeGraph();
    Playable* playable = graph->ConstructPlayable<Playable>(Class("Throwing"), DirectorPlayerType(0));
    Playable* input = graph->ConstructPlayable<Playable>(DirectorPlayerType(0));
    Playable::Connect(input, playable, 0, -1);
    playable->SetTime(3.0);
    // Taken before Construct, to show that reusing the memory for a new playable ends the old
    // handles.
    HPlayable before = playable->Handle();

    ScriptingObjectPtr object = scripting_object_new(Class("Logging"));
    // The class argument and the object disagree on purpose. The object's own class decides the
    // method set, so the id checked below is that of Logging and not of Throwing.
    playable->Construct(Class("Throwing"), object, DirectorPlayerType(5));
    EXPECT_EQ(playable->GetScriptObject(), object);
    EXPECT_EQ(playable->GetMethodSetID(), manager->CacheScriptingMethodsForClass(Class("Logging")));
    // The connection made above is gone, the time of 3.0 is back to 0 and one output remains, as
    // on a newly made playable.
    EXPECT_EQ(playable->GetInputCount(), 0);
    EXPECT_EQ(playable->GetOutputCount(), 1);
    EXPECT_EQ(playable->GetTime(), 0.0);
    EXPECT_EQ(playable->GetPlayerType(), 5);
    // Exact equality, so a flag left from the earlier life of the playable would fail here.
    EXPECT_EQ(playable->GetFlags(), uint32_t(Playable::kConnectionsChanged));
    EXPECT_FALSE(before.IsValid());
    EXPECT_TRUE(playable->Handle().IsValid());
    // Still in the graph's list, which the graph's destruction walks.
    playable->SetGraph(graph);
}

// What the director hands a behaviour is what the engine's FrameData declares.
static_assert(sizeof(ScriptingFrameData) == sizeof(FrameDataScript));
// Behaviours receive the native struct as if it were the script one, so each field must lie at the
// same offset. Equal sizes alone would miss two swapped fields of the same width.
static_assert(offsetof(ScriptingFrameData, frameID) == offsetof(FrameDataScript, m_FrameID));
static_assert(offsetof(ScriptingFrameData, deltaTime) == offsetof(FrameDataScript, m_DeltaTime));
static_assert(offsetof(ScriptingFrameData, weight) == offsetof(FrameDataScript, m_Weight));
static_assert(offsetof(ScriptingFrameData, effectiveWeight) == offsetof(FrameDataScript, m_EffectiveWeight));
static_assert(offsetof(ScriptingFrameData, effectiveParentDelay) == offsetof(FrameDataScript, m_EffectiveParentDelay));
static_assert(offsetof(ScriptingFrameData, effectiveParentSpeed) == offsetof(FrameDataScript, m_EffectiveParentSpeed));
static_assert(offsetof(ScriptingFrameData, effectiveSpeed) == offsetof(FrameDataScript, m_EffectiveSpeed));
static_assert(offsetof(ScriptingFrameData, flags) == offsetof(FrameDataScript, m_Flags));

// The asserts above compare two C++ structs. This test asks the runtime for the class it has
// registered, which could differ from both.
TEST_F(ScriptPlayableTest, EngineFrameDataHasTheNativeLayout)
{
    DravikClass* klass = ScriptClassOf<FrameDataScript>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(dravik_class_value_size(klass), int32_t(sizeof(ScriptingFrameData)));
    // Pairs each managed field name with its native offset. A field added to the struct needs a
    // row here as well as an assert above.
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {
        {"m_FrameID", offsetof(ScriptingFrameData, frameID)},
        {"m_DeltaTime", offsetof(ScriptingFrameData, deltaTime)},
        {"m_Weight", offsetof(ScriptingFrameData, weight)},
        {"m_EffectiveWeight", offsetof(ScriptingFrameData, effectiveWeight)},
        {"m_EffectiveParentDelay", offsetof(ScriptingFrameData, effectiveParentDelay)},
        {"m_EffectiveParentSpeed", offsetof(ScriptingFrameData, effectiveParentSpeed)},
        {"m_EffectiveSpeed", offsetof(ScriptingFrameData, effectiveSpeed)},
        {"m_Flags", offsetof(ScriptingFrameData, flags)},
    };
    for (const auto& f : fields)
    {
        DravikField* field = dravik_class_get_field_from_name(klass, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        // A value type's field offsets count the header of its boxed form.
        EXPECT_EQ(dravik_field_get_offset(field), int32_t(f.offset + sizeof(DravikObject))) << f.field;
    }
}

namespace
{
// Outside the test's frame, so that no stale pointer keeps them alive.
__attribute__((noinline)) std::vector<uint32_t> GiveOutputsUserData(const std::vector<PlayableOutput*>& outputs, ScriptingClassPtr klass)
{
    std::vector<uint32_t> weak;
    for (PlayableOutput* output : outputs)
    {
        ScriptingObjectPtr object = scripting_object_new(klass);
        output->SetUserData(object);
        // A weak handle lets the test see whether the object still exists without keeping it
        // alive, so that the output is its only holder.
        weak.push_back(scripting_gchandle_weakref_new(object, false));
    }
    return weak;
}

// The target of a weak handle turns null once its object is collected, so this counts the
// survivors.
int Alive(const std::vector<uint32_t>& weak)
{
    int alive = 0;
    for (uint32_t handle : weak)
        alive += scripting_gchandle_get_target(handle) != nullptr ? 1 : 0;
    return alive;
}
} // namespace

TEST_F(ScriptPlayableTest, OutputHoldsItsUserDataUntilItsGraphIsDestroyed)
{
    PlayableGraph* graph = MakeGraph();
    std::vector<PlayableOutput*> outputs;
    // Twenty objects leave room for a few kept by chance: the final check can allow two and still
    // show that the rest were released.
    for (int i = 0; i < 20; ++i)
        outputs.push_back(graph->CreateOutput<TestOutput>("out"));
    EXPECT_EQ(outputs[0]->GetUserData(), nullptr);
    std::vector<uint32_t> weak = GiveOutputsUserData(outputs, Class("Child"));
    EXPECT_EQ(outputs[3]->GetUserData(), scripting_gchandle_get_target(weak[3]));
    // Old pointers on the stack are overwritten before collecting. In the other order they could
    // keep objects alive and hide an output that holds nothing.
    ScriptingTests::WipeStack();
    ScriptingTests::CollectThoroughly();
    EXPECT_EQ(Alive(weak), 20);

    // Null holds nothing.
    outputs[0]->SetUserData(nullptr);
    EXPECT_EQ(outputs[0]->GetUserData(), nullptr);

    manager->ScheduleGraphDestroy(graph->Handle());
    manager->ProcessPlayStateChanges();
    ScriptingTests::WipeStack();
    ScriptingTests::CollectThoroughly();
    // The collector is conservative: a stray word may keep one.
    EXPECT_LE(Alive(weak), 2);
    // Weak handles aren't freed when their objects are collected, so each is released by hand.
    for (uint32_t handle : weak)
        scripting_gchandle_free(handle);
}

namespace
{
// Writes no fields. It records the time it is given and whether the script object came along,
// which is enough to check order and arguments.
class RecordingEvaluator : public IAnimatedPropertyEvaluator
{
public:
    void UpdateSync(float time, ScriptingObjectPtr object) override
    {
        ScriptLog().push_back("UpdateSync " + std::to_string(time) + (object != SCRIPTING_NULL ? " object" : " none"));
    }
};

// Stands in for the animation module. Its other methods return false, null or an idle fence, and
// only the deletion has an effect.
class DeletingAnimation : public IAnimation
{
public:
    bool PathHashesToIndices(Vorla::Component&, const uint32_t*, size_t, uint16_t*) override { return false; }
    void RegisterIAnimationBinding(const Vorla::Type*, int, IAnimationBinding*) override {}
    const JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vorla::Component&) override { return m_Fence; }
    IAnimatedPropertyEvaluator* BuildAnimatedProperties(AnimationClip*, ScriptingObjectPtr) override { return nullptr; }
    // Takes the pointer by reference and clears it after the delete, so the owner isn't left with
    // an address to delete a second time.
    void DeleteAnimatedProperties(IAnimatedPropertyEvaluator*& evaluator) override
    {
        ScriptLog().push_back("DeleteAnimatedProperties");
        delete evaluator;
        evaluator = nullptr;
    }

private:
    JobFence m_Fence;
};
} // namespace

// An attached evaluator writes the fields at the playable's time just before
// the script's PrepareFrame; the animation module deletes it with the playable.
TEST_F(ScriptPlayableTest, AnimatedPropertiesAreWrittenBeforePrepareFrameAndDeletedByTheModule)
{
    DeletingAnimation animation;
    IAnimation* saved = GetIAnimation();
    // Installed before the evaluator is attached, and kept until the frame that destroys the graph
    // has run, because the deletion goes through the module. It must be swapped back before
    // animation leaves scope, or the global pointer would dangle.
    SetIAnimation(&animation);
    PlayableGraph* graph = nullptr;
    Playable* playable = MakeScriptGraph(graph, "Logging");
    // The playable takes over the evaluator, and the test doesn't delete it.
    playable->SetAnimatedPropertyEvaluator(new RecordingEvaluator());
    manager->ScheduleGraphStart(graph->Handle());
    Frame(0.25f);
    Frame(0.5f);
    manager->ScheduleGraphDestroy(graph->Handle());
    Frame(0.25f);
    SetIAnimation(saved);
    // UpdateSync receives the playable's time and PrepareFrame the delta: after frames of 0.25 and
    // 0.5 the evaluator sees 0.75 while the behaviour sees 0.5.
    const std::vector<std::string> expected = {"OnGraphStart",          "OnBehaviourPlay 0.000000 2",
                                               "UpdateSync 0.250000 object", "PrepareFrame 0.250000 0",
                                               "UpdateSync 0.750000 object", "PrepareFrame 0.500000 0",
                                               "OnBehaviourPause 0.000000 0", "OnGraphStop"};
    // Stops the test if the log is too short, since the range built below would otherwise run past
    // its end.
    ASSERT_GE(ScriptLog().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(ScriptLog().begin(), ScriptLog().begin() + expected.size()), expected);
    // The deletion may fall anywhere after the compared entries, so only its count is fixed: one,
    // neither skipped nor repeated.
    EXPECT_EQ(std::count(ScriptLog().begin(), ScriptLog().end(), "DeleteAnimatedProperties"), 1);
}

// A script playable's type is its behaviour's class, which the script side's
// type queries and DerivesFrom go by.
TEST_F(ScriptPlayableTest, AScriptPlayablesTypeIsItsBehavioursClass)
{
    PlayableGraph* graph = nullptr;
    Playable* playable = MakeScriptGraph(graph, "Logging");
    EXPECT_EQ(playable->GetType(), Class("Logging"));
    EXPECT_TRUE(playable->DerivesFrom(Class("Logging")));
    // Logging and Throwing share a base class, but a sibling is not an ancestor.
    EXPECT_FALSE(playable->DerivesFrom(Class("Throwing")));
}
