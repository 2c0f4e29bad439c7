/*
 * Turns the text of a touches file into records sorted by frame. LoadTouchesFile reads the whole
 * file and hands it to ParseTouchesFile, which splits each line into words and checks them with
 * small strict parsers. The first bad line stops the parse; its reason gets the line number in
 * Fail and then the path in LoadTouchesFile.
 */
#include "Platform/UIKit/TouchesFile.h"

#include "Platform/UIKit/UITouch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace uikit
{
namespace
{
bool ParseUnsigned(const std::string& token, uint64_t& value)
{
    // strtoull skips leading spaces and accepts a sign, wrapping "-1" to a huge value, so the
    // first character must be a digit.
    if (token.empty() || token[0] < '0' || token[0] > '9')
        return false;
    // strtoull sets errno on overflow but does not clear it on success; a stale error would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(token.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

bool ParseInt(const std::string& token, int& value)
{
    uint64_t v = 0;
    if (!ParseUnsigned(token, v) || v > 0x7fffffff)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseDouble(const std::string& token, double& value)
{
    if (token.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    return errno == 0 && *end == '\0';
}

bool ParsePhase(const std::string& word, int& phase)
{
    // The index is the phase number stored in the record, so the order of the names matters:
    // "ended" gives 3.
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int i = 0; i < 5; ++i)
    {
        if (word == kNames[i])
        {
            phase = i;
            return true;
        }
    }
    return false;
}

bool Fail(std::string& error, int line, const std::string& reason)
{
    error = "line " + std::to_string(line) + ": " + reason;
    return false;
}
} // namespace

bool ParseTouchesFile(const std::string& contents, std::vector<TouchesFileRecord>& records, std::string& error)
{
    // After a failed parse the records hold the good lines before the bad one, still in file
    // order.
    records.clear();
    std::istringstream in(contents);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        // Without this, typed text from a file with CRLF line ends would keep the carriage return.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string first;
        // A '#' counts only as the first non-blank character; "5 done # x" fails on the extra
        // word.
        if (!(words >> first) || first[0] == '#')
            continue;

        TouchesFileRecord record;
        record.line = lineNumber;
        if (!ParseUnsigned(first, record.frame))
            return Fail(error, lineNumber, "bad frame \"" + first + "\"");
        std::string second;
        if (!(words >> second))
            return Fail(error, lineNumber, "missing record after the frame");

        if (second == "text")
        {
            record.kind = TouchesFileRecord::kText;
            // The frame is all digits, so the first "text" is the keyword. One separator after it
            // is dropped and further spaces are kept: two spaces before "hi" yield " hi".
            const size_t at = line.find("text") + 4;
            record.text = at < line.size() ? line.substr(at + 1) : std::string();
            records.push_back(record);
            continue;
        }
        if (second == "done" || second == "cancel")
        {
            record.kind = second == "done" ? TouchesFileRecord::kDone : TouchesFileRecord::kCancel;
            std::string extra;
            if (words >> extra)
                return Fail(error, lineNumber, "unexpected \"" + extra + "\"");
            records.push_back(record);
            continue;
        }
        if (!ParseInt(second, record.finger))
            return Fail(error, lineNumber, "bad finger \"" + second + "\"");

        std::string phase;
        if (!(words >> phase))
            return Fail(error, lineNumber, "missing phase");
        std::vector<std::string> rest;
        for (std::string word; words >> word;)
            rest.push_back(word);
        if (phase == "lost")
        {
            if (!rest.empty())
                return Fail(error, lineNumber, "unexpected \"" + rest[0] + "\"");
            record.kind = TouchesFileRecord::kLost;
            records.push_back(record);
            continue;
        }
        if (!ParsePhase(phase, record.phase))
            return Fail(error, lineNumber, "bad phase \"" + phase + "\"");
        if (rest.size() < 2)
            return Fail(error, lineNumber, "missing position");
        if (rest.size() > 3)
            return Fail(error, lineNumber, "unexpected \"" + rest[3] + "\"");
        if (!ParseDouble(rest[0], record.x) || !ParseDouble(rest[1], record.y))
            return Fail(error, lineNumber, "bad position");
        // An explicit 0 is refused, because 0 in the record means that no count was given.
        if (rest.size() == 3 && (!ParseInt(rest[2], record.tapCount) || record.tapCount == 0))
            return Fail(error, lineNumber, "bad tap count \"" + rest[2] + "\"");
        records.push_back(record);
    }
    // The sort is stable, so a began and an ended in the same frame stay in file order.
    std::stable_sort(records.begin(), records.end(),
                     [](const TouchesFileRecord& a, const TouchesFileRecord& b) { return a.frame < b.frame; });
    return true;
}

bool LoadTouchesFile(const std::string& path, std::vector<TouchesFileRecord>& records, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read the touches file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream contents;
    // An empty file gives an empty string here, which parses to no records and succeeds.
    contents << file.rdbuf();
    if (!ParseTouchesFile(contents.str(), records, error))
    {
        error = "touches file " + path + ", " + error;
        return false;
    }
    return true;
}
} // namespace uikit
