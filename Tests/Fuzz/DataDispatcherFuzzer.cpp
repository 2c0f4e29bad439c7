// Bytes as one archived folder for the data dispatcher: NUL-separated words
// give the folder name, "e", "s", "g" and, when a fifth word is there, a "d"
// marker. The dispatcher searches, builds blocks and sends them to a client
// that answers at once with a status the first byte picks, until it is idle.
#include "Runtime/CloudWebServices/DataDispatcher.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Tests/Fuzz/FuzzArchiveFolder.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace VorlaEngine::CloudWebService;

namespace
{
struct InlineClient : IRestClient
{
    void Cleanup() override {}
    void PerformGet() override {}
    void PerformPost() override
    {
        ++posts;
        if (m_DataLength != 0 && m_Data == nullptr)
            abort();
        if (status >= 500 || status == 0)
            m_Downloader->OnAbort();
        else
            m_Downloader->OnCompleteContent();
    }
    bool IsDone() const override { return true; }
    void Abort() override {}
    int GetResponseStatus() override { return status; }
    WebRequestRestHeaderMap& GetEditableHeaders() override { return request; }
    WebRequestRestHeaderMap& GetResponseHeaders() override { return response; }
    void Begin() override {}
    WebRequestRestHeaderMap request, response;
    int status = 200;
    int posts = 0;
};

struct QueuedScheduler : ICloudJobScheduler
{
    bool ScheduleJob(JobFunction job, void* userData) override
    {
        jobs.push_back({job, userData});
        return true;
    }
    std::deque<std::pair<JobFunction, void*>> jobs;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = (FileSystem::Start(), QuietFuzzLog(), true);
    (void)s_Started;
    const std::string root = FuzzScratchFolder() + "/Dispatch";
    mkdir(root.c_str(), 0755);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = FuzzWords(bytes);
    const std::string folder = MakeFuzzArchiveFolder(root, words, {"e", "s", "g", "d"}).path;

    static const int kStatuses[] = {200, 404, 503, 0};
    InlineClient client;
    client.status = size > 0 ? kStatuses[data[0] % 4] : 200;
    CloudServiceConfig config;
    config.eventsPerBlock = size > 1 ? data[1] % 4 : 0;
    config.dispatchFormat = size > 2 ? data[2] % 4 : 2;
    config.jsonLinesUrl = "http://127.0.0.1:1/lines";
    config.jsonArrayUrl = "http://127.0.0.1:1/array";
    config.archivedSessionExpiry = size > 3 && data[3] % 2 ? 1 : 0;
    config.maxContinuousRequests = 0;
    static char buffer[2048];
    QueuedScheduler scheduler;
    {
        DataDispatcher dispatcher(client);
        if (!dispatcher.Initialize(core::string(root.c_str()), buffer, sizeof(buffer), &scheduler) ||
            !dispatcher.Start(config))
            abort();
        // A failing server keeps the block waiting: that ends the run too.
        for (int step = 0; step < 10000 && !scheduler.jobs.empty(); ++step)
        {
            std::pair<ICloudJobScheduler::JobFunction, void*> job = scheduler.jobs.front();
            scheduler.jobs.pop_front();
            job.first(job.second);
        }
        if (!scheduler.jobs.empty())
            abort();
        if (dispatcher.IsIdle() && dispatcher.GetWaitLength() != 0)
            abort();
        dispatcher.Stop();
        dispatcher.Close();
    }
    // Answered blocks leave no folder behind, and nothing outside it goes.
    if (!FuzzPathExists(root))
        abort();
    if (client.status != 503 && client.status != 0 && FuzzPathExists(folder + "/e"))
        abort();
    FileSystemEntry(folder.c_str()).Delete(true);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace std::string_literals;
    const std::vector<std::string> seeds = {
        "\x00\x02\x02\x00" "170000000000003.1a2b3c4d\0(3){\"type\":\"appStart\",\"ts\":1}\n{\"type\":\"b\"}\n\0{\"h\":1}\0"s,
        "\x01\x01\x01\x00" "12.00000000\0(abc\n(5)\n{\"a\":1}\n[1]\n{\"b\":2}\0\0" "3|http://127.0.0.1:1/p"s,
        "\x02\x00\x03\x01" "1.00000000\0{}\n{}\n\0{}\0" "4294967297\0"s,
        "\x00\x03\x00\x00" "99999999999999999999999.ffffffff\0{\"a\":1}\n\0\0\0d"s,
    };
    return SaveFuzzSeeds(folder, seeds);
}
