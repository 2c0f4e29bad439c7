// Blend trees: child weights of each blend kind against a numpy reference
// written from the blend rules, and the flattening of a tree into weighted
// clip entries with its duration.
#include "Runtime/jorvel/animation/BlendTree.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"
#include "Tests/Support/AnimationAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>

using namespace jorvel;
using namespace jorvel::animation;
using jorvel_test::Parameters;

namespace
{
// One row per request line, in request order, with one weight per child in each row. The tests
// rely on that order when they compare row i with case i.
typedef std::vector<std::vector<double>> Rows;

Rows RunBlendReference(const std::string& requests) { return jorvel_test::RunReference("animation/blend_tree_reference.py", requests); }

// The row sets how many children are compared, so `weights` must hold at least as many values. The
// tolerance of 1e-5 absorbs the gap between the float results and the reference's doubles.
void ExpectWeights(const float* weights, const std::vector<double>& reference, const std::string& what)
{
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_NEAR(weights[i], reference[i], 1e-5) << what << " child " << i;
}

// Trees built through the allocator their destroy functions free with, over
// clips of lengths 2, 4 and 1 seconds.
class BlendTrees : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start and stop time of each clip. Two of them start after 0, so a length taken from the
        // stop time alone would come out wrong: the first clip lasts 3 - 1 = 2 seconds, not 3.
        const float times[][2] = {{1.0f, 3.0f}, {0.0f, 4.0f}, {0.5f, 1.5f}};
        m_Set = CreateAnimationSet(3, m_Allocator);
        for (uint32_t i = 0; i < 3; ++i)
        {
            m_Muscles[i].m_StartTime = times[i][0];
            m_Muscles[i].m_StopTime = times[i][1];
            m_Clips[i] = jorvel_test::NewAnimationAsset<AnimationClip>();
            m_Clips[i]->SetRuntimeAsset(&m_Muscles[i]);
            m_Set->m_ClipConstant[i].m_Clip = m_Clips[i].get();
        }
        // Taken after the animation set is built, so the count in TearDown covers just what a test
        // adds: trees, output and workspace. A Parameters object draws on the same allocator but
        // goes out of scope with the test body, before TearDown runs.
        m_Baseline = m_Allocator.Live();
    }
    void TearDown() override
    {
        for (BlendTreeConstant* tree : m_Trees)
            DestroyBlendTreeConstant(tree, m_Allocator);
        // Both pointers are still null in a test that never called Evaluate, so these two calls
        // also run with null.
        DestroyBlendTreeOutput(m_Output, m_Allocator);
        DestroyBlendTreeWorkspace(m_Workspace, m_Allocator);
        // Must come before the set is destroyed, because the baseline includes the set's own
        // allocations. A block that no tree reaches fails the test here.
        EXPECT_EQ(m_Allocator.Live(), m_Baseline);
        DestroyAnimationSet(m_Set, m_Allocator);
    }

    // The array belongs to whatever constant it is attached to and is freed along with it, so each
    // copy may be attached only once. An empty vector asks the allocator for zero elements.
    template<class T>
    T* Copy(const std::vector<T>& items)
    {
        T* array = m_Allocator.Construct<T>(items.size());
        std::copy(items.begin(), items.end(), array);
        return array;
    }

    // `clip` indexes the animation set and may lie past its end on purpose. `duration` is a factor
    // on the clip's length, not a time in seconds: 2 doubles the length and halves the speed to
    // 0.5, and a negative factor gives a negative speed.
    BlendTreeNodeConstant* Leaf(int32_t clip, float duration = 1.0f, float cycleOffset = 0.0f, uint8_t mirror = 0)
    {
        BlendTreeNodeConstant* node = m_Allocator.Construct<BlendTreeNodeConstant>();
        node->m_ClipIndex = clip;
        node->m_Duration = duration;
        node->m_CycleOffset = cycleOffset;
        node->m_LeafFlags[kLeafMirrorFlag] = mirror;
        return node;
    }
    // `children` are positions in the node list later given to Tree, where node 0 is the root. The
    // keys are parameter IDs. The kind's own data is not attached here, so the 1D, direct and 2D
    // builders or tests must set it before evaluation.
    BlendTreeNodeConstant* Inner(BlendTreeNodeType type, uint32_t keyX, uint32_t keyY, const std::vector<uint32_t>& children)
    {
        BlendTreeNodeConstant* node = m_Allocator.Construct<BlendTreeNodeConstant>();
        node->m_BlendType = type;
        node->m_BlendEventID = keyX;
        node->m_BlendEventYID = keyY;
        node->m_ChildCount = uint32_t(children.size());
        node->m_ChildIndices.Set(Copy(children));
        return node;
    }
    // Child i sits at `thresholds[i]`, so both lists need the same length and order. The data
    // keeps its own count, taken from the thresholds.
    BlendTreeNodeConstant* Blend1d(uint32_t key, const std::vector<uint32_t>& children, const std::vector<float>& thresholds)
    {
        BlendTreeNodeConstant* node = Inner(kSimple1D, key, 0, children);
        Blend1dDataConstant* data = m_Allocator.Construct<Blend1dDataConstant>();
        data->m_ChildCount = uint32_t(thresholds.size());
        data->m_ChildThresholdArray.Set(Copy(thresholds));
        node->m_Blend1dData.Set(data);
        return node;
    }
    // Child i takes its weight from the parameter `keys[i]`, so the node's two blend keys are left
    // at 0.
    BlendTreeNodeConstant* Direct(const std::vector<uint32_t>& keys, bool normalise, const std::vector<uint32_t>& children)
    {
        BlendTreeNodeConstant* node = Inner(kDirect, 0, 0, children);
        BlendDirectDataConstant* data = m_Allocator.Construct<BlendDirectDataConstant>();
        data->m_ChildCount = uint32_t(keys.size());
        data->m_ChildBlendEventIDArray.Set(Copy(keys));
        data->m_NormalizedBlendValues = normalise;
        node->m_BlendDirectData.Set(data);
        return node;
    }
    // Positions with every other child as neighbour; cartesian pair data
    // unless pairs are given.
    Blend2dDataConstant* Data2d(const std::vector<Vector2f>& positions, std::vector<Vector2f> pairs = {}, std::vector<float> factors = {})
    {
        const uint32_t n = uint32_t(positions.size());
        Blend2dDataConstant* data = m_Allocator.Construct<Blend2dDataConstant>();
        std::vector<float> magnitudes;
        for (const Vector2f& p : positions)
            magnitudes.push_back(std::hypot(p.x, p.y));
        // Only `pairs` decides this. Factors passed without pairs are overwritten, and the
        // positions must then all differ, since the division below is guarded only for a child
        // paired with itself.
        if (pairs.empty())
        {
            pairs.resize(n * n, Vector2f(0.0f, 0.0f));
            factors.resize(n * n, 0.0f);
            for (uint32_t c = 0; c < n; ++c)
                for (uint32_t k = 0; k < n; ++k)
                {
                    // Offset from child c to neighbour k, with one over its squared length as
                    // factor. The dot product of (input - c) with d, times the factor, is the
                    // fraction of the way to k: for children at (0,0) and (1,0), input (0.25,0)
                    // gives 0.25 from child 0.
                    const Vector2f d = positions[k] - positions[c];
                    // The child runs fastest: entry c + k * n belongs to child c and neighbour k.
                    // Tests that pass their own pairs must use the same layout, or every offset
                    // changes sign.
                    pairs[c + k * n] = d;
                    factors[c + k * n] = c == k ? 0.0f : 1.0f / (d.x * d.x + d.y * d.y);
                }
        }
        std::vector<MotionNeighborList> lists(n);
        data->m_ChildNeighborListArray.Set(m_Allocator.Construct<MotionNeighborList>(n));
        for (uint32_t c = 0; c < n; ++c)
        {
            std::vector<uint32_t> others;
            for (uint32_t k = 0; k < n; ++k)
                if (k != c)
                    others.push_back(k);
            data->m_ChildNeighborListArray[c].m_Count = uint32_t(others.size());
            // A lone child has no neighbours and gets a null array with count 0 instead of an
            // empty allocation.
            data->m_ChildNeighborListArray[c].m_NeighborArray.Set(others.empty() ? nullptr : Copy(others));
        }
        data->m_ChildNeighborListCount = n;
        data->m_ChildPositionCount = n;
        data->m_ChildPositionArray.Set(Copy(positions));
        data->m_ChildMagnitudeCount = n;
        data->m_ChildMagnitudeArray.Set(Copy(magnitudes));
        data->m_ChildPairVectorCount = n * n;
        data->m_ChildPairVectorArray.Set(Copy(pairs));
        data->m_ChildPairAvgMagInvCount = n * n;
        data->m_ChildPairAvgMagInvArray.Set(Copy(factors));
        return data;
    }
    // Takes over the nodes and everything attached to them, and is itself kept in m_Trees for
    // TearDown to destroy. A node must therefore go into one tree only, or it would be freed
    // twice.
    BlendTreeConstant* Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        BlendTreeConstant* tree = m_Allocator.Construct<BlendTreeConstant>();
        tree->m_NodeCount = uint32_t(nodes.size());
        tree->m_NodeArray.Set(m_Allocator.Construct<OffsetPtr<BlendTreeNodeConstant>>(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
            tree->m_NodeArray[i].Set(nodes[i]);
        m_Trees.push_back(tree);
        return tree;
    }
    const BlendTreeOutput& Evaluate(const BlendTreeConstant& tree, const Parameters& parameters)
    {
        // Output and workspace are made once, with room for 8, and reused by later calls. The
        // returned reference is thus the same object each time, and a new evaluation overwrites
        // what earlier references and entry pointers show.
        if (m_Output == nullptr)
        {
            m_Output = CreateBlendTreeOutput(8, m_Allocator);
            m_Workspace = CreateBlendTreeWorkspace(8, m_Allocator);
        }
        BlendTreeInput input{parameters.constant, parameters.values};
        EvaluateBlendTree(tree, input, *m_Output, *m_Workspace, *m_Set);
        return *m_Output;
    }
    // The entries up to the first unfilled one.
    static std::vector<const BlendTreeNodeOutput*> Entries(const BlendTreeOutput& output)
    {
        std::vector<const BlendTreeNodeOutput*> entries;
        // The bound is tested first, so a completely filled array ends the loop without reading
        // past its end.
        for (uint32_t i = 0; i < output.m_MaxBlendCount && output.m_OutputBlendArray[i].m_ID != -1; ++i)
            entries.push_back(&output.m_OutputBlendArray[i]);
        return entries;
    }

    jorvel_test::CountingAllocator m_Allocator;
    // Declared before m_Clips and so destroyed after them, because the clips are handed the
    // addresses of these constants.
    ClipMuscleConstant m_Muscles[3];
    jorvel_test::AssetPtr<AnimationClip> m_Clips[3];
    AnimationSet* m_Set = nullptr;
    std::vector<BlendTreeConstant*> m_Trees;
    BlendTreeOutput* m_Output = nullptr;
    BlendTreeWorkspace* m_Workspace = nullptr;
    int m_Baseline = 0;
};
} // namespace

TEST(BlendTreeWeights, OneDimensionalMatchesNumpy)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
    } cases[] = {
        {{0, 1, 2}, 1.5f}, {{0, 1, 2}, -3.0f}, {{0, 1, 2}, 5.0f}, {{0, 1, 2}, 0.25f}, {{0, 1, 1, 2}, 1.0f}, {{-1, 0.5f, 3}, 2.0f}, {{2}, 7.0f},
    };
    std::ostringstream requests;
    // Nine significant digits are enough to bring any float back unchanged, so the reference
    // computes on the very values the code under test receives.
    requests.precision(9);
    for (const Case& c : cases)
    {
        requests << "1d " << c.thresholds.size();
        for (float t : c.thresholds)
            requests << ' ' << t;
        requests << ' ' << c.x << '\n';
    }
    const Rows reference = RunBlendReference(requests.str());
    // Fatal on purpose: with a row missing, the loop below would read past the end of `reference`.
    ASSERT_EQ(reference.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Blend1dDataConstant data;
        data.m_ChildCount = uint32_t(c.thresholds.size());
        // Borrows the case's own vector. This data lives on the stack and never reaches a destroy
        // function, so nothing tries to free the vector's memory.
        data.m_ChildThresholdArray.Set(const_cast<float*>(c.thresholds.data()));
        // Starts at -1 so that a child whose weight is never written shows up as a mismatch
        // instead of passing as 0.
        std::vector<float> weights(c.thresholds.size(), -1.0f);
        GetWeights1d(data, weights.data(), c.x);
        ExpectWeights(weights.data(), reference[i], "case " + std::to_string(i));
    }
    // Not normalised: a doubled threshold gives both children full weight.
    EXPECT_EQ(reference[4], (std::vector<double>{0, 1, 1, 0}));
}

TEST(BlendTreeWeights, SimpleDirectionalMatchesNumpy)
{
    // The centre child comes first, so the first weight of each star row is the centre's.
    const std::vector<Vector2f> star = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    struct Case
    {
        std::vector<Vector2f> children;
        Vector2f input;
    } cases[] = {
        {star, {0.25f, 0}},
        {star, {0.5f, 0.5f}},
        {star, {-0.3f, 0.8f}},
        {star, {2.0f, -1.0f}},
        {star, {0, 0}},
        {{{1, 0}, {0, 1}, {-1, 0}}, {0.2f, 0.1f}},
        {{{1, 0}, {0, 1}, {-1, 0}}, {0, 0}},
        {{{0, 0}, {1, 0}, {0, 0}}, {0.5f, 0.5f}},
        // Opposite winners span no area.
        {{{1, 0}, {-1, 0}}, {0, 1}},
        {{{3, 1}}, {0.5f, 0.5f}},
    };
    std::ostringstream requests;
    requests.precision(9);
    for (const Case& c : cases)
    {
        requests << "sd " << c.children.size();
        for (const Vector2f& p : c.children)
            requests << ' ' << p.x << ' ' << p.y;
        requests << ' ' << c.input.x << ' ' << c.input.y << '\n';
    }
    const Rows reference = RunBlendReference(requests.str());
    ASSERT_EQ(reference.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // Only the positions are filled in. This blend has to manage without magnitudes, pair data
        // and neighbour lists, which the freeform tests supply through Data2d.
        Blend2dDataConstant data;
        data.m_ChildPositionCount = uint32_t(c.children.size());
        data.m_ChildPositionArray.Set(const_cast<Vector2f*>(c.children.data()));
        std::vector<float> weights(c.children.size(), -1.0f);
        GetWeightsSimpleDirectional(data, weights.data(), nullptr, nullptr, c.input.x, c.input.y);
        ExpectWeights(weights.data(), reference[i], "case " + std::to_string(i));
        for (float w : weights)
            EXPECT_TRUE(std::isfinite(w)) << "case " << i;
    }
    // These two checks pin the reference itself, so that it and the code cannot agree on a wrong
    // answer unnoticed. Input (0.25, 0) lies a quarter of the way to child (1, 0), leaving 0.75
    // for the centre. Two children at the centre give no weight to anyone.
    EXPECT_EQ(reference[0], (std::vector<double>{0.75, 0.25, 0, 0, 0}));
    EXPECT_EQ(reference[7], (std::vector<double>{0, 0, 0}));
}

TEST_F(BlendTrees, DirectWeightsMatchNumpy)
{
    Parameters parameters{{{20, kFloatType}, {21, kFloatType}, {22, kFloatType}}, m_Allocator};
    struct Case
    {
        std::vector<float> values;
        bool normalise;
    } cases[] = {
        {{0.8f, 0.8f, 0}, true}, {{0.8f, 0.8f, 0}, false}, {{1.5f, 0.5f, -0.2f}, true}, {{-0.5f, 0.7f, 0.3f}, true}, {{0.3f, 0.2f, 0}, false},
    };
    std::ostringstream requests;
    requests.precision(9);
    for (const Case& c : cases)
        requests << "direct " << c.normalise << " 3 " << c.values[0] << ' ' << c.values[1] << ' ' << c.values[2] << '\n';
    const Rows reference = RunBlendReference(requests.str());
    ASSERT_EQ(reference.size(), std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The leaves appear in clip order, so a leaf's ordinal equals its clip index. That lets
        // the loop below check one against the other and look lengths up by m_ID.
        BlendTreeConstant* tree = Tree({Direct({20, 21, 22}, c.normalise, {1, 2, 3}), Leaf(0), Leaf(1), Leaf(2)});
        for (uint32_t k = 0; k < 3; ++k)
            parameters.SetFloat(20 + k, c.values[k]);
        const BlendTreeOutput& output = Evaluate(*tree, parameters);
        // Zeroed because a leaf of weight 0 produces no entry and would otherwise leave its slot
        // unset.
        float byLeaf[3] = {};
        double sum = 0.0;
        double duration = 0.0;
        const double lengths[] = {2.0, 4.0, 1.0};
        for (const BlendTreeNodeOutput* entry : Entries(output))
        {
            byLeaf[entry->m_LeafIndex] = entry->m_BlendValue;
            EXPECT_EQ(entry->m_ID, entry->m_LeafIndex);
            sum += entry->m_BlendValue;
            duration += lengths[entry->m_ID] * entry->m_BlendValue;
        }
        ExpectWeights(byLeaf, reference[i], "direct");
        // A weight sum below 1 is divided out; a larger one is not. Values 0.3 and 0.2 give (0.6 +
        // 0.8) / 0.5 = 2.8, while 0.8 and 0.8 without normalising give 1.6 + 3.2 = 4.8 as it
        // stands.
        EXPECT_NEAR(output.m_Duration, sum < 1.0 ? duration / sum : duration, 1e-5);
    }
    EXPECT_EQ(reference[0], (std::vector<double>{0.5, 0.5, 0}));
}

TEST_F(BlendTrees, NestedTreeFlattensToItsWeightedLeaves)
{
    Parameters parameters{{{10, kFloatType}, {11, kFloatType}}, m_Allocator};
    BlendTreeConstant* tree =
        Tree({Blend1d(10, {1, 2}, {0, 1}), Leaf(0, 1.0f, 0.25f, 1), Blend1d(11, {3, 4}, {0, 1}), Leaf(1, 2.0f), Leaf(2, -0.5f)});
    // Weights multiply down the tree. With 0.25 here the first leaf gets 0.75 and the inner blend
    // 0.25, which 0.5 on parameter 11 splits into 0.125 for each of its two leaves.
    parameters.SetFloat(10, 0.25f);
    parameters.SetFloat(11, 0.5f);
    const BlendTreeOutput& output = Evaluate(*tree, parameters);
    std::vector<const BlendTreeNodeOutput*> entries = Entries(output);
    ASSERT_EQ(entries.size(), 3u);
    struct Expected
    {
        int32_t clip;
        float weight, speed, cycleOffset;
        uint8_t mirror;
    } expected[] = {{0, 0.75f, 1.0f, 0.25f, 1}, {1, 0.125f, 0.5f, 0, 0}, {2, 0.125f, -2.0f, 0, 0}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(entries[i]->m_ID, expected[i].clip);
        // The ordinal counts leaves, not nodes: the leaf for clip 1 is node 3 but has ordinal 1.
        EXPECT_EQ(entries[i]->m_LeafIndex, expected[i].clip);
        EXPECT_FLOAT_EQ(entries[i]->m_BlendValue, expected[i].weight);
        EXPECT_FLOAT_EQ(entries[i]->m_Speed, expected[i].speed);
        EXPECT_FLOAT_EQ(entries[i]->m_CycleOffset, expected[i].cycleOffset);
        EXPECT_EQ(entries[i]->m_LeafFlags[kLeafMirrorFlag], expected[i].mirror);
    }
    // |length × factor| × weight: 2 × 0.75 + 8 × 0.125 + 0.5 × 0.125.
    EXPECT_FLOAT_EQ(output.m_Duration, 2.5625f);

    // Leaves of weight 0 give no entry but keep their ordinal.
    parameters.SetFloat(10, 1.0f);
    parameters.SetFloat(11, 1.0f);
    entries = Entries(Evaluate(*tree, parameters));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_LeafIndex, 2);
    // `output` refers to the object the second evaluation just refilled. The remaining leaf has
    // full weight and length 1 × |-0.5| = 0.5.
    EXPECT_FLOAT_EQ(output.m_Duration, 0.5f);
}

TEST_F(BlendTrees, LeafRootGivesOneEntryAndItsScaledLength)
{
    Parameters parameters{{}, m_Allocator};
    const BlendTreeOutput& output = Evaluate(*Tree({Leaf(1, 1.5f)}), parameters);
    std::vector<const BlendTreeNodeOutput*> entries = Entries(output);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_BlendValue, 1.0f);
    EXPECT_FLOAT_EQ(entries[0]->m_Speed, 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(output.m_Duration, 6.0f);

    // A clip without runtime data, or past the set's clips, has length 0.
    m_Clips[1]->SetRuntimeAsset(nullptr);
    EXPECT_EQ(Evaluate(*Tree({Leaf(1, 1.5f)}), parameters).m_Duration, 0.0f);
    EXPECT_EQ(Evaluate(*Tree({Leaf(9)}), parameters).m_Duration, 0.0f);
    // Looks at the latest evaluation, the one with clip 9: a leaf whose clip has no length still
    // gives its entry.
    EXPECT_EQ(Entries(output).size(), 1u);

    // A speed factor of 0 plays at speed 1.
    EXPECT_EQ(Evaluate(*Tree({Leaf(0, 0.0f)}), parameters).m_OutputBlendArray[0].m_Speed, 1.0f);
}

TEST_F(BlendTrees, NoWeightedLeafGivesNoEntriesAndDurationOne)
{
    Parameters parameters{{{20, kFloatType}, {21, kFloatType}}, m_Allocator};
    // No value is set, so the test counts on both parameters starting at 0. Normalising then faces
    // a weight sum of 0.
    const BlendTreeOutput& output = Evaluate(*Tree({Direct({20, 21}, true, {1, 2}), Leaf(0), Leaf(1)}), parameters);
    EXPECT_TRUE(Entries(output).empty());
    // Without entries the duration falls back to 1. That differs from a weighted leaf whose clip
    // has length 0, where the duration is 0.
    EXPECT_EQ(output.m_Duration, 1.0f);
    EXPECT_EQ(Evaluate(*Tree({}), parameters).m_Duration, 1.0f);
}

// A blend node whose parameter is not in the input leaves its children at 0.
TEST_F(BlendTrees, MissingParameterGivesChildrenWeightZero)
{
    Parameters parameters{{{10, kFloatType}}, m_Allocator};
    parameters.SetFloat(10, 0.5f);
    struct Case
    {
        const char* name;
        BlendTreeNodeConstant* root;
    } cases[] = {
        {"1D", Blend1d(99, {1, 2}, {0, 1})},
        {"2D without Y", Inner(kFreeformCartesian2D, 10, 98, {1, 2})},
        {"direct without key", Direct({uint32_t(-1), 97}, false, {1, 2})},
    };
    // Inner attaches no 2D data, so it is added here. The index ties this line to the order of the
    // cases above.
    cases[1].root->m_Blend2dData.Set(Data2d({{0, 0}, {1, 0}}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Weights left over from an earlier evaluation must not leak in.
        Evaluate(*Tree({Blend1d(10, {1, 2}, {0, 1}), Leaf(0), Leaf(1)}), parameters);
        // The evaluation just before gave both leaves 0.5 in the same output and workspace, so a
        // stale weight would appear here as an entry.
        const BlendTreeOutput& output = Evaluate(*Tree({c.root, Leaf(0), Leaf(1)}), parameters);
        EXPECT_TRUE(Entries(output).empty());
        EXPECT_EQ(output.m_Duration, 1.0f);
    }
}

TEST_F(BlendTrees, FreeformCartesianBandsAndAllZeroWeightsStayZero)
{
    float weights[2];
    Vector2f scratch[2];
    int32_t crop[2];
    Blend2dDataConstant* line = Data2d({{0, 0}, {1, 0}});
    GetWeightsFreeformCartesian(*line, weights, crop, scratch, false, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(weights[0], 0.75f);
    EXPECT_FLOAT_EQ(weights[1], 0.25f);
    // Far beyond child 1: child 0 gets 1 - 3, which is below 0 and cuts it, so child 1 takes
    // everything. The y value has no effect, as both offsets lie along x.
    GetWeightsFreeformCartesian(*line, weights, crop, scratch, false, 3.0f, 5.0f);
    EXPECT_FLOAT_EQ(weights[1], 1.0f);

    // Pair data that cuts every child: the weights stay 0, not NaN.
    Blend2dDataConstant* cut = Data2d({{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}, {0, 1, 1, 0});
    // Both offsets point along +x, so child 0 gets 1 - 3 and child 1 gets 1 - 2, both below 0. The
    // total is then 0 and must not be divided by.
    GetWeightsFreeformCartesian(*cut, weights, crop, scratch, false, 3.0f, 0.0f);
    EXPECT_EQ(weights[0], 0.0f);
    EXPECT_EQ(weights[1], 0.0f);

    BlendTreeNodeConstant* root = Inner(kFreeformCartesian2D, 10, 11, {1, 2});
    root->m_Blend2dData.Set(cut);
    Parameters parameters{{{10, kFloatType}, {11, kFloatType}}, m_Allocator};
    // Repeats the input (3, 0) through a whole tree, with parameter 11 left at its starting value.
    // The tree also takes over `cut` and frees it.
    parameters.SetFloat(10, 3.0f);
    const BlendTreeOutput& output = Evaluate(*Tree({root, Leaf(0), Leaf(1)}), parameters);
    EXPECT_TRUE(Entries(output).empty());
    EXPECT_EQ(output.m_Duration, 1.0f);
    // `line` was never part of a tree, so a childless node is made just to free it. Without this
    // the allocation count in TearDown would not return to its baseline.
    root = Inner(kFreeformCartesian2D, 0, 0, {});
    root->m_Blend2dData.Set(line);
    DestroyBlendTreeNodeConstant(root, m_Allocator);
}

TEST_F(BlendTrees, FreeformDirectionalGivesAChildItsOwnPlace)
{
    // Four directions of magnitude 1; pairs as (signed angle from the child
    // to the neighbour, magnitude difference), factor one over the average
    // magnitude.
    const std::vector<Vector2f> positions = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // Angles of the four positions in half turns, so 1 is 180 degrees.
    const float angles[] = {0.0f, 0.5f, 1.0f, -0.5f};
    std::vector<Vector2f> pairs(16, Vector2f(0, 0));
    std::vector<float> factors(16, 1.0f);
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t n = 0; n < 4; ++n)
        {
            float d = angles[n] - angles[c];
            // Wraps the difference into (-1, 1], the shorter way round. From the child at -0.5 to
            // the one at 1 the difference is 1.5, which becomes -0.5, a quarter turn backwards.
            d = d > 1.0f ? d - 2.0f : (d <= -1.0f ? d + 2.0f : d);
            pairs[c + n * 4] = Vector2f(d * std::numbers::pi_v<float>, 0.0f);
        }
    Blend2dDataConstant* data = Data2d(positions, pairs, factors);
    float weights[4];
    Vector2f scratch[4];
    int32_t crop[4];
    GetWeightsFreeformDirectional(*data, weights, crop, scratch, 1.0f, 0.0f);
    ExpectWeights(weights, {1, 0, 0, 0}, "on a child");
    // The input points at 45 degrees, halfway between children 0 and 1, so they share the weight
    // equally.
    GetWeightsFreeformDirectional(*data, weights, crop, scratch, 0.5f, 0.5f);
    ExpectWeights(weights, {0.5, 0.5, 0, 0}, "between two");

    // The neighbour search names, per child, the neighbour that bounds it.
    GetWeightsFreeformDirectional(*data, weights, crop, scratch, 0.5f, 0.5f, true);
    EXPECT_EQ(crop[0], 1);
    EXPECT_EQ(crop[1], 0);
    // Children 2 and 3 are both 135 degrees away from the input and carry no weight, so they
    // report -1 instead of a neighbour.
    EXPECT_EQ(crop[2], -1);
    EXPECT_EQ(crop[3], -1);

    BlendTreeNodeConstant* holder = Inner(kFreeformDirectional2D, 0, 0, {});
    holder->m_Blend2dData.Set(data);
    DestroyBlendTreeNodeConstant(holder, m_Allocator);
}

TEST_F(BlendTrees, FreeformWeightsMatchNumpy)
{
    // A centre child and directions of unequal magnitude, so that every
    // stand-in for an angle and the magnitude term take part.
    const std::vector<Vector2f> polar = {{0, 0}, {1, 0}, {0, 1.5f}, {-1, 0}, {0.6f, -0.8f}};
    const uint32_t n = uint32_t(polar.size());
    // Directional pair data: (signed angle from the child to the neighbour,
    // magnitude difference in units of the pair's average magnitude) and one
    // over that average.
    std::vector<Vector2f> polarPairs(n * n, Vector2f(0, 0));
    std::vector<float> polarFactors(n * n, 0.0f);
    for (uint32_t c = 0; c < n; ++c)
        for (uint32_t k = 0; k < n; ++k)
        {
            const Vector2f a = polar[c], b = polar[k];
            const float la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
            // Cross and dot product give the signed angle from a to b: (1, 0) to (0, 1.5) has
            // cross 1.5 and dot 0, a quarter turn. A child at the centre has no direction, so its
            // angle is set to 0.
            const float angle = la > 0 && lb > 0 ? std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y) : 0.0f;
            // For magnitudes 1 and 1.5 the factor is 2 / 2.5 = 0.8, which makes the stored
            // difference 0.5 × 0.8 = 0.4. The guard covers the centre paired with itself, where
            // the sum is 0.
            const float factor = la + lb > 0 ? 2.0f / (la + lb) : 0.0f;
            polarPairs[c + k * n] = Vector2f(angle, (lb - la) * factor);
            polarFactors[c + k * n] = factor;
        }
    const std::vector<Vector2f> grid = {{0, 0}, {1, 0}, {0, 1}, {-1, -1}};
    Blend2dDataConstant* directional = Data2d(polar, polarPairs, polarFactors);
    Blend2dDataConstant* cartesian = Data2d(grid);
    const Vector2f inputs[] = {{0, 0}, {0.5f, 0}, {0.3f, 0.4f}, {-0.7f, -0.2f}, {1, 0}, {2, 2}, {0.4f, -0.9f}};

    std::ostringstream requests;
    requests.precision(9);
    // Writes the pair data straight from the constant, so that both sides work from identical
    // pairs in the same c + k * n layout. The order of positions, offsets, factors and input is
    // the format the script is given.
    auto request = [&](const char* kind, const Blend2dDataConstant& data, const Vector2f& input) {
        const uint32_t count = data.m_ChildPositionCount;
        requests << kind << ' ' << count;
        for (uint32_t i = 0; i < count; ++i)
            requests << ' ' << data.m_ChildPositionArray[i].x << ' ' << data.m_ChildPositionArray[i].y;
        for (uint32_t i = 0; i < count * count; ++i)
            requests << ' ' << data.m_ChildPairVectorArray[i].x << ' ' << data.m_ChildPairVectorArray[i].y;
        for (uint32_t i = 0; i < count * count; ++i)
            requests << ' ' << data.m_ChildPairAvgMagInvArray[i];
        requests << ' ' << input.x << ' ' << input.y << '\n';
    };
    for (const Vector2f& input : inputs)
    {
        // Directional and cartesian requests alternate, which puts their rows for input i at 2 * i
        // and 2 * i + 1 in the comparison below.
        request("fd", *directional, input);
        request("fc", *cartesian, input);
    }
    const Rows reference = RunBlendReference(requests.str());
    ASSERT_EQ(reference.size(), 2 * std::size(inputs));

    // Each buffer needs one slot per child; the larger set here has 5.
    float weights[8];
    Vector2f scratch[8];
    int32_t crop[8];
    for (size_t i = 0; i < std::size(inputs); ++i)
    {
        const std::string what = "input " + std::to_string(i);
        GetWeightsFreeformDirectional(*directional, weights, crop, scratch, inputs[i].x, inputs[i].y);
        ExpectWeights(weights, reference[2 * i], "directional " + what);
        GetWeightsFreeformCartesian(*cartesian, weights, crop, scratch, false, inputs[i].x, inputs[i].y);
        ExpectWeights(weights, reference[2 * i + 1], "cartesian " + what);
    }

    for (Blend2dDataConstant* data : {directional, cartesian})
    {
        // One node type serves both sets, because the holder is never evaluated and exists only to
        // be destroyed together with its data.
        BlendTreeNodeConstant* holder = Inner(kFreeformCartesian2D, 0, 0, {});
        holder->m_Blend2dData.Set(data);
        DestroyBlendTreeNodeConstant(holder, m_Allocator);
    }
}
