// Bytes a server sends as its response head, line by line: the head parser
// keeps within its size bound, status codes are three digits or none, and a
// complete head classifies as plain, redirect (with an absolute URL) or Basic
// challenge without a fault.
#include "Platform/CFNetwork/HTTPResponseHead.h"
#include "Platform/CFNetwork/NSHTTPURLResponse.h"
#include "Tests/Fuzz/FuzzResponseHeadLines.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>

// Input is fed to one head parser line by line, and a callback checks the parser after each result
// it receives. A complete head goes on to a response object, which is classified and, if it
// redirects, must yield a target URL. Any broken rule aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cfnetwork::HTTPResponseHead head;
    FeedResponseHeadLines(text, head, [&](cfnetwork::HTTPResponseHead::Result result, std::string_view) {
        if (head.statusCode() < 0 || head.statusCode() > 999)
            std::abort();
        // The status range above is checked for every result; the rest needs a finished head.
        if (result != cfnetwork::HTTPResponseHead::Result::kComplete)
            return;
        size_t fieldBytes = 0;
        for (const auto& field : head.fields())
            fieldBytes += field.first.size() + field.second.size();
        // Names and values are taken from the input, so their total cannot exceed it: "X: a" adds
        // only 2 bytes.
        if (fieldBytes > size)
            std::abort();
        cfnetwork::NSHTTPURLResponse response("http://127.0.0.1:8080/a/b?q", head.statusCode(), head.fields());
        // The unknown-length constant is the lowest value allowed, even for a header such as
        // Content-Length: -3.
        if (response.expectedContentLength() < cfnetwork::NSHTTPURLResponse::kUnknownLength)
            std::abort();
        std::optional<std::string> redirect;
        const cfnetwork::ResponseKind kind = cfnetwork::ClassifyResponse(response, &redirect);
        // A redirect target has to be present exactly when the kind is a redirect.
        if ((kind == cfnetwork::ResponseKind::kRedirect) != redirect.has_value())
            std::abort();
        // A relative Location such as ../c?d#e must have been resolved against the request URL by
        // now.
        if (redirect && redirect->find("://") == std::string::npos)
            std::abort();
        // The realm is discarded; the call only has to get through any header value, or an empty
        // one when the header is absent.
        cfnetwork::RealmOf(response.valueForHTTPHeaderField("WWW-Authenticate").value_or(""));
    });
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Covers repeated fields, an interim head before the final one, bare line feeds, two
    // challenges, a folded line and malformed numbers.
    return SaveFuzzSeeds(folder, {
                                     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX: a\r\nx: b\r\n\r\n",
                                     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\nLocation: ../c?d#e\r\n\r\n",
                                     "HTTP/1.0 301 Moved\nLocation: https://other:8443/x\n\n",
                                     "HTTP/1.1 401 No\r\nWWW-Authenticate: Digest realm=\"x\"\r\nWWW-Authenticate: Basic realm=\"tests\"\r\n\r\n",
                                     "HTTP/1.1 304 Not Modified\r\nLocation: /x\r\nfolded: a\r\n b\r\n\r\n",
                                     "HTTP/1.1 99999999999 x\r\n: nameless\r\nContent-Length: -3\r\n\r\n",
                                 });
}
