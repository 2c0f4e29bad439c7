/*
 * Builds one native playable of each animation kind in a graph and checks which script class it
 * reports and which classes it says it derives from. The fixture makes the animation module's
 * classes available for the length of a test and then restores the standard set. Each playable's
 * reported class is compared by full name, then put against the module's clip, mixer and layer
 * mixer classes.
 */
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class AnimationPlayableTypes : public DirectorTest
{
protected:
    AnimationPlayableTypes()
    {
        // The table is filled after the swap, so that it is filled with the animation module among
        // the manager's assemblies; the destructor keeps the same order.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.AnimationModule.dll"});
        InitializeAnimationScriptingClasses();
    }
    ~AnimationPlayableTypes() override
    {
        ScriptingTests::RestoreStandardMonoManager();
        InitializeAnimationScriptingClasses();
    }

    // Gives a null class a readable name, so a missing one shows up in the failure text.
    static std::string Name(ScriptingClassPtr klass)
    {
        return klass == nullptr ? "<none>" : std::string(scripting_class_get_namespace(klass)) + "." + scripting_class_get_name(klass);
    }

    PlayableGraph* graph = MakeGraph();
};
} // namespace

TEST_F(AnimationPlayableTypes, EachPlayableReportsItsModuleTypeAndDerivesOnlyFromIt)
{
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    const ScriptingClassPtr playable = GetCoreScriptingClasses().playable;
    ASSERT_NE(playable, nullptr);
    struct Case
    {
        Playable* node;
        std::string type;
    };
    // The state machine mixer reports the plain mixer's class, and the last two rows report the
    // core playable class.
    const std::vector<Case> cases = {
        {graph->ConstructPlayable<AnimationClipPlayable>(), "VorlaEngine.Animations.AnimationClipPlayable"},
        {graph->ConstructPlayable<AnimationMixerPlayable>(), "VorlaEngine.Animations.AnimationMixerPlayable"},
        {graph->ConstructPlayable<AnimationStateMachineMixerPlayable>(), "VorlaEngine.Animations.AnimationMixerPlayable"},
        {graph->ConstructPlayable<AnimationLayerMixerPlayable>(), "VorlaEngine.Animations.AnimationLayerMixerPlayable"},
        {graph->ConstructPlayable<AnimationPlayable>(), Name(playable)},
        {graph->ConstructPlayable<AnimationPosePlayable>(), Name(playable)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type, Name(c.node->GetType()));
        EXPECT_TRUE(c.node->DerivesFrom(c.node->GetType())) << c.type;
        for (ScriptingClassPtr other : {classes.animationClipPlayable, classes.animationMixerPlayable, classes.animationLayerMixerPlayable})
        {
            // The last two rows never skip here, so they are checked against all three classes.
            if (other == c.node->GetType())
                continue;
            EXPECT_FALSE(c.node->DerivesFrom(other)) << c.type << " from " << Name(other);
        }
    }
}
