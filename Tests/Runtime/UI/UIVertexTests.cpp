// The UI vertex's default record, byte for byte against Python's struct
// packing of the script side's layout; the offsets are checked at compile
// time beside the record.
#include "Runtime/UI/UIVertex.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
std::vector<unsigned char> PythonPacked(const char* values)
{
    std::string command = "python3 -c \"import struct, sys; sys.stdout.buffer.write(struct.pack('<3f3f4B8f4f', ";
    command += values;
    command += "))\"";
    const std::string out = RunCommand(command);
    return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<unsigned char> Bytes(const UI::UIVertex& v)
{
    std::vector<unsigned char> bytes(sizeof(v));
    std::memcpy(bytes.data(), &v, sizeof(v));
    return bytes;
}
} // namespace

TEST(UIVertex, RecordsMatchThePackedScriptLayout)
{
    EXPECT_EQ(Bytes(UI::UIVertex()), PythonPacked("0, 0, 0, 0, 0, -1, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, "
                                                  "1, 0, 0, -1"));

    // Every field distinct, so a swapped or shifted field shows.
    UI::UIVertex v;
    v.position = Vector3f(1, 2, 3);
    v.normal = Vector3f(4, 5, 6);
    v.color = ColorRGBA32(7, 8, 9, 10);
    v.uv0 = Vector2f(11, 12);
    v.uv1 = Vector2f(13, 14);
    v.uv2 = Vector2f(15, 16);
    v.uv3 = Vector2f(17, 18);
    v.tangent = Vector4f(19, 20, 21, 22);
    EXPECT_EQ(Bytes(v), PythonPacked("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22"));
}
