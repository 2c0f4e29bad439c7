#pragma once
// Stacks its inputs as layers: each overrides or adds to the result of the
// layers below it, limited by a human body mask and a skeleton mask. Layer 0
// always keeps its root motion. Parameters are kept one per input; the
// setters ignore indexes beyond the input count.

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/jorvel/bitset.h"

namespace jorvel
{
struct ValueArrayMask;
namespace skeleton
{
struct SkeletonMask;
}
} // namespace jorvel

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    struct LayerParameters
    {
        // An owned copy; null masks nothing.
        jorvel::skeleton::SkeletonMask* m_SkeletonMask = nullptr;
        jorvel::bitset<83u> m_BodyMask;
        float m_Weight = 0.0f;
        bool m_Additive = false;
    };

    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;

    ScriptingClassPtr GetType() const override;
    bool DerivesFrom(ScriptingClassPtr klass) const override;

    void SetInputCount(int count) override;
    bool SetInputConnection(Playable* playable, int inputPort, int otherPort) override;
    // A negative weight leaves the input weight but still sets the layer weight.
    void SetInputWeight(int index, float weight) override;

    void SetLayerWeight(int index, float weight);
    void SetLayerAdditive(int index, bool additive);
    float GetLayerWeight(int index);
    // Null beyond the input count.
    LayerParameters* GetLayerParameters(int index);
    const LayerParameters* GetLayerParameters(int index) const;
    // Null skeleton mask: none.
    void SetLayerMaskCopy(int index, const jorvel::bitset<83u>& humanMask, const jorvel::skeleton::SkeletonMask* skeletonMask);
    int GetLayerCount() const { return static_cast<int>(m_LayerParameters.size()); }

    void AllocateBindings(const AnimationPlayableEvaluationConstant& constant) override;
    void DeallocateBindings() override;
    void DeallocateResources() override;
    void ClearBindings();
    void PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events) override;

    void ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                           AnimationPlayableEvaluationOutput& output) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;

    // After AllocateBindings: the values layer index may write and whether its root motion counts.
    const jorvel::ValueArrayMask* GetLayerValueMask(int index) const;
    bool GetLayerRootMotion(int index) const;
    // What layer index evaluates into; null before AllocateBindings.
    jorvel::animation::AnimationNodeState* GetLayerNodeState(int index) const
    {
        return index >= 0 && size_t(index) < m_LayerNodeStates.size() ? m_LayerNodeStates[index] : nullptr;
    }

private:
    void UpdateLayerParameters();
    // Bindings allocated for the current inputs and values to evaluate.
    bool LayersReady(const AnimationPlayableEvaluationConstant& constant) const;
    // Runs every contributing layer into its node state, then mixes it in.
    template<class Pass, class Mix>
    void ProcessLayers(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                       AnimationPlayableEvaluationOutput& output, Pass pass, Mix mix);

    dynamic_array<jorvel::animation::AnimationNodeState*> m_LayerNodeStates;
    dynamic_array<jorvel::ValueArrayMask*> m_LayerMasks;
    dynamic_array<bool> m_LayerRootMotion;
    dynamic_array<LayerParameters, 8ul> m_LayerParameters;
};
