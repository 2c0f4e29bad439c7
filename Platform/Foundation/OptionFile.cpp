#include "Platform/Foundation/OptionFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace foundation
{
bool FailOptionFileLine(std::string& error, size_t line, const std::string& reason)
{
    error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

bool ReadOptionFile(const std::string& path, const char* kind, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = std::string("cannot read the ") + kind + " file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream read;
    read << file.rdbuf();
    text = read.str();
    return true;
}
} // namespace foundation
