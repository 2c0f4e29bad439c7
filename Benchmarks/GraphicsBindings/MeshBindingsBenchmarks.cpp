// The script list path of mesh vertices beside a plain copy of the same
// bytes. The scripting start-up is the tests' environment, so the cases run
// inside one test of it.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/MeshScripts.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace VorlaEngineScripts;

namespace
{
// Passes a script list of vertices to a mesh in one case and copies as many bytes with memcpy in
// the other. Mesh, list and vectors are made before the timed loops, so the figures cover the
// transfer alone. Both report bytes processed from the same product, which makes the throughputs
// comparable.
constexpr int kVertices = 4000;

DravikObject* VertexList()
{
    DravikClass* vector3 = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Vector3");
    DravikObject* list = dravik_list_new(vector3, kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        Vector3Script v{float(i), float(i) * 0.5f, 1.0f};
        // The value goes in by address, so Vector3Script has to match the layout of the managed
        // Vector3.
        dravik_list_add(list, &v);
    }
    return list;
}

void BM_MeshSetVertices_List(benchmark::State& state)
{
    MeshScript* mesh = NewMesh();
    DravikObject* list = VertexList();
    for (auto _ : state)
    {
        MeshSetVerticesList(mesh, list);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kVertices) * int64_t(sizeof(Vector3Script)));
    // The script object only wraps an engine object; that one is looked up and destroyed here, so
    // repeated runs do not pile up meshes.
    DestroySingleObject(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh))));
}
BENCHMARK(BM_MeshSetVertices_List);

void BM_Memcpy_VertexBytes(benchmark::State& state)
{
    std::vector<Vector3Script> source(kVertices, Vector3Script{1.0f, 0.5f, 1.0f});
    std::vector<Vector3Script> target(kVertices);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(Vector3Script));
        benchmark::DoNotOptimize(target.data());
        // Together with the escaped pointer above, this makes the compiler treat the copied bytes
        // as used, so the copy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kVertices) * int64_t(sizeof(Vector3Script)));
}
BENCHMARK(BM_Memcpy_VertexBytes);

} // namespace
