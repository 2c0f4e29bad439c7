#pragma once
// The operation script code waits on for a request; holds one reference to
// its request until the completion has been handed to the main thread.

#include "Runtime/Misc/AsyncOperation.h"

class VorlaWebRequest;

class VorlaWebRequestAsyncOperation : public AsyncOperation
{
public:
    // Takes a reference to the request.
    explicit VorlaWebRequestAsyncOperation(VorlaWebRequest* request);
    ~VorlaWebRequestAsyncOperation() override;

    bool IsDone() override;
    float GetProgress() override;
    // Main thread: resumes the coroutine, then lets the request go.
    void InvokeCoroutine() override;

    VorlaWebRequest* GetRequest() const { return m_Request; }

private:
    VorlaWebRequest* m_Request;
};
