/*
 * Gives requests, handlers and transports one shared numbering for their results, with a success
 * test that works on the raw number. A request stores its error as a plain uint32_t and casts it
 * back, so the values here must stay stable.
 */
#pragma once
// Result codes of web requests, their handlers and transports. 0 and 1 are
// success (1: nothing needed fetching); 2 to 38 have the texts of
// VorlaWebRequest::GetWebErrorString.

#include <cstdint>

enum WebError : uint32_t
{
    kWebErrorOK = 0,
    // Also a success: a caller that compares with 0 alone would take this for a failure, so use
    // IsWebSuccess.
    kWebErrorOKCached = 1,
    kWebErrorUnknown = 2,
    kWebErrorSDKError = 3,
    kWebErrorUnsupportedProtocol = 4,
    kWebErrorMalformattedUrl = 5,
    kWebErrorCannotResolveProxy = 6,
    kWebErrorCannotResolveHost = 7,
    kWebErrorCannotConnectToHost = 8,
    kWebErrorAccessDenied = 9,
    kWebErrorGenericHttpError = 10,
    kWebErrorWriteError = 11,
    kWebErrorReadError = 12,
    kWebErrorOutOfMemory = 13,
    kWebErrorTimeout = 14,
    kWebErrorHTTPPostError = 15,
    kWebErrorSSLCannotConnect = 16,
    kWebErrorAborted = 17,
    kWebErrorTooManyRedirects = 18,
    kWebErrorReceivedNoData = 19,
    kWebErrorSSLNotSupported = 20,
    kWebErrorFailedToSendData = 21,
    kWebErrorFailedToReceiveData = 22,
    kWebErrorSSLCertificateError = 23,
    kWebErrorSSLCipherNotAvailable = 24,
    kWebErrorSSLCACertError = 25,
    kWebErrorUnrecognizedContentEncoding = 26,
    kWebErrorLoginFailed = 27,
    kWebErrorSSLShutdownFailed = 28,
    kWebErrorRedirectLimitInvalid = 29,
    kWebErrorInvalidRedirect = 30,
    kWebErrorCannotModifyRequest = 31,
    kWebErrorHeaderNameContainsInvalidCharacters = 32,
    kWebErrorHeaderValueContainsInvalidCharacters = 33,
    kWebErrorCannotOverrideSystemHeaders = 34,
    // Answers a second Begin, whereas 31 answers a change to a request that has already begun.
    kWebErrorAlreadySent = 35,
    kWebErrorInvalidMethod = 36,
    kWebErrorNotImplemented = 37,
    kWebErrorNoInternetConnection = 38,
};

// 0 and 1.
inline bool IsWebSuccess(uint32_t error)
{
    // Relies on the successes being the lowest values: 1 passes and 2 fails. A success code added
    // higher up would be reported as a failure.
    return error <= kWebErrorOKCached;
}
