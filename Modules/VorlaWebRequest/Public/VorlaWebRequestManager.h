#pragma once
// Keeps every live request, so that those still running are aborted at
// shutdown, and the script download handlers whose buffered data the main
// thread hands to script code each frame. Each list has its own mutex.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>

class VorlaWebRequest;

class VorlaWebRequestManager
{
public:
    VorlaWebRequestManager();
    virtual ~VorlaWebRequestManager();

    // Main thread, from the module's initialisation and clean-up. Cleanup
    // aborts the requests still in progress.
    void Initialize();
    void Cleanup();
    bool IsInitialized() const { return m_Initialized; }
    // From the request's constructor and destructor; any thread. Before
    // Initialize a request is logged and left unregistered.
    void Register(VorlaWebRequest* request);
    void Unregister(VorlaWebRequest* request);
    size_t GetRequestCount();

    // A script download handler (DownloadHandlerScript) has its InvokeScript
    // called each frame until that answers it has finished; the caller keeps
    // it alive meanwhile. Any thread.
    template<class T>
    void AddScriptHandler(T* handler)
    {
        AddScriptHandlerEntry(ScriptHandler{handler, [](void* self) { return static_cast<T*>(self)->InvokeScript(); }});
    }
    // Main thread, EarlyUpdate.
    void InvokeScriptHandlers();

protected:
    virtual void BackendRetain() {}
    virtual void BackendRelease() {}

private:
    struct ScriptHandler
    {
        void* handler;
        bool (*invoke)(void* handler);
    };
    void AddScriptHandlerEntry(const ScriptHandler& entry);

    dynamic_array<ScriptHandler> m_ScriptHandlers;
    Mutex m_ScriptHandlersLock;
    // The handlers' count, stored under the lock and read without it each
    // frame: a zero means none was added before the read (release/acquire);
    // one added concurrently from another thread runs next frame.
    std::atomic<size_t> m_ScriptHandlerCount{0};
    bool m_Initialized = false;
    dynamic_array<VorlaWebRequest*> m_Requests;
    Mutex m_RequestsLock;
};

// The singleton, made by the ordered start-up (or on first use).
VorlaWebRequestManager& GetVorlaWebRequestManager();
