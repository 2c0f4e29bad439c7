#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"

VorlaWebRequest* VorlaWebRequest::Create()
{
    return nullptr;
}

VorlaWebRequest::VorlaWebRequest() = default;
VorlaWebRequest::~VorlaWebRequest() = default;

WebError VorlaWebRequest::Begin()
{
    return GetState() == kStateCreated ? kWebErrorOK : kWebErrorAlreadySent;
}

void VorlaWebRequest::FinishDoRequest(WebError)
{
}

WebError VorlaWebRequest::GetError() const
{
    return kWebErrorOK;
}
