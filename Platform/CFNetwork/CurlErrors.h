#pragma once
// libcurl's result codes as the URL error codes a connection fails with
// (kURLErrorUnknown for those without a closer one).

namespace cfnetwork
{
int URLErrorCodeForCurlCode(int curlCode);
} // namespace cfnetwork
