// Collision mesh cooking: the byte stream, the options that shape a cooking,
// baked streams read back by an independent Python reader, streams written by
// an independent Python writer, and the mesh's cooked meshes at load.
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/CollisionMeshCooking.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace physx;

namespace
{
// Compared against captured log text, so this must match the cooker's message word for word. The
// mesh name is part of it, which ties the constant to the mesh called "Flat".
const char* const kFlatError =
    "Failed to create Convex Mesh from source mesh \"Flat\". Source mesh is likely have too many smooth surface "
    "regions. Please reduce the surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and "
    "increase the Skin Width sufficiently for this mesh.";

// The first write of 10 bytes takes one page of 4096. The second needs 5010 bytes in all, so the
// capacity grows by twice the write, 10000, to 14096. The exact-fill case writes 4095 and then 1:
// the total equals the capacity, and one more page brings it to 8192.
TEST(MemoryStream, GrowsByAPageThenByTwiceALargeWrite)
{
    MemoryStream stream(kMemTempAlloc);
    std::vector<uint8_t> bytes(5000, 7);
    EXPECT_EQ(stream.write(bytes.data(), 10), 10u);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    EXPECT_EQ(stream.write(bytes.data(), 5000), 5000u);
    EXPECT_EQ(stream.GetCapacity(), 4096u + 10000u);
    EXPECT_EQ(stream.GetWrittenLength(), 5010u);
    // Exactly filling the capacity grows too: the written part stays below it.
    MemoryStream exact(kMemTempAlloc);
    exact.write(bytes.data(), 4095);
    exact.write(bytes.data(), 1);
    EXPECT_EQ(exact.GetCapacity(), 8192u);
}

// Reading has its own position, apart from writing: the first read starts at byte 0 although ten
// bytes were just written, and the next one finds nothing left. A request beyond the end is cut
// short and the count tells how much arrived. Over the supplied buffer, reads of 4 and 100 bytes
// give 4 and then the remaining 3.
TEST(MemoryStream, ReadsOnlyWhatWasWrittenOrSupplied)
{
    MemoryStream stream(kMemTempAlloc);
    const uint8_t written[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    stream.write(written, 10);
    uint8_t read[100] = {};
    EXPECT_EQ(stream.read(read, 100), 10u);
    EXPECT_EQ(memcmp(read, written, 10), 0);
    EXPECT_EQ(stream.read(read, 100), 0u);

    const uint8_t supplied[7] = {9, 8, 7, 6, 5, 4, 3};
    MemoryStream over(kMemTempAlloc, supplied, 7);
    EXPECT_EQ(over.read(read, 4), 4u);
    EXPECT_EQ(over.read(read, 100), 3u);
    EXPECT_EQ(memcmp(read, supplied + 4, 3), 0);
}

// Runs the reference script with the given arguments and returns what it prints. A non-zero exit
// status is recorded as a failure but does not stop the test, so callers still get the output and
// go on to parse it.
std::string Python(const std::string& arguments)
{
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " +
                                           VORLA_SOURCE_DIR "/Tests/Runtime/Dynamics/cooked_mesh_reference.py " +
                                           arguments,
                                       &status);
    EXPECT_EQ(status, 0) << arguments;
    return out;
}

std::string TempPath(const std::string& name)
{
    // The process id keeps test processes that share the temporary directory apart. Within one
    // process the same name gives the same path, so a later write replaces the earlier file.
    return std::string(::testing::TempDir()) + "cooking-" + std::to_string(getpid()) + "-" + name;
}

void WriteFile(const std::string& path, const void* data, size_t size)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. The Python process can therefore read the whole content as soon as WriteFile returns.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

// A file that cannot be opened gives an empty vector rather than an error, so a caller for whom a
// missing file matters has to check for that.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Python reader's summary of a stream.
struct Summary
{
    uint32_t magic = 0, version = 0, kind = 0, flags = 0, hint = 0, preprocess = 0, platform = 0;
    float skinWidth = 0;
    uint32_t vertices = 0, indices = 0;
    double volume = 0;
    // Bytes left after the last array. It starts at -1 so that output which ends early leaves a
    // value that fails the check for 0.
    long left = -1;
};

// Hands the stream to Python through a temporary file and parses the printed line. The extraction
// order below has to match the order in which the script prints its fields. If the output stops
// early, the remaining fields keep their defaults.
Summary Summarise(const dynamic_array<uint8_t>& stream)
{
    const std::string path = TempPath("stream");
    WriteFile(path, stream.data(), stream.size());
    std::istringstream in(Python("summary " + path));
    Summary s;
    in >> s.magic >> s.version >> s.kind >> s.flags >> s.hint >> s.preprocess >> s.platform >> s.skinWidth >>
        s.vertices >> s.indices >> s.volume >> s.left;
    return s;
}

// An axis-aligned box of the size around the centre: four vertices per face
// (24), two outward triangles per face; a degenerate triangle appended on demand.
void FillBox(Mesh& mesh, const Vector3f& size, bool degenerate = false)
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            // Taking the other two axes in cyclic order makes u x v point along +axis for all
            // three: axis 1 gives u = 2 and v = 0, and z x x is y.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // Faces do not share vertices, so each corner of the box is stored three times. That
            // is what lets the tests tell 8 welded vertices from 24 kept ones.
            const uint32_t first = uint32_t(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                Vector3f p;
                p[axis] = sign * 0.5f * size[axis];
                p[u] = c[0] * 0.5f * size[u];
                p[v] = c[1] * 0.5f * size[v];
                vertices.push_back(p);
            }
            // u x v is the axis: counter-clockwise seen from outside on the + side.
            const bool flip = sign < 0;
            const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (int i = 0; i < 6; i += 3)
            {
                // On the minus side the last two indices of each triangle change places: 0 1 2 and
                // 0 2 3 become 0 2 1 and 0 3 2, which faces outward there.
                indices.push_back(first + quad[i]);
                indices.push_back(first + quad[flip ? i + 2 : i + 1]);
                indices.push_back(first + quad[flip ? i + 1 : i + 2]);
            }
        }
    // Vertex 0 appears twice, so the triangle has no area. It comes last, as source triangle 12,
    // so dropping it leaves the numbers of the others alone.
    if (degenerate)
        indices.insert(indices.end(), {0, 0, 1});
    mesh.SetVertices(vertices.data(), vertices.size());
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
}

// Adds the signed volumes of the tetrahedra that the triangles form with the origin, each a.(b x
// c) / 6. For a closed mesh the result does not depend on where the origin lies; it is positive
// when the triangles wind counter-clockwise seen from outside and negative when they face inward.
// The winding tests rely on that sign.
double SignedVolume(const PxVec3* v, const PxU32* t, PxU32 triangles)
{
    double volume = 0;
    for (PxU32 i = 0; i < triangles; ++i)
    {
        const PxVec3 a = v[t[3 * i]], b = v[t[3 * i + 1]], c = v[t[3 * i + 2]];
        volume += a.dot(b.cross(c));
    }
    return volume / 6.0;
}

// Brings up the physics manager, which has to provide gCooking, and then the physics module the
// tests call through m_Physics. Meshes made with NewMesh or NewBox belong to the fixture: tests
// must not destroy them, and TearDown does so before it closes the module.
class CookingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetTestPhysicsManager();
        // A failed assertion here skips the test body, but TearDown still runs, then with no
        // meshes to destroy.
        ASSERT_NE(gCooking, nullptr);
        InitializeModule_Physics();
        m_Physics = GetIPhysics();
        ASSERT_NE(m_Physics, nullptr);
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        CleanupModule_Physics();
    }

    Mesh* NewMesh(const char* name)
    {
        Mesh* mesh =
            static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->SetName(name);
        // Recorded at once, so the mesh is destroyed even when an assertion ends the test early.
        m_Meshes.push_back(mesh);
        return mesh;
    }
    Mesh* NewBox(const char* name, const Vector3f& size = Vector3f(1, 1, 1), bool degenerate = false)
    {
        Mesh* mesh = NewMesh(name);
        FillBox(*mesh, size, degenerate);
        return mesh;
    }

    IPhysics* m_Physics = nullptr;
    std::vector<Mesh*> m_Meshes;
};

// Compares the four parameters that a cooking call may set for its own use; other fields are not
// looked at. The floats are compared exactly because a restored value has to be the same one, not
// a recomputed one.
bool SameParams(const PxCookingParams& a, const PxCookingParams& b)
{
    return a.targetPlatform == b.targetPlatform && a.skinWidth == b.skinWidth &&
           a.meshCookingHint == b.meshCookingHint && a.meshPreprocessParams == b.meshPreprocessParams;
}

TEST_F(CookingTest, BakedStreamsHoldExactlyTheCookedBytes)
{
    Mesh* box = NewBox("Box");
    const PxCookingParams before = gCooking->getParams();
    struct Case
    {
        // In the table below, kind is 1 for a convex stream and 2 for a triangle one, and
        // alternate changes the stored platform from 0 to 2. Inflation adds 0x8 to the convex
        // flags, turning 0x4 into 0xC.
        bool convex;
        int options;
        bool alternate;
        uint32_t kind, flags, vertices, indices, platform;
        double volume;
    };
    // The edge of the unit box after both opposite faces move out by the skin width. A skin width
    // of 0.025 gives an edge of 1.05 and a volume of about 1.1576.
    const float inflated = 1.0f + 2.0f * before.skinWidth;
    const Case cases[] = {
        // Convex: the welded corners; inflating pushes each face out by the skin width.
        {true, 0, false, 1, 0x4, 8, 36, 0, 1.0},
        {true, 1, false, 1, 0xC, 8, 36, 0, double(inflated) * inflated * inflated},
        // Options other than inflation do nothing to a bake.
        {true, 14, true, 1, 0x4, 8, 36, 2, 1.0},
        // Triangles: welded, all twelve kept, outward as stored.
        {false, 0, false, 2, 0x0, 8, 36, 0, 1.0},
        {false, 9, true, 2, 0x0, 8, 36, 2, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "convex " << c.convex << " options " << c.options);
        dynamic_array<uint8_t> baked(kMemTempAlloc);
        m_Physics->BakeNxMeshStreamFromVorlaMesh(box, c.convex, MeshColliderCookingOptions(c.options), c.alternate,
                                                  baked);
        const Summary s = Summarise(baked);
        EXPECT_EQ(s.magic, 0x4D4B4356u);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(s.platform, c.platform);
        EXPECT_EQ(s.vertices, c.vertices);
        EXPECT_EQ(s.indices, c.indices);
        EXPECT_NEAR(s.volume, c.volume, 1e-4);
        // Nothing after the last array, nothing of the stream's spare capacity.
        EXPECT_EQ(s.left, 0);
        // A 40-byte header, 12 bytes per vertex, 4 per index and, for triangle meshes, 4 per
        // triangle for the remap. The box gives 40 + 96 + 144 = 280 bytes as a convex mesh and 48
        // more, 328, as a triangle mesh.
        EXPECT_EQ(baked.size(), 40u + 12u * c.vertices + 4u * c.indices + (c.convex ? 0u : c.indices / 3 * 4u));
        // gCooking is shared, so a bake that sets its own platform or hint has to put the old
        // parameters back. A leftover value would shape whatever is cooked next.
        EXPECT_TRUE(SameParams(gCooking->getParams(), before));
    }
}

TEST_F(CookingTest, OptionsChooseHintCleaningAndWelding)
{
    // The degenerate thirteenth triangle shows cleaning, 24 against 8 vertices welding.
    Mesh* box = NewBox("Box", Vector3f(1, 1, 1), true);
    const PxCookingParams before = gCooking->getParams();
    struct Case
    {
        // The options are bits. 2 changes the hint from 1 to 0, 4 turns cleaning on, which clears
        // 0x8 and drops the degenerate triangle, and 8 turns welding off, which keeps all 24
        // vertices. 14 is the three together.
        int options;
        uint32_t hint, preprocess, vertices, triangles;
    };
    const Case cases[] = {
        {0, 1, 0x8, 8, 13},
        {2, 0, 0x8, 8, 13},
        {4, 1, 0x0, 8, 12},
        {8, 1, 0x8, 24, 13},
        {14, 0, 0x0, 24, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        auto* mesh = static_cast<PxTriangleMesh*>(m_Physics->CreateNxMeshFromVorlaMesh(
            box, false, MeshColliderCookingOptions(c.options), Matrix4x4f::identity, kNoScaleTransform, 0.5f));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getCookedInfo().meshCookingHint, c.hint);
        EXPECT_EQ(mesh->getCookedInfo().meshPreprocessParams & 0x8, c.preprocess);
        // The skin width passed to the call is recorded even for a triangle mesh, which is not
        // inflated by it.
        EXPECT_EQ(mesh->getCookedInfo().skinWidth, 0.5f);
        EXPECT_EQ(mesh->getNbVertices(), c.vertices);
        EXPECT_EQ(mesh->getNbTriangles(), c.triangles);
        // The remap names the source triangles, the degenerate one missing when cleaned.
        EXPECT_EQ(mesh->getTrianglesRemap()[mesh->getNbTriangles() - 1], c.triangles - 1);
        // The module hands out opaque pointers, so the mesh is cast back to the module's type to
        // be released.
        m_Physics->ReleaseNxTriangleMesh(reinterpret_cast<PhysicsModuleMesh*>(mesh));
        EXPECT_TRUE(SameParams(gCooking->getParams(), before));
    }
    auto* convex = static_cast<PxConvexMesh*>(m_Physics->CreateNxMeshFromVorlaMesh(
        box, true, MeshColliderCookingOptions(1), Matrix4x4f::identity, kNoScaleTransform, 0.1f));
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(convex->getCookedInfo().flags, 0xCu);
    // The box reaches 0.5 from its centre and the skin width adds 0.1. Unlike a bake, which used
    // the cooker's own skin width, this call takes it as an argument.
    EXPECT_NEAR(convex->getLocalBounds().maximum.x, 0.6f, 1e-5f);
    m_Physics->ReleaseNxConvexMesh(reinterpret_cast<PhysicsModuleMesh*>(convex));
}

TEST_F(CookingTest, LoadCooksWhatTheUsageFlagsAskFor)
{
    Mesh* box = NewBox("Box", Vector3f(1, 1, 1), true);
    box->SetMeshUsageFlags(kMeshUsageCookTriangleMesh);
    box->AwakeFromLoadThreaded();
    // A reference into the mesh, so the checks below see what later wake-ups and edits do to it.
    CollisionMeshData& data = box->GetCollisionMeshData();
    EXPECT_EQ(data.convexMesh, nullptr);
    auto* triangles = static_cast<PxTriangleMesh*>(data.triangleMesh);
    ASSERT_NE(triangles, nullptr);
    // Options 14: simulation hint, cleaned, not welded.
    EXPECT_EQ(triangles->getCookedInfo().meshCookingHint, 0u);
    EXPECT_EQ(triangles->getCookedInfo().meshPreprocessParams & 0x8, 0u);
    EXPECT_EQ(triangles->getNbVertices(), 24u);
    EXPECT_EQ(triangles->getNbTriangles(), 12u);

    // A second wake-up keeps the triangle mesh and adds the convex one.
    box->SetMeshUsageFlags(kMeshUsageCookTriangleMesh | kMeshUsageCookConvexMesh);
    box->AwakeFromLoadThreaded();
    // The same pointer shows that the existing mesh was kept rather than cooked again.
    EXPECT_EQ(data.triangleMesh, triangles);
    ASSERT_NE(data.convexMesh, nullptr);
    EXPECT_EQ(static_cast<PxConvexMesh*>(data.convexMesh)->getNbVertices(), 8u);

    // Changed vertices only mark the cooked meshes.
    EXPECT_FALSE(data.changed);
    // The cooked meshes still describe the old unit box after this; the flag is what tells that
    // they are out of date.
    FillBox(*box, Vector3f(2, 2, 2));
    EXPECT_TRUE(data.changed);
    EXPECT_EQ(data.triangleMesh, triangles);

    // From here on the local pointer to the triangle mesh must not be used.
    data.Cleanup();
    EXPECT_EQ(data.triangleMesh, nullptr);
    EXPECT_EQ(data.convexMesh, nullptr);
}

// The scale (-1, 2, 3) mirrors the box and makes its volume 6. The translation must leave no trace
// in the cooked vertices. The vertices are kept unwelded so that cooked vertex i can be compared
// with source vertex i.
TEST_F(CookingTest, OddNegativeScaleFlipsTheWindingAndIgnoresTheTranslation)
{
    Mesh* box = NewBox("Box");
    Matrix4x4f transform;
    transform.SetTRS(Vector3f(5, 6, 7), Quaternionf(0, 0, 0, 1), Vector3f(-1, 2, 3));
    auto* mesh = static_cast<PxTriangleMesh*>(m_Physics->CreateNxMeshFromVorlaMesh(
        box, false, kMeshColliderCookingKeepVertices, transform, kOddNegativeScaleTransform, 0.0f));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getCookedInfo().flags & PxMeshFlag::eFLIPNORMALS, PxU32(PxMeshFlag::eFLIPNORMALS));
    std::vector<Vector3f> source(box->GetVertexCount());
    box->ExtractVertexArray(source.data());
    ASSERT_EQ(mesh->getNbVertices(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        const PxVec3 v = mesh->getVertices()[i];
        // Exact comparison works because the corners are at plus or minus 0.5, and their products
        // with -1, 2 and 3 have exact float values.
        EXPECT_EQ(v.x, -source[i].x);
        EXPECT_EQ(v.y, 2 * source[i].y);
        EXPECT_EQ(v.z, 3 * source[i].z);
    }
    // The mirror turns the faces inward; the flip turns them out again.
    EXPECT_NEAR(SignedVolume(mesh->getVertices(), mesh->getTriangles(), mesh->getNbTriangles()), 6.0, 1e-4);
    mesh->release();

    // Without the odd bit the mirrored faces stay inward.
    mesh = static_cast<PxTriangleMesh*>(m_Physics->CreateNxMeshFromVorlaMesh(
        box, false, kMeshColliderCookingKeepVertices, transform, kNonUniformScaleTransform, 0.0f));
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(SignedVolume(mesh->getVertices(), mesh->getTriangles(), mesh->getNbTriangles()), -6.0, 1e-4);
    mesh->release();
}

// With a height of 0 all corners lie in one plane and enclose no volume. Both the bake and the
// direct creation must fail and log the error, hence two lines.
TEST_F(CookingTest, AFlatMeshHasNoConvexHull)
{
    Mesh* flat = NewBox("Flat", Vector3f(1, 0, 1));
    // Starts with 100 bytes so the test can see that a failed bake empties the caller's array and
    // also gives its memory back.
    dynamic_array<uint8_t> baked(100, kMemTempAlloc);
    LogCapture log;
    m_Physics->BakeNxMeshStreamFromVorlaMesh(flat, true, kMeshColliderCookingNone, false, baked);
    EXPECT_TRUE(baked.empty());
    EXPECT_EQ(baked.capacity(), 0u);
    EXPECT_EQ(m_Physics->CreateNxMeshFromVorlaMesh(flat, true, kMeshColliderCookingNone, Matrix4x4f::identity,
                                                   kNoScaleTransform, 0.0f),
              nullptr);
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const LogCapture::Line& line : lines)
        EXPECT_NE(line.text.find(kFlatError), std::string::npos) << line.text;
}

// Two kinds of missing data are told apart: a mesh that never had vertices is passed over
// silently, while one whose vertex data was dropped logs that it is not accessible.
TEST_F(CookingTest, MeshesWithoutVertexDataAreNotCooked)
{
    Mesh* empty = NewMesh("Empty");
    Mesh* locked = NewBox("Locked");
    locked->GetWritableSharedMeshData().m_VertexData.Deallocate();
    LogCapture log;
    EXPECT_EQ(m_Physics->CreateNxMeshFromVorlaMesh(empty, false, kMeshColliderCookingNone, Matrix4x4f::identity,
                                                   kNoScaleTransform, 0.0f),
              nullptr);
    // Checked before the second mesh is tried, so the single line found at the end must come from
    // "Locked".
    EXPECT_TRUE(log.Lines().empty());
    dynamic_array<uint8_t> baked(kMemTempAlloc);
    m_Physics->BakeNxMeshStreamFromVorlaMesh(locked, false, kMeshColliderCookingNone, false, baked);
    EXPECT_TRUE(baked.empty());
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("CollisionMeshData couldn't be created because the mesh has been marked as "
                                 "non-accessible. Mesh asset path \"\" Mesh name \"Locked\""),
              std::string::npos)
        << lines[0].text;
}

TEST_F(CookingTest, HullsMatchScipyAndStayWithinTheVertexLimit)
{
    // The fixed seed makes a run repeatable with the same standard library, so a failure shows the
    // same points again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    struct Case
    {
        int points;
        bool onSphere;
    };
    // Random points in a cube leave most of them inside the hull. Points on a sphere are nearly
    // all hull vertices, so 2000 of them are meant to go beyond the limit of 256.
    for (const Case c : {Case{300, false}, Case{2000, true}})
    {
        SCOPED_TRACE(c.points);
        std::vector<Vector3f> points;
        while (int(points.size()) < c.points)
        {
            Vector3f p(unit(random), unit(random), unit(random));
            const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            // Dropping candidates outside the unit ball keeps the directions even, as the cube's
            // corners would otherwise get more points. Very short vectors go too, because scaling
            // them to length 1 would magnify their rounding error. Rejected candidates do not
            // count towards the total.
            if (c.onSphere && (length < 0.1f || length > 1.0f))
                continue;
            points.push_back(c.onSphere ? p * (1.0f / length) : p);
        }
        std::vector<uint32_t> triangles;
        // The triangles are arbitrary triples that give the mesh an index buffer; they do not form
        // a surface. With 2000 points, 666 triangles use the first 1998 and the last two belong to
        // none.
        for (uint32_t i = 0; i + 2 < points.size(); i += 3)
            triangles.insert(triangles.end(), {i, i + 1, i + 2});
        Mesh* mesh = NewMesh("Cloud");
        mesh->SetVertices(points.data(), points.size());
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles);
        dynamic_array<uint8_t> baked(kMemTempAlloc);
        m_Physics->BakeNxMeshStreamFromVorlaMesh(mesh, true, kMeshColliderCookingNone, false, baked);
        const Summary ours = Summarise(baked);

        const std::string path = TempPath("points");
        // The script gets the raw floats of the source points, not the cooked ones, so its hull is
        // computed independently of the cooker.
        WriteFile(path, points.data(), points.size() * sizeof(Vector3f));
        std::istringstream in(Python("hull " + path));
        uint32_t scipyVertices = 0;
        double scipyVolume = 0;
        in >> scipyVertices >> scipyVolume;
        if (scipyVertices <= 256)
        {
            EXPECT_EQ(ours.vertices, scipyVertices);
            EXPECT_NEAR(ours.volume, scipyVolume, 1e-4 * scipyVolume);
        }
        else
        {
            // The reduced hull keeps 256 of the hull's vertices, spread over it.
            EXPECT_EQ(ours.vertices, 256u);
            EXPECT_GT(ours.volume, 0.9 * scipyVolume);
            // A hull over some of the vertices lies inside the full hull, so it cannot be larger.
            // The small factor allows for rounding.
            EXPECT_LE(ours.volume, scipyVolume * (1 + 1e-5));
        }
        // Pushing the faces out by the skin width grows the hull, still within the limit.
        dynamic_array<uint8_t> inflated(kMemTempAlloc);
        m_Physics->BakeNxMeshStreamFromVorlaMesh(mesh, true, kMeshColliderCookingInflateConvex, false, inflated);
        const Summary grown = Summarise(inflated);
        EXPECT_LE(grown.vertices, 256u);
        EXPECT_GT(grown.volume, ours.volume);
    }
}

// Loads files that the Python script wrote byte by byte, so a mistake shared by this program's own
// writer and reader cannot hide. The same folder also holds damaged streams, which must be
// refused.
TEST_F(CookingTest, StreamsFromAnIndependentWriter)
{
    const std::string folder = TempPath("written");
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    Python("write " + folder);
    const std::vector<uint8_t> convexBytes = ReadFile(folder + "/convex");
    auto* convex = static_cast<PxConvexMesh*>(
        m_Physics->CreateNxMeshFromNxStream(true, convexBytes.data(), convexBytes.size()));
    ASSERT_NE(convex, nullptr);
    ASSERT_EQ(convex->getNbVertices(), 4u);
    EXPECT_EQ(convex->getVertices()[3].z, 4.0f);
    EXPECT_NEAR(SignedVolume(convex->getVertices(), convex->getTriangles(), convex->getNbTriangles()), 4.0, 1e-5);
    m_Physics->ReleaseNxConvexMesh(reinterpret_cast<PhysicsModuleMesh*>(convex));

    const std::vector<uint8_t> triangleBytes = ReadFile(folder + "/triangles");
    auto* triangles = static_cast<PxTriangleMesh*>(
        m_Physics->CreateNxMeshFromNxStream(false, triangleBytes.data(), triangleBytes.size()));
    ASSERT_NE(triangles, nullptr);
    ASSERT_EQ(triangles->getNbTriangles(), 4u);
    // The stored remap runs from 7 down to 4. These are not the triangles' own positions, so they
    // can only have come from the stream.
    EXPECT_EQ(triangles->getTrianglesRemap()[0], 7u);
    EXPECT_EQ(triangles->getTrianglesRemap()[3], 4u);
    m_Physics->ReleaseNxTriangleMesh(reinterpret_cast<PhysicsModuleMesh*>(triangles));

    // A convex stream is no triangle mesh, and the reverse.
    EXPECT_EQ(m_Physics->CreateNxMeshFromNxStream(false, convexBytes.data(), convexBytes.size()), nullptr);
    EXPECT_EQ(m_Physics->CreateNxMeshFromNxStream(true, triangleBytes.data(), triangleBytes.size()), nullptr);
    for (const char* damaged : {"truncated", "bad-magic", "unknown-kind", "index-out-of-range", "lying-count",
                                "nan-point", "convex-too-many-points", "index-count-not-triangles"})
    {
        const std::vector<uint8_t> bytes = ReadFile(folder + "/" + damaged);
        // An empty buffer would be refused as well, and a file the script failed to write would
        // then look like a passed case.
        ASSERT_FALSE(bytes.empty()) << damaged;
        // Each stream is tried as both kinds. Being refused as the wrong kind proves nothing about
        // the damage, so the call with the matching kind has to refuse it too.
        EXPECT_EQ(m_Physics->CreateNxMeshFromNxStream(true, bytes.data(), bytes.size()), nullptr) << damaged;
        EXPECT_EQ(m_Physics->CreateNxMeshFromNxStream(false, bytes.data(), bytes.size()), nullptr) << damaged;
    }
}

// Writes the mesh in its serialized form to memory. The cache must be attached to the writer
// before the transfer, and CompleteWriting must come before the copy, since the last bytes may
// still be in the cache.
std::vector<uint8_t> StoreMesh(Mesh& mesh)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    mesh.VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The counterpart of StoreMesh: the same transfer function, run in the reading direction, fills
// the mesh. The bytes are read in place and must stay alive until End.
void ReadMesh(Mesh& mesh, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, bytes.size());
    mesh.VirtualRedirectTransfer(transfer);
    cache.End();
}

// Appends an array as the mesh's form stores it: a 4-byte count, the bytes, then zeros up to a
// multiple of four. Five bytes added to an empty vector take 4 + 5 = 9 and are padded to 12. The
// padding counts from the start of the vector, not of the array.
void AppendArray(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    const uint32_t size = uint32_t(bytes.size());
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.resize((out.size() + 3) & ~size_t(3), 0);
}

TEST_F(CookingTest, StoredMeshesReadTheirCookedArrays)
{
    const std::string folder = TempPath("stored");
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    Python("write " + folder);
    // The writer stores both arrays empty, last in the mesh's form.
    std::vector<uint8_t> stored = StoreMesh(*NewBox("Box"));
    ASSERT_GE(stored.size(), 8u);
    // Eight zero bytes are the two 4-byte counts of the empty arrays. They are cut off so that
    // filled arrays can take their place.
    EXPECT_EQ(std::vector<uint8_t>(stored.end() - 8, stored.end()), std::vector<uint8_t>(8, 0));
    stored.resize(stored.size() - 8);
    std::vector<uint8_t> convex = ReadFile(folder + "/convex");
    convex.push_back(0xEE); // an odd length shows the alignment after the array
    // The order matters: the convex array comes before the triangle one. If the loader missed the
    // padding after the first, it would read the second count from the wrong place.
    AppendArray(stored, convex);
    AppendArray(stored, ReadFile(folder + "/triangles"));

    Mesh* loaded = NewMesh("Loaded");
    ReadMesh(*loaded, stored);
    CollisionMeshData& data = loaded->GetCollisionMeshData();
    ASSERT_NE(data.convexMesh, nullptr);
    EXPECT_EQ(static_cast<PxConvexMesh*>(data.convexMesh)->getNbVertices(), 4u);
    ASSERT_NE(data.triangleMesh, nullptr);
    EXPECT_EQ(static_cast<PxTriangleMesh*>(data.triangleMesh)->getTrianglesRemap()[1], 6u);
    EXPECT_EQ(loaded->GetVertexCount(), 24u);

    // Without a physics module the arrays are read and dropped.
    data.Cleanup();
    CleanupModule_Physics();
    Mesh* dropped = NewMesh("Dropped");
    ReadMesh(*dropped, stored);
    EXPECT_EQ(dropped->GetCollisionMeshData().convexMesh, nullptr);
    EXPECT_EQ(dropped->GetCollisionMeshData().triangleMesh, nullptr);
    EXPECT_EQ(dropped->GetVertexCount(), 24u);
    // TearDown cleans the module up again, so it has to be running by then. The checks since the
    // cleanup are EXPECTs for this reason: an ASSERT would return early and skip this line.
    InitializeModule_Physics();
}

TEST(FastCooker, NeedsAFoundation)
{
    // Makes sure the foundation exists for the second half of the test. The inner block ends the
    // log capture before that cooker is made.
    GetTestPhysicsManager();
    {
        LogCapture log;
        Vorla::FastCooker none(nullptr);
        EXPECT_EQ(none.GetCooking(), nullptr);
        EXPECT_NE(log.Text().find("Could not initialize FastCooker because PxFoundation is null."),
                  std::string::npos);
    }
    Vorla::FastCooker cooker(gFoundation);
    ASSERT_NE(cooker.GetCooking(), nullptr);
    const PxCookingParams& params = cooker.GetCooking()->getParams();
    EXPECT_EQ(params.targetPlatform, PxPlatform::eARM);
    EXPECT_EQ(params.meshCookingHint, PxMeshCookingHint::eCOOKING_PERFORMANCE);
    EXPECT_EQ(params.skinWidth, 0.025f);
    EXPECT_EQ(params.meshPreprocessParams, 0u);
}

// The caller owns the manager and ends it with DestroySingleObject.
PhysicsManager* ProduceManager()
{
    return static_cast<PhysicsManager*>(Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0,
                                                        kMemBaseObject, kCreateObjectDefault));
}

TEST(FastCooker, EachPhysicsManagerHoldsOne)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    PxCooking* cooking = manager.GetMeshCooker().GetCooking();
    ASSERT_NE(cooking, nullptr);
    // The manager's cooking object is its own, so changing parameters on one does not touch the
    // other.
    EXPECT_NE(cooking, gCooking);
    const PxCookingParams& params = cooking->getParams();
    EXPECT_EQ(params.areaTestEpsilon, 0.06f);
    EXPECT_EQ(params.meshSizePerformanceTradeOff, 0.55f);
    EXPECT_EQ(params.meshWeldTolerance, 0.0f);
    EXPECT_EQ(params.scale.mass, 1000.0f);
    EXPECT_EQ(params.scale.speed, 10.0f);
    EXPECT_FALSE(params.buildTriangleAdjacencies);

    // In this style the child starts the test binary afresh and runs this test up to the exit
    // statement, so the checks above run in the child as well. The child reports through its exit
    // code: 0 when both conditions held, 1 otherwise.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Stopping the kit is for one process only: do it in a child. A manager
    // made without the kit warns and holds no cooking object; one made while
    // the kit ran is destroyed after it stopped without touching it.
    EXPECT_EXIT(
        {
            PhysicsManager* before = ProduceManager();
            const bool held = before->GetMeshCooker().GetCooking() != nullptr;
            PhysicsManager::CleanupClass();
            LogCapture log;
            PhysicsManager* without = ProduceManager();
            const bool warned =
                log.Count("Could not initialize FastCooker because PxFoundation is null.") == 1 &&
                without->GetMeshCooker().GetCooking() == nullptr;
            DestroySingleObject(without);
            DestroySingleObject(before);
            std::exit(held && warned ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
