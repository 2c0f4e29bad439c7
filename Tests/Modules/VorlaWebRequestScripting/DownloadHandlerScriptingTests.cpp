/*
 * Checks how download handlers hand their received bytes to scripts and how they refer to their
 * script object. The tests feed handlers directly through OnReceiveData, with no web request
 * behind them, then read the bytes back as managed arrays. The first test covers null, empty,
 * filled and non-storing handlers, the second runs a garbage collection over bound handlers, and
 * the third reads on the test thread while another thread appends. Handlers made here are given up
 * with Release, and in the threaded test only after the writer has been joined.
 */
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string ClassOf(ScriptingObjectPtr object)
{
    ScriptingClassPtr klass = scripting_object_get_class(object);
    return std::string(scripting_class_get_namespace(klass)) + "." + scripting_class_get_name(klass);
}

// Counts what it receives and keeps none of it.
struct PassingHandler : DownloadHandler
{
    // Returning the full length reports every byte as consumed, although nothing is stored.
    size_t OnReceiveData(const void*, size_t length) override
    {
        m_Received += length;
        return length;
    }
    void OnReceiveContentLength(size_t) override {}
    void OnCompleteContent() override {}
    const uint8_t* GetBytes() const override { return nullptr; }
    size_t GetMemorySize() const override { return 0; }
    // Non-zero after data arrives while GetBytes stays null, so a reader must not pair this length
    // with that pointer.
    size_t GetLength() const override { return size_t(m_Received); }
    float GetProgress() const override { return 0.0f; }
};
} // namespace

TEST(DownloadHandlerScripting, ByteArraysCopyTheBodyAndADestroyedHandlerRaises)
{
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(DownloadHandler::InternalGetByteArray(nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassOf(exception), "System.NullReferenceException");
    StackTraceInfo info;
    scripting_stack_trace_info_for(exception, info);
    EXPECT_NE(std::string(info.condition.c_str()).find("DownloadHandler has already been destroyed"), std::string::npos)
        << info.condition.c_str();

    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
    // The null-handler call left an exception here; without this reset the next null check would
    // fail on the old one.
    exception = nullptr;
    ScriptingArrayPtr empty = buffer->GetByteArrayForScript(&exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(empty, nullptr);
    // No data yet still yields a real array of length zero, not null.
    EXPECT_EQ(scripting_array_length(empty), 0u);

    const char body[] = "\x89PNG\r\n\x1a\n-body";
    // The minus one drops the literal's terminating zero, so 13 bytes are sent.
    buffer->OnReceiveData(body, sizeof(body) - 1);
    ScriptingArrayPtr first = DownloadHandler::InternalGetByteArray(buffer, &exception);
    ScriptingArrayPtr second = DownloadHandler::InternalGetByteArray(buffer, &exception);
    EXPECT_EQ(exception, nullptr);
    // Asserted rather than expected, because the memcmp below would read past a shorter array.
    ASSERT_EQ(scripting_array_length(first), sizeof(body) - 1);
    EXPECT_EQ(std::memcmp(scripting_array_element_ptr(first, 0, 1), body, sizeof(body) - 1), 0);
    // A new copy on every call.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::memcmp(scripting_array_element_ptr(second, 0, 1), body, sizeof(body) - 1), 0);
    buffer->Release();

    // Bytes handed on rather than kept give an empty array.
    PassingHandler* passing = VORLA_NEW(PassingHandler, kMemWebRequest)();
    passing->OnReceiveData(body, sizeof(body) - 1);
    ScriptingArrayPtr none = DownloadHandler::InternalGetByteArray(passing, &exception);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(scripting_array_length(none), 0u);
    passing->Release();
}

namespace
{
// Objects made here leave no reference on the test's stack.
__attribute__((noinline)) std::vector<DownloadHandlerBuffer*> BoundHandlers(int count)
{
    // Only the native handlers are returned; the managed objects are reachable through them alone,
    // via GetScriptingPtr.
    std::vector<DownloadHandlerBuffer*> handlers;
    for (int i = 0; i < count; ++i)
        handlers.push_back(DownloadHandlerBuffer::Create(scripting_object_new(GetCommonScriptingClasses().system_Object)));
    return handlers;
}
} // namespace

TEST(DownloadHandlerScripting, TheHandlerNeverKeepsItsScriptObjectAlive)
{
    std::vector<DownloadHandlerBuffer*> handlers = BoundHandlers(20);
    for (DownloadHandlerBuffer* handler : handlers)
        EXPECT_NE(handler->GetScriptingPtr(), nullptr);
    // Clears leftover stack words that the collector could take for references, so it has to run
    // before the collection.
    ScriptingTests::WipeStack();
    ScriptingTests::CollectThoroughly();
    int alive = 0;
    for (DownloadHandlerBuffer* handler : handlers)
        alive += handler->GetScriptingPtr() != nullptr ? 1 : 0;
    // The collector is conservative: a stray word may keep one.
    EXPECT_LE(alive, 2);
    for (DownloadHandlerBuffer* handler : handlers)
    {
        // Unbinds explicitly, since a few objects may have survived and still be linked.
        handler->SetScriptingPtr(nullptr);
        EXPECT_EQ(handler->GetScriptingPtr(), nullptr);
        handler->Release();
    }
}

// A script may read the data while the body is still arriving: every copy is
// a whole prefix of the body, however the array grows under it meanwhile.
TEST(DownloadHandlerScripting, DataReadWhileTheBodyArrivesIsAPrefixOfIt)
{
    // The division term breaks the 256-byte repeat of i * 7: byteAt(0) is 0 but byteAt(4096) is 1,
    // so bytes copied from the wrong offset are noticed.
    auto byteAt = [](size_t i) { return uint8_t((i * 7 + i / 4093) & 0xFF); };
    constexpr size_t kChunk = 1500;
    constexpr size_t kChunks = 6000;
    // A torn copy shows only when a growth lands inside it: a few bodies make it likely.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
        std::atomic<bool> finished{false};
        std::thread transport([&] {
            std::vector<uint8_t> chunk(kChunk);
            for (size_t c = 0; c < kChunks; ++c)
            {
                for (size_t i = 0; i < kChunk; ++i)
                    chunk[i] = byteAt(c * kChunk + i);
                buffer->OnReceiveData(chunk.data(), chunk.size());
            }
            // Set after the last append, so a reader that sees true knows the whole body was
            // delivered.
            finished.store(true);
        });
        size_t reads = 0, wrong = 0;
        // The second condition forces at least one read even if the writer finishes first.
        while (!finished.load() || reads == 0)
        {
            ScriptingExceptionPtr exception = nullptr;
            ScriptingArrayPtr copy = DownloadHandler::InternalGetByteArray(buffer, &exception);
            if (exception != nullptr || copy == nullptr)
            {
                ++wrong;
                // Leaves the loop rather than the test, because destroying a thread that was not
                // joined terminates the program.
                break;
            }
            const size_t length = scripting_array_length(copy);
            const uint8_t* bytes = static_cast<const uint8_t*>(scripting_array_element_ptr(copy, 0, 1));
            // Appends must appear whole: a length of 3000 passes, 3001 counts as wrong.
            wrong += length % kChunk != 0 ? 1 : 0;
            for (size_t i = 0; i < length; ++i)
                wrong += bytes[i] != byteAt(i) ? 1 : 0;
            ++reads;
        }
        transport.join();
        EXPECT_EQ(wrong, 0u) << reads << " reads";
        // Read after the join, so the total is final: 1500 * 6000 = 9000000 bytes.
        EXPECT_EQ(buffer->GetLength(), kChunk * kChunks);
        buffer->Release();
    }
}
