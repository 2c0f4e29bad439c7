#pragma once
// The file work of the saved-file screen on the persistent folder: the
// search, a report's companion read as fields, a new name from the typed
// text (the companion follows) and deleting a report with its companion.
// Names are the report writers' own. Main thread.

#include <string>
#include <vector>

namespace App
{
// The reports whose names hold the search text, in the folder's listing
// order (nothing sorted); companions and every other name starting with the
// excluded character are left out. '*' and '?' in the text are wildcards; a
// text holding '/' lists nothing.
std::vector<std::string> SearchReports(const std::string& folder, const std::string& searchText);

// The companion of the report as its comma-separated fields, as stored (no
// trimming); false when it cannot be read.
bool ReadCompanionFields(const std::string& folder, const std::string& reportName, std::vector<std::string>* fields);

// The report's text before its first "-" (all of it when it has none), the
// name separator, the typed text as typed and the report extension.
std::string RenamedReportName(const std::string& oldName, const std::string& typed);

enum class RenameResult
{
    kMoved,
    // The typed text holds '/' or a NUL: an error is logged, nothing moved.
    kRefusedName,
    // The report could not move (its new name is taken, or it is gone): an
    // error is logged and neither file moves.
    kReportNotMoved,
    // The report moved but its companion could not: an error is logged.
    kCompanionNotMoved,
};

// Moves the report, then its companion, to the names the typed text gives;
// an existing file is never replaced.
RenameResult RenameReport(const std::string& folder, const std::string& oldName, const std::string& typed);

// Deletes the report and then its companion; a missing one is no error.
// False (an error logged) when a file stays.
bool DeleteReport(const std::string& folder, const std::string& name);
} // namespace App
