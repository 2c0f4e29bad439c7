#pragma once
// Hands the result of one source playable to a target and names the stages in
// which it wants its callbacks run. Created and destroyed with its graph. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Director/Core/DirectorTypes.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Object;
class PlayableOutput;
struct FrameData;

typedef void (*PlayableOutputCallback)(const dynamic_array<PlayableOutput*>& outputs);

// What an output asks for: a callback in a stage.
struct StageDescription
{
    PlayableOutputCallback callback;
    DirectorStage stage;
};

class PlayableOutput : public ListElement
{
public:
    PlayableOutput(uint32_t nameHash, PlayableGraph* graph);
    virtual ~PlayableOutput() {}
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    virtual void DeallocateResources() {}
    // The engine's PlayableOutput script class (null before the script classes are loaded).
    virtual ScriptingClassPtr GetType() const;
    virtual bool DerivesFrom(ScriptingClassPtr klass) const { return klass == GetType(); }
    virtual DirectorPlayerType GetPlayerType() const = 0;
    virtual void GetStages(dynamic_array<StageDescription>& stages) const = 0;
    // Null clears the source; a playable of another player type is refused (false).
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnPlayerDestroyed(Object*) {}
    virtual void SetSourceInputPort(int port) { m_SourceInputPort = port; }
    virtual void OnConnectionHashChange() = 0;
    virtual void CacheFrameData(const FrameData&) {}

    HPlayableOutput Handle();
    // Null when the source is gone or scheduled for destruction.
    Playable* GetSourcePlayable() const;
    Playable* GetSourcePlayableUnsafe() const;
    float GetOutputWeight() const { return m_Weight; }
    uint32_t GetNameHash() const { return m_NameHash; }
    int GetSourceInputPort() const { return m_SourceInputPort; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    bool GetConnectionChanged() const { return m_ConnectionChanged; }
    void SetConnectionChanged(bool changed) { m_ConnectionChanged = changed; }
    // A script object held strongly for the output's users until Destroy; null holds nothing.
    void SetUserData(ScriptingObjectPtr object);
    ScriptingObjectPtr GetUserData() const { return m_UserData.GetCachedObject(); }

    virtual void Destroy();
    // Walks the source's tree for one frame.
    void PrepareTraverse(const FrameData& frame);

private:
    HPlayableOutputNode* m_Node;
    PlayableGraph* m_Graph;
    HPlayable m_Source;
    float m_Weight;
    uint32_t m_NameHash;
    int32_t m_SourceInputPort;
    ScriptingGCHandle m_UserData;
    bool m_ConnectionChanged;
};
