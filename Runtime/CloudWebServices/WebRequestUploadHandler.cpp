/*
 * Builds the body handler in two steps, allocation under the web-request label and then AssignData
 * with the bytes.
 */
#include "Runtime/CloudWebServices/WebRequestUploadHandler.h"

WebRequestUploadHandler* WebRequestUploadHandler::Create(const void* data, size_t length)
{
    WebRequestUploadHandler* handler = VORLA_NEW(WebRequestUploadHandler, kMemWebRequest)();
    handler->AssignData(data, length);
    return handler;
}

WebRequestUploadHandler::~WebRequestUploadHandler() = default;
