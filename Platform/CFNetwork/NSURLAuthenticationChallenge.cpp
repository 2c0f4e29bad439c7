/*
 * Holds the authentication method names; a protection space stores them as std::string, so they
 * are compared by text.
 */
#include "Platform/CFNetwork/NSURLAuthenticationChallenge.h"

namespace cfnetwork
{
const char* const NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
const char* const NSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
const char* const NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
} // namespace cfnetwork
