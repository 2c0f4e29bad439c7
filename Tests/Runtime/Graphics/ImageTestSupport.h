#pragma once
// Shared helpers of the image tests: the half tables the start-up fills, and
// a Python with numpy to render reference images.

#include "Runtime/Math/FloatToHalfConverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace imagetests
{
inline void EnsureHalfTables()
{
    static const bool filled = [] {
        FloatToHalfConverter::InitializePrecomputeTables();
        return true;
    }();
    (void)filled;
}

// Runs the Python program with the bytes as standard input and returns its
// standard output.
inline std::vector<uint8_t> RunPython(const std::string& program, const std::vector<uint8_t>& input)
{
    const char* tmp = std::getenv("VORLA_TEST_TMP");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    std::string dir = base + "/images-XXXXXX";
    EXPECT_NE(mkdtemp(dir.data()), nullptr);
    const std::string script = dir + "/reference.py", in = dir + "/in.bin", out = dir + "/out.bin";
    FILE* f = std::fopen(script.c_str(), "wb");
    std::fwrite(program.data(), 1, program.size(), f);
    std::fclose(f);
    f = std::fopen(in.c_str(), "wb");
    if (!input.empty())
        std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " '" + script + "' < '" + in + "' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> result;
    f = std::fopen(out.c_str(), "rb");
    if (f != nullptr)
    {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            result.insert(result.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return result;
}

template<class T>
std::vector<uint8_t> Bytes(const std::vector<T>& values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}
} // namespace imagetests
