#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace ScriptingTests;

TEST(MonoManager, ClassLookupByAssembly)
{
    MonoManager& m = GetMonoManager();
    EXPECT_EQ(m.GetScriptingClass("mscorlib.dll", "System", "String"), scripting_class_from_name(scripting_get_corlib(), "System", "String"));
    // The main assembly forwards to the modules after it; other assemblies do not.
    EXPECT_EQ(m.GetScriptingClass("VorlaEngine.dll", "VorlaEngine", "StackTraceUtility"), EngineClass("StackTraceUtility"));
    EXPECT_EQ(m.GetScriptingClass("ScriptingTests.dll", "VorlaEngine", "StackTraceUtility"), nullptr);
    EXPECT_EQ(m.GetScriptingClass("VorlaEngine.dll", "ScriptTests", "Base"), TestClass("Base"));
    EXPECT_EQ(m.GetScriptingClass("ScriptingTests", "ScriptTests", "Base"), TestClass("Base"));
    EXPECT_EQ(m.GetScriptingClass("Unknown.dll", "ScriptTests", "Base"), nullptr);
    EXPECT_EQ(m.GetAssemblyIndexFromImage(TestImage()), 2);
    EXPECT_EQ(m.GetAssemblyIndexFromImage(nullptr), -1);
}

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
    log.Clear();
    EXPECT_EQ(OptionalType("ScriptingTests.dll", "ScriptTests", "Nope"), nullptr);
    EXPECT_EQ(OptionalMethod("ScriptingTests.dll", "ScriptTests", "Base", "Nope"), nullptr);
    EXPECT_EQ(log.Text(), "");
    EXPECT_NE(RequireMethod("ScriptingTests.dll", "ScriptTests", "Derived", "Speak"), nullptr);
}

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
    EXPECT_EQ(core.callLogCallback, nullptr);   // not declared yet: logged and left null
}

TEST(CommonScriptingClasses, ModulesRegisterOnceAndClearWithTheTable)
{
    const int modules = GetModuleScriptingClassesFillCount();
    SetupModuleScriptingClasses(&InitializeCoreScriptingClasses, &CleanupCoreScriptingClasses);
    EXPECT_EQ(GetModuleScriptingClassesFillCount(), modules);
    {
        LogCapture quiet;
        GetUIScriptingClasses();
    }
    EXPECT_EQ(GetModuleScriptingClassesFillCount(), modules + 1);
    EXPECT_NE(PeekUIScriptingClasses(), nullptr);
    CommonScriptingClasses table{};
    {
        LogCapture quiet;
        FillCommonScriptingClasses(table);
        EXPECT_TRUE(quiet.Contains("Unable to find method SendWillRenderCanvases in [VorlaEngine.UIModule.dll]VorlaEngine.Canvas"));
    }
    ClearCommonScriptingClasses(table);
    EXPECT_EQ(PeekUIScriptingClasses(), nullptr);
    EXPECT_EQ(PeekCoreScriptingClasses(), nullptr);
    EXPECT_EQ(table.string, nullptr);
    RestoreStandardMonoManager();
}
