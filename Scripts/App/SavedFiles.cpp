/*
 * Finds, reads, renames and deletes saved reports in a folder given by the caller. A report and
 * its companion form a pair linked only by name, the companion's being the report's with a fixed
 * prefix, so renaming and deleting handle the report first and then the companion. Failures are
 * logged here and also returned to the caller.
 */
#include "Scripts/App/SavedFiles.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Runtime/Logging/LogAssert.h"

#include <cerrno>
#include <cstring>

namespace App
{
namespace
{
std::string Shown(const std::string& text)
{
    // A NUL would end the logged text early; show where it was.
    std::string shown;
    for (char c : text)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}
} // namespace

std::vector<std::string> SearchReports(const std::string& folder, const std::string& searchText)
{
    // Wildcards on both sides make the text match anywhere in a name, not just at its start.
    const std::string pattern = std::string(meterprotocol::kSearchWildcard) + searchText + meterprotocol::kSearchWildcard;
    std::vector<std::string> reports;
    for (std::string& name : corlib_directory_file_names(folder, pattern))
        if (name[0] != meterprotocol::kExcludedFirstCharacter)
            reports.push_back(std::move(name));
    return reports;
}

bool ReadCompanionFields(const std::string& folder, const std::string& reportName, std::vector<std::string>* fields)
{
    fields->clear();
    std::string text;
    if (!corlib_file_read_all_text(corlib_path_combine(folder, meterprotocol::kCompanionPrefix + reportName), &text))
        return false;
    // Empty fields are kept: "a,,b" gives "a", "" and "b". The text after the last comma is added
    // below the loop, so a text without commas gives one field.
    size_t start = 0;
    for (size_t at; (at = text.find(',', start)) != std::string::npos; start = at + 1)
        fields->push_back(text.substr(start, at - start));
    fields->push_back(text.substr(start));
    return true;
}

std::string RenamedReportName(const std::string& oldName, const std::string& typed)
{
    // The first dash counts: from "7-a-b" only "7" is kept, and the typed text replaces all the
    // rest. A second rename therefore does not pile up earlier typed texts.
    const size_t dash = oldName.find('-');
    const std::string kept = dash == std::string::npos ? oldName : oldName.substr(0, dash);
    return kept + meterprotocol::kNameSeparator + typed + meterprotocol::kReportExtension;
}

RenameResult RenameReport(const std::string& folder, const std::string& oldName, const std::string& typed)
{
    // A NUL cuts the name at the file system, so it would move the files to
    // names the rule does not give; a '/' would leave the folder.
    if (typed.find('/') != std::string::npos || corlib_path_has_nul(typed))
    {
        ErrorString(("A new report name may hold neither '/' nor NUL: " + Shown(typed)).c_str());
        return RenameResult::kRefusedName;
    }
    const std::string newName = RenamedReportName(oldName, typed);
    // The report moves first, so a failure here leaves the pair together under the old name.
    if (!corlib_file_move(corlib_path_combine(folder, oldName), corlib_path_combine(folder, newName)))
    {
        ErrorString(("Cannot rename " + oldName + " to " + newName + ": " + std::strerror(errno)).c_str());
        return RenameResult::kReportNotMoved;
    }
    const std::string companion = meterprotocol::kCompanionPrefix;
    if (!corlib_file_move(corlib_path_combine(folder, companion + oldName), corlib_path_combine(folder, companion + newName)))
    {
        ErrorString(("Cannot rename " + companion + oldName + " to " + companion + newName + ": " + std::strerror(errno)).c_str());
        // The report already has its new name at this point and is not moved back, which is why
        // this case has its own result.
        return RenameResult::kCompanionNotMoved;
    }
    return RenameResult::kMoved;
}

bool DeleteReport(const std::string& folder, const std::string& name)
{
    // A failure on the report does not skip the companion; both are tried, and one failure is
    // enough for false.
    bool deleted = true;
    for (const std::string& file : {name, meterprotocol::kCompanionPrefix + name})
    {
        if (!corlib_file_delete(corlib_path_combine(folder, file)))
        {
            ErrorString(("Cannot delete " + file + ": " + std::strerror(errno)).c_str());
            deleted = false;
        }
    }
    return deleted;
}
} // namespace App
