#pragma once
// A node of a playable graph: numbered input and output ports, a local time
// with duration, wrap mode and speed, and a play state with an optional start
// delay. Named from outside by HPlayable; destroyed only through its graph.
// Main thread, except that a job-thread preparation visits multithreadable
// playables.

#include "Runtime/Director/Core/AnimatedPropertyEvaluator.h"
#include "Runtime/Director/Core/ConnectionList.h"
#include "Runtime/Director/Core/DirectorTypes.h"
#include "Runtime/Director/Core/FrameData.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Utilities/LinkedList.h"

#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

class PreOrderPlayableTraverser;
struct PlayableMethods;
struct ScriptingFrameData;

class alignas(64) Playable : public ListElement
{
public:
    enum Flags : uint32_t
    {
        kScheduledForDestruction = 1u << 0,
        kTimeSet = 1u << 1,
        kPassSetTimeToInputs = 1u << 2,
        kGraphStarted = 1u << 3,
        kGraphStopped = 1u << 4,
        kDone = 1u << 5,
        kAdvancedNormally = 1u << 6,
        kConnectionsChanged = 1u << 7,
        kLooped = 1u << 8,
        kHeld = 1u << 9,
    };

    // With a class, a script playable holding a new object of that class.
    Playable(ScriptingClassPtr klass, DirectorPlayerType playerType);
    explicit Playable(DirectorPlayerType playerType) : Playable(nullptr, playerType) {}
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // A playable with a script object calls scripts: main thread only.
    virtual bool IsMultithreadable() const { return m_MethodSetID == 0 && m_ScriptObject.GetCachedObject() == nullptr; }
    // Negative counts raise a script argument exception and change nothing.
    virtual void SetInputCount(int count);
    virtual void SetOutputCount(int count);
    // Ignored for a negative weight or a port that does not exist.
    virtual void SetInputWeight(int port, float weight);
    // -1 for a port that does not exist.
    virtual float GetInputWeight(int port) const;
    virtual void PrepareData(const DirectorVisitorInfo&) {}
    virtual void PrepareFrame(const DirectorVisitorInfo&) {}
    // Kept for the next advance, which then does not move the time.
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    // Passed on to every input.
    virtual void SetData(uint64_t key, void* data);
    // Calls the script's frame processing with the frame's output data.
    virtual void Process(int port, const FrameData& frame, void* output);
    // The engine's Playable script class (null before the script classes are loaded).
    virtual ScriptingClassPtr GetType() const;
    virtual bool DerivesFrom(ScriptingClassPtr klass) const { return klass == GetType(); }
    virtual void OnApplicationPause(bool) {}
    virtual void OnEffectivePlaystateChanged(PlayState) {}
    // Graph-stop callback, releases what the playable holds, invalidates its handles.
    virtual void DeallocateResources();
    // Inline: every visit of a playing node calls it.
    virtual void OnAdvanceTime(double delta);
    virtual bool SetInputConnection(Playable* playable, int inputPort, int otherPort);
    virtual bool SetOutputConnection(Playable* playable, int outputPort);
    virtual void ClearInputConnection(int inputPort);
    virtual void ClearOutputConnection(int outputPort);

    // source feeds destination; false (and the source port free again) when refused.
    static bool Connect(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort);
    static void Disconnect(Playable* playable, int inputPort);
    static void DisconnectInputs(Playable* playable);
    static void DisconnectFromOutputs(Playable* playable);

    // (Re)sets every field to its construction value with a fresh port list;
    // then holds the object if given, else a new object of the class if given,
    // and looks up the methods of its class. Main thread.
    void Construct(ScriptingClassPtr klass, ScriptingObjectPtr object, DirectorPlayerType playerType);
    HPlayable Handle();
    void Destroy();

    void Play();
    void Pause();
    // Delayed while a delay is pending, else the play state.
    PlayState GetPlayState() const { return m_Delay > 0.0 ? PlayState::Delayed : m_PlayState; }
    void SetDelay(double delay) { m_Delay = delay; }
    double GetDelay() const { return m_Delay; }

    // Inline for the common visit, a frame update that changes no play state.
    void ProcessPlayState(const DirectorVisitorInfo& info)
    {
        const FrameData& frame = *info.frameData;
        if (frame.prepareType != PrepareFrameType::FrameUpdate || (int32_t)frame.effectivePlayState != m_LastEffectivePlayState)
            ProcessPlayStateChanges(info);
    }
    void CallOnGraphStart();
    void CallOnGraphStop();
    // The traversal's visit: true to walk the inputs.
    static bool PrepareFrameVisitor(DirectorVisitorInfo& info);
    // The traversal with that visit inlined into it.
    static void TraverseWithFrameVisitor(PreOrderPlayableTraverser& traverser, DirectorVisitorInfo& info);

    int GetInputCount() const { return (int)m_Ports->inputs.size(); }
    int GetOutputCount() const { return (int)m_Ports->outputs.size(); }
    const PortConnection& GetInput(int port) const { return m_Ports->inputs[port]; }
    const PortConnection& GetOutput(int port) const { return m_Ports->outputs[port]; }
    ConnectionList* GetConnectionList() const { return m_Ports; }

    double GetPreviousTime() const { return m_PreviousTime; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double duration) { m_Duration = duration; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    DirectorWrapMode GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(DirectorWrapMode mode) { m_WrapMode = mode; }
    DirectorPlayerType GetPlayerType() const { return m_PlayerType; }
    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint32_t flag) { m_Flags |= flag; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    void SetGraph(PlayableGraph* graph) { m_Graph = graph; }
    uint64_t GetLastPreparedFrameID() const { return m_LastFrameID; }

    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject.GetCachedObject(); }
    // Attached by the animation module, which also deletes it; null otherwise.
    IAnimatedPropertyEvaluator* GetAnimatedPropertyEvaluator() const { return m_AnimatedPropertyEvaluator; }
    void SetAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator* evaluator) { m_AnimatedPropertyEvaluator = evaluator; }
    int16_t GetMethodSetID() const { return m_MethodSetID; }
    void BuildScriptingFrameDataWithFrameData(const FrameData& frame, ScriptingFrameData& out) const;

private:
    // PrepareFrameVisitor's body, inlined into the traversal.
    static bool VisitFrame(DirectorVisitorInfo& info);
    void ProcessPlayStateChanges(const DirectorVisitorInfo& info);
    void PortsChanged();
    // Null without a script object or for a class with no methods.
    const PlayableMethods* ResolveScriptMethods();
    typedef void (PlayableMethods::*ScriptVisitCall)(ScriptingObjectPtr, HPlayable, const ScriptingFrameData&) const;
    // The delta is the visit's share of the frame.
    void CallScriptVisit(const DirectorVisitorInfo& info, ScriptVisitCall call);
    void CallScriptPlayStateChange(const DirectorVisitorInfo& info, PlayState state);
    void ReleaseAnimatedPropertyEvaluator();

    // What a frame's visit reads comes first, in two cache lines; the rest follows.
    ConnectionList* m_Ports;
    uint64_t m_LastFrameID;
    double m_Delay;
    double m_Time;
    double m_PreviousTime;
    double m_Duration;
    double m_Speed;
    PlayState m_PlayState;
    int32_t m_LastEffectivePlayState;
    uint32_t m_Flags;
    DirectorWrapMode m_WrapMode;
    int16_t m_MethodSetID;
    ScriptingGCHandle m_ScriptObject;
    DirectorPlayerType m_PlayerType;
    HPlayableNode* m_Node;
    PlayableGraph* m_Graph;
    IAnimatedPropertyEvaluator* m_AnimatedPropertyEvaluator = nullptr;
};

double WrapTime(double time, double delta, DirectorWrapMode mode, double duration);

inline void Playable::OnAdvanceTime(double delta)
{
    // The flags are built in a register and stored once.
    uint32_t flags = m_Flags & ~(kLooped | kHeld | kTimeSet | kAdvancedNormally);
    // A time set by hand is kept for this advance, which then counts as a seek.
    if ((m_Flags & kTimeSet) != 0)
    {
        m_Flags = flags;
        return;
    }
    m_PreviousTime = m_Time;
    double time;
    if (m_WrapMode == DirectorWrapMode::None)
    {
        time = std::min(m_Time + delta, m_Duration);
        if (std::fabs(time - m_Duration) <= 1e-30)
            flags |= kDone;
    }
    else
    {
        time = WrapTime(m_Time, delta, m_WrapMode, m_Duration);
        if (m_WrapMode == DirectorWrapMode::Loop && time <= m_Time)
            flags |= kLooped;
        if (m_WrapMode == DirectorWrapMode::Hold && time == m_Duration)
            flags |= kHeld;
    }
    m_Time = time;
    m_Flags = flags | kAdvancedNormally;
}
