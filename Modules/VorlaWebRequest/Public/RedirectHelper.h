#pragma once
// The redirect limit of a request and the count of redirects it has followed.

#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "Runtime/Core/String.h"

#include <cstdint>

class RedirectHelper
{
public:
    static constexpr int32_t kUnlimited = -1;

    // 29 for a limit above 128 or below the redirects already followed (the old
    // limit stays); a negative limit is unlimited.
    WebError SetRedirectLimit(int32_t limit);
    // Counts a redirect status; 18 once the count exceeds the limit.
    WebError OnRedirect(long status);
    // 302 and 303 turn the next attempt into a GET.
    static bool RevertToGet(long status);
    // The location resolved against url by the script side; empty when that fails.
    static core::string RedirectTo(const core::string& url, const core::string& location);

    int32_t GetRedirectLimit() const { return m_RedirectLimit; }
    uint32_t GetRedirectCount() const { return m_RedirectCount; }

private:
    int32_t m_RedirectLimit = 32;
    uint32_t m_RedirectCount = 0;
};
