/*
 * Tests the script manager from its stored bytes to the class lookups it answers. File images come
 * from a Python script or the serialized file writer and are read into managers made directly with
 * Object::Produce; such a manager is adopted before AwakeFromLoad fills its tables. The current
 * manager, the cached class records and the module fill list are shared by the whole process, so a
 * test that replaces or clears them there ends with RestoreStandardMonoManager. LogCapture tells
 * lookups that report a failure from those that fail silently. The last test runs in a child
 * process because its result depends on which records were asked for earlier.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using namespace ScriptingTests;

namespace
{
// Gets the bytes from a separate Python script, so the C++ writer and reader are not checked
// against themselves. The options go into the shell command unquoted: one string can hold several
// arguments, and an argument that needs quotes must bring its own.
std::vector<uint8_t> PythonScriptManagerFile(const std::string& options)
{
    const std::string out = MakeTestFolder("script-manager") + "/globalgamemanagers";
    const std::string command =
        "python3 '" VORLA_SOURCE_DIR "/Tests/Tools/write_script_manager.py' '" + out + "' " + options;
    // A fatal assertion cannot be used in a function that returns a value, so a failed command is
    // recorded and the read still runs. If the file does not open, the result is an empty vector.
    EXPECT_EQ(0, std::system(command.c_str()));
    std::ifstream in(out, std::ios::binary);
    // Stream buffer iterators take the raw bytes, whitespace included, which formatted reading
    // would skip.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The new manager does not become the one GetMonoManager returns. The caller either destroys it
// with DestroySingleObject or hands it to AdoptMonoManager.
MonoManager* NewUnlistedMonoManager()
{
    return static_cast<MonoManager*>(Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
}

// Reads the script manager at path ID 6 of the file held in memory.
MonoManager* ReadScriptManager(const std::vector<uint8_t>& bytes)
{
    // The file is released before the function returns, so the bytes are needed only during the
    // call and a temporary vector can be passed in.
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    EXPECT_EQ(0, file->InitializeReadFromCacher(VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(bytes.data(), bytes.size(), 256), 0));
    MonoManager* manager = NewUnlistedMonoManager();
    bool safe = false;
    // Fills the manager made above in place, so the caller gets an object whose tables have not
    // been built: nothing here calls AwakeFromLoad.
    file->ReadObject(6, kCreateObjectDefault, false, nullptr, &safe, *manager);
    file->Release();
    return manager;
}

// Copies the names into standard strings, so a test can compare the whole list in one expectation
// and get both lists printed on failure.
std::vector<std::string> Names(const MonoManager& m)
{
    std::vector<std::string> out;
    for (const core::string& name : m.GetAssemblyNames())
        out.push_back(name.c_str());
    return out;
}
} // namespace

// Gives the same names and types to the C++ writer and to the script, then expects equal files
// byte for byte. A change to the stored form therefore has to be made on both sides.
TEST(MonoManager, ToolsWriterMatchesIndependentWriter)
{
    struct Case
    {
        std::vector<std::string> names;
        std::vector<int32_t> types;
        const char* options;
    };
    // The cases cover equal types, names of 3, 16 and 1 characters with a folder in one of them,
    // and empty lists. The quotes in the last case give the shell an empty argument; without them
    // --names would have no value and --no-trees would follow it directly.
    const Case cases[] = {
        {{"VorlaEngine.dll", "VorlaEngine.CoreModule.dll"}, {2, 2}, "--names VorlaEngine.dll,VorlaEngine.CoreModule.dll --types 2,2"},
        {{"abc", "Managed/Game.dll", "x"}, {0, 1, 7}, "--names abc,Managed/Game.dll,x --types 0,1,7"},
        {{}, {}, "--names ''"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        MonoManager* m = NewUnlistedMonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        for (const std::string& n : c.names)
            names.push_back(core::string(n.c_str()));
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (int32_t t : c.types)
            types.push_back(t);
        m->SetAssemblyNames(names);
        m->SetAssemblyTypes(types);
        // False goes with the --no-trees added to the script's options below, so that both sides
        // leave out the type trees.
        SerializedFileWriter writer(false);
        writer.SetEngineVersion("5.0.0a1");
        // Path ID 6 is also the one ReadScriptManager asks for. The script gets no option for it,
        // so the number here has to agree with the one it writes.
        writer.AddObject(*m, 6);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), PythonScriptManagerFile(std::string(c.options) + " --no-trees"));
        DestroySingleObject(m);
    }
}

// Reads both stored forms, with the list of assembly types and without it. The manager read
// without types is then woken, to show that loading assemblies does not depend on that list.
TEST(MonoManager, IndependentFileReadsWithAndWithoutAssemblyTypes)
{
    MonoManager* withTypes = ReadScriptManager(PythonScriptManagerFile("--names VorlaEngine.dll,ScriptingTests.dll --types 2,5"));
    EXPECT_EQ(Names(*withTypes), (std::vector<std::string>{"VorlaEngine.dll", "ScriptingTests.dll"}));
    // Fatal, because the next line reads element 1 and would run past the end of a shorter list.
    ASSERT_EQ(withTypes->GetAssemblyTypes().size(), 2u);
    EXPECT_EQ(withTypes->GetAssemblyTypes()[1], 5);
    DestroySingleObject(withTypes);

    MonoManager* without = ReadScriptManager(PythonScriptManagerFile("--names VorlaEngine.dll,VorlaEngine.CoreModule.dll,ScriptingTests.dll --no-types"));
    EXPECT_EQ(Names(*without), (std::vector<std::string>{"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll"}));
    EXPECT_TRUE(without->GetAssemblyTypes().empty());
    // The assemblies load all the same once it is the script manager.
    MonoManager& adopted = AdoptMonoManager(without);
    {
        LogCapture quiet;
        adopted.AwakeFromLoad(kDidLoadFromDisk);
    }
    // An image's index is its place in the name list: VorlaEngine.dll is 0,
    // VorlaEngine.CoreModule.dll is 1 and ScriptingTests.dll is 2.
    EXPECT_EQ(adopted.GetAssemblyImage(2), TestImage());
    EXPECT_EQ(adopted.GetScriptingClass("VorlaEngine.dll", "ScriptTests", "Base"), TestClass("Base"));
    RestoreStandardMonoManager();
}

namespace
{
// What the listener saw at the moment it was called. Everything starts false, so a listener that
// is never called fails the expectations as well.
struct AwakeOrder
{
    bool imagesOpen = false, classesFilled = false, typesMapped = false, called = false;
};
// Kept at namespace scope because the listener is a plain function without parameters and has no
// other way to hand back its findings.
AwakeOrder gAwakeOrder;
void RecordAwakeOrder()
{
    // Goes through the current manager, so the manager under test must be adopted before it wakes;
    // otherwise the flags would describe another one.
    MonoManager& m = GetMonoManager();
    gAwakeOrder.called = true;
    gAwakeOrder.imagesOpen = m.GetAssemblyImage(0) != nullptr;
    gAwakeOrder.classesFilled = m.GetCommonClasses().string != nullptr;
    gAwakeOrder.typesMapped = m.ClassForNativeType(TypeOf<Object>()) == EngineClass("Object");
}
} // namespace

// The order can only be seen from inside the callback. After AwakeFromLoad returns, images,
// classes and types are all in place whichever came first, so checking them there would prove
// nothing about order.
TEST(MonoManager, AwakeFromLoadOpensTablesMapsTypesThenTellsTheAssemblyListeners)
{
    MonoManager& m = ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll"});
    // A fresh manager knows nothing until it wakes.
    MonoManager& fresh = AdoptMonoManager(NewUnlistedMonoManager());
    (void)m;
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* n : {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll"})
        names.push_back(core::string(n));
    fresh.SetAssemblyNames(names);
    EXPECT_EQ(fresh.ClassForNativeType(TypeOf<Object>()), nullptr);
    // Starts from cleared flags, so that a repeated run in the same process cannot pass on the
    // results of the run before.
    gAwakeOrder = AwakeOrder();
    GlobalCallbacks::Get().assembliesLoaded.Register(&RecordAwakeOrder);
    {
        LogCapture quiet;
        fresh.AwakeFromLoad(kDidLoadFromDisk);
    }
    // Removed before the standard manager is restored, so the flags describe the wake of this
    // manager alone and later loads do not reach the recorder.
    GlobalCallbacks::Get().assembliesLoaded.Unregister(&RecordAwakeOrder);
    EXPECT_TRUE(gAwakeOrder.called);
    EXPECT_TRUE(gAwakeOrder.imagesOpen);
    EXPECT_TRUE(gAwakeOrder.classesFilled);
    EXPECT_TRUE(gAwakeOrder.typesMapped);
    // Types without a class of their own take their nearest base type's.
    EXPECT_EQ(fresh.ClassForNativeType(TypeOf<EditorExtension>()), EngineClass("Object"));
    EXPECT_EQ(fresh.ClassForNativeType(TypeOf<GameObject>()), EngineClass("GameObject"));
    EXPECT_EQ(fresh.NativeTypeForScriptingClass(EngineClass("GameObject")), TypeOf<GameObject>());
    EXPECT_EQ(fresh.NativeTypeForScriptingClass(nullptr), nullptr);
    // EditorExtension maps to this class too, as checked above, but the way back must give Object,
    // the type the class belongs to, and not a type that merely borrows it.
    EXPECT_EQ(fresh.NativeTypeForScriptingClass(EngineClass("Object")), TypeOf<Object>());
    EXPECT_EQ(fresh.NativeTypeForScriptingClass(TestClass("Base")), nullptr);
    EXPECT_FALSE(fresh.IsTrustedToken("anything"));
    RestoreStandardMonoManager();
}

// An assembly that cannot be found keeps its place in the list with a null image, so the indices
// of the others still match their names.
TEST(MonoManager, MissingAssemblyLeavesANullImageSilently)
{
    // Capturing starts before the manager is replaced, so a message from the replacement counts as
    // well as one from LoadAssemblies.
    LogCapture log;
    MonoManager& m = ReplaceMonoManager({"VorlaEngine.dll", "Missing.dll"});
    m.LoadAssemblies();
    EXPECT_EQ(m.GetAssemblyImage(1), nullptr);
    EXPECT_EQ(log.Text().find("Missing"), std::string::npos);
    RestoreStandardMonoManager();
}

// Calls the same method twice with the same wrapper, before and after its native object is
// destroyed. The managed wrapper outlives the native object and is left with a null cached
// pointer, which the second call must turn into a managed exception.
TEST(MonoManager, DeletedObjectsWrapperRaisesNullReferenceInInternalCalls)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    ScriptingObjectPtr wrapper = scripting_vorla_engine_object_new(EngineClass("Object"), go);
    ASSERT_NE(wrapper, nullptr);
    ScriptingMethodPtr useSelf = scripting_class_get_method_from_name(TestClass("Calls"), "UseSelf", 1);
    ScriptingArguments args;
    args.AddObject(wrapper);
    ScriptingExceptionPtr exception = nullptr;
    // This call is the control: it shows that the method works on a live object, so the later
    // exception comes from the deletion.
    scripting_method_invoke(useSelf, (ScriptingObjectPtr)nullptr, args, &exception, false);
    EXPECT_EQ(exception, nullptr);
    DestroySingleObject(go);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
    scripting_method_invoke(useSelf, (ScriptingObjectPtr)nullptr, args, &exception, false);
    // Fatal, because the next line reads the class of the exception.
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(scripting_class_get_name(scripting_object_get_class(exception)), "NullReferenceException");
}

// Expects the standard manager to be in place, with ScriptingTests.dll at index 2, which is why
// the tests that replace it restore it.
TEST(MonoManager, ClassLookupByAssembly)
{
    MonoManager& m = GetMonoManager();
    EXPECT_EQ(m.GetScriptingClass("mscorlib.dll", "System", "String"), scripting_class_from_name(scripting_get_corlib(), "System", "String"));
    // The main assembly forwards to the modules after it; other assemblies do not.
    EXPECT_EQ(m.GetScriptingClass("VorlaEngine.dll", "VorlaEngine", "StackTraceUtility"), EngineClass("StackTraceUtility"));
    EXPECT_EQ(m.GetScriptingClass("ScriptingTests.dll", "VorlaEngine", "StackTraceUtility"), nullptr);
    EXPECT_EQ(m.GetScriptingClass("VorlaEngine.dll", "ScriptTests", "Base"), TestClass("Base"));
    // The assembly name matches without its .dll ending too.
    EXPECT_EQ(m.GetScriptingClass("ScriptingTests", "ScriptTests", "Base"), TestClass("Base"));
    EXPECT_EQ(m.GetScriptingClass("Unknown.dll", "ScriptTests", "Base"), nullptr);
    EXPECT_EQ(m.GetAssemblyIndexFromImage(TestImage()), 2);
    // Zero is the index of a real assembly, so an image that is not in the list is reported as -1.
    EXPECT_EQ(m.GetAssemblyIndexFromImage(nullptr), -1);
}

// Puts an empty name at index 1 and a missing assembly at index 3, around the real one at index 2.
// Neither gap may stop a lookup by the full listed name or by the bare name without folder and
// ending.
TEST(MonoManager, AssemblyListedWithAFolderIsFoundByBothNames)
{
    MonoManager& m = ReplaceMonoManager({"VorlaEngine.dll", "", "Managed/ScriptingTests.dll", "Missing.dll"});
    EXPECT_EQ(m.GetAssemblyImage(1), nullptr);
    EXPECT_EQ(m.GetAssemblyImage(3), nullptr);
    EXPECT_EQ(m.GetScriptingClass("Managed/ScriptingTests.dll", "ScriptTests", "Base"), TestClass("Base"));
    EXPECT_EQ(m.GetScriptingClass("ScriptingTests", "ScriptTests", "Base"), TestClass("Base"));
    EXPECT_EQ(m.GetScriptingClass("Missing.dll", "ScriptTests", "Base"), nullptr);
    RestoreStandardMonoManager();
}

// Required and optional lookups both return null for a missing entry; they differ in that the
// required ones log it. The messages put the assembly in brackets before the namespace and class,
// or say corlib instead.
TEST(ScriptingClassLookup, RequiredLookupsLogWhatIsMissing)
{
    LogCapture log;
    EXPECT_EQ(RequireType("ScriptingTests.dll", "ScriptTests", "Nope"), nullptr);
    EXPECT_TRUE(log.Contains("Unable to find type [ScriptingTests.dll]ScriptTests.Nope"));
    EXPECT_EQ(RequireMethod("ScriptingTests.dll", "ScriptTests", "Base", "Nope"), nullptr);
    EXPECT_TRUE(log.Contains("Unable to find method Nope in [ScriptingTests.dll]ScriptTests.Base"));
    EXPECT_EQ(RequireCorLibType("System", "Nope"), nullptr);
    EXPECT_TRUE(log.Contains("Unable to find corlib type System.Nope"));
    EXPECT_EQ(RequireCorLibMethod("System", "String", "Nope"), nullptr);
    EXPECT_TRUE(log.Contains("Unable to find method Nope in corlib System.String"));
    // Clears what the required lookups logged, so that the empty text expected below speaks for
    // the optional ones alone.
    log.Clear();
    EXPECT_EQ(OptionalType("ScriptingTests.dll", "ScriptTests", "Nope"), nullptr);
    EXPECT_EQ(OptionalMethod("ScriptingTests.dll", "ScriptTests", "Base", "Nope"), nullptr);
    EXPECT_EQ(log.Text(), "");
    EXPECT_NE(RequireMethod("ScriptingTests.dll", "ScriptTests", "Derived", "Speak"), nullptr);
}

// A record resolves when a fill would find every required entry; the check
// logs nothing, and a missing optional entry does not count.
TEST(ScriptingClassLookup, RecordResolvesOnlyWithEveryRequiredEntry)
{
    // An entry with a null method name stands for the class itself, and the last value marks it as
    // optional.
    const ScriptingEntryDefinition found = {"ScriptTests", "Derived", "Speak", false};
    const ScriptingEntryDefinition type = {"ScriptTests", "Base", nullptr, false};
    const ScriptingEntryDefinition missingMethod = {"ScriptTests", "Base", "Nope", false};
    const ScriptingEntryDefinition missingType = {"ScriptTests", "Nope", nullptr, false};
    const ScriptingEntryDefinition missingOptional = {"ScriptTests", "Nope", nullptr, true};
    // An empty list resolves because nothing in it is missing. The missing entry comes last in one
    // failing case and first in the other, so a check that looked at one end of the list alone
    // would be caught.
    const struct
    {
        std::vector<ScriptingEntryDefinition> entries;
        bool resolves;
    } cases[] = {
        {{}, true},
        {{found, type}, true},
        {{found, type, missingOptional}, true},
        {{found, missingMethod}, false},
        {{missingType, found}, false},
    };
    LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(ScriptingRecordResolves("ScriptingTests.dll", c.entries), c.resolves) << c.entries.size();
    // The entry exists in ScriptingTests.dll, so this failure is due to the assembly alone.
    EXPECT_FALSE(ScriptingRecordResolves("Missing.dll", std::vector<ScriptingEntryDefinition>{type}));
    EXPECT_EQ(log.Text(), "");
}

// Compares the filled tables with classes looked up directly. Equal pointers are expected, since
// both ways have to arrive at the same runtime class.
TEST(CommonScriptingClasses, FilledFromCorlibAndTheEngineImage)
{
    const CommonScriptingClasses& t = GetCommonScriptingClasses();
    EXPECT_EQ(t.engineImage, dravik_image_loaded("VorlaEngine.CoreModule.dll"));
    EXPECT_EQ(t.string, scripting_class_from_name(scripting_get_corlib(), "System", "String"));
    EXPECT_EQ(t.floatSingleArray, scripting_array_class_get(t.floatSingle, 1));
    EXPECT_NE(t.iEnumerator_MoveNext, nullptr);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(core.object, EngineClass("Object"));
    EXPECT_NE(core.extractStringFromExceptionInternal, nullptr);
    EXPECT_EQ(core.monoBehaviour, EngineClass("MonoBehaviour"));
    EXPECT_EQ(core.callLogCallback, dravik_class_get_method_from_name(EngineClass("Application"), "CallLogCallback", 4));
}

// Registering the same pair of module functions again must not grow the list, while the first
// request for another module adds one. Filling or clearing any common table also runs the listed
// module functions, even when the table is a local one.
TEST(CommonScriptingClasses, ModulesRegisterOnceAndClearWithTheTable)
{
    const int modules = GetModuleScriptingClassesFillCount();
    SetupModuleScriptingClasses(&InitializeCoreScriptingClasses, &CleanupCoreScriptingClasses);
    EXPECT_EQ(GetModuleScriptingClassesFillCount(), modules);
    {
        LogCapture quiet;
        // The count rises by one only if nothing in this process has asked for the UI record
        // before.
        GetUIScriptingClasses();
    }
    EXPECT_EQ(GetModuleScriptingClassesFillCount(), modules + 1);
    EXPECT_NE(PeekUIScriptingClasses(), nullptr);
    CommonScriptingClasses table{};
    {
        LogCapture quiet;
        FillCommonScriptingClasses(table);
        // The message names a UI method although only the local table was passed in, which shows
        // that the fill also ran the UI module's function.
        EXPECT_TRUE(quiet.Contains("Unable to find method SendWillRenderCanvases in [VorlaEngine.UIModule.dll]VorlaEngine.Canvas"));
    }
    // Clears the shared UI and core records along with the local table, so the standard manager
    // has to be restored at the end.
    ClearCommonScriptingClasses(table);
    EXPECT_EQ(PeekUIScriptingClasses(), nullptr);
    EXPECT_EQ(PeekCoreScriptingClasses(), nullptr);
    EXPECT_EQ(table.string, nullptr);
    RestoreStandardMonoManager();
}

// The fill and clear lists have no lock and belong to the main thread. A
// module's record first asked for on another attached thread (a web
// request's redirect job, a Game Kit handler) is looked up for that thread
// alone, the same on each call: only the main thread publishes it and joins
// the lists. In a fresh process, so that nothing has asked for the text
// rendering record before; the core one (whose assembly the tests load) is
// cleared as a domain's clear list would.
TEST(CommonScriptingClassesDeathTest, OnlyTheMainThreadPublishesAModuleRecordAndJoinsTheLists)
{
    // The threadsafe style starts the test program anew for the child and runs this test alone in
    // it. The fast style would fork the current process, with every record that earlier tests had
    // asked for.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports its findings in one printed line, because the parent sees just its exit
    // code and error output. The numbers are differences between fill counts: the worker must add
    // 0, and the main thread 1 for the text rendering record. "found" makes sure that "same" is
    // not reached by comparing records that hold nothing but nulls.
    EXPECT_EXIT(
        {
            LogCapture quiet;
            constexpr size_t kSlots = sizeof(CoreScriptingClasses) / sizeof(void*);
            auto slots = [](const CoreScriptingClasses* record) {
                // Reads the record as a row of pointers, which holds only while every field in it
                // is a pointer. The values are copied, so they can still be compared after the
                // record is cleared or the worker has ended.
                const void* const* p = reinterpret_cast<const void* const*>(record);
                return std::vector<const void*>(p, p + kSlots);
            };
            const std::vector<const void*> published = slots(GetCoreScriptingClassesPtr());
            CleanupCoreScriptingClasses();
            const int before = GetModuleScriptingClassesFillCount();
            std::vector<const void*> first;
            std::vector<const void*> second;
            std::thread([&] {
                // The runtime has to know the thread before the lookups below, and the detach
                // comes after the last of them. The join that follows lets the main thread read
                // the copies without a lock.
                dravik_thread_attach(dravik_get_root_domain());
                GetTextRenderingScriptingClassesPtr();
                first = slots(GetCoreScriptingClassesPtr());
                second = slots(GetCoreScriptingClassesPtr());
                dravik_thread_detach(dravik_thread_current());
            }).join();
            const int afterWorker = GetModuleScriptingClassesFillCount();
            const bool publishedByWorker = PeekTextRenderingScriptingClasses() != nullptr || PeekCoreScriptingClasses() != nullptr;
            GetTextRenderingScriptingClassesPtr();
            const int afterMain = GetModuleScriptingClassesFillCount();
            const std::vector<const void*> main = slots(GetCoreScriptingClassesPtr());
            const bool found = std::count(main.begin(), main.end(), nullptr) < std::ptrdiff_t(kSlots);
            std::fprintf(stderr, "worker joined %d, published %d, main joined %d, found %d, same %d\n", afterWorker - before,
                         int(publishedByWorker), afterMain - afterWorker, int(found),
                         int(first == published && second == published && main == published));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "worker joined 0, published 0, main joined 1, found 1, same 1\n");
}
