// Bindings of script components: two script assets of one class name one
// property; the test resolves real script assets on the managed runtime.
#include "Runtime/Animation/GenericBinding.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

using namespace VorlaEngine::Animation;

namespace
{
// Everything but the script is the same in each binding, so the comparisons below can differ only
// through the script's instance ID.
GenericBinding ScriptField(int32_t script)
{
    GenericBinding b;
    b.pathHash = 0x31;
    b.attribute = 0x5EED;
    b.persistentTypeID = 114;
    b.script.SetInstanceID(script);
    return b;
}
} // namespace

TEST(GenericBindingScripts, ScriptsOfOneClassShareASlot)
{
    // Paired with the clean-up at the end, after the last object has been destroyed.
    InitializeBatchDelete();
    MonoScript* base = CreateMonoScriptFromScriptingType(ScriptingTests::TestClass("Base"));
    MonoScript* baseAgain = CreateMonoScriptFromScriptingType(ScriptingTests::TestClass("Base"));
    MonoScript* derived = CreateMonoScriptFromScriptingType(ScriptingTests::TestClass("Derived"));
    GameObject& notAScript = CreateGameObject("not a script", nullptr);
    // The premise of the test: two assets of one class have different IDs, so equality cannot come
    // from comparing the IDs.
    ASSERT_NE(base->GetInstanceID(), baseAgain->GetInstanceID());

    // The comparison under test. It has to look through the IDs to the class behind each script.
    const GenericBindingValueArrayUnique same;
    const int32_t ids[] = {base->GetInstanceID(), baseAgain->GetInstanceID(), derived->GetInstanceID(), notAScript.GetInstanceID()};
    struct Case
    {
        // The pairs cover two assets of one class, one asset twice, two classes, and a script
        // against no script. Zero equals zero, and an ID that belongs to a game object equals
        // itself but not a script. Derived is distinct from Base although the names suggest a
        // common line.
        int32_t a, b;
        bool same;
    } cases[] = {{ids[0], ids[1], true}, {ids[0], ids[0], true}, {ids[0], ids[2], false}, {ids[0], 0, false},
                 {0, 0, true},           {ids[3], ids[0], false}, {ids[3], ids[3], true}};
    // Each pair is compared both ways round, since an equality used to find duplicates must not
    // depend on the order.
    for (const Case& c : cases)
    {
        EXPECT_EQ(same(ScriptField(c.a), ScriptField(c.b)), c.same) << c.a << " " << c.b;
        EXPECT_EQ(same(ScriptField(c.b), ScriptField(c.a)), c.same) << c.b << " " << c.a;
    }
    DestroyObjectHighLevel(&notAScript);
    DestroySingleObject(derived);
    DestroySingleObject(baseAgain);
    DestroySingleObject(base);
    CleanupBatchDelete();
}
