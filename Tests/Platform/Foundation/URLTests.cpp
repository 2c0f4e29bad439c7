/*
 * Checks which texts are accepted as URLs and that an accepted one is returned unchanged. The
 * function validates rather than repairs: spaces, quotes, angle brackets, control characters and
 * raw non-ASCII bytes are refused, not escaped.
 */
#include "Platform/Foundation/URL.h"

#include <gtest/gtest.h>

TEST(URL, TextsThatFormAURLAndTextsThatDoNot)
{
    struct Case
    {
        const char* text;
        bool forms;
    };
    // A percent sign needs two hex digits after it, so %20 passes while %2 and %zz fail. A text
    // without a scheme can still pass as a relative URL.
    const Case cases[] = {
        {"file:///Data/page.html", true},
        {"http://127.0.0.1:8080/a?b=c&d=%20#top", true},
        {"localhost:8080/x", true},
        {"relative/path.html", true},
        {"", false},
        {"not a url", false},
        {"http://host/<tag>", false},
        {"http://host/\"q\"", false},
        {"http://host/%2", false},
        {"http://host/%zz", false},
        {"1http://host/", false},
        {":nothing", false},
        {"ht tp://host/", false},
        {"http://host/\xC3\xA9", false},
        {"http://host/\n", false},
    };
    for (const Case& c : cases)
    {
        const std::optional<std::string> url = foundation::URLWithString(c.text);
        EXPECT_EQ(url.has_value(), c.forms) << '"' << c.text << '"';
        if (url)
        {
            EXPECT_EQ(*url, c.text);
        }
    }
}
