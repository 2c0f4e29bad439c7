#include "Scripts/BleMeter/ReportFiles.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Logging/LogAssert.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cstdio>
#include <ctime>

namespace BleMeter
{
namespace
{
DateSource& Source()
{
    static DateSource source;
    return source;
}

std::string Counter(int n)
{
    char text[16];
    std::snprintf(text, sizeof(text), meterprotocol::kCounterFormat, n);
    return text;
}

std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Shell patterns treat these as special; a prefix holding one is matched as itself.
std::string EscapedForPattern(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}
} // namespace

void SetReportDateSource(DateSource source)
{
    Source() = std::move(source);
}

LocalDate GetReportDate()
{
    if (Source())
        return Source()();
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string ShortDateText(const LocalDate& date)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d/%d/%04d", date.month, date.day, date.year);
    return text;
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0)
            names.push_back(name);
    }
    closedir(dir);
    return names;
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
    const std::vector<std::string> date = SplitAt(ShortDateText(GetReportDate()), '/');
    const std::string lead = companion ? kCompanionPrefix : "";
    for (int n = 0; n < kReportCounterLimit; ++n)
    {
        const std::string pattern =
            EscapedForPattern(lead + prefix) + kNameSeparator + Counter(n) + kNameSeparator + kSearchWildcard + kReportExtension;
        if (!ListFolder(folder, pattern).empty())
        {
            printf_console("%s%d\n", kCounterTakenLog, n);
            continue;
        }
        const std::string name = lead + prefix + kNameSeparator + Counter(n) + kNameSeparator + date[2].substr(2, 2) + date[0] +
                                 date[1] + kReportExtension;
        if (writtenName != nullptr)
            *writtenName = name;
        FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
        if (file == nullptr)
            return ReportResult::kWriteFailed;
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fputc('\n', file) != EOF;
        const bool closed = std::fclose(file) == 0;
        return written && closed ? ReportResult::kWritten : ReportResult::kWriteFailed;
    }
    ErrorString(("Every report counter is taken for " + prefix).c_str());
    return ReportResult::kAllTaken;
}
} // namespace BleMeter
