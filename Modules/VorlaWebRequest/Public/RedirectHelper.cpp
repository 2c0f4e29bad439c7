/*
 * Enforces the redirect limit, tells which statuses change the method, and has script code resolve
 * a redirect target. The count and the limit belong to one request; the other two functions are
 * static and hold no state.
 */
#include "Modules/VorlaWebRequest/Public/RedirectHelper.h"

#include "Modules/VorlaWebRequest/Public/HttpHelper.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

WebError RedirectHelper::SetRedirectLimit(int32_t limit)
{
    // The cast turns a negative limit into a huge number, so -1 passes the second test whatever
    // the count. A limit of 5 after 7 redirects fails it.
    if (limit > 128 || uint32_t(limit) < m_RedirectCount)
        return kWebErrorRedirectLimitInvalid;
    m_RedirectLimit = limit < 0 ? kUnlimited : limit;
    return kWebErrorOK;
}

WebError RedirectHelper::OnRedirect(long status)
{
    if (status < HttpHelper::kFirstRedirectCode || status > HttpHelper::kLastRedirectCode || status == 304 || status == 306)
        return kWebErrorOK;
    ++m_RedirectCount;
    // The count has gone up already, so with a limit of 32 the 32nd redirect passes and the 33rd
    // fails; a limit of 0 fails the first.
    if (m_RedirectLimit != kUnlimited && m_RedirectCount > uint32_t(m_RedirectLimit))
        return kWebErrorTooManyRedirects;
    return kWebErrorOK;
}

bool RedirectHelper::RevertToGet(long status)
{
    return status == 302 || status == 303;
}

core::string RedirectHelper::RedirectTo(const core::string& url, const core::string& location)
{
    ScriptingMethodPtr redirectTo = GetVorlaWebRequestScriptingClasses().webRequestUtilsRedirectTo;
    if (redirectTo == nullptr)
        return core::string(kMemWebRequest);
    ScriptingInvocation invocation(redirectTo);
    invocation.AddString(url.c_str());
    invocation.AddString(location.c_str());
    // The exception is collected and logged below with its own prefix.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = invocation.Invoke<ScriptingStringPtr>(&exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, 0, "VorlaWebRequest redirect failed: ");
        return core::string(kMemWebRequest);
    }
    return core::string(scripting_cpp_string_for(result), kMemWebRequest);
}
