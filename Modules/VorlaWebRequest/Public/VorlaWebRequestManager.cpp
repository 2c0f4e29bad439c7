/*
 * Tracks the live requests and the script handlers polled each frame, under two separate mutexes.
 * Register holds the backend before it lists a request, and Initialize takes a further hold for
 * the manager itself. Cleanup aborts what is still in progress and then drops the manager's hold.
 * Handlers stay listed until their invoke function answers true.
 */
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<VorlaWebRequestManager> s_VorlaWebRequestManager("VorlaWebRequestManager", "WebRequest", kMemWebRequest, 16,
                                                               kRuntimeStaticCreateOnInitialize, 0);

// Removes the entry at index by moving the last entry into its slot.
template<class T>
void EraseSwapBack(dynamic_array<T>& array, size_t index)
{
    // Order is not kept: removing index 0 from A, B, C leaves C, B. For the last index the entry
    // is assigned to itself and then popped, so that case needs no branch, but the array must not
    // be empty.
    array[index] = array.back();
    array.pop_back();
}
} // namespace

VorlaWebRequestManager::VorlaWebRequestManager()
    : m_ScriptHandlers(kMemWebRequest), m_Requests(kMemWebRequest)
{
}

VorlaWebRequestManager::~VorlaWebRequestManager() = default;

void VorlaWebRequestManager::Initialize()
{
    // A repeated call must not take a second hold on the backend, since Cleanup gives back just
    // one.
    if (m_Initialized)
        return;
    BackendRetain();
    m_Initialized = true;
}

void VorlaWebRequestManager::Cleanup()
{
    if (!m_Initialized)
        return;
    // Chains still end on workers meanwhile, and an aborted one may drop its
    // request's last reference and unregister it: abort a held copy of the
    // running ones, outside the list's lock.
    dynamic_array<VorlaWebRequest*> running(kMemWebRequest);
    {
        Mutex::AutoLock lock(m_RequestsLock);
        for (VorlaWebRequest* request : m_Requests)
        {
            // The reference taken here keeps the copied pointer valid once the lock is dropped; a
            // request that refuses TryRetain is left out.
            if (request->GetState() == VorlaWebRequest::kStateInProgress && request->TryRetain())
                running.push_back(request);
        }
    }
    for (VorlaWebRequest* request : running)
    {
        request->Abort();
        request->Release();
    }
    // Comes after the aborts, so that the manager's own hold on the backend lasts through them.
    BackendRelease();
    m_Initialized = false;
}

void VorlaWebRequestManager::Register(VorlaWebRequest* request)
{
    if (!m_Initialized)
    {
        ErrorString("Cannot create web request without initializing the system");
        return;
    }
    BackendRetain();
    Mutex::AutoLock lock(m_RequestsLock);
    m_Requests.push_back(request);
}

void VorlaWebRequestManager::Unregister(VorlaWebRequest* request)
{
    BackendRelease();
    Mutex::AutoLock lock(m_RequestsLock);
    // A request that was never listed matches nothing, and the list stays as it is.
    for (size_t i = 0; i < m_Requests.size(); ++i)
    {
        if (m_Requests[i] == request)
        {
            EraseSwapBack(m_Requests, i);
            return;
        }
    }
}

size_t VorlaWebRequestManager::GetRequestCount()
{
    Mutex::AutoLock lock(m_RequestsLock);
    return m_Requests.size();
}

void VorlaWebRequestManager::AddScriptHandlerEntry(const ScriptHandler& entry)
{
    Mutex::AutoLock lock(m_ScriptHandlersLock);
    m_ScriptHandlers.push_back(entry);
    // Stored while the lock is still held, so that the counts of concurrent adds are published in
    // the same order as the list changes.
    m_ScriptHandlerCount.store(m_ScriptHandlers.size(), std::memory_order_release);
}

void VorlaWebRequestManager::InvokeScriptHandlers()
{
    if (m_ScriptHandlerCount.load(std::memory_order_acquire) == 0)
        return;
    // Held while the handlers run, so an add from another thread waits for the whole pass to end.
    Mutex::AutoLock lock(m_ScriptHandlersLock);
    size_t i = 0;
    while (i < m_ScriptHandlers.size())
    {
        // A finished handler leaves; the entry moved into its slot runs at once.
        if (m_ScriptHandlers[i].invoke(m_ScriptHandlers[i].handler))
            EraseSwapBack(m_ScriptHandlers, i);
        else
            ++i;
    }
    m_ScriptHandlerCount.store(m_ScriptHandlers.size(), std::memory_order_release);
}

VorlaWebRequestManager& GetVorlaWebRequestManager()
{
    return *s_VorlaWebRequestManager;
}
