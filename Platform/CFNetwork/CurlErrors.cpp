/*
 * Translates the libcurl result of a failed transfer into the URL error code its connection
 * reports. Results that mean the same to a delegate share one return, and no state is kept, so any
 * thread may call it.
 */
#include "Platform/CFNetwork/CurlErrors.h"

#include "Platform/Foundation/URLConnection.h"

#include <curl/curl.h>

namespace cfnetwork
{
// Meant for failures: CURLE_OK has no case of its own and would come out as kURLErrorUnknown, so
// the caller tests for it first.
int URLErrorCodeForCurlCode(int code)
{
    switch (code)
    {
        case CURLE_ABORTED_BY_CALLBACK: return foundation::kURLErrorCancelled;
        case CURLE_OPERATION_TIMEDOUT: return foundation::kURLErrorTimedOut;
        case CURLE_UNSUPPORTED_PROTOCOL: return foundation::kURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return foundation::kURLErrorBadURL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST: return foundation::kURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT: return foundation::kURLErrorCannotConnectToHost;
        // These arise after a connection was made, while the request or the answer was under way.
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: return foundation::kURLErrorNetworkConnectionLost;
        case CURLE_TOO_MANY_REDIRECTS: return foundation::kURLErrorHTTPTooManyRedirects;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING: return foundation::kURLErrorBadServerResponse;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED: return foundation::kURLErrorSecureConnectionFailed;
        // Trust could not be established; this includes a local CA or revocation file that cannot
        // be loaded.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return foundation::kURLErrorServerCertificateUntrusted;
        default: return foundation::kURLErrorUnknown;
    }
}
} // namespace cfnetwork
