#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportVFS.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A buffer handler that records the blocks it is given and can act on the nth.
class RecordingHandler : public DownloadHandlerBuffer
{
public:
    static RecordingHandler* Create() { return VORLA_NEW(RecordingHandler, kMemWebRequest)(); }

    size_t OnReceiveData(const void* data, size_t length) override
    {
        blocks.push_back(length);
        if (onBlock && onBlock(blocks.size()))
            return length - 1;
        return DownloadHandlerBuffer::OnReceiveData(data, length);
    }
    void OnReceiveContentLength(size_t length) override
    {
        announced.push_back(length);
        DownloadHandlerBuffer::OnReceiveContentLength(length);
    }

    std::vector<size_t> blocks;
    std::vector<size_t> announced;
    // Called with the block's number (from 1); true refuses one byte of it.
    std::function<bool(size_t)> onBlock;
};

std::string PatternBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

class TransportVFSTest : public ::testing::Test
{
protected:
    // The file transport reads through the engine's file system.
    static void SetUpTestSuite() { FileSystem::Start(); }
    static void TearDownTestSuite() { FileSystem::Shutdown(); }

    void SetUp() override
    {
        folder = MakeTestFolder("transport-vfs");
        ASSERT_FALSE(folder.empty());
        handler = RecordingHandler::Create();
    }
    void TearDown() override { handler->Release(); }

    std::string Write(const char* name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    WebError Run(const std::string& url, uint32_t method = 0)
    {
        TransportDoRequestArgs args{};
        args.url = url.c_str();
        args.method = method;
        args.downloadHandler = handler;
        return transport.DoRequest(args);
    }
    std::string Received() const { return std::string(reinterpret_cast<const char*>(handler->GetBytes()), handler->GetLength()); }

    std::string folder;
    RecordingHandler* handler = nullptr;
    TransportVFS transport;
};
} // namespace

TEST(TransportVFSURIs, LocalFileURLsAreRecognisedAndMappedToPaths)
{
    struct Case
    {
        const char* url;
        bool handled;
        const char* path;
    };
    const Case cases[] = {
        {"FILE://localhost/data/a.png", true, "/data/a.png"},
        {"file:///var/x", true, "/var/x"},
        {"File://127.0.0.1/a", true, "/a"},
        {"file://LOCALHOST/a%20b", true, "/a%20b"},
        // What follows the host name is not examined.
        {"file://localhostx/a", true, "x/a"},
        {"file:////x", false, "//x"},
        {"file://host/a", false, "host/a"},
        {"file://", false, ""},
        {"file:/a", false, "file:/a"},
        {"http://localhost/a", false, "http://localhost/a"},
        {"", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TransportVFS::CanHandleURI(c.url), c.handled) << c.url;
        EXPECT_EQ(TransportVFS::UriToPath(c.url), core::string(c.path)) << c.url;
    }
}

TEST_F(TransportVFSTest, ReadsTheFileWholeInBlocksWithItsLengthAnnounced)
{
    const std::string bytes = PatternBytes(3 * TransportVFS::kBlockSize + 1234);
    const std::string path = Write("a.png", bytes);
    EXPECT_EQ(Run("FILE://localhost" + path), kWebErrorOK);
    EXPECT_EQ(transport.GetStatus(), 200);
    EXPECT_EQ(handler->announced, std::vector<size_t>{bytes.size()});
    EXPECT_EQ(handler->blocks, (std::vector<size_t>{TransportVFS::kBlockSize, TransportVFS::kBlockSize,
                                                    TransportVFS::kBlockSize, 1234}));
    EXPECT_TRUE(Received() == bytes);
    EXPECT_EQ(transport.PostRequest(), kWebErrorOK);
}

TEST_F(TransportVFSTest, AnEmptyFileSucceedsWithoutData)
{
    const std::string path = Write("empty", "");
    EXPECT_EQ(Run("file://" + path), kWebErrorOK);
    EXPECT_EQ(transport.GetStatus(), 200);
    EXPECT_TRUE(handler->blocks.empty());
    EXPECT_EQ(handler->GetLength(), 0u);
}

TEST_F(TransportVFSTest, AMissingFileIs404AndAnHttpError)
{
    EXPECT_EQ(Run("file://" + folder + "/missing.png"), kWebErrorGenericHttpError);
    EXPECT_EQ(transport.GetStatus(), 404);
    EXPECT_TRUE(handler->announced.empty());
}

TEST_F(TransportVFSTest, OnlyGetIsServed)
{
    const std::string path = Write("a.png", "abc");
    for (uint32_t method : {1u, 2u, 3u, 4u})
    {
        EXPECT_EQ(Run("file://" + path, method), kWebErrorInvalidMethod) << method;
        EXPECT_EQ(transport.GetStatus(), 0) << method;
    }
    EXPECT_TRUE(handler->blocks.empty());
}

TEST_F(TransportVFSTest, AHandlerRefusingABlockAbortsTheReadEvenAtTheLastBlock)
{
    const std::string path = Write("a.png", PatternBytes(2 * TransportVFS::kBlockSize + 10));
    struct Case
    {
        size_t refusedBlock;
        size_t blocksSeen;
    };
    // Refusing the last block must not leave the attempt looking whole.
    for (Case c : {Case{1, 1}, Case{3, 3}})
    {
        TransportVFS fresh;
        RecordingHandler* refusing = RecordingHandler::Create();
        refusing->onBlock = [&](size_t block) { return block == c.refusedBlock; };
        TransportDoRequestArgs args{};
        args.url = ("file://" + path).c_str();
        args.downloadHandler = refusing;
        EXPECT_EQ(fresh.DoRequest(args), kWebErrorAborted) << c.refusedBlock;
        EXPECT_EQ(refusing->blocks.size(), c.blocksSeen) << c.refusedBlock;
        EXPECT_EQ(fresh.Prepare(), kWebErrorAborted);
        refusing->Release();
    }
}

TEST_F(TransportVFSTest, AnAbortStopsTheReadAtTheNextBlockAndStays)
{
    const std::string path = Write("a.png", PatternBytes(3 * TransportVFS::kBlockSize));
    EXPECT_EQ(transport.Prepare(), kWebErrorOK);
    handler->onBlock = [&](size_t) {
        transport.Abort();
        return false;
    };
    EXPECT_EQ(Run("file://" + path), kWebErrorAborted);
    EXPECT_EQ(handler->blocks.size(), 1u);
    EXPECT_EQ(transport.Prepare(), kWebErrorAborted);
    EXPECT_EQ(Run("file://" + path), kWebErrorAborted);
    EXPECT_EQ(handler->blocks.size(), 1u);
}

TEST_F(TransportVFSTest, AFileThatShrinksWhileReadIsAShortRead)
{
    const std::string path = Write("a.png", PatternBytes(2 * TransportVFS::kBlockSize));
    handler->onBlock = [&](size_t) {
        EXPECT_EQ(truncate(path.c_str(), 0), 0);
        return false;
    };
    EXPECT_EQ(Run("file://" + path), kWebErrorReadError);
    EXPECT_EQ(handler->blocks.size(), 1u);
}

TEST_F(TransportVFSTest, WorksWithoutADownloadHandler)
{
    const std::string path = Write("a.png", PatternBytes(TransportVFS::kBlockSize + 1));
    TransportDoRequestArgs args{};
    args.url = ("file://" + path).c_str();
    EXPECT_EQ(transport.DoRequest(args), kWebErrorOK);
    EXPECT_EQ(transport.GetStatus(), 200);
}
