/*
 * Checks the routines that transform and skin vertices on the CPU, by small vertices worked out by
 * hand and by random ones recalculated in numpy. Each transform test writes into a buffer with
 * guard bytes behind it, so both the values and the exact output size are checked. An output
 * vertex is packed in a fixed order: position, normal, colour, copied words, tangent, with absent
 * parts taking no room. The choice of path depends on the offsets, the copy size and the flags,
 * and the tests vary these. The last test enters through the device's batching call and needs the
 * hooks installed first.
 */
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace meshtests;

void InstallMeshLayerHooks(void*);

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Repeatable values from -10 to 9.999 in steps of 0.001; the same seed gives the same list.
std::vector<float> RandomFloats(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    for (float& f : v)
    {
        seed = seed * 1664525u + 1013904223u;
        f = float(int32_t(seed >> 8) % 20000) / 1000.0f - 10.0f;
    }
    return v;
}

// An output buffer of n bytes followed by 64 guard bytes, all set to 0xEE beforehand. A byte still
// at 0xEE counts as not written.
struct Output
{
    std::vector<uint8_t> bytes;
    explicit Output(size_t n) : bytes(n + 64, 0xEE) {}
    uint8_t* data() { return bytes.data(); }
    // Bytes written: everything before the first run of the 64 guard bytes.
    bool GuardIntactFrom(size_t at) const
    {
        for (size_t i = at; i < bytes.size(); ++i)
            if (bytes[i] != 0xEE)
                return false;
        return true;
    }
    float F(size_t floatIndex) const
    {
        // Copied out because the buffer is made of bytes; reading it through a float pointer would
        // break the aliasing rules.
        float f;
        memcpy(&f, bytes.data() + floatIndex * 4, 4);
        return f;
    }
};
} // namespace

TEST(TransformVertices, IdentityWithFlagsZeroReproducesTheSource)
{
    // Two vertices of eight floats, and three floats more, so that a load of four floats starting
    // at the last one stays inside the array.
    const std::vector<float> source = RandomFloats(16 + 3, 7);
    Output out(64);
    // Normal at byte 12, no tangent (-1), a stride of 32, and 8 bytes copied from byte 24 of each
    // vertex. The output is then packed just like the source, and the identity must return all 64
    // bytes unchanged.
    TransformVerticesStridedARM(out.data(), Identity(), 2, reinterpret_cast<const uint8_t*>(source.data()), 12, -1, 32,
                                reinterpret_cast<const uint8_t*>(source.data()) + 24, 32, 8, 0, 0);
    EXPECT_EQ(0, memcmp(source.data(), out.data(), 64));
    EXPECT_TRUE(out.GuardIntactFrom(64));
}

TEST(TransformVertices, InverseTransposeScalesNormalsAgainstTheAxis)
{
    const float vertex[8] = { 1, 1, 1, 1, 1, 0, 0.25f, 0.75f };
    Matrix4x4f m = Identity();
    // Doubles x. The plain 3x3 turns the normal (1, 1, 0) into (2, 1, 0), its inverse transpose
    // into (0.5, 1, 0); the position's x becomes 2 either way.
    m.Get(0, 0) = 2.0f;
    const uint32_t flagsCases[2] = { 0, kTransformNormalsInverseTranspose };
    const float expectedX[2] = { 2.0f, 0.5f };
    for (int i = 0; i < 2; ++i)
    {
        Output out(32);
        TransformVerticesStridedARM(out.data(), m, 1, reinterpret_cast<const uint8_t*>(vertex), 12, -1, 32,
                                    reinterpret_cast<const uint8_t*>(vertex) + 24, 32, 8, flagsCases[i], 0);
        EXPECT_EQ(2.0f, out.F(0));
        EXPECT_EQ(expectedX[i], out.F(3));
        // Stays exactly 1 because the result is not normalised on either path.
        EXPECT_EQ(1.0f, out.F(4));
        EXPECT_EQ(0.25f, out.F(6));
    }
}

TEST(TransformVertices, SpriteVerticesGetFacingNormalColourAndFlippedTangent)
{
    // Position (1, 2, 0), UV (0.5, 0.25).
    const float sprite[5 + 3] = { 1, 2, 0, 0.5f, 0.25f };
    const uint8_t* src = reinterpret_cast<const uint8_t*>(sprite);
    const uint32_t colour = 0x11223344;
    // The sprite source is position and UV only, 20 bytes apart; normal, colour and tangent are
    // produced by the flags.
    const uint32_t base = kTransformSpriteVertices | kTransformVertexColor;

    // 36 bytes: position 12, normal 12, colour 4, UV 8.
    Output n(36);
    // No copy source is given, yet the UV is expected in the output, so on this path it comes from
    // the vertex itself, right behind the position.
    TransformVerticesStridedARM(n.data(), Identity(), 1, src, -1, -1, 20, nullptr, 0, 8, base | kTransformDefaultNormal,
                                colour);
    EXPECT_TRUE(n.GuardIntactFrom(36));
    EXPECT_EQ(1.0f, n.F(0));
    EXPECT_EQ(0.0f, n.F(3));
    EXPECT_EQ(0.0f, n.F(4));
    // The default normal is (0, 0, -1).
    EXPECT_EQ(-1.0f, n.F(5));
    uint32_t c;
    memcpy(&c, n.data() + 24, 4);
    EXPECT_EQ(colour, c);
    EXPECT_EQ(0.5f, n.F(7));
    EXPECT_EQ(0.25f, n.F(8));

    // The tangent adds 16 bytes to the 36 and starts at float 9, after the UV.
    Output t(52);
    TransformVerticesStridedARM(t.data(), Identity(), 1, src, -1, -1, 20, src + 12, 20, 8,
                                base | kTransformDefaultNormal | kTransformDefaultTangent | kTransformFlipX, colour);
    EXPECT_TRUE(t.GuardIntactFrom(52));
    // The flip negates the position's x, 1 to -1, and leaves y alone. The first component of the
    // tangent is -1 here as well.
    EXPECT_EQ(-1.0f, t.F(0));
    EXPECT_EQ(2.0f, t.F(1));
    const float tangent[4] = { -1, 0, 0, -1 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tangent[i], t.F(9 + i)) << i;

    // Without the default normal the vertex shrinks to 24 bytes; the normal leaves no gap.
    Output plain(24);
    TransformVerticesStridedARM(plain.data(), Identity(), 1, src, -1, -1, 20, nullptr, 0, 8, base, colour);
    EXPECT_TRUE(plain.GuardIntactFrom(24));
}

TEST(TransformVertices, CopySizesAboveFiveWordsGoToTheReference)
{
    const std::vector<float> source = RandomFloats(9 * 2 + 3, 3);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data());
    Output reference(2 * 36);
    // 24 bytes are six words, one more than the five of the faster path. With the 12 of the
    // position they make up the whole 36-byte vertex, so the output equals the source.
    TransformVerticesStridedARM(reference.data(), Identity(), 2, src, -1, -1, 36, src + 12, 36, 24, 0, 0);
    EXPECT_TRUE(reference.GuardIntactFrom(72));
    EXPECT_EQ(0, memcmp(src, reference.data(), 72));

    // 22 bytes: five whole words per vertex.
    Output five(2 * 32);
    TransformVerticesStridedARM(five.data(), Identity(), 2, src, -1, -1, 36, src + 12, 36, 22, 0, 0);
    EXPECT_TRUE(five.GuardIntactFrom(64));
    // Looks at the second vertex, which starts at byte 36 in the source but at byte 32 in the
    // output; a wrong output stride would show here.
    EXPECT_EQ(0, memcmp(src + 36, five.data() + 32, 32));
}

TEST(TransformVertices, ATangentWithoutNormalUsesTheReference)
{
    const float vertex[7 + 3] = { 1, 2, 3, 0, 1, 0, -1 };
    Output out(28);
    // The tangent sits at byte 12, directly behind the position, and no words are copied: 12 and
    // 16 bytes make the 28.
    TransformVerticesStridedARM(out.data(), Identity(), 1, reinterpret_cast<const uint8_t*>(vertex), -1, 12, 28,
                                nullptr, 0, 0, 0, 0);
    EXPECT_TRUE(out.GuardIntactFrom(28));
    EXPECT_EQ(0, memcmp(vertex, out.data(), 28));
}

TEST(TransformVertices, CountZeroWritesNothingOnEveryPath)
{
    const float vertex[16] = {};
    const uint8_t* src = reinterpret_cast<const uint8_t*>(vertex);
    const uint32_t flags[] = { 0, kTransformNormalsInverseTranspose,
                               kTransformSpriteVertices | kTransformVertexColor | kTransformDefaultNormal };
    for (uint32_t f : flags)
    {
        // No room but the guard, so a single written byte is caught unless it happens to be 0xEE.
        Output out(0);
        TransformVerticesStridedARM(out.data(), Identity(), 0, src, -1, -1, 20, nullptr, 0, 8, f, 0);
        TransformVerticesStridedREF(out.data(), Identity(), 0, src, 12, 24, 40, nullptr, 0, 0, f, 0);
        EXPECT_TRUE(out.GuardIntactFrom(0));
    }
}

// Every path against numpy on random matrices and vertices: position, normal
// through the 3x3 (or its inverse transpose), copied words, tangent.
TEST(TransformVertices, PathsMatchNumpy)
{
    const uint32_t count = 500;
    const int stride = 48; // position, normal, two words, tangent at 32
    const std::vector<float> source = RandomFloats(size_t(count) * 12 + 3, 11);
    const std::vector<float> matrix = RandomFloats(16, 99);
    Matrix4x4f m;
    memcpy(m.m_Data, matrix.data(), 64);
    // Makes the last row 0, 0, 0, 1. The script uses just the 3x3 part and the translation, so a
    // random last row would be outside what it models.
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data());
    struct Case
    {
        int normal, tangent, copy;
        uint32_t flags;
        int outFloats;
    };
    // The last number is the output size in floats: 3 for the position, 8 with normal and two
    // words, 12 with the tangent.
    const Case cases[] = {
        { -1, -1, 0, 0, 3 }, { 12, -1, 8, 0, 8 }, { 12, 32, 8, 0, 12 }, { 12, 32, 8, kTransformNormalsInverseTranspose, 12 },
    };
    // The script reads the 16 matrix floats first and then the vertices. The matrix is stored by
    // columns, which is why the script transposes it after reshaping.
    std::vector<uint8_t> input = Bytes(m.m_Data, 16);
    const std::vector<uint8_t> vertices = Bytes(source.data(), size_t(count) * 12);
    input.insert(input.end(), vertices.begin(), vertices.end());
    const std::vector<float> expected = As<float>(RunPython(R"(
import sys, numpy as np
d = np.frombuffer(sys.stdin.buffer.read(), dtype=np.float32)
m = d[:16].reshape(4, 4).T.astype(np.float64)
v = d[16:].reshape(-1, 12).astype(np.float64)
p = v[:, 0:3] @ m[:3, :3].T + m[:3, 3]
n = v[:, 3:6] @ m[:3, :3].T
ni = v[:, 3:6] @ np.linalg.inv(m[:3, :3])
t = v[:, 8:11] @ m[:3, :3].T
out = np.concatenate([p, n, ni, t], axis=1).astype(np.float32)
sys.stdout.buffer.write(out.tobytes())
)", input));
    // Must hold before the loop indexes the result; a script that failed or printed too little
    // stops the test here.
    ASSERT_EQ(size_t(count) * 12, expected.size());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.normal << " " << c.tangent << " " << c.flags);
        Output out(size_t(count) * c.outFloats * 4);
        TransformVerticesStridedARM(out.data(), m, count, src, c.normal, c.tangent, stride, src + 24, stride, c.copy,
                                    c.flags, 0);
        EXPECT_TRUE(out.GuardIntactFrom(size_t(count) * c.outFloats * 4));
        for (uint32_t v = 0; v < count; ++v)
        {
            // Twelve expected floats per vertex: position at 0, plain normal at 3,
            // inverse-transpose normal at 6, tangent at 9. The output is packed differently and
            // has its own start, o.
            const float* e = &expected[v * 12];
            const size_t o = size_t(v) * c.outFloats;
            // The tolerance grows with the value: an expected 99 allows a difference of 0.01, an
            // expected 0 only 0.0001.
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(e[k], out.F(o + k), 1e-4f * (1 + std::fabs(e[k])));
            // The one case without a normal copies no words and has no tangent either, so the
            // position is all there is to check.
            if (c.normal < 0)
                continue;
            const float* normal = (c.flags & kTransformNormalsInverseTranspose) != 0 ? e + 6 : e + 3;
            // Ten times looser than for the position, since the inverse of a random matrix
            // enlarges rounding errors.
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(normal[k], out.F(o + 3 + k), 1e-3f * (1 + std::fabs(normal[k])));
            // Copied words are not calculated with, so they must match to the bit.
            ASSERT_EQ(0, memcmp(src + v * stride + 24, out.data() + (o + 6) * 4, 8));
            if (c.tangent < 0)
                continue;
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(e[9 + k], out.F(o + 8 + k), 1e-4f * (1 + std::fabs(e[9 + k])));
            // The tangent's fourth component is passed through untouched, not transformed.
            ASSERT_EQ(source[v * 12 + 11], out.F(o + 11));
        }
    }
}

TEST(SkinVertices, TwoBonesHalfAndHalfMoveHalfTheTranslation)
{
    Matrix4x4f bones[2] = { Identity(), Identity() };
    // Moves the second bone by 2 along x. Half the weight on it shifts the vertex by 1, so x goes
    // from 1 to 2, while the normal (0, 1, 0) ignores the translation.
    bones[1].Get(0, 3) = 2.0f;
    const float src[6] = { 1, 1, 1, 0, 1, 0 };
    struct Influence
    {
        float w[2];
        int32_t i[2];
    } influence = { { 0.5f, 0.5f }, { 0, 1 } };
    float dst[6];
    SkinVertices2Bones(bones, src, src + 6, &influence, dst);
    EXPECT_EQ(2.0f, dst[0]);
    EXPECT_EQ(1.0f, dst[1]);
    EXPECT_EQ(0.0f, dst[3]);
    EXPECT_EQ(1.0f, dst[4]);
    float none[6] = { 7, 7, 7, 7, 7, 7 };
    // The source end equals its start, so there are no vertices and the sevens must survive.
    SkinVertices2Bones(bones, src, src, &influence, none);
    EXPECT_EQ(7.0f, none[0]);
}

TEST(SkinVertices, FourBonesWithTangentsMatchNumpy)
{
    const int count = 64;
    const std::vector<float> boneFloats = RandomFloats(4 * 16, 5);
    Matrix4x4f bones[4];
    // The matrices are taken as random floats, last row included; the script likewise uses just
    // the upper three rows.
    memcpy(bones, boneFloats.data(), sizeof(bones));
    // Ten floats a vertex: position, normal, and a tangent of four.
    const std::vector<float> src = RandomFloats(size_t(count) * 10, 6);
    struct Influence
    {
        float w[4];
        int32_t i[4];
    };
    std::vector<Influence> influences(count);
    // The weights add up to 1 and the bones rotate with the vertex: vertex 5 uses bones 1, 2, 3
    // and 0. The script repeats this rule by itself, so change both together.
    for (int v = 0; v < count; ++v)
        influences[v] = { { 0.1f, 0.2f, 0.3f, 0.4f }, { v % 4, (v + 1) % 4, (v + 2) % 4, (v + 3) % 4 } };
    std::vector<float> dst(size_t(count) * 10);
    SkinVertices4Bones_Tangents(bones, src.data(), src.data() + src.size(), influences.data(), dst.data());

    std::vector<uint8_t> input = Bytes(boneFloats.data(), boneFloats.size());
    const std::vector<uint8_t> v = Bytes(src.data(), src.size());
    input.insert(input.end(), v.begin(), v.end());
    const std::vector<float> expected = As<float>(RunPython(R"(
import sys, numpy as np
d = np.frombuffer(sys.stdin.buffer.read(), dtype=np.float32).astype(np.float64)
bones = d[:64].reshape(4, 4, 4).transpose(0, 2, 1)
v = d[64:].reshape(-1, 10)
out = []
for k, x in enumerate(v):
    idx = [k % 4, (k + 1) % 4, (k + 2) % 4, (k + 3) % 4]
    b = sum(w * bones[i] for w, i in zip([0.1, 0.2, 0.3, 0.4], idx))
    out += list(b[:3, :3] @ x[0:3] + b[:3, 3]) + list(b[:3, :3] @ x[3:6]) + list(b[:3, :3] @ x[6:9]) + [x[9]]
sys.stdout.buffer.write(np.array(out, dtype=np.float32).tobytes())
)", input));
    ASSERT_EQ(dst.size(), expected.size());
    // One index runs over all the floats; index 25 is vertex 2, float 5, the last part of its
    // normal.
    for (size_t i = 0; i < dst.size(); ++i)
        ASSERT_NEAR(expected[i], dst[i], 1e-3f * (1 + std::fabs(expected[i]))) << i;
}

TEST(TransformVertices, TheDeviceBatchingReachesTheInstalledRoutines)
{
    // Has to come before the batching call, which is meant to reach the routines installed here.
    InstallMeshLayerHooks(nullptr);
    // Position and UV0 in one stream; the batch asks for the vertex colour.
    float vertex[5 + 4] = { 1, 2, 3, 0.5f, 0.5f };
    VertexBufferData data = {};
    data.channels.channels[kShaderChannelPosition] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
    data.channels.channels[kShaderChannelTexCoord0] = ChannelInfo{ 0, 12, kVertexFormatFloat, 2 };
    // One stream holds both channels (0x09) from offset 0, with 20 bytes per vertex.
    data.streams[0] = VertexStreamInfo{ 0x09, 0, 20 };
    data.buffer = reinterpret_cast<const uint8_t*>(vertex);
    data.bufferSize = 20;
    data.vertexCount = 1;
    Output out(24);
    // The source has no colour channel; the flag puts the given colour between position and UV. It
    // lands at byte 12 and pushes the UV to float 4, for 24 bytes in all.
    EXPECT_EQ(1u, TransformVertices(out.data(), Identity(), data, 0, 1, 0x09, kTransformVertexColor, 0xAABBCCDD));
    uint32_t colour;
    memcpy(&colour, out.data() + 12, 4);
    EXPECT_EQ(0xAABBCCDDu, colour);
    EXPECT_EQ(0.5f, out.F(4));
    EXPECT_TRUE(out.GuardIntactFrom(24));
}
