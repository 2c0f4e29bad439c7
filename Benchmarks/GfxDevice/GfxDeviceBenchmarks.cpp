// The main thread's cost of 10000 draw calls: straight to the recording
// device, against through the threaded client, whose render thread replays
// them on the same recording device. The render thread is drained outside
// the timed part, so the threaded figure is what the main thread pays. The
// device writes no text per call: formatting it would cost the direct side
// ten times what a device that draws nothing costs and flatter the client.
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include <benchmark/benchmark.h>

namespace
{
const int kDrawCalls = 10000;

struct Scene
{
    explicit Scene(GfxDevice& device)
    {
        GfxBufferDesc desc = {4096, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 32};
        vertices = device.CreateBuffer(desc, nullptr, 0);
        stream = {vertices, 32};
        range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0, 0};
    }
    void Draw(GfxDevice& device)
    {
        for (int i = 0; i < kDrawCalls; ++i)
        {
            range.firstVertex = uint32_t(i & 63);
            device.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, nullptr, 1);
        }
    }
    GfxBuffer* vertices;
    VertexStreamSource stream;
    DrawBuffersRange range;
};

void BM_DirectDrawCalls(benchmark::State& state)
{
    GfxDeviceRecording device(kGfxRendererMetal, 64, 32);
    device.SetWritesText(false);
    Scene scene(device);
    for (auto _ : state)
    {
        scene.Draw(device);
        state.PauseTiming();
        device.ClearRecord();
        state.ResumeTiming();
    }
    device.DeleteBuffer(scene.vertices);
    state.SetItemsProcessed(state.iterations() * kDrawCalls);
}
BENCHMARK(BM_DirectDrawCalls)->Unit(benchmark::kMicrosecond);

void BM_ThreadedDrawCalls(benchmark::State& state)
{
    const GfxThreadingMode saved = GetGfxThreadingMode();
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VORLA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, GfxDeviceClient::kMainQueueSize);
    GfxDeviceRecording* real = VORLA_NEW(GfxDeviceRecording, kMemGfxDevice)(kGfxRendererMetal, 64, 32);
    real->SetWritesText(false);
    client->GetWorker()->SetRealDevice(real);
    client->SetRealDevice(real);
    client->GetWorker()->Startup();
    Scene scene(*client);
    for (auto _ : state)
    {
        scene.Draw(*client);
        state.PauseTiming();
        client->FinishRendering();
        real->ClearRecord();
        state.ResumeTiming();
    }
    client->DeleteBuffer(scene.vertices);
    VORLA_DELETE(client, kMemGfxDevice);
    SetGfxThreadingMode(saved);
    state.SetItemsProcessed(state.iterations() * kDrawCalls);
}
BENCHMARK(BM_ThreadedDrawCalls)->Unit(benchmark::kMicrosecond);

// The matrices the overlay pass sets before each batch: its projection, then
// the identity view and world.
void BM_OverlayMatrices(benchmark::State& state)
{
    GfxDeviceRecording device(kGfxRendererMetal, 64, 32);
    Matrix4x4f projection;
    projection.SetOrtho(0, 1125, 0, 2436, -1000, 1000);
    const int kBatches = 64;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatches; ++i)
        {
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(Matrix4x4f::identity);
            device.SetWorldMatrix(Matrix4x4f::identity);
        }
        benchmark::DoNotOptimize(device.GetBuiltinParamValues().matrices[kShaderMatViewProj].m_Data[0]);
        benchmark::DoNotOptimize(device.GetBuiltinParamValues().matrices[kShaderMatInvView].m_Data[0]);
    }
    state.SetItemsProcessed(state.iterations() * kBatches);
}
BENCHMARK(BM_OverlayMatrices)->Unit(benchmark::kMicrosecond);

// A view that changes at every call, as cameras set theirs: nothing derived
// from the previous view can be kept.
void BM_ViewMatrix_Changing(benchmark::State& state)
{
    GfxDeviceRecording device(kGfxRendererMetal, 64, 32);
    Matrix4x4f projection;
    projection.SetOrtho(0, 1125, 0, 2436, -1000, 1000);
    device.SetProjectionMatrix(projection);
    Matrix4x4f views[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    views[1].m_Data[12] = 3.0f;
    views[1].m_Data[14] = -5.0f;
    const int kCalls = 64;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            device.SetViewMatrix(views[i & 1]);
        benchmark::DoNotOptimize(device.GetBuiltinParamValues().matrices[kShaderMatViewProj].m_Data[0]);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ViewMatrix_Changing)->Unit(benchmark::kMicrosecond);

// Calls written down as text and never read, as in the player: past the
// record's limit the older half is dropped again and again.
void BM_RecordingDevice_UnreadCalls(benchmark::State& state)
{
    GfxDeviceRecording device(kGfxRendererMetal, 64, 32);
    const int kCalls = 10000;
    int n = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i, ++n)
            device.SetViewport(RectT<int>(n & 1023, 0, 64, 32));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RecordingDevice_UnreadCalls)->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
