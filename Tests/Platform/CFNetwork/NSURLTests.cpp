#include "Platform/CFNetwork/NSURL.h"

#include <gtest/gtest.h>

namespace
{
TEST(NSURLTest, SplitsPartsAsWritten)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* user;
        const char* password;
        const char* host;
        int port; // -1: none
        const char* path;
        const char* query;    // nullptr: none
        const char* fragment; // nullptr: none
    };
    const Case cases[] = {
        {"http://u:p%40w@127.0.0.1:8080/a/b%20c?x=1&y#frag", "http", "u", "p%40w", "127.0.0.1", 8080, "/a/b%20c", "x=1&y", "frag"},
        {"https://example.org", "https", "", "", "example.org", -1, "", nullptr, nullptr},
        {"http://[::1]:81/x", "http", "", "", "::1", 81, "/x", nullptr, nullptr},
        {"http://user@h/?", "http", "user", "", "h", -1, "/", "", nullptr},
        {"file:///tmp/a", "file", "", "", "", -1, "/tmp/a", nullptr, nullptr},
        {"mailto:a@b", "mailto", "", "", "", -1, "a@b", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::optional<cfnetwork::NSURL> url = cfnetwork::NSURL::URLWithString(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->user(), c.user);
        EXPECT_EQ(url->password(), c.password);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port().value_or(-1), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->hasQuery(), c.query != nullptr);
        EXPECT_EQ(url->query(), c.query ? c.query : "");
        EXPECT_EQ(url->hasFragment(), c.fragment != nullptr);
        EXPECT_EQ(url->fragment(), c.fragment ? c.fragment : "");
    }
    EXPECT_TRUE(cfnetwork::NSURL::URLWithString("http://u@h")->hasUser());
    EXPECT_FALSE(cfnetwork::NSURL::URLWithString("http://u@h")->hasPassword());
    EXPECT_TRUE(cfnetwork::NSURL::URLWithString("http://u:@h")->hasPassword());
}

TEST(NSURLTest, RefusesWhatIsNoURL)
{
    for (const char* text : {"", "http://h:port/", "http://h:70000/", "http://[::1/", "http://a b/", "http://h/%zz"})
        EXPECT_FALSE(cfnetwork::NSURL::URLWithString(text).has_value()) << text;
}

TEST(NSURLTest, RemovePercentEncoding)
{
    EXPECT_EQ(cfnetwork::RemovePercentEncoding("a%20b%2fc%41"), std::optional<std::string>("a b/cA"));
    EXPECT_EQ(cfnetwork::RemovePercentEncoding("plain"), std::optional<std::string>("plain"));
    for (const char* bad : {"%", "%4", "a%g1", "%%"})
        EXPECT_FALSE(cfnetwork::RemovePercentEncoding(bad).has_value()) << bad;
}
} // namespace
