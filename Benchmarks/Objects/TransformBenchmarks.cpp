// World-pose queries and change collection over 100k transforms in trees of
// depth 8.
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Divides by kDepth without remainder: 12,500 chains of 8. Otherwise fewer transforms would exist
// than the item counts below claim.
const int kTransformCount = 100000;
const int kDepth = 8;

// Chains of kDepth transforms, each chain one hierarchy; no game objects.
struct Forest
{
    // In creation order, each parent ahead of its child; the destructor depends on this.
    std::vector<Transform*> transforms;
    // One per chain, 12,500 in all, which must stay at or above the 10,000 that CollectChanges
    // moves.
    std::vector<Transform*> leaves;

    Forest()
    {
        transforms.reserve(kTransformCount);
        for (int chain = 0; chain < kTransformCount / kDepth; ++chain)
        {
            Transform* parent = nullptr;
            Transform* root = nullptr;
            for (int level = 0; level < kDepth; ++level)
            {
                Transform* t = static_cast<Transform*>(
                    Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
                t->Reset();
                // Varies the pose by level and chain, from 0 to 13. Chain 9 at level 3 gives 3 + 2
                // = 5: position (5, 1, -5) and a y scale of 1.05.
                const float f = static_cast<float>(level + chain % 7);
                t->SetSerializedLocalPose(Vector3f(f, 1.0f, -f), Normalize(Quaternionf(0.1f * f, 0.2f, 0.0f, 1.0f)),
                                          Vector3f(1.0f, 1.0f + 0.01f * f, 1.0f));
                if (parent != nullptr)
                {
                    // The link is made from both sides by hand: the child's parent pointer here,
                    // the parent's child list on the next line.
                    t->SetParentInternal(parent);
                    parent->GetChildrenInternal().push_back(t);
                }
                else
                    root = t;
                transforms.push_back(t);
                parent = t;
            }
            // After the inner loop parent is the transform of the deepest level.
            leaves.push_back(parent);
            // Done once per chain, when all its links are in place.
            root->RebuildTransformHierarchy();
        }
    }
    ~Forest()
    {
        // Backwards, so children are destroyed before their parents.
        for (auto it = transforms.rbegin(); it != transforms.rend(); ++it)
            DestroySingleObject(*it);
    }
};

Forest& GetForest()
{
    // Allocated with new and kept until the process ends. A static object would be destroyed after
    // main returns, when the types its transforms belong to have been cleaned up.
    static Forest* forest = new Forest();
    return *forest;
}

// Asks each transform separately, at all eight depths, so the result is an average over short and
// long parent chains.
void BM_TransformWorldPosition_GetPosition(benchmark::State& state)
{
    Forest& forest = GetForest();
    for (auto _ : state)
    {
        for (Transform* t : forest.transforms)
            benchmark::DoNotOptimize(t->GetPosition());
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_TransformWorldPosition_GetPosition)->Unit(benchmark::kMillisecond);

// Anchor: the same positions taken from the full local-to-world matrices.
void BM_TransformWorldPosition_ViaMatrix(benchmark::State& state)
{
    Forest& forest = GetForest();
    for (auto _ : state)
    {
        for (Transform* t : forest.transforms)
            benchmark::DoNotOptimize(t->GetLocalToWorldMatrix().GetPosition());
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_TransformWorldPosition_ViaMatrix)->Unit(benchmark::kMillisecond);

// 10k changed leaves out of 100k transforms, one system.
void CollectChanges(benchmark::State& state, bool onCallingThread)
{
    Forest& forest = GetForest();
    TransformChangeDispatch& dispatch = *TransformChangeDispatch::gTransformChangeDispatch;
    TransformChangeSystemHandle system = dispatch.RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition);
    // Interest covers the whole forest, although just a tenth of it changes per round.
    for (Transform* t : forest.transforms)
        dispatch.SetSystemInterested(t->GetTransformAccess(), system, true);
    dispatch.SetCollectOnCallingThread(onCallingThread);
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    // Drains whatever was marked before the loop, so the first round reports exactly the leaves it
    // moved.
    dispatch.GetAndClearChangedTransforms(system, out);
    const size_t changedCount = 10000;
    // Keeps counting across runs, so every round really moves the leaves.
    static float value = 0.0f;
    for (auto _ : state)
    {
        // Moving the leaves is kept out of the time; the collection alone is measured.
        state.PauseTiming();
        value += 1.0f;
        // A leaf has no children, so each move changes one global position and the expected count
        // is exactly 10,000. Moving an inner transform would mark those below it too.
        for (size_t i = 0; i < changedCount; ++i)
            forest.leaves[i]->SetLocalPosition(Vector3f(value, 0.0f, 0.0f));
        state.ResumeTiming();
        const size_t collected = dispatch.GetAndClearChangedTransforms(system, out);
        if (collected != changedCount)
        {
            state.SkipWithError("wrong number of changed transforms");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * changedCount);
    // The dispatch and the forest outlive this run, so the collection mode is put back and the
    // system removed before the next case registers its own.
    dispatch.SetCollectOnCallingThread(false);
    dispatch.UnregisterSystem(system);
}

void BM_TransformChangeDispatch_SingleThreaded(benchmark::State& state)
{
    CollectChanges(state, true);
}
BENCHMARK(BM_TransformChangeDispatch_SingleThreaded)->Unit(benchmark::kMicrosecond);

void BM_TransformChangeDispatch_Jobs(benchmark::State& state)
{
    CollectChanges(state, false);
}
BENCHMARK(BM_TransformChangeDispatch_Jobs)->Unit(benchmark::kMicrosecond);
} // namespace
