/*
 * Checks how response heads are parsed line by line, how a finished response is sorted into
 * redirect, Basic challenge or plain, and how curl result codes become URL error codes. No network
 * is involved: heads are literal text passed through Feed, and responses are built directly from a
 * status and a list of fields. Many of the cases are malformed input, where the expected outcome
 * is a neutral value such as status 0 or an unknown length.
 */
#include "Platform/CFNetwork/HTTPResponseHead.h"

#include "Platform/CFNetwork/CurlErrors.h"
#include "Platform/CFNetwork/NSHTTPURLResponse.h"
#include "Platform/Foundation/URLConnection.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

using cfnetwork::HTTPResponseHead;
using cfnetwork::NSHTTPURLResponse;

namespace
{
// Cuts the text after each '\n' and passes every line on with its line break, so the blank line
// that ends a head arrives as "\r\n" or "\n". Only the result of the last line is returned; a
// final piece without a line break is passed as it stands.
HTTPResponseHead::Result Feed(HTTPResponseHead& head, const std::string& text)
{
    HTTPResponseHead::Result result = HTTPResponseHead::Result::kMore;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        result = head.AddLine(std::string_view(text).substr(start, end - start));
        start = end;
    }
    return result;
}

TEST(HTTPResponseHeadTest, ReadsStatusAndFieldsPastInterimHeads)
{
    HTTPResponseHead head;
    // The blank line closes the interim head, yet the result stays kMore because the real response
    // is still to come.
    EXPECT_EQ(Feed(head, "HTTP/1.1 100 Continue\r\n\r\n"), HTTPResponseHead::Result::kMore);
    // The indented line continues the field before it, joined by a single space. The line without
    // a name and the one without a colon are dropped without failing the head, and blanks around a
    // name or value are trimmed, so "b :  2 " becomes b and 2.
    EXPECT_EQ(Feed(head, "HTTP/1.1 206 Partial\r\nA: 1\r\nfolded: x\r\n  y\r\n:nameless\r\nno colon\r\nb :  2 \r\n\r\n"),
              HTTPResponseHead::Result::kComplete);
    EXPECT_EQ(head.statusCode(), 206);
    const cfnetwork::HTTPHeaderFields::Fields expected = {{"A", "1"}, {"folded", "x y"}, {"b", "2"}};
    EXPECT_EQ(head.fields(), expected);
    // The next status line starts a new head.
    EXPECT_EQ(Feed(head, "HTTP/1.1 200 OK\n\n"), HTTPResponseHead::Result::kComplete);
    EXPECT_TRUE(head.fields().empty());
}

TEST(HTTPResponseHeadTest, StatusCodesMustBeThreeDigits)
{
    struct Case
    {
        const char* line;
        int status;
    };
    // A code that is too long, too short, signed or absent gives 0, so the long one can neither
    // overflow nor be cut to its first digits.
    const Case cases[] = {{"HTTP/1.0 404 Not Found", 404}, {"HTTP/2 301", 301}, {"HTTP/1.1 99999999999999 x", 0},
                          {"HTTP/1.1 20", 0},             {"HTTP/1.1 -20 x", 0}, {"HTTP/1.1", 0}};
    for (const Case& c : cases)
    {
        HTTPResponseHead head;
        head.AddLine(c.line);
        EXPECT_EQ(head.statusCode(), c.status) << c.line;
    }
}

TEST(HTTPResponseHeadTest, AHeadWithoutEndIsRefused)
{
    HTTPResponseHead head;
    head.AddLine("HTTP/1.1 200 OK\r\n");
    // Each line is 10 + 1000 + 2 = 1012 bytes, so the 2000 rounds offer about 2 MB. The bound on
    // the loop makes a parser without a limit fail the check below instead of running for ever.
    const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    HTTPResponseHead::Result result = HTTPResponseHead::Result::kMore;
    for (int i = 0; i < 2000 && result == HTTPResponseHead::Result::kMore; ++i)
        result = head.AddLine(line);
    EXPECT_EQ(result, HTTPResponseHead::Result::kTooLarge);
    EXPECT_LE(head.fields().size() * line.size(), HTTPResponseHead::kMaxHeadBytes);
}

TEST(HTTPResponseHeadTest, ResponsesAreClassified)
{
    struct Case
    {
        int status;
        cfnetwork::HTTPHeaderFields::Fields fields;
        cfnetwork::ResponseKind kind;
        // Null where no URL may be handed out.
        const char* redirect;
    };
    using K = cfnetwork::ResponseKind;
    const Case cases[] = {
        {302, {{"Location", "/b?x#f"}}, K::kRedirect, "http://h:81/b?x#f"},
        {301, {{"location", "../up"}}, K::kRedirect, "http://h:81/up"},
        {307, {{"Location", "https://other/"}}, K::kRedirect, "https://other/"},
        {308, {{"Location", "ftp://other/f"}}, K::kRedirect, "ftp://other/f"},
        {300, {{"Location", "c"}}, K::kRedirect, "http://h:81/a/c"},
        // Raw UTF-8 and spaces are escaped, escapes already there kept.
        {302, {{"Location", "/caf\xC3\xA9 b?q=\xC3\xA9%41"}}, K::kRedirect, "http://h:81/caf%C3%A9%20b?q=%C3%A9%41"},
        {301, {{"Location", "http://other/\x7F\x01"}}, K::kRedirect, "http://other/%7F%01"},
        {302, {{"Location", "//u\xC3\xA9:p@other/x\tx#a b"}}, K::kRedirect, "http://u%C3%A9:p@other/x%09x#a%20b"},
        {304, {{"Location", "/b"}}, K::kPlain, nullptr},
        {302, {}, K::kPlain, nullptr},
        {302, {{"Location", ""}}, K::kPlain, nullptr},
        {200, {{"Location", "/b"}}, K::kPlain, nullptr},
        {401, {{"WWW-Authenticate", "Basic realm=\"r\""}}, K::kBasicChallenge, nullptr},
        {401, {{"WWW-Authenticate", "Digest realm=x"}, {"WWW-Authenticate", "basic"}}, K::kBasicChallenge, nullptr},
        {401, {{"WWW-Authenticate", "Digest realm=\"basic\""}}, K::kPlain, nullptr},
        {401, {{"WWW-Authenticate", "Basically"}}, K::kPlain, nullptr},
        {401, {}, K::kPlain, nullptr},
        {407, {{"WWW-Authenticate", "Basic"}}, K::kPlain, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        NSHTTPURLResponse response("http://h:81/a/b", c.status, c.fields);
        std::optional<std::string> url;
        EXPECT_EQ(cfnetwork::ClassifyResponse(response, &url), c.kind);
        // Also proves that the URL stays unset for every kind except a redirect.
        EXPECT_EQ(url, c.redirect ? std::optional<std::string>(c.redirect) : std::nullopt);
    }
    // A quoted realm ends at its closing quote and an unquoted one at the comma. The parameter
    // name is matched in any case, and a missing realm gives an empty string.
    EXPECT_EQ(cfnetwork::RealmOf("Basic realm=\"the tests\", charset=x"), "the tests");
    EXPECT_EQ(cfnetwork::RealmOf("Basic Realm=plain, x=1"), "plain");
    EXPECT_EQ(cfnetwork::RealmOf("Basic"), "");
}

TEST(NSHTTPURLResponseTest, RepeatedFieldsAndExpectedLength)
{
    NSHTTPURLResponse response("http://h/", 200, {{"Set-Thing", "a"}, {"X", "1"}, {"set-thing", "b"}, {"Content-Length", "42"}});
    // Names that differ only in case are one field, which keeps the spelling and the place of the
    // first.
    const cfnetwork::HTTPHeaderFields::Fields expected = {{"Set-Thing", "a, b"}, {"X", "1"}, {"Content-Length", "42"}};
    EXPECT_EQ(response.allHeaderFields(), expected);
    EXPECT_EQ(response.valueForHTTPHeaderField("SET-THING"), std::optional<std::string>("a, b"));
    EXPECT_EQ(response.expectedContentLength(), 42);
    // The whole value has to be a plain decimal number that fits: "12a" is not read as 12, and the
    // last one is above the 64-bit maximum of 9223372036854775807.
    for (const char* length : {"", "-5", "12a", "0x10", "99999999999999999999"})
    {
        NSHTTPURLResponse odd("http://h/", 200, {{"Content-Length", length}});
        EXPECT_EQ(odd.expectedContentLength(), NSHTTPURLResponse::kUnknownLength) << length;
    }
    EXPECT_EQ(NSHTTPURLResponse("http://h/", 200, {}).expectedContentLength(), NSHTTPURLResponse::kUnknownLength);
}

TEST(CurlErrorsTest, CodesThatLoopbackCannotShow)
{
    // The cases the connection tests provoke on loopback are checked there.
    struct Case
    {
        int curl;
        int url;
    };
    // Several curl codes share one URL error: an empty reply, a failed send and a failed receive
    // all count as a lost connection.
    const Case cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, foundation::kURLErrorCannotFindHost},
        {CURLE_COULDNT_RESOLVE_PROXY, foundation::kURLErrorCannotFindHost},
        {CURLE_ABORTED_BY_CALLBACK, foundation::kURLErrorCancelled},
        {CURLE_GOT_NOTHING, foundation::kURLErrorNetworkConnectionLost},
        {CURLE_SEND_ERROR, foundation::kURLErrorNetworkConnectionLost},
        {CURLE_RECV_ERROR, foundation::kURLErrorNetworkConnectionLost},
        {CURLE_SSL_CIPHER, foundation::kURLErrorSecureConnectionFailed},
        {CURLE_SSL_ISSUER_ERROR, foundation::kURLErrorServerCertificateUntrusted},
        {CURLE_OUT_OF_MEMORY, foundation::kURLErrorUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cfnetwork::URLErrorCodeForCurlCode(c.curl), c.url) << c.curl;
}
} // namespace
