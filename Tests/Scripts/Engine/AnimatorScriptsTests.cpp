// The animator's script members without the animation module's natives: each
// names the internal call it needs in the exception it raises.

#include "Scripts/Engine/AnimatorScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;

TEST(AnimatorScripts, EachMemberRaisesTheMissingMethodExceptionNamingItsInternalCall)
{
    // The class is looked up from its C++ script type, so the image check below also pins which
    // assembly that type is registered in.
    DravikClass* animator = VorlaEngineScripts::ScriptClassOf<VorlaEngineScripts::AnimatorScript>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(dravik_image_get_name(dravik_class_get_image(animator)), std::string("VorlaEngine.AnimationModule.dll"));
    DravikObject* wrapper = dravik_object_new(animator);
    DravikString* name = dravik_string_new("Pressed");
    struct Case
    {
        const char* method;
        bool withName;
        const char* call;
    };
    // The two trigger rows expect the String-suffixed call that the member forwards to, not the
    // name that was invoked; the getter row expects its own name.
    const Case cases[] = {
        {"SetTrigger", true, "VorlaEngine.Animator::SetTriggerString(System.String)"},
        {"ResetTrigger", true, "VorlaEngine.Animator::ResetTriggerString(System.String)"},
        {"get_hasBoundPlayables", false, "VorlaEngine.Animator::get_hasBoundPlayables()"},
    };
    for (const Case& c : cases)
    {
        // The getter takes no argument, so its row uses the call form without one, while both
        // trigger rows share the same string.
        const Outcome outcome = c.withName ? Call(animator, c.method, wrapper, {name}) : Call(animator, c.method, wrapper);
        // These are EXPECT checks with the method name attached, so a failing row identifies
        // itself and the remaining rows still run.
        EXPECT_EQ(outcome.ExceptionClass(), "System.MissingMethodException") << c.method;
        EXPECT_EQ(outcome.ExceptionMessage(), c.call) << c.method;
    }
}
} // namespace
