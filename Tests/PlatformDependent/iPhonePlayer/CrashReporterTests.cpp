/*
 * Tests the crash reporter at two levels: the text helpers are called directly, while the path
 * from an escaping exception to the end of the process runs in child processes through EXPECT_EXIT
 * and EXPECT_DEATH. Handlers installed in such a child never reach the parent, so the tests stay
 * independent there. The record in gUProtoVorlaData is different: it is one global for the
 * process, filled by the graphics and session events and by script exceptions, and it keeps its
 * contents from one test to the next. The last test sends asynchronous file requests through an
 * operation queue and checks where and in which order the answers arrive.
 */
#include "PlatformDependent/iPhonePlayer/CrashReporter.h"

#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Installed ahead of InitCrashHandling to show that the earlier handler still gets its turn. A
// terminate handler must not return, and exit code 3 tells this ending apart from an abort.
void PreviousHandler()
{
    std::fprintf(stderr, "previous handler ran\n");
    // _exit does not flush stdio, so the text has to be pushed out first.
    std::fflush(stderr);
    _exit(3);
}

[[noreturn]] void Throw()
{
    throw std::runtime_error("meter went away");
}

// The harness catches what escapes a test; a noexcept frame makes it uncaught.
void ThrowUncaught() noexcept
{
    // When the exception reaches the noexcept frame, std::terminate is called with the exception
    // still current, so a handler can read its type and text.
    Throw();
}

[[noreturn]] void ThrowLong()
{
    // 5000 characters are far more than the 1000 that the overlong-reason test accepts, so the cut
    // must take place.
    throw std::runtime_error(std::string(5000, 'x'));
}

void ThrowLongUncaught() noexcept
{
    ThrowLong();
}

TEST(CrashReporterTest, UncaughtExceptionLineHasNameAndReasonAndFitsItsBuffer)
{
    char line[64];
    // The text is 59 characters plus the newline, 60 in all, which fits in 64 with its terminator.
    // The returned length leaves the terminator out.
    const size_t length = FormatUncaughtException(line, sizeof(line), "NSRangeException", "index 3 beyond bounds");
    EXPECT_EQ(std::string(line, length), "Uncaught exception: NSRangeException: index 3 beyond bounds\n");
    // Too long: cut at the buffer, terminated, still ending the line.
    const std::string reason(500, 'r');
    const size_t cut = FormatUncaughtException(line, sizeof(line), "std::runtime_error", reason.c_str());
    EXPECT_EQ(cut, sizeof(line) - 1);
    // The prefix takes 40 characters, and the newline and terminator take 2, so 64 - 42 = 22
    // characters of the reason remain. The string is then 40 + 22 + 1 = 63 long, the returned
    // length.
    EXPECT_EQ(std::string(line), "Uncaught exception: std::runtime_error: " + std::string(sizeof(line) - 42, 'r') + "\n");
}

} // namespace

namespace Meter
{
// Declared in a named namespace so that its type name is a nested one. An unnamed namespace would
// add its own part to the name and the expected text would not match.
struct Lost
{
};
}
struct Unplugged
{
};

namespace
{

TEST(CrashReporterTest, ExceptionTypeNamesAreReadWithoutAllocating)
{
    // The typeid names are mangled, for example 9Unplugged for Unplugged, and the helper has to
    // turn them into source form. A builtin type such as int stays as its mangled "i", and a null
    // type gives "unknown".
    struct Case
    {
        const std::type_info* type;
        const char* expected;
    } cases[] = {
        {&typeid(std::runtime_error), "std::runtime_error"},
        {&typeid(Meter::Lost), "Meter::Lost"},
        {&typeid(Unplugged), "Unplugged"},
        {&typeid(int), "i"},
        {nullptr, "unknown"},
    };
    for (const Case& c : cases)
    {
        char name[128];
        UncaughtExceptionTypeName(c.type, name, sizeof(name));
        EXPECT_STREQ(name, c.expected);
    }
    // Eight bytes hold seven characters and the terminator, so "std::runtime_error" is cut to
    // "std::ru".
    char tiny[8];
    UncaughtExceptionTypeName(&typeid(std::runtime_error), tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "std::ru");
}

TEST(CrashReporterTest, UncaughtExceptionIsLoggedOnceThenReachesThePreviousHandler)
{
    // PreviousHandler has to be set before InitCrashHandling, which can only pass control on to a
    // handler that was there when it ran. The pattern is anchored at both ends: the report line
    // comes first, then at least one non-empty stack line, then the previous handler's line as the
    // very last output.
    EXPECT_EXIT(
        {
            std::set_terminate(&PreviousHandler);
            InitCrashHandling();
            ThrowUncaught();
        },
        ::testing::ExitedWithCode(3),
        "^Uncaught exception: std::runtime_error: meter went away\n[^\n]+(\n[^\n]+)*\nprevious handler ran\n$");
}

TEST(CrashReporterTest, WithoutAPreviousHandlerTheProcessAborts)
{
    // With no earlier handler to end the process, it must die by SIGABRT; a normal exit with any
    // code fails the test. This pattern has no anchors, so the report may stand anywhere in the
    // output.
    EXPECT_EXIT(
        {
            std::set_terminate(nullptr);
            InitCrashHandling();
            ThrowUncaught();
        },
        ::testing::KilledBySignal(SIGABRT), "Uncaught exception: std::runtime_error: meter went away");
}

// A reason longer than the handler's line is cut; the stack still follows.
TEST(CrashReporterTest, OverlongReasonIsCutAndTheStackStillFollows)
{
    // The pattern takes 900 to 1000 characters of the reason, so the handler's line size may
    // change within that range without touching the test. The newline right after them shows that
    // a cut line is still ended before the stack begins.
    EXPECT_EXIT(
        {
            std::set_terminate(&PreviousHandler);
            InitCrashHandling();
            ThrowLongUncaught();
        },
        ::testing::ExitedWithCode(3), "^Uncaught exception: std::runtime_error: x{900,1000}\n[^\n]+(\n[^\n]+)*\nprevious handler ran\n$");
}

const char* Renderer()
{
    return "llvmpipe (GLES 3.2)";
}
const char* BuildId()
{
    return "b-1234";
}
const char* CloudUser()
{
    return "user-9";
}
const char* DeviceId()
{
    return "device-7";
}

TEST(CrashReporterTest, RecordFollowsItsTwoEvents)
{
    // The sources are plain function pointers, asked when an event arrives. They are set before
    // the events are raised below.
    CrashReportSources sources;
    sources.getGraphicsRendererString = &Renderer;
    sources.getApplicationBuildGUID = &BuildId;
    sources.getCloudUserId = &CloudUser;
    sources.getDeviceUniqueIdentifier = &DeviceId;
    SetCrashReportSources(sources);

    // Registering twice must count as once: the single UnregisterCallbacks further down has to
    // leave no handler behind, which the last check confirms.
    RegisterCallbacks(nullptr);
    RegisterCallbacks(nullptr);
    GlobalCallbacks::Get().graphicsCapsFinalized.Invoke();
    ASSERT_NE(gUProtoVorlaData.graphicsRendererDescription, nullptr);
    EXPECT_STREQ(gUProtoVorlaData.graphicsRendererDescription, "llvmpipe (GLES 3.2)");
    // The second argument is the session id that ends up in the record. The same event also brings
    // in the build, user and device texts.
    GlobalCallbacks::Get().playerSessionStateChanged.Invoke(1, 4242, 0);
    EXPECT_STREQ(gUProtoVorlaData.applicationBuildId, "b-1234");
    EXPECT_STREQ(gUProtoVorlaData.cloudUserId, "user-9");
    EXPECT_STREQ(gUProtoVorlaData.deviceUniqueIdentifier, "device-7");
    EXPECT_EQ(gUProtoVorlaData.playerSessionId, 4242u);
    // Calling the handler directly does the same as raising the event, and the new id replaces
    // 4242.
    OnPlayerSessionStateChanged(1, 77, 0);
    EXPECT_EQ(gUProtoVorlaData.playerSessionId, 77u);

    // Once unregistered the events leave the record alone.
    UnregisterCallbacks(nullptr);
    SetCrashReportSources(CrashReportSources());
    GlobalCallbacks::Get().graphicsCapsFinalized.Invoke();
    EXPECT_STREQ(gUProtoVorlaData.graphicsRendererDescription, "llvmpipe (GLES 3.2)");
    EXPECT_FALSE(GlobalCallbacks::Get().graphicsCapsFinalized.IsRegistered(&OnGraphicsCapsChanged));
}

TEST(CrashReporterTest, FatalScriptExceptionStopsOnlyOnTheMainThread)
{
    // Off the main thread the call returns and stores no details. The check after the join also
    // needs a record into which nothing in this process has stored details before.
    std::thread worker([] { ScriptingFatalException("NullReferenceException", "boom", "at A.B()"); });
    worker.join();
    EXPECT_FALSE(gUProtoVorlaData.managedExceptionDetailsPresent);

    // On the main thread the call ends the process. The child has its own copy of the record, so
    // the parent's flag is still untouched afterwards.
    EXPECT_DEATH(
        {
            ScriptingFatalException("NullReferenceException", "boom", "at A.B()");
        },
        "");
    StoreCrashReportManagedExceptionDetails("a", "b", "c");
    EXPECT_TRUE(gUProtoVorlaData.managedExceptionDetailsPresent);
    EXPECT_STREQ(gUProtoVorlaData.managedExceptionTexts[2], "c");
}

TEST(CrashReporterTest, AsynchronousRequestAnswersOnTheQueueInOrder)
{
    // HOME must be set, because a std::string cannot be built from a null pointer.
    const std::string path = std::string(std::getenv("HOME")) + "/async-request.txt";
    FILE* file = fopen(path.c_str(), "wb");
    fputs("report", file);
    fclose(file);

    struct Answer
    {
        std::string text;
        bool response = false;
        int error = 0;
        std::thread::id thread;
    };
    // The vector has no lock. The test reads it only while the queue is held and again after
    // waiting for the queue to finish, so it never reads during a write.
    std::vector<Answer> answers;
    auto record = [&answers](const foundation::URLResponse* response, const std::vector<uint8_t>* data,
                             const foundation::URLError* error) {
        Answer answer;
        // "<nil>" keeps missing data apart from data that is present but empty.
        answer.text = data != nullptr ? std::string(data->begin(), data->end()) : "<nil>";
        answer.response = response != nullptr;
        answer.error = error != nullptr ? error->code : 0;
        answer.thread = std::this_thread::get_id();
        answers.push_back(answer);
    };

    foundation::OperationQueue queue;
    // Hold the queue so the calls below are seen to return before sending.
    std::promise<void> release;
    // A shared future can be copied along with the lambda that captures it, which a plain
    // std::future would prevent.
    std::shared_future<void> released = release.get_future().share();
    queue.AddOperation([released] { released.wait(); });
    customSendAsynchronousRequest({"file://" + path}, queue, record);
    customSendAsynchronousRequest({"file://" + path + ".missing"}, queue, record);
    // A request without a handler is accepted and gives no answer, so three requests lead to two
    // entries.
    customSendAsynchronousRequest({"file://" + path}, queue, nullptr);
    // This holds only because the first operation still blocks the queue; otherwise the answers
    // would race with the check.
    EXPECT_TRUE(answers.empty());
    release.set_value();
    queue.WaitUntilAllOperationsAreFinished();

    // The checks below index both entries, so a wrong count has to stop the test here.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, "report");
    EXPECT_TRUE(answers[0].response);
    EXPECT_EQ(answers[0].error, 0);
    EXPECT_NE(answers[0].thread, std::this_thread::get_id());
    EXPECT_EQ(answers[1].text, "<nil>");
    EXPECT_FALSE(answers[1].response);
    EXPECT_EQ(answers[1].error, foundation::kURLErrorFileDoesNotExist);
    // Both answers come from one thread, and the check above shows that it is not the caller's.
    EXPECT_EQ(answers[1].thread, answers[0].thread);
}
} // namespace
