/*
 * Links a graph output to the playable that feeds it and drives the per-frame preparation of that
 * playable's tree. SetSourcePlayable stores a handle rather than a pointer, and each later read
 * resolves it again, so a source that has gone turns up as null. PrepareTraverse runs a pre-order
 * walk from that source and notes whether a connection changed; the flag stays set until
 * SetConnectionChanged clears it.
 */
#include "Runtime/Director/Core/PlayableOutput.h"

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/FrameData.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableTraverser.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

PlayableOutput::PlayableOutput(uint32_t nameHash, PlayableGraph* graph)
    : m_Node(nullptr)
    , m_Graph(graph)
    , m_Source(HPlayable::Null())
    , m_Weight(1.0f)
    , m_NameHash(nameHash)
    , m_SourceInputPort(-1)
    , m_ConnectionChanged(false)
{
}

HPlayableOutput PlayableOutput::Handle()
{
    // The node is acquired on first use and then reused until Destroy frees it and nulls m_Node.
    if (m_Node == nullptr)
    {
        m_Node = DirectorManager::AcquireOutputNode();
        m_Node->object = this;
    }
    return HPlayableOutput{m_Node, m_Node->version};
}

ScriptingClassPtr PlayableOutput::GetType() const
{
    const CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    return classes != nullptr ? classes->playableOutput : nullptr;
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_Source = HPlayable::Null();
        return true;
    }
    if (playable->GetPlayerType() != kDirectorPlayerTypeAny && playable->GetPlayerType() != GetPlayerType())
        return false;
    m_Source = playable->Handle();
    m_ConnectionChanged = true;
    return true;
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* source = m_Source.Get();
    if (source == nullptr || source->HasFlag(Playable::kScheduledForDestruction))
        return nullptr;
    return source;
}

Playable* PlayableOutput::GetSourcePlayableUnsafe() const
{
    return m_Source.Get();
}

void PlayableOutput::SetUserData(ScriptingObjectPtr object)
{
    m_UserData.ReleaseAndClear();
    if (object != nullptr)
        m_UserData.AcquireStrong(object);
}

void PlayableOutput::Destroy()
{
    DeallocateResources();
    if (m_Node != nullptr)
    {
        DirectorManager::FreeOutputNode(m_Node);
        m_Node = nullptr;
    }
    m_UserData.ReleaseAndClear();
}

void PlayableOutput::PrepareTraverse(const FrameData& frame)
{
    Playable* source = GetSourcePlayable();
    // Done before the null test, so that an output without a source still receives the frame.
    CacheFrameData(frame);
    if (source == nullptr)
        return;
    // The walk overwrites weights, speeds and play state in the frame data it is given, so it
    // works on a copy.
    FrameData copy = frame;
    PreOrderPlayableTraverser traverser(&Playable::PrepareFrameVisitor);
    DirectorVisitorInfo info{&copy, source, nullptr, 0, 0, frame.deltaTime, 1.0f, false};
    traverser.Traverse(info);
    if (!traverser.AllMultithreadable() && frame.threadContext == DirectorThreadContext::JobThread)
        m_Graph->DisableMultithread();
    if (info.connectionsChanged)
        m_ConnectionChanged = true;
}
