/*
 * Brings up the object model and the managed runtime once per test process and publishes small
 * script classes whose methods are native functions. Setup registers native types, queues the
 * internal calls, starts the runtime, adds the test classes to their images and then builds a
 * script manager over them. One pointer, gMonoManager, owns the current manager; replacing,
 * adopting and restoring all destroy the old one first, so references to it die with it. Log
 * entries pass through a registered callback to whichever collector object is alive.
 */
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeHooks.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace ScriptingTests
{
namespace
{
// Starts true so that a registration callback that never ran reads as a failure, not as
// registration ahead of the runtime.
bool gRuntimeRunningAtRegistration = true;
MonoManager* gMonoManager = nullptr;
// Not owned. Null while no LogEntries object is alive, and the callback then drops what it gets.
LogEntries* gLogEntries = nullptr;

// Test classes.
struct BaseScript
{
    DravikObject header;
    int32_t value;
};
// The field table passes this offset to the runtime, so the native struct and the managed object
// have to agree that value follows a 16-byte header.
static_assert(offsetof(BaseScript, value) == 16);

int32_t BaseRun(BaseScript*, int32_t) { return 1; }
DravikString* BaseSpeak(BaseScript*) { return dravik_string_new("base"); }
// Takes no integer, unlike BaseRun, so the two "Run" methods differ in parameter list as well as
// class. Each native body returns its own constant, which tells a test which overload a lookup
// picked: 1 for the base, 2 for this one.
int32_t DerivedRun(BaseScript*) { return 2; }
int32_t DerivedBothStatic(int32_t) { return 10; }
int32_t DerivedBothInstance(BaseScript*, int32_t) { return 20; }
int32_t DerivedSolo(BaseScript*, int32_t) { return 30; }
int32_t DerivedGeneric(BaseScript*) { return 40; }
int32_t DerivedPlain(BaseScript*) { return 41; }
DravikString* DerivedSpeak(BaseScript*) { return dravik_string_new("derived"); }

// Each row gives name, return type, comma-separated parameter types, flags and thunk. The type
// strings are written by hand and must match the native function's signature. Functions that take
// the object first need the instance thunk, static ones the plain thunk.
const DravikMethodDefinition kBaseMethods[] = {
    {"Run", "System.Int32", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&BaseRun>},
    {"Speak", "System.String", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&BaseSpeak>},
};
const DravikFieldDefinition kBaseFields[] = {
    {"value", "System.Int32", offsetof(BaseScript, value)},
};
// The pairs are deliberately close: the "Both" rows differ only in being static (10) or not (20),
// the "Gen" rows only in the trailing 1 (40 with it, 41 without). "Speak" lacks the new-slot flag
// its base has, so it overrides the base's virtual method instead of hiding it.
const DravikMethodDefinition kDerivedMethods[] = {
    {"Run", "System.Int32", "", kDravikMethodPublic, DravikInstanceThunkFor<&DerivedRun>},
    {"Both", "System.Int32", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&DerivedBothStatic>},
    {"Both", "System.Int32", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&DerivedBothInstance>},
    {"Solo", "System.Int32", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&DerivedSolo>},
    {"Gen", "System.Int32", "", kDravikMethodPublic, DravikInstanceThunkFor<&DerivedGeneric>, {}, 1},
    {"Gen", "System.Int32", "", kDravikMethodPublic, DravikInstanceThunkFor<&DerivedPlain>},
    {"Speak", "System.String", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&DerivedSpeak>},
};

int32_t CallsAdd(int32_t a, int32_t b) { return a + b; }
bool CallsFail()
{
    // Control has to leave through the raise, as no return value follows it.
    dravik_raise_exception(dravik_get_exception_invalid_operation("boom"));
}
bool CallsIsTrue() { return true; }
void CallsWriteOut(DravikObject*& out) { out = reinterpret_cast<DravikObject*>(dravik_string_new("written")); }
DravikString* CallsEcho(DravikString* s) { return s; }

// One slot for each call name, at namespace scope so that it lasts from one invocation to the
// next. Sharing a slot between two names would mix up their targets.
const void* gEchoSlot = nullptr;
const void* gCutSlot = nullptr;
// "Echo" is registered both with and without its parameter list. For x = 5 the full signature's
// function gives 1005 and the bare name's gives 5, so the result shows which entry was taken.
int32_t CallsCallEcho(int32_t x) { return InvokeInternalCall<int32_t>(gEchoSlot, "ScriptTests.ICalls::Echo(System.Int32)", x); }
// "Double" is registered without a parameter list only, so the lookup has to fall back from the
// full signature to the bare name; 21 then comes back as 42.
int32_t CallsCallCut(int32_t x) { return InvokeInternalCall<int32_t>(gCutSlot, "ScriptTests.ICalls::Double(System.Int32)", x); }
void CallsCallMissing()
{
    // No function is registered under this name. The slot comes from an accessor, so a test can
    // inspect the same slot that this call uses.
    InvokeInternalCall<int32_t>(MissingSlot(), "ScriptTests.ICalls::Missing(System.Int32)", 1);
}
// The managed signature accepts any VorlaEngine.Object, but the body treats it as a GameObject, so
// callers must pass one.
int32_t CallsUseSelf(DravikObject* self)
{
    return ScriptingObjectOfType<GameObject>(reinterpret_cast<ScriptingObjectPtr>(self))->GetInstanceID();
}
void CallsRefuse(int32_t length)
{
    // The length must not be negative: converted to size_t, -1 becomes the largest value and
    // std::string throws instead of building the text.
    std::string text((size_t)length, 'x');
    Scripting::RaiseMonoException("%s", text.c_str());
}
void CallsCheckNull(DravikObject* value) { Scripting::RaiseIfNull(reinterpret_cast<ScriptingObjectPtr>(value)); }

const DravikMethodDefinition kCallsMethods[] = {
    {"Add", "System.Int32", "System.Int32,System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsAdd>},
    {"Fail", "System.Boolean", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsFail>},
    {"IsTrue", "System.Boolean", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsIsTrue>},
    {"WriteOut", "System.Void", "System.Object&", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsWriteOut>},
    {"Echo", "System.String", "System.String", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsEcho>},
    {"CallEcho", "System.Int32", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsCallEcho>},
    {"CallCut", "System.Int32", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsCallCut>},
    {"CallMissing", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsCallMissing>},
    {"UseSelf", "System.Int32", "VorlaEngine.Object", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsUseSelf>},
    {"Refuse", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsRefuse>},
    {"CheckNull", "System.Void", "System.Object", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallsCheckNull>},
};

// NodeView in the header describes the same memory, and NewNode writes through it. Change the
// order or type of a field in both places, and in the field table too.
struct NodeScript
{
    DravikObject header;
    NodeScript* next;
    DravikString* name;
    int32_t id;
};
static_assert(offsetof(NodeScript, next) == 16);
// Atomic because finalizers may run on another thread than the test that reads the count. It only
// grows, so tests should compare against a value taken beforehand.
std::atomic<int> gFinalized{0};
void NodeFinalize(NodeScript*) { gFinalized.fetch_add(1); }
const DravikFieldDefinition kNodeFields[] = {
    {"next", "ScriptTests.Node", offsetof(NodeScript, next)},
    {"name", "System.String", offsetof(NodeScript, name)},
    {"id", "System.Int32", offsetof(NodeScript, id)},
};
// Overrides the finalizer inherited from System.Object. Only FinalizableNode has it, so garbage
// made of plain nodes leaves the count alone.
const DravikMethodDefinition kFinalizableMethods[] = {
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&NodeFinalize>},
};

// Parents and enclosing classes stand before the classes that name them. A nested class gives its
// encloser by path, with a slash between levels, as "ScriptTests.Outer/Middle" does for Inner.
// Derived and FinalizableNode add no fields and therefore repeat their parent's instance size.
const DravikClassDefinition kTestClasses[] = {
    {"ScriptTests", "Base", nullptr, kDravikClassPublic, sizeof(BaseScript), kBaseFields, kBaseMethods},
    {"ScriptTests", "Derived", "ScriptTests.Base", kDravikClassPublic, sizeof(BaseScript), {}, kDerivedMethods},
    {"ScriptTests", "Outer", nullptr, kDravikClassPublic, sizeof(DravikObject)},
    {"ScriptTests", "Middle", nullptr, kDravikClassNestedPublic, sizeof(DravikObject), {}, {}, {}, {}, "ScriptTests.Outer"},
    {"ScriptTests", "Inner", nullptr, kDravikClassNestedPublic, sizeof(DravikObject), {}, {}, {}, {}, "ScriptTests.Outer/Middle"},
    {"ScriptTests", "Calls", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kCallsMethods},
    {"ScriptTests", "Node", nullptr, kDravikClassPublic, sizeof(NodeScript), kNodeFields},
    {"ScriptTests", "FinalizableNode", "ScriptTests.Node", kDravikClassPublic, sizeof(NodeScript), {}, kFinalizableMethods},
};

// A stack-trace utility whose extraction throws, in an assembly of its own.
DravikString* ThrowingExtract()
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("no trace"));
}
const DravikMethodDefinition kThrowingStackTraceMethods[] = {
    {"ExtractStackTrace", "System.String", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&ThrowingExtract>},
};
// Goes into "StackTraceFailTests.dll", which the standard assembly list leaves out. A test has to
// name that assembly in its own manager to have it loaded.
const DravikClassDefinition kThrowingStackTraceClasses[] = {
    {"VorlaEngine", "StackTraceUtility", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kThrowingStackTraceMethods},
};

int32_t ICallEchoExact(int32_t x) { return x + 1000; }
int32_t ICallEchoName(int32_t x) { return x; }
int32_t ICallDouble(int32_t x) { return 2 * x; }

void RegisterTestInternalCalls()
{
    // Sampled inside the callback because only here can the order be observed: false proves that
    // the calls were registered before the runtime was up.
    gRuntimeRunningAtRegistration = dravik_runtime_is_running();
    scripting_add_internal_call<&ICallEchoExact>("ScriptTests.ICalls::Echo(System.Int32)");
    scripting_add_internal_call<&ICallEchoName>("ScriptTests.ICalls::Echo");
    scripting_add_internal_call<&ICallDouble>("ScriptTests.ICalls::Double");
}

void RecordLogEntry(const DebugStringToFileData& data, LogType, bool)
{
    if (gLogEntries == nullptr)
        return;
    // Constructing a std::string from a null pointer is undefined, so missing texts become empty
    // ones. Copying also lets the entries outlive the record passed to the callback.
    auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    gLogEntries->entries.push_back({text(data.message), text(data.strippedStacktrace), text(data.stacktrace), text(data.file), data.line,
                                    data.mode, data.instanceID, data.sendToCallbacks});
}

template<class T>
T* NewManager()
{
    // The cast is unchecked and relies on Produce returning an object of the requested type, so T
    // must be registered and the types initialised first. The caller puts the result into the
    // manager context.
    T* manager = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemManager, kCreateObjectDefault));
    manager->Reset();
    return manager;
}

// Builds a manager and puts it into the context, but leaves gMonoManager to the caller. A caller
// that drops the result would leave DestroyMonoManager unable to find it.
MonoManager* MakeMonoManager(const std::vector<std::string>& assemblies)
{
    LogCapture quiet;   // required entries the test assemblies lack are logged
    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
    dynamic_array<core::string> names;
    for (const std::string& name : assemblies)
        names.push_back(core::string(name.c_str()));
    manager->SetAssemblyNames(names);
    // Set before loading, so that anything in the following steps that asks the context for the
    // script manager gets this one. The class tables are rebuilt last because they draw on the
    // loaded assemblies.
    SetManagerPtrInContext(kMonoManager, manager);
    manager->LoadAssemblies();
    manager->RebuildCommonScriptingClasses();
    manager->RebuildNativeTypeToScriptingClass();
    // As the script manager's awakening does: without them script fields are
    // neither stored, read nor copied.
    AddCommonTransferFunctionsToScriptingTraitsCache();
    return manager;
}

void DestroyMonoManager()
{
    // Makes the call harmless when no manager exists, such as a second call in a row.
    if (gMonoManager == nullptr)
        return;
    // The context lets go before the object is destroyed, so a lookup during destruction can't
    // return a dying manager.
    SetManagerPtrInContext(kMonoManager, nullptr);
    DestroySingleObject(gMonoManager);
    gMonoManager = nullptr;
}

std::vector<void (*)()>& ClassRegistrations()
{
    // Local to the function because callers add to it from static constructors in other source
    // files, whose order relative to this one is unspecified. The first call constructs the list.
    static std::vector<void (*)()> registrations;
    return registrations;
}

const std::vector<std::string> kStandardAssemblies = {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll"};

class ScriptingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterBuiltinTypes();
        RegisterClass_EditorExtension();
        Vorla::RegisterClass_Component();
        RegisterClass_GameObject();
        RegisterClass_NamedObject();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_DelayedCallManager();
        RegisterClass_TimeManager();
        RegisterClass_Behaviour();
        RegisterClass_Transform();
        RegisterClass_ResourceManager();
        UI::RegisterClass_RectTransform();
        RegisterScriptingClasses();
        // Extra classes have to join here: the next step numbers the types, and the list isn't
        // read again afterwards.
        for (void (*registerClasses)() : ClassRegistrations())
            registerClasses();
        TypeManager::Get().InitializeAllTypes();
        // The handler is prepared first, the types' own initialisers run next, and callbacks are
        // resolved last, once those initialisers have had their chance to add to them.
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();

        // Only queues the function. It must come before the runtime starts, since the start-up
        // runs the queued registrations.
        AddInternalCallRegistration(&RegisterTestInternalCalls);
        const char* argv[] = {"vorla_scripting_tests"};
        InitializeDravikFromMain("Data/Managed", "Data/Managed", 1, argv);
        RegisterEngineScriptClasses();
        // Both test images need their classes before a script manager loads assemblies by these
        // names, so this precedes MakeMonoManager.
        dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kTestClasses);
        dravik_image_add_classes(dravik_image_register("StackTraceFailTests.dll"), kThrowingStackTraceClasses);
        GlobalCallbacks::Get().logMessage.Register(&RecordLogEntry);
        ManagerContextInitializeClasses();
        SetManagerPtrInContext(kTimeManager, NewManager<TimeManager>());
        SetManagerPtrInContext(kDelayedCallManager, NewManager<DelayedCallManager>());
        ExecutionOrderManager::InitializeClass();
        ManagedAttributeManager::InitializeClass();
        gMonoManager = MakeMonoManager(kStandardAssemblies);
    }
    void TearDown() override
    {
        // Detached before the manager goes, so entries logged during its destruction don't reach
        // the callback.
        GlobalCallbacks::Get().logMessage.Unregister(&RecordLogEntry, nullptr, nullptr);
        DestroyMonoManager();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ScriptingEnvironment);
} // namespace

// Returns a reference, so a test reads or resets the very pointer that CallsCallMissing hands to
// the invocation.
const void*& MissingSlot()
{
    static const void* slot = nullptr;
    return slot;
}

int FinalizedCount() { return gFinalized.load(); }

ScriptingImagePtr TestImage() { return dravik_image_loaded("ScriptingTests.dll"); }
ScriptingClassPtr TestClass(const char* name) { return dravik_class_from_name(TestImage(), "ScriptTests", name); }
ScriptingClassPtr EngineClass(const char* name) { return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", name); }
bool RuntimeWasRunningAtRegistration() { return gRuntimeRunningAtRegistration; }

void AddClassRegistration(void (*registerClasses)())
{
    ClassRegistrations().push_back(registerClasses);
}

// The old manager is destroyed before the new one is built, so references from earlier calls
// dangle afterwards.
MonoManager& ReplaceMonoManager(const std::vector<std::string>& assemblies)
{
    DestroyMonoManager();
    gMonoManager = MakeMonoManager(assemblies);
    return *gMonoManager;
}

// Takes ownership: a later replacement or the teardown destroys the manager. Never pass the
// current one, which would be destroyed before being stored. No assemblies are loaded here; that
// stays with the caller.
MonoManager& AdoptMonoManager(MonoManager* manager)
{
    DestroyMonoManager();
    gMonoManager = manager;
    SetManagerPtrInContext(kMonoManager, manager);
    return *manager;
}

// Builds a fresh manager instead of bringing an earlier object back, and works whether or not a
// test replaced the standard one.
void RestoreStandardMonoManager()
{
    DestroyMonoManager();
    gMonoManager = MakeMonoManager(kStandardAssemblies);
}

std::string Utf8(ScriptingObjectPtr string)
{
    return dravik_string_to_utf8(reinterpret_cast<DravikString*>(string));
}

// Keep only one alive at a time. A second object takes over the recording, and its destructor
// leaves the pointer null, so the first one gets nothing more.
LogEntries::LogEntries() { gLogEntries = this; }
LogEntries::~LogEntries() { gLogEntries = nullptr; }
} // namespace ScriptingTests
