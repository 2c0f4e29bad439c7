/*
 * Sorts a status into error, redirect or complete. The tests read the status through the virtual
 * getter, so a subclass that overrides it changes their answers too.
 */
#include "Modules/VorlaWebRequest/Public/StatusHelper.h"

#include "Modules/VorlaWebRequest/Public/HttpHelper.h"

bool StatusHelper::IsError() const
{
    return GetStatusCode() >= 400;
}

bool StatusHelper::IsRedirect() const
{
    const long status = GetStatusCode();
    return status >= HttpHelper::kFirstRedirectCode && status <= HttpHelper::kLastRedirectCode && status != 304 &&
           status != 306;
}

bool StatusHelper::IsComplete() const
{
    const long status = GetStatusCode();
    // The initial status 0 counts as complete.
    return !IsRedirect() && status != 100 && status != 101;
}
