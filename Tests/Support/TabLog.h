#pragma once
// The logs the test servers and references write: a line a request, its
// fields split by tabs, bytes written as hex.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> TabFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');)
        fields.push_back(field);
    return fields;
}

// Every line's fields; none when the log cannot be read.
inline std::vector<std::vector<std::string>> TabLogLines(const std::string& path)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream log(path);
    for (std::string line; std::getline(log, line);)
        lines.push_back(TabFields(line));
    return lines;
}

// Two hex digits a byte; an odd last digit is left out.
inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}
