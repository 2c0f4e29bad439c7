/*
 * Follows sprites from generated render data through serialization to the vertices handed to a
 * recording graphics device. The fixtures register the needed classes once, and the helpers create
 * textures and objects, copy out mesh positions, and write or read values through the engine's
 * transfer classes. Tests on SpriteRenderData check the quad mesh, its sharing and its stored
 * forms, including an older layout. Those on Sprite check the choice between quad and traced mesh,
 * then pivots, bounds, UVs and outlines. Expected numbers follow from the rectangle, pivot and
 * pixels per unit given in each test.
 */
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

using namespace texturetests;

namespace
{
void EnsureSpriteClasses()
{
    // The static initialiser runs the lambda on the first call and never again, so each fixture
    // can call this freely. Registration comes before the type manager's initialisation, which is
    // meant to see the new classes too.
    static const bool done = [] {
        EnsureTextureClasses();
        RegisterClass_Sprite();
        RegisterClass_SpriteAtlas();
        TypeManager::Get().InitializeAllTypes();
        TypeManager::Get().CallInitializeTypes();
        InitializeStdConverters();
        return true;
    }();
    (void)done;
}

template<class T>
T* NewObject(const char* name)
{
    // The cast is sound because the type asked for is T's own. Reset follows at once, so the
    // object has its defaults before a test touches it; the caller owns it and normally passes it
    // to Keep.
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->SetName(name);
    return object;
}

Texture2D* NewOpaqueTexture(int width, int height, bool opaque = true)
{
    Texture2D* texture = NewTexture2D("sprite texture");
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    uint8_t* bytes = const_cast<uint8_t*>(texture->GetTextureData()->GetData());
    for (int i = 0; i < width * height; ++i)
    {
        bytes[i * 4] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = 90;
        // A disc, so that a traced mesh differs from the quad.
        const int x = i % width, y = i / width;
        // Measured from pixel centres, hence the 0.5, which makes the disc symmetric about the
        // middle of the texture.
        const float dx = x + 0.5f - width / 2.0f, dy = y + 0.5f - height / 2.0f;
        // The squared radius is half the width times half the height. At 64 x 64 that is 32 * 32 =
        // 1024, a disc touching all four sides; at 128 x 64 it is 2048, a radius of about 45, so
        // the top and bottom cut it off. With opaque false, every alpha is 0.
        bytes[i * 4 + 3] = opaque && dx * dx + dy * dy < (width / 2.0f) * (height / 2.0f) ? 255 : 0;
    }
    return texture;
}

// Returns copies, so positions taken before a mesh is rebuilt or released can still be compared
// afterwards.
std::vector<Vector3f> Positions(const SharedMeshData& mesh)
{
    std::vector<Vector3f> out;
    StrideIterator<Vector3f> p = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
    for (uint32_t i = 0; i < mesh.m_VertexData.GetVertexCount(); ++i)
        out.push_back(p[i]);
    return out;
}

// Positions are pixels divided by a scale and often have no exact float value, such as 0.32, so
// each component gets a small tolerance.
void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

// Owns the objects a test creates and destroys them when it ends, including after a failed ASSERT.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSpriteClasses(); }
    void TearDown() override
    {
        // Newest first: a sprite is created after the texture it refers to, so it is gone before
        // that texture is.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }
    // A template, so the caller gets back the concrete type while the list stores plain Object
    // pointers.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(SpriteTest, AQuadLiesAroundThePivotInUnitsAndMapsBackToPixels)
{
    SpriteRenderData rd;
    // Clears the change flags first, so the two checks at the end can be satisfied only by the
    // rebuild.
    rd.ClearChanged();
    rd.GenerateQuadMesh(Rectf(16, 16, 64, 32), Vector2f(0, 0), 100);
    const SharedMeshData& mesh = *rd.GetMeshData();
    const std::vector<Vector3f> p = Positions(mesh);
    ASSERT_EQ(4u, p.size());
    // At 100 pixels per unit, half of 64 x 32 is 0.32 x 0.16. The order is top left, top right,
    // bottom left, bottom right, which other tests here rely on.
    ExpectNear(Vector3f(-0.32f, 0.16f, 0), p[0]);
    ExpectNear(Vector3f(0.32f, 0.16f, 0), p[1]);
    ExpectNear(Vector3f(-0.32f, -0.16f, 0), p[2]);
    ExpectNear(Vector3f(0.32f, -0.16f, 0), p[3]);
    // The shifts are the rectangle's centre in texture pixels, 16 + 32 = 48 and 16 + 16 = 32. The
    // next check maps the left edge back: -0.32 * 100 + 48 = 16.
    EXPECT_EQ(Vector4f(100, 48, 100, 32), rd.uvTransform);
    EXPECT_NEAR(16.0f, p[0].x * rd.uvTransform.x + rd.uvTransform.y, 1e-4f);
    // Two clockwise triangles that share the diagonal from top right to bottom left.
    const uint16_t expected[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(6u, mesh.GetTotalIndexCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], mesh.GetIndex(size_t(i)));
    ASSERT_EQ(1u, mesh.m_SubMeshes.size());
    EXPECT_EQ(6u, mesh.m_SubMeshes[0].indexCount);
    EXPECT_EQ(4u, mesh.m_SubMeshes[0].vertexCount);
    EXPECT_EQ((1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0), mesh.m_VertexData.GetChannelMask());
    EXPECT_TRUE(rd.IsGeometryChanged());
    EXPECT_TRUE(rd.IsTextureChanged());
}

TEST_F(SpriteTest, AnotherHoldersCopyIsUntouchedByARebuild)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(0, 0, 100, 100), Vector2f(0, 0), 100);
    // This reference belongs to the test and is released at its end. While it is held, the render
    // data must not write into the mesh.
    SharedMeshData* held = rd.AcquireReadOnlyData();
    const std::vector<Vector3f> before = Positions(*held);
    rd.GenerateQuadMesh(Rectf(0, 0, 400, 200), Vector2f(10, 0), 100);
    // The rebuild has to switch to another mesh because this one is shared.
    EXPECT_NE(held, rd.GetMeshData());
    // The render data has dropped its own reference, which leaves the test as the sole holder.
    EXPECT_EQ(1, held->GetRefCount());
    const std::vector<Vector3f> after = Positions(*held);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        ExpectNear(before[i], after[i]);
    // The offset moves the mesh the opposite way: the left edge is (-200 - 10) / 100 = -2.1 and
    // the top 100 / 100 = 1.
    ExpectNear(Vector3f(-2.1f, 1.0f, 0), Positions(*rd.GetMeshData())[0]);
    held->Release();
}

namespace
{
// The older stored render data: the mesh as sprite vertices and 16-bit indices.
struct OldSpriteVertex
{
    Vector3f pos;
    Vector2f uv;
    DECLARE_SERIALIZE(SpriteVertex)
};
template<class TransferFunction>
void OldSpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    // Fields are matched by these names when the old form is read, so they have to stay as they
    // were stored.
    transfer.Transfer(pos, "pos");
    transfer.Transfer(uv, "uv");
}
struct OldRenderData
{
    PPtr<Texture2D> texture;
    dynamic_array<OldSpriteVertex> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
    // Four different values, so that a swapped or skipped component shows up after reading.
    Rectf textureRect{3, 4, 5, 6};
    // Carries the name of the current render data type and not of this struct, so that the stored
    // data presents itself as an earlier version of that type.
    DECLARE_SERIALIZE(SpriteRenderData)
};
template<class TransferFunction>
void OldRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    transfer.Transfer(textureRect, "textureRect");
}

// Takes a non-const reference because Transfer serves both reading and writing.
template<class T>
std::vector<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    value.Transfer(transfer);
    // The writer caches its output, so the bytes are complete only after this call and are copied
    // out after it.
    cache.CompleteWriting();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Writes one type and reads the bytes back as another, guided by a type tree of the stored type.
// This stands in for loading old data with a newer class.
template<class Stored, class Read>
void SafeRead(Stored& stored, Read& read)
{
    TypeTree tree;
    GenerateTypeTreeTransfer generate(tree, 0, &stored, sizeof(Stored));
    // The tree records the names, types and versions of the stored layout. It must come from the
    // same value as the bytes, or the two would not line up.
    generate.TransferWithTypeString(stored, "Base", Stored::GetTypeString(), 0);
    const std::vector<uint8_t> bytes = Write(stored);
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, bytes.size(), 0);
    cache.InitRead(reader, 0, bytes.size());
    ConversionFunction* converter;
    // Transfer is called directly on the value, so the root level has to be opened and closed by
    // hand around it.
    transfer.BeginTransfer("Base", Read::GetTypeString(), &converter, true);
    read.Transfer(transfer);
    transfer.EndTransfer();
    cache.End();
}
} // namespace

TEST_F(SpriteTest, VersionOneVerticesAndIndicesBecomeTheMesh)
{
    OldRenderData old;
    // Each vertex differs in position and UV. Vertex 3 becomes (3, -3, 0) with UV (0.75, 0.5), the
    // values looked for after loading.
    for (int i = 0; i < 4; ++i)
        old.vertices.push_back(OldSpriteVertex{Vector3f(float(i), float(-i), 0), Vector2f(0.25f * i, 0.5f)});
    for (uint16_t index : {0, 1, 2, 2, 1, 3})
        old.indices.push_back(index);
    SpriteRenderData rd;
    SafeRead(old, rd);
    const SharedMeshData& mesh = *rd.GetMeshData();
    ASSERT_EQ(4u, mesh.m_VertexData.GetVertexCount());
    ASSERT_EQ(6u, mesh.GetTotalIndexCount());
    EXPECT_EQ(3u, mesh.GetIndex(5));
    ExpectNear(Vector3f(3, -3, 0), Positions(mesh)[3]);
    EXPECT_EQ(Vector2f(0.75f, 0.5f), mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0)[3]);
    ASSERT_EQ(1u, mesh.m_SubMeshes.size());
    EXPECT_EQ(6u, mesh.m_SubMeshes[0].indexCount);
    EXPECT_EQ(4u, mesh.m_SubMeshes[0].vertexCount);
    EXPECT_EQ(Rectf(3, 4, 5, 6), rd.textureRect);
    // Absent fields keep their defaults.
    EXPECT_EQ(Vector2f(-1, -1), rd.atlasRectOffset);

    // Vertices without indices leave the mesh as it was.
    OldRenderData half;
    // Only one of the two lists is filled, so there is not enough to build a mesh from.
    half.vertices = old.vertices;
    SpriteRenderData empty;
    SafeRead(half, empty);
    EXPECT_EQ(0u, empty.GetMeshData()->m_VertexData.GetVertexCount());
}

TEST_F(SpriteTest, StoredIndicesPastTheVerticesLoadAnEmptyMesh)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(0, 0, 8, 8), Vector2f(0, 0), 1);
    // The index buffer is a byte array holding 16-bit indices. Slot 2 now names vertex 40, while
    // the quad has vertices 0 to 3.
    reinterpret_cast<uint16_t*>(rd.GetMeshData()->m_IndexBuffer.data())[2] = 40;
    const std::vector<uint8_t> bytes = Write(rd);
    SpriteRenderData back;
    // Opened before the read, since the message is logged during Transfer.
    LogCapture log;
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    // Plain binary reading needs no type tree here, because the bytes were written by the same
    // class.
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, bytes.size());
    back.Transfer(transfer);
    cache.End();
    EXPECT_TRUE(log.Contains("Sprite render data has a corrupt stored mesh and is loaded empty."));
    // Bad indices lead to an empty mesh, not to one that would index past its vertices.
    EXPECT_EQ(0u, back.GetMeshData()->GetTotalIndexCount());
}

TEST_F(SpriteTest, SpriteVertexFormatsAndTransformFlags)
{
    // The formats come from this manager, so it must exist before the first request.
    InitializeMeshVertexFormatManager();
    struct Case
    {
        ShaderChannelMask requested;
        ShaderChannelMask format;
    };
    const ShaderChannelMask normal = 1u << kShaderChannelNormal, tangent = 1u << kShaderChannelTangent;
    // The base mask 0x0d holds position, colour and first UV. A normal adds 0x02 and a tangent
    // 0x80, separately or together.
    for (const Case& c : {Case{0x0d, 0x0d}, Case{0x0d | normal, 0x0f}, Case{0x0d | tangent, 0x8d},
                          Case{0x0d | normal | tangent, 0x8f}})
    {
        MeshVertexFormat* format = GetSpriteVertexFormat(c.requested);
        ASSERT_NE(nullptr, format);
        EXPECT_EQ(c.format, format->GetChannelMask()) << c.requested;
    }
    // Taking the second line's 0x22 as the plain value, flags of 0x0101 add 0xc0, and 0x0100 with
    // both switches on adds 0x89.
    EXPECT_EQ(0xe2u, GetSpriteTransformFlags(0x0101, false, false));
    EXPECT_EQ(0x22u, GetSpriteTransformFlags(0, false, false));
    EXPECT_EQ(0x2bu | 0x80u, GetSpriteTransformFlags(0x0100, true, true));
}

namespace
{
struct SpriteDrawTest : TextureDeviceTest
{
    void SetUp() override
    {
        // The override replaces the base set-up, so it has to be called explicitly, and first, to
        // have the device ready.
        TextureDeviceTest::SetUp();
        EnsureSpriteClasses();
        InitializeMeshVertexFormatManager();
    }
};
} // namespace

// A flipped, tinted quad node drawn through the dynamic buffer: one chunk of
// 4 vertices and 6 indices, x mirrored, the colour as bytes, a generated
// normal widening the stream, and the stencil test its mask interaction names.
TEST_F(SpriteDrawTest, ASpriteNodeIsDrawnFromTheDynamicBufferWithItsMaskStencil)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(16, 16, 64, 32), Vector2f(0, 0), 100);
    // Flag 0x0001 asks for the mirroring in x that the expected vertices show. The node stores
    // just the address of this local, so later changes to its mask interaction or mesh take effect
    // without rebuilding the queue.
    SpriteRenderNodeData data{rd.GetMeshData(), ColorRGBAf(1.0f, 0.5f, 0.0f, 0.25f), 0x0001, 0};
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNode node{};
    node.worldMatrix = Matrix4x4f::identity;
    node.rendererData = &data;
    queue.GetNodes().push_back(node);

    const ShaderChannelMask requested = 0x0d;
    struct Case
    {
        uint32_t maskInteraction;
        int stencilFunction; // 0: no stencil state set
    };
    // Interactions 1 and 2 each name their own stencil comparison. Both 0 and 3 leave the stencil
    // state alone, so a value above the two known ones acts like none.
    for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{2, 5}, Case{3, 0}})
    {
        data.maskInteraction = c.maskInteraction;
        // The record accumulates, so it is emptied before each draw to make the counts belong to
        // one case.
        Device().ClearRecord();
        DrawSpriteRawFromNodeQueue(queue, 0, requested, 0);
        ASSERT_EQ(1u, Device().GetDrawnRanges().size()) << c.maskInteraction;
        EXPECT_EQ(c.stencilFunction != 0 ? 1u : 0u, Device().RecordOf("SetStencilState(1,1)").size()) << c.maskInteraction;
        const DeviceStencilState* state = GetSpriteMaskInteractionStencilState(Device(), c.maskInteraction);
        EXPECT_EQ(c.stencilFunction, state != nullptr ? int(state->sourceState.stencilFuncFront) : 0);
        if (state != nullptr)
        {
            // Mirroring one axis reverses the winding, so front and back faces need the same
            // comparison for a flipped sprite to be masked like a plain one.
            EXPECT_EQ(state->sourceState.stencilFuncFront, state->sourceState.stencilFuncBack);
            // The sprite tests the stencil but must not change what the mask wrote there.
            EXPECT_EQ(0, state->sourceState.writeMask);
        }
    }

    // The record still holds the last case of the loop, because it is cleared before a draw and
    // not after.
    const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
    EXPECT_EQ(6u, range.indexCount);
    EXPECT_EQ(4u, range.vertexCount);
    const VertexStreamSource& stream = Device().GetLastDrawStreams()[0];
    // Position (12 bytes), colour (4), first UV (8).
    ASSERT_EQ(24u, stream.stride);
    // The chunk may start anywhere in the shared dynamic buffer, so its address combines the
    // draw's base vertex and first vertex.
    const uint8_t* chunk =
        GfxDeviceRecording::BufferBytes(stream.buffer) + size_t(range.baseVertex + range.firstVertex) * stream.stride;
    // The quad's positions with x negated. Their order is unchanged, so index 0 now holds the
    // right-hand corner.
    const Vector3f mirrored[4] = {Vector3f(0.32f, 0.16f, 0), Vector3f(-0.32f, 0.16f, 0), Vector3f(0.32f, -0.16f, 0),
                                  Vector3f(-0.32f, -0.16f, 0)};
    for (int i = 0; i < 4; ++i)
    {
        Vector3f position;
        std::memcpy(&position, chunk + i * stream.stride, sizeof(position));
        ExpectNear(mirrored[i], position);
        // The colour follows the 12 bytes of position.
        const uint8_t* color = chunk + i * stream.stride + 12;
        // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and becomes 128, 0.25 gives
        // 63.75 and becomes 64.
        EXPECT_EQ((std::vector<int>{255, 128, 0, 64}), (std::vector<int>{color[0], color[1], color[2], color[3]})) << i;
    }

    // A normal the mesh lacks is generated into the stream only where the
    // device's default channels include it (GL's normal, colour, tangent).
    for (const auto& [defaults, stride] : {std::pair<uint32_t, uint32_t>{0x86, 36}, {0x04, 24}})
    {
        // With 0x86 the normal bit is set and its 12 bytes widen the stream from 24 to 36. With
        // 0x04 only colour is a default, so the stride stays at 24 even though a normal was
        // requested.
        GetGraphicsCaps().defaultVertexChannelMask = defaults;
        Device().ClearRecord();
        DrawSpriteRawFromNodeQueue(queue, 0, requested | (1u << kShaderChannelNormal), 0);
        ASSERT_EQ(1u, Device().GetDrawnRanges().size());
        EXPECT_EQ(stride, Device().GetLastDrawStreams()[0].stride) << defaults;
    }

    // A node without a mesh draws nothing.
    data.mesh = nullptr;
    Device().ClearRecord();
    DrawSpriteRawFromNodeQueue(queue, 0, requested, 0);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
}

TEST_F(SpriteTest, NarrowSpritesAreQuadsAndWideEnoughOnesAreTraced)
{
    Texture2D* texture = Keep(NewOpaqueTexture(64, 64));
    struct Case
    {
        Rectf rect;
        bool traced;
    };
    // The first rectangle covers 31 * 64 = 1984 pixels and stays a quad, while 32 x 32 = 1024 is
    // traced. The limit therefore applies to a side, not to the area.
    for (const Case& c : {Case{Rectf(0, 0, 31, 64), false}, Case{Rectf(0, 0, 32, 32), true}, Case{Rectf(0, 0, 64, 64), true}})
    {
        Sprite* sprite = Keep(NewObject<Sprite>("sprite"));
        sprite->Initialize(texture, c.rect, Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0),
                           -1, false, nullptr, nullptr, false);
        const SharedMeshData& mesh = *sprite->GetRenderData().GetMeshData();
        // A quad has exactly six indices. The texture is a disc, so tracing is expected to give
        // another number.
        EXPECT_EQ(c.traced, mesh.GetTotalIndexCount() != 6) << c.rect.width;
        // The tight bit follows the mesh type even when a quad came out.
        EXPECT_NE(0u, sprite->GetRenderData().settingsRaw & 0x40) << c.rect.width;
    }
    Sprite* full = Keep(NewObject<Sprite>("full"));
    full->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                     Vector4f(0, 0, 0, 0), -1, false, nullptr, nullptr, false);
    EXPECT_EQ(6u, full->GetRenderData().GetMeshData()->GetTotalIndexCount());
    EXPECT_EQ(0u, full->GetRenderData().settingsRaw & 0x40);
    // A custom outline is traced at any size.
    Sprite* outlined = Keep(NewObject<Sprite>("outlined"));
    SpriteOutlines triangle(1);
    // Points count from the rectangle's centre in pixels, so -8 to 8 spans its full 16 pixels.
    triangle[0] = dynamic_array<Vector2f>({Vector2f(-8, -8), Vector2f(8, -8), Vector2f(0, 8)}, kMemTempAlloc);
    outlined->Initialize(texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight,
                         Vector4f(0, 0, 0, 0), -1, false, &triangle, nullptr, false);
    // Three vertices and three indices can only come from the given outline, as a quad would have
    // four and six.
    EXPECT_EQ(3u, outlined->GetRenderData().GetMeshData()->m_VertexData.GetVertexCount());
    EXPECT_EQ(3u, outlined->GetRenderData().GetMeshData()->GetTotalIndexCount());
}

TEST_F(SpriteTest, PivotOffsetBoundsAndFlips)
{
    Texture2D* texture = Keep(NewOpaqueTexture(128, 64));
    Sprite* corner = Keep(NewObject<Sprite>("corner"));
    corner->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0, 0), 100, 0, kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), -1, false, nullptr, nullptr, false);
    // The offset is the pivot's distance from the centre in pixels: (0 - 0.5) * 64 = -32 and (0 -
    // 0.5) * 32 = -16.
    EXPECT_EQ(Vector2f(-32, -16), corner->GetOffset());
    // Vertex 2 is the bottom left corner. With the pivot there, it falls on the origin.
    ExpectNear(Vector3f(0, 0, 0), Positions(*corner->GetRenderData().GetMeshData())[2]);

    Sprite* centred = Keep(NewObject<Sprite>("centred"));
    centred->Initialize(texture, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                        Vector4f(0, 0, 0, 0), -1, false, nullptr, nullptr, false);
    EXPECT_EQ(Vector2f(0, 0), centred->GetOffset());
    AABB box = centred->GetBounds();
    ExpectNear(Vector3f(0, 0, 0), box.m_Center);
    // Half of 100 x 50 pixels at 100 per unit. The quad itself is flat, yet its box gets an extent
    // of 0.1 in z.
    ExpectNear(Vector3f(0.5f, 0.25f, 0.1f), box.m_Extent);

    Sprite* left = Keep(NewObject<Sprite>("left"));
    left->Initialize(texture, Rectf(0, 0, 100, 50), Vector2f(0, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                     Vector4f(0, 0, 0, 0), -1, false, nullptr, nullptr, false);
    box = left->GetBounds();
    EXPECT_NEAR(0.0f, box.GetMin().x, 1e-6f);
    EXPECT_NEAR(1.0f, box.GetMax().x, 1e-6f);
    // A flip in x mirrors the box about the pivot, so [0, 1] becomes [-1, 0].
    box = left->GetBounds(Vector2f(0, 0), true, false);
    EXPECT_NEAR(-1.0f, box.GetMin().x, 1e-6f);
    EXPECT_NEAR(0.0f, box.GetMax().x, 1e-6f);
}

TEST_F(SpriteTest, PaddingAndTheUVRectangles)
{
    Texture2D* texture = Keep(NewOpaqueTexture(64, 64));
    Sprite* sprite = Keep(NewObject<Sprite>("padded"));
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                       Vector4f(10, 10, 10, 10), -1, false, nullptr, nullptr, false);
    SpriteRenderData& rd = sprite->GetRenderData();
    // Set by hand to imitate a sprite trimmed to 56 x 60 pixels inside its 64 x 64 rectangle.
    rd.textureRect = Rectf(4, 2, 56, 60);
    rd.textureRectOffset = Vector2f(4, 2);
    // Left and bottom come from the offset. Right and top are what remains: 64 - 4 - 56 = 4 and 64
    // - 2 - 60 = 2.
    EXPECT_EQ(Vector4f(4, 2, 4, 2), sprite->GetPadding());
    const float t = 1.0f / 64;
    const Vector4f outer = sprite->GetOuterUVs();
    EXPECT_FLOAT_EQ(4 * t, outer.x);
    EXPECT_FLOAT_EQ(60 * t, outer.z);
    const Vector4f inner = sprite->GetInnerUVs();
    // The border counts from the untrimmed rectangle, so trimmed pixels are taken off first. On
    // the left 4 + (10 - 4) = 10, on the right 60 - (10 - 4) = 54, each divided by the texture
    // size of 64.
    EXPECT_FLOAT_EQ((4 + 10 - 4) * t, inner.x);
    EXPECT_FLOAT_EQ((60 - (10 - 4)) * t, inner.z);
    EXPECT_FLOAT_EQ((2 + 10 - 2) * t, inner.y);
    EXPECT_FLOAT_EQ((62 - (10 - 2)) * t, inner.w);

    // A sprite never initialised has no texture to divide by and reports the full unit square.
    Sprite* bare = Keep(NewObject<Sprite>("bare"));
    EXPECT_EQ(Vector4f(0, 0, 1, 1), bare->GetOuterUVs());
    EXPECT_EQ(Vector4f(0, 0, 1, 1), bare->GetInnerUVs());
    // Reloading every sprite marks their render data changed.
    bare->GetRenderData().ClearChanged();
    ReloadAllSprites();
    EXPECT_TRUE(bare->GetRenderData().IsGeometryChanged());
}

TEST_F(SpriteTest, OutlinesOfTracedAndPolygonSprites)
{
    Texture2D* texture = Keep(NewOpaqueTexture(64, 64));
    Sprite* sprite = Keep(NewObject<Sprite>("traced"));
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight,
                       Vector4f(0, 0, 0, 0), -1, false, nullptr, nullptr, true);
    // The fallback physics shape: one outline in units, within the sprite.
    ASSERT_EQ(1u, sprite->GetPhysicsShape().size());
    for (const Vector2f& p : sprite->GetPhysicsShape()[0])
    {
        // Half of 64 pixels at 100 per unit is 0.32; the limit leaves a little room for rounding.
        EXPECT_LE(std::fabs(p.x), 0.33f);
        EXPECT_LE(std::fabs(p.y), 0.33f);
    }
    Sprite* polygon = Keep(NewObject<Sprite>("polygon"));
    SpriteOutlines square(1);
    square[0] = dynamic_array<Vector2f>({Vector2f(-10, -10), Vector2f(10, -10), Vector2f(10, 10), Vector2f(-10, 10)},
                                        kMemTempAlloc);
    // Corners 10 pixels from the centre at 10 pixels per unit land at a distance of exactly 1, as
    // the loop below expects.
    polygon->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 10, 0, kSpriteMeshTypeTight,
                        Vector4f(0, 0, 0, 0), -1, true, &square, nullptr, false);
    SpriteOutlines outlines;
    polygon->GenerateOutline(0, 0, true, outlines, -1);
    ASSERT_EQ(1u, outlines.size());
    // Four points mean that the inner edge between the square's triangles was not taken for
    // boundary.
    EXPECT_EQ(4u, outlines[0].size());
    for (const Vector2f& p : outlines[0])
    {
        EXPECT_FLOAT_EQ(1.0f, std::fabs(p.x));
        EXPECT_FLOAT_EQ(1.0f, std::fabs(p.y));
    }
}

TEST_F(SpriteTest, TheStoredFormReadsBackWithPythonStruct)
{
    Texture2D* texture = Keep(NewOpaqueTexture(64, 64));
    Sprite* sprite = Keep(NewObject<Sprite>("logo"));
    SpriteOutlines shape(1);
    shape[0] = dynamic_array<Vector2f>({Vector2f(0, 0), Vector2f(50, 0), Vector2f(0, 25)}, kMemTempAlloc);
    // Uneven values throughout, so that two swapped fields cannot go unnoticed in the stored
    // bytes.
    sprite->Initialize(texture, Rectf(8, 4, 48, 40), Vector2f(0.25f, 0.75f), 50, 2, kSpriteMeshTypeFullRect,
                       Vector4f(1, 2, 3, 4), -1, false, nullptr, &shape, false);
    sprite->GetAtlasTags().push_back(core::string("ui"));
    sprite->SetRenderDataKey(SpriteRenderDataKey(VorlaGUID(1, 2, 3, 4), -5));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    // Goes through the virtual entry point, so the object is written as its actual class.
    sprite->VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();

    const std::string folder = MakeTestFolder("sprite-stored");
    const std::string path = folder + "/sprite.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string command = std::string(VORLA_PYTHON) + " " + VORLA_SOURCE_DIR +
                                "/Tests/Runtime/Graphics/Sprites/sprite_reader.py " + path;
    // The bytes are decoded by a separate script, so a mistake shared by the engine's own writer
    // and reader would still be found.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::map<std::string, std::string> fields;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        std::string text(line);
        // The script prints one name=value pair per line; lines without an equals sign are
        // skipped.
        const size_t eq = text.find('=');
        if (eq != std::string::npos)
            fields[text.substr(0, eq)] = text.substr(eq + 1, text.find_last_not_of('\n') - eq);
    }
    // Waits for the script to finish. A non-zero status means it failed, and its fields are then
    // not worth comparing.
    ASSERT_EQ(0, pclose(pipe));
    EXPECT_EQ("'logo'", fields["name"]);
    EXPECT_EQ("(8.0, 4.0, 48.0, 40.0)", fields["rect"]);
    // From the pivot: (0.25 - 0.5) * 48 = -12 and (0.75 - 0.5) * 40 = 10.
    EXPECT_EQ("(-12.0, 10.0)", fields["offset"]);
    EXPECT_EQ("(1.0, 2.0, 3.0, 4.0)", fields["border"]);
    EXPECT_EQ("50.0", fields["pixelsToUnits"]);
    EXPECT_EQ("(0.25, 0.75)", fields["pivot"]);
    EXPECT_EQ("2", fields["extrude"]);
    EXPECT_EQ("(1, 2, 3, 4)", fields["guid"]);
    EXPECT_EQ("-5", fields["key"]);
    EXPECT_EQ("['ui']", fields["tags"]);
    EXPECT_EQ("[(0, 6, 0, 0, 0, 4)]", fields["subMeshes"]);
    EXPECT_EQ("(0, 1, 2, 2, 1, 3)", fields["indices"]);
    EXPECT_EQ("4", fields["vertexCount"]);
    // The substring skips the list's opening bracket and takes the 48 characters of the first
    // vertex: (-24 + 12) / 50 = -0.24 and (20 - 10) / 50 = 0.2. The long digits are 32-bit floats
    // printed at double precision.
    EXPECT_EQ("(-0.23999999463558197, 0.20000000298023224, 0.0)", fields["positions"].substr(1, 48));
    EXPECT_EQ("(8.0, 4.0, 48.0, 40.0)", fields["textureRect"]);
    EXPECT_EQ("(-1.0, -1.0)", fields["atlasRectOffset"]);
    // The shifts add the pivot offset to the rectangle's centre: 8 + 24 - 12 = 20 and 4 + 20 + 10
    // = 34.
    EXPECT_EQ("(50.0, 20.0, 50.0, 34.0)", fields["uvTransform"]);
    // The shape was given in pixels and is stored in units relative to the pivot. For the second
    // point, (50 + 12) / 50 = 1.24 and (0 - 10) / 50 = -0.2.
    EXPECT_EQ("[[(0.23999999463558197, -0.20000000298023224), (1.2400000095367432, -0.20000000298023224), "
              "(0.23999999463558197, 0.30000001192092896)]]",
              fields["physicsShape"]);
    // The script must have used up the file exactly, so no stored field is left over or missing
    // from its layout.
    EXPECT_EQ(fields["size"], fields["consumed"]);
}
