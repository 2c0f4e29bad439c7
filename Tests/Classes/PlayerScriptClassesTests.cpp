// The player boots on the built data folder and resolves the engine's own
// script classes of objects, game objects, behaviours, yields, asynchronous
// operations and attributes by name, logging none of them as missing.
#include "Classes/VorlaAppController.h"
#include "Modules/JSONSerialize/JSONScriptCommands.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandRunner.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Console lines of this process, filled by CaptureConsole and read once the run is over. The test
// body runs in the child of EXPECT_EXIT, so the lines never reach the other test.
std::vector<std::string> s_Console;

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[2048];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console.push_back(buffer);
    return false;
}

// Names are given relative to the VorlaEngine namespace, with a nested namespace written out, so
// SceneManagement.SceneManager is searched for as ]VorlaEngine.SceneManagement.SceneManager.
const char* const kEngineClasses[] = {
    "Object", "ScriptableObject", "FailedToLoadScriptObject", "TrackedReference", "Component", "Behaviour", "MonoBehaviour",
    "AttributeHelperEngine", "DefaultExecutionOrder", "YieldInstruction", "WaitForSeconds", "WaitForEndOfFrame", "WaitForFixedUpdate",
    "Coroutine", "AsyncOperation", "ResourceRequest", "AssetBundleRequest", "AssetBundleCreateRequest", "SetupCoroutine",
    "SceneManagement.SceneManager", "Serialization.FormerlySerializedAsAttribute", "SerializeField", "SerializePrivateVariables",
    "ContextMenu", "PreferBinarySerialization", "HideInInspector", "HelpURLAttribute", "ImageEffectOpaque", "ImageEffectAfterScale",
    "ImageEffectTransformsToLDR",
};

void RunTenFramesAndReadTheLookups()
{
    shellprocesstest::StartRuntimeOnBuiltBundle();
    // Set after the runtime has started and before the shell is installed, so the lines of the
    // installation and of the ten frames are collected but those of the runtime's start are not.
    SetLogEntryHandler(&CaptureConsole);
    shellprocesstest::InstallShell();
    VorlaAppController* controller = new VorlaAppController();
    const int status = shellprocesstest::RunApplication(*controller, 10);

    ChildChecks check;
    check(status == 0, "exit status 0");
    for (const std::string& line : s_Console)
    {
        if (line.find("Unable to find") == std::string::npos)
            continue;
        // The name is matched as a prefix: a missing VorlaEngine.ObjectX would also fail the check
        // for Object. Missing classes that match no entry are let through, and a failing check
        // reports the whole line.
        for (const char* name : kEngineClasses)
            check(line.find(std::string("]VorlaEngine.") + name) == std::string::npos, line);
    }
    std::exit(check.failures == 0 ? 0 : 1);
}

// Finds the method by name and argument count and unboxes its result as an int32. A null target
// calls a static method. Without a result it returns -1, which is neither of the values the
// callers expect (2048 and 0), so their own checks fail as well.
int32_t InvokeInt(ScriptingClassPtr klass, const char* method, void* target, void** args, int count, ChildChecks& check)
{
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(dravik_class_get_method_from_name(klass, method, count), target, args, &exception);
    check(exception == nullptr && result != nullptr, method);
    return result != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(result)) : -1;
}

// On the ninth frame the value types are in the core class table and their
// script code reaches the player's internal calls.
class ValueTypeController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // Counted from 1, so the checks run at the start of the ninth call, before that frame is
        // handed to the base class, and the tenth still runs after them.
        if (++ticks == 9)
            CheckValueTypes();
        VorlaAppController::repaintDisplayLink();
    }

    void CheckValueTypes()
    {
        const CoreScriptingClasses& core = GetCoreScriptingClasses();
        for (ScriptingClassPtr klass : {core.vector2, core.vector3, core.vector4, core.quaternion, core.matrix4x4, core.rect, core.bounds,
                                        core.color, core.color32, core.layerMask, core.propertyName, core.rectOffset})
            check(klass != nullptr, "a value type in the core class table");
        // Both classes are used below, one for its image and one to create an object. Returning
        // here leaves reached false, so the run also fails the check made after it.
        if (core.quaternion == nullptr || core.rectOffset == nullptr)
            return;
        reached = true;
        DravikClass* mathf = dravik_class_from_name(dravik_class_get_image(core.quaternion), "VorlaEngine", "Mathf");
        // 1025 is one past 1024, so a method that returned its argument or rounded down would be
        // caught.
        int32_t value = 1025;
        void* args[] = {&value};
        check(InvokeInt(mathf, "NextPowerOfTwo", nullptr, args, 1, check) == 2048, "NextPowerOfTwo(1025) is 2048");
        DravikObject* offset = dravik_object_new(core.rectOffset);
        DravikObject* exception = nullptr;
        // dravik_object_new only allocates, so the constructor has to be invoked by name before
        // get_horizontal is called on the object.
        dravik_runtime_invoke(dravik_class_get_method_from_name(core.rectOffset, ".ctor", 0), offset, nullptr, &exception);
        check(exception == nullptr, "a RectOffset gets its native record");
        check(InvokeInt(core.rectOffset, "get_horizontal", offset, nullptr, 0, check) == 0, "a new RectOffset is all zeros");
        CheckJSONQueues(core.vector3);
    }

    // The JSON module registered with the player: its tables exist and a
    // script value goes through the writer's queue.
    void CheckJSONQueues(ScriptingClassPtr vector3)
    {
        check(GetScriptingTraitsForTransferType(kTransferTypeJSONRead) != nullptr, "the JSON reader's table");
        check(GetScriptingTraitsForTransferType(kTransferTypeJSONWrite) != nullptr, "the JSON writer's table");
        if (GetScriptingTraitsForTransferType(kTransferTypeJSONWrite) == nullptr)
            return;
        // Each component tests one rule of the writer: 1.0f is exact and keeps its .0, 0.1f is
        // printed as the double it widens to, 0.10000000149011612, and -0.0f loses its sign and
        // comes out as 0.0.
        const float xyz[3] = {1.0f, 0.1f, -0.0f};
        DravikObject* boxed = dravik_value_box(vector3, xyz);
        SerializationCommandQueueBuilder builder;
        BuildSerializationCommandQueueForCall(vector3, {kTransferTypeJSONWrite, 0}, builder);
        JSONWrite writer(0);
        ExecuteSerializationCommands(builder.commands, writer, GeneralMonoObject::Whole(reinterpret_cast<ScriptingObjectPtr>(boxed), vector3));
        core::string text;
        writer.OutputToString(text);
        check(std::string(text.c_str()) == "{\"x\":1.0,\"y\":0.10000000149011612,\"z\":0.0}", std::string("JSON of a Vector3: ") + text.c_str());
    }

    int ticks = 0;
    bool reached = false;
    // A member and not a local, since the ninth frame's failures must still be there when the run
    // has ended and the exit code is chosen.
    ChildChecks check;
};

void RunTenFramesAndUseTheValueTypes()
{
    shellprocesstest::StartRuntimeOnBuiltBundle();
    shellprocesstest::InstallShell();
    ValueTypeController* controller = new ValueTypeController();
    const int status = shellprocesstest::RunApplication(*controller, 10);
    controller->check(status == 0, "exit status 0");
    controller->check(controller->reached, "the ninth frame ran");
    std::exit(controller->check.failures == 0 ? 0 : 1);
}

TEST(PlayerScriptClassesDeathTest, TenFramesFindTheEngineScriptClassesByName)
{
    EXPECT_EXIT(RunTenFramesAndReadTheLookups(), ::testing::ExitedWithCode(0), "");
}

TEST(PlayerScriptClassesDeathTest, TenFramesLeaveTheValueTypesUsable)
{
    EXPECT_EXIT(RunTenFramesAndUseTheValueTypes(), ::testing::ExitedWithCode(0), "");
}
} // namespace
