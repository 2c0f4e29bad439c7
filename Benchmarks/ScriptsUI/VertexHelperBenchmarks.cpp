// 4000 quads through the vertex helper into the worker mesh, beside the same
// nine channels kept in std::vectors and set into the same native mesh. The
// scripting start-up is the tests' environment, so the cases run inside one
// test of it.
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <vector>

using namespace VorlaEngineScripts;
using namespace UIScripts;

namespace
{
// Builds a grid of quads and loads it into a mesh in two ways, with the filling and the upload
// both inside the timed loop. The first goes through the helper's script-side calls and checks the
// mesh's vertex count afterwards. The second writes the channels itself and calls the native
// setters one by one. Both take their corners from the same function and their mesh from NewMesh,
// so they differ in the path and not in the geometry.
constexpr int kQuads = 4000;

// Goes from the script wrapper to the native mesh cached in it. The result is dereferenced without
// a check, so the wrapper must still have its native object.
Mesh& NativeOf(MeshScript* mesh)
{
    return *static_cast<Mesh*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh)));
}

// The grid is 64 quads wide. Quad 65 is column 1 of row 1, so its corner 3 lies at (20, 10).
Vector3Script Corner(int quad, int corner)
{
    const float x = float(quad % 64) * 10.0f + ((corner == 2 || corner == 3) ? 10.0f : 0.0f);
    const float y = float(quad / 64) * 10.0f + ((corner == 1 || corner == 2) ? 10.0f : 0.0f);
    return {x, y, 0.0f};
}

void BM_VertexHelper_FillMesh_4000Quads(benchmark::State& state)
{
    RegisterUIScriptClasses();
    VertexHelperScript* vh = NewVertexHelper();
    uint32_t keep = dravik_gchandle_new(&vh->header, false);
    MeshScript* mesh = NewMesh();
    const Color32Script white{255, 255, 255, 255};
    const Vector2Script uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (auto _ : state)
    {
        // Clearing is part of the measured work, and it makes start = q * 4 the index of the
        // quad's first vertex again.
        VertexHelperClear(vh);
        for (int q = 0; q < kQuads; ++q)
        {
            const int start = q * 4;
            for (int c = 0; c < 4; ++c)
                VertexHelperAddVert(vh, Corner(q, c), white, uvs[c]);
            VertexHelperAddTriangle(vh, start, start + 1, start + 2);
            VertexHelperAddTriangle(vh, start + 2, start + 3, start);
        }
        VertexHelperFillMesh(vh, mesh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    // Corners are shared between a quad's two triangles, so 4000 quads give 16000 vertices for
    // 24000 indices.
    if (NativeOf(mesh).GetVertexCount() != kQuads * 4)
        state.SkipWithError("the mesh did not take the quads");
    dravik_gchandle_free(keep);
    DestroySingleObject(&NativeOf(mesh));
}
BENCHMARK(BM_VertexHelper_FillMesh_4000Quads);

void BM_StdChannels_FillMesh_4000Quads(benchmark::State& state)
{
    MeshScript* mesh = NewMesh();
    Mesh& native = NativeOf(mesh);
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uv0, uv1, uv2, uv3;
    std::vector<Vector4f> tangents;
    std::vector<uint32_t> indices;
    const Vector2f uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (auto _ : state)
    {
        // Clearing a vector keeps its capacity, so after the first iteration the channels refill
        // without allocating.
        for (auto* v : {&positions, &normals})
            v->clear();
        for (auto* v : {&uv0, &uv1, &uv2, &uv3})
            v->clear();
        colors.clear();
        tangents.clear();
        indices.clear();
        for (int q = 0; q < kQuads; ++q)
        {
            const uint32_t start = uint32_t(q) * 4;
            for (int c = 0; c < 4; ++c)
            {
                const Vector3Script p = Corner(q, c);
                positions.emplace_back(p.x, p.y, p.z);
                colors.push_back(ColorRGBA32(255, 255, 255, 255));
                uv0.push_back(uvs[c]);
                // The channels that carry no varying data are still filled for every vertex, so
                // all the per-vertex arrays reach 16000 entries.
                uv1.emplace_back(0.0f, 0.0f);
                uv2.emplace_back(0.0f, 0.0f);
                uv3.emplace_back(0.0f, 0.0f);
                normals.emplace_back(0.0f, 0.0f, -1.0f);
                tangents.emplace_back(1.0f, 0.0f, 0.0f, -1.0f);
            }
            // Same winding and diagonal as the helper's two triangles: quad 1 gives 4, 5, 6, 6, 7,
            // 4.
            for (uint32_t i : {start, start + 1, start + 2, start + 2, start + 3, start})
                indices.push_back(i);
        }
        // The same mesh is reused, so the previous iteration's contents are dropped before the new
        // channels go in.
        native.Clear(true);
        native.SetVertices(positions.data(), positions.size());
        native.SetColors(colors.data(), colors.size());
        const std::vector<Vector2f>* channels[] = {&uv0, &uv1, &uv2, &uv3};
        // The setter takes a pointer to the first float and the number of floats per vertex, here
        // 2. Calling front() needs a filled channel, which holds because kQuads is above zero.
        for (int channel = 0; channel < 4; ++channel)
            native.SetUv(channel, &channels[channel]->front().x, 2, channels[channel]->size());
        native.SetNormals(normals.data(), normals.size());
        native.SetTangents(tangents.data(), tangents.size());
        native.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
        native.RecalculateBounds();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    DestroySingleObject(&native);
}
BENCHMARK(BM_StdChannels_FillMesh_4000Quads);

} // namespace
