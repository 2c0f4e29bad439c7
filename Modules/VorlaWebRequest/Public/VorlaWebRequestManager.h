#pragma once
// Keeps every live request (aborted at shutdown) and the script download
// handlers whose data the main thread hands to script code each frame.

#include "Runtime/Threads/Mutex.h"

class VorlaWebRequest;
class DownloadHandlerScript;

class VorlaWebRequestManager
{
public:
    VorlaWebRequestManager();
    virtual ~VorlaWebRequestManager();

    void Initialize();
    void Cleanup();
    bool IsInitialized() const { return m_Initialized; }
    // From the request's constructor and destructor; any thread.
    void Register(VorlaWebRequest* request);
    void Unregister(VorlaWebRequest* request);
    // Main thread, EarlyUpdate.
    void InvokeScriptHandlers();

protected:
    virtual void BackendRetain() {}
    virtual void BackendRelease() {}

private:
    bool m_Initialized = false;
};

// The singleton; created by the ordered start-up.
VorlaWebRequestManager& GetVorlaWebRequestManager();
