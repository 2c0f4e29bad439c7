#pragma once
// Report files in the persistent data folder: PREFIX-NNN-YYMMDD.txt with the
// first free counter NNN, and the companion "_" + that name, each found by
// its own search pattern through the class library's folder listing. Names
// and dates never depend on the locale. Main thread.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"

#include <functional>
#include <string>
#include <vector>

namespace BleMeter
{
typedef CorlibLocalDate LocalDate;

// The local date now; tests give their own, null restores the clock.
void SetReportDateSource(std::function<LocalDate()> source);

enum class ReportResult
{
    kWritten,
    // Counters 0 to 998 all taken: an error is logged, nothing written.
    kAllTaken,
    // A prefix with '/' or "..": an error is logged, nothing written.
    kRefusedPrefix,
    // The file could not be written (it is closed on every path), or there
    // is no folder: an error is logged for the latter, nothing written.
    kWriteFailed,
};

// Writes text and one line break as UTF-8 without a byte-order mark;
// companion selects the companion's name. The written name goes to name.
ReportResult SaveReport(const std::string& folder, const std::string& text, const std::string& prefix, bool companion,
                        std::string* name = nullptr);
} // namespace BleMeter
