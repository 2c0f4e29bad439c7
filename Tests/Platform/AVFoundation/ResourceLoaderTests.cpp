#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/AVFoundation/ResourceLoaderTestKit.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace avfoundation;

namespace
{
dispatch::Queue* High() { return dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh); }

// Takes every request and answers none of them until cancelled.
class SilentDelegate : public AVAssetResourceLoaderDelegate
{
public:
    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader&,
                                                               const std::shared_ptr<AVAssetResourceLoadingRequest>&) override
    {
        ++taken;
        return true;
    }
    void resourceLoaderDidCancelLoadingRequest(AVAssetResourceLoader&, const std::shared_ptr<AVAssetResourceLoadingRequest>& request) override
    {
        if (request->isCancelled())
            ++cancelled;
    }
    std::atomic<int> taken{0}, cancelled{0};
};

class ResourceLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder("resource-loader");
        movie = MakeTestMovie(folder, "clip.mp4",
                              "-f lavfi -i testsrc=size=160x120:rate=10,noise=alls=60:allf=t -f lavfi -i sine=duration=2 -frames:v 20 "
                              "-c:v libx264 -qp 10 -pix_fmt yuv420p -c:a aac -shortest -movflags +faststart");
        ASSERT_FALSE(movie.empty());
    }
    std::string folder, movie;
};
} // namespace

// A delegate that answers a little per request and finishes: the reader asks
// again from where the answer ended, the first request asks for the content
// information, every range lies inside the file, and every block handed over
// is let go once read.
TEST_F(ResourceLoaderTest, ShortAnswersAreAskedAgainAndEveryBlockIsLetGo)
{
    FileBytesDelegate delegate(movie);
    delegate.maxPerRequest = 20000;
    {
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("vorlavideo://" + movie);
        asset->resourceLoader().setDelegate(&delegate, High());
        ASSERT_TRUE(LoadAssetKeys(asset, {"tracks", "playable", "duration"}));
        ASSERT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
        EXPECT_EQ(asset->tracks().size(), 2u);
        EXPECT_GT(delegate.requests.load(), 2);
        std::lock_guard<std::mutex> lock(delegate.mutex);
        ASSERT_FALSE(delegate.ranges.empty());
        EXPECT_EQ(delegate.ranges[0].first, 0);
        for (const auto& range : delegate.ranges)
        {
            EXPECT_GE(range.first, 0);
            EXPECT_GT(range.second, 0);
            EXPECT_LE(range.first + range.second, static_cast<int64_t>(delegate.bytes.size()));
        }
        asset->resourceLoader().setDelegate(nullptr, nullptr);
    }
    EXPECT_EQ(delegate.blocksOut.load(), 0);

    // A content length of nothing, or no delegate at all, fails the load.
    FileBytesDelegate empty("/no/such/file");
    for (AVAssetResourceLoaderDelegate* d : {static_cast<AVAssetResourceLoaderDelegate*>(&empty), static_cast<AVAssetResourceLoaderDelegate*>(nullptr)})
    {
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("vorlavideo://" + movie);
        asset->resourceLoader().setDelegate(d, d ? High() : nullptr);
        ASSERT_TRUE(LoadAssetKeys(asset, {"tracks"}));
        AVErrorRef error;
        EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), AVKeyValueStatusFailed);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription.find(movie), std::string::npos);
        asset->resourceLoader().setDelegate(nullptr, nullptr);
    }
}

// A delegate that never answers holds the load until it is cancelled; then
// the load ends as cancelled and the delegate hears of the cancelled
// request. Cleared, a delegate is called no more.
TEST_F(ResourceLoaderTest, CancellingEndsAWaitingLoad)
{
    SilentDelegate silent;
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("vorlavideo://" + movie);
    asset->resourceLoader().setDelegate(&silent, High());
    std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    asset->loadValuesAsynchronouslyForKeys({"tracks"}, [done] { done->set_value(); });
    while (silent.taken.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(finished.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoading);
    asset->cancelLoading();
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusCancelled);
    EXPECT_EQ(silent.cancelled.load(), 1);
    asset->resourceLoader().setDelegate(nullptr, nullptr);
    const int taken = silent.taken.load();

    // Requests issued after the delegate went are refused without calling it.
    AVAssetResourceLoader loader;
    loader.setDelegate(&silent, High());
    loader.setDelegate(nullptr, nullptr);
    EXPECT_FALSE(loader.Issue(loader.MakeRequest("vorlavideo:///x", true, 0, 2)));
    EXPECT_EQ(silent.taken.load(), taken);
}

// Data without a copy: the deallocator runs once, when the last holder lets go.
TEST(ResourceLoaderData, NoCopyDataRunsItsDeallocatorOnce)
{
    char bytes[16] = "0123456789";
    int freed = 0;
    {
        std::shared_ptr<Data> data = Data::dataWithBytesNoCopy(bytes, 10, [&](void* b, size_t n) {
            EXPECT_EQ(b, bytes);
            EXPECT_EQ(n, 10u);
            ++freed;
        });
        std::shared_ptr<Data> other = data;
        EXPECT_EQ(data->bytes(), bytes);
        EXPECT_EQ(data->length(), 10u);
        data.reset();
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 1);
    std::shared_ptr<Data> copy = Data::dataWithBytes(bytes, 4);
    bytes[0] = 'x';
    EXPECT_EQ(static_cast<const char*>(copy->bytes())[0], '0');
}
