// The channel setters write each element into its place in the interleaved
// vertices and no other byte, whatever the element size, stride and count,
// checked against numpy's strided assignment; they read nothing past the
// arrays they are given.
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace meshtests;

namespace
{
// Owns one mesh for a scope. The destructor runs on an early return too, so a failed ASSERT still
// destroys the mesh. A holder must not be copied, since both copies would destroy the same
// pointer.
struct MeshHolder
{
    Mesh* mesh = NewMesh("setters");
    ~MeshHolder() { DestroyMesh(mesh); }
    Mesh* operator->() { return mesh; }
};

// A linear congruential generator whose state wraps at 32 bits. Each byte is the top eight bits of
// the state, because the low bits of such a generator repeat after short periods. The same seed
// gives the same bytes.
std::vector<uint8_t> Noise(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out)
    {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

// One setter call: the channel it fills and the bytes of one element.
struct Setter
{
    const char* name;
    int channel;
    // Must equal what the cast in call reads for one element; three floats make 12, for example.
    // The count passed to call is in elements, not bytes.
    uint8_t elementBytes;
    std::function<void(Mesh&, const uint8_t*, size_t)> call;
};

// The UV entries take 2, 1, 3 and 4 floats, so each width is tried. Elements are arbitrary bit
// patterns, NaNs possibly among them, which is why the tests compare bytes and not floats.
const Setter kSetters[] = {
    { "vertices", kShaderChannelPosition, 12,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetVertices(reinterpret_cast<const Vector3f*>(d), n); } },
    { "normals", kShaderChannelNormal, 12,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetNormals(reinterpret_cast<const Vector3f*>(d), n); } },
    { "colors", kShaderChannelColor, 4,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetColors(reinterpret_cast<const ColorRGBA32*>(d), n); } },
    { "uv of 2", kShaderChannelTexCoord0, 8,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetUv(0, reinterpret_cast<const float*>(d), 2, n); } },
    { "uv2 of 1", kShaderChannelTexCoord1, 4,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetUv(1, reinterpret_cast<const float*>(d), 1, n); } },
    { "uv3 of 3", kShaderChannelTexCoord2, 12,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetUv(2, reinterpret_cast<const float*>(d), 3, n); } },
    { "uv4 of 4", kShaderChannelTexCoord3, 16,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetUv(3, reinterpret_cast<const float*>(d), 4, n); } },
    { "tangents", kShaderChannelTangent, 16,
      [](Mesh& m, const uint8_t* d, size_t n) { m.SetTangents(reinterpret_cast<const Vector4f*>(d), n); } },
};

const Setter& SetterOf(int channel)
{
    for (const Setter& s : kSetters)
        if (s.channel == channel)
            return s;
    // A channel without an entry falls back to the position setter. The mask check in the first
    // test then fails, as that channel is never made.
    return kSetters[0];
}

// Vertex layouts by the channels present (bit per shader channel): vertices
// alone (the setters' plain copy), the UI's vertex, odd strides, all eight.
const uint32_t kLayouts[] = {
    1u << kShaderChannelPosition,
    (1u << kShaderChannelPosition) | (1u << kShaderChannelColor),
    (1u << kShaderChannelPosition) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0),
    (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord2),
    (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTexCoord3),
    0xFFu,
};

// Counts around the copies' steps of two and four and their tails.
const size_t kCounts[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 4001 };
} // namespace

TEST(MeshChannelSetters, EachWritesItsChannelAndLeavesEveryOtherByte)
{
    // One setter call on a finished layout: the whole vertices before and after it, and the
    // elements handed in.
    struct Case
    {
        std::string name;
        std::vector<uint8_t> before, after;
        uint32_t stride, offset, elementBytes;
        std::vector<uint8_t> source;
    };
    std::vector<Case> cases;
    // Raised before each use, so each array has noise of its own and data landing in another
    // channel's place shows.
    uint32_t seed = 1;
    for (uint32_t layout : kLayouts)
        for (size_t count : kCounts)
        {
            MeshHolder m;
            for (int c = 0; c < kShaderChannelCount; ++c)
                if ((layout >> c) & 1)
                {
                    // This first pass creates the channels and fills them with noise. The second
                    // pass then overwrites one channel at a time in a layout that no longer
                    // changes.
                    const Setter& s = SetterOf(c);
                    const std::vector<uint8_t> data = Noise(count * s.elementBytes, ++seed);
                    s.call(*m.mesh, data.data(), count);
                }
            const VertexData& vd = m->GetVertexData();
            ASSERT_EQ(layout, vd.GetChannelMask());
            // The snapshots start at the data pointer and use channel offsets from there, which
            // holds only if stream 0 starts at byte 0.
            ASSERT_EQ(0u, vd.GetStream(0).offset);
            const uint32_t stride = vd.GetStream(0).stride;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (((layout >> c) & 1) == 0)
                    continue;
                const Setter& s = SetterOf(c);
                Case k;
                k.name = std::string(s.name) + " of " + std::to_string(count) + " at stride " + std::to_string(stride);
                k.stride = stride;
                k.offset = vd.GetChannel(c).offset;
                k.elementBytes = s.elementBytes;
                // A copy, since the call below overwrites these bytes. Each later channel's
                // snapshot includes what the earlier ones wrote.
                k.before.assign(vd.GetDataPtr(), vd.GetDataPtr() + size_t(stride) * count);
                k.source = Noise(count * s.elementBytes, ++seed);
                s.call(*m.mesh, k.source.data(), count);
                // If the mask or the stride changed, before and after would be laid out
                // differently and could not be compared byte by byte.
                ASSERT_EQ(layout, m->GetVertexData().GetChannelMask()) << k.name;
                ASSERT_EQ(stride, m->GetVertexData().GetStream(0).stride) << k.name;
                // Fetched again after the call, so the test does not depend on the buffer staying
                // where it was.
                const uint8_t* bytes = m->GetVertexData().GetDataPtr();
                k.after.assign(bytes, bytes + size_t(stride) * count);
                cases.push_back(std::move(k));
            }
        }

    // All cases go to Python in one input, so it starts only once. A case is four 32-bit numbers,
    // the old vertices, then the source. Three colours at offset 12 of a 16-byte vertex give the
    // header 3, 16, 12, 4, followed by 48 and 12 bytes.
    std::vector<uint8_t> input;
    for (const Case& k : cases)
    {
        const uint32_t header[4] = { uint32_t(k.before.size() / k.stride), k.stride, k.offset, k.elementBytes };
        input.insert(input.end(), reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header + 4));
        input.insert(input.end(), k.before.begin(), k.before.end());
        input.insert(input.end(), k.source.begin(), k.source.end());
    }
    const std::vector<uint8_t> expected = RunPython(R"(
import sys, numpy as np
data = sys.stdin.buffer.read()
at = 0
out = []
while at < len(data):
    count, stride, offset, size = np.frombuffer(data, dtype=np.uint32, count=4, offset=at)
    at += 16
    vertices = np.frombuffer(data, dtype=np.uint8, count=count * stride, offset=at).reshape(count, stride).copy()
    at += count * stride
    vertices[:, offset:offset + size] = np.frombuffer(data, dtype=np.uint8, count=count * size, offset=at).reshape(count, size)
    at += count * size
    out.append(vertices.tobytes())
sys.stdout.buffer.write(b''.join(out))
)", input);
    // The output has no headers; each result is as long as the vertices sent, so the sizes of the
    // cases alone mark where the next begins.
    size_t at = 0;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Checked first, because the iterators below must not pass the end of the output.
        ASSERT_LE(at + k.after.size(), expected.size());
        EXPECT_EQ(std::vector<uint8_t>(expected.begin() + at, expected.begin() + at + k.after.size()), k.after);
        at += k.after.size();
    }
    EXPECT_EQ(expected.size(), at);
}

// The arrays end where a page the process may not read begins: a setter that
// looks one byte further stops the test.
TEST(MeshChannelSetters, NoneReadsPastTheArrayItIsGiven)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // The largest count times the largest element, rounded up to whole pages. With pages of 4096
    // bytes, 64016 becomes 65536.
    const size_t span = (4001 * 16 + page - 1) / page * page;
    uint8_t* region = static_cast<uint8_t*>(mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, static_cast<void*>(region));
    // Protection works on whole pages, so the readable part has to end exactly on a page boundary.
    ASSERT_EQ(0, mprotect(region + span, page, PROT_NONE));
    const std::vector<uint8_t> noise = Noise(span, 7);
    std::memcpy(region, noise.data(), span);
    const uint8_t* end = region + span;

    for (uint32_t layout : kLayouts)
        for (size_t count : kCounts)
        {
            MeshHolder m;
            for (int c = 0; c < kShaderChannelCount; ++c)
                if ((layout >> c) & 1)
                {
                    const Setter& s = SetterOf(c);
                    // The array is placed by its end: its last byte is the last readable one,
                    // whatever the count.
                    s.call(*m.mesh, end - count * s.elementBytes, count);
                    SCOPED_TRACE(std::string(s.name) + " of " + std::to_string(count));
                    // Comparing the first element shows that the setter began reading at the
                    // pointer it was given.
                    EXPECT_EQ(0, std::memcmp(m->GetVertexData().MakeStrideIterator<uint8_t>(c).pointer,
                                             end - count * s.elementBytes, s.elementBytes));
                }
        }

    // The channels handed over together, the UI's one pass among them.
    for (size_t count : kCounts)
    {
        MeshHolder m;
        MeshVertexArrays arrays;
        // The three arrays overlap, as all of them end at the same address. That does no harm
        // because they are only read.
        arrays.positions = reinterpret_cast<const Vector3f*>(end - count * 12);
        arrays.colors = reinterpret_cast<const ColorRGBA32*>(end - count * 4);
        arrays.uvs[0] = reinterpret_cast<const float*>(end - count * 8);
        m->SetVertexArrays(arrays, count);
        // The first call meets an empty mesh, the second one whose channels already exist.
        m->SetVertexArrays(arrays, count);
        SCOPED_TRACE(count);
        // A vertex here is 12 bytes of position, 4 of colour at 12 and 8 of UV at 16, 24 in all.
        // The last vertex must hold the last element of each array.
        const uint8_t* last = m->GetVertexData().GetDataPtr() + (count - 1) * 24;
        EXPECT_EQ(0, std::memcmp(last, end - 12, 12));
        EXPECT_EQ(0, std::memcmp(last + 12, end - 4, 4));
        EXPECT_EQ(0, std::memcmp(last + 16, end - 8, 8));
    }
    munmap(region, span + page);
}
