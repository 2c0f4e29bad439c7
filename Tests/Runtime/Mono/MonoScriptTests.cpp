/*
 * Checks that a script asset stored in its first form still reads into MonoScript, and which type
 * attributes scripts and behaviours carry. A small struct stands for the old asset: both the type
 * tree and the bytes are produced from it, and SafeReadValue reads them into a current object,
 * which must turn the stored identifier into an assembly name.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The first stored script-asset form: the assembly named by an identifier.
struct FirstScriptAsset
{
    core::string m_Name;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyIdentifier;
    // The tree has to name the type as MonoScript, since it is read into one.
    static const char* GetTypeString() { return "MonoScript"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // These names and their order are the stored layout under test, so they must not follow
        // later changes to MonoScript.
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Transfer(m_AssemblyIdentifier, "m_AssemblyIdentifier");
    }
};
} // namespace

TEST(MonoScript, FirstStoredFormNamesTheAssemblyByItsIdentifier)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The two special identifiers map to engine assemblies and also replace the stored namespace.
    // Any other is wrapped: "Game" becomes "Assembly - Game.dll" and the namespace "Stored" is
    // kept.
    const Case cases[] = {
        {"Vorla Engine Special", "VorlaEngine.dll", "VorlaEngine"},
        {"Vorla Editor Special", "VorlaEditor.dll", "VorlaEditor"},
        {"Game", "Assembly - Game.dll", "Stored"},
    };
    for (const Case& c : cases)
    {
        FirstScriptAsset old;
        old.m_Name = "Mover";
        old.m_ClassName = "Mover";
        old.m_Namespace = "Stored";
        old.m_AssemblyIdentifier = c.identifier;
        TypeTree tree;
        GenerateTree(old, tree);
        MonoScript* script =
            static_cast<MonoScript*>(Object::Produce(TypeOf<MonoScript>(), TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        SafeReadValue(*script, tree, WriteValue(old));
        EXPECT_STREQ(c.assembly, script->GetAssemblyName().c_str()) << c.identifier;
        EXPECT_STREQ(c.nameSpace, script->GetNameSpace().c_str()) << c.identifier;
        EXPECT_STREQ("Mover", script->GetScriptClassName().c_str());
        DestroySingleObject(script);
    }
}

TEST(MonoScript, AssetsHoldNoReferencesAndBehavioursMakeTheirOwnScriptObjects)
{
    EXPECT_TRUE(TypeOf<MonoScript>()->HasAttribute<HasNoReferencesAttribute>());
    EXPECT_TRUE(TypeOf<MonoBehaviour>()->HasAttribute<TypeHandlesCachedScriptedObjInstantiationAttribute>());
    // A behaviour points at its script, so it must not be marked as free of references.
    EXPECT_FALSE(TypeOf<MonoBehaviour>()->HasAttribute<HasNoReferencesAttribute>());
}
