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
#include <cstring>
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

// One record's vertices as the geometry job writes them, from a text's
// full vertices (every channel, 76 bytes apart) under a translation: 56
// glyphs of 4 corners, into a plain canvas's 24-byte vertices (argument 0)
// or a rich text canvas's 60 with normals, second UVs and tangents (25).
// The floor beside it moves the same bytes of each vertex with no
// transform, the least any writer does.
constexpr int kGlyphVertices = 224;

SharedMeshData* NewGlyphRunMeshData()
{
    std::vector<Vector3f> points, normals;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uv;
    for (int v = 0; v < kGlyphVertices; ++v)
    {
        const float x = float(v / 4) * 9.0f + float((v & 2) >> 1) * 8.0f;
        points.push_back(Vector3f(x, float(v & 1) * 12.0f - 0.5f, 0));
        normals.push_back(Vector3f(0, 0, -1));
        tangents.push_back(Vector4f(1, 0, 0, -1));
        colors.push_back(ColorRGBA32(20, 20, 24, 255));
        uv.insert(uv.end(), {float(v % 16) / 16.0f, float(v / 16) / 16.0f});
    }
    Mesh* run = NewPlayerTestObject<Mesh>();
    run->Reset();
    run->SetVertices(points.data(), kGlyphVertices);
    run->SetNormals(normals.data(), kGlyphVertices);
    run->SetTangents(tangents.data(), kGlyphVertices);
    run->SetColors(colors.data(), kGlyphVertices);
    for (int i = 0; i < 4; ++i)
        run->SetUv(i, uv.data(), 2, kGlyphVertices);
    return run->AcquireSharedMeshData();
}

struct GlyphRunFixture
{
    SharedMeshData* mesh = nullptr;
    UI::TransformGeometryInstruction record = {};
    std::vector<uint8_t> out;

    explicit GlyphRunFixture(int flags) : out(size_t(UI::CalculateVertexStride(flags)) * kGlyphVertices)
    {
        g_RegisterMorePlayerTestClasses = &RegisterBenchmarkClasses;
        EnsurePlayerObjectClasses();
        mesh = NewGlyphRunMeshData();
        record.meshData = mesh;
        record.vertexCount = kGlyphVertices;
        record.transform = Matrix4x4f::identity;
        record.transform.SetTranslate(Vector3f(-85, -183, 0));
        record.colorMultiplier = ColorRGBAf(1, 1, 1, 1);
        record.valid = true;
    }
    ~GlyphRunFixture() { mesh->Release(); }
};

void BM_WriteVertices_GlyphRun(benchmark::State& state)
{
    const int flags = int(state.range(0));
    GlyphRunFixture fixture(flags);
    for (auto _ : state)
    {
        UI::WriteRecordVertices(fixture.record, flags, false, fixture.out.data());
        benchmark::DoNotOptimize(fixture.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.out.size()));
}
BENCHMARK(BM_WriteVertices_GlyphRun)->Arg(0)->Arg(25);

// The channels of each layout, copied one after another per vertex.
template<bool Rich>
void CopyGlyphRun(const VertexDataInfo& vertices, uint8_t* o)
{
    const uint8_t* in = vertices.GetDataPtr();
    const size_t stride = vertices.GetStream(0).stride;
    const size_t normalAt = vertices.GetChannel(kShaderChannelNormal).offset;
    const size_t colorAt = vertices.GetChannel(kShaderChannelColor).offset;
    const size_t uv0At = vertices.GetChannel(kShaderChannelTexCoord0).offset;
    const size_t uv1At = vertices.GetChannel(kShaderChannelTexCoord1).offset;
    const size_t tangentAt = vertices.GetChannel(kShaderChannelTangent).offset;
    for (int v = 0; v < kGlyphVertices; ++v, o += Rich ? 60 : 24)
    {
        const uint8_t* vertex = in + size_t(v) * stride;
        std::memcpy(o, vertex, 12);
        if constexpr (Rich)
        {
            std::memcpy(o + 12, vertex + normalAt, 12);
            std::memcpy(o + 24, vertex + colorAt, 4);
            std::memcpy(o + 28, vertex + uv0At, 8);
            std::memcpy(o + 36, vertex + uv1At, 8);
            std::memcpy(o + 44, vertex + tangentAt, 16);
        }
        else
        {
            std::memcpy(o + 12, vertex + colorAt, 4);
            std::memcpy(o + 16, vertex + uv0At, 8);
        }
    }
}

void BM_VertexCopy_GlyphRunFloor(benchmark::State& state)
{
    const int flags = int(state.range(0));
    GlyphRunFixture fixture(flags);
    for (auto _ : state)
    {
        if (flags == 25)
            CopyGlyphRun<true>(fixture.mesh->m_VertexData, fixture.out.data());
        else
            CopyGlyphRun<false>(fixture.mesh->m_VertexData, fixture.out.data());
        benchmark::DoNotOptimize(fixture.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.out.size()));
}
BENCHMARK(BM_VertexCopy_GlyphRunFloor)->Arg(0)->Arg(25);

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
