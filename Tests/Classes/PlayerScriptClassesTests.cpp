// The player boots on the built data folder and resolves the engine's own
// script classes of objects, game objects, behaviours, yields, asynchronous
// operations and attributes by name, logging none of them as missing.
#include "Classes/VorlaAppController.h"
#include "Runtime/Logging/LogAssert.h"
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
std::vector<std::string> s_Console;

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[2048];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console.push_back(buffer);
    return false;
}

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
        for (const char* name : kEngineClasses)
            check(line.find(std::string("]VorlaEngine.") + name) == std::string::npos, line);
    }
    std::exit(check.failures == 0 ? 0 : 1);
}

TEST(PlayerScriptClassesDeathTest, TenFramesFindTheEngineScriptClassesByName)
{
    EXPECT_EXIT(RunTenFramesAndReadTheLookups(), ::testing::ExitedWithCode(0), "");
}
} // namespace
