// The URL helpers of the web-request scripts: what the url setter stores,
// redirect targets and URL decoding, as plain functions and through the
// script classes.
#include "Scripts/Networking/NetworkingScriptClasses.h"
#include "Scripts/Networking/WebRequestUtils.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace VorlaNetworkingScripts;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;

namespace
{
// Resolves one target against kLocalBaseUrl. A failure is recorded without stopping the caller, so
// the remaining rows of a table still run, and the parser's message is printed beside the target.
std::string Initial(const std::string& target)
{
    std::string made, error;
    EXPECT_TRUE(MakeInitialUrl(target, kLocalBaseUrl, &made, &error)) << target << ": " << error;
    return made;
}

// Registration comes before the lookup because the image is fetched by assembly name. Several
// tests come through here in one process, so the registration is called repeatedly.
DravikClass* ModuleClass(const char* nameSpace, const char* name)
{
    RegisterNetworkingScriptClasses();
    return dravik_class_from_name(dravik_image_loaded(kWebRequestModuleAssembly), nameSpace, name);
}

// Builds a script byte array holding exactly text.size() bytes with no terminator, so an empty
// string becomes an array of length zero. The char view fits because the element class is one byte
// wide.
DravikArray* Bytes(const std::string& text)
{
    DravikArray* array = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Byte"), uint32_t(text.size()));
    std::copy(text.begin(), text.end(), dravik_array_data<char>(array));
    return array;
}

// The reverse of Bytes. The length comes from the array, so a zero byte would not cut the text
// short. The cast is unchecked: callers must first have ruled out an exception, which would leave
// no array to read.
std::string Text(DravikObject* array)
{
    auto* bytes = reinterpret_cast<DravikArray*>(array);
    return std::string(dravik_array_data<char>(bytes), dravik_array_length(bytes));
}
} // namespace

TEST(WebRequestUtils, InitialUrlsResolveAgainstTheLocalBaseAndKeepWhatIsAlreadyAbsolute)
{
    // Each row pairs a raw target with the exact URL to be stored. For "/a/../b?q=1" the ".."
    // removes "a", the path becomes "/b", and the query is carried over untouched. Port 443
    // disappears from the https row because it is that scheme's default, while 8080 and 5000 stay.
    struct Case
    {
        const char* target;
        const char* expected;
    };
    const Case cases[] = {
        {"/x", "http://localhost/x"},
        {"/a/../b?q=1", "http://localhost/b?q=1"},
        {"example.com", "http://example.com/"},
        {"www.example.com/a/b", "http://www.example.com/a/b"},
        {"localhost:8080/a", "http://localhost:8080/a"},
        {"127.0.0.1:5000/a.png", "http://127.0.0.1:5000/a.png"},
        {"http://127.0.0.1:5000/a.png", "http://127.0.0.1:5000/a.png"},
        {"HTTP://Example.COM/a/./b/../c", "http://example.com/a/c"},
        {"https://example.com:443/", "https://example.com/"},
        // An escape keeps the text as given.
        {"http://example.com/a%20b/../c", "http://example.com/a%20b/../c"},
        // A scheme without "//" keeps its own form.
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        // ...and when dot segments leave its path beginning with "//", it stays a path.
        {"x:a/..//b", "x:/.//b"},
        {"./a/b", "http://localhost/a/b"},
        {"a/b", "http://localhost/a/b"},
        {"", "http://localhost/"},
        // File URLs go to the file transport as they are, decoded when escaped.
        {"file:///tmp/a.png", "file:///tmp/a.png"},
        {"FILE://localhost/data/a.png", "FILE://localhost/data/a.png"},
        {"file:///tmp/a%20b.png", "file:///tmp/a b.png"},
        {"file:///tmp/%E2%82%AC+1.png", "file:///tmp/\xE2\x82\xAC 1.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Initial(c.target), c.expected) << c.target;
}

TEST(WebRequestUtils, SpacesAroundAUrlDoNotCostItsHost)
{
    // The parser drops them; the "scheme:" form is chosen from what it read.
    struct Case
    {
        const char* target;
        const char* expected;
    };
    // Leading space, tab and newline are covered, and the last row has a trailing space too. The
    // mailto row must still come out without "//" although its scheme is not at the first
    // character.
    const Case cases[] = {
        {" http://example.com/a", "http://example.com/a"},
        {"\thttps://example.com:8443/a?q#f", "https://example.com:8443/a?q#f"},
        {"\nmailto:someone@example.com ", "mailto:someone@example.com"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Initial(c.target), c.expected) << c.target;
}

TEST(WebRequestUtils, AnUnparsableUrlFailsWithTheParsersMessageAndRaisesThroughTheScriptClass)
{
    // The message from the plain call is kept and compared with the script exception's message
    // below, so both routes have to report the same text.
    std::string made, error;
    // The bracket opens an IPv6 host that is never closed, so no host can be read and the call
    // returns false instead of falling back to the local base.
    EXPECT_FALSE(MakeInitialUrl("http://[::1", kLocalBaseUrl, &made, &error));
    EXPECT_FALSE(error.empty());

    DravikString* target = dravik_string_new("http://[::1");
    DravikString* local = dravik_string_new(kLocalBaseUrl);
    const Outcome outcome = Call(ModuleClass("VorlaEngineInternal", "WebRequestUtils"), "MakeInitialUrl", nullptr, {target, local});
    EXPECT_EQ(outcome.ExceptionClass(), "System.UriFormatException");
    EXPECT_EQ(outcome.ExceptionMessage(), error);
}

TEST(WebRequestUtils, RedirectTargetsAreResolvedAgainstTheRequestUrl)
{
    struct Case
    {
        const char* base;
        const char* location;
        const char* expected;
    };
    // Targets as RFC 3986's examples (section 5.4) give them.
    const Case cases[] = {
        {"http://a/b/c/d;p?q", "/g", "http://a/g"},
        {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
        {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
        {"http://a/b/c/d;p?q", "g?y#s", "http://a/b/c/g?y#s"},
        {"http://a/b/c/d;p?q", "//g", "http://g/"},
        {"http://a/b/c/d;p?q", "https://other.example/x", "https://other.example/x"},
        {"http://127.0.0.1:8000/r/1", "/a.png", "http://127.0.0.1:8000/a.png"},
    };
    DravikClass* utils = ModuleClass("VorlaEngineInternal", "WebRequestUtils");
    // Every row goes through the plain function and then the script method with the same
    // expectation, so a difference between the two shows up as one failing check.
    for (const Case& c : cases)
    {
        std::string target, error;
        EXPECT_TRUE(RedirectTo(c.base, c.location, &target, &error)) << c.location << ": " << error;
        EXPECT_EQ(target, c.expected) << c.location;
        const Outcome outcome = Call(utils, "RedirectTo", nullptr, {dravik_string_new(c.base), dravik_string_new(c.location)});
        EXPECT_EQ(outcome.String(), c.expected) << c.location;
    }
}

TEST(WWWTranscoder, URLDecodeTurnsPlusIntoSpaceAndABadEscapeIntoAQuestionMark)
{
    // Decoding is a single pass. In "%2B+" the escape yields a plus that stays a plus, and only
    // the literal one becomes a space. In "%4z!" the bad escape uses up all three characters for
    // one question mark, and "!" follows as usual.
    struct Case
    {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"a+b", "a b"},
        {"%41%62c", "Abc"},
        {"%zz", "?"},
        {"%4z!", "?!"},
        {"%z4", "?"},
        {"%2B+", "+ "},
        // An escape too close to the end is copied.
        {"abc%4", "abc%4"},
        {"100%", "100%"},
        {"", ""},
    };
    DravikClass* transcoder = ModuleClass("VorlaEngine", "WWWTranscoder");
    for (const Case& c : cases)
    {
        EXPECT_EQ(URLDecode(c.input), c.expected) << c.input;
        const Outcome outcome = Call(transcoder, "URLDecode", nullptr, {Bytes(c.input)});
        // This has to stop the test, not just record a failure: after an exception the next line
        // would read a result that is not a byte array.
        ASSERT_EQ(outcome.exception, nullptr) << c.input << ": " << outcome.ExceptionMessage();
        EXPECT_EQ(Text(outcome.result), c.expected) << c.input;
    }
}

TEST(WWWTranscoder, ByteHelpersIndexAsTheScriptFormDoes)
{
    DravikClass* transcoder = ModuleClass("VorlaEngine", "WWWTranscoder");
    // Value arguments are passed by address, so the lambda hands over the address of its own
    // offset parameter, which lives until Call returns. The result is a boxed byte, hence the
    // unboxing in the checks.
    auto hex = [&](const char* bytes, int32_t offset) { return Call(transcoder, "Hex2Byte", nullptr, {Bytes(bytes), &offset}); };
    // Reading starts at the offset, so "x" is skipped and the digits are 7 and f: 7 * 16 + 15 =
    // 127, which is 0x7F.
    EXPECT_EQ(*static_cast<uint8_t*>(dravik_object_unbox(hex("x7f", 1).result)), 0x7F);
    EXPECT_EQ(*static_cast<uint8_t*>(dravik_object_unbox(hex("aZ", 0).result)), '?');
    // A bad first digit answers before the second is read.
    EXPECT_EQ(*static_cast<uint8_t*>(dravik_object_unbox(hex("z", 0).result)), '?');
    // Here the first digit is valid, so the second is read at index 1 of a one-byte array and the
    // index error reaches the caller. Hex2Byte does not turn a short input into a question mark.
    EXPECT_EQ(hex("a", 0).ExceptionClass(), "System.IndexOutOfRangeException");

    struct Case
    {
        const char* bytes;
        int32_t index;
        const char* sub;
        bool expected;
    };
    // Running past the end is a mismatch, not an exception: "+" at index 3 of a three-byte array
    // is false, and "bc" at index 1 of "ab" matches its first byte and then has nothing left. An
    // empty sub-array matches even at index 3, one past the last byte.
    const Case cases[] = {
        {"a+b", 1, "+", true}, {"a+b", 2, "+", false}, {"a+b", 3, "+", false}, {"a+b", 3, "", true}, {"ab", 1, "bc", false},
    };
    for (const Case& c : cases)
    {
        // The row is const and the call takes a plain pointer to the index, so a local copy is
        // passed.
        int32_t index = c.index;
        const Outcome outcome = Call(transcoder, "ByteSubArrayEquals", nullptr, {Bytes(c.bytes), &index, Bytes(c.sub)});
        ASSERT_EQ(outcome.exception, nullptr);
        EXPECT_EQ(outcome.Bool(), c.expected) << c.bytes << " at " << c.index;
    }
}

TEST(WWWForm, DefaultEncodingIsASCII)
{
    const Outcome outcome = Call(ModuleClass("VorlaEngine", "WWWForm"), "get_DefaultEncoding", nullptr);
    // The class lookup below needs an object, so a missing result ends the test here.
    ASSERT_NE(outcome.result, nullptr);
    DravikClass* ascii = dravik_object_get_class(outcome.result);
    // The check goes by the class name of the returned object, not by encoding any text, so it
    // depends on "ASCII" appearing in that full name.
    EXPECT_NE(dravik_class_get_full_name(ascii).find("ASCII"), std::string::npos) << dravik_class_get_full_name(ascii);
}
