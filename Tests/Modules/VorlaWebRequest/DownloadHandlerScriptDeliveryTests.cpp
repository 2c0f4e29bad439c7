// A script download handler's queued bytes reach its script object's methods
// on the main thread, in order, and a method that refuses or raises stops it.
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerScript.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Modules/VorlaWebRequest/VorlaWebRequestTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace webrequesttest;

namespace
{
class DownloadHandlerScriptDelivery : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseModuleScriptStandIns(); }
    static void TearDownTestSuite() { ScriptingTests::RestoreStandardMonoManager(); }
    void SetUp() override
    {
        Receiver() = ScriptReceiver();
        GetVorlaWebRequestManager().Initialize();
        ScriptingClassPtr klass =
            scripting_class_from_fullname("VorlaEngine.VorlaWebRequestModule.dll", "VorlaEngine.Networking", "DownloadHandler");
        ASSERT_NE(klass, nullptr);
        m_Object.AcquireStrong(scripting_object_new(klass));
    }
    void TearDown() override
    {
        m_Object.ReleaseAndClear();
        GetVorlaWebRequestManager().Cleanup();
    }

    // Main thread: the manager's update step, as many times as asked.
    static void Update(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            GetVorlaWebRequestManager().InvokeScriptHandlers();
    }

    static std::string Body(size_t length)
    {
        std::string body(length, '\0');
        for (size_t i = 0; i < length; ++i)
            body[i] = char((i * 31 + i / 251) & 0xFF);
        return body;
    }

    ScriptingGCHandle m_Object;
};
} // namespace

TEST_F(DownloadHandlerScriptDelivery, BytesArriveInOrderAcrossChunksWithTheLengthAnnouncedFirst)
{
    struct Case
    {
        const char* name;
        uint32_t preallocated; // 0: a new array per call
        size_t maxPerCall;
    };
    const std::string body = Body(100000);
    for (const Case c : {Case{"fresh arrays", 0, 1u << 20}, Case{"preallocated", 1000, 1000}})
    {
        SCOPED_TRACE(c.name);
        Receiver() = ScriptReceiver();
        ScriptingArrayPtr preallocated =
            c.preallocated != 0 ? scripting_array_new(GetCommonScriptingClasses().byte, 1, c.preallocated) : nullptr;
        DownloadHandlerScript* handler = DownloadHandlerScript::Create(m_Object.Resolve(), preallocated);
        ASSERT_EQ(handler->Prepare(), kWebErrorOK);
        EXPECT_EQ(handler->GetRefCount(), 2u);
        handler->OnReceiveContentLength(body.size());
        // Three pieces of unequal size: the queue spans more than one chunk.
        EXPECT_EQ(handler->OnReceiveData(body.data(), 10000), 10000u);
        EXPECT_EQ(handler->OnReceiveData(body.data() + 10000, 70000), 70000u);
        EXPECT_EQ(handler->OnReceiveData(body.data() + 80000, 20000), 20000u);
        Update();
        EXPECT_FALSE(handler->HasPendingData());
        ASSERT_EQ(Receiver().contentLengths.size(), 1u);
        EXPECT_EQ(Receiver().contentLengths[0], 100000);
        EXPECT_TRUE(Receiver().bytes == body) << Receiver().bytes.size();
        for (size_t i = 0; i < Receiver().lengths.size(); ++i)
        {
            EXPECT_GT(Receiver().lengths[i], 0);
            EXPECT_LE(size_t(Receiver().lengths[i]), c.maxPerCall);
            if (preallocated != nullptr)
            {
                EXPECT_EQ(Receiver().buffers[i], reinterpret_cast<DravikArray*>(preallocated));
            }
        }
        EXPECT_EQ(handler->GetLength(), body.size());
        // The script answers the progress on the main thread.
        EXPECT_FLOAT_EQ(handler->GetProgress(), 0.25f);

        // Nothing new: no call; completion reaches the script, then the manager lets go.
        const size_t calls = Receiver().lengths.size();
        Update();
        EXPECT_EQ(Receiver().lengths.size(), calls);
        EXPECT_EQ(Receiver().contentLengths.size(), 1u);
        handler->OnCompleteContent();
        EXPECT_EQ(Receiver().completes, 1);
        Update();
        EXPECT_EQ(handler->GetRefCount(), 1u);
        handler->Release();
    }
}

TEST_F(DownloadHandlerScriptDelivery, AMethodThatRefusesOrRaisesStopsTheHandler)
{
    struct Case
    {
        const char* name;
        size_t refuseCall;
        bool raiseOnContentLength;
        bool raiseOnData;
        size_t dataCalls;
    };
    const Case cases[] = {
        {"ReceiveData answers false", 2, false, false, 2},
        {"ReceiveData raises", 0, false, true, 1},
        {"ReceiveContentLength raises", 0, true, false, 0},
    };
    const std::string body = Body(3000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Receiver() = ScriptReceiver();
        Receiver().refuseCall = c.refuseCall;
        Receiver().raiseOnContentLength = c.raiseOnContentLength;
        Receiver().raiseOnData = c.raiseOnData;
        LogCapture quiet;
        DownloadHandlerScript* handler =
            DownloadHandlerScript::Create(m_Object.Resolve(), scripting_array_new(GetCommonScriptingClasses().byte, 1, 1000));
        handler->Prepare();
        handler->OnReceiveContentLength(body.size());
        ASSERT_EQ(handler->OnReceiveData(body.data(), body.size()), body.size());
        Update();
        EXPECT_EQ(Receiver().lengths.size(), c.dataCalls);
        EXPECT_FALSE(handler->HasPendingData());
        // Stopped: the transport's next bytes are refused, and the manager has let go.
        EXPECT_EQ(handler->OnReceiveData(body.data(), 10), 0u);
        EXPECT_EQ(handler->GetRefCount(), 1u);
        Update();
        EXPECT_EQ(Receiver().lengths.size(), c.dataCalls);
        handler->Release();
    }
}
