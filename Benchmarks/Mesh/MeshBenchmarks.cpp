// Rebuilding a UI-sized mesh (set its channels and indices, then upload to
// the recording device) against copying the same bytes once.
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Must stay a multiple of four, one quad per four vertices, and small enough for 16-bit indices;
// the highest index is 3999.
constexpr uint32_t kVertices = 4000;
// Six indices per quad: 4000 / 4 * 6 = 6000.
constexpr uint32_t kIndices = kVertices / 4 * 6;

void Prepare()
{
    // The static initialiser runs the setup once per process, however many benchmarks call
    // Prepare. Classes are registered before the type manager initialises them, and the device
    // comes last.
    static const bool ready = [] {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        FloatToHalfConverter::InitializePrecomputeTables();
        RegisterAllClasses();
        RegisterClass_Mesh();
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        // Starts from the hooks already in place, so replacing one leaves the others as they were.
        // They are set before InitializeGfxDevice so that the device is created with them.
        GfxDeviceShellHooks shell = GetGfxDeviceShellHooks();
        shell.getSelectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(shell);
        InitializeGfxDevice();
        return true;
    }();
    (void)ready;
}

// The quads of a UI: 1000 of them side by side, each two triangles.
struct UIGeometry
{
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colours;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;

    UIGeometry() : positions(kVertices), colours(kVertices), uvs(kVertices * 2), indices(kIndices)
    {
        for (uint32_t q = 0; q < kVertices / 4; ++q)
        {
            // Forty quads to a row, ten units apart: quad 41 lands at x = 10, y = 10. The corners
            // span nine units, which leaves a gap of one.
            const float x = float(q % 40) * 10.0f, y = float(q / 40) * 10.0f;
            const Vector3f corners[4] = { Vector3f(x, y, 0), Vector3f(x + 9, y, 0), Vector3f(x + 9, y + 9, 0),
                                          Vector3f(x, y + 9, 0) };
            for (int c = 0; c < 4; ++c)
            {
                positions[q * 4 + c] = corners[c];
                // Alpha is the quad number modulo 256, so quad 257 gets 1.
                colours[q * 4 + c] = ColorRGBA32(255, 255, 255, uint8_t(q));
                uvs[(q * 4 + c) * 2] = float(c & 1);
                uvs[(q * 4 + c) * 2 + 1] = float(c >> 1);
            }
            // Two triangles sharing the diagonal from corner 0 to corner 2: quad 1 gives 4, 5, 6
            // and 4, 6, 7.
            const uint32_t quad[6] = { q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3 };
            memcpy(&indices[q * 6], quad, sizeof(quad));
        }
    }
};

void BM_Mesh_RebuildUI(benchmark::State& state)
{
    // Must come before Produce, which needs the Mesh type registered.
    Prepare();
    UIGeometry ui;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Marked once, before the first upload, since the loop rewrites the mesh every time.
    mesh->MarkDynamic();
    for (auto _ : state)
    {
        mesh->SetVertices(ui.positions.data(), kVertices);
        mesh->SetColors(ui.colours.data(), kVertices);
        // The 2 is the number of floats per vertex, matching how UIGeometry packs its uvs.
        mesh->SetUv(0, ui.uvs.data(), 2, kVertices);
        mesh->SetIndices(ui.indices.data(), kIndices, 0, kPrimitiveTriangles, false);
        mesh->CreateMesh();
        benchmark::ClobberMemory();
    }
    // Twenty-four bytes per vertex are position 12, colour 4 and uv 8, and an index is stored in
    // two. One iteration counts 4000 * 24 + 6000 * 2 = 108000 bytes, as in BM_Memcpy_SameBytes.
    state.SetBytesProcessed(state.iterations() * int64_t(kVertices * 24 + kIndices * 2));
    DestroySingleObject(mesh);
}
BENCHMARK(BM_Mesh_RebuildUI);

// The same rebuild with the channels handed over together, as the UI's
// vertex helper fills its mesh.
void BM_Mesh_RebuildUI_Arrays(benchmark::State& state)
{
    Prepare();
    UIGeometry ui;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->MarkDynamic();
    // Holds plain pointers into the vectors of ui, which must therefore stay alive and keep their
    // size while the loop runs.
    MeshVertexArrays arrays;
    arrays.positions = ui.positions.data();
    arrays.colors = ui.colours.data();
    arrays.uvs[0] = ui.uvs.data();
    for (auto _ : state)
    {
        mesh->SetVertexArrays(arrays, kVertices);
        // Indices are not part of the arrays and still go in by their own call, as in
        // BM_Mesh_RebuildUI.
        mesh->SetIndices(ui.indices.data(), kIndices, 0, kPrimitiveTriangles, false);
        mesh->CreateMesh();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kVertices * 24 + kIndices * 2));
    DestroySingleObject(mesh);
}
BENCHMARK(BM_Mesh_RebuildUI_Arrays);

// A card's text upload while the canvas holds the data of the last one: the
// text's six channels at 280 vertices, each upload rewriting positions, both
// uvs and colours, the normals and tangents kept. The first row names the
// channels it rewrites, so the copy leaves their bytes out; the second lets
// the setters copy the whole data.
template<bool kNamesReplaced>
void TextUploadHeld(benchmark::State& state)
{
    Prepare();
    constexpr size_t kTextVertices = 280;
    std::vector<Vector3f> positions(kTextVertices), normals(kTextVertices, Vector3f(0, 0, -1));
    std::vector<Vector4f> tangents(kTextVertices, Vector4f(-1, 0, 0, 1));
    std::vector<float> uv0(kTextVertices * 2), uv1(kTextVertices * 2);
    std::vector<ColorRGBA32> colours(kTextVertices, ColorRGBA32(255, 255, 255, 255));
    for (size_t i = 0; i < kTextVertices; ++i)
    {
        positions[i] = Vector3f(float(i % 40) * 10.0f, float(i / 40) * 10.0f, 0);
        // The second uv set is the first with its components swapped: vertex 1 gets (1, 0) in uv0
        // and (0, 1) in uv1.
        uv0[2 * i] = uv1[2 * i + 1] = float(i & 1);
        uv0[2 * i + 1] = uv1[2 * i] = float(i >> 1 & 1);
    }
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Normals and tangents are set only here, so each unsharing in the loop has to carry them
    // over. Uvs and colours join in the first iteration.
    mesh->SetVertices(positions.data(), kTextVertices);
    mesh->SetNormals(normals.data(), kTextVertices);
    mesh->SetTangents(tangents.data(), kTextVertices);
    // This reference stands for the canvas: while it is held the data counts as shared, and the
    // next write has to separate from it.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    // Must list only channels that are rewritten in full right afterwards. A channel named here
    // but not set again would lose its contents.
    constexpr ShaderChannelMask kReplaced = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0) |
                                            (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelColor);
    for (auto _ : state)
    {
        // Has to run before the setters, because the first setter on shared data would otherwise
        // copy all of it. The condition is a template constant, so it costs nothing in the loop.
        if (kNamesReplaced)
            mesh->UnshareMeshDataReplacing(kReplaced);
        mesh->SetVertices(positions.data(), kTextVertices);
        mesh->SetUv(0, uv0.data(), 2, kTextVertices);
        mesh->SetUv(1, uv1.data(), 2, kTextVertices);
        mesh->SetColors(colours.data(), kTextVertices);
        // The old data is let go only after the setters have run, and the new data is taken at
        // once, so every iteration begins with shared data.
        held->Release();
        held = mesh->AcquireSharedMeshData();
        benchmark::ClobberMemory();
    }
    held->Release();
    // Sixty bytes per vertex: position 12, normal 12, tangent 16, two uvs 16 and colour 4, so
    // 16800 per upload. Both rows count the whole vertex, although only 32 bytes of it are
    // rewritten.
    state.SetBytesProcessed(state.iterations() * int64_t(kTextVertices * 60));
    DestroySingleObject(mesh);
}

void BM_Mesh_TextUploadHeld(benchmark::State& state)
{
    TextUploadHeld<true>(state);
}
BENCHMARK(BM_Mesh_TextUploadHeld);

void BM_Mesh_TextUploadHeld_WholeCopy(benchmark::State& state)
{
    TextUploadHeld<false>(state);
}
BENCHMARK(BM_Mesh_TextUploadHeld_WholeCopy);

// The rebuild's indices alone: 32-bit indices into the 16-bit buffer, checked
// against the vertex count.
void BM_Mesh_SetIndicesUI(benchmark::State& state)
{
    Prepare();
    UIGeometry ui;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Needed before the loop: the indices are checked against the vertex count, which would be
    // zero without this.
    mesh->SetVertices(ui.positions.data(), kVertices);
    for (auto _ : state)
    {
        mesh->SetIndices(ui.indices.data(), kIndices, 0, kPrimitiveTriangles, false);
        benchmark::ClobberMemory();
    }
    // Counts the 32-bit input, 6000 * 4 = 24000 bytes, not the 16-bit indices stored.
    state.SetBytesProcessed(state.iterations() * int64_t(kIndices * 4));
    DestroySingleObject(mesh);
}
BENCHMARK(BM_Mesh_SetIndicesUI);

// The bytes the rebuild ends with: the interleaved vertices and the 16-bit indices.
void BM_Memcpy_SameBytes(benchmark::State& state)
{
    const size_t bytes = size_t(kVertices) * 24 + size_t(kIndices) * 2;
    std::vector<uint8_t> source(bytes, 7), destination(bytes);
    for (auto _ : state)
    {
        // Both buffers are allocated before the loop, so the row times the copy alone.
        memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_Memcpy_SameBytes);
} // namespace
