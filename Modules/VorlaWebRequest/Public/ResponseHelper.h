#pragma once
// One transfer attempt's response: its status and its own headers, which the
// transport reports with the appending form ("a" then "b" stores "a,b").

#include "Modules/VorlaWebRequest/Public/HeaderHelper.h"
#include "Modules/VorlaWebRequest/Public/StatusHelper.h"

class ResponseHelper : public StatusHelper
{
public:
    HeaderHelper& GetHeaders() { return m_Headers; }
    const HeaderHelper& GetHeaders() const { return m_Headers; }

private:
    HeaderHelper m_Headers;
};
