#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhone.h"

#include <gtest/gtest.h>

TEST(TransportiPhoneErrors, ShellCodesMapOntoWebErrors)
{
    struct Case
    {
        int code;
        WebError error;
    };
    const Case cases[] = {
        {-999, kWebErrorAborted},
        {-1000, kWebErrorUnknown},
        {-1001, kWebErrorTimeout},
        {-1002, kWebErrorUnknown},
        {-1003, kWebErrorCannotResolveHost},
        {-1004, kWebErrorCannotConnectToHost},
        {-1005, kWebErrorUnknown},
        {-1006, kWebErrorUnknown},
        {-1007, kWebErrorTooManyRedirects},
        {-1008, kWebErrorUnknown},
        {-1009, kWebErrorNoInternetConnection},
        {-1010, kWebErrorInvalidRedirect},
        {-1011, kWebErrorUnknown},
        {-1014, kWebErrorUnknown},
        {-1015, kWebErrorUnrecognizedContentEncoding},
        {-1016, kWebErrorUnrecognizedContentEncoding},
        {-1102, kWebErrorReadError},
        {-1200, kWebErrorSSLCannotConnect},
        {-1201, kWebErrorSSLCertificateError},
        {-1202, kWebErrorSSLCertificateError},
        {-1206, kWebErrorSSLCertificateError},
        {-1207, kWebErrorUnknown},
        {-3003, kWebErrorWriteError},
        {-72007, kWebErrorTimeout},
        {122, kWebErrorLoginFailed},
        {300, kWebErrorSSLNotSupported},
        {301, kWebErrorUnknown},
        {302, kWebErrorUnknown},
        {303, kWebErrorHeaderNameContainsInvalidCharacters},
        {304, kWebErrorUnknown},
        {305, kWebErrorMalformattedUrl},
        {306, kWebErrorCannotResolveProxy},
        {0, kWebErrorUnknown},
        {-1, kWebErrorUnknown},
        {404, kWebErrorUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransportiPhone::VorlaGetWWWErrorFromStatus(c.code), c.error) << c.code;
}
