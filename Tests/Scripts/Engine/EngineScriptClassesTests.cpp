/*
 * Checks that the engine's script classes can be found by name, that their declared members exist
 * at run time, and that an internal call through a mismatched function type is refused. The first
 * two tests compare class tables with what the runtime reports. The last one registers a native
 * function and a script call that disagree on the argument type, then expects the mismatch to be
 * reported by the check of all call sites and again on each attempt to call.
 */
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(EngineScriptClasses, CoreTableFindsTheObjectCoroutineAndAttributeClasses)
{
    // The capture has to exist before the rebuild, since the check below reads the messages logged
    // while the classes are looked up.
    LogCapture log;
    GetMonoManager().RebuildCommonScriptingClasses();
    const char* const classes[] = {
        "Object",         "ScriptableObject", "FailedToLoadScriptObject", "Component",        "Behaviour",
        "MonoBehaviour",  "AttributeHelperEngine", "DefaultExecutionOrder", "TrackedReference", "YieldInstruction",
        "WaitForSeconds", "WaitForEndOfFrame", "WaitForFixedUpdate",      "Coroutine",        "AsyncOperation",
        "ResourceRequest", "AssetBundleRequest", "AssetBundleCreateRequest", "SetupCoroutine", "SceneManagement.SceneManager",
        "Serialization.FormerlySerializedAsAttribute", "SerializeField", "SerializePrivateVariables", "ContextMenu",
        "PreferBinarySerialization", "HideInInspector", "HelpURLAttribute", "ImageEffectOpaque",
    };
    for (const char* name : classes)
    {
        // A class that could not be found is recognised by its full name in the log, right after a
        // closing bracket. The names with a dot cover classes in nested namespaces.
        EXPECT_FALSE(log.Contains(std::string("]VorlaEngine.") + name)) << log.Text();
    }
}

TEST(EngineScriptClasses, EveryDeclaredClassResolvesItsMembers)
{
    using namespace VorlaEngineScripts;
    DravikImage* core = dravik_image_loaded("VorlaEngine.CoreModule.dll");
    for (std::span<const DravikClassDefinition> group : GetEngineScriptClassGroups())
        for (const DravikClassDefinition& definition : group)
        {
            // A nested class is found through its enclosing classes' path.
            std::string name = definition.name;
            // Cuts the namespace and its dot off the enclosing type's name and joins the rest with
            // a slash. With the namespace "N", the declaring type "N.Outer" and the name "Inner",
            // two characters are dropped and the path becomes "Outer/Inner".
            if (definition.declaringType != nullptr)
                name = std::string(definition.declaringType).substr(std::strlen(definition.nameSpace) + 1) + "/" + name;
            DravikClass* klass = dravik_class_from_name(core, definition.nameSpace, name.c_str());
            // An assertion and not an expectation, because the lines below use the class.
            ASSERT_NE(klass, nullptr) << definition.name;
            // Equal counts mean that no declared member was dropped and that none was added on the
            // way.
            EXPECT_EQ(dravik_class_get_methods(klass).size(), definition.methods.size()) << definition.name;
            EXPECT_EQ(dravik_class_get_fields(klass).size(), definition.fields.size()) << definition.name;
        }
}

namespace
{
// A native function and a script call of it that disagree on the argument type.
int gTwiceCalls = 0;
int32_t Twice(int32_t value)
{
    ++gTwiceCalls;
    return 2 * value;
}

float CallTwiceWithAFloat()
{
    // The call site asks for a float and passes one, while Twice is registered with int32_t for
    // both the argument and the result.
    return VORLA_INTERNAL_CALL(float, "ScriptTests.Mistyped::Twice(System.Single)", 1.5f);
}

const DravikMethodDefinition kMistypedMethods[] = {
    {"CallTwice", "System.Single", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CallTwiceWithAFloat>},
};
const DravikClassDefinition kMistypedClasses[] = {
    {"ScriptTests", "Mistyped", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kMistypedMethods},
};
} // namespace

TEST(EngineScriptClasses, CallThroughAnotherFunctionTypeIsReportedBeforeItRunsAndRefusedWhenMade)
{
    DravikImage* image = dravik_image_register("ScriptTests.Mistyped.dll");
    ASSERT_TRUE(dravik_image_add_classes(image, kMistypedClasses));
    // Registered without a parameter list, although the call site spells one out; the two still
    // have to be matched for the disagreement to be noticed.
    scripting_add_internal_call<&Twice>("ScriptTests.Mistyped::Twice");
    const std::string error = "Internal call ScriptTests.Mistyped::Twice(System.Single) is defined as int (*)(int) but called as "
                              "float (*)(float); the call is refused";

    // Every other call site linked into these tests agrees with its registration.
    LogCapture listed;
    // The return value is the number of call sites that disagree, and finding them does not run
    // the calls.
    EXPECT_EQ(CheckInternalCallSites(), 1);
    EXPECT_EQ(listed.Count(error), 1u) << listed.Text();

    DravikClass* klass = dravik_class_from_name(image, "ScriptTests", "Mistyped");
    // The second attempt shows that the refusal is repeated, with its exception and its log line,
    // and not given only once. Each round has its own capture, so the count of 1 holds per call.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture called;
        const EngineScriptTests::Outcome outcome = EngineScriptTests::Call(klass, "CallTwice", nullptr);
        EXPECT_EQ(outcome.ExceptionClass(), "System.MissingMethodException");
        EXPECT_EQ(outcome.ExceptionMessage(), "ScriptTests.Mistyped::Twice(System.Single)");
        EXPECT_EQ(called.Count(error), 1u) << called.Text();
    }
    // Covers the site check and both attempts together: none of them may have reached the native
    // function.
    EXPECT_EQ(gTwiceCalls, 0);
}
