#pragma once
// Report files in the persistent data folder: PREFIX-NNN-YYMMDD.txt with the
// first free counter NNN, and the companion "_" + that name, each found by
// its own search pattern. Names and dates never depend on the locale.
// Main thread.

#include <functional>
#include <string>
#include <vector>

namespace BleMeter
{
struct LocalDate
{
    int year = 1970;
    int month = 1;
    int day = 1;
};

// The local date now; tests give their own.
typedef std::function<LocalDate()> DateSource;
void SetReportDateSource(DateSource source);
LocalDate GetReportDate();

// The short date text, always "M/d/yyyy".
std::string ShortDateText(const LocalDate& date);

enum class ReportResult
{
    kWritten,
    // Counters 0 to 998 all taken: an error is logged, nothing written.
    kAllTaken,
    // A prefix with '/' or "..": an error is logged, nothing written.
    kRefusedPrefix,
    // The file could not be written (it is closed on every path).
    kWriteFailed,
};

// The folder's entries whose names match the shell pattern, in listing order.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern);

// Writes text and one line break as UTF-8 without a byte-order mark;
// companion selects the companion's name. The written name goes to name.
ReportResult SaveReport(const std::string& folder, const std::string& text, const std::string& prefix, bool companion,
                        std::string* name = nullptr);
} // namespace BleMeter
