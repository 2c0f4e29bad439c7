/*
 * Checks the JSON that cloud events write and the reference counting of the record that carries
 * such text. Most event tests fill an event, turn it into text with a version and prefix, and
 * compare the result with a literal, often after a round trip through Python that also proves the
 * text valid and compact. One test drives JSONWrite directly to see how member flags reach nested
 * values. The last one shares a single CloudEventInfo between threads and watches its allocator.
 */
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/CloudWebServices/DataErrorEvent.h"

#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace VorlaEngine::CloudWebService;

namespace
{
// An event with members of its own, written after the base's "ts".
struct SampleEvent : CloudServiceEvent
{
    explicit SampleEvent(const char* name) : CloudServiceEvent(name, kCloudEventFlagsNone) {}
    using CloudServiceEvent::ToJsonString;
    // Declaring this overload would hide the base's three-argument one that the tests call, hence
    // the using-declaration above. That base overload builds the envelope and reaches this one
    // through the virtual call, so the members land beside "type" for version 0 and inside "msg"
    // otherwise.
    void ToJsonString(JSONWrite& writer) override
    {
        CloudServiceEvent::ToJsonString(writer);
        writer.Transfer(level, "level");
        writer.Transfer(label, "label");
    }
    // Negative, so every expected text also covers the sign.
    int32_t level = -3;
    core::string label;
};

// Python's json reads each text (one per line; a raw newline in a text breaks
// the count), refuses repeated keys, and prints it back compact in the order
// read, with "compact" when that equals the text byte for byte.
std::vector<std::string> ReadBackWithPython(const std::vector<core::string>& texts)
{
    const std::string folder = MakeTestFolder("cloudevent");
    const std::string data = folder + "/texts", script = folder + "/read.py";
    {
        // Binary mode keeps each newline a single byte. The enclosing block closes both streams,
        // so the files are fully written before Python opens them.
        std::ofstream out(data, std::ios::binary);
        for (const core::string& text : texts)
            out << text.c_str() << '\n';
        std::ofstream py(script);
        // Every text ends in a newline, so the split leaves an empty last piece, which [:-1]
        // drops. json.dumps escapes everything outside ASCII, so a text with such characters in
        // raw form would come back as "loose".
        py << "import json, sys\n"
              "def pairs(items):\n"
              "    keys = [k for k, _ in items]\n"
              "    assert len(keys) == len(set(keys)), 'repeated key'\n"
              "    return dict(items)\n"
              "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
              "    again = json.dumps(json.loads(line, object_pairs_hook=pairs), separators=(',', ':'))\n"
              "    print(('compact ' if again == line else 'loose ') + again)\n";
    }
    int status = 0;
    std::istringstream lines(RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + script + " " + data, &status));
    // An EXPECT, since ASSERT cannot be used in a function that returns a value; callers notice
    // missing lines by checking the size.
    EXPECT_EQ(status, 0);
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);)
        result.push_back(line);
    return result;
}
} // namespace

TEST(CloudServiceEvent, EnvelopeNestsMembersUnderMsgForEveryVersionButZero)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        const char* prefix;
        uint64_t timestamp;
        const char* label;
        const char* expected;
    };
    // Version 0 gives the flat form with the bare name; any other version gives prefix, name and
    // "v" plus the number, joined by dots, and without a prefix its dot goes too. The largest
    // 32-bit version and 64-bit timestamp check that both are printed unsigned and in full; Python
    // reads integers exactly, so no digit is lost on the way back.
    const Case cases[] = {
        {"appStart", 0, nullptr, 1735603200123ull, "first",
         R"({"type":"appStart","ts":1735603200123,"level":-3,"label":"first"})"},
        // The prefix belongs to the versioned type only.
        {"appStart", 0, "core", 0, "", R"({"type":"appStart","ts":0,"level":-3,"label":""})"},
        {"appStart", 1, "core", 7, "x", R"({"type":"core.appStart.v1","msg":{"ts":7,"level":-3,"label":"x"}})"},
        {"appStart", 2, nullptr, 0, "x", R"({"type":"appStart.v2","msg":{"ts":0,"level":-3,"label":"x"}})"},
        {"appRunning", 4294967295u, "p", 18446744073709551615ull, "x",
         R"({"type":"p.appRunning.v4294967295","msg":{"ts":18446744073709551615,"level":-3,"label":"x"}})"},
        // Quotes, backslashes and control bytes are escaped; the text keeps one line.
        {"custom", 0, nullptr, 1, "a\"b\\c\nd\te\x01", R"({"type":"custom","ts":1,"level":-3,"label":"a\"b\\c\nd\te\u0001"})"},
    };
    std::vector<core::string> texts;
    for (const Case& c : cases)
    {
        SampleEvent event(c.name);
        event.SetTimestamp(c.timestamp);
        event.label = c.label;
        core::string out;
        event.ToJsonString(out, c.version, c.prefix);
        texts.push_back(out);
    }
    const std::vector<std::string> read = ReadBackWithPython(texts);
    // Must hold before the loop, which indexes the cases by the lines read; a raw newline in a
    // text would give a line too many.
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i], std::string("compact ") + cases[i].expected) << "case " << i;
        // The last label contains a newline and a tab, so finding neither shows they were escaped.
        // A new case with a plain space in its label would fail here.
        EXPECT_EQ(std::string(texts[i].c_str()).find_first_of(" \n\r\t"), std::string::npos) << "case " << i;
    }
}

TEST(CloudServiceEvent, BaseEventWritesOnlyTheTimestamp)
{
    CloudServiceEvent event("appStop", kCloudEventFlagsHighPriority);
    // An event has timestamp 0 until SetTimestamp is called; it does not take the current time by
    // itself.
    EXPECT_EQ(event.GetTimestamp(), 0u);
    EXPECT_EQ(event.GetFlags(), kCloudEventFlagsHighPriority);
    core::string v0, v3;
    event.ToJsonString(v0, 0, nullptr);
    event.ToJsonString(v3, 3, "q");
    EXPECT_STREQ(v0.c_str(), R"({"type":"appStop","ts":0})");
    EXPECT_STREQ(v3.c_str(), R"({"type":"q.appStop.v3","msg":{"ts":0}})");
}

TEST(DataErrorEvent, ReportsEachFileOfTheFolderInOrder)
{
    struct Case
    {
        const char* path;
        const char* folder;
        int32_t eResult, eLocked, sResult, sLocked;
        const char* expected;
    };
    const Case cases[] = {
        // Both files deleted.
        {"/data/Vorla/p1/Analytics/ArchivedEvents", "1735603200.0a1b2c3d", 1, 0, 1, 0,
         R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"/data/Vorla/p1/Analytics/ArchivedEvents",)"
         R"("folder":"1735603200.0a1b2c3d","files":[{"name":"e","result":1,"locked":0},{"name":"s","result":1,"locked":0}]}})"},
        // "s" stayed, locked at its first failed delete.
        {"/x", "f", 1, 0, 0, 1,
         R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"/x","folder":"f",)"
         R"("files":[{"name":"e","result":1,"locked":0},{"name":"s","result":0,"locked":1}]}})"},
        {"C:\\a\"b", "", 0, 1, 0, 0,
         R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"C:\\a\"b","folder":"",)"
         R"("files":[{"name":"e","result":0,"locked":1},{"name":"s","result":0,"locked":0}]}})"},
    };
    std::vector<core::string> texts;
    for (const Case& c : cases)
    {
        DataErrorEvent event;
        EXPECT_STREQ(event.GetName().c_str(), "error");
        EXPECT_EQ(event.GetFlags(), kCloudEventFlagsHighPriority);
        // A reference into the event: what is set through it below is what the event writes.
        FolderErrorDetail& detail = event.GetDetail();
        // The event starts with both entries in place, so they are filled by index; the size has
        // to be right before that.
        ASSERT_EQ(detail.files.size(), 2u);
        detail.path = c.path;
        detail.folder = c.folder;
        detail.files[0].name = "e";
        detail.files[0].result = c.eResult;
        detail.files[0].locked = c.eLocked;
        detail.files[1].name = "s";
        detail.files[1].result = c.sResult;
        detail.files[1].locked = c.sLocked;
        core::string out;
        // Version 0, so "name" and "custom_params" follow "ts" directly, without a "msg" around
        // them.
        event.ToJsonString(out, 0, nullptr);
        texts.push_back(out);
    }
    const std::vector<std::string> read = ReadBackWithPython(texts);
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], std::string("compact ") + cases[i].expected) << "case " << i;
}

TEST(DataErrorEvent, FreshDetailHoldsTwoEmptyFiles)
{
    DataErrorEvent event;
    core::string out;
    event.ToJsonString(out, 0, nullptr);
    EXPECT_STREQ(out.c_str(), R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"","folder":"",)"
                              R"("files":[{"name":"","result":0,"locked":0},{"name":"","result":0,"locked":0}]}})");
}

// The nested event, folder detail and file array go through the writer's own
// member rule: skipped when flagged under instruction flag 2, and their flags
// reach the values inside them.
TEST(CloudServiceEvent, NestedValuesFollowTheWritersMemberFlags)
{
    struct Case
    {
        uint32_t instructionFlags;
        uint32_t metaFlags;
        const char* expected;
    };
    // The text when nothing is skipped. The first "files" belongs to the default detail and has
    // two empty entries; the second is the separate array with one filled entry.
    const char* const whole = R"({"msg":{"ts":0},"custom_params":{"path":"","folder":"",)"
                              R"("files":[{"name":"","result":0,"locked":0},{"name":"","result":0,"locked":0}]},)"
                              R"("files":[{"name":"e","result":1,"locked":1}]})";
    // A member is left out only when the writer has the skip instruction and the member has the
    // ignore flag; either one alone changes nothing. With the hexadecimal flag only "ts" changes,
    // as the 32-bit "result" and "locked" stay plain numbers.
    const Case cases[] = {
        {0, 0, whole},
        {0, kJSONIgnoreUnderFlag2, whole},
        {kJSONInstructionSkipIgnored, 0, whole},
        {kJSONInstructionSkipIgnored, kJSONIgnoreUnderFlag2, "{}"},
        // A 64-bit value inside the flagged event travels as 16 hexadecimal digits.
        {0, kJSONHex64,
         R"({"msg":{"ts":"0000000000000000"},"custom_params":{"path":"","folder":"",)"
         R"("files":[{"name":"","result":0,"locked":0},{"name":"","result":0,"locked":0}]},)"
         R"("files":[{"name":"e","result":1,"locked":1}]})"},
    };
    for (const Case& c : cases)
    {
        CloudServiceEvent event("appRunning", kCloudEventFlagsNone);
        // Wraps a pointer to the event, so the event has to outlive it.
        CloudServiceEvent::MsgValue msg(&event);
        FolderErrorDetail detail;
        dynamic_array<FileErrorDetail> files(kMemCloudService);
        files.resize_initialized(1);
        files[0].name = "e";
        files[0].result = 1;
        files[0].locked = 1;
        JSONWrite writer(c.instructionFlags);
        writer.Transfer(msg, "msg", c.metaFlags);
        writer.Transfer(detail, "custom_params", c.metaFlags);
        writer.Transfer(files, "files", c.metaFlags);
        core::string out;
        // With false the text has no spaces or line breaks, as the expected strings require.
        writer.OutputToString(out, false);
        EXPECT_STREQ(out.c_str(), c.expected) << "instruction " << c.instructionFlags << " meta " << c.metaFlags;
    }
}

TEST(CloudEventInfo, KeepsItsFieldsAndCountsReferencesAcrossThreads)
{
    core::string json(R"({"type":"appStart","ts":0})");
    const core::string url("https://127.0.0.1/v1/events");
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemCloudService);
    ASSERT_NE(allocator, nullptr);
    // Measured after json and url exist, so their own storage does not enter the comparison.
    // Unused in sanitizer builds, where both checks are compiled out.
    [[maybe_unused]] const size_t before = allocator->GetAllocatedMemorySize();
    CloudEventInfo* info = CloudEventInfo::Create(json, kCloudEventFlagsCacheImmediately, kCloudEventKindOwnURL, url);
#if !VORLA_SANITIZER_BUILD
    // (Under the sanitizers the system heap serves the label and counts nothing.)
    EXPECT_GT(allocator->GetAllocatedMemorySize(), before);
#endif
    EXPECT_STREQ(info->GetJson().c_str(), json.c_str());
    EXPECT_STREQ(info->GetURL().c_str(), "https://127.0.0.1/v1/events");
    EXPECT_EQ(info->GetFlags(), kCloudEventFlagsCacheImmediately);
    EXPECT_EQ(info->GetKind(), (uint32_t)kCloudEventKindOwnURL);
    EXPECT_EQ(info->GetManager(), nullptr);
    // The text is stored under the cloud service label, which is why the byte counts of that
    // allocator can show whether it was freed.
    EXPECT_EQ(info->GetJson().get_memory_label().identifier, kMemCloudService.identifier);
    // Create hands over one reference, which this test returns with the last Release.
    EXPECT_EQ(info->GetRefCount(), 1u);

    {
        // Scoped, so the vector's own storage is gone before the count below.
        std::vector<std::thread> threads;
        // Each thread retains before it releases, and the test keeps its own reference, so the
        // count moves between 1 and 5 and no thread can free the record. Lost updates among the
        // 40000 pairs would leave a count other than 1.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([info] {
                for (int i = 0; i < 10000; ++i)
                {
                    info->Retain();
                    info->Release();
                }
            });
        // All threads must have finished before the count is read, and before the final release
        // frees the record they use.
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(info->GetRefCount(), 1u);
    // The last release frees the record and its strings.
    info->Release();
#if !VORLA_SANITIZER_BUILD
    // info is dangling by now, so the allocator is asked instead: being back at the starting size
    // means the record and both strings are gone.
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), before);
#endif
}
