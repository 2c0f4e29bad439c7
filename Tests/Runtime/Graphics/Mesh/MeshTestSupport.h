/*
 * Moves bytes between the tests, files and a Python process. RunPython writes the program and its
 * input into a test folder, runs them through the shell and reads the output file back; Bytes and
 * As convert typed arrays to and from the byte vectors it takes and returns.
 */
#pragma once
// Shared helpers of the mesh tests: the half tables the start-up fills, and
// a Python with numpy as the independent reference.

#include "Runtime/Math/FloatToHalfConverter.h"

#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace meshtests
{
inline void EnsureHalfTables()
{
    // The local static runs the fill on the first call and skips it on later ones.
    static const bool filled = [] {
        FloatToHalfConverter::InitializePrecomputeTables();
        return true;
    }();
    (void)filled;
}

inline std::string TempDir(const char* name)
{
    std::string dir = MakeTestFolder(name);
    EXPECT_FALSE(dir.empty());
    return dir;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT returns from this function alone; the caller carries on with the failure recorded.
    ASSERT_NE(f, nullptr);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> result;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as an empty file.
    if (f == nullptr)
        return result;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        result.insert(result.end(), buffer, buffer + n);
    std::fclose(f);
    return result;
}

// Runs the Python program with the bytes as standard input and returns its
// standard output.
inline std::vector<uint8_t> RunPython(const std::string& program, const std::vector<uint8_t>& input)
{
    const std::string dir = TempDir("mesh-python");
    const std::string script = dir + "/reference.py", in = dir + "/in.bin", out = dir + "/out.bin";
    WriteFile(script, std::vector<uint8_t>(program.begin(), program.end()));
    WriteFile(in, input);
    // The single quotes keep a path with spaces as one shell word.
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " '" + script + "' < '" + in + "' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
}

template<class T>
std::vector<uint8_t> Bytes(const T* values, size_t count)
{
    std::vector<uint8_t> bytes(count * sizeof(T));
    if (count != 0)
        std::memcpy(bytes.data(), values, bytes.size());
    return bytes;
}

template<class T>
std::vector<T> As(const std::vector<uint8_t>& bytes)
{
    // The division rounds down, so trailing bytes are dropped: 10 bytes read as uint32_t give 2
    // values.
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}
} // namespace meshtests
