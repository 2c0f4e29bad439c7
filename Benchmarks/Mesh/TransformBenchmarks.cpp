// The strided position-and-normal routine against the same transform written
// as a plain glm loop over the same bytes.
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Math/Matrix4x4.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kVertices = 10000;
// Position, normal, two UV floats: the common dynamic-batching layout.
constexpr int kStride = 32;

struct Fixture
{
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    Matrix4x4f matrix;

    Fixture() : source(size_t(kVertices) * kStride + 16), destination(size_t(kVertices) * kStride)
    {
        // Eight floats make up one 32-byte vertex.
        for (size_t i = 0; i < size_t(kVertices) * 8; ++i)
        {
            // Values run from -12 to 12 in steps of 0.25. The cycle of 97 shares no factor with 8,
            // so neighbouring vertices differ.
            const float f = float(i % 97) * 0.25f - 12.0f;
            memcpy(source.data() + i * 4, &f, 4);
        }
        matrix.SetIdentity();
        // A rotation about z with cosine 0.8 and sine 0.6. As 0.64 + 0.36 = 1, lengths are kept
        // and normals need no renormalising. The translation set below is (3, 0, -2).
        matrix.Get(0, 0) = 0.8f;
        matrix.Get(0, 1) = -0.6f;
        matrix.Get(1, 0) = 0.6f;
        matrix.Get(1, 1) = 0.8f;
        matrix.Get(0, 3) = 3.0f;
        matrix.Get(2, 3) = -2.0f;
    }
};

void BM_TransformVerticesStrided_XYZN(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        // Reads position and normal from the start of each vertex, and copies the 8 bytes of uvs
        // at offset 24 as they are.
        TransformVerticesStridedARM(f.destination.data(), f.matrix, kVertices, f.source.data(), 12, -1, kStride,
                                    f.source.data() + 24, kStride, 8, 0, 0);
        benchmark::DoNotOptimize(f.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_TransformVerticesStrided_XYZN);

void BM_Glm_TransformLoop(benchmark::State& state)
{
    Fixture f;
    glm::mat4 m;
    // A raw copy of 16 floats, which relies on m_Data having glm's column-major order.
    memcpy(&m, f.matrix.m_Data, 64);
    // The upper 3x3 leaves out the translation, which must not move normals. For a pure rotation
    // it is also the correct normal matrix.
    const glm::mat3 n(m);
    for (auto _ : state)
    {
        const uint8_t* src = f.source.data();
        uint8_t* dst = f.destination.data();
        for (uint32_t v = 0; v < kVertices; ++v, src += kStride, dst += kStride)
        {
            glm::vec3 p, normal;
            memcpy(&p, src, 12);
            memcpy(&normal, src + 12, 12);
            // With w = 1 the translation applies: (1, 0, 0) becomes (3.8, 0.6, -2).
            const glm::vec3 tp = glm::vec3(m * glm::vec4(p, 1.0f));
            const glm::vec3 tn = n * normal;
            memcpy(dst, &tp, 12);
            memcpy(dst + 12, &tn, 12);
            memcpy(dst + 24, src + 24, 8);
        }
        benchmark::DoNotOptimize(f.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_Glm_TransformLoop);
} // namespace

