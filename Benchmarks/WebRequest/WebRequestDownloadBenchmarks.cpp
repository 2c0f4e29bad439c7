// One 64 MiB GET from a loopback server inside the process: through a web
// request with a buffer handler (transport, shell connection, libcurl multi
// thread, operation queue), beside libcurl's easy interface into a vector.

#include "Benchmarks/WebRequest/LoopbackServer.h"
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const size_t kBodySize = size_t(64) << 20;

LoopbackServer& Server()
{
    static LoopbackServer server(kBodySize);
    return server;
}

size_t AppendToVector(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::pair<CURL*, std::vector<uint8_t>>*>(user);
    // Reserved from the announced length, as the buffer handler does.
    if (body->second.capacity() == 0)
    {
        curl_off_t length = 0;
        if (curl_easy_getinfo(body->first, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            body->second.reserve(static_cast<size_t>(length));
    }
    body->second.insert(body->second.end(), data, data + size * count);
    return size * count;
}
} // namespace

static void BM_CurlEasy_Download64MiB(benchmark::State& state)
{
    const std::string url = Server().Url();
    for (auto _ : state)
    {
        std::pair<CURL*, std::vector<uint8_t>> body{curl_easy_init(), {}};
        curl_easy_setopt(body.first, CURLOPT_URL, url.c_str());
        curl_easy_setopt(body.first, CURLOPT_WRITEFUNCTION, &AppendToVector);
        curl_easy_setopt(body.first, CURLOPT_WRITEDATA, &body);
        // The receive buffer the URL-loading stand-in gives libcurl, so the
        // two differ only by the engine's layers.
        curl_easy_setopt(body.first, CURLOPT_BUFFERSIZE, 256L * 1024);
        const CURLcode result = curl_easy_perform(body.first);
        curl_easy_cleanup(body.first);
        if (result != CURLE_OK || body.second.size() != kBodySize)
        {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::DoNotOptimize(body.second.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlEasy_Download64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_WebRequest_Download64MiB(benchmark::State& state)
{
    if (!BackgroundJobQueueCreated())
        CreateBackgroundJobQueue();
    GetVorlaWebRequestManager().Initialize();
    const std::string url = Server().Url();
    for (auto _ : state)
    {
        VorlaWebRequest* request = VorlaWebRequest::Create();
        request->SetUrl(url.c_str());
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
        request->SetDownloadHandler(handler);
        request->Begin();
        // No main-thread job is needed: no redirect, no script operation. The
        // wait sleeps rather than spins, so it takes no core from the transfer.
        while (!request->IsDone())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const bool whole = request->GetError() == kWebErrorOK && handler->GetLength() == kBodySize;
        benchmark::DoNotOptimize(handler->GetBytes());
        handler->Release();
        request->Release();
        if (!whole)
        {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_WebRequest_Download64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
