// One mixer pass over eight weighted inputs of 64 floats and 32 transforms,
// beside the same weighted sum in plain loops over the same arrays (rotations
// kept on the first contribution's hemisphere, the rest filled from the base
// values, rotations normalised).
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/Support/AnimationPoseSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Times a weighted blend of eight poses, once through a mixer playable fed by pose sources and
// once with StdWeightedBlend on plain arrays. MakePose and WeightOf give both the same input.
// Before timing, the mixer benchmark runs each blend once and reports an error if a float,
// rotation or scale differs by more than 1e-4. Building the poses and the graph is not timed.
constexpr uint32_t kFloats = 64;
constexpr uint32_t kTransforms = 32;
constexpr int kInputs = 8;

// The weights run from 0.05 to 0.19 and add up to 0.96, deliberately below 1 in effect: the blend
// has 0.04 left to fill from the base values.
float WeightOf(int input) { return 0.05f + 0.02f * float(input); }

// Input i's values, deterministic; some rotations on the far hemisphere.
struct InputPose
{
    std::vector<float> floats;
    // Four floats a transform, so transform t starts at 4 * t. Positions and scales carry 0 in the
    // fourth place, rotations carry w there.
    std::vector<float> positions, rotations, scales;
};

InputPose MakePose(int input)
{
    InputPose pose;
    for (uint32_t f = 0; f < kFloats; ++f)
        pose.floats.push_back(std::sin(0.3f * float(f + 7 * input)));
    for (uint32_t t = 0; t < kTransforms; ++t)
    {
        const float a = 0.05f * float(t) + 0.2f * float(input);
        // A quaternion and its negative are the same rotation, so flipping every third one leaves
        // the pose alone but makes the blend deal with signs.
        const float sign = (t + input) % 3 == 0 ? -1.0f : 1.0f;
        const float s = std::sin(a), c = std::cos(a);
        for (float v : {0.1f * float(t), float(input), -0.5f * a, 0.0f})
            pose.positions.push_back(v);
        // A turn about x by 2a; sine and cosine of the same angle keep its length at 1.
        for (float v : {sign * s, 0.0f, 0.0f, sign * c})
            pose.rotations.push_back(v);
        for (float v : {1.0f + 0.01f * float(input), 1.0f, 1.0f, 0.0f})
            pose.scales.push_back(v);
    }
    return pose;
}

struct Blended
{
    // Sized here so that the blend can write by index and never allocates while timed.
    std::vector<float> floats = std::vector<float>(kFloats);
    std::vector<float> positions = std::vector<float>(4 * kTransforms);
    std::vector<float> rotations = std::vector<float>(4 * kTransforms);
    std::vector<float> scales = std::vector<float>(4 * kTransforms);
};

// Base values: 0 floats and positions, identity rotations, unit scales (w 0).
void StdWeightedBlend(const std::vector<InputPose>& poses, const float* weights, Blended& out)
{
    float sum = 0.0f;
    for (int i = 0; i < kInputs; ++i)
        sum += weights[i];
    // The share the inputs leave over, 0.04 with the weights used here; it stays 0 when they reach
    // 1 or more.
    const float fill = sum < 1.0f ? 1.0f - sum : 0.0f;
    for (uint32_t f = 0; f < kFloats; ++f)
    {
        float v = 0.0f;
        for (int i = 0; i < kInputs; ++i)
            v += poses[i].floats[f] * weights[i];
        out.floats[f] = v;
    }
    for (uint32_t k = 0; k < 4 * kTransforms; ++k)
    {
        float p = 0.0f, s = 0.0f;
        for (int i = 0; i < kInputs; ++i)
        {
            p += poses[i].positions[k] * weights[i];
            s += poses[i].scales[k] * weights[i];
        }
        out.positions[k] = p;
        // Only x, y and z have a base scale of 1, so w gets no fill. A y scale of 1 in all inputs
        // gives 0.96 + 0.04 = 1.
        out.scales[k] = s + (k % 4 == 3 ? 0.0f : fill);
    }
    for (uint32_t t = 0; t < kTransforms; ++t)
    {
        float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < kInputs; ++i)
        {
            const float* r = &poses[i].rotations[4 * t];
            // Compares the input with the sum so far. A negative result means opposite
            // hemispheres, where adding directly would cancel rather than blend.
            const float d = q[0] * r[0] + q[1] * r[1] + q[2] * r[2] + q[3] * r[3];
            // Negating the weight is the same as adding the negated quaternion. The first input
            // has only a zero sum to compare with, so it sets the hemisphere.
            const float w = i > 0 && d < 0.0f ? -weights[i] : weights[i];
            for (int c = 0; c < 4; ++c)
                q[c] += r[c] * w;
        }
        // The identity on the sum's hemisphere.
        q[3] += q[3] < 0.0f ? -fill : fill;
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Weighted sums of unit quaternions are generally shorter than 1, so the division restores
        // a pure rotation.
        for (int c = 0; c < 4; ++c)
            out.rotations[4 * t + c] = q[c] / length;
    }
}

void BM_StdWeightedBlend_8Inputs(benchmark::State& state)
{
    std::vector<InputPose> poses;
    float weights[kInputs];
    for (int i = 0; i < kInputs; ++i)
    {
        poses.push_back(MakePose(i));
        weights[i] = WeightOf(i);
    }
    Blended out;
    for (auto _ : state)
    {
        StdWeightedBlend(poses, weights, out);
        benchmark::DoNotOptimize(out.floats.data());
        benchmark::DoNotOptimize(out.rotations.data());
        // Makes the compiler assume that the results are read, so the writes cannot be dropped
        // between iterations.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdWeightedBlend_8Inputs);

void BM_MixerPlayable_8Inputs(benchmark::State& state)
{
    // The queue is made before the manager and destroyed after the inner block, so the graph and
    // its playables live wholly within its lifetime.
    CreateJobQueue("Mixer Benchmark Jobs", "Mixer Benchmark Worker", 1);
    {
        std::unique_ptr<DirectorManager> manager = std::make_unique<DirectorManager>();
        PlayableGraph* graph = manager->ConstructPlayableGraph();
        AnimationPoseLayout layout(kFloats, kTransforms);
        AnimationMixerPlayable* mixer = graph->ConstructPlayable<AnimationMixerPlayable>();
        // The inputs must exist before sources are connected to them by index.
        mixer->SetInputCount(kInputs);
        std::vector<InputPose> poses;
        float weights[kInputs];
        for (int i = 0; i < kInputs; ++i)
        {
            poses.push_back(MakePose(i));
            weights[i] = WeightOf(i);
            PoseSourcePlayable* source = graph->ConstructPlayable<PoseSourcePlayable>();
            source->SetOutputCount(1);
            // The source needs a state of the layout's shape before its values can be filled in
            // below.
            source->SetPose(layout.NewState());
            jorvel::ValueArray& values = source->Values();
            for (uint32_t f = 0; f < kFloats; ++f)
                values.m_FloatValues.Get()[f] = poses[i].floats[f];
            for (uint32_t t = 0; t < kTransforms; ++t)
            {
                const float* p = &poses[i].positions[4 * t];
                const float* r = &poses[i].rotations[4 * t];
                const float* s = &poses[i].scales[4 * t];
                values.m_PositionValues.Get()[t] = math::float4(p[0], p[1], p[2], p[3]);
                values.m_QuaternionValues.Get()[t] = math::float4(r[0], r[1], r[2], r[3]);
                values.m_ScaleValues.Get()[t] = math::float4(s[0], s[1], s[2], s[3]);
            }
            // Joins the source's output 0 to the mixer's input i; the weight is then set on that
            // same input.
            Playable::Connect(source, mixer, 0, i);
            mixer->SetInputWeight(i, weights[i]);
        }

        // Both sides must compute the same blend.
        Blended expected;
        StdWeightedBlend(poses, weights, expected);
        // One untimed run into the layout's output, which the comparison below reads.
        mixer->ProcessAnimation(layout.constant, layout.input, layout.output);
        float worst = 0.0f;
        for (uint32_t f = 0; f < kFloats; ++f)
            worst = std::fmax(worst, std::fabs(expected.floats[f] - layout.Out().m_FloatValues.Get()[f]));
        for (uint32_t t = 0; t < kTransforms; ++t)
            for (int c = 0; c < 4; ++c)
            {
                const math::float4& q = layout.Out().m_QuaternionValues.Get()[t];
                const math::float4& s = layout.Out().m_ScaleValues.Get()[t];
                // Components are compared directly, so a quaternion of opposite sign counts as a
                // difference even though it is the same rotation.
                worst = std::fmax(worst, std::fabs(expected.rotations[4 * t + c] - (&q.x)[c]));
                worst = std::fmax(worst, std::fabs(expected.scales[4 * t + c] - (&s.x)[c]));
            }
        // After an error the benchmark loop runs no iterations, so control still reaches the
        // clean-up below.
        if (worst > 1e-4f)
            state.SkipWithError("the mixer and the plain loops disagree");

        for (auto _ : state)
        {
            mixer->ProcessAnimation(layout.constant, layout.input, layout.output);
            benchmark::DoNotOptimize(layout.Out().m_FloatValues.Get());
            benchmark::ClobberMemory();
        }
    }
    DestroyJobQueue();
}
BENCHMARK(BM_MixerPlayable_8Inputs);
} // namespace
