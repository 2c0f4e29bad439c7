#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerScript.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct ScriptHandler
{
    DownloadHandlerScript* handler = DownloadHandlerScript::Create(nullptr);
    ~ScriptHandler() { handler->Release(); }
    DownloadHandlerScript* operator->() { return handler; }
};
} // namespace

// The transport's thread stops queueing once the waiting bytes reach the
// threshold, and an abort lets it go with what it had queued.
TEST(DownloadHandlerScript, TheTransportWaitsForRoomAndAnAbortReleasesIt)
{
    ScriptHandler script;
    script->SetWaitThreshold(64);
    // More than one chunk holds, so the wait comes between two chunks.
    const std::vector<uint8_t> body(3u << 20, 0x5A);
    std::atomic<size_t> accepted{~size_t(0)};
    std::thread transport([&] { accepted.store(script->OnReceiveData(body.data(), body.size())); });
    while (!script->HasPendingData())
        std::this_thread::yield();
    EXPECT_GE(script->GetMemorySize(), 64u);
    script->OnAbort();
    transport.join();
    EXPECT_GT(accepted.load(), 0u);
    EXPECT_LT(accepted.load(), body.size());
    EXPECT_FALSE(script->HasPendingData());
    EXPECT_EQ(script->OnReceiveData(body.data(), 10), 0u);
}

TEST(DownloadHandlerScript, TheManagerHoldsItFromPrepareUntilItIsFinished)
{
    // No script assembly here: the class table reports its missing methods.
    LogCapture quiet;
    GetVorlaWebRequestManager().Initialize();
    ScriptHandler script;
    EXPECT_EQ(script->Prepare(), kWebErrorOK);
    EXPECT_EQ(script->Prepare(), kWebErrorOK);
    EXPECT_EQ(script->GetRefCount(), 2u);
    // Nothing arrived yet: it stays.
    GetVorlaWebRequestManager().InvokeScriptHandlers();
    EXPECT_EQ(script->GetRefCount(), 2u);
    script->OnAbort();
    GetVorlaWebRequestManager().InvokeScriptHandlers();
    EXPECT_EQ(script->GetRefCount(), 1u);
    GetVorlaWebRequestManager().InvokeScriptHandlers();
    EXPECT_EQ(script->GetRefCount(), 1u);
    GetVorlaWebRequestManager().Cleanup();
}

// Without a script object to take them, the first bytes stop the handler and
// its request then fails through its transport.
TEST(DownloadHandlerScript, BytesNobodyTakesStopTheHandler)
{
    LogCapture quiet;
    GetVorlaWebRequestManager().Initialize();
    ScriptHandler script;
    EXPECT_EQ(script->GetBytes(), nullptr);
    EXPECT_TRUE(script->OnCompleteContentRequiresMain());
    script->Prepare();
    script->OnReceiveContentLength(20);
    EXPECT_EQ(script->OnReceiveData("0123456789", 10), 10u);
    EXPECT_TRUE(script->HasPendingData());
    GetVorlaWebRequestManager().InvokeScriptHandlers();
    EXPECT_FALSE(script->HasPendingData());
    EXPECT_EQ(script->OnReceiveData("0123456789", 10), 0u);
    EXPECT_EQ(script->GetRefCount(), 1u);
    GetVorlaWebRequestManager().Cleanup();
}
