/*
 * Builds throwaway game objects for transform tests and checks the index tables behind a transform
 * hierarchy. Make records what it creates in m_Objects, and TearDown unlinks and destroys
 * everything on that list. ExpectConsistent follows the chain from node 0 and compares each node's
 * stored indices with what the Transform objects themselves report, then counts the free nodes.
 */
#pragma once
// Game objects with transforms for the transform tests, destroyed children
// first at the end of each test.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Transform/Transform.h"

#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float eps = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// The quaternion needs half the angle in radians, hence 360 and not 180 in the divisor. Turning 90
// degrees about Y gives half = 0.785 and y = w = 0.7071. The axis may have any length above zero,
// as it is normalized here.
inline Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 3.14159265358979f / 360.0f;
    const Vector3f a = Normalize(axis) * std::sin(half);
    return Quaternionf(a.x, a.y, a.z, std::cos(half));
}

class TransformTest : public ::testing::Test
{
protected:
    void SetUp() override { g_TestObjectLog.clear(); }
    void TearDown() override
    {
        // Deepest first: each leaves its parent, then goes.
        std::stable_sort(m_Objects.begin(), m_Objects.end(), [](GameObject* a, GameObject* b) {
            // Sorting is finished before the first RemoveFromParent call, so every depth is taken
            // while the parent links are still whole.
            return Depth(a) > Depth(b);
        });
        for (GameObject* go : m_Objects)
        {
            if (Transform* t = go->QueryComponent<Transform>())
                t->RemoveFromParent(Transform::kRemoveFromParentDestroy);
            DestroyTestGameObject(go);
        }
        m_Objects.clear();
    }

    // An object without a transform counts as depth 0, so it is never placed ahead of a deeper
    // one.
    static int Depth(GameObject* go)
    {
        Transform* t = go->QueryComponent<Transform>();
        return t != nullptr ? GetTransformDepth(*t) : 0;
    }

    // An active game object with a transform (and the given components),
    // optionally under a parent with its local values kept.
    Transform* Make(const char* name, Transform* parent = nullptr, std::initializer_list<const Vorla::Type*> components = {},
                    bool active = true)
    {
        GameObject* go = NewTestGameObject(name);
        Transform* t = NewTestObject<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        for (const Vorla::Type* type : components)
            go->AddComponentInternal(static_cast<Vorla::Component*>(NewStandIn(type)));
        m_Objects.push_back(go);
        if (parent != nullptr)
            t->SetParent(parent, Transform::kSetParentKeepLocalPose);
        // Activation comes last, once the components are added and the parent is set.
        if (active)
            go->Activate();
        return t;
    }

    // The used chain from node 0 as node indices.
    static std::vector<int32_t> Chain(const TransformHierarchy& h)
    {
        std::vector<int32_t> nodes;
        // The size test ends the walk if the links form a loop: with a capacity of 4 it stops at 5
        // nodes, which no sound chain can have.
        for (int32_t i = 0; i != -1 && nodes.size() <= h.capacity; i = h.nextIndices[i])
            nodes.push_back(i);
        return nodes;
    }
    // The used chain as transforms.
    static std::vector<Transform*> ChainTransforms(const TransformHierarchy& h)
    {
        std::vector<Transform*> transforms;
        for (int32_t i : Chain(h))
            transforms.push_back(h.transforms[i]);
        return transforms;
    }
    // Checks the invariants of a hierarchy in use.
    static void ExpectConsistent(const TransformHierarchy& h)
    {
        const std::vector<int32_t> chain = Chain(h);
        // deepChildCount includes the node itself, so the root's value equals the length of the
        // whole chain.
        ASSERT_EQ(chain.size(), h.deepChildCount[0]);
        EXPECT_EQ(h.parentIndices[0], -1);
        EXPECT_EQ(h.prevIndices[0], -1);
        for (size_t k = 0; k < chain.size(); ++k)
        {
            const int32_t i = chain[k];
            Transform* t = h.transforms[i];
            EXPECT_EQ(t->GetTransformHierarchy(), &h);
            EXPECT_EQ(static_cast<int32_t>(t->GetTransformAccess().index), i);
            if (k > 0)
            {
                EXPECT_EQ(h.prevIndices[i], chain[k - 1]);
                ASSERT_NE(t->GetParent(), nullptr);
                EXPECT_EQ(h.parentIndices[i], static_cast<int32_t>(t->GetParent()->GetTransformAccess().index));
            }
            // Starts at 1 for the node itself: with two leaf children the sum is 1 + 1 + 1 = 3.
            uint32_t deep = 1;
            for (int c = 0; c < t->GetChildrenCount(); ++c)
                deep += h.deepChildCount[t->GetChild(c).GetTransformAccess().index];
            EXPECT_EQ(h.deepChildCount[i], deep);
        }
        size_t freeCount = 0;
        int32_t prev = -1;
        // Free nodes are linked through the same nextIndices and prevIndices as the used ones,
        // with -1 before the first and after the last.
        for (int32_t i = h.firstFree; i != -1 && freeCount <= h.capacity; i = h.nextIndices[i])
        {
            EXPECT_EQ(h.prevIndices[i], prev);
            prev = i;
            ++freeCount;
        }
        // Used and free nodes together must fill the capacity, so a node lost from both lists
        // shows up here.
        EXPECT_EQ(freeCount + chain.size(), h.capacity);
    }

    std::vector<GameObject*> m_Objects;
};
