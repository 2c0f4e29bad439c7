/*
 * Declares the graph that creates playables and outputs, keeps them in its lists and deletes them
 * itself. The creation templates allocate an object and link it in; the raw pointer they return is
 * for use, not for deletion. A single flag byte holds the playing, threading and topology state
 * that the methods share. Playables leave through a queue of handles, which Update, Evaluate and
 * Destroy work off.
 */
#pragma once
// A set of playables connected through their ports and the outputs that each
// take one playable as source. Prepared once per frame by the director (or by
// hand through Evaluate); owns the deferred destruction of its playables.
// Main thread; PrepareFrame may run on a job thread for a multithreadable graph.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Director/Core/DirectorTypes.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class PlayableGraph : public ListElement
{
public:
    // Bits of m_Flags. A new graph starts with kMultithreadable and kTopologyChanged, 4 + 8 = 12;
    // Play makes it 13 if every playable is multithreadable, else 9.
    enum Flags : uint8_t
    {
        kPlaying = 1u << 0,
        kDeferredEvaluation = 1u << 1,
        kMultithreadable = 1u << 2,
        kTopologyChanged = 1u << 3,
    };
    static constexpr uint64_t kInitialFrameID = 0xDEADBEEF;

    PlayableGraph();
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    HPlayableGraph Handle();

    // One playable that needs the main thread takes the whole graph off multithreading. The check
    // follows the construction because the answer depends on the finished object, such as whether
    // it holds a script object.
    template<class T, class... TArgs>
    T* ConstructPlayable(TArgs&&... args)
    {
        T* playable = VORLA_NEW(T, kMemDirector)(static_cast<TArgs&&>(args)...);
        InitPlayable(playable);
        if (!playable->IsMultithreadable())
            DisableMultithread();
        return playable;
    }
    void InitPlayable(Playable* playable);

    // The output gets only the hash of its name, so the string need not outlive the call, but it
    // must not be null.
    template<class T, class... TArgs>
    T* CreateOutput(const char* name, TArgs&&... args)
    {
        T* output = VORLA_NEW(T, kMemDirector)(HashOutputName(name), this, static_cast<TArgs&&>(args)...);
        m_Outputs.push_back(*output);
        return output;
    }
    void SetResolver(ScriptingObjectPtr resolver);
    void ClearResolver() { SetResolver(nullptr); }

    void Play();
    void Stop();
    bool IsPlaying() const { return (m_Flags & kPlaying) != 0; }
    void SetTimeUpdateMode(DirectorUpdateMode mode);
    DirectorUpdateMode GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    // Only while the graph is not playing.
    void SetPrepareStage(DirectorStage stage);
    DirectorStage GetPrepareStage() const { return m_PrepareStage; }
    void Evaluate(double delta);
    void PrepareFrame(PrepareFrameType type, double delta, uint64_t clock, uint32_t rate, DirectorThreadContext context);
    void OnApplicationPause(bool paused);

    void DisableMultithread();
    void InvalidateMultithread();
    void EvaluateMultithread();
    bool IsMultithreadable() const { return (m_Flags & kMultithreadable) != 0; }

    // Sets the topology mark only; nothing is rebuilt or notified here.
    void ConnectionChanged() { m_Flags |= kTopologyChanged; }
    void SchedulePlayableDestruction(HPlayable playable);
    void ScheduleSubgraphDestruction(HPlayable playable);
    // Ignores null and already scheduled playables, so it can be called directly on whatever an
    // input port holds.
    void DestroyRecursive(Playable* playable);
    // Works off queued deletions without preparing a frame.
    void Update() { DestroyPendingPlayables(); }
    void Destroy();
    void FireConnectionHashChanged();

    uint64_t GetFrameID() const { return m_FrameID; }
    void BumpFrameID() { ++m_FrameID; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    uint32_t GetPlayableCount() const { return m_PlayableCount; }
    uint8_t GetFlags() const { return m_Flags; }
    List<PlayableOutput>& GetOutputs() { return m_Outputs; }
    List<Playable>& GetPlayables() { return m_Playables; }

private:
    static uint32_t HashOutputName(const char* name);
    void DestroyPendingPlayables();
    void DestroyOutputs();
    static bool IsGone(const HPlayable& handle);

    HGraphNode* m_Node;
    DirectorUpdateMode m_TimeUpdateMode;
    uint64_t m_FrameID;
    DirectorStage m_PrepareStage;
    uint32_t m_PlayableCount;
    double m_LastDeltaTime;
    // The list links the playables themselves, which cannot be copied, so one must be taken out
    // with RemoveFromList before it is deleted.
    List<Playable> m_Playables;
    // Handles rather than pointers, so an entry whose playable is already gone resolves to null
    // and is skipped.
    dynamic_array<HPlayable> m_PendingDestruction;
    List<PlayableOutput> m_Outputs;
    uint8_t m_Flags;
    // Holds the resolver strongly, so the script object stays alive until it is replaced, cleared
    // or the graph is destructed.
    ScriptingGCHandle m_Resolver;
    // True only while PrepareFrame walks the outputs; a call that finds it set logs an error and
    // does nothing.
    bool m_Preparing;
};
