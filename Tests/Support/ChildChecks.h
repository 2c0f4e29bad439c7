#pragma once
// Checks in a death test's child process, which reports through its exit
// status: each failed one is named on stderr.

#include <cstdio>
#include <string>

struct ChildChecks
{
    bool operator()(bool ok, const std::string& what)
    {
        if (!ok)
        {
            ++failures;
            std::fprintf(stderr, "failed: %s\n", what.c_str());
        }
        return ok;
    }
    int failures = 0;
};
