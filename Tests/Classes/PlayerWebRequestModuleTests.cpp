// The running player on the built data folder holds the web-request module:
// its three module-manager entries are listed, its request factory and its
// EarlyUpdate step are installed, its manager is initialised, and a request
// for a local file, begun on the main thread in one frame, has read the file
// on the player's background workers a few frames later.
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestModule.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
const char kContent[] = "bytes on disk";

// Starts the request in frame 3 and polls it in later frames, without blocking the player loop.
// The two flags let the test tell a run that never got to frame 3 from a request that never
// completed.
class WebRequestModuleController : public playerscene::CountingController
{
public:
    ChildChecks check;
    std::string file;
    bool reached = false;
    bool finished = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 3)
            StartRequest();
        else if (m_Request != nullptr && !finished && m_Request->IsDone())
            FinishRequest();
    }

private:
    void StartRequest()
    {
        // Set before the checks, so that an early return below is not also reported as a frame
        // that was never reached.
        reached = true;
        ModuleManager* modules = ModuleManager::Get();
        check(modules->GetRegisterInternalCallsCallbacks().IsRegistered(&RegisterModuleICalls_VorlaWebRequest),
              "the internal-call entry");
        check(modules->GetInitializeModuleCallbacks().IsRegistered(&InitializeModule_VorlaWebRequest), "the initialisation entry");
        check(modules->GetCleanupModuleCallbacks().IsRegistered(&CleanupModule_VorlaWebRequest), "the clean-up entry");
        check(gPlayerLoopCallbacks.EarlyUpdate.VorlaWebRequestUpdate != nullptr, "the EarlyUpdate step");
        check(GetVorlaWebRequestManager().IsInitialized(), "the manager is initialised");
        const WebRequestFactory& factory = GetWebRequestFactory();
        // check hands back its condition, so the steps that would call through a null pointer stop
        // here. m_Request then stays null, FinishRequest is not run, and finished remains false.
        if (!check(factory.createRequest != nullptr && factory.createDownloadHandlerBuffer != nullptr, "the factory is installed"))
            return;

        m_Request = dynamic_cast<VorlaWebRequest*>(factory.createRequest());
        if (!check(m_Request != nullptr, "the factory makes the module's request"))
            return;
        // At least one, not exactly one, so that other requests in the player do not break the
        // check.
        check(GetVorlaWebRequestManager().GetRequestCount() >= 1, "the request is registered");
        m_Buffer = DownloadHandlerBuffer::Create(nullptr);
        m_Request->SetUrl(core::string(("file://" + file).c_str()));
        m_Request->SetDownloadHandler(m_Buffer);
        // This only starts the work; AfterFrame learns of its end through IsDone.
        check(m_Request->Begin() == kWebErrorOK, "the request begins");
    }

    void FinishRequest()
    {
        finished = true;
        check(m_Request->GetState() == VorlaWebRequest::kStateDone,
              "the request is done, state " + std::to_string(m_Request->GetState()));
        // A file that was read reports the HTTP success status although no server is involved.
        check(m_Request->GetResponseCode() == 200, "status 200");
        // Building the string from pointer and length needs no terminator in the buffer, and makes
        // a missing or extra byte fail the comparison.
        check(std::string(reinterpret_cast<const char*>(m_Buffer->GetBytes()), m_Buffer->GetLength()) == kContent,
              "the file's bytes arrived");
        // Released only after the checks, which still read the state and the buffer's bytes.
        m_Request->Release();
        m_Buffer->Release();
    }

    VorlaWebRequest* m_Request = nullptr;
    DownloadHandlerBuffer* m_Buffer = nullptr;
};
} // namespace

TEST(PlayerWebRequestModuleDeathTest, TheRunningPlayerHoldsTheWebRequestModule)
{
    const std::string folder = MakeTestFolder("webrequest-module");
    ASSERT_FALSE(folder.empty());
    const std::string file = folder + "/a.txt";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the player starts.
    std::ofstream(file, std::ios::binary) << kContent;
    // Runs inside the death test's child process. Any failed check turns into exit code 3, even
    // when the player itself ended with status 0.
    auto run = [&file] {
        WebRequestModuleController* controller = new WebRequestModuleController();
        controller->file = file;
        const int status = playerscene::RunBuiltPlayerHere(*controller, 120);
        controller->check(controller->reached, "frame 3 was reached");
        controller->check(controller->finished, "the request finished within the run");
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}
