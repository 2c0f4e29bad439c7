// The scan-result message's console lines, exception and lists over a table of
// reports, byte for byte as they were written when the lines were made piece
// by piece (scan_report_lines.txt). VORLA_WRITE_SCAN_REPORT_LINES=FILE writes
// the table's texts to FILE instead.
#include "Scripts/BleMeter/BleMeterPlugin.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PlayerLogging.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace BleMeter;

namespace
{
// The 26 bytes after the five fixed ones: number, name, model, flags,
// velocity, flow, temperature, humidity, CO2.
struct Packet
{
    uint32_t number = 54321;
    uint8_t label[6] = {'A', 'N', '-', '2', '0', '0'};
    uint8_t model = 2;
    uint8_t flags = 0;
    uint32_t velocity = 525;
    uint32_t flow = 1205;
    uint16_t temperature = 250;
    uint16_t humidity = 500;
    uint16_t co2 = 400;
};

// Widens byte by byte, which is right for ASCII only; texts beyond it are written as u"" literals
// instead.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Encodes the packet highest byte first after the five fixed bytes, 31 tokens in all. The extra
// bytes lengthen the report without changing its values.
std::u16string Tokens(const Packet& p, size_t extra = 0)
{
    std::vector<uint8_t> b = {0x02, 0x01, 0x06, 0x1B, 0xFF};
    auto put = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(p.number, 4);
    b.insert(b.end(), p.label, p.label + 6);
    put(p.model, 1);
    put(p.flags, 1);
    put(p.velocity, 4);
    put(p.flow, 4);
    put(p.temperature, 2);
    put(p.humidity, 2);
    put(p.co2, 2);
    for (size_t i = 0; i < extra; ++i)
        b.push_back(static_cast<uint8_t>(i * 37));
    std::string text;
    char token[4];
    for (size_t i = 0; i < b.size(); ++i)
    {
        std::snprintf(token, sizeof(token), "%02X", b[i]);
        text += (i == 0 ? "" : ",");
        text += token;
    }
    return Ascii(text);
}

// Joins the parts as key-name|tokens. The default key is the default number in hex: 54321 is
// 0000D431.
std::u16string Report(const Packet& p, const std::u16string& key = u"0000D431", const std::u16string& name = u"anemometer", size_t extra = 0)
{
    return key + u"-" + name + u"|" + Tokens(p, extra);
}

// The order matters as much as the content: the stored texts number the reports, and the lists
// carry entries from one report to the next. Adding, removing or moving a report means writing the
// stored file again.
std::vector<std::u16string> Reports()
{
    std::vector<std::u16string> reports;
    reports.push_back(Report(Packet()));
    Packet p;
    // Name bytes past ASCII, a comma among them, a NUL.
    const uint8_t labels[][6] = {{0xC4, 0xE9, 0x2C, 0x7F, 0x80, 0xFF}, {0, 'A', ',', ',', 0xA0, 'z'}};
    for (const auto& label : labels)
    {
        std::copy(label, label + 6, p.label);
        reports.push_back(Report(p));
    }
    // Without this reset the last odd label would carry over into the flag reports.
    p = Packet();
    // Every flag alone and all of them.
    for (uint8_t flags : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF})
    {
        p.flags = flags;
        reports.push_back(Report(p));
    }
    p = Packet();
    // Each value at, below and past its error threshold, and the largest.
    for (uint32_t v : {0x7FFF9Bu, 0x7FFF9Cu, 0x7FFFFFu, 0x800000u, 0xFFFFFFFFu, 0u})
    {
        // A fresh copy for each field, so only one value differs from the defaults in each report.
        Packet q = p;
        q.velocity = v;
        reports.push_back(Report(q));
        q = p;
        q.flow = v;
        reports.push_back(Report(q));
    }
    for (uint16_t v : {uint16_t(0x7F9B), uint16_t(0x7F9C), uint16_t(0x7FFF), uint16_t(0x8000), uint16_t(0xFFFF), uint16_t(0)})
    {
        Packet q = p;
        q.temperature = v;
        reports.push_back(Report(q));
        q = p;
        q.humidity = v;
        reports.push_back(Report(q));
        q = p;
        q.co2 = v;
        reports.push_back(Report(q));
        q = p;
        // The same temperatures once more with flag 0x04 set, so that the combination is recorded
        // too.
        q.flags = 0x04;
        q.temperature = v;
        reports.push_back(Report(q));
    }
    // Keys and names past ASCII, lone surrogates, another name, no name.
    reports.push_back(Report(p, u"0000D43\u00E9"));
    // This character takes two UTF-16 units, a valid pair, in contrast to the lone halves in the
    // next two reports.
    reports.push_back(Report(p, u"0000\U0001F600"));
    reports.push_back(Report(p, u"0000D43\xD800"));
    reports.push_back(Report(p, u"0000D431", u"anem\xDC00meter"));
    reports.push_back(Report(p, u"0000D431", u"thermometer"));
    // The separator "-" occurs twice before the bar here, so the texts record where the key is cut
    // off.
    reports.push_back(Report(p, u"0000D431-anemometer", u"x"));
    reports.push_back(Report(p, u"0000D431", u""));
    // Long reports: past the stack's room, in ASCII and not.
    reports.push_back(Report(p, u"0000D431", u"anemometer", 120));
    reports.push_back(Report(p, std::u16string(200, u'\u00E9'), u"anemometer"));
    // Each of these 340 units becomes three bytes in UTF-8, 1020 in all, so the byte length far
    // exceeds the unit count.
    reports.push_back(Report(p, std::u16string(340, u'\u20AC'), u"anemometer", 40));
    // Too few tokens, a token outside the byte table, a bad 16th token.
    std::u16string full = Report(p);
    reports.push_back(full.substr(0, full.rfind(u',')));
    // Twenty characters go to key, name and separators. The other fifty hold 17 tokens, so the
    // packet ends after the flags.
    reports.push_back(full.substr(0, 70));
    std::u16string broken = full;
    broken.replace(broken.size() - 2, 2, u"G0");
    reports.push_back(broken);
    broken = full;
    // Lower case digits: a valid number, but not a token of the byte table.
    broken.replace(broken.size() - 2, 2, u"f0");
    reports.push_back(broken);
    broken = Report(p);
    // Tokens are three characters apart with their comma, so 15 * 3 past the bar is the 16th
    // token, the model.
    broken.replace(broken.find(u'|') + 1 + 15 * 3, 2, u"ZZ");
    reports.push_back(broken);
    // Texts that are no report at all.
    for (const char16_t* text : {u"", u"|", u"-|", u"a-anemometer|", u"no separator", u"0000D431-anemometer|,,,,"})
        reports.push_back(text);
    // Reports of random values under a fixed seed.
    std::mt19937 random(20270101);
    for (int i = 0; i < 24; ++i)
    {
        Packet q;
        // The draws are taken straight from the engine, whose sequence the standard fixes; a
        // distribution could differ between libraries. Changing the order of the draws changes all
        // reports after that point.
        q.number = random();
        for (uint8_t& c : q.label)
            c = uint8_t(random());
        q.model = uint8_t(random());
        q.flags = uint8_t(random());
        // The range reaches past 0x7FFF9C, so some of these reports carry error codes and most
        // carry readings.
        q.velocity = random() % 0x900000u;
        q.flow = random() % 0x900000u;
        q.temperature = uint16_t(random() % 0x9000u);
        q.humidity = uint16_t(random() % 1100u);
        q.co2 = uint16_t(random() % 0x9000u);
        char key[16];
        // Only four keys for 24 reports, so keys come back with new data.
        std::snprintf(key, sizeof(key), "%08X", static_cast<unsigned>(random() % 4));
        reports.push_back(Report(q, Ascii(key)));
    }
    return reports;
}

// Makes a null string visible as text, distinct from an empty one.
std::string Utf8(DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : std::string("<null>");
}

// Each report's console lines, exception and the list entries it changed.
std::string RunReports()
{
    RegisterBleMeterScriptClasses();
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kBleMeterAssembly), "", "BleMeterPlugin");
    DravikObject* plugin = dravik_object_new(klass);
    DravikMethod* scan = dravik_class_get_method_from_name(klass, "BleScanResult", 1);
    // This text is then compared with the stored file, so a missing class or method fails the test
    // instead of crashing it.
    if (plugin == nullptr || scan == nullptr)
        return "no plug-in";
    // The lists are static and outlive the plug-in object. They are cleared because this function
    // runs twice, and the second pass must start as empty as the first.
    BleMeterPluginStatics& s = PluginStatics();
    dravik_list_clear(s.deviceIDList);
    dravik_list_clear(s.deviceDataList);
    dravik_list_clear(s.deviceTimerList);
    dravik_list_clear(s.deviceCheckList);
    std::ostringstream out;
    std::vector<std::string> entries;
    int number = 0;
    for (const std::u16string& report : Reports())
    {
        // One capture per report, so the lines read below belong to this report alone.
        LogCapture log;
        void* arguments[] = {dravik_string_new_utf16(report.data(), report.size())};
        DravikObject* exception = nullptr;
        // A script exception comes back through the last argument, so one failing report doesn't
        // end the run.
        dravik_runtime_invoke(scan, plugin, arguments, &exception);
        out << "== report " << number++ << "\n";
        for (const LogCapture::Line& line : log.Lines())
            out << "-- line " << int(line.channel) << "\n" << line.text;
        out << "-- exception " << (exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : "none") << "\n";
        for (int32_t i = 0; i < dravik_list_count(s.deviceIDList); ++i)
        {
            // The two lists are parallel: index i holds a device's ID in one and its data in the
            // other.
            const std::string entry = Utf8(*static_cast<DravikString**>(dravik_list_element_addr(s.deviceIDList, i))) + " = " +
                                      Utf8(*static_cast<DravikString**>(dravik_list_element_addr(s.deviceDataList, i)));
            // A new index starts as an empty string. An entry always contains " = ", so it differs
            // and is printed.
            if (size_t(i) >= entries.size())
                entries.emplace_back();
            // Only entries that differ from their last printed state are written, which ties each
            // change to the report that caused it.
            if (entries[size_t(i)] != entry)
                out << "-- entry " << i << "\n" << entry << "\n";
            entries[size_t(i)] = entry;
        }
    }
    return out.str();
}
} // namespace

TEST(ScanReportLog, LinesExceptionsAndListsAreTheOnesWrittenBefore)
{
    std::string texts = RunReports();
    {
        // Alive only within this block, so the first run is made without it and the second with
        // it, over the same reports.
        PlayerLogging logging;
        texts += "== with script traces\n" + RunReports();
    }
    if (const char* path = std::getenv("VORLA_WRITE_SCAN_REPORT_LINES"))
    {
        std::ofstream(path, std::ios::binary) << texts;
        // Skipped rather than passed, as nothing was compared.
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream file(VORLA_SOURCE_DIR "/Tests/Scripts/BleMeter/scan_report_lines.txt", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::ostringstream stored;
    stored << file.rdbuf();
    const std::string expected = stored.str();
    // With equal sizes, neither text can simply be the beginning of the other, so the loop below
    // can't run out before it reaches a difference.
    ASSERT_EQ(texts.size(), expected.size());
    // The first differing line, rather than two whole files.
    std::istringstream a(texts), b(expected);
    std::string lineA, lineB;
    for (int n = 1; std::getline(a, lineA) && std::getline(b, lineB); ++n)
        ASSERT_EQ(lineA, lineB) << "line " << n;
    EXPECT_EQ(texts, expected);
}
