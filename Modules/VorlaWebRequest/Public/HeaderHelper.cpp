/*
 * Stores request headers behind a gate. The checked setter runs name, value and system-header
 * tests in turn and returns at the first failure, so a refused header leaves the map as it was.
 * Values that pass go through the unchecked setter, which the request also calls directly for a
 * header that scripts may not set.
 */
#include "Modules/VorlaWebRequest/Public/HeaderHelper.h"

#include "Modules/VorlaWebRequest/Public/HttpHelper.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

const core::string* HeaderHelper::Get(const char* name) const
{
    HeaderMap::const_iterator found = m_Headers.find(name);
    return found != m_Headers.end() ? &found->second : nullptr;
}

WebError HeaderHelper::Set(const core::string& name, const core::string& value, bool replace)
{
    // A NUL inside the name would hide the rest of it from the checks below.
    if (name.empty() || std::strlen(name.c_str()) != name.size() || !HttpHelper::IsHeaderNameValid(name.c_str()))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    // The size is passed along so that a NUL inside the value is examined and refused. Whether
    // parentheses may open a comment depends on the name.
    if (!HttpHelper::IsHeaderValueValid(value.c_str(), value.size(), HttpHelper::HeaderAllowsComments(name.c_str())))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    // The hyphen is part of the prefix: "Sec-Mode" is refused here, "Secret" is not.
    if (BeginsWithCaseInsensitive(name.c_str(), "sec-") || BeginsWithCaseInsensitive(name.c_str(), "proxy-"))
        return kWebErrorCannotOverrideSystemHeaders;
    for (const char* system : HttpHelper::kInvalidHeaderNames)
    {
        if (std::strcmp(name.c_str(), system) == 0)
            return kWebErrorCannotOverrideSystemHeaders;
    }
    SetUnvalidated(name, value, replace);
    return kWebErrorOK;
}

void HeaderHelper::SetUnvalidated(const core::string& name, const core::string& value, bool replace)
{
    m_Headers.Set(name, value, replace);
}
