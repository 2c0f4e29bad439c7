// The whole player on the built data folder, for state-machine behaviours:
// the animation module's script classes are found in its assembly, and in a
// running frame the behaviours of a state get their enter message, the
// disabled one excepted, and a message of two bits warns once per enabled one.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Scripts/Engine/StateMachineBehaviourScripts.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// Raised by the script method and by the log handler, both free functions without access to the
// controller, which prints the two counts at the end of its frame.
int gEnters = 0;
int gWarnings = 0;

bool CountWarnings(LogType, const char* format, va_list args)
{
    char buffer[512];
    // A message longer than the buffer is cut off but still terminated, so the search below stays
    // within it.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (std::string(buffer).find("Unknow Message ID: 3") != std::string::npos)
        ++gWarnings;
    return false;
}

void Enter(VorlaEngineScripts::StateMachineBehaviourScript*, VorlaEngineScripts::AnimatorScript*, VorlaEngineScripts::AnimatorStateInfoScript,
           int32_t)
{
    ++gEnters;
}

// The first parameter of Enter is the script instance; the other three line up with the three type
// names listed here.
const DravikMethodDefinition kRecorderMethods[] = {
    {"OnStateEnter", "System.Void", "VorlaEngine.Animator,VorlaEngine.AnimatorStateInfo,System.Int32",
     kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig, DravikInstanceThunkFor<&Enter>},
};
const DravikClassDefinition kScriptClasses[] = {
    {"PlayerBehaviourScripts", "Recorder", "VorlaEngine.StateMachineBehaviour", kDravikClassPublic,
     sizeof(VorlaEngineScripts::StateMachineBehaviourScript), {}, kRecorderMethods},
};

// The animator validates the message slots once it exists; here the method
// found under the name is taken.
ScriptingMethodPtr AcceptMethod(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    return method;
}

// Takes the animator's place as the source of behaviours for the player. The description leads
// from a state to a range of entries in the index list, and each entry is a position in
// behaviours, so the three lists have to be filled to agree with each other.
class Sender : public IStateMachineBehaviourSender
{
public:
    bool IsInitialized() const override { return true; }
    bool HasStateMachineBehaviour() const override { return !behaviours.empty(); }
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }

    dynamic_array<PPtr<MonoBehaviour>> behaviours;
    StateMachineBehaviourVectorDescription description;
};

class BehaviourController : public CountingController
{
protected:
    // Everything happens once, after frame 2. Without a director manager nothing is printed, and
    // the test then fails for want of the expected line.
    void AfterFrame(uint64_t frame) override
    {
        DirectorManager* manager = GetDirectorManagerPtr();
        if (manager == nullptr || frame != 2)
            return;
        const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
        // One class that is not found is enough to make this false and print module=0.
        const bool module = classes.stateMachineBehaviour != nullptr && classes.animatorControllerPlayable != nullptr &&
                            classes.animatorStateInfo != nullptr && classes.sharedBetweenAnimatorsAttribute != nullptr;
        RegisterValidateMethodCallback(kSlotFirstAnimation, &AcceptMethod, "OnStateEnter");
        dravik_image_add_classes(dravik_image_register("PlayerBehaviourScripts.dll"), kScriptClasses);
        DravikClass* recorder = dravik_class_from_name(dravik_image_loaded("PlayerBehaviourScripts.dll"), "PlayerBehaviourScripts", "Recorder");

        PlayableGraph* graph = manager->ConstructPlayableGraph();
        // The player is given the sender's address, so the sender is declared first and, as a
        // local, is destroyed after the player.
        Sender sender;
        StateMachineBehaviourPlayer player(&sender);
        player.m_Animator = &CreateGameObject("animator", nullptr);
        player.m_Playable = graph->ConstructPlayable<Playable>(DirectorPlayerType(0));
        // Two enabled behaviours around a disabled one: an enter message that skips the disabled
        // one gives enters=2, where reaching all would give 3.
        for (bool enabled : {true, false, true})
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
                Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
            behaviour->SetClass(recorder);
            behaviour->SetEnabled(enabled);
            // Taken before the behaviour is added, so the size is the position it is about to get:
            // 0, 1, then 2.
            sender.description.m_StateMachineBehaviourIndices.push_back(uint32_t(sender.behaviours.size()));
            sender.behaviours.push_back(PPtr<MonoBehaviour>(behaviour));
        }
        // The range covers index entries 0 to 2, thus all three behaviours. The 7 only has to
        // equal the full path set in info below, and the 0 the layer passed to FireStateBehaviour;
        // with another key the state would have no behaviours here.
        sender.description.m_StateMachineBehaviourRanges.insert_one(StateKey{7, 0}, StateRange{0, 3});
        AnimatorStateInfo info;
        info.m_FullPath = 7;
        const bool handled = player.FireStateBehaviour(info, 0, kStateMachineMessageOnStateEnter);
        // Installed only around the second call, so warnings logged by the boot or by the enter
        // message are not counted.
        SetLogEntryHandler(&CountWarnings);
        // 3 is binary 11, two message bits at once, so it names no single message. The call is
        // expected to return false and to warn for each of the two enabled behaviours, giving
        // warnings=2.
        const bool unknown = player.FireStateBehaviour(info, 0, 3);
        SetLogEntryHandler(nullptr);
        std::fprintf(stderr, "module=%d handled=%d enters=%d unknown=%d warnings=%d\n", module ? 1 : 0, handled ? 1 : 0, gEnters,
                     unknown ? 1 : 0, gWarnings);
    }
};

int RunBehavioursInTheLoop()
{
    shellprocesstest::PrepareProcess();
    // The run length of 4 has to take the player past frame 2, where the work is done.
    return shellprocesstest::RunApplication(*new BehaviourController(), 4);
}
} // namespace

TEST(PlayerStateMachineBehaviourDeathTest, EnabledBehavioursOfAStateGetEnterAndATwoBitMessageWarnsForEach)
{
    // The function returns the application's status, so std::exit turns it into the exit code
    // checked here; the counts are checked through the printed line.
    EXPECT_EXIT(std::exit(RunBehavioursInTheLoop()), ::testing::ExitedWithCode(0),
                "module=1 handled=1 enters=2 unknown=0 warnings=2\n");
}
