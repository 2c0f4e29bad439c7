#include "Tests/Platform/ManagedRuntime/ClassLibraryCalls.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibUri.h"
#include "Tests/Support/RunCommand.h"

#include <map>
#include <random>
#include <sstream>

namespace
{
CorlibUriParts Parse(const std::string& text, CorlibUriKind kind = CorlibUriKind::Absolute)
{
    CorlibUriParts parts;
    std::string error;
    EXPECT_TRUE(corlib_uri_parse(text, kind, &parts, &error)) << text << ": " << error;
    return parts;
}

std::string Resolve(const std::string& base, const std::string& reference)
{
    CorlibUriParts target;
    std::string error;
    EXPECT_TRUE(corlib_uri_resolve_text(Parse(base), reference, &target, &error)) << reference << ": " << error;
    return corlib_uri_text(target);
}

// Python's urllib, one line per argument: what it prints for each.
std::vector<std::string> Python(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> quoted;
    for (const std::string& argument : arguments)
        quoted.push_back("'" + argument + "'");
    return PythonLines(program, quoted);
}

DravikClass* UriClass()
{
    return CorlibClass("System", "Uri");
}

std::string Text(DravikObject* uri, const char* getter)
{
    return Utf8(CallOk(UriClass(), uri, getter, {}));
}

using UriClassTests = DravikTest;
} // namespace

// The examples of reference resolution against "http://a/b/c/d;p?q", normal
// and abnormal, with Python's urljoin as a second reader of the same rules.
TEST(Uri, ResolvesTheStandardExamplesAsUrljoinDoes)
{
    const std::string base = "http://a/b/c/d;p?q";
    const std::map<std::string, std::string> examples = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http://a/b/c/g"},
    };
    std::vector<std::string> references;
    for (const auto& [reference, expected] : examples)
    {
        EXPECT_EQ(Resolve(base, reference), expected) << reference;
        references.push_back(reference);
    }
    // urljoin leaves an empty path after an authority empty; AbsoluteUri writes "/".
    const std::vector<std::string> joined = Python(
        "import sys\nfrom urllib.parse import urljoin, urlsplit\nfor r in sys.argv[1:]:\n"
        "  u = urljoin(\"" + base + "\", r); s = urlsplit(u)\n  print(u + \"/\" if s.netloc and not s.path else u)",
        references);
    ASSERT_EQ(joined.size(), references.size());
    for (size_t i = 0; i < references.size(); ++i)
        EXPECT_EQ(Resolve(base, references[i]), joined[i]) << references[i];
}

TEST(Uri, ResolvesAgainstOtherBasesAndRefusesTargetsWithoutTheirHost)
{
    struct Case
    {
        const char* base;
        const char* reference;
        const char* target;   // null: refused with the message
        const char* message = nullptr;
    };
    const Case cases[] = {
        {"http://localhost/", "/x%20y?q", "http://localhost/x%20y?q"},
        {"http://localhost/", "a b", "http://localhost/a%20b"},
        {"http://a", "g", "http://a/g"},
        {"http://h/a/b", "//other:81", "http://other:81/"},
        {"http://h:8080/a", "//other", "http://other/"},
        {"http://u@h/a", "?x", "http://u@h/a?x"},
        {"file:///data/", "a.png", "file:///data/a.png"},
        {"file:///data/x", "../../../etc", "file:///etc"},
        {"custom:a", "b", "custom:b"},
        {"http://a/b", "HTTPS://B/c", "https://b/c"},
        {"http://a/b", "//", nullptr, "Invalid URI: The hostname could not be parsed."},
        {"http://a/b", "https:x", nullptr, "Invalid URI: The Authority/Host could not be parsed."},
        {"http://a/b", "http://a:70000/", nullptr, "Invalid URI: Invalid port specified."},
    };
    for (const Case& c : cases)
    {
        CorlibUriParts target;
        std::string error;
        const bool resolved = corlib_uri_resolve_text(Parse(c.base), c.reference, &target, &error);
        EXPECT_EQ(resolved, c.target != nullptr) << c.base << " + " << c.reference;
        if (resolved && c.target != nullptr)
        {
            EXPECT_EQ(corlib_uri_text(target), c.target) << c.base << " + " << c.reference;
        }
        if (c.message != nullptr)
        {
            EXPECT_EQ(error, c.message) << c.base << " + " << c.reference;
        }
    }
}

TEST(Uri, SplitsAbsoluteUrisIntoThePartsUrlsplitFinds)
{
    const std::vector<std::string> uris = {
        "HTTP://User:Pw@Example.COM:8080/a/b?q=1#f",
        "http://localhost/",
        "http://127.0.0.1:5000/a.png",
        "file:///data/a.png",
        "file://host/share/a",
        "https://[::1]:8443/x?y",
        "ftp://files.example.org/pub/",
        "mailto:someone@example.org",
        "http://a/?",
        "http://a/#",
        "ws://h:80/socket",
    };
    // scheme, user info, host, port, path, query, fragment; "-" for none.
    const std::vector<std::string> lines = Python(
        "import sys\nfrom urllib.parse import urlsplit\nfor u in sys.argv[1:]:\n"
        "  s = urlsplit(u); n = s.netloc; ui = n.rpartition(\"@\")[0] if \"@\" in n else \"-\"\n"
        "  h = s.hostname if s.hostname is not None else \"\"\n  h = \"[\" + h + \"]\" if \":\" in h else h\n"
        "  print(\"|\".join([s.scheme, ui, h, str(s.port) if s.port is not None else \"-\", s.path,"
        " (s.query if \"?\" in u else \"-\"), (s.fragment if \"#\" in u else \"-\")]))",
        uris);
    ASSERT_EQ(lines.size(), uris.size());
    for (size_t i = 0; i < uris.size(); ++i)
    {
        const CorlibUriParts parts = Parse(uris[i]);
        const std::string ours = parts.scheme + "|" + (parts.hasUserInfo ? parts.userInfo : "-") + "|" + parts.host + "|" +
                                 (parts.port >= 0 ? std::to_string(parts.port) : "-") + "|" + parts.path + "|" +
                                 (parts.hasQuery ? parts.query : "-") + "|" + (parts.hasFragment ? parts.fragment : "-");
        EXPECT_EQ(ours, lines[i]) << uris[i];
    }
}

TEST(Uri, WritesTheNormalFormWithDefaultPortsAndLocalPaths)
{
    struct Case
    {
        const char* text;
        const char* absolute;
        int32_t port;
        const char* localPath;
    };
    const Case cases[] = {
        {"http://example.com", "http://example.com/", 80, "/"},
        {"HTTPS://Example.COM:443/A", "https://example.com/A", 443, "/A"},
        {"http://a:8080", "http://a:8080/", 8080, "/"},
        {"http://a:/x", "http://a/x", 80, "/x"},
        {"http://a/b c", "http://a/b%20c", 80, "/b c"},
        {"http://a/%7euser/%41", "http://a/~user/A", 80, "/~user/A"},
        {"http://a/%c3%a9?%2f", "http://a/%C3%A9?%2F", 80, "/\xc3\xa9"},
        {"http://a/\xc3\xa9", "http://a/%C3%A9", 80, "/\xc3\xa9"},
        {"http://a/50%", "http://a/50%25", 80, "/50%"},
        {"http://a/./b/../c/.", "http://a/c/", 80, "/c/"},
        {"http://a/x#a#b", "http://a/x#a%23b", 80, "/x"},
        {"  http://a/x \n", "http://a/x", 80, "/x"},
        {"file:///data/a.png", "file:///data/a.png", -1, "/data/a.png"},
        {"FILE://localhost/data/a%20b.png", "file://localhost/data/a%20b.png", -1, "/data/a b.png"},
        {"file:////x", "file:////x", -1, "//x"},
        {"custom:a/../b", "custom:/b", -1, "/b"},
        {"file://Server/a", "file://server/a", -1, "//server/a"},
        {"mailto:a@b", "mailto:a@b", -1, "a@b"},
    };
    for (const Case& c : cases)
    {
        const CorlibUriParts parts = Parse(c.text);
        EXPECT_EQ(corlib_uri_text(parts), c.absolute) << c.text;
        EXPECT_EQ(corlib_uri_port(parts), c.port) << c.text;
        EXPECT_EQ(corlib_uri_local_path(parts), c.localPath) << c.text;
        // The normal form reads back as itself.
        EXPECT_EQ(corlib_uri_text(Parse(c.absolute)), c.absolute) << c.text;
    }
}

TEST(Uri, RefusesTextThatIsNoReferenceOfTheKindAsked)
{
    struct Case
    {
        const char* text;
        CorlibUriKind kind;
        const char* message;
    };
    const char* format = "Invalid URI: The format of the URI could not be determined.";
    const char* host = "Invalid URI: The hostname could not be parsed.";
    const char* port = "Invalid URI: Invalid port specified.";
    const char* authority = "Invalid URI: The Authority/Host could not be parsed.";
    const Case cases[] = {
        {"", CorlibUriKind::Absolute, "Invalid URI: The URI is empty."},
        {"   ", CorlibUriKind::Absolute, "Invalid URI: The URI is empty."},
        {"/x", CorlibUriKind::Absolute, format},
        {"a.b/c", CorlibUriKind::Absolute, format},
        {"1http://a/", CorlibUriKind::Absolute, format},
        {"http://a/", CorlibUriKind::Relative, "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI."},
        {"http://", CorlibUriKind::Absolute, host},
        {"http://:80/", CorlibUriKind::RelativeOrAbsolute, host},
        {"http://a b/", CorlibUriKind::Absolute, host},
        {"http://a/b:c@d:1/", CorlibUriKind::Absolute, nullptr},
        {"http://[::1/", CorlibUriKind::Absolute, host},
        {"http://[zz]/", CorlibUriKind::Absolute, host},
        {"http://a:99999/", CorlibUriKind::Absolute, port},
        {"http://a:8x/", CorlibUriKind::Absolute, port},
        {"http://a:-1/", CorlibUriKind::Absolute, port},
        {"http:x", CorlibUriKind::Absolute, authority},
        {"file:x", CorlibUriKind::Absolute, authority},
        {"x", static_cast<CorlibUriKind>(7), format},
    };
    for (const Case& c : cases)
    {
        CorlibUriParts parts;
        std::string error;
        EXPECT_EQ(corlib_uri_parse(c.text, c.kind, &parts, &error), c.message == nullptr) << c.text;
        if (c.message != nullptr)
        {
            EXPECT_EQ(error, c.message) << c.text;
        }
    }
    // Relative references of every shape are taken when a relative one may come.
    for (const char* relative : {"", "/x", "a/b", "?q", "#f", "//host:81/p", "1a:b", "./g:h"})
    {
        CorlibUriParts parts;
        EXPECT_TRUE(corlib_uri_parse(relative, CorlibUriKind::Relative, &parts, nullptr)) << relative;
        EXPECT_FALSE(parts.absolute) << relative;
    }
}

// Any text either fails or gives a normal form that reads back as itself,
// alone and as a reference against a base.
TEST(Uri, EveryParsedTextHasAStableNormalForm)
{
    const std::string alphabet = "aZ09:/?#[]@!$&'()*+,;=%-._~ \\\"<>^`{|}\x01\x7f\xc3\xa9";
    std::mt19937 random(1234);
    const CorlibUriParts base = Parse("http://u@h:81/a/b/c?q#f");
    int parsed = 0;
    for (int round = 0; round < 4000; ++round)
    {
        std::string text = round % 3 == 0 ? "http://" : (round % 3 == 1 ? "file:///" : "");
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        CorlibUriParts parts;
        if (!corlib_uri_parse(text, CorlibUriKind::RelativeOrAbsolute, &parts, nullptr))
            continue;
        ++parsed;
        CorlibUriParts target = parts;
        if (!parts.absolute && !corlib_uri_resolve(base, parts, &target, nullptr))
        {
            EXPECT_TRUE(parts.hasAuthority && parts.host.empty()) << text;
            continue;
        }
        const std::string normal = corlib_uri_text(target);
        CorlibUriParts again;
        ASSERT_TRUE(corlib_uri_parse(normal, CorlibUriKind::Absolute, &again, nullptr)) << text << " -> " << normal;
        EXPECT_EQ(corlib_uri_text(again), normal) << text;
        for (char c : normal)
            ASSERT_TRUE(c > ' ' && c < 0x7f && c != '\\' && c != '"') << text << " -> " << normal;
    }
    EXPECT_GT(parsed, 1000);
}

TEST_F(UriClassTests, AbsoluteUriGivesItsPartsAndARelativeOneOnlyItsText)
{
    DravikObject* exception = nullptr;
    DravikString* text = dravik_string_new("HTTP://me@Example.com:8080/a%20b/c?x=1#top");
    DravikObject* uri = Construct(UriClass(), {"System.String"}, {text}, &exception);
    ASSERT_NE(uri, nullptr) << ExceptionMessage(exception);
    EXPECT_TRUE(Unboxed<bool>(CallOk(UriClass(), uri, "get_IsAbsoluteUri", {})));
    EXPECT_EQ(Text(uri, "get_OriginalString"), "HTTP://me@Example.com:8080/a%20b/c?x=1#top");
    EXPECT_EQ(Text(uri, "get_AbsoluteUri"), "http://me@example.com:8080/a%20b/c?x=1#top");
    EXPECT_EQ(Text(uri, "get_Scheme"), "http");
    EXPECT_EQ(Text(uri, "get_Host"), "example.com");
    EXPECT_EQ(Unboxed<int32_t>(CallOk(UriClass(), uri, "get_Port", {})), 8080);
    EXPECT_EQ(Text(uri, "get_UserInfo"), "me");
    EXPECT_EQ(Text(uri, "get_AbsolutePath"), "/a%20b/c");
    EXPECT_EQ(Text(uri, "get_LocalPath"), "/a b/c");
    EXPECT_EQ(Text(uri, "get_PathAndQuery"), "/a%20b/c?x=1");
    EXPECT_EQ(Text(uri, "get_Query"), "?x=1");
    EXPECT_EQ(Text(uri, "get_Fragment"), "#top");
    EXPECT_FALSE(Unboxed<bool>(CallOk(UriClass(), uri, "get_IsFile", {})));
    EXPECT_EQ(Text(uri, "ToString"), "http://me@example.com:8080/a%20b/c?x=1#top");

    int32_t relativeKind = 2;
    DravikObject* relative = Construct(UriClass(), {"System.String", "System.UriKind"}, {dravik_string_new("../x?y"), &relativeKind}, &exception);
    ASSERT_NE(relative, nullptr);
    EXPECT_FALSE(Unboxed<bool>(CallOk(UriClass(), relative, "get_IsAbsoluteUri", {})));
    EXPECT_EQ(Text(relative, "get_OriginalString"), "../x?y");
    EXPECT_EQ(Text(relative, "ToString"), "../x?y");
    for (const char* getter : {"get_AbsoluteUri", "get_Scheme", "get_Host", "get_Port", "get_AbsolutePath", "get_LocalPath", "get_IsFile"})
    {
        CallMethod(UriClass(), relative, getter, {}, {}, &exception);
        EXPECT_EQ(ExceptionName(exception), "InvalidOperationException") << getter;
        EXPECT_EQ(ExceptionMessage(exception), "This operation is not supported for a relative URI.") << getter;
    }

    // Resolving against the absolute one, from text and from the relative object.
    DravikObject* resolved = Construct(UriClass(), {"System.Uri", "System.String"}, {uri, dravik_string_new("/d/./e")}, &exception);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(Text(resolved, "get_AbsoluteUri"), "http://me@example.com:8080/d/e");
    EXPECT_EQ(Text(resolved, "get_OriginalString"), "http://me@example.com:8080/d/e");
    DravikObject* fromObject = Construct(UriClass(), {"System.Uri", "System.Uri"}, {uri, relative}, &exception);
    ASSERT_NE(fromObject, nullptr);
    EXPECT_EQ(Text(fromObject, "get_AbsoluteUri"), "http://me@example.com:8080/x?y");

    DravikObject* file = Construct(UriClass(), {"System.String"}, {dravik_string_new("file:///tmp/a%20b.png")}, &exception);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(Unboxed<bool>(CallOk(UriClass(), file, "get_IsFile", {})));
    EXPECT_EQ(Text(file, "get_LocalPath"), "/tmp/a b.png");
    EXPECT_EQ(Text(file, "get_Host"), "");
    EXPECT_EQ(Unboxed<int32_t>(CallOk(UriClass(), file, "get_Port", {})), -1);
}

TEST_F(UriClassTests, BadTextRaisesUriFormatExceptionAndTryCreateAnswersFalse)
{
    struct Case
    {
        DravikString* text;
        const char* exception;
        const char* message;
    };
    const Case cases[] = {
        {dravik_string_new("/relative"), "UriFormatException", "Invalid URI: The format of the URI could not be determined."},
        {dravik_string_new("http://a:70000/"), "UriFormatException", "Invalid URI: Invalid port specified."},
        {dravik_string_empty(), "UriFormatException", "Invalid URI: The URI is empty."},
        {nullptr, "ArgumentNullException", nullptr},
    };
    for (const Case& c : cases)
    {
        DravikObject* exception = nullptr;
        EXPECT_EQ(Construct(UriClass(), {"System.String"}, {c.text}, &exception), nullptr);
        EXPECT_EQ(ExceptionName(exception), c.exception);
        if (c.message != nullptr)
        {
            EXPECT_EQ(ExceptionMessage(exception), c.message);
        }
    }
    DravikObject* exception = nullptr;
    Construct(UriClass(), {"System.String"}, {dravik_string_new("ftp:")}, &exception);
    EXPECT_TRUE(dravik_object_isinst(exception, CorlibClass("System", "FormatException")) != nullptr);

    // Resolution needs an absolute base and a target with the host its scheme needs.
    int32_t relativeKind = 2;
    DravikObject* relativeBase = Construct(UriClass(), {"System.String", "System.UriKind"}, {dravik_string_new("a/b"), &relativeKind}, &exception);
    DravikObject* absoluteBase = Construct(UriClass(), {"System.String"}, {dravik_string_new("http://h/a")}, &exception);
    ASSERT_NE(relativeBase, nullptr);
    ASSERT_NE(absoluteBase, nullptr);
    struct Resolution
    {
        DravikObject* base;
        DravikString* reference;
        const char* exception;
    };
    for (const Resolution& r : {Resolution{relativeBase, dravik_string_new("c"), "ArgumentOutOfRangeException"},
                                Resolution{nullptr, dravik_string_new("c"), "ArgumentNullException"},
                                Resolution{absoluteBase, nullptr, "ArgumentNullException"},
                                Resolution{absoluteBase, dravik_string_new("//"), "UriFormatException"}})
    {
        EXPECT_EQ(Construct(UriClass(), {"System.Uri", "System.String"}, {r.base, r.reference}, &exception), nullptr);
        EXPECT_EQ(ExceptionName(exception), r.exception);
    }

    int32_t absoluteKind = 1;
    DravikObject* created = reinterpret_cast<DravikObject*>(1);
    DravikString* bad = dravik_string_new("http://a b/");
    EXPECT_FALSE(Unboxed<bool>(CallOk(UriClass(), nullptr, "TryCreate", {"System.String", "System.UriKind", "System.Uri&"},
                                      {bad, &absoluteKind, &created})));
    EXPECT_EQ(created, nullptr);
    DravikString* good = dravik_string_new("http://a/b");
    EXPECT_TRUE(Unboxed<bool>(CallOk(UriClass(), nullptr, "TryCreate", {"System.String", "System.UriKind", "System.Uri&"},
                                     {good, &absoluteKind, &created})));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Text(created, "get_AbsoluteUri"), "http://a/b");
    DravikObject* joined = nullptr;
    EXPECT_TRUE(Unboxed<bool>(CallOk(UriClass(), nullptr, "TryCreate", {"System.Uri", "System.String", "System.Uri&"},
                                     {created, dravik_string_new("c?d"), &joined})));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(Text(joined, "get_AbsoluteUri"), "http://a/c?d");
}
