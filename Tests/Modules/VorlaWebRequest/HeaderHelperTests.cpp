#include "Modules/VorlaWebRequest/Public/HeaderHelper.h"
#include "Modules/VorlaWebRequest/Public/HttpHelper.h"
#include "Modules/VorlaWebRequest/Public/ResponseHelper.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
core::string Text(const std::string& text)
{
    return core::string(text.data(), text.size());
}

struct SetCase
{
    const char* name;
    std::string value;
    WebError expected;
};

// Every refusal stores nothing; every acceptance stores exactly the value.
void CheckSet(const SetCase& c)
{
    HeaderHelper headers;
    EXPECT_EQ(headers.Set(Text(c.name), Text(c.value), true), c.expected) << "'" << c.name << "': '" << c.value << "'";
    const core::string* stored = headers.Get(c.name);
    if (c.expected == kWebErrorOK)
    {
        ASSERT_NE(stored, nullptr) << c.name;
        EXPECT_EQ(std::string(stored->c_str(), stored->size()), c.value);
    }
    else
    {
        EXPECT_EQ(stored, nullptr) << c.name;
        EXPECT_TRUE(headers.GetHeaders().empty());
    }
}
} // namespace

TEST(HeaderHelper, SystemHeadersAreRefusedOnlyWhenSpelledExactly)
{
    const SetCase cases[] = {
        {"content-length", "5", kWebErrorOK},
        {"Content-Length", "5", kWebErrorCannotOverrideSystemHeaders},
        {"X-Vorla-Version", "1", kWebErrorCannotOverrideSystemHeaders},
        {"x-vorla-version", "1", kWebErrorOK},
        {"Host", "a", kWebErrorCannotOverrideSystemHeaders},
        {"DNT", "1", kWebErrorCannotOverrideSystemHeaders},
        {"TE", "x", kWebErrorCannotOverrideSystemHeaders},
        {"proxy-x", "1", kWebErrorCannotOverrideSystemHeaders},
        {"Proxy-Authorization", "1", kWebErrorCannotOverrideSystemHeaders},
        {"SEC-Fetch", "1", kWebErrorCannotOverrideSystemHeaders},
        {"secret", "1", kWebErrorOK},
        {"X-Proxy", "1", kWebErrorOK},
        {"", "1", kWebErrorHeaderNameContainsInvalidCharacters},
        {"Bad Name", "1", kWebErrorHeaderNameContainsInvalidCharacters},
        {"a:b", "1", kWebErrorHeaderNameContainsInvalidCharacters},
        {"caf\xC3\xA9", "1", kWebErrorHeaderNameContainsInvalidCharacters},
        // The name is checked before the value and the value before the system names.
        {"a{", "\x01", kWebErrorHeaderNameContainsInvalidCharacters},
        {"Content-Length", "\x01", kWebErrorHeaderValueContainsInvalidCharacters},
    };
    for (const SetCase& c : cases)
        CheckSet(c);
}

TEST(HeaderHelper, EveryListedNameIsRefusedAndEverySeparatorBreaksANameWhereverItStands)
{
    for (const char* name : HttpHelper::kInvalidHeaderNames)
        CheckSet({name, "v", kWebErrorCannotOverrideSystemHeaders});
    for (char separator : std::string("()<>@,;:\\\"/[]?={}"))
    {
        CheckSet({(std::string(1, separator) + "X").c_str(), "v", kWebErrorHeaderNameContainsInvalidCharacters});
        CheckSet({("X" + std::string(1, separator) + "Y").c_str(), "v", kWebErrorHeaderNameContainsInvalidCharacters});
    }
    for (int c = 1; c < 256; ++c)
    {
        const bool visible = c >= 33 && c <= 126;
        const std::string name = "X" + std::string(1, char(c));
        EXPECT_EQ(HttpHelper::IsHeaderNameValid(name.c_str()),
                  visible && std::string("()<>@,;:\\\"/[]?={}").find(char(c)) == std::string::npos)
            << c;
    }
    // A NUL would hide the rest of the name from the checks.
    CheckSet({"", std::string(), kWebErrorHeaderNameContainsInvalidCharacters});
    HeaderHelper headers;
    EXPECT_EQ(headers.Set(Text(std::string("X\0Host", 6)), "v", true), kWebErrorHeaderNameContainsInvalidCharacters);
}

TEST(HeaderHelper, ValuesFollowQuotingCommentAndFoldingRules)
{
    struct Case
    {
        std::string value;
        bool withComments;
        bool withoutComments;
    };
    const Case cases[] = {
        {"", true, true},
        {"Mozilla/5.0 (X11; Linux) engine", true, false},
        {"a (b (c) d) e", true, false},
        {"a (b", false, false},
        {"a) b", false, false},
        {"\"a (b\"", true, true},
        {"\"open", false, false},
        {"\"a\\\"b\"", true, true},
        {"a\\b", false, false},
        {"\"a\\", false, false},
        {"line\r\n more", true, true},
        {"line\r\n\tmore", true, true},
        {"line\rmore", false, false},
        {"line\r\nmore", false, false},
        {"line\r\n", false, false},
        {"line\nmore", false, false},
        {"caf\xC3\xA9", false, false},
        {"a\tb", false, false},
        {"a\x7F", false, false},
        {std::string("a\0b", 3), false, false},
        {"~ !#$%&'*+-.^_`|", true, true},
        // An escaped line break inside quotes would still split the header line.
        {"\"a\\\nInjected: 1\"", false, false},
        {"\"a\\\r\n b\"", false, false},
        {"\"a\\\xC3\"", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HttpHelper::IsHeaderValueValid(c.value.data(), c.value.size(), true), c.withComments) << c.value;
        EXPECT_EQ(HttpHelper::IsHeaderValueValid(c.value.data(), c.value.size(), false), c.withoutComments) << c.value;
    }
    CheckSet({"User-Agent", "agent (comment)", kWebErrorOK});
    CheckSet({"Accept-Language", "en (comment)", kWebErrorHeaderValueContainsInvalidCharacters});
    CheckSet({"accept-encoding", "gzip (comment)", kWebErrorHeaderValueContainsInvalidCharacters});
    CheckSet({"FROM", "a (b)", kWebErrorHeaderValueContainsInvalidCharacters});
    CheckSet({"X-Open", "\"open", kWebErrorHeaderValueContainsInvalidCharacters});
    CheckSet({"X-Cr", "a\rb", kWebErrorHeaderValueContainsInvalidCharacters});
    CheckSet({"X-Byte", "\xC3", kWebErrorHeaderValueContainsInvalidCharacters});
}

TEST(HeaderHelper, NamesAreUniqueIgnoringCaseAndKeepTheirOrder)
{
    HeaderHelper headers;
    EXPECT_EQ(headers.Set("X-A", "1", true), kWebErrorOK);
    EXPECT_EQ(headers.Set("X-B", "2", true), kWebErrorOK);
    EXPECT_EQ(headers.Set("x-a", "3", true), kWebErrorOK);
    ASSERT_EQ(headers.GetHeaders().size(), 2u);
    EXPECT_STREQ(headers.GetHeaders().begin()->first.c_str(), "X-A");
    EXPECT_STREQ(headers.Get("X-a")->c_str(), "3");
    EXPECT_STREQ(headers.Get("x-b")->c_str(), "2");
    EXPECT_EQ(headers.Get("X-C"), nullptr);

    headers.SetUnvalidated("X-B", "4", false);
    headers.SetUnvalidated("Content-Length", "\x01", true);
    EXPECT_STREQ(headers.Get("x-b")->c_str(), "2,4");
    EXPECT_STREQ(headers.Get("content-length")->c_str(), "\x01");

    HeaderMap map;
    map.insert({"K", "1"});
    map.insert({"k", "2"});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_STREQ(map.find("K")->second.c_str(), "2");
    EXPECT_EQ(map.find("L"), map.end());
}

TEST(ResponseHelper, RepeatedResponseHeadersJoinWithACommaAndNoSpace)
{
    ResponseHelper response;
    response.GetHeaders().SetUnvalidated("Set-Cookie", "a", false);
    response.GetHeaders().SetUnvalidated("set-cookie", "b", false);
    response.GetHeaders().SetUnvalidated("SET-COOKIE", "", false);
    EXPECT_STREQ(response.GetHeaders().Get("Set-Cookie")->c_str(), "a,b,");
    EXPECT_EQ(response.GetHeaders().GetHeaders().size(), 1u);
}
