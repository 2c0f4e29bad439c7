/*
 * Checks the regular expression engine at two levels: directly through the corlib_regex functions,
 * and through the managed Regex, Match and Group classes that programs call. For matching and
 * replacing, the expected results are not written down but computed by running Python's re on the
 * same patterns and inputs, passed as hex so that no character is altered on the command line.
 * Compile and Spans turn the engine's results into text that can be compared with the script's
 * output. The remaining tests cover input length, refused patterns and the exceptions raised to
 * managed callers.
 */
#include "Tests/Platform/ManagedRuntime/ClassLibraryCalls.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibEncoding.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegex.h"
#include "Tests/Support/RunCommand.h"

#include <pthread.h>

#include <sstream>

namespace
{
// Four groups: host, last dotted part, port with its colon, path with its slash. On "a-b.c:80/x"
// they are "a-b.c", ".c", ":80" and "/x". A host other than localhost needs at least one dot, so
// "ab" does not match.
constexpr const char* kHostPattern = R"(^(localhost|[\w-]+(\.[\w-]+)+)(:\d+)?(/.*)?$)";

std::u16string Utf16(const std::string& utf8)
{
    return corlib_encoding_utf8_chars(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

// The leading x keeps an empty string visible as a word of its own: "" becomes "x" and "ab"
// becomes "x6162". Without it an empty pattern or input would vanish between the spaces and shift
// the arguments after it. The scripts drop the x with [1:].
std::string HexUtf8(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "x";
    // The bytes must be unsigned: with a signed char, a byte from 0x80 up would be negative and so
    // would its index into kDigits.
    for (unsigned char c : text)
    {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A refused pattern is recorded as a failure together with the engine's reason, but the test goes
// on and null is returned. Callers that dereference the result therefore assert on it first.
std::shared_ptr<const CorlibCompiledRegex> Compile(const std::string& pattern, int32_t options)
{
    std::string error;
    std::shared_ptr<const CorlibCompiledRegex> regex = corlib_regex_compile(Utf16(pattern), options, &error);
    EXPECT_NE(regex, nullptr) << pattern << ": " << error;
    return regex;
}

// "start,length" of each group, "-" for one that took no part; "none" without a match.
std::string Spans(const CorlibCompiledRegex& regex, const std::u16string& input)
{
    std::vector<CorlibRegexGroup> groups;
    if (!corlib_regex_match(regex, input, 0, &groups))
        return "none";
    std::string out;
    // A negative index marks a group that took no part, which differs from a group that matched
    // the empty text and has length 0. For "(x)?y|(z)" on "z" the result is "0,1 - 0,1".
    for (const CorlibRegexGroup& group : groups)
        out += (out.empty() ? "" : " ") + (group.index < 0 ? std::string("-") : std::to_string(group.index) + "," + std::to_string(group.length));
    return out;
}

DravikClass* RegexClass(const char* name)
{
    return CorlibClass("System.Text.RegularExpressions", name);
}

using RegexClassTests = DravikTest;
} // namespace

// Matches and their groups, with positions in UTF-16 units, as Python's re
// finds them for the same patterns (the subset both grammars read alike).
TEST(Regex, MatchesAndGroupsAgreeWithPythonsRe)
{
    struct Case
    {
        const char* pattern;
        int32_t options;
        const char* input;
    };
    // Beyond the host pattern, the cases fix choices on which engines can differ. "(a|ab)(c|bcd)"
    // on "abcd" takes the first alternative that works, giving "0,4 0,1 1,3"; "(a+?)(a*)" on "aaa"
    // gives "0,3 0,1 1,2". The emoji takes two UTF-16 units, so its "(.)" group after "a" starts
    // at 3, not 2. That literal is split before "b" because b would otherwise be read as another
    // digit of the hex escape.
    const Case cases[] = {
        {kHostPattern, 0, "localhost"},
        {kHostPattern, 0, "localhost:8080/a?b"},
        {kHostPattern, 0, "a.b"},
        {kHostPattern, 0, "a-b.c:80/x"},
        {kHostPattern, 0, "www.example.com/path/to"},
        {kHostPattern, 0, "ab"},
        {kHostPattern, 0, "http://a.b"},
        {kHostPattern, 0, "a_b.c"},
        {kHostPattern, 0, "localhost:x"},
        {kHostPattern, 0, "/relative"},
        {R"((\d+)-(\d+))", 0, "tel 12-345 and 6-7"},
        {"^b", kCorlibRegexMultiline, "a\nb"},
        {"^b", 0, "a\nb"},
        {"HELLO", kCorlibRegexIgnoreCase, "say hello"},
        {"a.b", kCorlibRegexSingleline, "a\nb"},
        {"a.b", 0, "a\nb"},
        {"(x)?y|(z)", 0, "z"},
        {"(a|ab)(c|bcd)", 0, "abcd"},
        {"(a+?)(a*)", 0, "aaa"},
        {"\xf0\x9f\x98\x80(.)", 0, "a\xf0\x9f\x98\x80" "b"},
        {"(\xc3\xa9+)x", 0, "\xf0\x9f\x98\x80\xc3\xa9\xc3\xa9x"},
        {"[^/]+$", 0, "a/b/c.png"},
        {"", 0, "abc"},
    };
    std::vector<std::string> arguments;
    for (const Case& c : cases)
    {
        // Translates the class library's option bits into the values of re.IGNORECASE,
        // re.MULTILINE and re.DOTALL, so that one case drives both engines.
        const int flags = ((c.options & kCorlibRegexIgnoreCase) ? 2 : 0) | ((c.options & kCorlibRegexMultiline) ? 8 : 0) |
                          ((c.options & kCorlibRegexSingleline) ? 16 : 0);
        arguments.push_back(HexUtf8(c.pattern) + " " + std::to_string(flags) + " " + HexUtf8(c.input));
    }
    // Python counts code points; the spans are turned into UTF-16 units.
    const std::vector<std::string> expected = PythonLines(
        "import re, sys\nu = lambda s, i: len(s[:i].encode(\"utf-16-le\")) // 2\n"
        "a = sys.argv[1:]\nfor k in range(0, len(a), 3):\n"
        "  p = bytes.fromhex(a[k][1:]).decode(); s = bytes.fromhex(a[k + 2][1:]).decode()\n"
        "  m = re.search(p, s, int(a[k + 1]))\n"
        "  print(\"none\" if m is None else \" \".join(\"-\" if m.span(g)[0] < 0 else \"%d,%d\" % (u(s, m.start(g)), u(s, m.end(g)) - u(s, m.start(g)))"
        " for g in range(len(m.groups()) + 1)))",
        arguments);
    // The script prints one line per case. This stops the test if any are missing, before the loop
    // indexes expected.
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::shared_ptr<const CorlibCompiledRegex> regex = Compile(cases[i].pattern, cases[i].options);
        ASSERT_NE(regex, nullptr);
        const std::u16string input = Utf16(cases[i].input);
        EXPECT_EQ(Spans(*regex, input), expected[i]) << cases[i].pattern << " on " << cases[i].input;
        // The yes-or-no entry point is held to the same answer as the one that reports groups, so
        // the two cannot drift apart unnoticed.
        EXPECT_EQ(corlib_regex_is_match(*regex, input), expected[i] != "none") << cases[i].pattern << " on " << cases[i].input;
    }
}

TEST(Regex, ReplacesEveryMatchAsPythonsSubDoes)
{
    struct Case
    {
        const char* pattern;
        const char* input;
        const char* replacement;       // the class library's form
        const char* pythonReplacement; // the same for re.sub
    };
    // The first case turns "a@b, c@d" into "b at a, d at c". The whole match is $0 or $& here but
    // \g<0> in Python, where \0 would be a NUL character. "$$" stands for one dollar sign, and the
    // empty pattern matches at every position, so "ab" becomes "-a-b-".
    const Case cases[] = {
        {R"((\w+)@(\w+))", "a@b, c@d", "$2 at $1", R"(\2 at \1)"},
        {"o", "foo boo", "0", "0"},
        {R"(\d+)", "a1b22c333", "<$0>", R"(<\g<0>>)"},
        {R"(\d+)", "a1b22", "<$&>", R"(<\g<0>>)"},
        {"x", "axbx", "$$", "$"},
        {"%20", "a%20b%20", " ", " "},
        {"", "ab", "-", "-"},
        {"z", "none here", "y", "y"},
    };
    std::vector<std::string> arguments;
    for (const Case& c : cases)
        arguments.push_back(HexUtf8(c.pattern) + " " + HexUtf8(c.input) + " " + HexUtf8(c.pythonReplacement));
    const std::vector<std::string> expected = PythonLines(
        "import re, sys\nd = lambda t: bytes.fromhex(t[1:]).decode()\na = sys.argv[1:]\n"
        "for k in range(0, len(a), 3): print(re.sub(d(a[k]), d(a[k + 2]), d(a[k + 1])))",
        arguments);
    // Each result has to stay on one line for this count to hold, so a new case must not put a
    // newline into its output.
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::shared_ptr<const CorlibCompiledRegex> regex = Compile(cases[i].pattern, 0);
        ASSERT_NE(regex, nullptr);
        EXPECT_EQ(corlib_regex_replace(*regex, Utf16(cases[i].input), Utf16(cases[i].replacement)), Utf16(expected[i])) << cases[i].pattern;
    }
}

// The library's backtracking matcher recurses once per input character and
// overflows the stack on inputs of some ten thousand characters; the
// polynomial one does not, even on a thread with a small stack.
TEST(Regex, LongInputsMatchWithoutDeepRecursion)
{
    // Carries the input to the thread and the results back, since a thread function takes a single
    // pointer. It lives on the test's stack, so the thread must be joined before the test returns.
    struct Work
    {
        std::shared_ptr<const CorlibCompiledRegex> regex;
        std::u16string input;
        bool matched = false;
        std::vector<CorlibRegexGroup> groups;
    } work;
    work.regex = Compile(kHostPattern, 0);
    // The slash sits at index 11, right after "example.com", and 1048576 letters follow it.
    work.input = u"example.com/" + std::u16string(1 << 20, u'x');
    ASSERT_NE(work.regex, nullptr);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The size is far below one byte of stack per... input character, so a matcher that recursed
    // once per character could not finish.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto* w = static_cast<Work*>(argument);
                      // Both entry points run on the small stack. The groups are filled only if
                      // the first call already found a match.
                      w->matched = corlib_regex_is_match(*w->regex, w->input) && corlib_regex_match(*w->regex, w->input, 0, &w->groups);
                      return nullptr;
                  },
                  &work),
              0);
    // After the join the thread has finished writing, so matched and groups can be read without a
    // lock.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(work.matched);
    // The whole match plus the four groups of kHostPattern. Group 4, the path, starts at the slash
    // and counts it, hence one more than the number of letters.
    ASSERT_EQ(work.groups.size(), 5u);
    EXPECT_EQ(work.groups[4].index, 11);
    EXPECT_EQ(work.groups[4].length, (1 << 20) + 1);
}

TEST(Regex, RefusesPatternsItCannotMatch)
{
    struct Case
    {
        const char* pattern;
        int32_t options;
    };
    // In turn: an unclosed group, a repeat whose bounds are reversed, a reversed range and a
    // back-reference. The last three use the plain pattern "a", which compiles without options, so
    // only the option can be the cause of the refusal.
    for (const Case& c : {Case{"(", 0}, Case{"a{2,1}", 0}, Case{"[b-a]", 0}, Case{R"((a)\1)", 0}, Case{"a", kCorlibRegexRightToLeft},
                          Case{"a", kCorlibRegexIgnorePatternWhitespace}, Case{"a", kCorlibRegexExplicitCapture}})
    {
        std::string error;
        EXPECT_EQ(corlib_regex_compile(Utf16(c.pattern), c.options, &error), nullptr) << c.pattern;
        EXPECT_FALSE(error.empty()) << c.pattern;
    }
    EXPECT_EQ(corlib_regex_compile(u"(", 0, nullptr), nullptr) << "the reason is optional";
    // Options without an effect here are taken.
    EXPECT_NE(Compile("a", kCorlibRegexCompiled | kCorlibRegexCultureInvariant | kCorlibRegexECMAScript), nullptr);
    // A digit escape inside a class is no back-reference.
    EXPECT_NE(Compile(R"([\d])", 0), nullptr);
}

TEST_F(RegexClassTests, MatchWalksGroupsAndFollowingMatches)
{
    DravikObject* exception = nullptr;
    int32_t options = kCorlibRegexIgnoreCase;
    // The type names select the constructor overload. The string is passed as the object itself,
    // the options value by its address.
    DravikObject* regex = Construct(RegexClass("Regex"), {"System.String", "System.Text.RegularExpressions.RegexOptions"},
                                    {dravik_string_new(R"(([a-z]+)=(\d+)?)"), &options}, &exception);
    ASSERT_NE(regex, nullptr) << ExceptionMessage(exception);
    EXPECT_EQ(Utf8(CallOk(RegexClass("Regex"), regex, "ToString", {})), R"(([a-z]+)=(\d+)?)");
    EXPECT_EQ(Unboxed<int32_t>(CallOk(RegexClass("Regex"), regex, "get_Options", {})), kCorlibRegexIgnoreCase);
    DravikString* input = dravik_string_new("A=1; bb=; c=33");
    EXPECT_TRUE(Unboxed<bool>(CallOk(RegexClass("Regex"), regex, "IsMatch", {"System.String"}, {input})));

    // Each match: its value and index, then each group's value and success.
    const std::vector<std::string> expected = {"A=1@0 A:1 1:1", "bb=@5 bb:1 :0", "c=33@10 c:1 33:1"};
    DravikObject* match = CallOk(RegexClass("Regex"), regex, "Match", {"System.String"}, {input});
    for (const std::string& want : expected)
    {
        // One match object is used through Group, Capture and Match: the class argument names
        // where the member is looked up, not a different object.
        ASSERT_TRUE(Unboxed<bool>(CallOk(RegexClass("Group"), match, "get_Success", {})));
        std::string got = Utf8(CallOk(RegexClass("Capture"), match, "get_Value", {})) + "@" +
                          std::to_string(Unboxed<int32_t>(CallOk(RegexClass("Capture"), match, "get_Index", {})));
        DravikObject* groups = CallOk(RegexClass("Match"), match, "get_Groups", {});
        ASSERT_EQ(Unboxed<int32_t>(CallOk(RegexClass("GroupCollection"), groups, "get_Count", {})), 3);
        // Group 0 is the whole match and is already in got, so the loop starts at 1. In "bb=" the
        // optional digits took no part, which shows as an empty value with success 0.
        for (int32_t g = 1; g < 3; ++g)
        {
            DravikObject* group = CallOk(RegexClass("GroupCollection"), groups, "get_Item", {"System.Int32"}, {&g});
            got += " " + Utf8(CallOk(RegexClass("Capture"), group, "get_Value", {})) + ":" +
                   std::to_string(Unboxed<bool>(CallOk(RegexClass("Group"), group, "get_Success", {})));
        }
        EXPECT_EQ(got, want);
        // Continues in the same input without being given it again. After "c=33" it still returns
        // an object, one whose success is false and whose value is empty, so the checks below can
        // call its members.
        match = CallOk(RegexClass("Match"), match, "NextMatch", {});
    }
    EXPECT_FALSE(Unboxed<bool>(CallOk(RegexClass("Group"), match, "get_Success", {})));
    EXPECT_EQ(Utf8(CallOk(RegexClass("Capture"), match, "get_Value", {})), "");
    // Two captures and the whole match take indexes 0 to 2, so 3 is the first one outside.
    int32_t outside = 3;
    CallMethod(RegexClass("GroupCollection"), CallOk(RegexClass("Match"), match, "get_Groups", {}), "get_Item", {"System.Int32"}, {&outside},
               &exception);
    EXPECT_EQ(ExceptionName(exception), "ArgumentOutOfRangeException");

    // Text between the matches is kept: only "A=1", "bb=" and "c=33" are replaced, while the "; "
    // separators stay.
    EXPECT_EQ(Utf8(CallOk(RegexClass("Regex"), regex, "Replace", {"System.String", "System.String"}, {input, dravik_string_new("[$1]")})),
              "[A]; [bb]; [c]");
    // The static forms take no object, and their arguments are the input first and then the
    // pattern.
    EXPECT_TRUE(Unboxed<bool>(CallOk(RegexClass("Regex"), nullptr, "IsMatch", {"System.String", "System.String"},
                                     {dravik_string_new("localhost:80/x"), dravik_string_new(kHostPattern)})));
    EXPECT_EQ(Utf8(CallOk(RegexClass("Regex"), nullptr, "Replace", {"System.String", "System.String", "System.String"},
                          {dravik_string_new("a+b+c"), dravik_string_new(R"(\+)"), dravik_string_new(" ")})),
              "a b c");
    DravikObject* staticMatch = CallOk(RegexClass("Regex"), nullptr, "Match", {"System.String", "System.String"},
                                       {dravik_string_new("xx42"), dravik_string_new(R"(\d+)")});
    EXPECT_EQ(Unboxed<int32_t>(CallOk(RegexClass("Capture"), staticMatch, "get_Index", {})), 2);
    EXPECT_EQ(Unboxed<int32_t>(CallOk(RegexClass("Capture"), staticMatch, "get_Length", {})), 2);
}

TEST_F(RegexClassTests, BadPatternsAndNullInputsRaise)
{
    struct Case
    {
        const char* pattern;
        const char* exception;
    };
    for (const Case& c : {Case{"(", "ArgumentException"}, Case{R"((a)\1)", "ArgumentException"}, Case{nullptr, "ArgumentNullException"}})
    {
        DravikObject* exception = nullptr;
        DravikString* pattern = c.pattern != nullptr ? dravik_string_new(c.pattern) : nullptr;
        // A failed construction must hand back no object besides setting the exception.
        EXPECT_EQ(Construct(RegexClass("Regex"), {"System.String"}, {pattern}, &exception), nullptr);
        EXPECT_EQ(ExceptionName(exception), c.exception);
        if (c.pattern != nullptr)
        {
            // Searching backwards from position 0 can only succeed at the very start, so this
            // tests for a prefix. For "(" the message has to begin with parsing "(" - and the
            // reason follows.
            EXPECT_EQ(ExceptionMessage(exception).rfind(std::string("parsing \"") + c.pattern + "\" - ", 0), 0u) << ExceptionMessage(exception);
        }
    }
    DravikObject* exception = nullptr;
    DravikObject* regex = Construct(RegexClass("Regex"), {"System.String"}, {dravik_string_new("a")}, &exception);
    ASSERT_NE(regex, nullptr);
    DravikString* none = nullptr;
    for (const char* method : {"IsMatch", "Match"})
    {
        CallMethod(RegexClass("Regex"), regex, method, {"System.String"}, {none}, &exception);
        EXPECT_EQ(ExceptionName(exception), "ArgumentNullException") << method;
    }
    // The input is valid here, so the exception can only come from the null replacement.
    CallMethod(RegexClass("Regex"), regex, "Replace", {"System.String", "System.String"}, {dravik_string_new("a"), none}, &exception);
    EXPECT_EQ(ExceptionName(exception), "ArgumentNullException");
    // An object whose constructor never ran has nothing to match with.
    DravikObject* unbuilt = dravik_object_new(RegexClass("Regex"));
    CallMethod(RegexClass("Regex"), unbuilt, "IsMatch", {"System.String"}, {dravik_string_new("a")}, &exception);
    EXPECT_EQ(ExceptionName(exception), "NullReferenceException");
}
