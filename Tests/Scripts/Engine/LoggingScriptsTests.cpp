/*
 * Calls the engine's logging script methods through the runtime and compares what reaches the
 * native log, the captured console or the returned Outcome with written-out expectations. Most
 * tests wrap the call in Logged, which collects the log entries one call produces, and then check
 * an entry's message and mode. The logger, the project folder, the platform hooks and the log
 * callbacks belong to the whole process, so tests that change them set them back before the next
 * test runs. Handlers and callbacks that the runtime calls back into are plain functions, and they
 * report through file-level variables.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/Bindings/ScriptingPlatformHooks.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace EngineScriptTests;
using ScriptingTests::LogEntries;
using namespace VorlaEngineScripts;

namespace
{
// Returns the new string as a plain object pointer, the form the argument lists of Call take.
// Tests that want a null argument pass nullptr themselves instead of calling this.
DravikObject* Text(const char* text)
{
    return reinterpret_cast<DravikObject*>(dravik_string_new(text));
}

// The entries one call of the function leaves in the native log.
template<class F>
std::vector<LogEntries::Entry> Logged(F&& call)
{
    // Both objects live for just this one call, so entries of earlier or later lines don't mix in.
    // The list is copied out before the recorder is destroyed.
    LogEntries entries;
    LogCapture quiet;
    call();
    return entries.entries;
}

// Builds an exception that has not been thrown, so the trace is written straight into the corlib
// field for the tests to know its exact text. A null trace leaves the field null and a null inner
// leaves the exception without a cause.
DravikObject* NewException(const char* nameSpace, const char* name, const char* message, const char* trace, DravikObject* inner)
{
    DravikObject* e = dravik_exception_from_name_msg(dravik_get_corlib(), nameSpace, name, message);
    reinterpret_cast<CorlibException*>(e)->stackTrace = trace != nullptr ? dravik_string_new(trace) : nullptr;
    if (inner != nullptr)
        dravik_exception_set_inner(e, inner);
    return e;
}

// The logger settings that the fixture puts back. The log handler is not among them, so a test
// that swaps the handler has to restore it itself.
struct LoggerState
{
    bool enabled;
    int32_t filter;
};

// Restores the shared logger after a test changes it.
class DebugLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = {GetDebugLogger()->logEnabled, GetDebugLogger()->filterLogType}; }
    // GoogleTest runs this even when an ASSERT has ended the test body early, so a failing test
    // doesn't leave its filter or a disabled logger to the next one.
    void TearDown() override
    {
        GetDebugLogger()->logEnabled = saved.enabled;
        GetDebugLogger()->filterLogType = saved.filter;
    }
    LoggerState saved{};
};
} // namespace

TEST(DebugLogHandler, ScriptLogTypesBecomeNativeFlags)
{
    struct Case
    {
        int32_t type;
        uint32_t flags;
    };
    // The types are the raw script values. Besides the ordinary ones, 7 and -1 are passed, and
    // both are expected to give the flags of type 1. Bit 0x4000 is present in each expected value.
    const Case cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}, {-1, 0x204000}};
    for (const Case& c : cases)
    {
        auto entries = Logged([&] {
            // Value arguments are handed to Call by address while strings go as object pointers,
            // so the const case's type is copied to a local first.
            int32_t type = c.type;
            Call(EngineClass("DebugLogHandler"), "Internal_Log", nullptr, {&type, Text("hello"), nullptr});
        });
        // An ASSERT rather than an EXPECT, because the lines below index the first entry and would
        // read past an empty list.
        ASSERT_EQ(entries.size(), 1u) << c.type;
        EXPECT_EQ(entries[0].mode, c.flags) << c.type;
        EXPECT_EQ(entries[0].message, "hello");
        EXPECT_EQ(entries[0].instanceID, 0);
    }
}

// Messages up to 499 UTF-16 units are converted on the stack, longer ones in
// a block; both give the message's UTF-8 text up to its first NUL.
TEST(DebugLogHandler, MessagesOfEveryLengthReachTheLogAsTheirUtf8Text)
{
    // Six units, ten bytes: two letters, a two-byte, a three-byte and a four-byte character.
    const std::u16string unit = u"ab\u00e9\u20ac\U0001F600";
    // The UTF-8 form takes more bytes than the text has units: 83 copies are 498 units but 913
    // bytes. The repeated cases therefore also test that room for the result isn't reckoned from
    // the unit count alone.
    const std::string unitText = "ab\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    struct Case
    {
        std::u16string chars;
        std::string expected;
        bool null;
    };
    // Builds a message of exactly the asked number of units from whole copies of the unit, so that
    // a surrogate pair isn't split at the end, and fills up with x. For example, 498 is 83 copies
    // with no filler, 500 adds two x, and 4000 is 666 copies and four x.
    auto repeated = [&](size_t units) {
        Case c{{}, {}, false};
        for (; c.chars.size() + unit.size() <= units; c.expected += unitText)
            c.chars += unit;
        // The filler count comes from the current size of chars, so expected has to be filled
        // first; after the next line the difference would be zero.
        c.expected.append(units - c.chars.size(), 'x');
        c.chars.append(units - c.chars.size(), u'x');
        return c;
    };
    // A null message is expected to log an empty text, just as an empty string does. An unpaired
    // surrogate, high or low, becomes the three bytes of U+FFFD. The literal with the high
    // surrogate is split in two so that the b isn't read as another digit of the hex escape.
    const Case cases[] = {
        {u"", "", true},
        {u"", "", false},
        {u"h\u00e9llo", "h\xc3\xa9llo", false},
        {std::u16string(u"a\xd800" u"b", 3), "a\xef\xbf\xbd" "b", false},
        {std::u16string(u"\xdc00", 1), "\xef\xbf\xbd", false},
        {std::u16string(u"a\0b", 3), "a", false},
        repeated(498),
        repeated(499),
        repeated(500),
        repeated(501),
        repeated(4000),
    };
    for (const Case& c : cases)
    {
        // The length is passed explicitly, so the message with a NUL in the middle arrives with
        // all three units and the cut after the a happens in the code under test.
        DravikString* message = c.null ? nullptr : dravik_string_new_utf16(c.chars.data(), c.chars.size());
        auto entries = Logged([&] {
            int32_t type = kScriptLogLog;
            Call(EngineClass("DebugLogHandler"), "Internal_Log", nullptr, {&type, message, nullptr});
        });
        ASSERT_EQ(entries.size(), 1u) << c.chars.size();
        EXPECT_EQ(entries[0].message, c.expected) << c.chars.size();
    }
}

// "{0}" of one string takes a path of its own; every other format, and "{0}"
// of anything but a string, goes through the composite format. Expected
// texts are the composite format's rules, written out.
TEST(DebugLogHandler, MessagesOnEitherSideOfTheOnePlaceholderPathAreTheCompositeFormatsText)
{
    DravikClass* int32 = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    DravikClass* object = dravik_class_from_name(dravik_get_corlib(), "System", "Object");
    // What goes into one slot of the argument array. kNull matches none of the tests in the chain
    // that builds the item and so leaves a null element.
    enum Item { kText, kNull, kOther, kNumber, kObject };
    struct Case
    {
        const char* format;   // null: no format
        std::vector<Item> items;
        // Passes a null array, which is a different input from an array with no elements; both are
        // expected to throw FormatException for "{0}".
        bool noArray;
        const char* expected;   // null: the format throws and nothing is logged
        const char* exception;
    };
    // The long text contains "{1}" itself and must come out unchanged, which shows that an
    // argument's text is not parsed as a format. A trailing blank, a width, a format specifier or
    // doubled braces are each enough to leave the one-placeholder form: "{0,7}" pads the five
    // letters of "other" with two blanks, and "{0:D3}" turns 42 into 042.
    const Case cases[] = {
        {"{0}", {kText}, false, "Reading line: 21.4;°C {1}", nullptr},
        {"{0}", {kNull}, false, "", nullptr},
        {"{0}", {kText, kOther}, false, "Reading line: 21.4;°C {1}", nullptr},
        {"{0}", {kNumber}, false, "42", nullptr},
        {"{0}", {kObject}, false, "System.Object", nullptr},
        {"{1}", {kText, kOther}, false, "other", nullptr},
        {"{0} ", {kOther}, false, "other ", nullptr},
        {"{0,7}", {kOther}, false, "  other", nullptr},
        {"{{0}}", {kText}, false, "{0}", nullptr},
        {"{0:D3}", {kNumber}, false, "042", nullptr},
        {"{0}", {}, false, nullptr, "System.FormatException"},
        {"{0}", {}, true, nullptr, "System.FormatException"},
        {nullptr, {kText}, false, nullptr, "System.ArgumentNullException"},
    };
    DravikObject* handler = dravik_object_new(EngineClass("DebugLogHandler"));
    for (const Case& c : cases)
    {
        // The row without an array also has no items, so the loop below never stores into a null
        // array.
        DravikArray* args = c.noArray ? nullptr : dravik_array_new(object, (uint32_t)c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i)
        {
            const int32_t number = 42;
            DravikObject* item = c.items[i] == kText     ? Text("Reading line: 21.4;°C {1}")
                                 : c.items[i] == kOther  ? Text("other")
                                 : c.items[i] == kNumber ? dravik_value_box(int32, &number)
                                 : c.items[i] == kObject ? dravik_object_new(object)
                                                         : nullptr;
            dravik_array_set_ref(args, (uint32_t)i, item);
        }
        DravikString* format = c.format != nullptr ? dravik_string_new(c.format) : nullptr;
        int32_t type = kScriptLogWarning;
        // Declared outside the lambda because Logged returns the entries alone; the exception, if
        // there is one, comes back through this variable.
        Outcome outcome;
        auto entries = Logged([&] { outcome = Call(EngineClass("DebugLogHandler"), "LogFormat", handler, {&type, nullptr, format, args}); });
        // For a row that throws, both halves matter: the exception class, and that no partial line
        // was logged first. The checks after this block need an entry and are skipped.
        if (c.expected == nullptr)
        {
            EXPECT_EQ(outcome.ExceptionClass(), c.exception) << (c.format ? c.format : "null");
            EXPECT_TRUE(entries.empty()) << (c.format ? c.format : "null");
            continue;
        }
        EXPECT_EQ(outcome.exception, nullptr) << c.format << " " << outcome.ExceptionMessage();
        ASSERT_EQ(entries.size(), 1u) << c.format;
        EXPECT_EQ(entries[0].message, c.expected) << c.format;
        EXPECT_EQ(entries[0].mode, 0x4200u) << c.format;
    }
}

// Sets no filter of its own, so it relies on the logger being in its default state when the test
// starts. LogWarning and LogError are picked by parameter type through CallOverload. A null
// message is logged as the text "Null".
TEST_F(DebugLoggerTest, DefaultFilterPassesLogWarningAndErrorWithTheirTypes)
{
    auto entries = Logged([] {
        Call(EngineClass("Debug"), "Log", nullptr, {Text("a")});
        CallOverload(EngineClass("Debug"), "LogWarning", "System.Object", nullptr, {Text("b")});
        CallOverload(EngineClass("Debug"), "LogError", "System.Object", nullptr, {Text("c")});
        Call(EngineClass("Debug"), "Log", nullptr, {nullptr});
    });
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].mode, 0x4400u);
    EXPECT_EQ(entries[0].message, "a");
    EXPECT_EQ(entries[1].mode, 0x4200u);
    EXPECT_EQ(entries[2].mode, 0x4100u);
    EXPECT_EQ(entries[3].message, "Null");
}

TEST_F(DebugLoggerTest, FilterOfExceptionSilencesAllButExceptionsAndDisablingSilencesThemToo)
{
    // With this filter the three ordinary calls below must leave nothing, so the single entry can
    // only be the exception's.
    GetDebugLogger()->filterLogType = kScriptLogException;
    DravikObject* exception = NewException("System", "InvalidOperationException", "bad", nullptr, nullptr);
    auto entries = Logged([&] {
        Call(EngineClass("Debug"), "Log", nullptr, {Text("a")});
        CallOverload(EngineClass("Debug"), "LogWarning", "System.Object", nullptr, {Text("b")});
        CallOverload(EngineClass("Debug"), "LogError", "System.Object", nullptr, {Text("c")});
        CallOverload(EngineClass("Debug"), "LogException", "System.Exception", nullptr, {exception});
    });
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode & 0x20000u, 0x20000u);
    // The class name appears without its namespace, followed by a colon and the message.
    EXPECT_EQ(entries[0].message, "InvalidOperationException: bad");

    // Checks the filter at a second setting: with Error chosen, a warning is dropped and an error
    // still passes.
    GetDebugLogger()->filterLogType = kScriptLogError;
    EXPECT_EQ(Logged([] { CallOverload(EngineClass("Debug"), "LogWarning", "System.Object", nullptr, {Text("b")}); }).size(), 0u);
    EXPECT_EQ(Logged([] { CallOverload(EngineClass("Debug"), "LogError", "System.Object", nullptr, {Text("c")}); }).size(), 1u);

    // The filter lets exceptions through at its strictest setting above, so logEnabled is tested
    // separately with the same exception object, which now must leave no entry.
    GetDebugLogger()->logEnabled = false;
    EXPECT_EQ(Logged([&] { CallOverload(EngineClass("Debug"), "LogException", "System.Exception", nullptr, {exception}); }).size(), 0u);
}

namespace
{
// Extract returns void and takes just the exception, so the two output strings are received here
// and checked after the script call has returned.
DravikString* gExtractedMessage = nullptr;   // read while the test's objects are alive
DravikString* gExtractedTrace = nullptr;

// A script method that asks for an exception's texts, so the current stack
// below the extractor has a frame.
void ExtractInScript(DravikObject* exception)
{
    Outcome o = Call(EngineClass("StackTraceUtility"), "ExtractStringFromExceptionInternal", nullptr, {exception, &gExtractedMessage, &gExtractedTrace});
    EXPECT_EQ(o.exception, nullptr) << o.ExceptionMessage();
}

const DravikMethodDefinition kCatcherMethods[] = {
    {"Extract", "System.Void", "System.Exception", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&ExtractInScript>},
};
const DravikClassDefinition kCatcherClasses[] = {
    {"LogTests", "Catcher", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kCatcherMethods},
};
} // namespace

TEST(StackTraceUtility, NestedExceptionsGiveTheInnermostMessageAndRethrowLines)
{
    // The chain is built from the inside out, since each exception takes its cause when it is
    // created. The extracted text runs the same way: the innermost trace first, then for each
    // outer exception a Rethrow line followed by its own trace.
    DravikObject* innermost = NewException("System", "ArgumentException", "inner most", "at Inner ()", nullptr);
    DravikObject* middle = NewException("System", "InvalidOperationException", "middle", "at Middle ()", innermost);
    DravikObject* outer = NewException("System", "NotSupportedException", "  ", "at Outer ()", middle);
    // A static initializer runs once per process, so the class is not registered a second time if
    // the test is repeated. It has to come before the lookup by name below.
    static const bool registered = dravik_image_add_classes(dravik_image_register("LoggingScriptsTests.dll"), kCatcherClasses);
    (void)registered;
    Call(dravik_class_from_name(dravik_image_loaded("LoggingScriptsTests.dll"), "LogTests", "Catcher"), "Extract", nullptr, {outer});
    ASSERT_NE(gExtractedTrace, nullptr);
    EXPECT_EQ(dravik_string_to_utf8(gExtractedMessage), "ArgumentException: inner most");
    // A message of only blanks is left out of the line; the current stack
    // below the extractor ends the trace.
    EXPECT_EQ(dravik_string_to_utf8(gExtractedTrace), "at Inner ()\n"
                                                      "Rethrow as InvalidOperationException: middle\n"
                                                      "at Middle ()\n"
                                                      "Rethrow as NotSupportedException\n"
                                                      "at Outer ()\n"
                                                      "LogTests.Catcher:Extract (Exception)\n");
    DravikString* message = nullptr;
    DravikString* trace = nullptr;

    // A null and an object that isn't an exception are both rejected with ArgumentException. The
    // last check requires their messages to differ, so that the two mistakes can be told apart.
    Outcome none = Call(EngineClass("StackTraceUtility"), "ExtractStringFromExceptionInternal", nullptr, {nullptr, &message, &trace});
    EXPECT_EQ(none.ExceptionClass(), "System.ArgumentException");
    Outcome notAnException = Call(EngineClass("StackTraceUtility"), "ExtractStringFromExceptionInternal", nullptr, {Text("x"), &message, &trace});
    EXPECT_EQ(notAnException.ExceptionClass(), "System.ArgumentException");
    EXPECT_NE(none.ExceptionMessage(), notAnException.ExceptionMessage());
}

TEST(StackTraceUtility, PostprocessingCleansFramesAndShortensProjectPaths)
{
    struct Case
    {
        const char* input;
        // With strip on, an engine frame such as PlayerLoop:Run ends the trace: that frame and the
        // Game.C:D frame after it are both gone. With strip off the same input keeps all three
        // lines.
        bool strip;
        const char* expected;
    };
    // In the first frame row the leading "at", the bracketed offset and the /proj/ prefix are
    // removed and the location is put in parentheses. The blank that stood before the offset
    // stays, which is why two blanks precede the location. Location text of "<no file>:0" is
    // dropped, wrapper and native-code lines vanish whole, backslashes become slashes, and every
    // line that is kept ends in a newline.
    const Case cases[] = {
        {nullptr, true, ""},
        {"\n\n  \n", true, ""},
        {"at Game.Player:Jump () [0x0001c]  in /proj/Assets/Player.cs:12", true, "Game.Player:Jump ()  (at Assets/Player.cs:12)\n"},
        {"Game.A:B () in <no file>:0\n(wrapper native-call) X\nin (native code) y", false, "Game.A:B ()\n"},
        {"Game.A:B ()\nVorlaEngine.PlayerLoop:Run ()\nGame.C:D ()", true, "Game.A:B ()\n"},
        {"Game.A:B ()\nVorlaEngine.PlayerLoop:Run ()\nGame.C:D ()", false, "Game.A:B ()\nVorlaEngine.PlayerLoop:Run ()\nGame.C:D ()\n"},
        // Of two engine-internal frames in a row the first goes; the last keeps its location cut.
        {"VorlaEngine.Debug:Log (Object)\nVorlaEngine.Logger:Log (LogType,Object) (at x.cs:1)\nGame.A:B ()", true,
         "VorlaEngine.Logger:Log (LogType,Object)\nGame.A:B ()\n"},
        {"[[engine]]\nD:\\other\\x", true, "D:/other/x\n"},
    };
    // Has to precede the table, because the first frame row expects /proj/ to be cut from its
    // path.
    Call(EngineClass("StackTraceUtility"), "SetProjectFolder", nullptr, {Text("/proj/")});
    for (const Case& c : cases)
    {
        bool strip = c.strip;
        Outcome o = Call(EngineClass("StackTraceUtility"), "PostprocessStacktrace", nullptr, {c.input ? Text(c.input) : nullptr, &strip});
        ASSERT_EQ(o.exception, nullptr);
        EXPECT_EQ(o.String(), c.expected) << (c.input ? c.input : "(null)");
    }
    // The folder is static, so /proj/ would otherwise stay in force for whatever runs next in this
    // process.
    Call(EngineClass("StackTraceUtility"), "SetProjectFolder", nullptr, {Text("")});
}

// Each line is cut by the folder the field holds at that moment, however it was
// set: through SetProjectFolder, or as another string written into the field.
TEST(StackTraceUtility, PostprocessingFollowsEveryChangeOfTheProjectFolder)
{
    DravikField* field = dravik_class_get_field_from_name(EngineClass("StackTraceUtility"), "projectFolder");
    ASSERT_NE(field, nullptr);
    // Writes the static field directly and bypasses SetProjectFolder. A folder that were prepared
    // only inside that method would be out of date after this, and the cases using it would fail.
    auto setField = [&](const char* folder) {
        DravikObject* text = folder != nullptr ? Text(folder) : nullptr;
        dravik_field_static_set_value(field, &text);
    };
    auto setFolder = [](const char* folder) { Call(EngineClass("StackTraceUtility"), "SetProjectFolder", nullptr, {Text(folder)}); };
    struct Case
    {
        std::function<void()> set;
        const char* expected;
    };
    // One line for each folder, so every case shows a path that is cut next to one that must stay
    // whole. The second folder has a non-ASCII letter, where UTF-8 bytes and UTF-16 units differ
    // in number.
    const char* line = "Game.A:B ()  in /proj/Assets/A.cs:3\nGame.C:D ()  in /äpfel/B.cs:4";
    // The order of the rows matters, because each one replaces the folder the previous row left.
    // The two equal setField rows write distinct string objects with the same text, and the null
    // row expects both paths uncut. The folder written with backslashes must still match the path
    // written with slashes.
    const Case cases[] = {
        {[&] { setFolder("/proj/"); }, "Game.A:B () (at Assets/A.cs:3)\nGame.C:D () (at /äpfel/B.cs:4)\n"},
        {[&] { setFolder("\\äpfel\\"); }, "Game.A:B () (at /proj/Assets/A.cs:3)\nGame.C:D () (at B.cs:4)\n"},
        {[&] { setField("/proj/"); }, "Game.A:B () (at Assets/A.cs:3)\nGame.C:D () (at /äpfel/B.cs:4)\n"},
        {[&] { setField("/proj/"); }, "Game.A:B () (at Assets/A.cs:3)\nGame.C:D () (at /äpfel/B.cs:4)\n"},
        {[&] { setField(nullptr); }, "Game.A:B () (at /proj/Assets/A.cs:3)\nGame.C:D () (at /äpfel/B.cs:4)\n"},
        {[&] { setField("/proj/Assets/"); }, "Game.A:B () (at A.cs:3)\nGame.C:D () (at /äpfel/B.cs:4)\n"},
        {[&] { setFolder(""); }, "Game.A:B () (at /proj/Assets/A.cs:3)\nGame.C:D () (at /äpfel/B.cs:4)\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        cases[i].set();
        bool strip = true;
        Outcome o = Call(EngineClass("StackTraceUtility"), "PostprocessStacktrace", nullptr, {Text(line), &strip});
        ASSERT_EQ(o.exception, nullptr);
        // Some rows have identical expected texts, so a failure is identified by its index.
        EXPECT_EQ(o.String(), cases[i].expected) << "case " << i;
    }
}

TEST(StackTraceUtility, SystemFramesAreRecognisedAndOnlyStringsAreAccepted)
{
    EXPECT_TRUE(Call(EngineClass("StackTraceUtility"), "IsSystemStacktraceType", nullptr, {Text("System.String:Concat ()")}).Bool());
    EXPECT_FALSE(Call(EngineClass("StackTraceUtility"), "IsSystemStacktraceType", nullptr, {Text("Game.A:B ()")}).Bool());
    // A plain object must raise InvalidCastException and not simply be answered with false.
    DravikObject* notText = dravik_object_new(dravik_class_from_name(dravik_get_corlib(), "System", "Object"));
    EXPECT_EQ(Call(EngineClass("StackTraceUtility"), "IsSystemStacktraceType", nullptr, {notText}).ExceptionClass(), "System.InvalidCastException");
}

TEST(VorlaException, DefaultMessageAndResultCode)
{
    DravikObject* e = New(EngineClass("VorlaException"));
    // Checks that a default message exists without fixing its wording.
    EXPECT_FALSE(dravik_string_to_utf8(dravik_exception_get_message(e)).empty());
    EXPECT_EQ(reinterpret_cast<CorlibException*>(e)->hresult, (int32_t)0x80004003u);
}

TEST(VorlaLogWriter, WritesToTheConsoleOnlyAndIgnoresNull)
{
    // Logged isn't used here, because it keeps the console capture to itself and this test has to
    // read it. The text must be in the console and absent from the log entries.
    LogEntries entries;
    LogCapture console;
    Call(EngineClass("VorlaLogWriter"), "WriteStringToVorlaLog", nullptr, {Text("plain text")});
    Call(EngineClass("VorlaLogWriter"), "WriteStringToVorlaLog", nullptr, {nullptr});
    // An exact comparison, so it also shows that no newline is added and that the null call wrote
    // nothing.
    EXPECT_EQ(console.Text(), "plain text");
    EXPECT_TRUE(entries.entries.empty());
}

namespace
{
// Writes to stderr because that is the output a death test matches its pattern against. The
// brackets show where each field begins and ends.
void StoreDetails(const char* typeName, const char* message, const char* trace)
{
    std::fprintf(stderr, "stored [%s] [%s] [%s]\n", typeName, message, trace);
}

void EndProcess()
{
    // _exit doesn't flush stdio buffers, so this makes sure the stored line reaches the parent.
    // The code 42 tells this ending apart from the _exit(0) that follows RaiseUnhandled in the
    // death test.
    std::fflush(stderr);
    _exit(42);
}

// Registers the script's catcher first and then hands the exception to the runtime's unhandled
// path directly, without throwing. Just the outer exception has a trace. The call returns unless a
// hook ends the process, as happens in the death test but not in the test on another thread.
void RaiseUnhandled()
{
    Call(EngineClass("UnhandledExceptionHandler"), "RegisterUECatcher", nullptr);
    DravikObject* inner = NewException("System", "ArgumentException", "inner", nullptr, nullptr);
    dravik_unhandled_exception(NewException("System", "InvalidOperationException", "outer", "at Game.A:B ()", inner));
}
} // namespace

TEST(UnhandledExceptionHandlerDeathTest, MainThreadStoresTheDetailsAndEndsTheProcess)
{
    // In this style GoogleTest starts the test program anew for the child instead of continuing in
    // a bare fork. The process has several threads, as the finalizer check below confirms, and a
    // fork would carry over only the calling one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_NE(dravik_gc_finalizer_thread_id(), std::thread::id());
    // The hooks are changed inside the statement, which runs in the child, so the parent's hooks
    // are untouched. If the handler returned, _exit(0) would give the wrong code and fail the
    // test. The pattern expects the outer exception's short class name, message and trace, with
    // brackets and parentheses escaped for the regular expression.
    EXPECT_EXIT(
        {
            ScriptingPlatformHooks hooks = GetScriptingPlatformHooks();
            hooks.storeCrashReportManagedExceptionDetails = &StoreDetails;
            hooks.crashedCheckBelowForHintsWhy = &EndProcess;
            SetScriptingPlatformHooks(hooks);
            RaiseUnhandled();
            _exit(0);
        },
        ::testing::ExitedWithCode(42), "stored \\[InvalidOperationException\\] \\[outer\\] \\[at Game.A:B \\(\\)\\]");
}

TEST(UnhandledExceptionHandler, OtherThreadsLogButStoreNothing)
{
    ScriptingPlatformHooks saved = GetScriptingPlatformHooks();
    ScriptingPlatformHooks hooks = saved;
    // Static so that the lambda can count without capturing; a lambda with captures would not
    // convert to the function pointer the hook needs.
    static int stored = 0;
    hooks.storeCrashReportManagedExceptionDetails = [](const char*, const char*, const char*) { ++stored; };
    SetScriptingPlatformHooks(hooks);
    std::vector<LogEntries::Entry> entries = Logged([] {
        // The new thread attaches to the runtime before its first script call and detaches before
        // it ends. The join is inside Logged, so both entries have been written before the list is
        // copied.
        std::thread([] {
            dravik_thread_attach(dravik_get_root_domain());
            RaiseUnhandled();
            dravik_thread_detach(dravik_thread_current());
        }).join();
    });
    // Put back before the checks, since a failing ASSERT would leave the test early and skip it.
    SetScriptingPlatformHooks(saved);
    EXPECT_EQ(stored, 0);
    // Outermost first, then its inner exception.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "ArgumentException: inner");   // the message is the innermost exception's
    EXPECT_EQ(entries[1].message, "ArgumentException: inner");
    // RaiseUnhandled registered a catcher for the whole process; clearing the hook keeps it from
    // acting in later tests.
    dravik_install_unhandled_exception_hook(nullptr, nullptr);
}

namespace
{
// What a script's handler is given for one line.
struct HandedOver
{
    int32_t type;
    DravikObject* context;
    std::string format;
    DravikArray* args;
    uint32_t length;
    // The first element as it was during the handler call, or null for a null or empty array.
    // Keeping it beside the array lets the test notice if the array is rewritten later.
    DravikObject* element;
};
// The handler is a plain function without state of its own, so it records here. The list has to be
// cleared before each pair of calls that is measured.
std::vector<HandedOver> gHandedOver;

// The first parameter is the handler object itself. The format is converted to text at once, while
// the array is kept by pointer so that the arrays of two lines can be compared.
void RecordLogFormat(DravikObject*, int32_t type, DravikObject* context, DravikString* format, DravikArray* args)
{
    gHandedOver.push_back({type, context, format != nullptr ? dravik_string_to_utf8(format) : "(null)", args,
                           args != nullptr ? dravik_array_length(args) : 0,
                           args != nullptr && dravik_array_length(args) > 0 ? *static_cast<DravikObject**>(dravik_array_addr(args, sizeof(DravikObject*), 0))
                                                                            : nullptr});
}

// Completes the handler's method table. The test that installs the recorder logs no exceptions, so
// there is nothing to record.
void RecordLogException(DravikObject*, DravikObject*, DravikObject*) {}

constexpr uint32_t kHandlerMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// The parameter lists leave out the handler object, which the instance thunks pass first: four
// listed types for a function of five parameters, and two for one of three.
const DravikMethodDefinition kRecorderMethods[] = {
    {"LogFormat", "System.Void", "VorlaEngine.LogType,VorlaEngine.Object,System.String,System.Object[]", kHandlerMember,
     DravikInstanceThunkFor<&RecordLogFormat>},
    {"LogException", "System.Void", "System.Exception,VorlaEngine.Object", kHandlerMember, DravikInstanceThunkFor<&RecordLogException>},
};
const char* const kRecorderInterfaces[] = {"VorlaEngine.ILogHandler"};
const DravikClassDefinition kRecorderClasses[] = {
    {"LogTests", "RecordingHandler", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kRecorderMethods, {}, kRecorderInterfaces},
};

DravikClass* RecordingHandlerClass()
{
    // Registered on first use and once per process; the lookup below depends on it having run.
    static const bool registered = dravik_image_add_classes(dravik_image_register("LoggingRecorderTests.dll"), kRecorderClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("LoggingRecorderTests.dll"), "LogTests", "RecordingHandler");
}

// One Debug call of the table: a message with or without a context.
Outcome DebugCall(int32_t type, DravikObject* message, DravikObject* context)
{
    const char* name = type == kScriptLogError ? "LogError" : type == kScriptLogWarning ? "LogWarning" : "Log";
    if (context == nullptr)
        return CallOverload(EngineClass("Debug"), name, "System.Object", nullptr, {message});
    if (type != kScriptLogLog)
        return Call(EngineClass("Debug"), name, nullptr, {message, context});
    // Debug.Log has no context form: the logger's own, as the engine calls it.
    DebugLog(type, message, reinterpret_cast<ObjectScript*>(context));
    // The native call gives no Outcome, so an empty one is returned to keep both routes alike for
    // the caller.
    return {};
}
} // namespace

// The logger's lines of a message (with or without a context) are the lines
// its handler gives for "{0}" and a new array of the message's text; a
// script's handler is given exactly that, a new array every line.
TEST_F(DebugLoggerTest, LinesOfMessagesAreTheHandlersLinesOfTheOnePlaceholder)
{
    DravikClass* int32 = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    DravikClass* object = dravik_class_from_name(dravik_get_corlib(), "System", "Object");
    const int32_t number = -42;
    const std::u16string lone(1, char16_t(0xd800));
    // Each message runs with both contexts and all three types, 48 combinations. The text full of
    // braces would be damaged if a message were parsed as a format; the others cover characters
    // beyond ASCII, an empty text, an unpaired surrogate, null and objects that aren't strings.
    DravikObject* const messages[] = {
        Text("Reading line: 21.4;47.9;1013.2;-61;BM-0042;ok"),
        Text("h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80 21.4\xc2\xb0" "C"),
        Text("{0} {1} {{0}} {"),
        Text(""),
        reinterpret_cast<DravikObject*>(dravik_string_new_utf16(lone.data(), lone.size())),
        nullptr,
        dravik_value_box(int32, &number),
        dravik_object_new(object),
    };
    DravikObject* const contexts[] = {nullptr, dravik_object_new(EngineClass("Object"))};
    const int32_t types[] = {kScriptLogLog, kScriptLogWarning, kScriptLogError};
    // The fixture doesn't save the handler, so it is kept here and put back within every round.
    DravikObject* const defaultHandler = GetDebugLogger()->logHandler;
    DravikObject* const recorder = dravik_object_new(RecordingHandlerClass());
    for (DravikObject* message : messages)
        for (DravikObject* context : contexts)
            for (int32_t type : types)
            {
                // The logger's own conversion supplies the text, so the expected line also holds
                // for null, the boxed number and the plain object without spelling out their
                // texts.
                Outcome text = Call(EngineClass("Logger"), "GetString", nullptr, {message});
                ASSERT_EQ(text.exception, nullptr);
                // The reference line: the default handler is called directly with "{0}" and a
                // one-element array. The line from the Debug call must match it in message, mode,
                // instance ID and file.
                auto expected = Logged([&] {
                    DravikArray* args = dravik_array_new(object, 1);
                    dravik_array_set_ref(args, 0, text.result);
                    int32_t t = type;
                    Call(EngineClass("DebugLogHandler"), "LogFormat", defaultHandler, {&t, context, dravik_string_new("{0}"), args});
                });
                Outcome outcome;
                auto lines = Logged([&] { outcome = DebugCall(type, message, context); });
                EXPECT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
                ASSERT_EQ(lines.size(), 1u);
                ASSERT_EQ(expected.size(), 1u);
                EXPECT_EQ(lines[0].message, expected[0].message);
                EXPECT_EQ(lines[0].mode, expected[0].mode);
                EXPECT_EQ(lines[0].instanceID, expected[0].instanceID);
                EXPECT_EQ(lines[0].file, expected[0].file);

                // No check stands between this and the line that puts the default handler back, so
                // a failure can't leave the recorder installed.
                GetDebugLogger()->logHandler = recorder;
                gHandedOver.clear();
                DebugCall(type, message, context);
                // The same call is made twice so that the arrays of two consecutive lines can be
                // compared.
                DebugCall(type, message, context);
                GetDebugLogger()->logHandler = defaultHandler;
                ASSERT_EQ(gHandedOver.size(), 2u);
                for (const HandedOver& seen : gHandedOver)
                {
                    EXPECT_EQ(seen.type, type);
                    EXPECT_EQ(seen.context, context);
                    EXPECT_EQ(seen.format, "{0}");
                    EXPECT_EQ(seen.length, 1u);
                    EXPECT_NE(seen.args, nullptr);
                    if (message == nullptr || dravik_object_get_class(message) == dravik_class_from_name(dravik_get_corlib(), "System", "String"))
                    {
                        EXPECT_EQ(dravik_string_to_utf8(reinterpret_cast<DravikString*>(seen.element)),
                                  dravik_string_to_utf8(reinterpret_cast<DravikString*>(text.result)));
                    }
                    if (message != nullptr && dravik_object_get_class(message) == dravik_class_from_name(dravik_get_corlib(), "System", "String"))
                    {
                        // A string message must be handed over as the same object, not as an equal
                        // copy.
                        EXPECT_EQ(seen.element, message);
                    }
                }
                // Different arrays, and the first one still holding its element after the second
                // line, together show that the logger doesn't reuse one array between lines.
                EXPECT_NE(gHandedOver[0].args, gHandedOver[1].args);
                // What the script's handler was given stays as given.
                EXPECT_EQ(*static_cast<DravikObject**>(dravik_array_addr(gHandedOver[0].args, sizeof(DravikObject*), 0)), gHandedOver[0].element);
            }
}

namespace
{
// Raised by the test before the outer line and lowered by the callback, so one inner line is
// logged for each time it is raised.
bool gLogInside = false;

// Logs once more from inside the outer line's handler call.
void LogFromInside(const DebugStringToFileData& data, LogType, bool)
{
    if (!gLogInside || std::string(data.message) != "outer")
        return;
    // Lowered before the nested call because that line comes back into this callback while the
    // outer one is still running. The text check above would also turn it away.
    gLogInside = false;
    Call(EngineClass("Debug"), "Log", nullptr, {Text("inner \xc3\xa9")});
}
} // namespace

// A line logged while the logger's handler call is still running (from a
// log callback here) is a line of its own, and the outer line stays whole.
TEST_F(DebugLoggerTest, LinesLoggedFromInsideALineAreTheirOwn)
{
    GlobalCallbacks::Get().logMessage.Register(&LogFromInside);
    auto entries = Logged([] {
        // Raised inside the measured call, right before the outer line. The line "after" then
        // shows that the logger still works normally once the nested call is over.
        gLogInside = true;
        Call(EngineClass("Debug"), "Log", nullptr, {Text("outer")});
        Call(EngineClass("Debug"), "Log", nullptr, {Text("after")});
    });
    // Removed before the check so that the callback doesn't act on lines of later tests.
    GlobalCallbacks::Get().logMessage.Unregister(&LogFromInside);
    // Comparing the whole list at once catches a missing, repeated, merged or misplaced line,
    // which single checks could miss.
    std::vector<std::string> messages;
    for (const LogEntries::Entry& entry : entries)
        messages.push_back(entry.message);
    // The recording callback was there first, so it sees the outer line first.
    EXPECT_EQ(messages, (std::vector<std::string>{"outer", "inner \xc3\xa9", "after"}));
}
