#include "Runtime/Mono/MonoManager.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

TEST(EngineScriptClasses, CoreTableFindsTheObjectCoroutineAndAttributeClasses)
{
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
        EXPECT_FALSE(log.Contains(std::string("]VorlaEngine.") + name)) << log.Text();
    }
}
