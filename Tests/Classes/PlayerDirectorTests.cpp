// The whole player on the built data folder, for the director: a game-time
// graph built in a running frame is prepared once per frame by the director's
// player-loop steps and advances by the headless clock's 1/60 s per frame,
// a manual graph beside it stays still, and a stop ends the preparations;
// the same for a script playable that the script-side call creates.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableMethods.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/Engine/PlayableScripts.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;
using VorlaEngineScripts::PlayableGraphScript;
using VorlaEngineScripts::PlayableHandleScript;
using VorlaEngineScripts::ScriptClassOf;

namespace
{
// Counts how often the graph prepares it. The count belongs to the instance, so the game-time and
// the manual graph do not mix.
class CountingPlayable : public Playable
{
public:
    CountingPlayable() : Playable(0) {}
    void PrepareFrame(const DirectorVisitorInfo&) override { ++prepared; }
    int prepared = 0;
};

// The least an output needs to carry a source playable: it declares no stages and ignores
// connection changes, so the tests see preparation and time alone.
class TestOutput : public PlayableOutput
{
public:
    TestOutput(uint32_t nameHash, PlayableGraph* graph) : PlayableOutput(nameHash, graph) {}
    DirectorPlayerType GetPlayerType() const override { return 0; }
    void GetStages(dynamic_array<StageDescription>&) const override {}
    void OnConnectionHashChange() override {}
};

// Works by frame number: builds and plays both graphs after frame 2, samples the time after 12 and
// 62, stops the game-time graph after 70 and reports after 75. The later steps use pointers set at
// frame 2, so that order has to stay.
class DirectorController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        // Without a manager no report is printed, and the parent's match on stderr fails.
        DirectorManager* manager = GetDirectorManagerPtr();
        if (manager == nullptr)
            return;
        if (frame == 2)
        {
            m_Game = Build(*manager, DirectorUpdateMode::GameTime, &m_GamePlayable);
            m_Manual = Build(*manager, DirectorUpdateMode::Manual, &m_ManualPlayable);
            m_Game->Play();
            m_Manual->Play();
            // The manager's counter is read as a difference from here, so graphs prepared earlier
            // do not matter. The manual graph is playing too, and would push the difference above
            // 68 if it were prepared by the loop.
            m_PreparedAtStart = manager->GetPreparedGraphCount();
        }
        // Two samples are compared instead of one absolute time, so the delta of the first frames
        // drops out: 62 - 12 = 50 frames, or 50 / 60 = 0.8333 s.
        if (frame == 12)
            m_TimeAt12 = m_GamePlayable->GetTime();
        if (frame == 62)
            m_TimeAt62 = m_GamePlayable->GetTime();
        if (frame == 70)
        {
            // This runs after frame 70 has been prepared, so that frame still counts: 70 - 3 + 1 =
            // 68 preparations.
            m_Game->Stop();
            m_PreparedAtStop = m_GamePlayable->prepared;
        }
        // Five more frames have passed since the stop. The count at the stop and the count now are
        // printed side by side, so a preparation in between would show as two different numbers.
        if (frame == 75)
            std::fprintf(stderr, "slots=%d diff=%.9f advanced=%d manual=%.3f prepared=%d/%d graphs=%llu stopped=%d\n",
                         gPlayerLoopCallbacks.Update.DirectorUpdate != nullptr ? 1 : 0, m_TimeAt62 - m_TimeAt12, std::fabs(m_TimeAt62 - m_TimeAt12 - 50.0 / 60.0) <= 1e-6 ? 1 : 0,
                         m_ManualPlayable->GetTime(), m_PreparedAtStop, m_GamePlayable->prepared,
                         (unsigned long long)(manager->GetPreparedGraphCount() - m_PreparedAtStart),
                         m_GamePlayable->HasFlag(Playable::kGraphStopped) ? 1 : 0);
    }

private:
    // Makes a graph with one playable behind one output. The playable is handed back as well,
    // because the controller later reads its time and count directly.
    static PlayableGraph* Build(DirectorManager& manager, DirectorUpdateMode mode, CountingPlayable** playable)
    {
        PlayableGraph* graph = manager.ConstructPlayableGraph();
        // The mode is set before the caller plays the graph, so no frame runs under another mode.
        graph->SetTimeUpdateMode(mode);
        *playable = graph->ConstructPlayable<CountingPlayable>();
        graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(*playable);
        return graph;
    }

    PlayableGraph* m_Game = nullptr;
    PlayableGraph* m_Manual = nullptr;
    CountingPlayable* m_GamePlayable = nullptr;
    CountingPlayable* m_ManualPlayable = nullptr;
    uint64_t m_PreparedAtStart = 0;
    double m_TimeAt12 = 0.0;
    double m_TimeAt62 = 0.0;
    int m_PreparedAtStop = 0;
};
// One display-link frame is 1/60 s for the engine.
int RunOnHeadlessClock()
{
    // The clock has to be in place before the application runs, since the expected times hold only
    // for frames of exactly 1/60 s.
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    // After the shell's system info, which installs the real clock, as the entry does.
    SetTimeSinceStartupFunction(&ClockSeconds);
    // The count of 76 lets the report after frame 75 still happen.
    return shellprocesstest::RunApplication(*new DirectorController(), 76);
}

// ---- A script behaviour that logs its calls ----

// Calls in order, a run of PrepareFrame calls written once with its count.
struct BehaviourLog
{
    std::string calls;
    int prepareRun = 0;
    int prepareTotal = 0;
    // Starts true and stays false after the first wrong delta, so one bad frame among the 68 is
    // enough to fail.
    bool deltasAreOneFrame = true;

    void Add(const char* call)
    {
        // A pending run is written before the new call, which keeps the text in the order of the
        // calls: play, 68 preparations and a pause give
        // "OnBehaviourPlay,PrepareFrame*68,OnBehaviourPause".
        FlushRun();
        calls += std::string(calls.empty() ? "" : ",") + call;
    }
    void FlushRun()
    {
        // An empty run writes nothing, so calls that follow each other directly get no
        // "PrepareFrame*0" between them.
        if (prepareRun > 0)
            calls += std::string(calls.empty() ? "" : ",") + "PrepareFrame*" + std::to_string(prepareRun);
        prepareRun = 0;
    }
};
BehaviourLog& Log()
{
    // One log for the whole process, made at first use. The script callbacks write to it and the
    // controller reads it.
    static BehaviourLog log;
    return log;
}

struct HandleValue
{
    // The callbacks take the handle by value, so these two fields have to keep the layout of the
    // script's PlayableHandle. The recorder itself does not use them.
    void* node;
    int32_t version;
};
void OnGraphStart(DravikObject*, HandleValue) { Log().Add("OnGraphStart"); }
void OnGraphStop(DravikObject*, HandleValue) { Log().Add("OnGraphStop"); }
void OnBehaviourPlay(DravikObject*, HandleValue, ScriptingFrameData) { Log().Add("OnBehaviourPlay"); }
void OnBehaviourPause(DravikObject*, HandleValue, ScriptingFrameData) { Log().Add("OnBehaviourPause"); }
void PrepareFrameCall(DravikObject*, HandleValue, ScriptingFrameData data)
{
    // Counted without Add, which would end the run at each call. The total is kept apart because
    // FlushRun clears the run.
    ++Log().prepareRun;
    ++Log().prepareTotal;
    // The tolerance of 1e-6 allows for a delta stored with less precision than the double 1/60.
    Log().deltasAreOneFrame = Log().deltasAreOneFrame && std::fabs(data.deltaTime - 1.0 / 60.0) <= 1e-6;
}

// Virtual, because these methods stand in for those of the PlayableBehaviour base class.
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual;
constexpr const char* kHandle = "VorlaEngine.Playables.PlayableHandle";
// The order and types here have to agree with the native functions' parameters after the object.
constexpr const char* kHandleAndData = "VorlaEngine.Playables.PlayableHandle,VorlaEngine.Playables.FrameData";
const DravikMethodDefinition kRecorderMethods[] = {
    {"OnGraphStart", "System.Void", kHandle, kVirtual, DravikInstanceThunkFor<&OnGraphStart>},
    {"OnGraphStop", "System.Void", kHandle, kVirtual, DravikInstanceThunkFor<&OnGraphStop>},
    {"OnBehaviourPlay", "System.Void", kHandleAndData, kVirtual, DravikInstanceThunkFor<&OnBehaviourPlay>},
    {"OnBehaviourPause", "System.Void", kHandleAndData, kVirtual, DravikInstanceThunkFor<&OnBehaviourPause>},
    {"PrepareFrame", "System.Void", kHandleAndData, kVirtual, DravikInstanceThunkFor<&PrepareFrameCall>},
};
// The class adds no fields to a plain object, which is why the calls are kept in Log() and not in
// the behaviour.
const DravikClassDefinition kScriptClasses[] = {
    {"PlayerDirectorScripts", "Recorder", "VorlaEngine.Playables.PlayableBehaviour", kDravikClassPublic, sizeof(DravikObject), {},
     kRecorderMethods},
};

// Follows the same frame plan as DirectorController, but the game-time graph holds a script
// behaviour and the evidence is its call log.
class ScriptDirectorController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        DirectorManager* manager = GetDirectorManagerPtr();
        if (manager == nullptr)
            return;
        if (frame == 2)
        {
            // The class is registered inside a running frame, when the script runtime is up, and
            // before the graph that needs it is built.
            dravik_image_add_classes(dravik_image_register("PlayerDirectorScripts.dll"), kScriptClasses);
            DravikClass* recorder = dravik_class_from_name(dravik_image_loaded("PlayerDirectorScripts.dll"),
                                                           "PlayerDirectorScripts", "Recorder");
            m_Game = Build(*manager, DirectorUpdateMode::GameTime, recorder, &m_GamePlayable);
            // No behaviour class means a plain native playable, so the manual graph adds nothing
            // to the log.
            m_Manual = Build(*manager, DirectorUpdateMode::Manual, nullptr, &m_ManualPlayable);
            m_Game->Play();
            m_Manual->Play();
        }
        if (frame == 12)
            m_TimeAt12 = m_GamePlayable->GetTime();
        if (frame == 62)
            m_TimeAt62 = m_GamePlayable->GetTime();
        if (frame == 70)
        {
            m_Game->Stop();
            // Taken right after the stop, so the report can show how many preparations came later;
            // 0 is expected.
            m_PreparedAtStop = Log().prepareTotal;
        }
        if (frame == 75)
        {
            // Writes out a run that is still open, so preparations after the last logged call
            // would appear in the text.
            Log().FlushRun();
            std::fprintf(stderr, "calls=%s deltas=%d advanced=%d manual=%.3f after-stop=%d\n", Log().calls.c_str(),
                         Log().deltasAreOneFrame ? 1 : 0,
                         std::fabs(m_TimeAt62 - m_TimeAt12 - 50.0 / 60.0) <= 1e-6 ? 1 : 0, m_ManualPlayable->GetTime(),
                         Log().prepareTotal - m_PreparedAtStop);
        }
    }

private:
    // With a behaviour class the playable comes from the script-side call, otherwise from the
    // native one; mode and output are set up alike for both.
    static PlayableGraph* Build(DirectorManager& manager, DirectorUpdateMode mode, DravikClass* behaviour,
                                Playable** playable)
    {
        PlayableGraph* graph = manager.ConstructPlayableGraph();
        graph->SetTimeUpdateMode(mode);
        *playable = behaviour != nullptr ? CreateFromScript(graph, behaviour) : graph->ConstructPlayable<Playable>(DirectorPlayerType(0));
        graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(*playable);
        return graph;
    }
    // As a script makes it: the graph's script-side call with the behaviour's type.
    static Playable* CreateFromScript(PlayableGraph* graph, DravikClass* behaviour)
    {
        HPlayableGraph native = graph->Handle();
        // The graph crosses to the script side as a node pointer and a version, the same pair its
        // native handle holds. The version changes from unsigned to signed here and back again on
        // return.
        PlayableGraphScript script{native.node, (int32_t)native.version};
        DravikObject* type = dravik_class_get_type_object(behaviour);
        void* arguments[] = {type};
        DravikObject* exception = nullptr;
        // The graph is a value type for scripts, so the address of the local struct is passed as
        // the call's target.
        auto handle = dravik_runtime_invoke_result<PlayableHandleScript>(
            dravik_class_get_method_from_name(ScriptClassOf<PlayableGraphScript>(), "CreateScriptPlayable", 1), &script,
            arguments, &exception);
        // The returned pair is made into a native handle again, and Get turns it into the
        // playable. A script exception gives null instead.
        return exception == nullptr ? HPlayable{static_cast<HPlayableNode*>(handle.m_Handle), (uint32_t)handle.m_Version}.Get() : nullptr;
    }

    PlayableGraph* m_Game = nullptr;
    PlayableGraph* m_Manual = nullptr;
    Playable* m_GamePlayable = nullptr;
    Playable* m_ManualPlayable = nullptr;
    double m_TimeAt12 = 0.0;
    double m_TimeAt62 = 0.0;
    int m_PreparedAtStop = 0;
};

int RunScriptGraphOnHeadlessClock()
{
    // Same order as in RunOnHeadlessClock: the time function is set after PrepareProcess, so that
    // it replaces the clock installed there.
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    SetTimeSinceStartupFunction(&ClockSeconds);
    return shellprocesstest::RunApplication(*new ScriptDirectorController(), 76);
}
} // namespace

// Started after frame 2, the graph is prepared in frames 3 to 70 (68 times,
// one per frame) and no more after its stop; 50 frames advance it 50/60 s.
TEST(PlayerDirectorDeathTest, GameTimeGraphAdvancesOncePerFrameByTheFrameDeltaUntilStopped)
{
    // "slots=1" shows that the director's update step is installed in the player loop. The raw
    // difference is matched loosely, since "advanced" already holds the check against 50/60 s.
    EXPECT_EXIT(std::exit(RunOnHeadlessClock()), ::testing::ExitedWithCode(0),
                "slots=1 diff=[0-9.]* advanced=1 manual=0.000 prepared=68/68 graphs=68 stopped=1\n");
}

// The behaviour sees the start, its play, then one preparation per frame of
// 1/60 s (frames 3 to 70), and after the stop its pause and the graph stop only.
TEST(PlayerDirectorDeathTest, ScriptBehaviourIsCalledOncePerFrameUntilTheGraphStops)
{
    // The pattern is a regular expression, so the star of the run count is escaped. The whole
    // sequence is matched, so an extra call among these would fail it.
    EXPECT_EXIT(std::exit(RunScriptGraphOnHeadlessClock()), ::testing::ExitedWithCode(0),
                "calls=OnGraphStart,OnBehaviourPlay,PrepareFrame\\*68,OnBehaviourPause,OnGraphStop deltas=1 advanced=1 "
                "manual=0.000 after-stop=0\n");
}
