/*
 * Checks the scripting layer against a running managed runtime: finding methods and nested
 * classes, converting UTF-16 strings to UTF-8, and attaching managed stack traces to log messages.
 * Lookups are verified by invoking what was found, and conversions by comparison with a separate
 * encoder. The trace tests register a small native-backed script class whose method logs, then
 * read the captured log entry. The log preprocessor and the script manager are shared by the
 * process, so tests that change them set them back at the end.
 */
#include "Runtime/Logging/LogPreprocessor.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/Utf16ConversionBuffer.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace ScriptingTests;

namespace
{
// Arguments are handed over as addresses of the integers. The values are all stored before the
// first address is taken, so the vector cannot move them afterwards. A null result gives -1, which
// no case expects.
int CallInt(ScriptingMethodPtr method, ScriptingObjectPtr target, std::initializer_list<int32_t> args)
{
    std::vector<int32_t> values(args);
    std::vector<void*> pointers;
    for (int32_t& v : values)
        pointers.push_back(&v);
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(method, target, pointers.data(), &exception);
    EXPECT_EQ(exception, nullptr);
    return result ? *static_cast<int32_t*>(dravik_object_unbox(result)) : -1;
}
} // namespace

TEST(ScriptingMethodLookup, FilterBitsCountsAndBaseClasses)
{
    ScriptingClassPtr derived = TestClass("Derived");
    ScriptingObjectPtr object = scripting_object_new(derived);
    struct Case
    {
        const char* name;
        int count;
        int filter;
        int expected;   // the method's result; 0 for no method
    };
    // A count of -1 matches any number of parameters. The expected number is what the found method
    // returns, which tells overloads of one name apart: "Both" gives 10 or 20 depending on the
    // filter.
    const Case cases[] = {
        {"Run", 1, 0, 1},    // derived Run() hides nothing of another count: the base's Run(int)
        {"Run", 1, 8, 0},    // not in the class itself
        {"Run", 0, 0, 2},
        {"Run", -1, 0, 2},   // any count: the first of the class
        {"Both", 1, 0, 10},  // first in table order
        {"Both", 1, 1, 20},  // instance only
        {"Both", 1, 2, 10},  // static only
        {"Solo", 1, 4, 0},   // rejects methods with parameters, and the base has none
        {"Solo", -1, 0, 30},
        {"Gen", 0, 0, 41},   // generic definitions are skipped
        {"Missing", -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(c.count) + " filter " + std::to_string(c.filter));
        ScriptingMethodPtr method = scripting_class_get_method_from_name_filter(derived, c.name, c.count, c.filter);
        if (c.expected == 0)
        {
            EXPECT_EQ(method, nullptr);
            // There is nothing to invoke when no method is expected.
            continue;
        }
        ASSERT_NE(method, nullptr);
        // The two argument lists have names because a braced list cannot be an operand of the
        // conditional operator below. Naming them also keeps their elements alive through the
        // call.
        std::initializer_list<int32_t> none = {};
        std::initializer_list<int32_t> one = {7};
        // A static method is invoked without a target, an instance method on the Derived object,
        // so the same call serves both kinds.
        EXPECT_EQ(CallInt(method, dravik_method_is_static(method) ? nullptr : object,
                          scripting_method_get_argument_count(method) == 0 ? none : one),
                  c.expected);
    }
    // An inherited method is found as the base's own method and not as a copy made for the derived
    // class.
    EXPECT_EQ(scripting_class_get_method_from_name(derived, "Run", 1), scripting_class_get_method_from_name(TestClass("Base"), "Run", 1));
}

TEST(ScriptingMethodLookup, OverrideThroughTheObjectsClass)
{
    ScriptingMethodPtr baseSpeak = scripting_class_get_method_from_name(TestClass("Base"), "Speak", 0);
    ASSERT_NE(baseSpeak, nullptr);
    ScriptingObjectPtr derived = scripting_object_new(TestClass("Derived"));
    // Starting from the base's method, the object's real class decides which override comes back.
    // The call below proves it is the derived one by its text.
    ScriptingMethodPtr resolved = scripting_object_get_virtual_method(derived, baseSpeak);
    ASSERT_NE(resolved, nullptr);
    EXPECT_NE(resolved, baseSpeak);
    DravikObject* exception = nullptr;
    EXPECT_EQ(Utf8(reinterpret_cast<ScriptingObjectPtr>(dravik_runtime_invoke(resolved, derived, nullptr, &exception))), "derived");
    // For an object of the base class itself, the resolution must return the same method
    // unchanged.
    EXPECT_EQ(scripting_object_get_virtual_method(scripting_object_new(TestClass("Base")), baseSpeak), baseSpeak);
}

TEST(ScriptingClassLookup, NestedPathsLevelByLevel)
{
    // Slashes separate the nesting levels, outermost first, and only the first name is looked up
    // in the namespace.
    ScriptingClassPtr inner = OptionalType("ScriptingTests.dll", "ScriptTests", "Outer/Middle/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(scripting_class_get_name(inner), "Inner");
    EXPECT_STREQ(scripting_class_get_name(scripting_class_get_declaring_type(inner)), "Middle");
    EXPECT_EQ(OptionalType("ScriptingTests.dll", "ScriptTests", "Outer/Middle"), scripting_class_get_declaring_type(inner));
    // Each level must be the direct parent of the next, so leaving out Middle finds nothing. The
    // paths below have an empty name in the middle, at the start or at the end, and also give
    // null.
    EXPECT_EQ(OptionalType("ScriptingTests.dll", "ScriptTests", "Outer/Inner"), nullptr);
    EXPECT_EQ(OptionalType("ScriptingTests.dll", "ScriptTests", "Outer//Inner"), nullptr);
    EXPECT_EQ(OptionalType("ScriptingTests.dll", "ScriptTests", "/Middle"), nullptr);
    EXPECT_EQ(OptionalType("ScriptingTests.dll", "ScriptTests", "Outer/Middle/"), nullptr);
}

TEST(ScriptingStrings, BufferOnTheStackUpTo499Units)
{
    // 499 units are the last size held on the stack and 500 the first that is not. Zero units also
    // stay on the stack.
    EXPECT_TRUE(Utf16ConversionBuffer(499).IsOnStack());
    EXPECT_FALSE(Utf16ConversionBuffer(500).IsOnStack());
    EXPECT_TRUE(Utf16ConversionBuffer(0).IsOnStack());
}

TEST(ScriptingStrings, ConversionAtTheBufferEdgeAndBeyondTheBasicPlane)
{
    EXPECT_EQ(std::string(scripting_cpp_string_for(nullptr).c_str()), "");
    // The sizes sit on both sides of the 499-unit edge and far beyond it. Every seventh unit takes
    // two bytes, so the output is longer than the unit count: 499 units hold 72 such letters and
    // give 571 bytes.
    for (size_t units : {size_t(0), size_t(1), size_t(499), size_t(500), size_t(4000)})
    {
        std::u16string text(units, u'a');
        for (size_t i = 0; i < units; i += 7)
            text[i] = u'\u00e9';
        ScriptingStringPtr s = reinterpret_cast<ScriptingStringPtr>(dravik_string_new_utf16(text.data(), text.size()));
        std::string expected = dravik_string_to_utf8(reinterpret_cast<DravikString*>(s));
        EXPECT_EQ(std::string(scripting_cpp_string_for(s).c_str()), expected) << units;
        EXPECT_EQ(scripting_cpp_string_for(s).size(), expected.size());
    }
    // 499 and 500 units of four-byte characters: the buffer holds the worst case.
    for (size_t pairs : {size_t(249), size_t(250), size_t(600)})
    {
        // 249 characters are 498 units and 996 bytes, which still fit on the stack; 250 are 500
        // units and 1000 bytes, which do not.
        std::string utf8;
        for (size_t i = 0; i < pairs; ++i)
            utf8 += "\xF0\x9F\x98\x80";   // U+1F600, a surrogate pair
        ScriptingStringPtr s = scripting_string_new(utf8.c_str());
        // The length counts UTF-16 units, so every character outside the basic plane counts as
        // two.
        ASSERT_EQ(scripting_string_length(s), (int)(pairs * 2));
        EXPECT_EQ(std::string(scripting_cpp_string_for(s).c_str()), utf8);
    }
}

namespace
{
// UTF-8 of UTF-16 written out by code point, a lone surrogate as U+FFFD.
std::string ReferenceUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A high half followed by a low half is joined into one code point, and the low half is
        // skipped. For D83D DE00 that is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bounds test
        // comes before the look at the next unit, so a high half at the end of the text counts as
        // lone.
        char32_t cp = text[i];
        if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000)
            cp = 0x10000 + ((cp - 0xd800) << 10) + (text[++i] - 0xdc00);
        else if (cp >= 0xd800 && cp < 0xe000)
            cp = 0xfffd;
        // The size of the code point picks one to four bytes. U+00E9 takes two: 0xC0 | 3 is C3,
        // and 0x80 | 0x29 is A9.
        if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x800)
            out += {char(0xc0 | (cp >> 6)), char(0x80 | (cp & 0x3f))};
        else if (cp < 0x10000)
            out += {char(0xe0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3f)), char(0x80 | (cp & 0x3f))};
        else
            out += {char(0xf0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3f)), char(0x80 | ((cp >> 6) & 0x3f)), char(0x80 | (cp & 0x3f))};
    }
    return out;
}
} // namespace

// ASCII runs take a shortcut: every length around its eight-unit steps, with
// one other unit (or a pair, or a lone half) at every place, against a writer
// of its own and the runtime's general conversion.
TEST(ScriptingStrings, AsciiRunsAndOtherUnitsAtEveryPlace)
{
    // The units lie on both sides of the points where the encoded length changes: 7F and 80, 7FF
    // and 800, FFFF and the first plane beyond. The last two have a low byte in the ASCII range
    // but a high byte that is not zero, so a check that looked at low bytes alone would fail on
    // them.
    const std::u16string others[] = {u"", u"\u007f", u"\u0080", u"\u00e9", u"\u07ff", u"\u0800", u"\uffff", u"\U0001F600",
                                     std::u16string(1, char16_t(0xd800)), std::u16string(1, char16_t(0xdfff)), std::u16string(1, char16_t(0xff7f)),
                                     std::u16string(1, char16_t(0x0100))};
    // Up to 27 units cover three full steps of eight with three left over, and the other unit is
    // inserted at each position from before the first to after the last.
    for (const std::u16string& other : others)
        for (size_t units = 0; units <= 27; ++units)
            for (size_t at = 0; at <= units; ++at)
            {
                std::u16string text;
                // The filler runs through printable ASCII in steps of seven, so no two of the up
                // to 27 characters are equal and a lost, doubled or swapped byte shows.
                for (size_t i = 0; i < units; ++i)
                    text += char16_t(u'!' + (i * 7) % 94);
                text.insert(at, other);
                ScriptingStringPtr s = reinterpret_cast<ScriptingStringPtr>(dravik_string_new_utf16(text.data(), text.size()));
                const std::string expected = ReferenceUtf8(text);
                // Four bytes per unit is more than any text needs, as one unit gives at most three
                // bytes and a pair gives four. The string is then cut to the count the conversion
                // returns.
                std::string general(text.size() * 4, '\0');
                general.resize(dravik_utf16_to_utf8(text.data(), text.size(), general.data()));
                ASSERT_EQ(general, expected) << units << " " << at;
                const core::string copied = scripting_cpp_string_for(s);
                EXPECT_EQ(std::string(copied.c_str(), copied.size()), expected) << units << " " << at;
                Utf16ConversionBuffer buffer(text.size());
                // The buffer's bytes past the text stay as they were but for the NUL.
                ASSERT_TRUE(buffer.IsOnStack());
                // The fill covers the whole stack storage, which is why the buffer must be known
                // to be on the stack first.
                std::memset(buffer.Data(), 'x', Utf16ConversionBuffer::kStackBytes);
                const char* inBuffer = scripting_string_to_utf8(s, buffer);
                EXPECT_EQ(std::string(inBuffer), expected) << units << " " << at;
                // The NUL stands at index size, so the byte after it is the first that must still
                // hold the fill. A conversion that writes whole blocks past the end would change
                // it.
                EXPECT_EQ(inBuffer[expected.size() + 1], 'x') << units << " " << at;
            }
    // A null string must give an empty text and not a null pointer, even with a buffer made for no
    // units.
    Utf16ConversionBuffer buffer(0);
    EXPECT_STREQ(scripting_string_to_utf8(nullptr, buffer), "");
}

TEST(ScriptingLayer, ForwardedFacts)
{
    EXPECT_EQ(scripting_gc_maxgeneration(), 0);
    ScriptingClassPtr base = TestClass("Base");
    EXPECT_EQ(scripting_class_get_object(nullptr), nullptr);
    EXPECT_EQ(scripting_class_from_systemtypeinstance(nullptr), nullptr);
    // Going from class to type object and back must end at the same class.
    EXPECT_EQ(scripting_class_from_systemtypeinstance(scripting_class_get_object(base)), base);
    EXPECT_STREQ(scripting_class_get_assemblyname(base), "ScriptingTests.dll");
    ScriptingFieldPtr value = scripting_class_get_field_from_name(base, "value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(scripting_field_get_offset(value), 16);
    dynamic_array<ScriptingMethodPtr> methods;
    scripting_class_get_methods(TestClass("Derived"), methods);
    EXPECT_EQ(methods.size(), 7u);
    ScriptingArrayPtr array = scripting_array_new(scripting_class_from_name(scripting_get_corlib(), "System", "Int32"), 4, 3);
    EXPECT_EQ(scripting_array_length(array), 3u);
    // The elements start 32 bytes into the array object, and index 2 with 4-byte elements adds 8.
    EXPECT_EQ(static_cast<char*>(scripting_array_element_ptr(array, 2, 4)) - reinterpret_cast<char*>(array), 32 + 8);
}

namespace
{
// Carries the log flags to Report, whose signature is fixed by the method table and has no room
// for them. LogOne sets it just before each call.
uint32_t gReportFlags = 0;

// A script method that logs, so the log's trace has a managed frame to name.
void Report(int32_t)
{
    DebugStringToFile("a script error", 0, "Assets/Thing.cs", 12, gReportFlags);
}

// The declared parameter type must agree with the native function behind the thunk, because
// invocation goes by this table.
const DravikMethodDefinition kReporterMethods[] = {
    {"Report", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Report>},
};
const DravikClassDefinition kReporterClasses[] = {
    {"StackTests", "Reporter", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kReporterMethods},
};

// Runs the logging script method once and returns the entry it produced. The listeners are created
// before the call so that they see the message, and the flags are set before it because Report
// reads them while logging.
LogEntries::Entry LogOne(uint32_t flags)
{
    // A static local, so the class is added on the first call only, however many tests use this
    // helper.
    static const bool registered = dravik_image_add_classes(dravik_image_register("StackTraceTests.dll"), kReporterClasses);
    (void)registered;
    DravikClass* reporter = dravik_class_from_name(dravik_image_loaded("StackTraceTests.dll"), "StackTests", "Reporter");
    LogEntries entries;
    LogCapture quiet;
    gReportFlags = flags;
    int32_t unused = 0;
    void* params[] = {&unused};
    dravik_runtime_invoke(dravik_class_get_method_from_name(reporter, "Report", 1), nullptr, params, nullptr);
    EXPECT_EQ(entries.entries.size(), 1u);
    // With nothing captured, a blank entry is returned. The failed count above is reported, and
    // the caller's comparisons go on without reading an empty list.
    return entries.entries.empty() ? LogEntries::Entry{} : entries.entries[0];
}
} // namespace

TEST(ScriptingStackTrace, LogMessagesGetTheManagedTraceWithTheSourceLine)
{
    // Registered for the length of the test and removed in its last line, so that later tests log
    // without the extractor.
    RegisterLogPreprocessor(&ExtractStacktrace);
    // The frames below the extractor: here the one script method that logged.
    const std::string trace = "StackTests.Reporter:Report (Int32)\n";

    LogEntries::Entry wrapped = LogOne(kLogMessageFlagError);
    EXPECT_EQ(wrapped.stacktrace, trace + "\n[Assets/Thing.cs line 12]");
    // Post-processing drops the empty line and ends every line.
    EXPECT_EQ(wrapped.strippedStacktrace, trace + "[Assets/Thing.cs line 12]\n");

    // This flag leaves out the source line and the empty line before it, so the trace ends with
    // the last frame.
    LogEntries::Entry bare = LogOne(kLogMessageFlagError | 0x4000);
    EXPECT_EQ(bare.stacktrace, trace);

    LogEntries::Entry none = LogOne(kLogMessageFlagError | kLogMessageFlagDontExtractStacktrace);
    EXPECT_EQ(none.stacktrace, "");
    RegisterLogPreprocessor(nullptr);
}

TEST(ScriptingStackTrace, UnattachedThreadsGetNoTrace)
{
    core::string stripped, trace, file("f.cs");
    int line = 3;
    // The new thread is never attached to the runtime, so the extractor must leave both texts
    // empty. Joining before the checks means the strings are read only after the thread is done
    // with them.
    std::thread([&] { ExtractStacktrace("m", stripped, trace, 0, file, &line, kLogMessageFlagError, 0); }).join();
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(stripped.empty());
}

// The extractor's caches are forgotten through the class tables' fill and
// clear lists, which have no lock: a first log on another attached thread
// (a finalizer's, say) must not join them, only the main thread's does. In a
// fresh process, so that nothing has logged before.
TEST(ScriptingStackTraceDeathTest, OnlyTheMainThreadJoinsTheClassFillLists)
{
    // In this style the child process starts the test program anew and runs just this test,
    // instead of continuing from a fork of a process that may already have logged.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RegisterLogPreprocessor(&ExtractStacktrace);
            const int before = GetModuleScriptingClassesFillCount();
            std::string workerTrace;
            std::thread([&] {
                // Without attaching, the worker could not run the script method or get a trace. It
                // detaches before it ends, and the join lets the count be read with no other
                // thread running.
                dravik_thread_attach(dravik_get_root_domain());
                workerTrace = LogOne(kLogMessageFlagError | 0x4000).stacktrace;
                dravik_thread_detach(dravik_thread_current());
            }).join();
            const int afterWorker = GetModuleScriptingClassesFillCount();
            const std::string mainTrace = LogOne(kLogMessageFlagError | 0x4000).stacktrace;
            const int afterMain = GetModuleScriptingClassesFillCount();
            std::fprintf(stderr, "worker joined %d, main joined %d, same trace %d\n", afterWorker - before, afterMain - afterWorker,
                         int(!workerTrace.empty() && workerTrace == mainTrace));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "worker joined 0, main joined 1, same trace 1\n");
}

TEST(ScriptingStackTrace, ThrowingExtractionPrintsTheFailureLine)
{
    // Under this manager the extraction fails, which the console text below shows.
    ReplaceMonoManager({"VorlaEngine.dll", "StackTraceFailTests.dll"});
    core::string stripped, trace, file("f.cs");
    int line = 3;
    {
        LogCapture console;
        // Called directly and not through a log message, so the in and out arguments can be
        // inspected. After a failure the trace is empty, while file and line keep the values they
        // came with.
        ExtractStacktrace("m", stripped, trace, 0, file, &line, kLogMessageFlagError, 0);
        EXPECT_EQ(console.Count("Failed to extract dravik stacktrace from Log message\n"), 1u);
    }
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(std::string(file.c_str()), "f.cs");
    EXPECT_EQ(line, 3);
    // The standard manager is put back for the tests that follow.
    RestoreStandardMonoManager();
}

// The extractor is the one the current script manager names, before, while
// and after another manager is in place.
TEST(ScriptingStackTrace, ExtractionFollowsTheScriptManager)
{
    RegisterLogPreprocessor(&ExtractStacktrace);
    const std::string trace = "StackTests.Reporter:Report (Int32)\n";
    EXPECT_EQ(LogOne(kLogMessageFlagError | 0x4000).stacktrace, trace);

    // A manager going away takes the preprocessor with it.
    ReplaceMonoManager({"VorlaEngine.dll", "StackTraceFailTests.dll"});
    // Registered again because replacing the manager removed it. Without this step the empty trace
    // below would prove nothing, as no extractor would have run.
    RegisterLogPreprocessor(&ExtractStacktrace);
    EXPECT_EQ(LogOne(kLogMessageFlagError | 0x4000).stacktrace, "");
    RestoreStandardMonoManager();
    RegisterLogPreprocessor(&ExtractStacktrace);

    // The first trace must come back in full, so nothing remembered from the manager in between
    // may still be in use.
    EXPECT_EQ(LogOne(kLogMessageFlagError | 0x4000).stacktrace, trace);
    RegisterLogPreprocessor(nullptr);
}
