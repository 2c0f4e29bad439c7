#pragma once
// Blend trees: a state plays a tree of blend nodes whose leaves are clips and
// whose inner nodes turn one or two float parameters (or, for the direct kind,
// one parameter per child) into child weights. Evaluation flattens the tree
// into weighted clip entries and the tree's duration. The constants are
// relocatable read-only blocks; the input, output and workspace are made once
// and reused, so evaluation allocates nothing. A caller gives each thread its
// own output and workspace.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/OffsetPtr.h"

#include <cstdint>

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
namespace memory { class Allocator; }

namespace animation
{
struct AnimationSet;

enum BlendTreeNodeType : uint32_t
{
    kSimple1D = 0,
    kSimpleDirectional2D = 1,
    kFreeformDirectional2D = 2,
    kFreeformCartesian2D = 3,
    kDirect = 4,
};

// The leaf flag byte that mirrors the clip.
constexpr uint32_t kLeafMirrorFlag = 0;
constexpr uint32_t kLeafFlagCount = 4;

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    // Ascending.
    OffsetPtr<float> m_ChildThresholdArray;
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
};

// The pair arrays hold the entry of child c and neighbour n at
// c + n * child count.
struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    // Freeform directional: the pair's difference in (signed angle,
    // magnitude), the magnitude in units of the pair's average magnitude;
    // freeform cartesian: neighbour position - child position.
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    // Directional: one over the pair's average magnitude; cartesian: one over
    // the pair vector's squared length.
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    // Per child the key of the parameter giving its weight; -1 none.
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    uint8_t m_NormalizedBlendValues = 0;
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kSimple1D;
    uint32_t m_BlendEventID = 0;
    // 2D kinds only.
    uint32_t m_BlendEventYID = 0;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // Into the animation set's clips; -1 for an inner node.
    int32_t m_ClipIndex = -1;
    // The leaf adds clip length × factor to the tree's duration and plays at
    // 1 / factor (1 for a factor of 0).
    float m_Duration = 1.0f;
    float m_CycleOffset = 0.0f;
    uint8_t m_LeafFlags[kLeafFlagCount] = {};
};

// Every node comes after its parent; node 0 is the root.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

// The controller's parameters, not owned.
struct BlendTreeInput
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeNodeOutput
{
    float m_BlendValue = 0.0f;
    // -1 ends the list.
    int32_t m_ID = 0;
    float m_Speed = 1.0f;
    uint8_t m_LeafFlags[kLeafFlagCount] = {};
    float m_CycleOffset = 0.0f;
    // The leaf's place among all leaves in node order: the input of the
    // state's mixer that plays it.
    int32_t m_LeafIndex = 0;
};

struct BlendTreeOutput
{
    BlendTreeNodeOutput* m_OutputBlendArray = nullptr;
    uint32_t m_MaxBlendCount = 0;
    // Seconds.
    float m_Duration = 0.0f;
};

struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_BlendArray = nullptr;
    float* m_ChildInputBlendArray = nullptr;
    int32_t* m_ChildNeighborIndexArray = nullptr;
    Vector2f* m_ChildInputVectorArray = nullptr;
};

void EvaluateBlendTree(const BlendTreeConstant& constant, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet& animationSet);

// The child weights of an inner 1D or 2D node for the parameter values;
// the direct kind only clears them.
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weightArray, float blendValueX, float blendValueY);
void GetWeights1d(const Blend1dDataConstant& data, float* weightArray, float blendValue);
float WeightForIndex(const float* thresholdArray, uint32_t count, uint32_t index, float blend);
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weightArray, int32_t* cropArray, Vector2f* workspaceBlendVectors,
                                 float blendValueX, float blendValueY);
// With preCompute (while preparing a constant) every other child is tried as
// neighbour, and per child the neighbour giving the smallest pair weight is
// written to cropArray (-1 when one cut the child to 0).
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weightArray, int32_t* cropArray, Vector2f* workspaceBlendVectors,
                                   float blendValueX, float blendValueY, bool preCompute = false);
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* workspaceBlendVectors, int32_t child, int32_t neighbor,
                                   const Vector2f& blendPosition);
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weightArray, int32_t* cropArray, Vector2f* workspaceBlendVectors,
                                 bool preCompute, float blendValueX, float blendValueY);

// Create functions give null when an allocation fails.
BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxBlendCount, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
// A node count of 0 gives an empty workspace.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
// Frees the node with every array and data record it points to.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator);
void DestroyBlendTreeConstant(BlendTreeConstant* constant, memory::Allocator& allocator);

} // namespace animation
} // namespace jorvel
