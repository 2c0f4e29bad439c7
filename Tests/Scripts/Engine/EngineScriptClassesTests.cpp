#include "Runtime/Mono/MonoManager.h"
#include "Scripts/Engine/EngineScriptClasses.h"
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

TEST(EngineScriptClasses, EveryDeclaredClassResolvesItsMembers)
{
    using namespace VorlaEngineScripts;
    DravikImage* core = dravik_image_loaded("VorlaEngine.CoreModule.dll");
    for (std::span<const DravikClassDefinition> group : {GetObjectScriptClasses(), GetGameObjectScriptClasses(), GetCoroutineScriptClasses(),
                                                         GetAttributeScriptClasses(), GetEventScriptClasses(),
                                                         GetMathScriptClasses(), GetGeometryScriptClasses(), GetVorlaStringScriptClasses()})
        for (const DravikClassDefinition& definition : group)
        {
            DravikClass* klass = dravik_class_from_name(core, definition.nameSpace, definition.name);
            ASSERT_NE(klass, nullptr) << definition.name;
            EXPECT_EQ(dravik_class_get_methods(klass).size(), definition.methods.size()) << definition.name;
            EXPECT_EQ(dravik_class_get_fields(klass).size(), definition.fields.size()) << definition.name;
        }
}
