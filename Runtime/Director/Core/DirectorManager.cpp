/*
 * Drives playable graphs from the player loop. Requests to start, stop, destroy or re-evaluate a
 * graph go onto an atomic stack, and ProcessPlayStateChanges applies them in batches, moves graphs
 * between the playing and stopped lists and rebuilds the work lists of the stages. Each stage then
 * prepares its graphs, on jobs where a graph allows it, and hands the outputs to their callbacks.
 * The manager also owns the pools of handle nodes and connection lists, and a cache of script
 * methods found by class. The pools and the command stack are static, but they exist only between
 * InitializeClass and CleanupClass.
 */
#include "Runtime/Director/Core/DirectorManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/RuntimeStatic.h"

AtomicStack* DirectorManager::m_PlayableGraphCommands;
AtomicStack* DirectorManager::m_HNodefreeList;
AtomicStack* DirectorManager::m_HGraphNodefreeList;
AtomicStack* DirectorManager::m_HPlayableOutputNodefreeList;
DirectorManager::ConnectionPool DirectorManager::m_ConnectionPool;

namespace
{
DirectorManager* gDirectorManager;

// Made by the ordered runtime start-up, destroyed at runtime clean-up.
RuntimeStatic<DirectorManager> s_DirectorManager("DirectorManager", "Director", kMemDirector, 16,
                                                 kRuntimeStaticCreateOnInitialize, 0);

// "Same for stage s": commands, preparation, callbacks.
void RunStage(DirectorStage stage)
{
    DirectorManager& manager = GetDirectorManager();
    // Commands come first because they may delete graphs, and the two calls below walk raw graph
    // and output pointers that only the rebuild in here removes.
    manager.ProcessPlayStateChanges();
    manager.ExecutePrepareFrames(stage);
    manager.ExecuteProcessCallbacks(stage);
}

void SampleTime() { GetDirectorManager().OnSampleTime(); }
void FixedSampleTime() { GetDirectorManager().OnSampleFixedTime(); }
void FixedUpdateStep()
{
    if (IsWorldPlayingThisFrame())
        RunStage(DirectorStage::FixedUpdate);
}
void FixedUpdatePostPhysicsStep()
{
    if (IsWorldPlayingThisFrame())
        RunStage(DirectorStage::FixedUpdatePostPhysics);
}
void UpdateStep()
{
    if (IsWorldPlayingThisFrame())
        RunStage(DirectorStage::Update);
}
void AnimationBeginStep()
{
    if (IsWorldPlayingThisFrame())
        RunStage(DirectorStage::AnimationBegin);
}
void AnimationEndStep()
{
    if (IsWorldPlayingThisFrame())
        RunStage(DirectorStage::AnimationEnd);
}
void DeferredEvaluateStep() { GetDirectorManager().EvaluateDeferredGraphs(); }
void LateUpdateStep()
{
    if (IsWorldPlayingThisFrame())
        RunStage(DirectorStage::LateUpdate);
    // Outside the check above, so playing graphs get their update, and queued commands are
    // applied, even in frames where the world does not play.
    GetDirectorManager().UpdatePlayingGraphs();
}
void RenderImageStep()
{
    // Unlike the other stages, this one depends on a usable graphics device and on rendering being
    // due, not on the world playing.
    if (NeedToPerformRendering() && IsGfxDevice() && GetPlayerGfxDevice().IsValidState())
        RunStage(DirectorStage::Render);
}

void ApplyPendingCommands()
{
    GetDirectorManager().ProcessPlayStateChanges();
}
void ResetDSPClocks()
{
    GetDirectorManager().GetFrameTime().ResetDSPFields();
    GetDirectorManager().GetFixedTime().ResetDSPFields();
}

void ClearScriptMethods()
{
    GetDirectorManager().ClearScriptMethodCache();
}

void SetPause(bool paused) { GetDirectorManager().SetApplicationPause(paused); }

// Reads the whole hook table, changes one entry and writes it back, so the hooks set by others
// survive. Null removes the hook.
void InstallPauseHook(void (*hook)(bool))
{
    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.directorSetPause = hook;
    SetPlayerEngineHooks(engine);
}

void RegisterOnce(CallbackArray& array, void (*function)())
{
    if (!array.IsRegistered(function))
        array.Register(function);
}

// Takes a recycled node if there is one, otherwise makes a new one. A recycled node keeps the
// version FreeTo left in it, so versions go on rising across reuse; only a new node starts at 10.
// The cast from the popped link relies on the link being at the very start of the node.
template<class TNode>
TNode* AcquireFrom(AtomicStack* freeList)
{
    TNode* node = reinterpret_cast<TNode*>(freeList->Pop());
    if (node != nullptr)
        return node;
    node = VORLA_NEW(TNode, kMemDirector)();
    node->link._next = nullptr;
    node->version = 10;
    node->object = nullptr;
    return node;
}

// The object is cleared and the version raised before the push, because another thread may pop the
// node as soon as it is on the list. A node used at version 10 comes back as 11, which tells its
// new use from the old one.
template<class TNode>
void FreeTo(AtomicStack* freeList, TNode* node)
{
    node->object = nullptr;
    ++node->version;
    freeList->Push(&node->link);
}

// Deletes the nodes that are on the free list, then the list itself. Nodes still in use are not
// reached, so they have to be freed before this runs.
template<class TNode>
void DestroyNodeList(AtomicStack*& freeList)
{
    while (AtomicNode* node = freeList->Pop())
    {
        TNode* typed = reinterpret_cast<TNode*>(node);
        VORLA_DELETE(typed, kMemDirector);
    }
    DestroyAtomicStack(freeList);
    freeList = nullptr;
}
}

DirectorManager* GetDirectorManagerPtr() { return gDirectorManager; }
DirectorManager& GetDirectorManager() { return *gDirectorManager; }

ConnectionList::ConnectionList(int32_t bucketIndex)
    : inputs(kMemDirector), outputs(kMemDirector), bucket(bucketIndex)
{
    link._next = nullptr;
    // Each bucket has room for twice as many ports as the one before: 4 in bucket 0, 8 in bucket
    // 1, 16 in bucket 2, for inputs and outputs alike.
    inputs.reserve(4u << bucketIndex);
    outputs.reserve(4u << bucketIndex);
}

// Connection pool.

void DirectorManager::ConnectionPool::Initialize()
{
    m_GrowthFactor = 1.0f;
    m_GrowNeeded = 0;
    for (int b = 0; b < kBucketCount; ++b)
    {
        m_Created[b] = 0;
        m_InUse[b] = 0;
        m_FreeLists[b] = CreateAtomicStack();
    }
}

// Only lists that were given back are deleted here, so graphs must release theirs first. The null
// check lets this run again after the buckets are gone.
void DirectorManager::ConnectionPool::Cleanup()
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        if (m_FreeLists[b] == nullptr)
            continue;
        while (AtomicNode* node = m_FreeLists[b]->Pop())
        {
            ConnectionList* list = reinterpret_cast<ConnectionList*>(node);
            VORLA_DELETE(list, kMemDirector);
        }
        DestroyAtomicStack(m_FreeLists[b]);
        m_FreeLists[b] = nullptr;
    }
}

ConnectionList* DirectorManager::ConnectionPool::CreateItem(int bucket)
{
    ++m_Created[bucket];
    return VORLA_NEW(ConnectionList, kMemDirector)(bucket);
}

// An empty bucket does not fail the request: one list is made on the spot and the grow flag is
// raised, so that GrowEmptyBuckets can add more in bulk at the next time sampling.
ConnectionList* DirectorManager::ConnectionPool::AllocateInBucket(int bucket)
{
    ConnectionList* list = reinterpret_cast<ConnectionList*>(m_FreeLists[bucket]->Pop());
    if (list == nullptr)
    {
        list = CreateItem(bucket);
        int32_t expected = 0;
        m_GrowNeeded.compare_exchange_strong(expected, 1);
    }
    ++m_InUse[bucket];
    // Return leaves the old entries in place, so a recycled list has to be emptied here before its
    // new user sees it.
    list->inputs.clear_dealloc_none();
    list->outputs.clear_dealloc_none();
    return list;
}

// Gives a list with more room and the same ports; the caller must go on with the returned pointer.
// Below the last bucket that is another list, so a full list from bucket 1 with 8 ports moves to
// one with room for 16, and the old one goes back to the pool. In the last bucket the same list
// comes back with its capacity doubled.
ConnectionList* DirectorManager::ConnectionPool::SwitchBucket(ConnectionList* list)
{
    if (list->bucket >= kBucketCount - 1)
    {
        list->inputs.reserve(list->inputs.capacity() * 2);
        list->outputs.reserve(list->outputs.capacity() * 2);
        return list;
    }
    ConnectionList* next = AllocateInBucket(list->bucket + 1);
    // The ports are copied before Return, since the old list may be handed to someone else right
    // after it.
    next->inputs.assign(list->inputs.begin(), list->inputs.end());
    next->outputs.assign(list->outputs.begin(), list->outputs.end());
    Return(list);
    return next;
}

// The bucket stored in the list decides where it goes, even if its arrays have grown beyond that
// bucket's size. The push gives the list away, so it must not be touched afterwards.
void DirectorManager::ConnectionPool::Return(ConnectionList* list)
{
    --m_InUse[list->bucket];
    m_FreeLists[list->bucket]->Push(&list->link);
}

void DirectorManager::ConnectionPool::GrowEmptyBuckets()
{
    if (m_GrowNeeded.load() == 0)
        return;
    for (int b = 0; b < kBucketCount; ++b)
    {
        // Only buckets that have been used and have run dry grow. The count is fixed before the
        // loop, as CreateItem raises m_Created: with a factor of 1, a bucket with 8 lists made so
        // far gets 8 more, 16 in all.
        int created = m_Created[b].load();
        if (created <= 0 || !m_FreeLists[b]->IsEmpty())
            continue;
        int count = (int)((float)created * m_GrowthFactor);
        for (int i = 0; i < count; ++i)
            m_FreeLists[b]->Push(&CreateItem(b)->link);
    }
    m_GrowNeeded = 0;
}

// Manager.

DirectorManager::DirectorManager()
    : m_DeferredEvaluation(kMemDirector)
    , m_ApplicationPaused(false)
    , m_ProcessingPlayStateChanges(false)
    , m_PreparedGraphCount(0)
    , m_ScriptMethods(kMemDirector)
    , m_ScriptMethodGeneration(0)
{
    // The arrays inside the stage tables are made without a label, so each is replaced by one that
    // allocates under kMemDirector.
    for (int s = 0; s < kDirectorStageCount; ++s)
    {
        m_JobLists[s] = dynamic_array<PrepareFrameJob>(kMemDirector);
        m_MainThreadLists[s] = dynamic_array<PrepareFrameJob>(kMemDirector);
        m_CallbackGroups[s] = dynamic_array<ProcessCallbackGroup>(kMemDirector);
    }
    // Set before InitializeClass, because the functions it hooks up reach the manager through this
    // pointer.
    gDirectorManager = this;
    InitializeClass();
}

DirectorManager::~DirectorManager()
{
    CleanupClass();
    if (gDirectorManager == this)
        gDirectorManager = nullptr;
}

// Hooks the manager into the player loop and the global callbacks, then creates the stacks and
// pools they use. Whatever is set or registered here has its counterpart in CleanupClass, so a new
// hook needs a line in both.
void DirectorManager::InitializeClass()
{
    PlayerLoopCallbacks& loop = gPlayerLoopCallbacks;
    loop.EarlyUpdate.DirectorSampleTime = &SampleTime;
    loop.FixedUpdate.DirectorFixedSampleTime = &FixedSampleTime;
    loop.FixedUpdate.DirectorFixedUpdate = &FixedUpdateStep;
    loop.FixedUpdate.DirectorFixedUpdatePostPhysics = &FixedUpdatePostPhysicsStep;
    loop.Update.DirectorUpdate = &UpdateStep;
    loop.PreLateUpdate.DirectorUpdateAnimationBegin = &AnimationBeginStep;
    loop.PreLateUpdate.DirectorUpdateAnimationEnd = &AnimationEndStep;
    loop.PreLateUpdate.DirectorDeferredEvaluate = &DeferredEvaluateStep;
    loop.PostLateUpdate.DirectorLateUpdate = &LateUpdateStep;
    loop.PostLateUpdate.DirectorRenderImage = &RenderImageStep;

    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    RegisterOnce(callbacks.shutdownBeforeCleanupAllObjects, &ApplyPendingCommands);
    RegisterOnce(callbacks.shutdownAfterCleanupAllObjects, &ApplyPendingCommands);
    RegisterOnce(callbacks.exitPlayModeBeforeAwakeInEditMode, &ApplyPendingCommands);
    RegisterOnce(callbacks.enterPlayModePreStart, &ResetDSPClocks);
    RegisterOnce(callbacks.shutdownBeforeCleanupAllObjects, &ClearScriptMethods);
    RegisterOnce(callbacks.shutdownAfterCleanupAllObjects, &ClearScriptMethods);
    RegisterOnce(callbacks.exitPlayModeBeforeAwakeInEditMode, &ClearScriptMethods);
    RegisterOnce(callbacks.enterPlayModePreStart, &ClearScriptMethods);
    InstallPauseHook(&SetPause);

    m_ConnectionPool.Initialize();
    m_PlayableGraphCommands = CreateAtomicStack();
    m_HNodefreeList = CreateAtomicStack();
    m_HGraphNodefreeList = CreateAtomicStack();
    m_HPlayableOutputNodefreeList = CreateAtomicStack();
    m_DeferredEvaluation.reserve(10);
    // Fills the free list in advance, so the first playables take a node without allocating.
    for (int i = 0; i < kInitialPlayableNodes; ++i)
    {
        HPlayableNode* node = VORLA_NEW(HPlayableNode, kMemDirector)();
        node->link._next = nullptr;
        node->version = 11;
        node->object = nullptr;
        m_HNodefreeList->Push(&node->link);
    }
    m_ApplicationPaused = false;
    m_ProcessingPlayStateChanges = false;
}

// Works in a fixed order: unhook from the loop and the callbacks, drop queued commands, destroy
// the graphs, then free the pools. The pools come last so that graphs can still give back nodes
// and connection lists while they are destroyed.
void DirectorManager::CleanupClass()
{
    PlayerLoopCallbacks& loop = gPlayerLoopCallbacks;
    loop.EarlyUpdate.DirectorSampleTime = nullptr;
    loop.FixedUpdate.DirectorFixedSampleTime = nullptr;
    loop.FixedUpdate.DirectorFixedUpdate = nullptr;
    loop.FixedUpdate.DirectorFixedUpdatePostPhysics = nullptr;
    loop.Update.DirectorUpdate = nullptr;
    loop.PreLateUpdate.DirectorUpdateAnimationBegin = nullptr;
    loop.PreLateUpdate.DirectorUpdateAnimationEnd = nullptr;
    loop.PreLateUpdate.DirectorDeferredEvaluate = nullptr;
    loop.PostLateUpdate.DirectorLateUpdate = nullptr;
    loop.PostLateUpdate.DirectorRenderImage = nullptr;

    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.shutdownBeforeCleanupAllObjects.Unregister(&ApplyPendingCommands);
    callbacks.shutdownAfterCleanupAllObjects.Unregister(&ApplyPendingCommands);
    callbacks.exitPlayModeBeforeAwakeInEditMode.Unregister(&ApplyPendingCommands);
    callbacks.enterPlayModePreStart.Unregister(&ResetDSPClocks);
    callbacks.shutdownBeforeCleanupAllObjects.Unregister(&ClearScriptMethods);
    callbacks.shutdownAfterCleanupAllObjects.Unregister(&ClearScriptMethods);
    callbacks.exitPlayModeBeforeAwakeInEditMode.Unregister(&ClearScriptMethods);
    callbacks.enterPlayModePreStart.Unregister(&ClearScriptMethods);
    InstallPauseHook(nullptr);

    // Graphs still alive go with the manager that schedules them.
    dynamic_array<GraphCommandPair> pending(kMemTempAlloc);
    // The commands are taken off only to free their nodes; none is applied. A graph waiting for
    // its destroy command is still in one of the two lists, so the loop below deletes it once.
    FlushGraphCommands(pending);
    for (List<PlayableGraph>* list : {&m_PlayingGraphs, &m_StoppedGraphs})
    {
        while (PlayableGraph* graph = list->front())
        {
            // Unlinking first brings the next graph to the front; without it the loop would meet
            // the deleted graph again.
            graph->RemoveFromList();
            graph->Destroy();
            VORLA_DELETE(graph, kMemDirector);
        }
    }

    m_ConnectionPool.Cleanup();
    DestroyAtomicStack(m_PlayableGraphCommands);
    m_PlayableGraphCommands = nullptr;
    DestroyNodeList<HPlayableNode>(m_HNodefreeList);
    DestroyNodeList<HGraphNode>(m_HGraphNodefreeList);
    DestroyNodeList<HPlayableOutputNode>(m_HPlayableOutputNodefreeList);
}

HPlayableNode* DirectorManager::AcquireNode() { return AcquireFrom<HPlayableNode>(m_HNodefreeList); }
HGraphNode* DirectorManager::AcquireGraphNode() { return AcquireFrom<HGraphNode>(m_HGraphNodefreeList); }
HPlayableOutputNode* DirectorManager::AcquireOutputNode() { return AcquireFrom<HPlayableOutputNode>(m_HPlayableOutputNodefreeList); }
void DirectorManager::FreeNode(HPlayableNode* node) { FreeTo(m_HNodefreeList, node); }
void DirectorManager::FreeGraphNode(HGraphNode* node) { FreeTo(m_HGraphNodefreeList, node); }
void DirectorManager::FreeOutputNode(HPlayableOutputNode* node) { FreeTo(m_HPlayableOutputNodefreeList, node); }

// Commands.

void DirectorManager::QueueCommand(PlayableGraph* graph, GraphCommandKind kind)
{
    AtomicNode* node = VORLA_NEW(AtomicNode, kMemTempJobAlloc)();
    node->_next = nullptr;
    node->data[0] = graph;
    node->data[1] = reinterpret_cast<void*>((intptr_t)kind);
    m_PlayableGraphCommands->Push(node);
}

void DirectorManager::ScheduleGraphStart(HPlayableGraph graph)
{
    if (PlayableGraph* g = graph.Get())
        QueueCommand(g, CommandStart);
}

void DirectorManager::ScheduleGraphStop(HPlayableGraph graph)
{
    if (PlayableGraph* g = graph.Get())
        QueueCommand(g, CommandStop);
}

void DirectorManager::ScheduleGraphDisableMT(HPlayableGraph graph)
{
    if (PlayableGraph* g = graph.Get())
        QueueCommand(g, CommandDisableMT);
}

void DirectorManager::ScheduleGraphReevaluateMT(HPlayableGraph graph)
{
    if (PlayableGraph* g = graph.Get())
        QueueCommand(g, CommandReevaluateMT);
}

// The handle is cut off at once, while the graph itself lives until its command is applied. The
// raw pointer goes into the command because the handle's node no longer leads to the graph.
// Commands queued earlier stay valid, as they are applied before this one.
void DirectorManager::ScheduleGraphDestroy(HPlayableGraph graph)
{
    PlayableGraph* g = graph.Get();
    if (g == nullptr)
        return;
    g->ClearResolver();
    ++graph.node->version;
    graph.node->object = nullptr;
    QueueCommand(g, CommandDestroy);
}

// A new graph begins in the stopped list and takes part in no stage until a start command moves it
// to the playing list.
PlayableGraph* DirectorManager::ConstructPlayableGraph()
{
    PlayableGraph* graph = VORLA_NEW(PlayableGraph, kMemDirector)();
    m_StoppedGraphs.push_back(*graph);
    return graph;
}

// Empties the stack into out, newest command first, and frees the nodes. Callers that need the
// order of issue must walk the result backwards.
void DirectorManager::FlushGraphCommands(dynamic_array<GraphCommandPair>& out)
{
    out.clear();
    while (AtomicNode* node = m_PlayableGraphCommands->Pop())
    {
        out.push_back(GraphCommandPair{static_cast<PlayableGraph*>(node->data[0]), (int32_t)(intptr_t)node->data[1]});
        VORLA_DELETE(node, kMemTempJobAlloc);
    }
}

// Applies the queued commands and, if any of them affects scheduling, rebuilds the stage lists
// once at the end. A call made from inside, for example by a graph reacting to its start, returns
// at once; its commands stay on the stack, where a later round can pick them up.
void DirectorManager::ProcessPlayStateChanges()
{
    if (m_ProcessingPlayStateChanges)
        return;
    m_ProcessingPlayStateChanges = true;
    bool changed = false;
    dynamic_array<GraphCommandPair> batch(kMemTempAlloc);
    // Commands issued while the last batch applies stay queued for the next call.
    for (int round = 0; round < kMaxCommandBatches && !m_PlayableGraphCommands->IsEmpty(); ++round)
    {
        FlushGraphCommands(batch);
        // Walks backwards to restore the order of issue. If a start and then a stop were queued,
        // the batch holds stop, start; going from index 1 to 0 starts the graph first and leaves
        // it stopped.
        for (size_t i = batch.size(); i-- > 0;)
        {
            PlayableGraph* graph = batch[i].graph;
            graph->BumpFrameID();
            switch (batch[i].kind)
            {
                case CommandStart:
                    // The graph is in neither list while it prepares, and joins the playing list
                    // only afterwards.
                    graph->RemoveFromList();
                    graph->PrepareFrame(PrepareFrameType::GraphStart, 0.0, 0, 0, DirectorThreadContext::MainThread);
                    m_PlayingGraphs.push_back(*graph);
                    changed = true;
                    break;
                case CommandStop:
                    graph->RemoveFromList();
                    graph->PrepareFrame(PrepareFrameType::GraphStop, 0.0, 0, 0, DirectorThreadContext::MainThread);
                    m_StoppedGraphs.push_back(*graph);
                    changed = true;
                    break;
                case CommandDestroy:
                    graph->RemoveFromList();
                    graph->PrepareFrame(PrepareFrameType::GraphDestroy, 0.0, 0, 0, DirectorThreadContext::MainThread);
                    // From here until the rebuild below, the stage lists may still point to the
                    // deleted graph, so no stage may run in between.
                    graph->Destroy();
                    VORLA_DELETE(graph, kMemDirector);
                    changed = true;
                    break;
                case CommandReevaluateMT:
                {
                    // Re-evaluation often changes nothing, so the rebuild is asked for only when
                    // the graph has to move between the job list and the main-thread list.
                    bool before = graph->IsMultithreadable();
                    graph->EvaluateMultithread();
                    changed = changed || before != graph->IsMultithreadable();
                    break;
                }
                case CommandDisableMT:
                    graph->DisableMultithread();
                    changed = true;
                    break;
            }
        }
    }
    if (changed)
        RebuildStageCallbacks();
    m_ProcessingPlayStateChanges = false;
}

// Stages.

void DirectorManager::RebuildStageCallbacks()
{
    for (int s = 0; s < kDirectorStageCount; ++s)
    {
        m_JobLists[s].clear();
        m_MainThreadLists[s].clear();
        m_CallbackGroups[s].clear();
    }
    for (PlayableGraph& graph : m_PlayingGraphs)
        RegisterJobs(&graph);
}

// Adds the graph once to the prepare list of its stage, then sorts its outputs into callback
// groups, which may belong to other stages. Outputs with the same stage and callback share a group
// even across graphs: two graphs with one such output each lead to one call with two outputs.
void DirectorManager::RegisterJobs(PlayableGraph* graph)
{
    PrepareFrameJob job;
    job.time = DirectorFrameTime();
    job.graph = graph;
    int stage = (int)graph->GetPrepareStage();
    if (graph->IsMultithreadable())
        m_JobLists[stage].push_back(job);
    else
        m_MainThreadLists[stage].push_back(job);

    dynamic_array<StageDescription> stages(kMemTempAlloc);
    for (PlayableOutput& output : graph->GetOutputs())
    {
        stages.clear();
        output.GetStages(stages);
        for (const StageDescription& description : stages)
        {
            dynamic_array<ProcessCallbackGroup>& groups = m_CallbackGroups[(int)description.stage];
            ProcessCallbackGroup* group = nullptr;
            for (ProcessCallbackGroup& candidate : groups)
                if (candidate.callback == description.callback)
                    group = &candidate;
            // The pointer is used at once and looked up anew for the next description, because
            // adding a group may move the others in memory.
            if (group == nullptr)
                group = &groups.emplace_back(ProcessCallbackGroup{description.callback, dynamic_array<PlayableOutput*>(kMemDirector)});
            group->outputs.push_back(&output);
        }
    }
}

void DirectorManager::BumpFrameIDs(DirectorStage stage)
{
    for (PrepareFrameJob& job : m_JobLists[(int)stage])
        job.graph->BumpFrameID();
    for (PrepareFrameJob& job : m_MainThreadLists[(int)stage])
        job.graph->BumpFrameID();
}

// Runs once per frame before the stages. Without a time manager the last values stay in use, but
// the audio-locked clock still advances by them.
void DirectorManager::OnSampleTime()
{
    m_ConnectionPool.GrowEmptyBuckets();
    if (TimeManager* time = GetTimeManagerPtr())
    {
        m_FrameTime.timeScale = time->timeScale;
        m_FrameTime.deltaTime = time->GetDeltaTime();
        m_FrameTime.unscaledDeltaTime = time->frameClock.unscaledDeltaTime;
    }
    m_FrameTime.CalculateDSPDeltaTime();
    // Leaves out the two fixed stages, which OnSampleFixedTime handles, so a graph gets its new
    // frame ID from the clock that drives it.
    for (DirectorStage stage : {DirectorStage::Update, DirectorStage::AnimationBegin, DirectorStage::AnimationEnd,
                                DirectorStage::LateUpdate, DirectorStage::Render})
        BumpFrameIDs(stage);
}

void DirectorManager::OnSampleFixedTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
    {
        m_FixedTime.timeScale = time->timeScale;
        m_FixedTime.deltaTime = time->GetFixedDeltaTime();
        m_FixedTime.unscaledDeltaTime = time->frameClock.unscaledDeltaTime;
    }
    BumpFrameIDs(DirectorStage::FixedUpdate);
    BumpFrameIDs(DirectorStage::FixedUpdatePostPhysics);
}

// Picks the delta that fits the graph's update mode. A manual graph is still prepared, but with a
// delta of 0, so its time does not move here.
void DirectorManager::PrepareGraphWithTime(PrepareFrameJob& job, DirectorThreadContext context)
{
    const DirectorFrameTime& time = job.time;
    double delta = 0.0;
    switch (job.graph->GetTimeUpdateMode())
    {
        case DirectorUpdateMode::DSPClock: delta = time.dspDeltaTime; break;
        case DirectorUpdateMode::GameTime: delta = time.deltaTime; break;
        case DirectorUpdateMode::UnscaledGameTime: delta = time.unscaledDeltaTime; break;
        case DirectorUpdateMode::Manual: delta = 0.0; break;
    }
    // Graphs on the DSP clock get the position pulled toward the audio output; the others get the
    // expected position.
    uint64_t clock = job.graph->GetTimeUpdateMode() == DirectorUpdateMode::DSPClock ? time.dspPosition : time.expectedPosition;
    job.graph->PrepareFrame(PrepareFrameType::FrameUpdate, delta, clock, time.sampleRate, context);
}

// Several of these may run at the same time. Each index leads to a different graph, because
// RegisterJobs adds a playing graph just once.
void DirectorManager::PrepareFrameJobFunc(void* data, unsigned index)
{
    PrepareGraphWithTime(static_cast<PrepareFrameJob*>(data)[index], DirectorThreadContext::JobThread);
}

// Graphs that allow it are prepared on job threads, and the fence is completed before the
// main-thread graphs begin, so the two kinds never overlap. The job array must not change until
// then, since the jobs read it in place.
void DirectorManager::ExecutePrepareFrames(DirectorStage stage)
{
    const DirectorFrameTime& time =
        (stage == DirectorStage::FixedUpdate || stage == DirectorStage::FixedUpdatePostPhysics) ? m_FixedTime : m_FrameTime;
    dynamic_array<PrepareFrameJob>& jobs = m_JobLists[(int)stage];
    dynamic_array<PrepareFrameJob>& mainThread = m_MainThreadLists[(int)stage];
    if (!jobs.empty())
    {
        // Each job gets its own copy of the time, so the job threads need not read the manager's
        // clocks.
        for (PrepareFrameJob& job : jobs)
            job.time = time;
        JobFence fence;
        ScheduleJobForEachInternal(fence, &PrepareFrameJobFunc, jobs.data(), (int)jobs.size(), nullptr);
        CompleteFenceInternal(fence);
    }
    for (PrepareFrameJob& job : mainThread)
    {
        job.time = time;
        PrepareGraphWithTime(job, DirectorThreadContext::MainThread);
    }
    m_PreparedGraphCount += jobs.size() + mainThread.size();
    // Fired only when all graphs of the stage are prepared, and from here rather than from a job
    // thread.
    for (PrepareFrameJob& job : jobs)
        job.graph->FireConnectionHashChanged();
    for (PrepareFrameJob& job : mainThread)
        job.graph->FireConnectionHashChanged();
}

// One call per group passes all its outputs together. A group without a callback is kept in the
// list but skipped.
void DirectorManager::ExecuteProcessCallbacks(DirectorStage stage)
{
    dynamic_array<ProcessCallbackGroup>& groups = m_CallbackGroups[(int)stage];
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].callback != nullptr)
            groups[i].callback(groups[i].outputs);
}

void DirectorManager::EvaluateDeferredGraphs()
{
    for (const HPlayableGraph& handle : m_DeferredEvaluation)
    {
        // The list holds handles, so a graph destroyed since it was added is skipped, as is one
        // whose deferred flag has been cleared. The evaluation passes a delta of 0.
        PlayableGraph* graph = handle.Get();
        if (graph != nullptr && (graph->GetFlags() & PlayableGraph::kDeferredEvaluation) != 0)
            graph->Evaluate(0.0);
    }
    m_DeferredEvaluation.clear();
    ProcessPlayStateChanges();
}

void DirectorManager::UpdatePlayingGraphs()
{
    for (PlayableGraph& graph : m_PlayingGraphs)
        graph.Update();
    // Commands queued by the updates wait until the loop is over, as applying them moves graphs in
    // and out of the list being walked.
    ProcessPlayStateChanges();
}

void DirectorManager::SetApplicationPause(bool paused)
{
    m_ApplicationPaused = paused;
    for (PlayableGraph& graph : m_PlayingGraphs)
        graph.OnApplicationPause(paused);
    // On resuming, both clocks start again from the audio clock, so the time spent in pause does
    // not show up as drift to be caught up.
    if (!paused)
    {
        m_FrameTime.ResetDSPFields();
        m_FixedTime.ResetDSPFields();
    }
}

// Script methods.

int16_t DirectorManager::CacheScriptingMethodsForClass(ScriptingClassPtr klass)
{
    auto found = m_ScriptMethodIDs.find(klass);
    if (found != m_ScriptMethodIDs.end())
        return found->second;
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    ScriptingClassPtr behaviour = core != nullptr ? core->playableBehaviour : nullptr;
    ScriptingClassPtr base = klass;
    // Climbs to the behaviour base class, or to the root if klass does not derive from it.
    // Overrides are then searched between the key and this base.
    while (base != behaviour && scripting_class_get_parent(base) != nullptr)
        base = scripting_class_get_parent(base);
    // Instances of one generic class share the set of their definition's line.
    ScriptingClassPtr key = Scripting::GetFirstNonGenericParentClass(klass, base);
    found = m_ScriptMethodIDs.find(key);
    if (found != m_ScriptMethodIDs.end())
        return found->second;

    PlayableMethods methods;
    // Slots and names are matched by position alone, so both arrays must keep the same order and
    // have kMethodCount entries.
    ScriptingMethodPtr* slots[] = {&methods.prepareData, &methods.prepareFrame, &methods.processFrame,
                                   &methods.onPlayableCreate, &methods.onPlayableDestroy, &methods.onBehaviourDelay,
                                   &methods.onBehaviourPlay, &methods.onBehaviourPause, &methods.onGraphStart,
                                   &methods.onGraphStop};
    const char* names[] = {"PrepareData", "PrepareFrame", "ProcessFrame", "OnPlayableCreate", "OnPlayableDestroy",
                           "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop"};
    for (int i = 0; i < PlayableMethods::kMethodCount; ++i)
        *slots[i] = Scripting::GetOverrideMethodOnly(names[i], key, base);
    int16_t id = -1;
    if (!methods.IsEmpty())
    {
        m_ScriptMethods.push_back(methods);
        // The low two bits hold the generation, the rest the index plus one. The third set in
        // generation 2 gives 3 << 2 | 2 = 14. A set never gets an id below 4, and 16 bits are
        // enough for 8191 sets.
        id = (int16_t)(m_ScriptMethodGeneration | ((int)m_ScriptMethods.size() << 2));
    }
    m_ScriptMethodIDs.insert_one(key, id);
    return id;
}

// Undoes the packing: for 14, the low bits give generation 2 and 14 / 4 - 1 gives index 2. An id
// of -1, or one from another generation, leads to the shared empty set, so callers always get a
// valid reference. That reference lasts only until the next set is added or the cache is cleared.
const PlayableMethods& DirectorManager::GetScriptMethods(int16_t id) const
{
    if (id > 0 && (id & 3) == m_ScriptMethodGeneration)
    {
        int16_t index = (int16_t)(id / 4 - 1);
        if (index >= 0 && index < (int)m_ScriptMethods.size())
            return m_ScriptMethods[index];
    }
    return m_EmptyScriptMethods;
}

// Raising the generation makes ids from before the clear fail the check in GetScriptMethods
// instead of reaching whatever set now has their index. The number repeats after four clears, so
// ids must be fetched again after a clear.
void DirectorManager::ClearScriptMethodCache()
{
    m_ScriptMethodIDs.clear();
    m_ScriptMethods.clear();
    m_ScriptMethodGeneration = (m_ScriptMethodGeneration + 1) % 4;
}
