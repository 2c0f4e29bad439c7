#pragma once

#include <cstdlib>
#include <string>

// A mkdtemp template under the run's own temporary folder (the test main
// points TMPDIR inside the run's HOME, so what a test leaves goes with it).
inline std::string TestTempTemplate(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string((tmp && *tmp) ? tmp : "/tmp") + "/" + name + "-XXXXXX";
}
