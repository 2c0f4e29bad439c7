/*
 * Holds one node of a playable tree: its ports, local time, delay, play state and script object.
 * Connect and Disconnect edit both ends of a link, and PortsChanged marks the node and tells its
 * graph. Once per frame VisitFrame takes the node through delay, time, play-state callbacks and
 * preparation, reading and updating the FrameData that the whole traversal shares. Script calls go
 * through ResolveScriptMethods, so a node without a script object skips them. Port lists and
 * handle nodes are borrowed from the DirectorManager pools and go back on reconstruction or
 * destruction.
 */
#include "Runtime/Director/Core/Playable.h"

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/FrameData.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableMethods.h"
#include "Runtime/Director/Core/PlayableTraverser.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

namespace
{
// New ports have weight 0, so an input made by SetInputCount contributes nothing until its weight
// is set.
const PortConnection kZeroPort = {0.0f, nullptr, 0};
// A cleared input goes back to weight 1, and its port of -1 tells Disconnect that there is no
// output to clear at the other end.
const PortConnection kClearedInput = {1.0f, nullptr, -1};
}

Playable::Playable(ScriptingClassPtr klass, DirectorPlayerType playerType) : m_Ports(nullptr), m_Node(nullptr)
{
    Construct(klass, SCRIPTING_NULL, playerType);
}

// Resets the node to defaults and binds a script object. A given object wins over klass; klass is
// only instantiated when no object is passed, and with neither the node runs without script
// callbacks.
void Playable::Construct(ScriptingClassPtr klass, ScriptingObjectPtr object, DirectorPlayerType playerType)
{
    // A second construction is a new playable: the old ports, handles and object go.
    if (m_Ports != nullptr)
        DirectorManager::GetConnectionPool().Return(m_Ports);
    if (m_Node != nullptr)
        DirectorManager::FreeNode(m_Node);
    ReleaseAnimatedPropertyEvaluator();
    m_ScriptObject.ReleaseAndClear();

    // Bucket 0 reserves 4 ports on each side. The single output added next means a default
    // connection to output 0 works without a SetOutputCount call.
    m_Ports = DirectorManager::GetConnectionPool().AllocateInBucket(0);
    m_Ports->outputs.push_back(kZeroPort);
    // The largest id cannot be mistaken for an early frame, so the first visit is not dropped as a
    // repeat.
    m_LastFrameID = ~uint64_t(0);
    m_Delay = 0.0;
    m_Time = 0.0;
    m_PreviousTime = 0.0;
    m_Duration = DBL_MAX;
    m_Speed = 1.0;
    m_PlayState = PlayState::Playing;
    // -1 equals no PlayState, so the first visit reports its state as a change, whatever that
    // state is.
    m_LastEffectivePlayState = -1;
    m_PlayerType = playerType;
    m_Node = nullptr;
    m_MethodSetID = 0;
    m_Graph = nullptr;
    // Set from the start so that the first frame visit reports the connections as changed.
    m_Flags = kConnectionsChanged;
    m_WrapMode = DirectorWrapMode::None;

    if (object == SCRIPTING_NULL && klass != nullptr)
        object = scripting_object_new(klass);
    if (object == SCRIPTING_NULL)
        return;
    m_ScriptObject.AcquireStrong(object);
    // The class is taken from the object itself, because klass may be null when the caller
    // supplied the object.
    m_MethodSetID = GetDirectorManager().CacheScriptingMethodsForClass(scripting_object_get_class(object));
}

// Gives back pooled storage but sends no script callbacks; DeallocateResources sends those while
// the script object is still held.
Playable::~Playable()
{
    DirectorManager::GetConnectionPool().Return(m_Ports);
    if (m_Node != nullptr)
        DirectorManager::FreeNode(m_Node);
}

// The handle node is acquired on first request, so a playable nobody refers to takes none from the
// pool. The handle carries the node's version at this moment.
HPlayable Playable::Handle()
{
    if (m_Node == nullptr)
    {
        m_Node = DirectorManager::AcquireNode();
        m_Node->object = this;
    }
    return HPlayable{m_Node, m_Node->version};
}

// Gives a node that was started its stop callback; for one never started, or already stopped,
// CallOnGraphStop does nothing.
void Playable::Destroy()
{
    CallOnGraphStop();
}

// The evaluator is deleted through the animation module. Nulling the pointer makes a repeated call
// harmless, which matters because both Construct and DeallocateResources call this.
void Playable::ReleaseAnimatedPropertyEvaluator()
{
    if (m_AnimatedPropertyEvaluator == nullptr)
        return;
    if (IAnimation* animation = GetIAnimation())
        animation->DeleteAnimatedProperties(m_AnimatedPropertyEvaluator);
    m_AnimatedPropertyEvaluator = nullptr;
}

// The order matters: the stop callback comes before the destroy callback, and both need the script
// object, so it is released last. Afterwards ResolveScriptMethods returns null.
void Playable::DeallocateResources()
{
    Destroy();
    ReleaseAnimatedPropertyEvaluator();
    if (const PlayableMethods* methods = ResolveScriptMethods())
        methods->InvokePlayableDestroy(GetScriptObject(), Handle());
    m_ScriptObject.ReleaseAndClear();
    m_MethodSetID = 0;
}

// Returns null when there is no script object or its class has none of the methods, so callers
// must test the result.
const PlayableMethods* Playable::ResolveScriptMethods()
{
    ScriptingObjectPtr object = GetScriptObject();
    if (object == SCRIPTING_NULL)
        return nullptr;
    DirectorManager& manager = GetDirectorManager();
    // 0 means not looked up yet. A class without methods is stored as -1, which keeps this lookup
    // from running again on each call.
    if (m_MethodSetID == 0)
        m_MethodSetID = manager.CacheScriptingMethodsForClass(scripting_object_get_class(object));
    if (m_MethodSetID <= 0)
        return nullptr;
    return &manager.GetScriptMethods(m_MethodSetID);
}

void Playable::BuildScriptingFrameDataWithFrameData(const FrameData& frame, ScriptingFrameData& out) const
{
    out.frameID = frame.frameID;
    out.deltaTime = frame.deltaTime;
    out.weight = frame.weight;
    out.effectiveWeight = frame.effectiveWeight;
    out.effectiveParentDelay = frame.effectiveParentDelay;
    out.effectiveParentSpeed = frame.effectiveParentSpeed;
    out.effectiveSpeed = frame.effectiveSpeed;
    out.flags = 0;
    if (frame.prepareType == PrepareFrameType::GraphEvaluate)
        out.flags |= ScriptingFrameData::kEvaluate;
    // The seek flag is the absence of a normal advance, so it is also raised for a node whose time
    // has not advanced yet.
    if ((m_Flags & kAdvancedNormally) == 0)
        out.flags |= ScriptingFrameData::kSeekOccurred;
    if ((m_Flags & kLooped) != 0)
        out.flags |= ScriptingFrameData::kLooped;
    if ((m_Flags & kHeld) != 0)
        out.flags |= ScriptingFrameData::kHeld;
}

// Common path for the per-visit script calls; the member pointer selects which method runs.
void Playable::CallScriptVisit(const DirectorVisitorInfo& info, ScriptVisitCall call)
{
    const PlayableMethods* methods = ResolveScriptMethods();
    if (methods == nullptr)
        return;
    ScriptingFrameData data;
    BuildScriptingFrameDataWithFrameData(*info.frameData, data);
    // Replaces the whole frame's delta with this node's share, which is shorter when a delay ran
    // out partway through the frame.
    data.deltaTime = info.deltaTime;
    (methods->*call)(GetScriptObject(), Handle(), data);
}

// Unlike CallScriptVisit this keeps the delta from the frame record, and passes the record along
// as well because it carries the output's data.
void Playable::Process(int, const FrameData& frame, void*)
{
    const PlayableMethods* methods = ResolveScriptMethods();
    if (methods == nullptr)
        return;
    ScriptingFrameData data;
    BuildScriptingFrameDataWithFrameData(frame, data);
    methods->InvokeProcessFrame(GetScriptObject(), Handle(), data, frame);
}

void Playable::CallScriptPlayStateChange(const DirectorVisitorInfo& info, PlayState state)
{
    CallScriptVisit(info, state == PlayState::Playing  ? &PlayableMethods::InvokeBehaviourPlay
                          : state == PlayState::Paused ? &PlayableMethods::InvokeBehaviourPause
                                                       : &PlayableMethods::InvokeBehaviourDelay);
}

// Without a script object this falls back to the core playable class, or to null while the core
// classes are unavailable.
ScriptingClassPtr Playable::GetType() const
{
    if (ScriptingObjectPtr object = GetScriptObject(); object != SCRIPTING_NULL)
        return scripting_object_get_class(object);
    const CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    return classes != nullptr ? classes->playable : nullptr;
}

// An explicit play or pause cancels a pending delay; otherwise VisitFrame would go on counting it
// down and set the state itself.
void Playable::Play()
{
    m_PlayState = PlayState::Playing;
    m_Delay = 0.0;
}

void Playable::Pause()
{
    m_PlayState = PlayState::Paused;
    m_Delay = 0.0;
}

// The flag stays set until the next frame visit passes it on in the visitor info, while the graph
// hears at once. A node not yet in a graph only keeps the flag.
void Playable::PortsChanged()
{
    m_Flags |= kConnectionsChanged;
    if (m_Graph != nullptr)
        m_Graph->ConnectionChanged();
}

namespace
{
// Grows in place (never a bucket change); new ports are all zero.
void ResizePorts(dynamic_array<PortConnection>& ports, int count)
{
    if ((int)ports.capacity() < count)
        ports.reserve(count);
    ports.resize(count, kZeroPort);
}
}

void Playable::SetInputCount(int count)
{
    if (count < 0)
        Scripting::RaiseArgumentException("Playable Input Count cannot be a negative number.");
    ResizePorts(m_Ports->inputs, count);
}

void Playable::SetOutputCount(int count)
{
    if (count < 0)
        Scripting::RaiseArgumentException("Playable Output Count cannot be a negative number.");
    ResizePorts(m_Ports->outputs, count);
}

// Negative weights and bad ports are ignored silently. That leaves -1 free for GetInputWeight to
// mean that the port does not exist.
void Playable::SetInputWeight(int port, float weight)
{
    if (weight < 0.0f || port < 0 || port >= GetInputCount())
        return;
    m_Ports->inputs[port].weight = weight;
}

float Playable::GetInputWeight(int port) const
{
    if (port < 0 || port >= GetInputCount())
        return -1.0f;
    return m_Ports->inputs[port].weight;
}

// Only forwards the data down the tree; this implementation stores nothing in the node.
void Playable::SetData(uint64_t key, void* data)
{
    for (const PortConnection& input : m_Ports->inputs)
        if (input.playable != nullptr)
            input.playable->SetData(key, data);
}

// Port -1 appends a new input of weight 1. Connecting to an existing port keeps that port's
// weight, so one made by SetInputCount stays at 0 until SetInputWeight is called.
bool Playable::SetInputConnection(Playable* playable, int inputPort, int otherPort)
{
    if (otherPort == -1)
        otherPort = 0;
    if (inputPort == -1)
    {
        // Switches one port early: with 4 reserved and 3 in use, 3 + 1 >= 4 moves to the list
        // reserving 8. m_Ports may be replaced here, so references into the old list must not be
        // kept across this call.
        if (m_Ports->inputs.size() + 1 >= m_Ports->inputs.capacity())
            m_Ports = DirectorManager::GetConnectionPool().SwitchBucket(m_Ports);
        m_Ports->inputs.push_back(PortConnection{1.0f, playable, otherPort});
    }
    else if (inputPort >= 0 && inputPort < GetInputCount())
    {
        m_Ports->inputs[inputPort].playable = playable;
        m_Ports->inputs[inputPort].port = otherPort;
    }
    else
        return false;
    PortsChanged();
    return true;
}

bool Playable::SetOutputConnection(Playable* playable, int outputPort)
{
    if (outputPort == -1)
        outputPort = 0;
    if (outputPort < 0 || outputPort >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PortConnection& port = m_Ports->outputs[outputPort];
    // An output feeds one consumer at most, so an occupied port is refused rather than
    // overwritten.
    if (port.playable != nullptr)
    {
        ErrorString(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", outputPort).c_str());
        return false;
    }
    port.playable = playable;
    PortsChanged();
    return true;
}

void Playable::ClearInputConnection(int inputPort)
{
    if (inputPort < 0 || inputPort >= GetInputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", inputPort).c_str());
        return;
    }
    m_Ports->inputs[inputPort] = kClearedInput;
    PortsChanged();
}

void Playable::ClearOutputConnection(int outputPort)
{
    if (outputPort < 0 || outputPort >= GetOutputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid output (%d)", outputPort).c_str());
        return;
    }
    m_Ports->outputs[outputPort].weight = 1.0f;
    m_Ports->outputs[outputPort].playable = nullptr;
    PortsChanged();
}

// Links the output side first, as that is the side that refuses an occupied port. A null
// destination counts as success with nothing done; a null source leaves the input empty.
bool Playable::Connect(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort)
{
    if (destination == nullptr)
        return true;
    if (source != nullptr)
    {
        if (!source->SetOutputConnection(destination, sourceOutputPort))
            return false;
        if (sourceOutputPort == -1)
            sourceOutputPort = source->GetOutputCount() - 1;
    }
    if (destination->SetInputConnection(source, destinationInputPort, sourceOutputPort))
        return true;
    // Undo the output side, so that a refused input does not leave a link known to one end only.
    if (source != nullptr)
        source->ClearOutputConnection(sourceOutputPort);
    return false;
}

void Playable::Disconnect(Playable* playable, int inputPort)
{
    if (playable == nullptr)
        return;
    if (inputPort < 0 || inputPort >= playable->GetInputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", inputPort).c_str());
        return;
    }
    // Copied before clearing, because ClearInputConnection overwrites the slot and with it the
    // source and output port needed for the other end.
    PortConnection input = playable->m_Ports->inputs[inputPort];
    playable->ClearInputConnection(inputPort);
    if (input.playable != nullptr && input.port != -1)
        input.playable->ClearOutputConnection(input.port);
}

// Disconnecting empties a slot without removing it, so the indices stay valid during the loop and
// the input count is unchanged.
void Playable::DisconnectInputs(Playable* playable)
{
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (playable->m_Ports->inputs[i].playable != nullptr)
            Disconnect(playable, i);
}

void Playable::DisconnectFromOutputs(Playable* playable)
{
    for (int o = 0; o < playable->GetOutputCount(); ++o)
    {
        Playable* consumer = playable->m_Ports->outputs[o].playable;
        if (consumer == nullptr)
            continue;
        // The output records its consumer but not which input it feeds, so the consumer's inputs
        // are searched for one pointing back here.
        for (int i = 0; i < consumer->GetInputCount(); ++i)
        {
            if (consumer->m_Ports->inputs[i].playable == playable)
            {
                Disconnect(consumer, i);
                break;
            }
        }
    }
}

// Advances a time and applies the wrap mode at the upper end only; a negative result is returned
// unchanged in all modes.
double WrapTime(double time, double delta, DirectorWrapMode mode, double duration)
{
    double t = time + delta;
    switch (mode)
    {
        case DirectorWrapMode::Hold:
            return t > duration ? duration : t;
        case DirectorWrapMode::Loop:
            // With time 1.8, delta 0.5 and duration 2, 2.3 wraps to 0.3; landing exactly on 2
            // gives 0. A duration near zero returns 0, since fmod by zero would yield NaN.
            if (t >= duration)
                return std::fabs(duration) <= 1e-6 ? 0.0 : std::fmod(t, duration);
            return t;
        case DirectorWrapMode::None:
            break;
    }
    return t;
}

void Playable::SetTime(double time)
{
    // Only the first set records the previous time. From time 2, setting 5 and then 7 keeps 2 as
    // the previous time while the flag remains set.
    if ((m_Flags & kTimeSet) == 0)
        m_PreviousTime = m_Time;
    m_Time = time;
    m_Flags |= kTimeSet;
    if ((m_Flags & kPassSetTimeToInputs) != 0)
        for (const PortConnection& input : m_Ports->inputs)
            if (input.playable != nullptr)
                input.playable->SetTime(time);
}

// Start comes before the state change and stop after it, so a script sees its play and pause
// callbacks between the two. An evaluation also starts the node, for graphs evaluated without
// having been started.
void Playable::ProcessPlayStateChanges(const DirectorVisitorInfo& info)
{
    const FrameData& frame = *info.frameData;
    if (frame.prepareType == PrepareFrameType::GraphStart || frame.prepareType == PrepareFrameType::GraphEvaluate)
        CallOnGraphStart();
    if ((int32_t)frame.effectivePlayState != m_LastEffectivePlayState)
    {
        // Stored before the callbacks run, so a nested visit with the same state does not report
        // it again.
        m_LastEffectivePlayState = (int32_t)frame.effectivePlayState;
        OnEffectivePlaystateChanged(frame.effectivePlayState);
        CallScriptPlayStateChange(info, frame.effectivePlayState);
    }
    if (frame.prepareType == PrepareFrameType::GraphStop)
        CallOnGraphStop();
}

// Runs once per start, however often the node is visited; CallOnGraphStop clears the flag and
// allows the next start. The done mark from an earlier run is dropped too.
void Playable::CallOnGraphStart()
{
    if ((m_Flags & kGraphStarted) != 0)
        return;
    m_Flags |= kGraphStarted;
    m_Flags &= ~(kGraphStopped | kDone);
    if (const PlayableMethods* methods = ResolveScriptMethods())
        methods->InvokeOnGraphStart(GetScriptObject(), Handle());
}

void Playable::CallOnGraphStop()
{
    if ((m_Flags & kGraphStarted) == 0 || (m_Flags & kGraphStopped) != 0)
        return;
    m_Flags |= kGraphStopped;
    m_Flags &= ~kGraphStarted;
    if (const PlayableMethods* methods = ResolveScriptMethods())
        methods->InvokeOnGraphStop(GetScriptObject(), Handle());
}

// One node's step of a traversal. It returns false only when the node was already handled in this
// frame.
[[gnu::always_inline]] inline bool Playable::VisitFrame(DirectorVisitorInfo& info)
{
    FrameData& frame = *info.frameData;
    Playable& node = *info.playable;
    // Start, stop and destroy passes deal with play state alone: time does not move, and the frame
    // id is neither checked nor recorded, so a normal update with the same id still runs.
    if (frame.prepareType == PrepareFrameType::GraphStart || frame.prepareType == PrepareFrameType::GraphStop ||
        frame.prepareType == PrepareFrameType::GraphDestroy)
    {
        node.ProcessPlayState(info);
        return true;
    }
    // A node reached twice under one frame id, for example through two outputs, must advance its
    // time only once.
    if (frame.frameID == node.m_LastFrameID)
        return false;
    node.m_LastFrameID = frame.frameID;

    bool delayed = false;
    if (frame.parentPlayState == PlayState::Delayed)
        delayed = true;
    else
    {
        if (frame.parentPlayState == PlayState::Playing && node.m_Delay > 0.0)
        {
            // The delay counts down at the parent's speed. With delay 0.5, delta 0.2 and speed 2,
            // 0.1 remains and the node gets no time.
            double remaining = node.m_Delay - info.deltaTime * frame.effectiveParentSpeed;
            if (remaining <= 0.0)
            {
                node.m_PlayState = PlayState::Playing;
                node.m_Delay = 0.0;
                // The next such frame gives 0.1 - 0.4 = -0.3, so 0.3 / 2 = 0.15 of the delta is
                // left for the node to play. Speed 0 never gets here, because the delay then stays
                // positive.
                info.deltaTime = -remaining / frame.effectiveParentSpeed;
                frame.effectivePlayState = PlayState::Playing;
            }
            else
            {
                node.m_Delay = remaining;
                info.deltaTime = 0.0;
            }
        }
        delayed = node.m_Delay > 0.0;
    }

    if (delayed)
    {
        // A delayed node still handles state changes and prepares data, but its time stands still
        // and PrepareFrame is not called.
        node.ProcessPlayState(info);
        node.PrepareData(info);
        if (node.GetScriptObject() != SCRIPTING_NULL)
            node.CallScriptVisit(info, &PlayableMethods::InvokePrepareData);
    }
    else
    {
        if (frame.effectivePlayState == PlayState::Playing)
        {
            // Time moves before the state callbacks and PrepareFrame, so both see this frame's
            // time. The root's new time goes into the shared record, where nodes visited later can
            // read it.
            node.OnAdvanceTime(info.deltaTime * frame.effectiveSpeed);
            if (info.parent == nullptr)
                frame.rootTime = node.GetTime();
        }
        node.ProcessPlayState(info);
        if (frame.effectivePlayState == PlayState::Playing)
        {
            node.PrepareFrame(info);
            if (ScriptingObjectPtr object = node.GetScriptObject(); object != SCRIPTING_NULL)
            {
                // Animated fields hold this frame's values before the script reads them.
                if (node.m_AnimatedPropertyEvaluator != nullptr)
                    node.m_AnimatedPropertyEvaluator->UpdateSync(float(node.GetTime()), object);
                node.CallScriptVisit(info, &PlayableMethods::InvokePrepareFrame);
            }
        }
    }

    // Done for delayed and paused nodes too, so a connection change is reported on the next frame
    // visit whatever the play state.
    if ((node.m_Flags & kConnectionsChanged) != 0)
    {
        info.connectionsChanged = true;
        node.m_Flags &= ~kConnectionsChanged;
    }
    return true;
}

bool Playable::PrepareFrameVisitor(DirectorVisitorInfo& info)
{
    return VisitFrame(info);
}

// Walks the tree with the same step as PrepareFrameVisitor; changes to the per-node work belong in
// VisitFrame so that both stay alike.
void Playable::TraverseWithFrameVisitor(PreOrderPlayableTraverser& traverser, DirectorVisitorInfo& info)
{
    traverser.Walk(info, [](DirectorVisitorInfo& node) { return VisitFrame(node); });
}
