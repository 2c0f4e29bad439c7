#pragma once
// The player's option files (`--meters FILE`, `--gamekit FILE`, ...): one
// record per line, errors as "line N: reason", prefixed with the file's path
// once the file is loaded.

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace foundation
{
// Sets `error` to "line N: reason" and answers false, for a parser's returns.
bool FailOptionFileLine(std::string& error, size_t line, const std::string& reason);

// The whole file; false with "cannot read the KIND file PATH: reason".
bool ReadOptionFile(const std::string& path, const char* kind, std::string& text, std::string& error);

// Reads the file and hands its text to `parse(text, error)`; a parse error
// gets the path in front.
template <typename Parse>
bool LoadOptionFile(const std::string& path, const char* kind, std::string& error, Parse&& parse)
{
    std::string text;
    if (!ReadOptionFile(path, kind, text, error))
        return false;
    if (!parse(text, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The words of a line, split at blanks and tabs.
std::vector<std::string> OptionFileWords(const std::string& line);

// The record lines of an option file's text, in turn: a "\r" ending is
// dropped, blank lines and comments (a first word starting with '#') are
// skipped. A line holding a NUL byte ends the walk as failed.
class OptionFileLines
{
public:
    explicit OptionFileLines(const std::string& text) : m_In(text) {}
    // The next record line; false at the end or at a NUL byte.
    bool Next();
    // A NUL byte stopped the walk, at `Number()`.
    bool Failed() const { return m_Failed; }
    size_t Number() const { return m_Number; }
    const std::string& Line() const { return m_Line; }
    const std::vector<std::string>& Words() const { return m_Words; }

private:
    std::istringstream m_In;
    std::string m_Line;
    std::vector<std::string> m_Words;
    size_t m_Number = 0;
    bool m_Failed = false;
};

// A file the option file names: relative names are taken from the option
// file's folder.
void ResolveBesideOptionFile(const std::string& optionFile, std::string& file);
} // namespace foundation
