/*
 * Runs the sprite outline tracer over small alpha patterns whose area, contours and bounds can be
 * worked out by hand. NewAlphaTexture turns a predicate into pixels, GenerateSpriteOutline derives
 * outlines, a mesh, bounds and a UV transform from them, and the geometry helpers measure those
 * results. Where a setting or threshold is the subject, tests drive SpriteMeshGenerator,
 * GetSpriteMeshRectPixelBounds or GenerateOutlineFromMeshData directly. SpriteOutlineTest frees
 * the textures and meshes that pass through Keep and NewMesh, while the device test has to release
 * its own.
 */
#include "Runtime/Graphics/SpriteMeshGenerator.h"

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace texturetests;

namespace
{
// An RGBA32 texture whose alpha is 255 where `opaque` says so, else 0.
Texture2D* NewAlphaTexture(int width, int height, const std::function<bool(int, int)>& opaque)
{
    // The caller owns the returned texture: it goes through Keep or is destroyed by hand.
    Texture2D* texture = NewTexture2D("alpha");
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    uint8_t* bytes = const_cast<uint8_t*>(texture->GetTextureData()->GetData());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Rows are packed without padding, four bytes per pixel: at width 64, pixel (3, 2)
            // starts at byte (2 * 64 + 3) * 4 = 524.
            uint8_t* pixel = bytes + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // The colour is the same for opaque and transparent pixels, so a traced shape can come
            // from alpha alone.
            pixel[0] = pixel[1] = pixel[2] = 200;
            pixel[3] = opaque(x, y) ? 255 : 0;
        }
    return texture;
}

// Signed area of a closed polygon, positive when it winds counter-clockwise with y up. The unit
// square (0, 0), (1, 0), (1, 1), (0, 1) sums to 2 and returns 1; reversed it returns -1. An empty
// outline returns 0.
double Shoelace(const dynamic_array<Vector2f>& outline)
{
    double twice = 0;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const Vector2f& a = outline[i];
        // The modulo joins the last point to the first, so outlines are stored without repeating
        // their start.
        const Vector2f& b = outline[(i + 1) % outline.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twice / 2;
}

struct Triangles
{
    std::vector<Vector3f> corners; // three per triangle, in index order
};

// Resolves each index to its position, so callers can walk triangles as consecutive groups of
// three without touching the index buffer.
Triangles ReadTriangles(const SharedMeshData& mesh)
{
    Triangles out;
    StrideIterator<Vector3f> positions = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
    for (uint32_t i = 0; i < mesh.GetTotalIndexCount(); ++i)
        out.corners.push_back(positions[mesh.GetIndex(i)]);
    return out;
}

// Half the cross product of ab and ac, ignoring z. (0, 0), (1, 0), (0, 1) gives 0.5, and swapping
// the last two corners gives -0.5, so the sign tells the winding.
double SignedArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
}

// Even-odd test: counts the edges crossed by a ray from the point towards positive x. With an
// empty polygon j wraps around, but the loop body never runs and the result is false.
bool InsidePolygon(const dynamic_array<Vector2f>& polygon, float x, float y)
{
    bool inside = false;
    // Comparing both ends with the same strict test counts a vertex lying on the ray for one of
    // its two edges at most per side, and skips horizontal edges, so the division below never has
    // a zero denominator.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        if ((polygon[i].y > y) != (polygon[j].y > y) &&
            x < (polygon[j].x - polygon[i].x) * (y - polygon[i].y) / (polygon[j].y - polygon[i].y) + polygon[i].x)
            inside = !inside;
    return inside;
}

// Owns what the tests create. Cleanup sits in TearDown because gtest runs it even after an ASSERT
// has left the test body early.
class SpriteOutlineTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureTextureClasses(); }
    void TearDown() override
    {
        for (Texture2D* t : m_Textures)
            DestroyTexture(t);
        // Gives back the reference the mesh was created with.
        for (SharedMeshData* m : m_Meshes)
            m->Release();
    }
    // Returns its argument so that a creation call can be wrapped in place.
    Texture2D* Keep(Texture2D* t)
    {
        m_Textures.push_back(t);
        return t;
    }
    SharedMeshData* NewMesh()
    {
        m_Meshes.push_back(CreateSharedMeshData(kMemSprites));
        return m_Meshes.back();
    }
    std::vector<Texture2D*> m_Textures;
    std::vector<SharedMeshData*> m_Meshes;
};
} // namespace

// The simplest shape, where each output has an exact expected value.
TEST_F(SpriteOutlineTest, AnOpaqueBlockGivesOneClippedOuterPathAndAFewTriangles)
{
    Texture2D* texture = Keep(NewAlphaTexture(64, 64, [](int, int) { return true; }));
    std::vector<dynamic_array<Vector2f>> outlines;
    SharedMeshData* mesh = NewMesh();
    Rectf bounds;
    Vector4f uv;
    GenerateSpriteOutline(texture, 1.0f, Rectf(0, 0, 64, 64), Vector2f(0, 0), 1.0f, 0, true, 0, 1, false, &outlines,
                          mesh, &bounds, &uv);
    // Fatal on failure, because the code below indexes the first outline.
    ASSERT_EQ(1u, outlines.size());
    for (const Vector2f& p : outlines[0])
    {
        // Centred on the block: [0, 64] becomes [-32, 32].
        EXPECT_GE(p.x, -32.0f);
        EXPECT_LE(p.x, 32.0f);
        EXPECT_GE(p.y, -32.0f);
        EXPECT_LE(p.y, 32.0f);
    }
    // The area must be the full 4096, so the path reaches the block's edges as well as staying
    // inside them. The absolute value leaves the outline's winding open.
    EXPECT_NEAR(64.0 * 64.0, std::fabs(Shoelace(outlines[0])), 1e-3);
    // Unlike the outline, the bounds count from the block's corner and not from its centre.
    EXPECT_EQ(Rectf(0, 0, 64, 64), bounds);
    // The transform holds scale and shift for x, then for y: -32 * 1 + 32 = 0 and 32 * 1 + 32 = 64
    // lead centred positions back to pixels.
    EXPECT_EQ(Vector4f(1, 32, 1, 32), uv);

    const Triangles triangles = ReadTriangles(*mesh);
    const size_t count = triangles.corners.size() / 3;
    // A simple outline with n corners splits into n - 2 triangles, so 2 to 6 leaves room for 4 to
    // 8 corners.
    EXPECT_GE(count, 2u);
    EXPECT_LE(count, 6u);
    // Summed with sign on purpose: if one of two halves of -2048 were flipped, the total would be
    // 0 instead of -4096.
    double area = 0;
    for (size_t t = 0; t < count; ++t)
        area += SignedArea(triangles.corners[t * 3], triangles.corners[t * 3 + 1], triangles.corners[t * 3 + 2]);
    // The indices are written backwards: every triangle winds clockwise.
    EXPECT_NEAR(-64.0 * 64.0, area, 1e-3);
    ASSERT_EQ(1u, mesh->m_SubMeshes.size());
    // The single sub-mesh has to span the whole mesh, indices and vertices alike.
    EXPECT_EQ(mesh->GetTotalIndexCount(), mesh->m_SubMeshes[0].indexCount);
    EXPECT_EQ(mesh->m_VertexData.GetVertexCount(), mesh->m_SubMeshes[0].vertexCount);
    EXPECT_EQ((1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0), mesh->m_VertexData.GetChannelMask());
}

TEST_F(SpriteOutlineTest, ARingHasAHoleOnlyWithHoleDetectionAndNoTriangleInIt)
{
    // The transparent square covers pixels 20 to 43 both ways, 24 x 24, and stays clear of the
    // block's edges, so it is a true hole.
    auto ring = [](int x, int y) { return !(x >= 20 && x < 44 && y >= 20 && y < 44); };
    Texture2D* texture = Keep(NewAlphaTexture(64, 64, ring));

    std::vector<dynamic_array<Vector2f>> withHoles;
    SharedMeshData* mesh = NewMesh();
    GenerateSpriteOutline(texture, 1.0f, Rectf(0, 0, 64, 64), Vector2f(0, 0), 1.0f, 0, true, 0, 1, true, &withHoles,
                          mesh, nullptr, nullptr);
    ASSERT_EQ(2u, withHoles.size());
    // The outer path is expected first and its hole second; the comparison of areas below fails if
    // they are swapped.
    const double outer = std::fabs(Shoelace(withHoles[0]));
    const double hole = std::fabs(Shoelace(withHoles[1]));
    EXPECT_GT(outer, hole);

    const Triangles triangles = ReadTriangles(*mesh);
    double area = 0;
    for (size_t t = 0; t < triangles.corners.size(); t += 3)
    {
        const Vector3f& a = triangles.corners[t];
        const Vector3f& b = triangles.corners[t + 1];
        const Vector3f& c = triangles.corners[t + 2];
        area += std::fabs(SignedArea(a, b, c));
        // A triangle's centroid lies strictly inside it, whereas its corners may sit on the hole's
        // boundary, where the even-odd test could go either way.
        const float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
        EXPECT_FALSE(InsidePolygon(withHoles[1], cx, cy)) << "triangle " << t / 3 << " lies in the hole";
    }
    // Unsigned areas adding up to outer minus hole rule out gaps and overlaps together. The traced
    // outlines' own areas are used instead of 4096 - 576 = 3520, so the check still holds if
    // simplification moves a corner of the hole.
    EXPECT_NEAR(outer - hole, area, 1e-2);

    std::vector<dynamic_array<Vector2f>> without;
    // The same ring with hole detection off leaves one path. Null is passed for the outputs that
    // are not wanted.
    GenerateSpriteOutline(texture, 1.0f, Rectf(0, 0, 64, 64), Vector2f(0, 0), 1.0f, 0, false, 0, 1, true, &without,
                          nullptr, nullptr, nullptr);
    EXPECT_EQ(1u, without.size());
}

TEST_F(SpriteOutlineTest, ContoursBelowFourSquarePixelsAreDropped)
{
    struct Case
    {
        int width, height;
        size_t paths;
    };
    // A fully opaque block of w x h pixels has a contour of area w x h.
    for (const Case& c : {Case{1, 1, 0}, Case{2, 1, 0}, Case{3, 1, 0}, Case{2, 2, 1}, Case{4, 1, 1}})
    {
        dynamic_array<ColorRGBA32> pixels(size_t(c.width * c.height), ColorRGBA32(0, 0, 0, 255), kMemTempAlloc);
        // A new generator per case keeps paths from an earlier block out of the count.
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), c.width, c.height, 0.0f, 0, true, 1, 1.0f, 1);
        // 3 x 1 is dropped at area 3 while 2 x 2 and 4 x 1 survive at exactly 4, so the limit
        // itself is kept whatever the shape.
        EXPECT_EQ(c.paths, generator.GetPaths().size()) << c.width << " x " << c.height;
    }
    // Tolerance 255: nothing is solid.
    dynamic_array<ColorRGBA32> pixels(size_t(64), ColorRGBA32(0, 0, 0, 255), kMemTempAlloc);
    SpriteMeshGenerator generator;
    // These pixels have alpha 255, so a solid pixel's alpha must be strictly above the tolerance;
    // being equal is not enough.
    generator.MakeShape(pixels.data(), 8, 8, 0.0f, 255, true, 1, 1.0f, 1);
    EXPECT_TRUE(generator.GetPaths().empty());
}

TEST(SpriteMeshGenerator, SimplificationTargetsTheDetailAndMayEndOneBelow)
{
    struct Case
    {
        float level;
        int target;
    };
    // Of 40 points, level 0.5 leaves about 20 and level 0 about 40. A straight line through those
    // two would leave none at 1.0, where 5 are expected.
    for (const Case& c : {Case{0.5f, 20}, Case{1.0f, 5}, Case{0.0f, 40}})
    {
        // A hole, so that no clipping to the bounds adds vertices afterwards.
        SpriteMeshGenerator::path p;
        p.w = p.h = 100;
        p.kind = '-';
        // Points 9 degrees apart on a circle of radius 30 around (50, 50). They span 20 to 80,
        // well within the 100 x 100 size, and no three lie on a line, so none is redundant from
        // the start.
        for (int i = 0; i < 40; ++i)
        {
            const double angle = 2 * M_PI * i / 40;
            SpriteMeshGenerator::vertex v;
            v.p = Vector2f(float(50 + 30 * std::cos(angle)), float(50 + 30 * std::sin(angle)));
            p.m_saved.push_back(v);
        }
        // The path is built by hand and not traced, so both lists are filled here with the same
        // points.
        p.m_path = p.m_saved;
        p.bbox();
        p.simplify(c.level, 1);
        const int count = int(p.m_path.size());
        EXPECT_LE(count, c.target) << c.level;
        // The result may miss the target by one vertex, but no more.
        EXPECT_GE(count, c.target - 1) << c.level;
    }
}

TEST_F(SpriteOutlineTest, TheRectangleMayReachOnePixelPastTheTexture)
{
    // The opaque part reaches the last column and row, and the refused rectangle at -1 still
    // covers opaque pixels 5 and 6. An empty result there comes from the rectangle, not from a
    // lack of solid pixels.
    Texture2D* texture = Keep(NewAlphaTexture(32, 32, [](int x, int y) { return x > 4 && y > 4; }));
    struct Case
    {
        Rectf rect;
        bool output;
    };
    for (const Case& c : {Case{Rectf(0, 0, 33, 32), true}, Case{Rectf(0, 0, 32, 33), true},
                          Case{Rectf(0, 0, 34, 32), false}, Case{Rectf(-1, 0, 8, 8), false}})
    {
        std::vector<dynamic_array<Vector2f>> outlines;
        // No valid transform is expected to hold -7 here, so a change of x shows that the output
        // was written.
        Vector4f uv(-7, -7, -7, -7);
        GenerateSpriteOutline(texture, 1.0f, c.rect, Vector2f(0, 0), 1.0f, 0, true, 0, 1, false, &outlines, nullptr,
                              nullptr, &uv);
        // A refused rectangle must leave both outputs alone, the outlines empty and the transform
        // at its preset.
        EXPECT_EQ(c.output, !outlines.empty()) << c.rect.width << " x " << c.rect.height;
        EXPECT_EQ(c.output, uv.x != -7) << c.rect.width << " x " << c.rect.height;
    }
    int x0, y0, x1, y1;
    // The bounds are written even though the call returns false: the left edge 0.5 goes down to 0,
    // and the right edge 0.5 + 32.4 = 32.9 comes out as 32.
    EXPECT_FALSE(GetSpriteMeshRectPixelBounds(32, 32, Rectf(0.5f, 0, 32.4f, 32), x0, y0, x1, y1));
    EXPECT_EQ(0, x0);
    EXPECT_EQ(32, x1);
}

TEST_F(SpriteOutlineTest, SnappedMeshVerticesLieOnWholePixels)
{
    // A disc: its traced and simplified outline has slanted edges.
    Texture2D* texture = Keep(NewAlphaTexture(64, 64, [](int x, int y) { return (x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) < 400; }));
    for (bool keepSubPixel : {false, true})
    {
        SharedMeshData* mesh = NewMesh();
        Vector4f uv;
        // A scale of 100 and a half-pixel offset of 3.5 keep positions in units from being whole
        // by themselves, so snapping has to be judged in block pixels.
        GenerateSpriteOutline(texture, 100.0f, Rectf(0, 0, 64, 64), Vector2f(3.5f, 0), 0.5f, 0, true, 0, 1,
                              keepSubPixel, nullptr, mesh, nullptr, &uv);
        StrideIterator<Vector3f> positions = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
        ASSERT_GT(mesh->m_VertexData.GetVertexCount(), 3u);
        bool allWhole = true;
        for (uint32_t i = 0; i < mesh->m_VertexData.GetVertexCount(); ++i)
        {
            // Back to block pixels with the UV transform.
            const float px = positions[i].x * uv.x + uv.y, py = positions[i].y * uv.z + uv.w;
            // The tolerance absorbs float rounding from the trip into units and back.
            const bool whole = std::fabs(px - std::round(px)) < 1e-3f && std::fabs(py - std::round(py)) < 1e-3f;
            allWhole = allWhole && whole;
            EXPECT_EQ(0.0f, positions[i].z);
        }
        // With sub-pixel positions kept, nothing is claimed about whole pixels, since a vertex may
        // still land on one by chance. That run checks the vertex count and z.
        if (!keepSubPixel)
        {
            EXPECT_TRUE(allWhole);
        }
    }
}

TEST_F(SpriteOutlineTest, MeshIndicesAreTheTessellationsBackwards)
{
    Texture2D* texture = Keep(NewAlphaTexture(16, 16, [](int x, int y) { return x + y < 20; }));
    SharedMeshData* mesh = NewMesh();
    GenerateSpriteOutline(texture, 1.0f, Rectf(0, 0, 16, 16), Vector2f(0, 0), 1.0f, 0, true, 0, 1, false, nullptr,
                          mesh, nullptr, nullptr);
    dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
    // Left uninitialised because GetPixels32 fills all 16 x 16 = 256 entries, and the test stops
    // if that call fails.
    pixels.resize_uninitialized(256);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), 256));
    SpriteMeshGenerator generator;
    // Repeats the trace with settings matching the call above, so its tessellation can be compared
    // index by index with the mesh.
    generator.MakeShape(pixels.data(), 16, 16, 0.0f, 0, true, 1, 1.0f, 1);
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    generator.Decompose(vertices, indices, true);
    // Equal sizes are required first, as the loop below uses one count to index both lists.
    ASSERT_EQ(indices.size(), mesh->GetTotalIndexCount());
    ASSERT_FALSE(indices.empty());
    // Six indices a b c d e f must be stored as f e d c b a. Reversing the whole list flips the
    // winding of each triangle and also the order of the triangles.
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(indices[indices.size() - 1 - i], mesh->GetIndex(i));
    // Tessellated triangles wind counter-clockwise; the mesh's clockwise.
    StrideIterator<Vector3f> positions = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
    // Strictly below zero, so a triangle collapsed to a line fails as well as one with the wrong
    // winding.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        EXPECT_LT(SignedArea(positions[mesh->GetIndex(t)], positions[mesh->GetIndex(t + 1)], positions[mesh->GetIndex(t + 2)]), 0);
}

class SpriteOutlineDeviceTest : public TextureDeviceTest
{
};

// Needs the device fixture because the pixels are given up through Apply. That fixture has no
// Keep, hence the explicit release of mesh and texture at the end.
TEST_F(SpriteOutlineDeviceTest, UnreadablePixelsAreReportedAndGiveNothing)
{
    Texture2D* texture = NewAlphaTexture(8, 8, [](int, int) { return true; });
    texture->Apply(false, true);
    // Makes sure the CPU copy is really gone; otherwise the call below would have pixels to trace.
    ASSERT_FALSE(texture->HasStorage());
    std::vector<dynamic_array<Vector2f>> outlines;
    SharedMeshData* mesh = CreateSharedMeshData(kMemSprites);
    // A recognisable preset, to prove that a failed call leaves the bounds untouched.
    Rectf bounds(9, 9, 9, 9);
    {
        // The scope ends this capture before the second one starts, so each call is judged by its
        // own log lines.
        LogCapture log;
        GenerateSpriteOutline(texture, 1.0f, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1.0f, 0, true, 0, 1, false, &outlines,
                              mesh, &bounds, nullptr);
        EXPECT_EQ(1u, log.Count("Sprite outline generation failed - could not read texture pixel data. Did you forget "
                                "to make the texture readable?"));
    }
    EXPECT_TRUE(outlines.empty());
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());
    // No sub-mesh at all, in contrast to a readable but transparent block, which gets an empty
    // one.
    EXPECT_TRUE(mesh->m_SubMeshes.empty());
    EXPECT_EQ(Rectf(9, 9, 9, 9), bounds);
    // No texture: nothing at all, silently.
    LogCapture quiet;
    GenerateSpriteOutline(PPtr<Texture2D>(), 1.0f, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1.0f, 0, true, 0, 1, false,
                          &outlines, mesh, &bounds, nullptr);
    EXPECT_TRUE(quiet.Lines().empty());
    mesh->Release();
    DestroyTexture(texture);
}

TEST(SpriteOutlineFromMesh, TheBoundaryOfTwoTrianglesIsTheFourCorners)
{
    // The shared z of 5 has no place in a 2D outline. The fifth corner is unused by the quad and
    // serves the second index list.
    Vector3f corners[] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}, {9, 9, 9}};
    StrideIterator<Vector3f> positions(corners, sizeof(Vector3f));
    const uint16_t quad[] = {0, 1, 2, 0, 2, 3};
    dynamic_array<Vector2f> outline(kMemTempAlloc);
    // Both triangles contain the diagonal between 0 and 2, so it drops out and the four sides
    // remain.
    GenerateOutlineFromMeshData(quad, 6, positions, outline);
    ASSERT_EQ(4u, outline.size());
    // The corners in the triangles' winding, from whichever edge comes first.
    size_t start = 0;
    // The bound on start stops the search if (0, 0) is missing, and the assertion after it reports
    // that.
    while (start < 4 && outline[start] != Vector2f(0, 0))
        ++start;
    ASSERT_LT(start, 4u);
    const Vector2f expected[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], outline[(start + i) % 4]);

    // Shared edges (count 2 and 3) are not boundary; no indices give nothing.
    const uint16_t fan[] = {0, 1, 2, 0, 1, 3, 1, 0, 4};
    // Edge (0, 1) is in all three triangles: only the six others remain,
    // starting at 1, 2, 1, 3, 0 and 4.
    GenerateOutlineFromMeshData(fan, 9, positions, outline);
    // Exactly six also shows that the call replaces the four points left from the quad instead of
    // appending to them.
    ASSERT_EQ(6u, outline.size());
    int fromOne = 0, fromNine = 0;
    for (const Vector2f& p : outline)
    {
        // Each comparison adds 1 when true.
        fromOne += p == Vector2f(1, 0);
        fromNine += p == Vector2f(9, 9);
    }
    // Corner 1 starts the edges to 2 and to 3, so it appears twice; corner 4 starts one edge, back
    // to 1.
    EXPECT_EQ(2, fromOne);
    EXPECT_EQ(1, fromNine);
    // The outline still holds six points here, so an index count of zero must clear it, not just
    // return.
    GenerateOutlineFromMeshData(quad, 0, positions, outline);
    EXPECT_TRUE(outline.empty());
}

TEST_F(SpriteOutlineTest, ABlockWithoutOpaquePixelsGivesAnEmptySubMeshAndItsOwnBounds)
{
    // A transparent block, and rectangles that cut to no column (zero width,
    // or one pixel past the edge) or no row: no paths, yet the asked-for mesh
    // gets its empty sub-mesh and the bounds are the block.
    Texture2D* texture = Keep(NewAlphaTexture(8, 8, [](int x, int) { return x < 4; }));
    struct Case
    {
        Rectf rect;
        Rectf bounds;
    };
    // The first block is empty by its alpha. The last two lie in the opaque half, so they are
    // empty by their size alone. The rectangle at 8 is one pixel wide but loses its only column to
    // the texture's edge, which makes its expected width 0.
    for (const Case& c : {Case{Rectf(4, 0, 4, 8), Rectf(0, 0, 4, 8)}, Case{Rectf(8, 0, 1, 8), Rectf(0, 0, 0, 8)},
                          Case{Rectf(2, 2, 0, 4), Rectf(0, 0, 0, 4)}, Case{Rectf(0, 3, 4, 0), Rectf(0, 0, 4, 0)}})
    {
        SharedMeshData* mesh = NewMesh();
        Rectf bounds(-7, -7, -7, -7);
        GenerateSpriteOutline(texture, 1.0f, c.rect, Vector2f(0, 0), 1.0f, 0, true, 0, 1, false, nullptr, mesh,
                              &bounds, nullptr);
        // Bounds count from the block's own corner, so a block at x = 4 still reports 0.
        EXPECT_EQ(c.bounds, bounds) << c.rect.x << ", " << c.rect.width;
        ASSERT_EQ(1u, mesh->m_SubMeshes.size()) << c.rect.x << ", " << c.rect.width;
        EXPECT_EQ(0u, mesh->m_SubMeshes[0].indexCount);
        EXPECT_EQ(0u, mesh->m_SubMeshes[0].vertexCount);
        EXPECT_EQ(0u, mesh->GetTotalIndexCount());
    }
}
