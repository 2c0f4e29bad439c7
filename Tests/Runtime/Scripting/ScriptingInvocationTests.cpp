/*
 * Exercises how native code packs arguments for script methods, calls them and turns their
 * exceptions into log entries. Argument packs are tested alone first, for copying, trimming and
 * comparing with a method's parameters. Invocations then combine such a pack with a method found
 * by handle, by name or from an object, and return typed results. The last tests follow a thrown
 * exception into two observers: LogEntries, which holds structured entries, and LogCapture, which
 * sees the printed text.
 */
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace ScriptingTests;

namespace
{
// The count of -1 leaves the number of parameters open, so one helper finds both the one-parameter
// Echo and the two-parameter Add.
ScriptingMethodPtr CallsMethod(const char* name)
{
    return scripting_class_get_method_from_name(TestClass("Calls"), name, -1);
}
} // namespace

// Small values live inside the pack and GetArgument returns their addresses, so a copy that merely
// duplicated the source's pointers would still refer to the source. Comparing values alone would
// miss that while the source is alive, hence the address check at the end of the lambda.
TEST(ScriptingArguments, CopiedPacksKeepValuesAndPointIntoThemselves)
{
    int structData = 77;
    ScriptingObjectPtr outVariable = nullptr;
    ScriptingObjectPtr object = scripting_object_new(TestClass("Base"));
    ScriptingArguments source;
    source.AddBoolean(true);
    source.AddInt(-5);
    source.AddFloat(2.5f);
    source.AddString("text");
    source.AddObject(object);
    source.AddStruct(&structData);
    source.AddArray(nullptr);
    source.AddEnum(3);
    source.AddInt64(int64_t(1) << 40);
    source.AddIntPtr(&structData);
    source.AddOutObject(&outVariable);
    source.AddBoolean(false);
    ASSERT_EQ(source.GetCount(), 12);

    auto check = [&](const ScriptingArguments& copy) {
        ASSERT_EQ(copy.GetCount(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(copy.GetType(i), source.GetType(i)) << i;
        EXPECT_TRUE(*static_cast<bool*>(copy.GetArgument(0)));
        EXPECT_EQ(*static_cast<int32_t*>(copy.GetArgument(1)), -5);
        EXPECT_EQ(*static_cast<float*>(copy.GetArgument(2)), 2.5f);
        // The string was created inside AddString and the test holds no reference of its own, so
        // the source's pointer is the expected value.
        EXPECT_EQ(copy.GetArgument(3), source.GetArgument(3));
        EXPECT_EQ(copy.GetArgument(4), object);
        EXPECT_EQ(copy.GetArgument(5), &structData);
        EXPECT_EQ(copy.GetArgument(6), nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(copy.GetArgument(7)), 3);
        EXPECT_EQ(*static_cast<int64_t*>(copy.GetArgument(8)), int64_t(1) << 40);
        EXPECT_EQ(*static_cast<void**>(copy.GetArgument(9)), &structData);
        EXPECT_EQ(copy.GetArgument(10), &outVariable);
        EXPECT_FALSE(*static_cast<bool*>(copy.GetArgument(11)));
        // These seven indices are the bool, int, float, enum, int64 and IntPtr arguments. The
        // other five (3, 4, 5, 6 and 10) hand out a pointer that was given or created outside the
        // pack, so they must not be range-checked.
        for (int i : {0, 1, 2, 7, 8, 9, 11})
        {
            const char* at = static_cast<const char*>(copy.GetArgument(i));
            // The range is half-open: the address just past the copy already counts as outside.
            EXPECT_TRUE(at >= reinterpret_cast<const char*>(&copy) && at < reinterpret_cast<const char*>(&copy + 1))
                << "value argument " << i << " points outside its own pack";
        }
    };
    ScriptingArguments copied(source);
    check(copied);
    ScriptingArguments assigned;
    // One argument is present beforehand, so assignment has to replace the content: appending
    // would give 13 arguments, not 12.
    assigned.AddInt(1);
    assigned = source;
    check(assigned);
    // Self-assignment must leave count, values and inner pointers as they were.
    assigned = assigned;
    check(assigned);
}

TEST(ScriptingArguments, AdjustNeverGrowsAndCheckCompares)
{
    ScriptingMethodPtr one = CallsMethod("Echo");
    ScriptingArguments three;
    three.AddInt(1);
    three.AddInt(2);
    three.AddInt(3);
    EXPECT_FALSE(three.CheckArgumentsAgainstMethod(one));
    // Add takes two parameters, so the pack goes from three to two; matching Echo then brings it
    // to one. Going back to Add leaves it at one, because trimming drops arguments and nothing is
    // made up to fill a gap.
    three.AdjustArgumentsToMatchMethod(CallsMethod("Add"));
    EXPECT_EQ(three.GetCount(), 2);
    three.AdjustArgumentsToMatchMethod(one);
    EXPECT_EQ(three.GetCount(), 1);
    EXPECT_TRUE(three.CheckArgumentsAgainstMethod(one));
    three.AdjustArgumentsToMatchMethod(CallsMethod("Add"));
    EXPECT_EQ(three.GetCount(), 1);
}

TEST(ScriptingInvocation, TypedResults)
{
    ScriptingInvocation add(CallsMethod("Add"));
    add.AddInt(40);
    add.AddInt(2);
    EXPECT_EQ(add.Invoke<int>(), 42);

    // An invocation can be used as a temporary when the method needs no arguments.
    EXPECT_TRUE(ScriptingInvocation(CallsMethod("IsTrue")).Invoke<bool>());

    ScriptingInvocation echo(TestClass("Calls"), "Echo");
    // The two escaped bytes are one accented letter in UTF-8, so the round trip also covers text
    // outside ASCII. The escape ends at the l, which is no hex digit.
    echo.AddString("h\xC3\xA9llo");
    EXPECT_EQ(Utf8(ToScriptingObject(echo.Invoke<ScriptingStringPtr>())), "h\xC3\xA9llo");

    ScriptingObjectPtr out = nullptr;
    ScriptingInvocation writeOut("ScriptingTests.dll", "ScriptTests", "Calls", "WriteOut");
    // A failed lookup shows up as a null method, as the two Nope cases below confirm, so this must
    // hold before anything is invoked.
    ASSERT_NE(writeOut.method, nullptr);
    writeOut.AddOutObject(&out);
    writeOut.Invoke<void>();
    EXPECT_EQ(Utf8(out), "written");

    EXPECT_EQ(ScriptingInvocation("ScriptingTests.dll", "ScriptTests", "Nope", "WriteOut").method, nullptr);
    EXPECT_EQ(ScriptingInvocation("ScriptingTests.dll", "ScriptTests", "Calls", "Nope").method, nullptr);

    ScriptingObjectPtr derived = scripting_object_new(TestClass("Derived"));
    // No class is named here: the method has to be found from the object, which is also what it
    // runs on.
    ScriptingInvocation run(derived, "Run");
    EXPECT_EQ(run.Invoke<int>(), 2);
}

TEST(ScriptingInvocation, CheckedInvokeRefusesMismatchedArgumentsSilently)
{
    LogEntries entries;
    ScriptingInvocation add(CallsMethod("Add"));
    // Add needs two arguments and gets one. The refusal is a null result alone: the exception
    // stays null, nothing is logged, and passing no exception pointer is accepted too.
    add.AddInt(1);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(add.InvokeChecked(&exception), nullptr);
    EXPECT_EQ(add.InvokeChecked(nullptr), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(entries.entries.empty());

    // The refused calls left the first argument in place, so this one completes the pack and the
    // boxed result is 1 + 2 = 3.
    add.AddInt(2);
    ScriptingObjectPtr result = add.InvokeChecked(nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(scripting_object_unbox(result)), 3);
}

TEST(ScriptingInvocation, ThrowingBoolInvokeGivesFalseAndOneExceptionEntry)
{
    LogEntries entries;
    LogCapture quiet;
    ScriptingInvocation fail(CallsMethod("Fail"));
    // An arbitrary ID that must come back unchanged in the logged entry, tying the exception to an
    // object.
    fail.objectInstanceIDContextForException = 4242;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(fail.Invoke<bool>(&exception));
    ASSERT_NE(exception, nullptr);
    // Asserted, not just expected, because the next line takes a reference to the first element.
    ASSERT_EQ(entries.entries.size(), 1u);
    const LogEntries::Entry& e = entries.entries[0];
    EXPECT_EQ(e.mode, 0x20100u);
    EXPECT_EQ(e.file, "currently not available on dravik");
    EXPECT_EQ(e.line, -1);
    EXPECT_EQ(e.instanceID, 4242);
    EXPECT_TRUE(e.sendToCallbacks);
    EXPECT_EQ(e.message, "InvalidOperationException: boom");   // the simple class name
    EXPECT_TRUE(quiet.Contains("boom"));

    entries.entries.clear();
    ScriptingInvocation silent(CallsMethod("Fail"));
    // Turning logging off affects only the log: the exception is still handed back to the caller.
    silent.logException = false;
    EXPECT_FALSE(silent.Invoke<bool>(&exception));
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(ScriptingInvocation(CallsMethod("Fail")).Invoke(&exception), nullptr);
    // The silent call added nothing, and the untyped Invoke with default settings added the one
    // entry counted here.
    EXPECT_EQ(entries.entries.size(), 1u);
}

TEST(ScriptingLogException, PrefixAndCallbackFlag)
{
    LogEntries entries;
    LogCapture quiet;
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(dravik_get_exception_argument(nullptr, "bad value"));
    // The last argument keeps the message away from the callbacks that fill LogEntries, while the
    // printed text still carries the prefix in front of the class name and message.
    Scripting::LogException(exception, 7, "While loading: ", false);
    ASSERT_EQ(entries.entries.size(), 0u);   // kept from the log callbacks
    EXPECT_TRUE(quiet.Contains("While loading: ArgumentException: bad value"));
}

TEST(ScriptingLogException, FailedExtractionLogsTheSecondExceptionsClass)
{
    LogEntries entries;
    LogCapture log;
    StackTraceInfo info;
    // Set beforehand to show that a failed extraction leaves the caller's text untouched.
    info.condition = "kept";
    // A plain Base object is no exception, so reading it as one raises an ArgumentException, and
    // that second class is the one named in the log.
    scripting_stack_trace_info_for(scripting_object_new(TestClass("Base")), info);
    EXPECT_EQ(std::string(info.condition.c_str()), "kept");
    EXPECT_TRUE(log.Contains("Couldn't extract exception string from exception (another exception of class 'ArgumentException' was thrown "
                             "while processing the stack trace)"));
    ASSERT_EQ(entries.entries.size(), 1u);
    EXPECT_EQ(entries.entries[0].mode, (uint32_t)kLogMessageFlagError);
}
