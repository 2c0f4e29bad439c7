#pragma once
// A fixture's end for the web requests it started. An aborted request's chain
// still runs its last steps on the background queue, and the network thread
// can still be delivering its end: the fixture destroys that queue next, so it
// waits until every request is gone first.

#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Tests/Support/WaitUntil.h"

#include <chrono>
#include <thread>

// False when a request outlived the wait (one the test itself still holds).
inline bool EndWebRequestsForTest()
{
    VorlaWebRequestManager& manager = GetVorlaWebRequestManager();
    manager.Cleanup();
    return StepUntil(
        [] {
            GetBackgroundJobQueue().ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&manager] { return manager.GetRequestCount() == 0; }, std::chrono::seconds(10));
}
