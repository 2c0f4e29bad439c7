/*
 * Carries a playable graph through its life: linking playables in, preparing frames by traversing
 * from each output, and deleting playables in two steps. Play and Stop change the playing flag at
 * once but hand the actual start and stop to the director manager as requests by handle. Evaluate
 * runs a whole frame by hand: preparation, connection callbacks, stage callbacks, then queued
 * deletions. Scheduling a destruction cuts the playable's connections and queues its handle; the
 * object is freed later, in DestroyPendingPlayables. The m_Preparing mark, shared by PrepareFrame
 * and Evaluate, refuses nested preparation.
 */
#include "Runtime/Director/Core/PlayableGraph.h"

#include "Runtime/Director/Core/ConnectionList.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/FrameData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"

#include <cstring>

PlayableGraph::PlayableGraph()
    : m_Node(nullptr)
    , m_TimeUpdateMode(DirectorUpdateMode::DSPClock)
    , m_FrameID(kInitialFrameID)
    , m_PrepareStage(DirectorStage::Update)
    , m_PlayableCount(0)
    , m_LastDeltaTime(0.0)
    , m_PendingDestruction(kMemDirector)
    , m_Flags(kMultithreadable | kTopologyChanged)
    , m_Preparing(false)
{
}

PlayableGraph::~PlayableGraph()
{
    m_Resolver.ReleaseAndClear();
    if (m_Node != nullptr)
        DirectorManager::FreeGraphNode(m_Node);
}

// The node is taken on the first request and kept, so a graph that nobody names from outside never
// uses one and the destructor has nothing to give back.
HPlayableGraph PlayableGraph::Handle()
{
    if (m_Node == nullptr)
    {
        m_Node = DirectorManager::AcquireGraphNode();
        m_Node->object = this;
    }
    return HPlayableGraph{m_Node, m_Node->version};
}

uint32_t PlayableGraph::HashOutputName(const char* name)
{
    return CRCDone(CRCFeed(CRCBegin(), name, std::strlen(name)));
}

// m_PlayableCount mirrors the length of m_Playables and is lowered in DestroyPendingPlayables, so
// code that adds or removes playables must keep both in step.
void PlayableGraph::InitPlayable(Playable* playable)
{
    m_Playables.push_back(*playable);
    ++m_PlayableCount;
    m_Flags |= kTopologyChanged;
    playable->SetGraph(this);
}

void PlayableGraph::SetResolver(ScriptingObjectPtr resolver)
{
    m_Resolver.ReleaseAndClear();
    if (resolver != nullptr)
        m_Resolver.AcquireStrong(resolver);
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    // IsMultithreadable is virtual and its answer can change after a playable joined, so it is
    // asked again here. This step can only lower the flag; EvaluateMultithread is what raises it.
    if (IsMultithreadable())
    {
        for (Playable& playable : m_Playables)
        {
            if (!playable.IsMultithreadable())
            {
                m_Flags &= ~kMultithreadable;
                break;
            }
        }
    }
    // A Manual graph is marked as playing without a start being scheduled.
    if (m_TimeUpdateMode != DirectorUpdateMode::Manual)
        GetDirectorManager().ScheduleGraphStart(Handle());
    m_Flags |= kPlaying;
}

void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    GetDirectorManager().ScheduleGraphStop(Handle());
    m_Flags &= ~kPlaying;
}

void PlayableGraph::SetTimeUpdateMode(DirectorUpdateMode mode)
{
    if (mode == DirectorUpdateMode::Manual)
        GetDirectorManager().ScheduleGraphStop(Handle());
    m_TimeUpdateMode = mode;
}

void PlayableGraph::SetPrepareStage(DirectorStage stage)
{
    if (!IsPlaying())
        m_PrepareStage = stage;
}

// The flag is tested before it is cleared, so a playing graph files the request only on the call
// that actually turns multithreading off.
void PlayableGraph::DisableMultithread()
{
    if (IsPlaying() && IsMultithreadable())
        GetDirectorManager().ScheduleGraphDisableMT(Handle());
    m_Flags &= ~kMultithreadable;
}

void PlayableGraph::InvalidateMultithread()
{
    if (IsPlaying())
        GetDirectorManager().ScheduleGraphReevaluateMT(Handle());
}

// Recomputes the flag in both directions from the current playables; an empty graph counts as
// multithreadable.
void PlayableGraph::EvaluateMultithread()
{
    bool all = true;
    for (Playable& playable : m_Playables)
        all = all && playable.IsMultithreadable();
    if (all)
        m_Flags |= kMultithreadable;
    else
        m_Flags &= ~kMultithreadable;
}

void PlayableGraph::OnApplicationPause(bool paused)
{
    for (Playable& playable : m_Playables)
        playable.OnApplicationPause(paused);
}

void PlayableGraph::PrepareFrame(PrepareFrameType type, double delta, uint64_t clock, uint32_t rate, DirectorThreadContext context)
{
    if (m_Preparing)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    m_Preparing = true;
    FrameData frame;
    frame.frameID = m_FrameID;
    frame.deltaTime = delta;
    frame.clock = clock;
    frame.sampleRate = rate;
    frame.prepareType = type;
    frame.threadContext = context;
    // Stop and destroy frames visit the playables as paused; for other types the play state keeps
    // the default of FrameData.
    if (type == PrepareFrameType::GraphStop || type == PrepareFrameType::GraphDestroy)
        frame.effectivePlayState = PlayState::Paused;
    m_LastDeltaTime = delta;
    // Traversal starts at the outputs, so without one no playable is reached. The call still runs
    // to its end, which keeps m_Preparing balanced.
    if (m_Outputs.empty())
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
    for (PlayableOutput& output : m_Outputs)
        output.PrepareTraverse(frame);
    m_Preparing = false;
}

void PlayableGraph::Evaluate(double delta)
{
    if (m_Preparing)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    // The ID rises before the preparation and again at the end, so this frame's number differs
    // from those before and after. On a fresh graph the preparation uses 0xDEADBEF0 and the call
    // leaves 0xDEADBEF1.
    ++m_FrameID;
    PrepareFrame(PrepareFrameType::GraphEvaluate, delta, 0, 0, DirectorThreadContext::MainThread);
    FireConnectionHashChanged();

    struct Pair
    {
        PlayableOutputCallback callback;
        PlayableOutput* output;
    };
    dynamic_array<Pair> buckets[kDirectorStageCount];
    dynamic_array<StageDescription> stages(kMemTempAlloc);
    for (PlayableOutput& output : m_Outputs)
    {
        stages.clear();
        output.GetStages(stages);
        for (const StageDescription& stage : stages)
            buckets[(int)stage.stage].push_back(Pair{stage.callback, &output});
    }
    // Within a stage, outputs that share a callback are handled by one call. With callbacks A, B,
    // A, the first pass gathers outputs 0 and 2 for A and nulls both entries, the second calls B,
    // and the third skips the null. Callbacks thus run in order of first appearance, stage by
    // stage.
    dynamic_array<PlayableOutput*> group(kMemTempAlloc);
    for (dynamic_array<Pair>& bucket : buckets)
    {
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            PlayableOutputCallback callback = bucket[i].callback;
            if (callback == nullptr)
                continue;
            group.clear();
            for (size_t j = i; j < bucket.size(); ++j)
            {
                if (bucket[j].callback == callback)
                {
                    group.push_back(bucket[j].output);
                    bucket[j].callback = nullptr;
                }
            }
            callback(group);
        }
    }

    m_Flags &= ~kDeferredEvaluation;
    // Runs after the stage callbacks, so a playable of this graph that a callback schedules for
    // destruction is gone before Evaluate returns.
    DestroyPendingPlayables();
    ++m_FrameID;
}

void PlayableGraph::FireConnectionHashChanged()
{
    for (PlayableOutput& output : m_Outputs)
    {
        if (output.GetConnectionChanged())
        {
            output.OnConnectionHashChange();
            output.SetConnectionChanged(false);
        }
    }
}

bool PlayableGraph::IsGone(const HPlayable& handle)
{
    Playable* playable = handle.Get();
    return playable == nullptr || playable->HasFlag(Playable::kScheduledForDestruction);
}

// The connections go at once, but the object and its handle stay usable until the queue is worked
// off. Queuing a playable twice does no harm, because the second handle is stale by the time it is
// reached.
void PlayableGraph::SchedulePlayableDestruction(HPlayable handle)
{
    Playable* playable = handle.Get();
    if (playable == nullptr)
        return;
    Playable::DisconnectInputs(playable);
    Playable::DisconnectFromOutputs(playable);
    playable->SetFlag(Playable::kScheduledForDestruction);
    m_PendingDestruction.push_back(handle);
    m_Flags |= kTopologyChanged;
}

void PlayableGraph::ScheduleSubgraphDestruction(HPlayable handle)
{
    Playable* playable = handle.Get();
    if (playable == nullptr || playable->HasFlag(Playable::kScheduledForDestruction))
        return;
    Playable::DisconnectFromOutputs(playable);
    DestroyRecursive(playable);
    m_Flags |= kTopologyChanged;
}

// Goes depth first, so inputs are queued before the playable they feed. Each playable is queued on
// its own graph, and the scheduled flag ends the walk where an input was already reached by
// another path.
void PlayableGraph::DestroyRecursive(Playable* playable)
{
    if (playable == nullptr || playable->HasFlag(Playable::kScheduledForDestruction))
        return;
    for (int i = 0; i < playable->GetInputCount(); ++i)
        DestroyRecursive(playable->GetInput(i).playable);
    playable->GetGraph()->SchedulePlayableDestruction(playable->Handle());
}

void PlayableGraph::DestroyPendingPlayables()
{
    for (PlayableOutput& output : m_Outputs)
        if (output.GetSourcePlayable() == nullptr)
            output.SetSourcePlayable(nullptr);

    // The queue is swapped out first, since releasing a playable can run script callbacks.
    // Anything they schedule goes into the emptied member and waits for the next call, leaving
    // this loop's array unchanged.
    dynamic_array<HPlayable> pending(kMemDirector);
    pending.swap(m_PendingDestruction);
    for (const HPlayable& handle : pending)
    {
        Playable* playable = handle.Get();
        if (playable == nullptr)
            continue;
        // DeallocateResources must come before the delete: it is virtual, and a call made from the
        // base destructor would no longer reach the derived class.
        playable->DeallocateResources();
        playable->RemoveFromList();
        --m_PlayableCount;
        Playable* doomed = playable;
        VORLA_DELETE(doomed, kMemDirector);
    }
}

void PlayableGraph::DestroyOutputs()
{
    // The pointers are copied first because unlinking an output while walking m_Outputs would
    // break the iteration.
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (PlayableOutput& output : m_Outputs)
        outputs.push_back(&output);
    for (PlayableOutput* output : outputs)
    {
        output->Destroy();
        output->RemoveFromList();
        VORLA_DELETE(output, kMemDirector);
    }
}

void PlayableGraph::Destroy()
{
    // Scheduling only queues handles and leaves m_Playables unchanged, so this walk is valid; the
    // elements are unlinked in the next step.
    for (Playable& playable : m_Playables)
        if (!playable.HasFlag(Playable::kScheduledForDestruction))
            SchedulePlayableDestruction(playable.Handle());
    DestroyPendingPlayables();
    DestroyOutputs();
}
