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
} // namespace
BENCHMARK_MAIN();
