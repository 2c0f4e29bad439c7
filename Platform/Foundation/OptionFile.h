#pragma once
// The player's option files (`--meters FILE`, `--gamekit FILE`, ...): one
// record per line, errors as "line N: reason", prefixed with the file's path
// once the file is loaded.

#include <cstddef>
#include <string>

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
} // namespace foundation
