#include "Scripts/BleMeter/ReportFiles.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/SplitAtEvery.h"

#include <cstdio>

namespace BleMeter
{
namespace
{
std::string Counter(int n)
{
    char text[16];
    std::snprintf(text, sizeof(text), meterprotocol::kCounterFormat, n);
    return text;
}

// A listed name that is this counter's own: a '*' or '?' in the prefix is a
// wildcard to the listing, never to the counter.
bool IsCountersName(const std::string& name, const std::string& head)
{
    const std::string tail = meterprotocol::kReportExtension;
    return name.size() >= head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

void SetReportDateSource(std::function<LocalDate()> source)
{
    corlib_set_local_date_source(std::move(source));
}

ReportResult SaveReport(const std::string& folder, const std::string& text, const std::string& prefix, bool companion,
                        std::string* writtenName)
{
    using namespace meterprotocol;
    // The prefix becomes part of a path: it must name a file in the folder.
    if (prefix.find('/') != std::string::npos || prefix.find("..") != std::string::npos)
    {
        ErrorString(("Report prefix refused: " + prefix).c_str());
        return ReportResult::kRefusedPrefix;
    }
    // An empty folder would put the report in the working directory.
    if (folder.empty())
    {
        ErrorString("The report file could not be written: there is no persistent data folder.");
        return ReportResult::kWriteFailed;
    }
    const std::vector<std::string> date = SplitAtEvery(corlib_short_date_text(corlib_local_date()), '/');
    const std::string lead = companion ? std::string(kCompanionPrefix) + prefix : prefix;
    for (int n = 0; n < kReportCounterLimit; ++n)
    {
        const std::string head = lead + kNameSeparator + Counter(n) + kNameSeparator;
        bool taken = false;
        for (const std::string& name : corlib_directory_file_names(folder, head + kSearchWildcard + kReportExtension))
            taken = taken || IsCountersName(name, head);
        if (taken)
        {
            printf_console("%s%d\n", kCounterTakenLog, n);
            continue;
        }
        const std::string name = head + date[2].substr(2, 2) + date[0] + date[1] + kReportExtension;
        if (writtenName != nullptr)
            *writtenName = name;
        std::string error;
        if (corlib_file_write_all_text(corlib_path_combine(folder, name), text + "\n", &error))
            return ReportResult::kWritten;
        ErrorString(("The report file could not be written: " + error).c_str());
        return ReportResult::kWriteFailed;
    }
    ErrorString(("Every report counter is taken for " + prefix).c_str());
    return ReportResult::kAllTaken;
}
} // namespace BleMeter
