/*
 * Turns parameter values into a weighted list of clips. EvaluateBlendTree walks the node array
 * once from the root at index 0, passes a node's weight on to its children through the workspace
 * and writes output entries for leaves that carry weight. A child's share comes from the weight
 * function for the blend type: linear between thresholds, directional or gradient bands in two
 * dimensions, or one parameter per child. The workspace arrays are scratch that is overwritten
 * node by node, so a workspace serves one evaluation at a time. The create and destroy functions
 * pair up on one allocator.
 */
#include "Runtime/jorvel/animation/BlendTree.h"

#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/memory/Allocator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jorvel
{
namespace animation
{
namespace
{
bool IsZero(const Vector2f& v) { return v.x == 0.0f && v.y == 0.0f; }
float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
float Length(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
// Positive when b lies counter-clockwise of a.
float Cross(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }

// A parameter's value as a float, whatever its kind; false when the key is
// not a parameter or its slot lies outside the float array.
bool ReadParameter(const BlendTreeInput& input, uint32_t key, float& value)
{
    // The key leads to an entry of the constant, and that entry's m_Index to the slot in the float
    // array. On failure value keeps what the caller put there, so callers start it at 0.
    const int32_t index = FindValueIndex(input.m_ValuesConstant, key);
    if (index < 0 || input.m_Values == nullptr)
        return false;
    const uint32_t slot = input.m_ValuesConstant->m_ValueArray[index].m_Index;
    if (slot >= input.m_Values->m_FloatCount)
        return false;
    value = input.m_Values->m_FloatValues[slot];
    return true;
}

float ClipLength(const AnimationSet& set, int32_t clipIndex)
{
    // An index outside the set or a set without clip constants gives length 0, which adds nothing
    // to the duration of the tree.
    if (clipIndex < 0 || uint32_t(clipIndex) >= set.m_ClipCount || set.m_ClipConstant == nullptr)
        return 0.0f;
    const ClipMuscleConstant* constant = GetClipMuscleConstant(set.m_ClipConstant[clipIndex].m_Clip);
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

void DirectWeights(const BlendTreeNodeConstant& node, const BlendTreeInput& input, float* weights, uint32_t childCount)
{
    std::fill(weights, weights + childCount, 0.0f);
    const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
    if (data == nullptr)
        return;
    // The data may list fewer children than the node has; the others keep the 0 from the fill.
    const uint32_t count = std::min(childCount, data->m_ChildCount);
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = data->m_ChildBlendEventIDArray[i];
        float value = 0.0f;
        // The key -1 stands for no parameter; like a parameter that is not found, it leaves value
        // at 0.
        if (key != uint32_t(-1))
            ReadParameter(input, key, value);
        weights[i] = std::max(value, 0.0f);
        total += value;
    }
    if (data->m_NormalizedBlendValues && total > 1.0f)
        for (uint32_t i = 0; i < count; ++i)
            weights[i] /= total;
}

// Divides by the sum; a sum of 0 leaves every weight 0.
void Normalize(float* weights, uint32_t count)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    if (sum > 0.0f)
        for (uint32_t i = 0; i < count; ++i)
            weights[i] /= sum;
}

// The neighbours of child i: its list, or every child with preCompute.
template<class Visit>
void ForEachNeighbor(const Blend2dDataConstant& data, uint32_t child, bool preCompute, Visit visit)
{
    const uint32_t count = data.m_ChildPositionCount;
    // Precomputing tries all the other children and does not consult the neighbour lists.
    if (preCompute)
    {
        for (uint32_t n = 0; n < count; ++n)
            if (n != child && !visit(n))
                return;
        return;
    }
    // A child without a list meets no neighbour, so its starting weight stands.
    if (child >= data.m_ChildNeighborListCount)
        return;
    const MotionNeighborList& list = data.m_ChildNeighborListArray[child];
    for (uint32_t k = 0; k < list.m_Count; ++k)
    {
        const uint32_t n = list.m_NeighborArray[k];
        // n goes on to index the child and pair arrays, so an entry outside the children is passed
        // over. A visit that returns false ends the walk.
        if (n != child && n < count && !visit(n))
            return;
    }
}

// Lowers weight to each pair weight; a pair weight below 0 (or at 0 with
// cutAtZero) ends the child at 0. With preCompute the neighbour of the
// smallest pair weight is recorded (-1 when the child was cut).
template<class PairWeight>
float GradientBandWeight(const Blend2dDataConstant& data, uint32_t child, float weight, bool cutAtZero, bool preCompute, int32_t* cropArray,
                         PairWeight pairWeight)
{
    float smallest = 0.0f;
    int32_t smallestNeighbor = -1;
    bool first = true;
    // The child's weight is the lowest that its neighbours allow. Starting at 1, pair weights of
    // 0.8, 0.3 and 0.6 give 0.3 and make the second neighbour the recorded one; a -0.1 among them
    // gives 0 and records -1.
    ForEachNeighbor(data, child, preCompute, [&](uint32_t n) {
        const float w = pairWeight(n);
        if (w < 0.0f || (cutAtZero && w == 0.0f))
        {
            weight = 0.0f;
            smallestNeighbor = -1;
            // Nothing later could raise the weight again, so the remaining neighbours are skipped.
            return false;
        }
        weight = std::min(weight, w);
        // smallest starts at 0, and without the first flag no accepted pair weight could fall
        // below it, so no neighbour would be recorded.
        if (first || w < smallest)
        {
            smallest = w;
            smallestNeighbor = int32_t(n);
            first = false;
        }
        return true;
    });
    if (preCompute && cropArray != nullptr)
        cropArray[child] = smallestNeighbor;
    return weight;
}
} // namespace

// A tent that peaks at the child's own threshold and reaches 0 at the thresholds next to it; the
// first and last child keep weight 1 beyond the ends. With thresholds 0, 1 and 3 and a blend of 2,
// child 0 gets 0, child 1 gets (2 - 3) / (1 - 3) = 0.5 and child 2 gets (2 - 1) / (3 - 1) = 0.5.
// The thresholds have to be in ascending order.
float WeightForIndex(const float* thresholdArray, uint32_t count, uint32_t index, float blend)
{
    const float t = thresholdArray[index];
    if (blend >= t)
    {
        if (index + 1 == count)
            return 1.0f;
        const float next = thresholdArray[index + 1];
        if (blend > next)
            return 0.0f;
        if (next == t)
            return 1.0f;
        return (blend - next) / (t - next);
    }
    if (index == 0)
        return 1.0f;
    const float previous = thresholdArray[index - 1];
    if (blend < previous)
        return 0.0f;
    if (previous == t)
        return 1.0f;
    return (blend - previous) / (t - previous);
}

void GetWeights1d(const Blend1dDataConstant& data, float* weightArray, float blendValue)
{
    const uint32_t count = data.m_ChildCount;
    if (count == 0)
        return;
    const float* thresholds = data.m_ChildThresholdArray.Get();
    // std::clamp is undefined when its upper bound lies below the lower one; the max rules that
    // out even if the last threshold is smaller than the first.
    blendValue = std::clamp(blendValue, thresholds[0], std::max(thresholds[0], thresholds[count - 1]));
    for (uint32_t i = 0; i < count; ++i)
        weightArray[i] = WeightForIndex(thresholds, count, i, blendValue);
}

// Blends the centre child with the two children whose directions lie nearest on either side of the
// input, using the input's barycentric weights in the triangle of the three. The crop and vector
// arrays are not used, so callers may pass null for them.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weightArray, int32_t*, Vector2f*, float blendValueX,
                                 float blendValueY)
{
    const uint32_t count = data.m_ChildPositionCount;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    std::fill(weightArray, weightArray + count, 0.0f);
    if (count <= 1)
    {
        if (count == 1)
            weightArray[0] = 1.0f;
        return;
    }
    const Vector2f input(blendValueX, blendValueY);
    // An input of zero has no direction to compare. The first child at the centre takes
    // everything; without one the children share evenly, four of them getting 0.25 each.
    if (IsZero(input))
    {
        for (uint32_t i = 0; i < count; ++i)
            if (IsZero(positions[i]))
            {
                weightArray[i] = 1.0f;
                return;
            }
        std::fill(weightArray, weightArray + count, 1.0f / float(count));
        return;
    }

    int32_t centre = -1;
    int32_t positive = -1;
    int32_t negative = -1;
    float bestPositive = -100000.0f;
    float bestNegative = -100000.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (IsZero(positions[i]))
        {
            // Two centres leave nothing to blend between.
            if (centre != -1)
                return;
            centre = int32_t(i);
            continue;
        }
        // Scoring with a unit direction ranks children by their angle to the input alone, so a
        // distant child gains nothing from its distance.
        const Vector2f direction = positions[i] * (1.0f / Length(positions[i]));
        const float score = Dot(direction, input);
        // The sign tells on which side of the child the input lies. A child exactly in line with
        // the input counts as positive.
        if (Cross(direction, input) >= 0.0f)
        {
            if (score > bestPositive)
            {
                bestPositive = score;
                positive = int32_t(i);
            }
        }
        else if (score > bestNegative)
        {
            bestNegative = score;
            negative = int32_t(i);
        }
    }

    float rest = 1.0f;
    const float det = positive != -1 && negative != -1 ? Cross(positions[positive], positions[negative]) : 0.0f;
    // Opposite winners (det 0) span no area: blending them would divide by
    // zero, so they count as no pair and the rest goes to the centre.
    if (det != 0.0f)
    {
        const Vector2f a = positions[positive];
        const Vector2f b = positions[negative];
        // Solves input = wa * a + wb * b. With a = (1, 0), b = (0, 1) and an input of (0.25, 0.5),
        // det is 1, wa is 0.25 and wb is 0.5, which leaves 0.25 for the centre.
        float wa = Cross(input, b) / det;
        float wb = Cross(a, input) / det;
        rest = 1.0f - wa - wb;
        if (rest < 0.0f)
        {
            // The input lies beyond the line through the two children. In the example above an
            // input of (1, 1) gives 1 and 1 with a rest of -1; dividing by their sum brings them
            // to 0.5 each.
            rest = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (rest > 1.0f)
        {
            // The pair's weights add up to less than 0, so the input points away from the pair and
            // the centre takes everything.
            rest = 1.0f;
            wa = 0.0f;
            wb = 0.0f;
        }
        weightArray[positive] = wa;
        weightArray[negative] = wb;
    }
    // Without a centre child the rest is spread over all children. The winners are among them, so
    // it is added to the weights they already have.
    if (centre != -1)
        weightArray[centre] = rest;
    else
        for (uint32_t i = 0; i < count; ++i)
            weightArray[i] += rest / float(count);
}

// Weight of child against a single neighbour: 1 where the input sits on the child, falling as the
// input moves along the pair vector towards the neighbour. Offsets are an angle in x and a
// magnitude in y. The pair arrays hold count by count entries, with the child as the fast index,
// so swapping child and neighbor reads a different entry.
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* workspaceBlendVectors, int32_t child, int32_t neighbor,
                                   const Vector2f& blendPosition)
{
    const uint32_t count = data.m_ChildPositionCount;
    const uint32_t pair = uint32_t(child) + uint32_t(neighbor) * count;
    const Vector2f& pairVector = data.m_ChildPairVectorArray[pair];
    const float factor = data.m_ChildPairAvgMagInvArray[pair];
    float pairAngle = pairVector.x;
    float angle = workspaceBlendVectors[child].x;
    const float magnitude = workspaceBlendVectors[child].y;
    // A child at the centre has no direction to measure an angle from, so the neighbour's angle to
    // the input stands in for both angles. The two cases after it also make the angles equal: for
    // a neighbour at the centre, and for a pair without an angle or an input of zero.
    if (IsZero(data.m_ChildPositionArray[child]))
    {
        pairAngle = workspaceBlendVectors[neighbor].x;
        angle = pairAngle;
    }
    else if (IsZero(data.m_ChildPositionArray[neighbor]))
        pairAngle = angle;
    else if (pairAngle == 0.0f || IsZero(blendPosition))
        angle = pairAngle;
    const float denominator = pairAngle * pairAngle + pairVector.y * pairVector.y;
    // Two children at the same place bound nothing between them.
    if (denominator == 0.0f)
        return 1.0f;
    // One minus the share of the pair vector that the input has covered. With both angles 0,
    // pairVector.y 2, factor 2 and magnitude 0.25 the share is 2 * 0.25 * 2 / 4 = 0.25, so the
    // weight is 0.75.
    return 1.0f - (pairAngle * angle + pairVector.y * magnitude * factor) / denominator;
}

void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weightArray, int32_t* cropArray, Vector2f* workspaceBlendVectors,
                                   float blendValueX, float blendValueY, bool preCompute)
{
    const uint32_t count = data.m_ChildPositionCount;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    const Vector2f input(blendValueX, blendValueY);
    const float inputLength = Length(input);
    // All vectors have to be ready before the weights are computed, because a child at the centre
    // reads the vector of its neighbour.
    for (uint32_t i = 0; i < count; ++i)
    {
        float angle = 0.0f;
        if (!IsZero(positions[i]) && !IsZero(input))
        {
            // Rounding can push the quotient slightly past 1, for which acos returns NaN.
            const float cosine = std::clamp(Dot(positions[i], input) / (Length(positions[i]) * inputLength), -1.0f, 1.0f);
            angle = std::acos(cosine);
            // acos yields only 0 to pi; the cross product adds the side, making the angle negative
            // when the input lies clockwise of the child.
            if (Cross(positions[i], input) < 0.0f)
                angle = -angle;
        }
        // The second part is negative while the input is shorter than the child's position.
        workspaceBlendVectors[i] = Vector2f(angle, inputLength - data.m_ChildMagnitudeArray[i]);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // A child fades as the input turns away from it: 90 degrees starts it at 0.5 and the
        // opposite direction at 0. A child at the centre has angle 0 and starts at 1.
        const float start = 1.0f - std::fabs(workspaceBlendVectors[i].x) / std::numbers::pi_v<float>;
        weightArray[i] = GradientBandWeight(data, i, start, true, preCompute, cropArray, [&](uint32_t n) {
            return GetWeightFreeformDirectional(data, workspaceBlendVectors, int32_t(i), int32_t(n), input);
        });
    }
    // When every child has been cut there is nothing to scale, so they share evenly and the
    // weights still add up to 1. The cartesian variant leaves them all at 0 instead.
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += weightArray[i];
    if (sum > 0.0f)
        for (uint32_t i = 0; i < count; ++i)
            weightArray[i] /= sum;
    else
        std::fill(weightArray, weightArray + count, 1.0f / float(count));
}

// preCompute comes before the blend values here but after them in GetWeightsFreeformDirectional.
// bool and float convert into each other silently, so arguments in the wrong order still compile.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weightArray, int32_t* cropArray, Vector2f* workspaceBlendVectors,
                                 bool preCompute, float blendValueX, float blendValueY)
{
    const uint32_t count = data.m_ChildPositionCount;
    const Vector2f input(blendValueX, blendValueY);
    for (uint32_t i = 0; i < count; ++i)
        workspaceBlendVectors[i] = input - data.m_ChildPositionArray[i];
    for (uint32_t i = 0; i < count; ++i)
    {
        // For a child at (0, 0), a pair vector of (2, 0) with factor 0.25 and an input of (0.5,
        // 0), the pair weight is 1 - 1 * 0.25 = 0.75. An input on the far side of the child gives
        // more than 1, which the starting weight of 1 caps.
        weightArray[i] = GradientBandWeight(data, i, 1.0f, false, preCompute, cropArray, [&](uint32_t n) {
            const uint32_t pair = i + n * count;
            return 1.0f - Dot(workspaceBlendVectors[i], data.m_ChildPairVectorArray[pair]) * data.m_ChildPairAvgMagInvArray[pair];
        });
    }
    Normalize(weightArray, count);
}

// Writes as many weights as the blend data list children, so weightArray needs room for that count
// even if it differs from m_ChildCount. Missing data leave the array untouched, which is why
// ChildWeights clears it first.
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weightArray, float blendValueX, float blendValueY)
{
    const Blend2dDataConstant* data2d = node.m_Blend2dData.Get();
    switch (node.m_BlendType)
    {
        case kSimple1D:
            if (const Blend1dDataConstant* data1d = node.m_Blend1dData.Get())
                GetWeights1d(*data1d, weightArray, blendValueX);
            break;
        case kSimpleDirectional2D:
            if (data2d != nullptr)
                GetWeightsSimpleDirectional(*data2d, weightArray, nullptr, nullptr, blendValueX, blendValueY);
            break;
        case kFreeformDirectional2D:
            // With preCompute false the neighbour lists are used and the index array is not
            // written.
            if (data2d != nullptr)
                GetWeightsFreeformDirectional(*data2d, weightArray, workspace.m_ChildNeighborIndexArray, workspace.m_ChildInputVectorArray,
                                              blendValueX, blendValueY, false);
            break;
        case kFreeformCartesian2D:
            if (data2d != nullptr)
                GetWeightsFreeformCartesian(*data2d, weightArray, workspace.m_ChildNeighborIndexArray, workspace.m_ChildInputVectorArray, false,
                                            blendValueX, blendValueY);
            break;
        case kDirect:
            // Direct weights need a parameter for each child, which two blend values cannot carry;
            // ChildWeights goes to DirectWeights for them.
            std::fill(weightArray, weightArray + node.m_ChildCount, 0.0f);
            break;
    }
}

namespace
{
// The number of weights GetWeights writes for the node.
uint32_t WeightCount(const BlendTreeNodeConstant& node)
{
    // The blend data carry their own child count, and that count, not the node's, governs how far
    // the weight functions write. Missing data count as 0 because nothing is written for them.
    switch (node.m_BlendType)
    {
        case kSimple1D:
            return node.m_Blend1dData.IsNull() ? 0 : node.m_Blend1dData->m_ChildCount;
        case kSimpleDirectional2D:
        case kFreeformDirectional2D:
        case kFreeformCartesian2D:
            return node.m_Blend2dData.IsNull() ? 0 : node.m_Blend2dData->m_ChildPositionCount;
        default:
            return node.m_ChildCount;
    }
}

// A node's child weights; a missing parameter, or data that do not fit the
// workspace, gives every child weight 0.
void ChildWeights(const BlendTreeNodeConstant& node, const BlendTreeInput& input, BlendTreeWorkspace& workspace)
{
    float* weights = workspace.m_ChildInputBlendArray;
    // The array still holds the shares of the node evaluated before; every early way out below
    // relies on this clear.
    std::fill(weights, weights + workspace.m_NodeCount, 0.0f);
    if (node.m_ChildCount > workspace.m_NodeCount || WeightCount(node) > workspace.m_NodeCount)
        return;
    float x = 0.0f;
    float y = 0.0f;
    switch (node.m_BlendType)
    {
        case kSimple1D:
            if (ReadParameter(input, node.m_BlendEventID, x))
                GetWeights(node, workspace, weights, x, 0.0f);
            break;
        case kSimpleDirectional2D:
        case kFreeformDirectional2D:
        case kFreeformCartesian2D:
            // Both parameters are needed. If either is missing the children stay at 0, and so does
            // everything below them.
            if (ReadParameter(input, node.m_BlendEventID, x) && ReadParameter(input, node.m_BlendEventYID, y))
                GetWeights(node, workspace, weights, x, y);
            break;
        case kDirect:
            DirectWeights(node, input, weights, node.m_ChildCount);
            break;
    }
}
} // namespace

void EvaluateBlendTree(const BlendTreeConstant& constant, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet& animationSet)
{
    // Entries are filled from the front, so the first -1 left after the walk marks the end of the
    // list.
    for (uint32_t i = 0; i < output.m_MaxBlendCount; ++i)
        output.m_OutputBlendArray[i].m_ID = -1;
    output.m_Duration = 0.0f;
    const uint32_t nodeCount = std::min(constant.m_NodeCount, workspace.m_NodeCount);
    if (nodeCount > 0)
    {
        // Nodes that no parent reaches keep 0; the root starts with the whole weight.
        std::fill(workspace.m_BlendArray, workspace.m_BlendArray + nodeCount, 0.0f);
        workspace.m_BlendArray[0] = 1.0f;
    }
    uint32_t cursor = 0;
    int32_t leafIndex = 0;
    float sum = 0.0f;
    // One forward pass is enough because children lie behind their parent, so a node's weight is
    // final when its turn comes.
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = constant.m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        const float weight = workspace.m_BlendArray[i];
        if (node->m_ClipIndex != -1)
        {
            // A leaf that finds the list full is dropped and also left out of sum, so the average
            // below covers just the entries written.
            if (weight > 0.0f && cursor < output.m_MaxBlendCount)
            {
                BlendTreeNodeOutput& entry = output.m_OutputBlendArray[cursor++];
                entry.m_BlendValue = weight;
                entry.m_ID = node->m_ClipIndex;
                // m_Duration stretches the clip, so the speed is its inverse: a value of 2 gives a
                // speed of 0.5, and a clip of 1.5 seconds counts as 3 seconds in the duration
                // below.
                entry.m_Speed = node->m_Duration != 0.0f ? 1.0f / node->m_Duration : 1.0f;
                std::copy(node->m_LeafFlags, node->m_LeafFlags + kLeafFlagCount, entry.m_LeafFlags);
                entry.m_CycleOffset = node->m_CycleOffset;
                entry.m_LeafIndex = leafIndex;
                // Adds up to a weighted average: leaves of 2 and 1 seconds at weights 0.25 and
                // 0.75 give 0.5 + 0.75 = 1.25. The absolute value lets a negative m_Duration count
                // by its size.
                output.m_Duration += std::fabs(ClipLength(animationSet, node->m_ClipIndex) * node->m_Duration) * weight;
                sum += weight;
            }
            // Leaves without weight are counted too, so a leaf keeps its index from one evaluation
            // to the next, while its place in the output shifts with the weights.
            ++leafIndex;
            continue;
        }
        if (node->m_ChildCount == 0)
            continue;
        // Fills the scratch array shared by all nodes; the loop below has to use it up before the
        // next node overwrites it.
        ChildWeights(*node, input, workspace);
        for (uint32_t c = 0; c < node->m_ChildCount; ++c)
        {
            // Children come after their parent; any other index is ignored.
            const uint32_t child = node->m_ChildIndices[c];
            // Shares multiply down the tree: a child with 0.4 of a node weighing 0.5 gets 0.2. The
            // value is assigned, not added, so a node is meant to have a single parent.
            if (child > i && child < nodeCount)
                workspace.m_BlendArray[child] = workspace.m_ChildInputBlendArray[c] * weight;
        }
    }
    // Without a weighted leaf the duration is 1, not 0. A sum below 1 is divided out: a single
    // leaf of 2 seconds at weight 0.5 adds up to 1 and is brought back to 2.
    if (sum == 0.0f)
        output.m_Duration = 1.0f;
    else if (sum < 1.0f)
        output.m_Duration /= sum;
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator) { return allocator.Construct<BlendTreeInput>(); }

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxBlendCount, memory::Allocator& allocator)
{
    BlendTreeOutput* output = allocator.Construct<BlendTreeOutput>();
    // A count of 0 is valid and gives an output without an array.
    if (output == nullptr || maxBlendCount == 0)
        return output;
    output->m_OutputBlendArray = allocator.Construct<BlendTreeNodeOutput>(maxBlendCount);
    if (output->m_OutputBlendArray == nullptr)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    // Set only once the array exists, since EvaluateBlendTree clears and fills as many entries as
    // this count says.
    output->m_MaxBlendCount = maxBlendCount;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_OutputBlendArray != nullptr)
        allocator.Deallocate(output->m_OutputBlendArray);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = allocator.Construct<BlendTreeWorkspace>();
    if (workspace == nullptr || nodeCount == 0)
        return workspace;
    workspace->m_BlendArray = allocator.Construct<float>(nodeCount);
    workspace->m_ChildInputBlendArray = allocator.Construct<float>(nodeCount);
    workspace->m_ChildNeighborIndexArray = allocator.Construct<int32_t>(nodeCount);
    workspace->m_ChildInputVectorArray = allocator.Construct<Vector2f>(nodeCount);
    // If one allocation fails, the destroy function releases those that succeeded and skips the
    // null ones.
    if (workspace->m_BlendArray == nullptr || workspace->m_ChildInputBlendArray == nullptr || workspace->m_ChildNeighborIndexArray == nullptr ||
        workspace->m_ChildInputVectorArray == nullptr)
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        return nullptr;
    }
    // All four arrays have this length, and the evaluation uses it as the limit for both nodes and
    // children.
    workspace->m_NodeCount = nodeCount;
    return workspace;
}

namespace
{
// Lets the destroy functions hand over optional arrays without testing each for null.
void Free(void* block, memory::Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}
} // namespace

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    Free(workspace->m_BlendArray, allocator);
    Free(workspace->m_ChildInputBlendArray, allocator);
    Free(workspace->m_ChildNeighborIndexArray, allocator);
    Free(workspace->m_ChildInputVectorArray, allocator);
    allocator.Deallocate(workspace);
}

// Releases every block separately, so the node and its arrays must each have been allocated from
// this allocator; a node inside one relocatable block must not come here. Arrays go before the
// struct that holds the pointers to them.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    Free(node->m_ChildIndices.Get(), allocator);
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
    {
        Free(data->m_ChildThresholdArray.Get(), allocator);
        allocator.Deallocate(data);
    }
    if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
    {
        if (MotionNeighborList* lists = data->m_ChildNeighborListArray.Get())
        {
            // The neighbour arrays are reached through the lists, so they have to go first.
            for (uint32_t i = 0; i < data->m_ChildNeighborListCount; ++i)
                Free(lists[i].m_NeighborArray.Get(), allocator);
            allocator.Deallocate(lists);
        }
        Free(data->m_ChildPositionArray.Get(), allocator);
        Free(data->m_ChildMagnitudeArray.Get(), allocator);
        Free(data->m_ChildPairVectorArray.Get(), allocator);
        Free(data->m_ChildPairAvgMagInvArray.Get(), allocator);
        allocator.Deallocate(data);
    }
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
    {
        Free(data->m_ChildBlendEventIDArray.Get(), allocator);
        allocator.Deallocate(data);
    }
    allocator.Deallocate(node);
}

void DestroyBlendTreeConstant(BlendTreeConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    if (OffsetPtr<BlendTreeNodeConstant>* nodes = constant->m_NodeArray.Get())
    {
        // Entries may be null. The node array is released after the loop because it holds the
        // pointers to the nodes.
        for (uint32_t i = 0; i < constant->m_NodeCount; ++i)
            DestroyBlendTreeNodeConstant(nodes[i].Get(), allocator);
        allocator.Deallocate(nodes);
    }
    allocator.Deallocate(constant);
}

} // namespace animation
} // namespace jorvel
