// URL texts as scripts and servers hand them to web requests: the text the
// url setter stores, a redirect's location against a request URL (the input
// split at its first line break), URL decoding, the URI parser, and the file
// transport's recognition and path. Whatever the parser accepts as absolute
// reads back as absolute; decoding never grows a text; a file URL without
// escapes is stored as given, any other stored text is an absolute URI; a
// path the file transport takes from a file URL is never longer than the URL.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibUri.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportVFS.h"
#include "Scripts/Networking/WebRequestUtils.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Which property broke, for the crash's log.
[[noreturn]] void Fail(int check)
{
    std::fprintf(stderr, "WebRequestURLs: check %d failed\n", check);
    std::abort();
}

bool ParsesAsAbsolute(const std::string& text)
{
    CorlibUriParts parts;
    std::string error;
    return corlib_uri_parse(text, CorlibUriKind::Absolute, &parts, &error);
}

bool IsFileUrl(const std::string& text)
{
    static const char prefix[] = "file://";
    if (text.size() < 7)
        return false;
    for (size_t i = 0; i < 7; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

void CheckFileTransport(const std::string& url)
{
    const core::string text(url.c_str(), url.size());
    const bool handled = TransportVFS::CanHandleURI(text);
    const core::string path = TransportVFS::UriToPath(text);
    if (handled && (!IsFileUrl(url) || path.size() > text.size()))
        Fail(1);
    if (!IsFileUrl(url) && path != text)
        Fail(2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace VorlaNetworkingScripts;

    std::string made, error;
    if (MakeInitialUrl(text, kLocalBaseUrl, &made, &error))
    {
        // File URLs keep their text for the file transport; the rest are absolute URIs.
        if (IsFileUrl(text))
        {
            if (text.find('%') == std::string::npos && made != text)
                Fail(3);
        }
        else if (!ParsesAsAbsolute(made))
            Fail(4);
        CheckFileTransport(made);
    }
    else if (error.empty())
        Fail(5);

    const size_t split = text.find('\n');
    const std::string base = text.substr(0, split);
    const std::string location = split == std::string::npos ? std::string() : text.substr(split + 1);
    std::string target;
    if (RedirectTo(base, location, &target, &error) && !ParsesAsAbsolute(target))
        Fail(6);

    const std::string decoded = URLDecode(text);
    if (decoded.size() > text.size())
        Fail(7);
    if (text.find_first_of("%+") == std::string::npos && decoded != text)
        Fail(8);

    for (CorlibUriKind kind : {CorlibUriKind::Absolute, CorlibUriKind::Relative, CorlibUriKind::RelativeOrAbsolute})
    {
        CorlibUriParts parts;
        if (corlib_uri_parse(text, kind, &parts, &error) && parts.absolute && !ParsesAsAbsolute(corlib_uri_text(parts)))
            Fail(9);
    }
    CheckFileTransport(text);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-relative", FuzzBytes("/a/../b?q=1#f")) &&
           SaveFuzzSeed(folder, "seed-bare-host", FuzzBytes("127.0.0.1:8000/a.png")) &&
           SaveFuzzSeed(folder, "seed-file-escaped", FuzzBytes("file:///tmp/a%20b+c%zz.png")) &&
           SaveFuzzSeed(folder, "seed-file-host", FuzzBytes("FILE://localhost/data/a.png")) &&
           SaveFuzzSeed(folder, "seed-mailto", FuzzBytes("mailto:someone@example.com")) &&
           SaveFuzzSeed(folder, "seed-redirect", FuzzBytes("http://a/b/c/d;p?q\n../../g?y#s")) &&
           SaveFuzzSeed(folder, "seed-redirect-absolute", FuzzBytes("http://127.0.0.1:1/r\nhttps://[::1]:8443/x")) &&
           SaveFuzzSeed(folder, "seed-broken", FuzzBytes("http://[::1\n//"));
}
