#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/HeaderMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{
// Holds the creation reference and drops it at the end of the test.
struct BufferHandler
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
    ~BufferHandler() { handler->Release(); }
    DownloadHandlerBuffer* operator->() { return handler; }
};
} // namespace

TEST(DownloadHandlerBuffer, ProgressFollowsTheAnnouncedLengthUntilDone)
{
    BufferHandler buffer;
    EXPECT_EQ(buffer->GetRefCount(), 1u);
    EXPECT_FALSE(buffer->IsDone());
    EXPECT_EQ(buffer->GetProgress(), 0.0f);
    buffer->OnReceiveContentLength(100);
    EXPECT_GE(buffer->GetMemorySize(), 100u);
    EXPECT_EQ(buffer->GetProgress(), 0.0f);

    std::vector<uint8_t> body(100);
    std::iota(body.begin(), body.end(), uint8_t(0));
    EXPECT_EQ(buffer->OnReceiveData(body.data(), 50), 50u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.5f);
    EXPECT_EQ(buffer->OnReceiveData(body.data() + 50, 50), 50u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 1.0f);
    buffer->OnCompleteContent();
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(buffer->GetLength(), 100u);
    EXPECT_EQ(buffer->GetReceivedBytes(), 100u);
    EXPECT_EQ(std::memcmp(buffer->GetBytes(), body.data(), body.size()), 0);

    // Completion alone makes it 1, however little arrived.
    BufferHandler half;
    half->OnReceiveContentLength(100);
    half->OnReceiveData(body.data(), 50);
    EXPECT_FLOAT_EQ(half->GetProgress(), 0.5f);
    half->OnCompleteContent();
    EXPECT_EQ(half->GetProgress(), 1.0f);
    EXPECT_EQ(half->GetLength(), 50u);
}

TEST(DownloadHandlerBuffer, BodiesLongerThanAnnouncedAreKeptWholeAndProgressStaysAtMostOne)
{
    BufferHandler buffer;
    buffer->OnReceiveContentLength(4);
    const char text[] = "0123456789";
    buffer->OnReceiveData(text, 10);
    EXPECT_EQ(buffer->GetLength(), 10u);
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(std::memcmp(buffer->GetBytes(), text, 10), 0);
}

TEST(DownloadHandlerBuffer, AHugeAnnouncedLengthReservesAtMostTheCapAndTheBodyStillGrows)
{
    BufferHandler buffer;
    buffer->OnReceiveContentLength(size_t(1) << 40);
    EXPECT_LE(buffer->GetMemorySize(), DownloadHandlerBuffer::kMaxReserveFromContentLength);
    std::vector<uint8_t> body(100, 0xAB);
    EXPECT_EQ(buffer->OnReceiveData(body.data(), body.size()), 100u);
    EXPECT_EQ(buffer->GetLength(), 100u);
    EXPECT_LE(buffer->GetMemorySize(), DownloadHandlerBuffer::kMaxReserveFromContentLength);
    EXPECT_LT(buffer->GetProgress(), 1e-6f);
    EXPECT_GT(buffer->GetProgress(), 0.0f);

    // Past the cap the array grows as bytes come, keeping every byte.
    BufferHandler large;
    const size_t cap = DownloadHandlerBuffer::kMaxReserveFromContentLength;
    large->OnReceiveContentLength(cap + 3);
    EXPECT_EQ(large->GetMemorySize(), cap);
    std::vector<uint8_t> chunk(1 << 20);
    for (size_t sent = 0; sent < cap; sent += chunk.size())
    {
        std::fill(chunk.begin(), chunk.end(), uint8_t(sent >> 20));
        large->OnReceiveData(chunk.data(), chunk.size());
    }
    EXPECT_EQ(large->GetMemorySize(), cap);
    large->OnReceiveData("xyz", 3);
    EXPECT_EQ(large->GetLength(), cap + 3);
    EXPECT_FLOAT_EQ(large->GetProgress(), 1.0f);
    EXPECT_EQ(large->GetBytes()[cap - 1], uint8_t(63));
    EXPECT_EQ(std::memcmp(large->GetBytes() + cap, "xyz", 3), 0);
}

TEST(DownloadHandlerBuffer, TakesTheResponseContentTypeAndEstimatesTheTimeLeft)
{
    BufferHandler buffer;
    HeaderMap headers;
    headers.insert({"Server", "x"});
    buffer->ProcessHeaders(headers);
    EXPECT_TRUE(buffer->GetContentType().empty());
    headers.insert({"content-TYPE", "image/png"});
    buffer->ProcessHeaders(headers);
    EXPECT_STREQ(buffer->GetContentType().c_str(), "image/png");

    EXPECT_EQ(buffer->Prepare(), kWebErrorOK);
    buffer->OnReceiveData("abcd", 4);
    // Everything announced (the length so far) has arrived: nothing is left.
    EXPECT_EQ(buffer->GetETA(), 0.0);
    EXPECT_EQ(buffer->GetError(), kWebErrorOK);
    EXPECT_FALSE(buffer->HasPendingData());
}
