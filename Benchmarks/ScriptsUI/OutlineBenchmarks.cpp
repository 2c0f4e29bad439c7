// An outline over 500 quads in the vertex helper, beside the same fivefold
// copy (four offset, tinted copies and the original) done over a plain
// std::vector of UI vertices. The helper is refilled outside the timing.
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/UIVertex.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Effects/Shadow.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace VorlaEngineScripts;
using namespace UIScripts;

namespace
{
// Lays 500 quads out on a grid and feeds the same corners to two timed loops. One takes the script
// path: a game object gets an outline component, the helper is filled, and the effect rewrites
// that helper in place. The other keeps a flat list of six vertices per quad and copies by hand.
// Both count quads as their items, so the two rates compare directly.
constexpr int kOutlineQuads = 500;

// Quads sit 25 to a row, 10 units square, with corners running from the origin up, across and back
// down. Quad 27 is column 2 of row 1, so its corner 2 lies at (30, 20).
Vector3Script QuadCorner(int quad, int corner)
{
    const float x = float(quad % 25) * 10.0f + ((corner == 2 || corner == 3) ? 10.0f : 0.0f);
    const float y = float(quad / 25) * 10.0f + ((corner == 1 || corner == 2) ? 10.0f : 0.0f);
    return {x, y, 0.0f};
}

// Clearing first keeps the indices right, since q * 4 is a quad's first vertex only when the
// helper starts empty. A fill leaves 2000 vertices and 3000 indices.
void FillQuads(VertexHelperScript* vh)
{
    const Color32Script white{255, 255, 255, 255};
    const Vector2Script uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    VertexHelperClear(vh);
    for (int q = 0; q < kOutlineQuads; ++q)
    {
        for (int c = 0; c < 4; ++c)
            VertexHelperAddVert(vh, QuadCorner(q, c), white, uvs[c]);
        VertexHelperAddTriangle(vh, q * 4, q * 4 + 1, q * 4 + 2);
        VertexHelperAddTriangle(vh, q * 4 + 2, q * 4 + 3, q * 4);
    }
}

// An enabled outline on an active game object of its own.
ShadowScript* NewOutline(GameObject*& owner)
{
    RegisterUIScriptClasses();
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll", kUIAssembly});
    owner = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    owner->Reset();
    auto* rect = static_cast<UI::RectTransform*>(
        Object::Produce(TypeOf<UI::RectTransform>(), TypeOf<UI::RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    rect->Reset();
    owner->AddComponentInternal(rect);
    owner->Activate();
    core::string error;
    Vorla::Component* component = AddScriptComponent(*owner, UIClass("Outline"), &error);
    return component != nullptr ? reinterpret_cast<ShadowScript*>(Scripting::ScriptingWrapperFor(component)) : nullptr;
}

void BM_Outline_500Quads(benchmark::State& state)
{
    InitializeBatchDelete();
    GameObject* owner = nullptr;
    ShadowScript* outline = NewOutline(owner);
    if (outline == nullptr)
    {
        state.SkipWithError("no outline component");
        return;
    }
    VertexHelperScript* vh = NewVertexHelper();
    // The handle keeps the managed helper alive while native code uses it, so it is freed after
    // the last read of the vertex count.
    const uint32_t keep = dravik_gchandle_new(&vh->header, false);
    for (auto _ : state)
    {
        // The effect grows the helper in place; without a refill the second iteration would start
        // from 15000 vertices instead of 2000.
        state.PauseTiming();
        FillQuads(vh);
        state.ResumeTiming();
        BaseMeshEffectModifyMesh(&outline->base, vh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kOutlineQuads);
    // The effect leaves one vertex per triangle index, so the count is 500 * 6 * 5 = 15000 rather
    // than a multiple of the four shared corners.
    if (VertexHelperVertCount(vh) != kOutlineQuads * 6 * 5)
        state.SkipWithError("the outline did not make five copies");
    dravik_gchandle_free(keep);
    DestroyObjectHighLevel(owner);
    CleanupBatchDelete();
}
BENCHMARK(BM_Outline_500Quads);

void BM_StdVector_FivefoldCopy_500Quads(benchmark::State& state)
{
    std::vector<UI::UIVertex> stream;
    std::vector<UI::UIVertex> source;
    // Corners are written out in triangle order, two of them twice, giving 3000 source vertices.
    for (int q = 0; q < kOutlineQuads; ++q)
        for (int c : {0, 1, 2, 2, 3, 0})
        {
            UI::UIVertex v{};
            const Vector3Script p = QuadCorner(q, c);
            v.position = Vector3f(p.x, p.y, p.z);
            v.color = ColorRGBA32(255, 255, 255, 255);
            source.push_back(v);
        }
    const ColorRGBA32 tint(0, 0, 0, 128);
    const float offsets[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    for (auto _ : state)
    {
        stream.assign(source.begin(), source.end());
        const size_t n = stream.size();
        // Room for all five copies up front keeps push_back from reallocating during the passes.
        stream.reserve(n * 5);
        // A pass appends the untouched vertex and then overwrites the old slot with the shifted,
        // tinted one. With n = 3000, pass 0 turns 0 to 2999 into a copy and leaves originals at
        // 3000 to 5999 for pass 1; after pass 3 the originals end up last, at 12000 to 14999.
        for (int pass = 0; pass < 4; ++pass)
            for (size_t i = n * size_t(pass); i < n * size_t(pass + 1); ++i)
            {
                UI::UIVertex v = stream[i];
                stream.push_back(v);
                v.position.x += offsets[pass][0];
                v.position.y += offsets[pass][1];
                ColorRGBA32 c = tint;
                // The slot still holds the original here, so its alpha scales the tint's: 128 *
                // 255 / 255 stays 128.
                c.a = uint8_t(uint32_t(c.a) * stream[i].color.a / 255u);
                v.color = c;
                stream[i] = v;
            }
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kOutlineQuads);
}
BENCHMARK(BM_StdVector_FivefoldCopy_500Quads);
} // namespace
