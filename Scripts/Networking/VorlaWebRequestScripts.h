#pragma once
// Script side of web requests (namespace VorlaEngine.Networking): the
// request, its asynchronous operation and the download and upload handlers.
// Each wraps its native object through the pointer in its first field and
// reaches it through the web-request internal calls; the setters turn the
// native result codes into script exceptions. Main thread, but the
// finalizers, which run on the collector's finalizer thread.

#include "Scripts/Engine/CoroutineScripts.h"

#include <cstddef>
#include <span>

namespace VorlaNetworkingScripts
{
struct DownloadHandlerScript
{
    DravikObject header;
    void* m_Ptr;   // the native handler, null once disposed
    static constexpr const char* kScriptClassName = "VorlaEngine.Networking.DownloadHandler";
};
static_assert(offsetof(DownloadHandlerScript, m_Ptr) == 16);

struct DownloadHandlerBufferScript
{
    DownloadHandlerScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Networking.DownloadHandlerBuffer";
};

struct UploadHandlerScript
{
    DravikObject header;
    void* m_Ptr;
    static constexpr const char* kScriptClassName = "VorlaEngine.Networking.UploadHandler";
};
static_assert(offsetof(UploadHandlerScript, m_Ptr) == 16);

struct VorlaWebRequestScript
{
    DravikObject header;
    void* m_Ptr;   // the native request, null once destroyed
    DownloadHandlerScript* m_DownloadHandler;
    UploadHandlerScript* m_UploadHandler;
    bool m_DisposeDownloadHandlerOnDispose;
    bool m_DisposeUploadHandlerOnDispose;
    static constexpr const char* kScriptClassName = "VorlaEngine.Networking.VorlaWebRequest";
};
static_assert(offsetof(VorlaWebRequestScript, m_Ptr) == 16);
static_assert(offsetof(VorlaWebRequestScript, m_DownloadHandler) == 24);
static_assert(offsetof(VorlaWebRequestScript, m_UploadHandler) == 32);
static_assert(offsetof(VorlaWebRequestScript, m_DisposeDownloadHandlerOnDispose) == 40);

struct VorlaWebRequestAsyncOperationScript
{
    VorlaEngineScripts::AsyncOperationScript base;
    VorlaWebRequestScript* m_WebRequest;
    static constexpr const char* kScriptClassName = "VorlaEngine.Networking.VorlaWebRequestAsyncOperation";
};
static_assert(offsetof(VorlaWebRequestAsyncOperationScript, m_WebRequest) == 32);

// The members the legacy download object and tests call directly.
VorlaWebRequestScript* VorlaWebRequestGet(DravikString* url);
VorlaWebRequestAsyncOperationScript* VorlaWebRequestSendWebRequest(VorlaWebRequestScript* self);
DravikString* VorlaWebRequestGetUrl(VorlaWebRequestScript* self);
bool VorlaWebRequestIsDone(VorlaWebRequestScript* self);
bool VorlaWebRequestIsNetworkError(VorlaWebRequestScript* self);
void VorlaWebRequestDispose(VorlaWebRequestScript* self);
// The handler's data through its virtual GetData: null in the base class.
DravikArray* DownloadHandlerGetDataOf(DownloadHandlerScript* self);

std::span<const DravikClassDefinition> GetVorlaWebRequestScriptClasses();
} // namespace VorlaNetworkingScripts
