#pragma once
// The one scheduler of every playable graph: samples frame and fixed time,
// applies the graphs' queued play-state commands, prepares graphs and runs
// output callbacks in the seven stages, and owns the handle-node and port-list
// pools. Commands and pools may be used from any thread; everything else is
// main-thread work.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Director/Core/ConnectionList.h"
#include "Runtime/Director/Core/DirectorFrameTime.h"
#include "Runtime/Director/Core/DirectorTypes.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Director/Core/PlayableMethods.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Utilities/LinkedList.h"

#include <atomic>

class AtomicStack;
class PlayableGraph;
class PlayableOutput;

struct PrepareFrameJob
{
    DirectorFrameTime time;
    PlayableGraph* graph;
};

struct ProcessCallbackGroup
{
    PlayableOutputCallback callback;
    dynamic_array<PlayableOutput*> outputs;
};

enum GraphCommandKind : int32_t
{
    CommandStart = 0,
    CommandStop = 1,
    CommandDestroy = 2,
    CommandReevaluateMT = 3,
    CommandDisableMT = 4,
};

struct GraphCommandPair
{
    PlayableGraph* graph;
    int32_t kind;
};

class DirectorManager
{
public:
    // Port lists by bucket: bucket b reserves 4 << b ports on each side.
    class ConnectionPool
    {
    public:
        enum { kBucketCount = 5 };

        void Initialize();
        void Cleanup();
        ConnectionList* AllocateInBucket(int bucket);
        // The next bucket's list with the ports copied; the last bucket doubles in place.
        ConnectionList* SwitchBucket(ConnectionList* list);
        void Return(ConnectionList* list);
        // At frame start: a bucket that ran dry gets growth factor x its created count.
        void GrowEmptyBuckets();

        int GetCreatedCount(int bucket) const { return m_Created[bucket].load(); }
        int GetInUseCount(int bucket) const { return m_InUse[bucket].load(); }

    private:
        ConnectionList* CreateItem(int bucket);

        float m_GrowthFactor = 1.0f;
        std::atomic<int32_t> m_GrowNeeded{0};
        std::atomic<int32_t> m_Created[kBucketCount] = {};
        std::atomic<int32_t> m_InUse[kBucketCount] = {};
        AtomicStack* m_FreeLists[kBucketCount] = {};
    };

    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    // Any thread; each does nothing for an invalid handle.
    void ScheduleGraphStart(HPlayableGraph graph);
    void ScheduleGraphStop(HPlayableGraph graph);
    void ScheduleGraphDisableMT(HPlayableGraph graph);
    void ScheduleGraphReevaluateMT(HPlayableGraph graph);
    // The handle is invalid at once; the graph goes at the next command processing.
    void ScheduleGraphDestroy(HPlayableGraph graph);

    // A new graph, in the stopped list. Main thread.
    PlayableGraph* ConstructPlayableGraph();

    // Frame processing, main thread.
    void OnSampleTime();
    void OnSampleFixedTime();
    void ProcessPlayStateChanges();
    void ExecutePrepareFrames(DirectorStage stage);
    void ExecuteProcessCallbacks(DirectorStage stage);
    void EvaluateDeferredGraphs();
    void UpdatePlayingGraphs();
    void RebuildStageCallbacks();
    void RegisterJobs(PlayableGraph* graph);
    void BumpFrameIDs(DirectorStage stage);

    void SetApplicationPause(bool paused);
    bool IsApplicationPaused() const { return m_ApplicationPaused; }

    // Pools, any thread. A node taken from an empty free list starts at version 10.
    static HPlayableNode* AcquireNode();
    static HGraphNode* AcquireGraphNode();
    static HPlayableOutputNode* AcquireOutputNode();
    static void FreeNode(HPlayableNode* node);
    static void FreeGraphNode(HGraphNode* node);
    static void FreeOutputNode(HPlayableOutputNode* node);
    static ConnectionPool& GetConnectionPool() { return m_ConnectionPool; }

    DirectorFrameTime& GetFrameTime() { return m_FrameTime; }
    DirectorFrameTime& GetFixedTime() { return m_FixedTime; }
    List<PlayableGraph>& GetPlayingGraphs() { return m_PlayingGraphs; }
    List<PlayableGraph>& GetStoppedGraphs() { return m_StoppedGraphs; }
    const dynamic_array<PrepareFrameJob>& GetJobList(DirectorStage stage) const { return m_JobLists[(int)stage]; }
    const dynamic_array<PrepareFrameJob>& GetMainThreadList(DirectorStage stage) const { return m_MainThreadLists[(int)stage]; }
    // Graphs prepared per frame by ExecutePrepareFrames since start-up.
    uint64_t GetPreparedGraphCount() const { return m_PreparedGraphCount; }

    // Script methods by class: 0 is never handed out, -1 names a class with
    // none of the methods, a positive id is generation | (index + 1) << 2.
    int16_t CacheScriptingMethodsForClass(ScriptingClassPtr klass);
    // The empty set for an id of another generation or one that names nothing.
    const PlayableMethods& GetScriptMethods(int16_t id) const;
    // Ids handed out before resolve to the empty set afterwards.
    void ClearScriptMethodCache();
    int GetScriptMethodCacheGeneration() const { return m_ScriptMethodGeneration; }

    enum { kInitialPlayableNodes = 128, kMaxCommandBatches = 10 };

private:
    void InitializeClass();
    void CleanupClass();
    void QueueCommand(PlayableGraph* graph, GraphCommandKind kind);
    void FlushGraphCommands(dynamic_array<GraphCommandPair>& out);
    void PrepareStageGraphs(dynamic_array<PrepareFrameJob>& list, const DirectorFrameTime& time,
                            DirectorThreadContext context);
    static void PrepareFrameJobFunc(void* data, unsigned index);
    static void PrepareGraphWithTime(PrepareFrameJob& job, DirectorThreadContext context);

    DirectorFrameTime m_FrameTime;
    DirectorFrameTime m_FixedTime;
    dynamic_array<PrepareFrameJob> m_JobLists[kDirectorStageCount];
    dynamic_array<PrepareFrameJob> m_MainThreadLists[kDirectorStageCount];
    dynamic_array<ProcessCallbackGroup> m_CallbackGroups[kDirectorStageCount];
    List<PlayableGraph> m_PlayingGraphs;
    List<PlayableGraph> m_StoppedGraphs;
    dynamic_array<HPlayableGraph> m_DeferredEvaluation;
    bool m_ApplicationPaused;
    bool m_ProcessingPlayStateChanges;
    uint64_t m_PreparedGraphCount;
    vector_map<ScriptingClassPtr, int16_t> m_ScriptMethodIDs;
    dynamic_array<PlayableMethods> m_ScriptMethods;
    PlayableMethods m_EmptyScriptMethods;
    int m_ScriptMethodGeneration;

    static AtomicStack* m_PlayableGraphCommands;
    static AtomicStack* m_HNodefreeList;
    static AtomicStack* m_HGraphNodefreeList;
    static AtomicStack* m_HPlayableOutputNodefreeList;
    static ConnectionPool m_ConnectionPool;
};

// The instance the runtime start-up made; null before and after.
DirectorManager* GetDirectorManagerPtr();
DirectorManager& GetDirectorManager();
