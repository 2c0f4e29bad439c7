// One canvas update of 2000 quads, half of them overlapping others, in three
// materials on two workers: expansion, sort, batches and the geometry job
// writing into the recording device's buffers. The argument is the number of
// distinct meshes (2000: one per element, as graphics have; 1: all share
// one). The anchor builds the same 2000 textured rectangles in three
// textures as one immediate-mode frame's vertex and index lists. CPU time is
// the whole process's, workers included.
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasData.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/RecordingDeviceHooks.h"

#include <benchmark/benchmark.h>
#include "Benchmarks/Support/ImGuiAnchor.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kQuads = 2000;
constexpr float kSize = 20.0f;

// Where quad i lies: the first half on a grid apart, each of the second
// half over one of the first, shifted by half a quad.
void QuadRect(int i, float& x, float& y)
{
    const int cell = i % (kQuads / 2);
    x = float(cell % 40) * 2 * kSize;
    y = float(cell / 40) * 2 * kSize;
    if (i >= kQuads / 2)
    {
        x += kSize / 2;
        y += kSize / 2;
    }
}

// A white textured quad of kSize at the origin; the caller owns the reference.
SharedMeshData* NewQuadMeshData()
{
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, kSize, 0), Vector3f(kSize, kSize, 0),
                                 Vector3f(kSize, 0, 0)};
    const ColorRGBA32 white[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                  ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    Mesh* quad = NewPlayerTestObject<Mesh>();
    quad->Reset();
    quad->SetVertices(corners, 4);
    quad->SetColors(white, 4);
    quad->SetUv(0, uv, 2, 4);
    quad->SetSubMeshCount(1, false);
    quad->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    return quad->AcquireSharedMeshData();
}

void RegisterBenchmarkClasses()
{
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_Mesh();
}

struct CanvasFixture
{
    RecordingDeviceHooks hooks;
    GfxDevice* device = nullptr;
    // Element i draws mesh i modulo their count: one each, as each graphic
    // has, or one for all.
    std::vector<SharedMeshData*> meshes;
    Material* materials[3] = {};
    std::vector<UI::UIInstruction> instructions;
    UI::Batches batches;

    explicit CanvasFixture(int meshCount)
    {
        g_RegisterMorePlayerTestClasses = &RegisterBenchmarkClasses;
        EnsurePlayerObjectClasses();
        // An OpenGL ES 3 recording device: buffers are real memory, draws are recorded.
        hooks.Install(&NewRecordingDevice<GfxDeviceRecording>);
        device = InitializeGfxDevice();
        CreateJobQueue("Canvas Jobs", "Canvas Worker", 2);
        for (int i = 0; i < meshCount; ++i)
            meshes.push_back(NewQuadMeshData());
        for (Material*& material : materials)
        {
            material = NewPlayerTestObject<Material>();
            material->Reset();
        }
        instructions.resize(kQuads);
        for (int i = 0; i < kQuads; ++i)
        {
            UI::UIInstruction& in = instructions[size_t(i)];
            float x, y;
            QuadRect(i, x, y);
            in.materials[0] = PPtr<Material>(materials[i % 3]);
            in.materialCount = 1;
            in.subMeshes[0] = meshes[size_t(i % meshCount)]->m_SubMeshes[0];
            in.meshData = meshes[size_t(i % meshCount)];
            in.texture = TextureID(uint32_t(1 + i % 3));
            in.transform = Matrix4x4f::identity;
            in.transform.SetTranslate(Vector3f(x, y, 0));
            in.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + kSize, y + kSize, 0));
            in.canvasBox = UI::VectorizedBox::FromBounds(in.canvasBounds);
        }
    }
    ~CanvasFixture()
    {
        batches.Destroy();
        for (SharedMeshData* mesh : meshes)
            mesh->Release();
        DestroyJobQueue();
        hooks.Restore();
    }
};

// The written vertices' x sum, checked against what the quads give, so that
// no iteration's work can be dropped.
void CheckWritten(benchmark::State& state, CanvasFixture& fixture, int count, double expectedSumX)
{
    GfxBuffer* vertices = fixture.batches.buffers != nullptr ? fixture.batches.buffers->vertexBuffer : nullptr;
    const float* written = vertices != nullptr ? static_cast<const float*>(fixture.device->BeginBufferWrite(
                                                     vertices, 0, vertices->GetBufferSize()))
                                               : nullptr;
    double sumX = 0;
    for (int v = 0; written != nullptr && v < 4 * count; ++v)
        sumX += written[size_t(v) * 6];
    if (written == nullptr || sumX != expectedSumX)
        state.SkipWithError("no geometry written");
    state.counters["sumX"] = sumX;
}

// Batches the fixture's first count quads per iteration, then checks that
// the geometry reached the buffers, for the timing to count: the x of every
// corner, summed (in Python over the rectangles), in whatever order the sort
// left them.
void BatchQuads(benchmark::State& state, CanvasFixture& fixture, int count, double expectedSumX)
{
    UI::CanvasJobData settings;
    settings.screenSpace = true;
    settings.bucketNormalizedSize = 0.1f;
    settings.minimumBucketSize = 160;
    for (auto _ : state)
    {
        UI::ScheduleUIJobsForInstructions(fixture.batches, count, fixture.instructions.data(), 1.0f, 4 * count,
                                          6 * count, &settings);
        CompleteFenceInternal(fixture.batches.batchFence);
        fixture.device->PutGeometryJobFence(fixture.batches.geometryJobID);
    }
    CheckWritten(state, fixture, count, expectedSumX);
    state.counters["batches"] = double(fixture.batches.batches.size());
    state.counters["draws"] = double(fixture.batches.subBatchesInUse);
}

void BM_CanvasBatch_2000Quads(benchmark::State& state)
{
    CanvasFixture fixture(int(state.range(0)));
    BatchQuads(state, fixture, kQuads, 6360000.0);
}
BENCHMARK(BM_CanvasBatch_2000Quads)
    ->Arg(kQuads)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The first 48 quads alone, of one mesh each, as a canvas of the home
// screen has a few dozen elements: the chain's fixed costs (allocations,
// the buffer writes' begin and end) outweigh its work there, and its batch
// steps and geometry job run on the calling thread.
void BM_CanvasBatch_48Quads(benchmark::State& state)
{
    CanvasFixture fixture(kQuads);
    BatchQuads(state, fixture, 48, 131200.0);
}
BENCHMARK(BM_CanvasBatch_48Quads)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

// The 2000 quads batched once, then per iteration the argument's many of
// their meshes give way to others of the same shape and back, as a text
// whose glyphs changed: no sort, the geometry written again. The check is
// the batching rows'.
void BM_CanvasSwap_2000Quads(benchmark::State& state)
{
    CanvasFixture fixture(kQuads);
    const int changed = int(state.range(0));
    std::vector<SharedMeshData*> others;
    for (int i = 0; i < changed; ++i)
        others.push_back(NewQuadMeshData());
    UI::CanvasJobData settings;
    settings.screenSpace = true;
    settings.bucketNormalizedSize = 0.1f;
    settings.minimumBucketSize = 160;
    settings.keepGeometryPlan = true;
    UI::ScheduleUIJobsForInstructions(fixture.batches, kQuads, fixture.instructions.data(), 1.0f, 4 * kQuads,
                                      6 * kQuads, &settings);
    CompleteFenceInternal(fixture.batches.batchFence);
    fixture.device->PutGeometryJobFence(fixture.batches.geometryJobID);
    std::vector<UI::MeshSwap> there, back;
    for (int i = 0; i < changed; ++i)
    {
        there.push_back(UI::MeshSwap{fixture.meshes[size_t(i)], others[size_t(i)]});
        back.push_back(UI::MeshSwap{others[size_t(i)], fixture.meshes[size_t(i)]});
    }
    const auto byFrom = [](const UI::MeshSwap& a, const UI::MeshSwap& b) { return a.from < b.from; };
    std::sort(there.begin(), there.end(), byFrom);
    std::sort(back.begin(), back.end(), byFrom);
    bool away = false;
    for (auto _ : state)
    {
        const std::vector<UI::MeshSwap>& swaps = away ? back : there;
        away = !away;
        if (!UI::ScheduleUIGeometryJobForSwappedMeshes(fixture.batches, swaps.data(), swaps.size(), 4 * kQuads,
                                                       6 * kQuads, settings))
            state.SkipWithError("no plan kept");
        CompleteFenceInternal(fixture.batches.batchFence);
        fixture.device->PutGeometryJobFence(fixture.batches.geometryJobID);
    }
    CheckWritten(state, fixture, kQuads, 6360000.0);
    fixture.batches.Destroy();
    for (SharedMeshData* mesh : others)
        mesh->Release();
}
BENCHMARK(BM_CanvasSwap_2000Quads)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_ImGui_2000Rects(benchmark::State& state)
{
    ImGuiIO& io = CreateImGuiAnchorContext();
    io.DisplaySize = ImVec2(1125, 2436);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    size_t commands = 0;
    for (auto _ : state)
    {
        ImGui::NewFrame();
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        for (int i = 0; i < kQuads; ++i)
        {
            float x, y;
            QuadRect(i, x, y);
            list->AddImage(reinterpret_cast<ImTextureID>(intptr_t(1 + i % 3)), ImVec2(x, y),
                           ImVec2(x + kSize, y + kSize));
        }
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
        commands = size_t(list->CmdBuffer.Size);
    }
    state.counters["draws"] = double(commands);
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGui_2000Rects)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
} // namespace
