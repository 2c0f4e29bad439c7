#pragma once
// Runs a shell command (a Python reference, a Debian tool) and gives what it
// printed on stdout; `status` gets its exit code, -1 when it did not exit.
#include <cstdio>
#include <string>
#include <sys/wait.h>

inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        if (status != nullptr)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    const int raw = pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}
