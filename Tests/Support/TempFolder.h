#pragma once
// Fresh folders for a test's files, under HOME (which the test main points at
// a temporary directory of its own).

#include <cstdlib>
#include <string>
#include <unistd.h>

// "<prefix>-XXXXXX" made anew; empty when it cannot be made.
inline std::string MakeTestFolder(const char* prefix)
{
    std::string templ = std::string(std::getenv("HOME")) + "/" + prefix + "-XXXXXX";
    return mkdtemp(templ.data()) != nullptr ? templ : std::string();
}
