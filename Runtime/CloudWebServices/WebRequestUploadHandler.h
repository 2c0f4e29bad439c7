#pragma once
// Sends an owned copy of a REST request's body; without a body it abandons the
// request. Read on the web request's threads.

#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandlerRaw.h"

class WebRequestUploadHandler : public UploadHandlerRaw
{
public:
    // Copies length bytes of data; reference count 1.
    static WebRequestUploadHandler* Create(const void* data, size_t length);

protected:
    WebRequestUploadHandler() = default;
    ~WebRequestUploadHandler() override;
};
