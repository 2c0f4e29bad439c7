// A text handed to the web view as its address: it forms a URL equal to
// itself, made only of URL characters, or none at all; as a file URL it names
// an absolute path without zero bytes, or none.
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLConnection.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> path = foundation::FileURLPath(text);
    if (path && (path->empty() || (*path)[0] != '/' || path->find('\0') != std::string::npos || path->size() > size))
        std::abort();
    const std::optional<std::string> url = foundation::URLWithString(text);
    if (!url)
        return 0;
    if (*url != text || text.empty())
        std::abort();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           (c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr);
        if (!plain)
            std::abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-file", FuzzBytes("file:///Data/page%20one.html?x=1#top")) &&
           SaveFuzzSeed(folder, "seed-file-escapes", FuzzBytes("file://localhost/a%2Fb%00c?q#f")) &&
           SaveFuzzSeed(folder, "seed-loopback", FuzzBytes("http://127.0.0.1:8080/a")) &&
           SaveFuzzSeed(folder, "seed-not-a-url", FuzzBytes("not a url <%zz>"));
}
