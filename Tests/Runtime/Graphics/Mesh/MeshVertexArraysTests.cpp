// The channels handed over together against the setters one by one: the
// mesh each leaves must be the same to the byte, on both sides of the
// one-pass form's conditions.
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace meshtests;

namespace
{
// Owns one mesh for the length of a scope, so an ASSERT that leaves the test early still destroys
// it. The destructor destroys whatever the pointer holds: keep one holder per mesh and never copy
// one.
struct MeshHolder
{
    Mesh* mesh = NewMesh("arrays");
    ~MeshHolder() { DestroyMesh(mesh); }
    Mesh* operator->() { return mesh; }
};

// One set of input arrays for both ways of filling a mesh. An empty vector means the channel is
// not given. The uv vectors are flat: a set of dimension 3 for 1001 vertices holds 3003 floats.
struct Channels
{
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uvs[4];
    std::vector<Vector4f> tangents;
    int uvDimensions[4] = { 2, 2, 2, 2 };
};

// Steps the caller's seed and returns a multiple of 0.01 from -100 to 100, so a run repeats
// exactly. Seed 42 becomes 1083814273; shifted right by 8 that is 4233649, whose remainder by
// 20001 is 13438, giving 34.38.
float Value(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return float(int32_t(seed >> 8) % 20001 - 10000) / 100.0f;
}

// Which channels to fill: bits 0 position, 1 normal, 2 colour, 3-6 uv0-3, 7 tangent.
Channels Make(uint32_t which, size_t count, uint32_t seed, const int (&uvDimensions)[4] = { 2, 2, 2, 2 })
{
    Channels c;
    auto fill3 = [&](std::vector<Vector3f>& v) {
        v.resize(count);
        for (Vector3f& p : v)
            p = Vector3f(Value(seed), Value(seed), Value(seed));
    };
    if (which & 1)
        fill3(c.positions);
    if (which & 2)
        fill3(c.normals);
    if (which & 4)
    {
        c.colors.resize(count);
        for (ColorRGBA32& k : c.colors)
            k = ColorRGBA32(uint8_t(Value(seed)), uint8_t(Value(seed)), uint8_t(Value(seed)), uint8_t(Value(seed)));
    }
    for (int i = 0; i < 4; ++i)
    {
        // Copied even for a set that stays empty, so both ways of filling see the same dimensions.
        c.uvDimensions[i] = uvDimensions[i];
        // uv0 is bit 8 and each further set the next bit up, so uv3 is 0x40 and the tangent's 0x80
        // stays clear of them.
        if (which & (8u << i))
        {
            c.uvs[i].resize(count * size_t(uvDimensions[i]));
            for (float& f : c.uvs[i])
                f = Value(seed);
        }
    }
    if (which & 0x80)
    {
        // The fourth component is a sign, -1 or 1, while the other three are free values.
        c.tangents.resize(count);
        for (Vector4f& t : c.tangents)
            t = Vector4f(Value(seed), Value(seed), Value(seed), Value(seed) < 0 ? -1.0f : 1.0f);
    }
    return c;
}

// Turns an empty channel into the null pointer that marks it as not given. Calling data() alone
// would not do, since an empty vector may return a non-null pointer.
template<class T>
const T* Or(const std::vector<T>& v)
{
    return v.empty() ? nullptr : v.data();
}

// The setters in the order the arrays form follows.
void OneByOne(Mesh& mesh, const Channels& c, size_t count)
{
    // A channel without data skips its setter altogether, which leaves whatever the mesh already
    // had there. The arrays form has to match that for its null pointers.
    if (!c.positions.empty())
        mesh.SetVertices(c.positions.data(), count);
    if (!c.colors.empty())
        mesh.SetColors(c.colors.data(), count);
    for (int i = 0; i < 4; ++i)
        if (!c.uvs[i].empty())
            mesh.SetUv(i, c.uvs[i].data(), c.uvDimensions[i], count);
    if (!c.normals.empty())
        mesh.SetNormals(c.normals.data(), count);
    if (!c.tangents.empty())
        mesh.SetTangents(c.tangents.data(), count);
}

// Hands the same channels over in one call. With boundsFollow set the caller must recalculate the
// bounds before comparing meshes, because the call may then leave its own bounds out.
void Together(Mesh& mesh, const Channels& c, size_t count, bool boundsFollow = false)
{
    MeshVertexArrays arrays;
    arrays.boundsFollow = boundsFollow;
    arrays.positions = Or(c.positions);
    arrays.normals = Or(c.normals);
    arrays.colors = Or(c.colors);
    for (int i = 0; i < 4; ++i)
    {
        arrays.uvs[i] = Or(c.uvs[i]);
        arrays.uvDimensions[i] = c.uvDimensions[i];
    }
    arrays.tangents = Or(c.tangents);
    mesh.SetVertexArrays(arrays, count);
}

// Compares bits, not values: two NaNs with the same bits count as equal, which a float comparison
// would deny, while 0 and -0 count as different. The rebuild test puts a NaN into the bounds and
// relies on this.
void ExpectSameBox(const AABB& a, const AABB& b, const char* what)
{
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(AABB))) << what;
}

// Compares layout, vertex bytes, bounds and state bits. A failed ASSERT leaves this function but
// not the calling test, so a loop over cases goes on to its next case.
void ExpectSameMesh(Mesh& a, Mesh& b)
{
    const VertexData& x = a.GetVertexData();
    const VertexData& y = b.GetVertexData();
    ASSERT_EQ(x.GetVertexCount(), y.GetVertexCount());
    EXPECT_EQ(x.GetChannelMask(), y.GetChannelMask());
    EXPECT_EQ(0, std::memcmp(x.GetChannels(), y.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount));
    EXPECT_EQ(0, std::memcmp(x.GetStreams(), y.GetStreams(), sizeof(StreamInfo) * kMaxVertexStreams));
    // The sizes must agree before the bytes are compared, or memcmp would read past the end of the
    // smaller buffer.
    ASSERT_EQ(x.GetDataSize(), y.GetDataSize());
    // A mesh may have no vertex data at all; then both must have none, and the byte comparison is
    // skipped.
    ASSERT_EQ(x.GetDataPtr() == nullptr, y.GetDataPtr() == nullptr);
    if (x.GetDataPtr() != nullptr)
    {
        EXPECT_EQ(0, std::memcmp(x.GetDataPtr(), y.GetDataPtr(), x.GetDataSize()));
    }
    ExpectSameBox(a.GetLocalAABB(), b.GetLocalAABB(), "mesh bounds");
    ASSERT_EQ(a.GetSubMeshCount(), b.GetSubMeshCount());
    for (uint32_t s = 0; s < a.GetSubMeshCount(); ++s)
        ExpectSameBox(a.GetSubMesh(s).localAABB, b.GetSubMesh(s).localAABB, "sub-mesh bounds");
    EXPECT_EQ(a.GetStateBits(), b.GetStateBits());
}
} // namespace

// Each case brings two meshes to the same state, fills one by the setters and the other in one
// call, and compares them. It then repeats this on two new meshes with boundsFollow set. The
// preparations use other seeds than the 42 of the compared data, so bytes left over from before
// show up as a difference.
TEST(MeshVertexArrays, LeaveWhatTheSettersOneByOneLeave)
{
    // 1001 vertices run over several of the one-pass form's blocks and end in
    // a part one.
    constexpr size_t kCount = 1001;
    constexpr uint32_t kAll = 0xFF;
    constexpr uint32_t kUI = 1 | 4 | 8;   // position, colour, uv0
    // The last index, 1000, is the last of the 1001 vertices, so the sub-mesh reaches to the end
    // of the data.
    const uint32_t indices[6] = { 0, 1, 2, 2, 3, 1000 };
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> before;
        uint32_t which;
        size_t count;
        int uvDimensions[4];
    };
    const Case cases[] = {
        { "a new mesh, the UI's three channels", [](Mesh&) {}, kUI, kCount, { 2, 2, 2, 2 } },
        { "a new mesh, every channel", [](Mesh&) {}, kAll, kCount, { 2, 2, 2, 2 } },
        { "uv sets of one to four components", [](Mesh&) {}, 1 | 0x78, kCount, { 1, 2, 3, 4 } },
        { "a cleared mesh keeping its layout and indices' sub-mesh",
          [&](Mesh& m) {
              const Channels c = Make(kAll, kCount, 7);
              OneByOne(m, c, kCount);
              m.SetIndices(indices, 6, 0, kPrimitiveTriangles, true);
              m.Clear(true);
          },
          kAll, kCount, { 2, 2, 2, 2 } },
        { "the same count: channels not given keep their bytes",
          [&](Mesh& m) {
              OneByOne(m, Make(kAll, kCount, 9), kCount);
              m.SetIndices(indices, 6, 0, kPrimitiveTriangles, true);
          },
          1 | 0x10, kCount, { 2, 3, 2, 2 } },
        { "formats the setters change: half uvs, float colours",
          [&](Mesh& m) {
              // Starts with position and normal, so the half-float uv and the float colours are
              // added to a mesh that already has its vertices.
              OneByOne(m, Make(1 | 2, kCount, 3), kCount);
              m.CreateCustomFormatChannel(kShaderChannelTexCoord0, kVertexFormatFloat16, 2);
              const std::vector<ColorRGBAf> colours(kCount, ColorRGBAf(0.5f, 0.25f, 1, 1));
              m.SetColors(colours.data(), kCount);
          },
          kUI, kCount, { 2, 2, 2, 2 } },
        // The setters one by one, on the far side of the conditions.
        { "a new count over vertices already there",
          [&](Mesh& m) { OneByOne(m, Make(kAll, 4, 5), 4); }, kAll, kCount, { 2, 2, 2, 2 } },
        { "a skinned mesh's two streams",
          [&](Mesh& m) {
              OneByOne(m, Make(kUI, kCount, 11), kCount);
              // Full weight on bone 0 for each vertex; the values matter less than the mesh having
              // skin data when its layout is worked out below.
              const std::vector<BoneWeights4> skin(kCount, BoneWeights4{ { 1, 0, 0, 0 }, { 0, 0, 0, 0 } });
              m.SetSkin(skin.data(), kCount);
              // The count and the channels stay the same; the call is there to apply the stream
              // layout calculated for the mesh now that it has a skin.
              m.ResizeVertices(kCount, m.GetAvailableChannels(), 0, VertexLayouts::kVertexChannelsDefault,
                               m.CalculateStreamsLayout());
          },
          kAll, kCount, { 2, 2, 2, 2 } },
        { "no positions", [](Mesh&) {}, 4 | 8, kCount, { 2, 2, 2, 2 } },
        { "a bad uv dimension", [](Mesh&) {}, kUI, kCount, { 5, 2, 2, 2 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshHolder a, b;
        c.before(*a.mesh);
        c.before(*b.mesh);
        Channels channels = Make(c.which, c.count, 42, c.uvDimensions);
        // The dimension passed on stays 5 while the array shrinks from 5005 floats to 2002. Code
        // that read five floats per vertex in spite of the bad dimension would run past the data.
        if (c.uvDimensions[0] == 5)
            channels.uvs[0].resize(c.count * 2);
        OneByOne(*a.mesh, channels, c.count);
        Together(*b.mesh, channels, c.count);
        ExpectSameMesh(*a.mesh, *b.mesh);

        // A rebuild that recalculates the bounds after its triangles, as the
        // UI's fill does: the one pass may leave its own out.
        MeshHolder d, e;
        c.before(*d.mesh);
        c.before(*e.mesh);
        OneByOne(*d.mesh, channels, c.count);
        Together(*e.mesh, channels, c.count, true);
        for (Mesh* m : { d.mesh, e.mesh })
        {
            // Index 1000 needs at least 1001 vertices, so a mesh that ended up with fewer gets no
            // triangles.
            if (m->GetVertexCount() > 1000)
                m->SetIndices(indices, 6, 0, kPrimitiveTriangles, false);
            // Has to come before the comparison: until then the mesh filled with boundsFollow may
            // hold other bounds than its partner.
            m->RecalculateBounds();
        }
        ExpectSameMesh(*d.mesh, *e.mesh);
    }
}

// A renderer holding the data between rebuilds of a cleared mesh: the held
// bytes stay as they were, the mesh's own equal the setters' whether the
// rebuild takes back the former vertices (every byte written again) or not
// (a channel left out reads as zero), and a NaN stays in its axis of the
// bounds.
TEST(MeshVertexArrays, RebuildsWhileAnotherHoldsTheDataLeaveItWhole)
{
    constexpr size_t kCount = 600;
    struct Round
    {
        uint32_t which;
        size_t count;
    };
    // Every channel twice (the second takes back the first's spare), then
    // one left out, a new count, and every channel again.
    const Round rounds[] = { { 0xFF, kCount }, { 0xFF, kCount }, { 0xFF, kCount }, { 0xFD, kCount },
                             { 0xFF, kCount + 4 }, { 0xFF, kCount + 4 }, { 0xFF, kCount + 4 } };
    MeshHolder a, b;
    // One reference to the second mesh's data, carried from each round into the next. It is null
    // in the first round, which therefore has nothing to check.
    SharedMeshData* held = nullptr;
    uint32_t seed = 1;
    for (const Round& round : rounds)
    {
        SCOPED_TRACE(testing::Message() << "round with channels " << round.which << ", count " << round.count);
        std::vector<uint8_t> before;
        // A copy taken before the clear and the rebuild, to hold the shared bytes against
        // afterwards.
        if (held != nullptr)
            before.assign(held->m_VertexData.GetDataPtr(), held->m_VertexData.GetDataPtr() + held->m_VertexData.GetDataSize());
        a->Clear(true);
        b->Clear(true);
        // A new seed each round, so that data written into the held buffer by mistake would change
        // its bytes.
        Channels channels = Make(round.which, round.count, ++seed);
        // Vertex 300 exists at both counts, 600 and 604, and position is in each round's mask;
        // 0xFD leaves out the normals.
        channels.positions[300].y = std::numeric_limits<float>::quiet_NaN();
        OneByOne(*a.mesh, channels, round.count);
        Together(*b.mesh, channels, round.count);
        ExpectSameMesh(*a.mesh, *b.mesh);
        EXPECT_TRUE(std::isnan(b->GetLocalAABB().m_Center.y));
        EXPECT_FALSE(std::isnan(b->GetLocalAABB().m_Center.x));
        if (held != nullptr)
        {
            // The held data must keep its size as well as its bytes, and the size has to match
            // before memcmp may read that far.
            ASSERT_EQ(before.size(), held->m_VertexData.GetDataSize());
            EXPECT_EQ(0, std::memcmp(before.data(), held->m_VertexData.GetDataPtr(), before.size()));
            // Released only after the check, since the reference is what keeps the old data
            // readable. Each acquire is paired with one release, here or after the loop.
            held->Release();
        }
        held = b->AcquireSharedMeshData();
    }
    held->Release();
}

// Position, colour and first uv alone make the UI's 24-byte vertex, written
// whole; a layout one step from it goes channel by channel. Both must leave
// what the setters one by one leave, for any count.
TEST(MeshVertexArrays, TheUIsVertexWrittenWholeAndItsNeighboursLeaveTheSettersBytes)
{
    constexpr uint32_t kUI = 1 | 4 | 8;
    struct Case
    {
        const char* name;
        // Takes the count too, so a prepared mesh already has as many vertices as the channels
        // that follow.
        std::function<void(Mesh&, size_t)> before;
        uint32_t which;
        int uvDimensions[4];
    };
    const Case cases[] = {
        { "the UI's three channels", [](Mesh&, size_t) {}, kUI, { 2, 2, 2, 2 } },
        { "rebuilt after a clear", [](Mesh& m, size_t n) { OneByOne(m, Make(kUI, n, 5), n); m.Clear(true); }, kUI,
          { 2, 2, 2, 2 } },
        { "the same count again", [](Mesh& m, size_t n) { OneByOne(m, Make(kUI, n, 6), n); }, kUI, { 2, 2, 2, 2 } },
        { "a first uv of three", [](Mesh&, size_t) {}, kUI, { 3, 2, 2, 2 } },
        { "a second uv too", [](Mesh&, size_t) {}, kUI | 0x10, { 2, 2, 2, 2 } },
        { "normals kept from before", [](Mesh& m, size_t n) { OneByOne(m, Make(1 | 2, n, 8), n); }, kUI,
          { 2, 2, 2, 2 } },
        { "no colours", [](Mesh&, size_t) {}, 1 | 8, { 2, 2, 2, 2 } },
        { "float colours kept from before",
          [](Mesh& m, size_t n) {
              OneByOne(m, Make(1, n, 9), n);
              const std::vector<ColorRGBAf> colours(n, ColorRGBAf(0.5f, 0.25f, 1, 1));
              m.SetColors(colours.data(), n);
          },
          kUI, { 2, 2, 2, 2 } },
    };
    // Eight cases at four counts make 32 comparisons, from a single vertex up to 4000.
    for (const Case& c : cases)
        for (size_t count : { size_t(1), size_t(2), size_t(5), size_t(4000) })
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << count << " vertices");
            MeshHolder a, b;
            c.before(*a.mesh, count);
            c.before(*b.mesh, count);
            // Seed 77 differs from the seeds used in the preparations, so a vertex that was not
            // rewritten would be noticed.
            const Channels channels = Make(c.which, count, 77, c.uvDimensions);
            OneByOne(*a.mesh, channels, count);
            Together(*b.mesh, channels, count);
            ExpectSameMesh(*a.mesh, *b.mesh);
        }
}
