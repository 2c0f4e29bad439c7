#include "Runtime/Mono/MonoManager.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

TEST(EngineScriptClasses, EveryDeclaredClassResolvesItsMembers)
{
    using namespace VorlaEngineScripts;
    DravikImage* core = dravik_image_loaded("VorlaEngine.CoreModule.dll");
    for (std::span<const DravikClassDefinition> group : GetEngineScriptClassGroups())
        for (const DravikClassDefinition& definition : group)
        {
            // A nested class is found through its enclosing classes' path.
            std::string name = definition.name;
            if (definition.declaringType != nullptr)
                name = std::string(definition.declaringType).substr(std::strlen(definition.nameSpace) + 1) + "/" + name;
            DravikClass* klass = dravik_class_from_name(core, definition.nameSpace, name.c_str());
            ASSERT_NE(klass, nullptr) << definition.name;
            EXPECT_EQ(dravik_class_get_methods(klass).size(), definition.methods.size()) << definition.name;
            EXPECT_EQ(dravik_class_get_fields(klass).size(), definition.fields.size()) << definition.name;
        }
}
