/*
 * Supplies the fixture that runs a director manager by hand instead of through the player loop.
 * Tests build graphs from recording playables and outputs, call Frame to take them through one
 * update, and read the recorded counters and deltas. The manager is constructed before the job
 * queue, being a member of the fixture, and is deleted before the queue is destroyed.
 */
#pragma once
// A director manager of the test's own and small playables and outputs that
// record what the director does to them.

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/FrameData.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records its play-state changes and frame preparations in a shared log.
class RecordingPlayable : public Playable
{
public:
    // The log is borrowed, may be null and must outlive the playable; several playables can share
    // it.
    RecordingPlayable(std::vector<std::string>* log, const char* name, bool multithreadable = true)
        : Playable(0), multithreadable(multithreadable), m_Log(log), m_Name(name)
    {
    }
    bool IsMultithreadable() const override { return multithreadable; }
    void PrepareData(const DirectorVisitorInfo& info) override { lastDataDelta = info.deltaTime; }
    void OnEffectivePlaystateChanged(PlayState state) override
    {
        if (m_Log != nullptr)
            m_Log->push_back(m_Name + (state == PlayState::Paused ? ":Paused" : state == PlayState::Playing ? ":Playing" : ":Delayed"));
    }
    void PrepareFrame(const DirectorVisitorInfo& info) override
    {
        ++prepareCount;
        lastDelta = info.deltaTime;
        lastEffectiveSpeed = info.frameData->effectiveSpeed;
    }
    // Public and writable, so a test can change the answer after the graph has already been
    // assigned to a list.
    bool multithreadable;
    // Starts at -1 so that a call with a delta of 0 can be told from no call at all.
    double lastDataDelta = -1.0;
    int prepareCount = 0;
    double lastDelta = -1.0;
    float lastEffectiveSpeed = 0.0f;

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

class TestOutput : public PlayableOutput
{
public:
    TestOutput(uint32_t nameHash, PlayableGraph* graph) : PlayableOutput(nameHash, graph) {}
    DirectorPlayerType GetPlayerType() const override { return 0; }
    void GetStages(dynamic_array<StageDescription>& stages) const override
    {
        // Asks for no stage until a test fills the list.
        for (const StageDescription& stage : requested)
            stages.push_back(stage);
    }
    void OnConnectionHashChange() override { ++hashChanges; }
    std::vector<StageDescription> requested;
    int hashChanges = 0;
};

class DirectorTest : public ::testing::Test
{
protected:
    DirectorTest() { CreateJobQueue("Director Test Jobs", "Director Worker", 2); }
    ~DirectorTest() override
    {
        manager.reset();
        DestroyJobQueue();
    }
    // Owns the manager through a bare pointer and has no destructor, so the fixture must call
    // reset. Since reset clears the pointer, a second call deletes null and does nothing.
    struct ManagerHolder
    {
        DirectorManager* instance = new DirectorManager();
        DirectorManager* operator->() { return instance; }
        void reset()
        {
            delete instance;
            instance = nullptr;
        }
    } manager;

    PlayableGraph* MakeGraph(DirectorUpdateMode mode = DirectorUpdateMode::GameTime)
    {
        PlayableGraph* graph = manager->ConstructPlayableGraph();
        graph->SetTimeUpdateMode(mode);
        manager->ProcessPlayStateChanges();
        return graph;
    }
    // One frame of the director's stage-2 work with the given game delta.
    // Set after sampling, so that a time manager of the process does not override it.
    void Frame(float delta)
    {
        manager->OnSampleTime();
        manager->GetFrameTime().deltaTime = delta;
        manager->GetFrameTime().unscaledDeltaTime = delta;
        // Applied before the preparation, so a graph started just before Frame is already prepared
        // in that same frame.
        manager->ProcessPlayStateChanges();
        manager->ExecutePrepareFrames(DirectorStage::Update);
        manager->ExecuteProcessCallbacks(DirectorStage::Update);
        manager->UpdatePlayingGraphs();
    }
};
