#pragma once
// Touches files in the tests' temporary folder, and the headless event source
// opened on one.

#include "Platform/UIKit/EventSource.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace touchesfiletest
{
// Writes the lines to "<stem>-<pid>.txt" there and answers its path.
inline std::string WriteTouchesFile(const std::string& stem, const std::string& lines)
{
    const char* base = std::getenv("VORLA_TEST_TMP");
    const std::string path = std::string(base && *base ? base : "/tmp") + "/" + stem + "-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << lines;
    return path;
}

// False with the event source's reason when it does not open.
inline bool OpenHeadlessOnTouchesFile(const std::string& path, std::string& error)
{
    uikit::EventSourceOptions options;
    options.headless = true;
    options.touchesFile = path;
    return uikit::OpenEventSource(options, error);
}
} // namespace touchesfiletest
