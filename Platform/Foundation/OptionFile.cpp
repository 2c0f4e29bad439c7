/*
 * Cuts option text into lines and words, and builds the error texts for it. ReadOptionFile takes
 * in the whole file first, so the line walk works on a string in memory. Next is called until it
 * answers false, after which Failed() tells a NUL byte from the plain end.
 */
#include "Platform/Foundation/OptionFile.h"

#include <algorithm>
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

std::vector<std::string> OptionFileWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos)
    {
        // The last word may have no blank after it; find_first_of then gives npos, which min turns
        // into the line's size.
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool OptionFileLines::Next()
{
    while (!m_Failed && std::getline(m_In, m_Line))
    {
        ++m_Number;
        if (!m_Line.empty() && m_Line.back() == '\r')
            m_Line.pop_back();
        if (m_Line.find('\0') != std::string::npos)
        {
            m_Failed = true;
            break;
        }
        m_Words = OptionFileWords(m_Line);
        if (!m_Words.empty() && m_Words[0][0] != '#')
            return true;
    }
    // Cleared so that no old record shows after the walk; m_Number stays, so a failure can still
    // name its line.
    m_Line.clear();
    m_Words.clear();
    return false;
}

void ResolveBesideOptionFile(const std::string& optionFile, std::string& file)
{
    if (file.empty() || file[0] == '/')
        return;
    // Option file "a/b.txt" naming "c.txt" gives "a/c.txt"; without a slash the name stays as it
    // is.
    const size_t slash = optionFile.rfind('/');
    if (slash != std::string::npos)
        file = optionFile.substr(0, slash + 1) + file;
}
} // namespace foundation
