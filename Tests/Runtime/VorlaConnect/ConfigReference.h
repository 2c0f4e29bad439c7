#pragma once
// Runs config_reference.py, which reads and builds documents with Python's
// own json module.

#include "Runtime/Core/String.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

inline std::string RunConfigReference(const std::string& arguments)
{
    int status = 0;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                           "/Tests/Runtime/VorlaConnect/config_reference.py " + arguments,
                                       &status);
    EXPECT_EQ(status, 0) << arguments;
    return out;
}

// What Python's json finds in the text, one "path kind value" line per value.
inline std::string DescribeWithPython(const core::string& text)
{
    const std::string folder = MakeTestFolder("json-describe");
    const std::string path = folder + "/document.json";
    {
        std::ofstream file(path, std::ios::binary);
        file.write(text.c_str(), static_cast<std::streamsize>(text.size()));
    }
    return RunConfigReference("describe " + path);
}
