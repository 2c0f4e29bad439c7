// Both animator passes over 200 animators, each playing its own clip of 20
// streamed cubic curves (local positions of four children, rotations of two)
// through a graph of its own, beside the same keys evaluated and set on the
// same transforms in a plain loop.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/AnimationAssets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Times animating 200 hierarchies of a root and four children, once through the Animator's batched
// passes and once by evaluating the curves in a plain loop and setting the transforms directly.
// Crowd starts the object model, then builds the objects and the keys, so both benchmarks work on
// equal data. Both move time on by 1/60 s an iteration and wrap it at the clip's length. Building
// the scene, clips and graphs stays outside the timed loops.
constexpr int kAnimators = 200;
constexpr int kPositions = 4;
constexpr int kRotations = 2;
// 3 * 4 + 4 * 2 = 20 curves. Curves 0 to 11 are x, y and z of each child's position, 12 to 19 the
// x, y, z and w of two rotations; the bindings and the plain loop both depend on this order.
constexpr int kCurves = 3 * kPositions + 4 * kRotations;
constexpr int kKeys = 5;
constexpr float kLength = 1.0f;

using Key = jorvel_test::ClipBuilder::HermiteKey;

// Animator a's curve c: a smooth wave of keys across the clip; rotations
// turn about y, one quaternion component a curve.
std::vector<Key> CurveKeys(int a, int c)
{
    std::vector<Key> keys;
    for (int k = 0; k < kKeys; ++k)
    {
        // Five keys fall at 0, 0.25, 0.5, 0.75 and 1. The wave makes one full turn over the clip,
        // so the last key matches the first, up to rounding, and the loop has no jump.
        const float t = kLength * float(k) / float(kKeys - 1);
        const float phase = 0.37f * float(a) + 0.11f * float(c);
        float value = 0.5f * std::sin(6.2831853f * t + phase);
        // The exact derivative of the sine above, in value per second, which is the unit Evaluate
        // expects for slopes.
        float slope = 0.5f * 6.2831853f * std::cos(6.2831853f * t + phase);
        if (c >= 3 * kPositions)
        {
            const int component = (c - 3 * kPositions) % 4;
            // Taken before value is replaced, because the slope below needs the old angle too.
            const float half = 0.5f * value;
            value = component == 1 ? std::sin(half) : component == 3 ? std::cos(half) : 0.0f;
            // The chain rule on sin(half) and cos(half), where half changes at half the rate of
            // the angle. The x and z components stay 0, which keeps the turn about y.
            slope = component == 1 ? 0.5f * std::cos(half) * slope : component == 3 ? -0.5f * std::sin(half) * slope : 0.0f;
        }
        // The same slope on both sides of a key keeps the curve smooth through it.
        keys.push_back({t, value, slope, slope});
    }
    return keys;
}

void StartObjectModel()
{
    // Each Crowd calls this, and the benchmark library may run a function several times while it
    // looks for an iteration count, so calls after the first must do nothing.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    // The heaps the player's start-up makes: temporary job memory without the default heap's lock.
    MemoryManager::StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Looking up the id first avoids registering a class twice if the initialisations above have
    // already done it; the checks below work the same way.
    if (TypeManager::Get().FindTypeByPersistentTypeID(25) == nullptr)
        RegisterClass_Renderer();
    if (TypeManager::Get().FindTypeByPersistentTypeID(23) == nullptr)
        RegisterClass_MeshRenderer();
    if (TypeManager::Get().FindTypeByPersistentTypeID(93) == nullptr)
        RegisterClass_RuntimeAnimatorController();
    if (TypeManager::Get().FindTypeByPersistentTypeID(91) == nullptr)
        RegisterClass_AnimatorController();
    if (TypeManager::Get().FindTypeByPersistentTypeID(95) == nullptr)
        RegisterClass_Animator();
    jorvel_test::EnsureAnimationAssetClasses();
    // Comes after every registration above, so that it covers all the classes.
    TypeManager::Get().CallPostInitializeTypes();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    CreateJobQueue("Animator Benchmark Jobs", "Animator Worker", 4);
}

// The 200 animated hierarchies: a root with an animator, four children.
struct Crowd
{
    Crowd()
    {
        // Has to come first: the game objects below need the heaps and the registered types.
        StartObjectModel();
        for (int a = 0; a < kAnimators; ++a)
        {
            GameObject& root = CreateGameObject(core::string(("animated" + std::to_string(a)).c_str()), "Transform", nullptr);
            roots.push_back(&root);
            std::vector<Transform*> own;
            for (int c = 0; c < kPositions; ++c)
            {
                GameObject& child = CreateGameObject(core::string(("c" + std::to_string(c)).c_str()), "Transform", nullptr);
                child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
                own.push_back(child.QueryComponent<Transform>());
            }
            children.push_back(own);
            std::vector<std::vector<Key>> curves;
            for (int c = 0; c < kCurves; ++c)
                curves.push_back(CurveKeys(a, c));
            keys.push_back(curves);
        }
    }
    ~Crowd()
    {
        // Only roots are destroyed here, as the children were parented to them.
        for (GameObject* root : roots)
            DestroyObjectHighLevel(root);
    }

    // The three vectors run in parallel by animator: children[a][c] is a transform under roots[a],
    // and keys[a][c] holds the keys of curve c.
    std::vector<GameObject*> roots;
    std::vector<std::vector<Transform*>> children;
    std::vector<std::vector<std::vector<Key>>> keys;
};

VorlaEngine::Animation::GenericBinding TransformBinding(int child, uint32_t attribute)
{
    VorlaEngine::Animation::GenericBinding binding;
    // The path is the child's name, "c0" to "c3", so it must match the names Crowd gives or the
    // curve would not find its transform.
    binding.pathHash = jorvel::crc32(("c" + std::to_string(child)).c_str());
    binding.attribute = attribute;
    binding.persistentTypeID = VorlaEngine::Animation::kTransformPersistentTypeID;
    return binding;
}

void BM_AnimatorPasses_200Generic(benchmark::State& state)
{
    Crowd crowd;
    std::unique_ptr<DirectorManager> manager = std::make_unique<DirectorManager>();
    std::vector<jorvel_test::TestClip> clips;
    std::vector<AnimationClipPlayable*> playables;
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (int a = 0; a < kAnimators; ++a)
    {
        jorvel_test::ClipDesc desc;
        desc.curves.StreamCurves(crowd.keys[size_t(a)]);
        desc.stop = kLength;
        desc.loop = true;
        // Bindings go in the order of the curves: four positions take the first twelve, then two
        // rotations take the other eight.
        for (int c = 0; c < kPositions; ++c)
            desc.bindings.push_back(TransformBinding(c, VorlaEngine::Animation::kBindTransformPosition));
        for (int c = 0; c < kRotations; ++c)
            desc.bindings.push_back(TransformBinding(c, VorlaEngine::Animation::kBindTransformRotation));
        clips.push_back(jorvel_test::BuildClip(desc));
        Animator* animator = static_cast<Animator*>(AddComponent(*crowd.roots[size_t(a)], TypeOf<Animator>()));
        PlayableGraph* graph = manager->ConstructPlayableGraph();
        // Time is set by hand in the loop, so the graph must not also advance on its own.
        graph->SetTimeUpdateMode(DirectorUpdateMode::Manual);
        AnimationClipPlayable* playable = graph->ConstructPlayable<AnimationClipPlayable>();
        // The playable gets a bare pointer, so the clips vector has to keep the clip alive for as
        // long as the graph.
        playable->SetClip(clips.back().get());
        AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("clip");
        output->SetSourcePlayable(playable);
        output->SetTargetAnimator(animator);
        // Preparing here, once the output has its source and target, keeps that cost out of the
        // timed passes.
        if (!animator->Prepare())
        {
            state.SkipWithError("an animator did not prepare");
            return;
        }
        playables.push_back(playable);
        outputs.push_back(output);
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        time = std::fmod(time + 1.0f / 60.0f, kLength);
        for (AnimationClipPlayable* playable : playables)
            playable->SetTime(time);
        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);
    }
    benchmark::DoNotOptimize(crowd.children[0][0]->GetLocalPosition());
    state.counters["x"] = crowd.children[7][1]->GetLocalPosition().x;
    playables.clear();
    // The manager is declared after clips' crowd but before clips, so leaving it to scope exit
    // would destroy the clips first. Resetting it here ends it while the clips and animators still
    // exist.
    manager.reset();
}
BENCHMARK(BM_AnimatorPasses_200Generic)->Unit(benchmark::kMicrosecond);

// The key's segment, then its cubic: what a plain curve evaluation does.
float Evaluate(const std::vector<Key>& keys, float t)
{
    size_t k = 0;
    // Stopping at k + 2 keeps k + 1 in range, so at least two keys are needed. With five keys and
    // t = 0.6 it stops at k = 2, between 0.5 and 0.75, and s becomes 0.4.
    while (k + 2 < keys.size() && t >= keys[k + 1].time)
        ++k;
    const Key& a = keys[k];
    const Key& b = keys[k + 1];
    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // The cubic Hermite form: it gives a.value at s = 0 and b.value at s = 1. Slopes are per
    // second while s runs from 0 to 1, hence the factor dt.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outSlope + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * dt * b.inSlope;
}

void BM_StdCurveWrite_200(benchmark::State& state)
{
    Crowd crowd;
    float time = 0.0f;
    float values[kCurves];
    for (auto _ : state)
    {
        time = std::fmod(time + 1.0f / 60.0f, kLength);
        for (int a = 0; a < kAnimators; ++a)
        {
            const std::vector<std::vector<Key>>& curves = crowd.keys[size_t(a)];
            for (int c = 0; c < kCurves; ++c)
                values[c] = Evaluate(curves[size_t(c)], time);
            std::vector<Transform*>& own = crowd.children[size_t(a)];
            for (int c = 0; c < kPositions; ++c)
                own[size_t(c)]->SetLocalPosition(Vector3f(values[3 * c], values[3 * c + 1], values[3 * c + 2]));
            for (int c = 0; c < kRotations; ++c)
            {
                // Skips the 12 position values; the second quaternion starts at 12 + 4 = 16.
                const float* q = values + 3 * kPositions + 4 * c;
                // Each component is interpolated by itself and has its own phase, so the four do
                // not form a unit quaternion until normalised.
                own[size_t(c)]->SetLocalRotation(Normalize(Quaternionf(q[0], q[1], q[2], q[3])));
            }
        }
    }
    state.counters["x"] = crowd.children[7][1]->GetLocalPosition().x;
}
BENCHMARK(BM_StdCurveWrite_200)->Unit(benchmark::kMicrosecond);
} // namespace
