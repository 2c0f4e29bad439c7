// A copy made while another holds the data, for a caller that rewrites some
// channels whole, against the setters' copy of everything: every vertex byte
// (padding included), layout, index, sub-mesh, bound and state bit must be
// the same, and the holder's data must stay as it was.
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace meshtests;

namespace
{
// Owns its mesh for the scope, so a failed ASSERT that returns from the test body still destroys
// it through the destructor.
struct MeshHolder
{
    Mesh* mesh = NewMesh("replacing");
    ~MeshHolder() { DestroyMesh(mesh); }
    Mesh* operator->() { return mesh; }
};

// One bit per channel, at the position of the channel's enum value, so masks combine with | and
// are tested with &.
constexpr ShaderChannelMask kPosition = 1u << kShaderChannelPosition;
constexpr ShaderChannelMask kNormal = 1u << kShaderChannelNormal;
constexpr ShaderChannelMask kColor = 1u << kShaderChannelColor;
constexpr ShaderChannelMask kUv0 = 1u << kShaderChannelTexCoord0;
constexpr ShaderChannelMask kUv1 = 1u << kShaderChannelTexCoord1;
constexpr ShaderChannelMask kTangent = 1u << kShaderChannelTangent;
// Covers every channel Write knows how to fill; a bit outside this mask would be passed over there
// without effect.
constexpr ShaderChannelMask kText = kPosition | kNormal | kColor | kUv0 | kUv1 | kTangent;

// Advances the caller's seed and derives the value from the new state, so a run is repeatable from
// its starting seed. Unsigned overflow wraps, which the sequence relies on.
float Value(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, so the cast can't go negative and the remainder is 0 to 20000,
    // giving -100 to 100 in steps of 0.01. From seed 7 the state becomes 1025555898, shifted
    // 4006077, remainder 5877, result -41.23.
    return float(int32_t(seed >> 8) % 20001 - 10000) / 100.0f;
}

// Writes the channels of the mask with values from the seed, through the
// setters, in the text upload's order.
void Write(Mesh& mesh, ShaderChannelMask channels, size_t count, uint32_t seed)
{
    std::vector<Vector3f> positions(count), normals(count);
    std::vector<Vector4f> tangents(count);
    std::vector<float> uv0(count * 2), uv1(count * 2);
    std::vector<ColorRGBA32> colors(count);
    // Values for all channels are drawn whatever the mask says, so what a channel receives depends
    // on the seed and the vertex index alone. Skipping the draws for absent channels would shift
    // the values of the others. The seed is a by-value copy, so two calls with the same arguments
    // write the same data to both meshes.
    for (size_t i = 0; i < count; ++i)
    {
        positions[i] = Vector3f(Value(seed), Value(seed), Value(seed));
        normals[i] = Vector3f(Value(seed), Value(seed), Value(seed));
        tangents[i] = Vector4f(Value(seed), Value(seed), Value(seed), 1.0f);
        uv0[2 * i] = Value(seed);
        uv0[2 * i + 1] = Value(seed);
        uv1[2 * i] = Value(seed);
        uv1[2 * i + 1] = Value(seed);
        // Colours take bytes of the current state without advancing it; the alpha is the vertex
        // index, which tells neighbouring vertices apart and would wrap at 256.
        colors[i] = ColorRGBA32(uint8_t(seed), uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t(i));
    }
    if (channels & kPosition)
        mesh.SetVertices(positions.data(), count);
    if (channels & kNormal)
        mesh.SetNormals(normals.data(), count);
    if (channels & kTangent)
        mesh.SetTangents(tangents.data(), count);
    if (channels & kUv0)
        mesh.SetUv(0, uv0.data(), 2, count);
    if (channels & kUv1)
        mesh.SetUv(1, uv1.data(), 2, count);
    if (channels & kColor)
        mesh.SetColors(colors.data(), count);
}

// Treats each run of four vertices as a quad of two triangles and deals the quads out to the
// sub-meshes in turn. With 64 vertices and two sub-meshes there are 16 quads; sub-mesh 0 takes 0,
// 2, 4 and so on, sub-mesh 1 the odd ones, 48 indices each.
void Indices(Mesh& mesh, uint32_t subMeshes, size_t count)
{
    mesh.SetSubMeshCount(subMeshes, false);
    const uint32_t quads = uint32_t(count / 4);
    for (uint32_t s = 0; s < subMeshes; ++s)
    {
        std::vector<uint32_t> indices;
        // Quad 1 gives 4, 5, 6, 6, 7, 4. The division rounds down, so the highest index is always
        // below count, and vertices left over from a count not divisible by four are unreferenced.
        for (uint32_t q = s; q < quads; q += subMeshes)
            for (uint32_t k : { 0u, 1u, 2u, 2u, 3u, 0u })
                indices.push_back(q * 4 + k);
        mesh.SetIndices(indices.data(), uint32_t(indices.size()), s, kPrimitiveTriangles, true);
    }
}

// Returns a separate copy of the whole buffer, so it can serve as a snapshot that later writes to
// the data don't reach. Data without a buffer gives an empty vector.
std::vector<uint8_t> VertexBytes(const SharedMeshData& data)
{
    const VertexData& v = data.m_VertexData;
    if (v.GetDataPtr() == nullptr)
        return {};
    return std::vector<uint8_t>(v.GetDataPtr(), v.GetDataPtr() + v.GetDataSize());
}

// Compares memory, not values, so floats must agree bit for bit. A failed ASSERT leaves just this
// function; the calling test carries on with its next step.
void ExpectSameMesh(Mesh& a, Mesh& b)
{
    const SharedMeshData& x = a.GetSharedMeshData();
    const SharedMeshData& y = b.GetSharedMeshData();
    ASSERT_EQ(x.m_VertexData.GetVertexCount(), y.m_VertexData.GetVertexCount());
    EXPECT_TRUE(x.m_VertexData.HasLayoutOf(y.m_VertexData));
    EXPECT_EQ(VertexBytes(x), VertexBytes(y));
    EXPECT_EQ(std::vector<uint8_t>(x.m_IndexBuffer.begin(), x.m_IndexBuffer.end()),
              std::vector<uint8_t>(y.m_IndexBuffer.begin(), y.m_IndexBuffer.end()));
    EXPECT_EQ(x.m_IndexFormat, y.m_IndexFormat);
    EXPECT_EQ(0, std::memcmp(&a.GetLocalAABB(), &b.GetLocalAABB(), sizeof(AABB)));
    // The loop below indexes both arrays by the first one's size, so unequal sizes have to stop
    // here.
    ASSERT_EQ(x.m_SubMeshes.size(), y.m_SubMeshes.size());
    for (size_t s = 0; s < x.m_SubMeshes.size(); ++s)
        EXPECT_EQ(0, std::memcmp(&x.m_SubMeshes[s], &y.m_SubMeshes[s], sizeof(SubMesh))) << "sub-mesh " << s;
    EXPECT_EQ(x.m_Skin.size(), y.m_Skin.size());
    EXPECT_EQ(a.GetStateBits(), b.GetStateBits());
}

struct Round
{
    // Compared with the mesh's current vertex count: an equal count takes the replacing path, a
    // different one resizes through the setters and doesn't read the replaced mask.
    size_t count;
    // Rewritten whole after the entry point (on the other mesh, by the
    // setters alone).
    ShaderChannelMask replaced;
    // Written by the setters on both meshes after that.
    ShaderChannelMask others;
    // Rebuilds the indices after the round's vertex writes, for both meshes.
    bool newIndices;
};

// One scenario: a starting mesh built from channels, subMeshes and skinned, then rounds applied in
// order to the same pair of meshes.
struct Case
{
    const char* name;
    // When set, both meshes' data is acquired at the end of each round, so every round but the
    // first starts with shared data.
    bool held;
    bool skinned;
    uint32_t subMeshes;
    ShaderChannelMask channels;
    std::vector<Round> rounds;
};
} // namespace

// Runs each scenario on two meshes: a goes through UnshareMeshDataReplacing, b through the setters
// alone, and after every round the two must match.
TEST(MeshUnshareReplacing, LeavesWhatTheFullCopyLeavesAndTheHoldersDataWhole)
{
    // Identical rounds are repeated on purpose: the first runs with nothing held, so the first
    // copy away from held data comes in the second round, and later rounds copy again from data
    // that was itself a copy. Changing the mask between rounds makes a channel that was just
    // replaced one that must now be carried over.
    const std::vector<Case> cases = {
        { "text, held, as each frame", true, false, 1, kText,
          { { 64, kPosition | kUv0 | kUv1 | kColor, 0, false },
            { 64, kPosition | kUv0 | kUv1 | kColor, 0, false },
            { 64, kPosition | kUv0 | kUv1 | kColor, 0, false },
            { 64, kPosition | kUv0 | kUv1 | kColor, 0, false } } },
        { "text, not held", false, false, 1, kText,
          { { 64, kPosition | kUv0 | kUv1 | kColor, 0, false }, { 64, kPosition | kUv0 | kUv1 | kColor, 0, false } } },
        // A channel the caller keeps is written by a setter in between:
        // the next copy must carry the new bytes.
        { "kept channel edited between copies", true, false, 1, kText,
          { { 64, kPosition | kColor, 0, false },
            { 64, kPosition | kColor, kNormal, false },
            { 64, kPosition | kColor, 0, false },
            { 64, kPosition | kColor, kTangent | kUv1, false },
            { 64, kPosition | kColor, 0, false },
            { 64, kPosition | kColor, 0, false } } },
        { "every channel replaced", true, false, 1, kText,
          { { 64, kText, 0, false }, { 64, kText, 0, false }, { 64, kPosition, 0, false }, { 64, kPosition, 0, false } } },
        { "nothing replaced", true, false, 1, kText,
          { { 64, 0, kPosition, false }, { 64, 0, 0, false }, { 64, 0, kColor, false }, { 64, 0, 0, false } } },
        { "growing, shrinking and equal counts", true, false, 1, kText,
          { { 64, kPosition | kUv0 | kUv1 | kColor, 0, false },
            { 96, 0, kPosition | kUv0 | kUv1 | kColor, true },
            { 96, kPosition | kUv0 | kUv1 | kColor, 0, false },
            { 96, kPosition | kUv0 | kUv1 | kColor, 0, false },
            { 32, 0, kPosition | kUv0 | kUv1 | kColor, true },
            { 32, kPosition | kUv0 | kUv1 | kColor, 0, false },
            { 32, kPosition | kUv0 | kUv1 | kColor, 0, false } } },
        { "two sub-meshes, indices changed while held", true, false, 2, kText,
          { { 64, kPosition | kColor, 0, false },
            { 64, kPosition | kColor, 0, true },
            { 64, kPosition | kColor, 0, false },
            { 64, kPosition | kColor, 0, false } } },
        { "two streams with padding between them", true, true, 1, kText,
          { { 36, kPosition | kUv0 | kColor, 0, false },
            { 36, kPosition | kUv0 | kColor, 0, false },
            { 36, kPosition | kNormal | kTangent, 0, false },
            { 36, kPosition | kNormal | kTangent, 0, false },
            { 36, kUv0 | kUv1 | kColor, 0, false } } },
        { "position and one uv", true, false, 1, kPosition | kUv0,
          { { 40, kPosition, 0, false }, { 40, kPosition, 0, false }, { 40, kUv0, 0, false }, { 40, kPosition | kUv0, 0, false } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshHolder a, b;
        uint32_t seed = 7;
        const size_t first = c.rounds.front().count;
        for (Mesh* m : { a.mesh, b.mesh })
        {
            if (c.skinned)
            {
                const std::vector<BoneWeights4> weights(first, BoneWeights4{ { 1, 0, 0, 0 }, { 0, 0, 0, 0 } });
                m->SetSkin(weights.data(), weights.size());
            }
            Write(*m, c.channels, first, seed);
            Indices(*m, c.subMeshes, first);
        }
        // The pair must match before any round, so that a later difference can be put down to the
        // rounds.
        ExpectSameMesh(*a.mesh, *b.mesh);
        if (c.skinned)
        {
            // Guards the scenario itself: without a second stream it would pass while testing a
            // single-stream layout.
            ASSERT_NE(0u, a->GetVertexData().GetStream(1).stride);
        }
        // References this loop owns between rounds; null means nothing is held, and the holder
        // checks are then skipped.
        SharedMeshData* heldA = nullptr;
        SharedMeshData* heldB = nullptr;
        for (size_t r = 0; r < c.rounds.size(); ++r)
        {
            const Round& round = c.rounds[r];
            SCOPED_TRACE(testing::Message() << "round " << r);
            // Taken before this round writes anything, to be compared with the held data
            // afterwards.
            std::vector<uint8_t> heldBytes;
            if (heldA != nullptr)
                heldBytes = VertexBytes(*heldA);
            // Each round gets fresh values, 108 in the first and 209 in the second, so a channel
            // left over from an earlier round shows up as a mismatch.
            seed += 101;
            // The reference forgets what its spare shares with its data, so
            // every copy it makes is the whole one.
            (void)b->GetWritableSharedMeshData();
            if (round.count != a->GetVertexCount())
            {
                // Indices first on a shrink, so none refers past the vertices.
                if (round.count < a->GetVertexCount())
                {
                    // Going from 96 to 32 vertices, the old indices reach 95; the new ones stop at
                    // 31.
                    for (Mesh* m : { a.mesh, b.mesh })
                        Indices(*m, c.subMeshes, round.count);
                }
                for (Mesh* m : { a.mesh, b.mesh })
                    Write(*m, round.others, round.count, seed);
            }
            else
            {
                // Has to come before the writes, and every channel named in the mask has to be
                // written whole after it, because the call is told their old contents aren't
                // needed.
                a->UnshareMeshDataReplacing(round.replaced);
                Write(*a.mesh, round.replaced, round.count, seed);
                Write(*b.mesh, round.replaced, round.count, seed);
                // The seed differs by one from the replaced channels' write, so a channel in both
                // masks would end up with the second set of values.
                for (Mesh* m : { a.mesh, b.mesh })
                    Write(*m, round.others, round.count, seed + 1);
            }
            // After growth the vertices have to be there first: at 96 vertices the indices reach
            // 95.
            if (round.newIndices)
                for (Mesh* m : { a.mesh, b.mesh })
                    Indices(*m, c.subMeshes, round.count);
            // Positions may have changed, and the comparison below includes the bounds.
            for (Mesh* m : { a.mesh, b.mesh })
                m->RecalculateBounds();
            ExpectSameMesh(*a.mesh, *b.mesh);
            if (heldA != nullptr)
            {
                // The mesh must have moved to other data even in a round where both masks are
                // empty and no vertex setter runs.
                EXPECT_NE(heldA, &a->GetSharedMeshData());
                EXPECT_EQ(heldBytes, VertexBytes(*heldA));
                EXPECT_EQ(VertexBytes(*heldB), VertexBytes(*heldA));
                // Released only after the checks above have read the held data. Clearing the
                // pointers keeps the release after the loop from giving the same reference back
                // twice.
                heldA->Release();
                heldB->Release();
                heldA = heldB = nullptr;
            }
            if (c.held)
            {
                heldA = a->AcquireSharedMeshData();
                heldB = b->AcquireSharedMeshData();
            }
        }
        // Gives back the references taken at the end of the last round, while both meshes still
        // exist.
        if (heldA != nullptr)
        {
            heldA->Release();
            heldB->Release();
        }
    }
}

// A mesh edited through its writable data between copies: nothing it held
// before may be taken as still the same.
TEST(MeshUnshareReplacing, AWriteThroughTheWritableDataIsCopied)
{
    MeshHolder m;
    Write(*m.mesh, kText, 16, 3);
    SharedMeshData* held = m->AcquireSharedMeshData();
    // Only positions are declared as replaced, so normals have to be carried over by this and each
    // later copy.
    m->UnshareMeshDataReplacing(kPosition);
    Write(*m.mesh, kPosition, 16, 4);
    // Moves the hold from the old data to what the mesh uses now, so the next change again starts
    // from shared data.
    held->Release();
    held = m->AcquireSharedMeshData();
    StrideIterator<Vector3f> normals =
        m->GetWritableSharedMeshData().m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
    // Writable only while not shared: let go, write, hold again.
    held->Release();
    // This write bypasses the setters, so no setter call tells the mesh that its normals changed.
    normals[5] = Vector3f(1.5f, 2.5f, 3.5f);
    held = m->AcquireSharedMeshData();
    m->UnshareMeshDataReplacing(kPosition);
    Write(*m.mesh, kPosition, 16, 5);
    held->Release();
    held = m->AcquireSharedMeshData();
    // A second copy, from data that was itself just copied: the edited normal has to survive both
    // steps, not just the first.
    m->UnshareMeshDataReplacing(kPosition);
    Write(*m.mesh, kPosition, 16, 6);
    // Reads the mesh's current data, not the held one; vertex 5 would show its generated normal if
    // a copy had reused older bytes.
    const Vector3f normal = m->GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelNormal)[5];
    EXPECT_EQ(1.5f, normal.x);
    EXPECT_EQ(3.5f, normal.z);
    held->Release();
}
