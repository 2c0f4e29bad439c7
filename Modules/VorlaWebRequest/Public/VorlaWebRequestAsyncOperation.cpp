/*
 * Ties a script-side wait to the lifetime of its request: the constructor takes a reference, and
 * InvokeCoroutine or the destructor gives it back, whichever comes first. With no request held,
 * the operation reports itself done and its progress as 1.
 */
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestAsyncOperation.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"

#include <algorithm>

VorlaWebRequestAsyncOperation::VorlaWebRequestAsyncOperation(VorlaWebRequest* request)
    : AsyncOperation(kMemWebRequest), m_Request(request)
{
    if (m_Request != nullptr)
        m_Request->Retain();
}

VorlaWebRequestAsyncOperation::~VorlaWebRequestAsyncOperation()
{
    if (m_Request != nullptr)
        m_Request->Release();
}

bool VorlaWebRequestAsyncOperation::IsDone()
{
    return m_Request == nullptr || m_Request->IsDone();
}

float VorlaWebRequestAsyncOperation::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const int handlers = (m_Request->GetDownloadHandler() != nullptr ? 1 : 0) + (m_Request->GetUploadHandler() != nullptr ? 1 : 0);
    if (handlers == 0)
        return 0.0f;
    // Averages over the handlers present: an upload at 1.0 and a download at 0.5 give 0.75, while
    // a lone download at 0.5 stays 0.5.
    const float progress = (m_Request->GetUploadProgress() + m_Request->GetDownloadProgress()) / static_cast<float>(handlers);
    return std::clamp(progress, 0.0f, 1.0f);
}

void VorlaWebRequestAsyncOperation::InvokeCoroutine()
{
    AsyncOperation::InvokeCoroutine();
    if (m_Request != nullptr)
    {
        m_Request->Release();
        // Keeps the destructor from releasing the same reference again.
        m_Request = nullptr;
    }
}
