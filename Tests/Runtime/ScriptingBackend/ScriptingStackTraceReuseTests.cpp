// A log line's script trace is reused for a call chain seen before: every
// chain must still get its own texts, the bytes the unreused path gives.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingStackTrace.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/NoLogCallbacks.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

using namespace ScriptingTests;

namespace
{
// A log flag that leaves the source file and line out of the trace, so only the frames remain.
constexpr uint32_t kBareTrace = 0x4000;

struct Site
{
    uint32_t flags = kLogMessageFlagError;
    const char* file = "Assets/Thing.cs";
    int line = 12;
};
// The script methods take a single integer, so the rest of the log call reaches LogHere through
// this global. It must be set before the method is invoked, and the tests reset it when they
// finish.
Site gSite;

void LogHere()
{
    DebugStringToFile("a script error", 0, gSite.file, gSite.line, gSite.flags);
}

// The test image has to be registered before this lookup. The 1 is the parameter count, which all
// the methods of the chain class share.
DravikMethod* ChainMethod(const char* name)
{
    DravikClass* chain = dravik_class_from_name(dravik_image_loaded("StackTraceReuseTests.dll"), "ChainTests", "Chain");
    return dravik_class_get_method_from_name(chain, name, 1);
}

// Calls go through the runtime even from one test method to another, because that gives each call
// a managed frame of its own. A direct C++ call would be missing from the trace. The argument's
// address stays valid as the call returns before this function does.
void Invoke(const char* name, int32_t argument)
{
    void* params[] = {&argument};
    dravik_runtime_invoke(ChainMethod(name), nullptr, params, nullptr);
}

// Two methods that log, one that calls the first, and a nest of any depth
// around it.
void Log(int32_t) { LogHere(); }
// The body equals that of Log, so two such traces differ in the method's name alone.
void Warn(int32_t) { LogHere(); }
void Via(int32_t) { Invoke("Log", 0); }
// A depth of n gives n + 1 Nest frames and then Log: depth 2 runs Nest(2), Nest(1), Nest(0) and
// Log, four frames.
void Nest(int32_t depth)
{
    if (depth > 0)
        Invoke("Nest", depth - 1);
    else
        Invoke("Log", 0);
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kChainMethods[] = {
    {"Log", "System.Void", "System.Int32", kStatic, DravikThunkFor<&Log>},
    {"Warn", "System.Void", "System.Int32", kStatic, DravikThunkFor<&Warn>},
    {"Via", "System.Void", "System.Int32", kStatic, DravikThunkFor<&Via>},
    {"Nest", "System.Void", "System.Int32", kStatic, DravikThunkFor<&Nest>},
};
const DravikClassDefinition kChainClasses[] = {
    {"ChainTests", "Chain", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kChainMethods},
};

// The folder is a text removed from the post-processed trace. It is kept on the managed side, so
// it stays in force for later log lines until it is set again.
void SetProjectFolderText(const char* folder)
{
    DravikClass* utility = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "StackTraceUtility");
    void* params[] = {dravik_string_new(folder)};
    dravik_runtime_invoke(dravik_class_get_method_from_name(utility, "SetProjectFolder", 1), nullptr, params, nullptr);
}

struct Case
{
    const char* name;
    const char* entry;
    int32_t argument;
    Site site;
    const char* folder;
    std::vector<std::string> frames;   // innermost first
    std::string suffix;                 // the source line's text, as post-processed
};

// The frames expected from Nest, innermost first. Depths 29, 30 and 31 give 31, 32 and 33 frames,
// so the cases fall just below, at and just above the longest chain that is kept.
std::vector<std::string> Nested(int depth)
{
    std::vector<std::string> frames{"Log"};
    frames.insert(frames.end(), (size_t)depth + 1, "Nest");
    return frames;
}

struct Texts
{
    std::string stacktrace, stripped;
};

// Everything the trace depends on, the folder and the site, is set before the entry method runs.
// The entries are listening from before the call until the texts are copied out.
Texts LogCase(const Case& c)
{
    SetProjectFolderText(c.folder);
    gSite = c.site;
    LogEntries entries;
    {
        LogCapture quiet;
        Invoke(c.entry, c.argument);
    }
    // Cleared again so that one case's folder cannot change the texts of the next.
    SetProjectFolderText("");
    EXPECT_EQ(entries.entries.size(), 1u);
    return entries.entries.empty() ? Texts{} : Texts{entries.entries[0].stacktrace, entries.entries[0].strippedStacktrace};
}
} // namespace

TEST(ScriptingStackTrace, EveryCallChainKeepsItsOwnTextsWhenTracesAreReused)
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("StackTraceReuseTests.dll"), kChainClasses);
    ASSERT_TRUE(registered);
    RegisterLogPreprocessor(&ExtractStacktrace);

    // These sites differ from one another in a single property, so a reused trace that ignored the
    // flags, the line or the file would show up as a wrong text.
    const Site plain;
    const Site bare{kLogMessageFlagError | kBareTrace};
    const Site otherLine{kLogMessageFlagError, "Assets/Thing.cs", 13};
    const Site otherFile{kLogMessageFlagError, "Assets/Other.cs", 12};
    // More chains than the reuse keeps, and nests on both sides of the
    // deepest chain it keeps (32 frames).
    const Case cases[] = {
        {"direct", "Log", 0, plain, "", {"Log"}, "[Assets/Thing.cs line 12]"},
        {"project folder", "Log", 0, plain, "Assets/", {"Log"}, "[Thing.cs line 12]"},
        {"bare", "Log", 0, bare, "", {"Log"}, ""},
        {"other line", "Log", 0, otherLine, "", {"Log"}, "[Assets/Thing.cs line 13]"},
        {"other file", "Log", 0, otherFile, "", {"Log"}, "[Assets/Other.cs line 12]"},
        {"other method", "Warn", 0, plain, "", {"Warn"}, "[Assets/Thing.cs line 12]"},
        {"other caller", "Via", 0, plain, "", {"Log", "Via"}, "[Assets/Thing.cs line 12]"},
        {"folder in frames", "Via", 0, plain, "ChainTests.", {"Log", "Via"}, "[Assets/Thing.cs line 12]"},
        {"nest 0", "Nest", 0, plain, "", Nested(0), "[Assets/Thing.cs line 12]"},
        {"nest 2", "Nest", 2, plain, "", Nested(2), "[Assets/Thing.cs line 12]"},
        {"nest 29", "Nest", 29, plain, "", Nested(29), "[Assets/Thing.cs line 12]"},
        {"nest 30", "Nest", 30, plain, "", Nested(30), "[Assets/Thing.cs line 12]"},
        {"nest 31", "Nest", 31, plain, "", Nested(31), "[Assets/Thing.cs line 12]"},
    };

    // The unreused path's bytes, each against the texts written out here.
    SetNativeStackTraceUtility({});
    // Filled in the order of the cases, so the same index later finds the reference for a case.
    std::vector<Texts> unreused;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string trace, stripped;
        // A folder text may also match inside a frame. The full trace keeps "ChainTests.Chain:",
        // while the stripped one has just "Chain:".
        const bool folderInFrames = std::string(c.folder) == "ChainTests.";
        for (const std::string& frame : c.frames)
        {
            trace += "ChainTests.Chain:" + frame + " (Int32)\n";
            stripped += (folderInFrames ? "Chain:" : "ChainTests.Chain:") + frame + " (Int32)\n";
        }
        const bool isBare = (c.site.flags & kBareTrace) != 0;
        if (!isBare)
        {
            // In the full trace an empty line comes before the source line and no line end follows
            // it. The stripped trace has no empty line and ends with a line end.
            trace += "\n[" + std::string(c.site.file) + " line " + std::to_string(c.site.line) + "]";
            stripped += c.suffix + "\n";
        }
        unreused.push_back(LogCase(c));
        EXPECT_EQ(unreused.back().stacktrace, trace);
        EXPECT_EQ(unreused.back().stripped, stripped);
    }

    // Reused: the first chain with every run of three others, each window
    // twice over, so each chain is met again beside the others' texts.
    VorlaEngineScripts::InstallNativeStackTraceUtility();
    const size_t count = std::size(cases);
    // With 13 cases, first runs from 1 to 10, and the last window holds the cases 0, 10, 11 and
    // 12. Eight log lines per window make 80 in all.
    for (size_t first = 1; first + 3 <= count; ++first)
    {
        const size_t window[] = {0, first, first + 1, first + 2};
        for (size_t k = 0; k < 8; ++k)
        {
            // The index goes round the four cases twice, so the second round meets each chain
            // after the three others have logged.
            const size_t i = window[k % 4];
            SCOPED_TRACE(std::string(cases[i].name) + " beside " + cases[first].name);
            const Texts texts = LogCase(cases[i]);
            EXPECT_EQ(texts.stacktrace, unreused[i].stacktrace);
            EXPECT_EQ(texts.stripped, unreused[i].stripped);
        }
    }
    gSite = Site{};
    RegisterLogPreprocessor(nullptr);
}

namespace
{
// Collects the clean log text across calls, so it has to be emptied before each line that is to be
// compared.
std::string gCleanText;
void RecordCleanText(LogType, const char* format, va_list args)
{
    // The text is cut at 4095 characters and always ends in a NUL, so a long message cannot run
    // past the array.
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    gCleanText += text;
}

// The capture lives only for this one call, so each result holds the console bytes of a single log
// line.
std::string ConsoleOf(const char* entry)
{
    LogCapture capture;
    Invoke(entry, 0);
    return capture.Text();
}
} // namespace

// A line no callback watches takes only the full trace from the kept texts:
// its console bytes stay those of a watched line, an assert's clean text still
// carries the stripped trace, and a watched line after it gets both texts whole.
TEST(ScriptingStackTrace, UnwatchedLinesPrintTheSameAndLeaveTheKeptTextsWhole)
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("StackTraceReuseTests.dll"), kChainClasses);
    ASSERT_TRUE(registered);
    RegisterLogPreprocessor(&ExtractStacktrace);
    RegisterCleanLogHandler(&RecordCleanText);
    struct Kind
    {
        const char* name;
        uint32_t flags;
    };
    // The two kinds differ in their clean text: the assert's contains the stripped trace, the
    // error's does not.
    const Kind kinds[] = {{"error", kLogMessageFlagError}, {"assert", kLogMessageFlagScriptingAssertion}};
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        gSite = Site{kind.flags};

        // The unreused, watched line is the reference.
        SetNativeStackTraceUtility({});
        std::string console, clean;
        Texts texts;
        {
            // This scope ends the listening before the unwatched lines are logged; the reference
            // texts outside it remain.
            LogEntries entries;
            gCleanText.clear();
            console = ConsoleOf("Log");
            clean = gCleanText;
            ASSERT_EQ(entries.entries.size(), 1u);
            texts = {entries.entries[0].stacktrace, entries.entries[0].strippedStacktrace};
        }
        // An empty text is found in every string, so the search below would mean nothing without
        // this check.
        ASSERT_FALSE(texts.stripped.empty());
        EXPECT_EQ(clean.find(texts.stripped) != std::string::npos, kind.flags == kLogMessageFlagScriptingAssertion);

        VorlaEngineScripts::InstallNativeStackTraceUtility();
        {
            NoLogCallbacks unwatched;
            // The second pass can draw on what the first one kept, and both must print the
            // reference bytes.
            for (const char* pass : {"first", "kept"})
            {
                SCOPED_TRACE(pass);
                gCleanText.clear();
                EXPECT_EQ(ConsoleOf("Log"), console);
                EXPECT_EQ(gCleanText, clean);
            }
        }
        // Listening starts again after the unwatched lines. Since those needed only the full
        // trace, this line shows whether the stripped one is still complete.
        LogEntries entries;
        EXPECT_EQ(ConsoleOf("Log"), console);
        ASSERT_EQ(entries.entries.size(), 1u);
        EXPECT_EQ(entries.entries[0].stacktrace, texts.stacktrace);
        EXPECT_EQ(entries.entries[0].strippedStacktrace, texts.stripped);
    }
    // The handler, the site and the preprocessor are global, so all three are put back before the
    // next test.
    UnregisterCleanLogHandler(&RecordCleanText);
    gSite = Site{};
    RegisterLogPreprocessor(nullptr);
}
