#pragma once
// The request side of a header map: validated and unvalidated setters. Used by
// one thread at a time (the owner before start, the request's workers after).

#include "Modules/VorlaWebRequest/Public/HeaderMap.h"
#include "Modules/VorlaWebRequest/Public/WebError.h"

class HeaderHelper
{
public:
    // The value of the name (letter case ignored), or null.
    const core::string* Get(const char* name) const;
    const core::string* Get(const core::string& name) const { return Get(name.c_str()); }
    // Refuses invalid names (32), values (33) and system headers (34); stores nothing then.
    WebError Set(const core::string& name, const core::string& value, bool replace);
    // replace false appends "," and the value to a value already present.
    void SetUnvalidated(const core::string& name, const core::string& value, bool replace);

    const HeaderMap& GetHeaders() const { return m_Headers; }
    HeaderMap& GetHeaders() { return m_Headers; }

private:
    HeaderMap m_Headers;
};
