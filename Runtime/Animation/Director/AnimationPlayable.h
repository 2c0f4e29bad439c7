#pragma once
// Base of the playables whose evaluation yields an animation pose. Adds to a
// playable the two evaluation passes (root motion, then animation) that the
// animator drives, binding allocation against that animator, animation-event
// collection and the walk through non-animation playables to the animation
// playables behind them. The base passes every operation on to the
// compatible descendant of each input. Main thread, except the passes, which
// run on the animator's job threads and write only the playable's own memory
// and the node state they are given.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Misc/AssetReferenceStorage.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

class AnimationClip;
class AnimationClipPlayable;
class AnimatorControllerPlayable;
class Object;
class UserList;
struct AnimationScriptingClasses;
struct AnimationClipEventInfo;
struct AnimationPlayableEvaluationConstant;
struct AnimationPlayableEvaluationInput;
struct AnimationPlayableEvaluationOutput;

namespace jorvel
{
namespace animation
{
struct AnimationNodeState;
}
} // namespace jorvel

// The clip playables' events of a frame, gathered for the animator. The
// record is the clip playable's; the alignment is spelled out so that the
// list can be named before the record is complete.
typedef dynamic_array<AnimationClipEventInfo, alignof(void*)> AnimationClipEventInfoArray;

// The player type of every animation playable and output.
constexpr DirectorPlayerType kAnimationPlayerType = 0;

// One of the animation module's managed classes, which the playables and the
// output report as their type; null while the module's classes are not found.
ScriptingClassPtr GetAnimationManagedClass(ScriptingClassPtr AnimationScriptingClasses::*klass);

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    bool DerivesFrom(ScriptingClassPtr klass) const override { return Playable::DerivesFrom(klass); }
    // Releases the bindings first.
    void DeallocateResources() override;
    // A new input asks for a binding rebuild.
    bool SetInputConnection(Playable* playable, int inputPort, int otherPort) override;

    virtual void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant);
    virtual void ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                   AnimationPlayableEvaluationOutput& output);
    virtual void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                  AnimationPlayableEvaluationOutput& output);
    virtual void GetAnimationClips(dynamic_array<AnimationClip*>& clips);
    // Run before the root-motion pass while needsPreProcess is set; the node state may be null.
    virtual void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, jorvel::animation::AnimationNodeState* state);
    virtual void PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events);
    virtual void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables);
    virtual void CollectAnimationClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    // The animator becomes a user of the assets the branch plays.
    virtual void AddObjectUser(UserList& user);
    // Overrides work only while bindingsAllocated is clear (allocation) or set (release).
    virtual void AllocateBindings(const AnimationPlayableEvaluationConstant& constant);
    virtual void DeallocateBindings();
    virtual bool ComputeNeedsBindingRebuilded();
    virtual bool GetApplyMotionX() const;
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetInternalWeight(float) {}

    // Graph edits the controller playable makes while it runs: they leave
    // connectionChanged clear on the playables involved, so they trigger no
    // binding rebuild.
    static bool ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int sourcePort, int destinationPort);
    static void DisconnectNoTopologyChange(AnimationPlayable* playable, int port);

    // The animation playable fed through input index, across any
    // non-animation playables (each followed at the port the connection came
    // from); null at an empty input or an index beyond the input count.
    AnimationPlayable* GetNextCompatibleDescendant(int index) const;
    // Marks this playable, and the root of its animation branch when that is
    // another playable, for a binding rebuild.
    void RequestAllocateBindings();

    bool GetConnectionChanged() const { return m_ConnectionChanged; }
    void SetConnectionChanged(bool changed) { m_ConnectionChanged = changed; }
    bool GetNeedsPreProcess() const { return m_NeedsPreProcess; }
    void SetNeedsPreProcess(bool needs) { m_NeedsPreProcess = needs; }
    bool GetBindingsRequested() const { return m_BindingsRequested; }
    bool GetSubtreeBindingsDirty() const { return m_SubtreeBindingsDirty; }
    void SetSubtreeBindingsDirty(bool dirty) { m_SubtreeBindingsDirty = dirty; }
    bool GetBindingsAllocated() const { return m_BindingsAllocated; }
    // The playable's kind (1 clip, 3 controller), or 7 for the playables a
    // controller playable made for itself; 0 for the others.
    int32_t GetTag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }

protected:
    // For overrides of the binding operations.
    void SetBindingsAllocated(bool allocated)
    {
        m_BindingsAllocated = allocated;
        m_BindingsRequested = false;
    }
    JorvelAllocator& GetAllocator() { return m_Allocator; }
    AssetReference& GetAssetReference() { return m_Asset; }

private:
    // f(child, input index) for the compatible descendant of every input, in input order.
    template<class F>
    void ForEachCompatibleDescendant(F f) const
    {
        for (int i = 0; i < GetInputCount(); ++i)
            if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
                f(*child, i);
    }

    JorvelAllocator m_Allocator;
    // An input connection changed since the last binding build.
    bool m_ConnectionChanged;
    // The next root-motion pass runs the pre-process walk first.
    bool m_NeedsPreProcess;
    bool m_BindingsRequested;
    // On the root of a branch: some playable below asked for a rebuild.
    bool m_SubtreeBindingsDirty;
    bool m_BindingsAllocated;
    int32_t m_Tag = 0;
    AssetReference m_Asset;
};
