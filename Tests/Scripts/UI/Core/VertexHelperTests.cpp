// The UI mesh builder: its channels, the record view and the copy into a real
// mesh with the vertex limit, and from the records of a watched refill.
#include "Scripts/UI/Core/VertexHelper.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/Scripting.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Every test gets a fresh fixture from GoogleTest with one helper and one mesh of its own, so
// vertices added in one test are not counted in the next. A test that makes a second helper or
// mesh has to release it itself, because TearDown knows only these two.
struct VertexHelperTest : ::testing::Test
{
    VertexHelperScript* vh = nullptr;
    MeshScript* mesh = nullptr;

    void SetUp() override
    {
        EnsureUIClasses();
        vh = NewVertexHelper();
        mesh = NewMesh();
    }
    // The helper is disposed, while the mesh is destroyed through its native object: the field
    // holds only the scripting wrapper, so the cached pointer is fetched from it first.
    void TearDown() override
    {
        VertexHelperDispose(vh);
        DestroySingleObject(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh))));
    }
    // Fills through the script method looked up by name rather than the C++ function, so an
    // exception raised on the way comes back in the Outcome and a test can check its class.
    Outcome FillMesh() { return Call(UIClass("VertexHelper"), "FillMesh", vh, {mesh}); }
    // Appends to what the helper holds. The x tags start again at 0 on each call, so two calls of
    // AddVerts(2) leave positions 0, 1, 0, 1.
    void AddVerts(int count)
    {
        for (int i = 0; i < count; ++i)
            VertexHelperAddVert(vh, {float(i), 0.0f, 0.0f}, {255, 255, 255, 255}, {0.0f, 0.0f});
    }
    // Arguments follow the runtime's invoke convention: a value type or a by-reference parameter
    // is passed as the address of the value, an object such as a list or an array as the object
    // pointer itself.
    Outcome Member(const char* name, std::vector<void*> arguments) { return Call(UIClass("VertexHelper"), name, vh, std::move(arguments)); }
    // Records whose position x is the given tag and whose uv2, uv3 are set.
    static DravikObject* Records(std::vector<int> tags)
    {
        DravikObject* list = dravik_list_new(ScriptClassOf<UIVertexScript>(), 4);
        for (int tag : tags)
        {
            // The record starts zeroed, so colour, uv0, uv1, normal and tangent stay zero. The y
            // values 2 and 3 tell uv2 and uv3 apart when the streams test reads them back.
            UIVertexScript v{};
            v.position = {float(tag), 0, 0};
            v.uv2 = {float(tag), 2};
            v.uv3 = {float(tag), 3};
            dravik_list_add(list, &v);
        }
        return list;
    }
    static DravikObject* Ints(std::vector<int32_t> values)
    {
        DravikObject* list = dravik_list_new(ScriptClassOf<Int32Element>(), 4);
        for (int32_t& value : values)
            dravik_list_add(list, &value);
        return list;
    }
    // Copies the elements out by value, so the result stays as it was when the helper is cleared
    // or refilled afterwards. T has to be the list's real element type, since the element address
    // is cast without a check.
    template <typename T>
    static std::vector<T> Items(DravikObject* list)
    {
        std::vector<T> out;
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
            out.push_back(*static_cast<T*>(dravik_list_element_addr(list, i)));
        return out;
    }
    // Reads back the x tags that AddVerts and Records wrote. The tags are small whole numbers,
    // which a float holds exactly, so the cast to int loses nothing.
    std::vector<int> PositionTags()
    {
        std::vector<int> tags;
        for (const Vector3Script& p : Items<Vector3Script>(vh->m_Positions))
            tags.push_back(int(p.x));
        return tags;
    }
    // A null array reads as an empty vector, so a test can ask for zero elements whether the mesh
    // hands out no array or one of length zero.
    template <typename T>
    static std::vector<T> Elements(DravikArray* array)
    {
        if (array == nullptr)
            return {};
        T* data = dravik_array_data<T>(array);
        return std::vector<T>(data, data + dravik_array_length(array));
    }
};

// Only the first vertex is given uv1, a normal and a tangent; the other three use the short call.
// Reading vertices 0 and 1 back therefore covers both the given values and the defaults, before
// anything is copied into the mesh.
TEST_F(VertexHelperTest, FillsTheMeshWithEveryChannelAndTheTriangles)
{
    const Color32Script red{200, 10, 20, 128};
    VertexHelperAddVert(vh, {0, 0, 0}, red, {0, 0}, {0.5f, 0.25f}, {0, 1, 0}, {0, 0, 1, 1});
    VertexHelperAddVert(vh, {0, 50, 0}, red, {0, 1});
    VertexHelperAddVert(vh, {100, 50, 0}, red, {1, 1});
    VertexHelperAddVert(vh, {100, 0, 0}, red, {1, 0});
    VertexHelperAddTriangle(vh, 0, 1, 2);
    VertexHelperAddTriangle(vh, 2, 3, 0);
    EXPECT_EQ(VertexHelperVertCount(vh), 4);
    EXPECT_EQ(VertexHelperIndexCount(vh), 6);

    UIVertexScript first{};
    VertexHelperPopulateUIVertex(vh, first, 0);
    EXPECT_EQ(first.uv1.y, 0.25f);
    EXPECT_EQ(first.normal.y, 1.0f);
    UIVertexScript second{};
    VertexHelperPopulateUIVertex(vh, second, 1);
    EXPECT_EQ(second.normal.z, -1.0f);   // the default normal and tangent
    EXPECT_EQ(second.tangent.x, 1.0f);
    EXPECT_EQ(second.tangent.w, -1.0f);

    // The mesh is read back through its own getters, so these checks cover the copy and not just
    // the helper's lists. Vertex 2 is the corner at (100, 50), and the six indices must come back
    // in the order the two triangles were added.
    ASSERT_EQ(FillMesh().exception, nullptr);
    const std::vector<Vector3Script> positions = Elements<Vector3Script>(MeshVertices(mesh));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[2].x, 100.0f);
    EXPECT_EQ(positions[2].y, 50.0f);
    const std::vector<Color32Script> colors = Elements<Color32Script>(MeshColors32(mesh));
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[3].r, 200);
    EXPECT_EQ(colors[3].a, 128);
    EXPECT_EQ(Elements<int32_t>(MeshGetIndices(mesh, 0)), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    // Clear has to empty both sides: indices left behind would refer to vertices that are gone.
    VertexHelperClear(vh);
    EXPECT_EQ(VertexHelperVertCount(vh), 0);
    EXPECT_EQ(VertexHelperIndexCount(vh), 0);
}

// A helper made from a filled mesh holds that mesh's channels and triangles.
TEST_F(VertexHelperTest, ScriptsMakeAHelperFromAMesh)
{
    const Color32Script green{10, 200, 30, 255};
    VertexHelperAddVert(vh, {0, 0, 0}, green, {0, 0}, {0.5f, 0.25f}, {0, 1, 0}, {0, 0, 1, 1});
    VertexHelperAddVert(vh, {0, 50, 0}, green, {0, 1});
    VertexHelperAddVert(vh, {100, 50, 0}, green, {1, 1});
    VertexHelperAddTriangle(vh, 0, 1, 2);
    ASSERT_EQ(FillMesh().exception, nullptr);

    // The new object is only allocated here. Its constructor is picked out below and invoked on it
    // by hand, and until then the helper's functions must not be used on it.
    DravikObject* copy = dravik_object_new(UIClass("VertexHelper"));
    DravikMethod* fromMesh = nullptr;
    // Constructors share the name .ctor, so the parameter count picks the one that takes a mesh.
    // The assertion after the loop stops the test before a null method is invoked.
    for (DravikMethod* method : dravik_class_get_methods(UIClass("VertexHelper")))
        if (std::string(dravik_method_get_name(method)) == ".ctor" && dravik_method_get_param_count(method) == 1)
            fromMesh = method;
    ASSERT_NE(fromMesh, nullptr);
    void* arguments[] = {mesh};
    DravikObject* exception = nullptr;
    // The exception slot keeps a raised exception as a value to assert on. The object is treated
    // as a helper only once the slot is known to be null.
    dravik_runtime_invoke(fromMesh, copy, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    auto* made = reinterpret_cast<VertexHelperScript*>(copy);
    EXPECT_EQ(VertexHelperVertCount(made), 3);
    EXPECT_EQ(Items<int32_t>(made->m_Indices), (std::vector<int32_t>{0, 1, 2}));
    UIVertexScript v{};
    VertexHelperPopulateUIVertex(made, v, 0);
    // Vertex 0 carries the values given explicitly, vertex 2 the defaults, such as the normal z of
    // -1. Both must survive the trip from helper to mesh to helper.
    EXPECT_EQ(std::vector<float>({v.uv1.x, v.uv1.y, v.normal.y, v.tangent.z}), std::vector<float>({0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(v.color.g, 200);
    VertexHelperPopulateUIVertex(made, v, 2);
    EXPECT_EQ(std::vector<float>({v.position.x, v.position.y, v.uv0.x, v.normal.z}), std::vector<float>({100, 50, 1, -1}));
    // TearDown disposes only the fixture's helper, so the one built here is released by the test.
    VertexHelperDispose(made);
}

TEST_F(VertexHelperTest, TheRecordsLaterUVsAreNotKeptButCanBeSet)
{
    UIVertexScript record{};
    record.position = {1, 2, 3};
    record.color = {1, 2, 3, 4};
    record.uv2 = {7, 7};
    record.uv3 = {8, 8};
    record.normal = {0, 0, -1};
    // Adding a record stores zeros for uv2 and uv3 although the record holds 7 and 8. Setting the
    // same record on the existing vertex afterwards writes all four uv sets, so the two calls are
    // not interchangeable.
    VertexHelperAddVert(vh, record);
    UIVertexScript back{};
    VertexHelperPopulateUIVertex(vh, back, 0);
    EXPECT_EQ(back.position.z, 3.0f);
    EXPECT_EQ(back.color.a, 4);
    EXPECT_EQ(back.uv2.x, 0.0f);
    EXPECT_EQ(back.uv3.y, 0.0f);

    VertexHelperSetUIVertex(vh, record, 0);
    VertexHelperPopulateUIVertex(vh, back, 0);
    EXPECT_EQ(back.uv2.x, 7.0f);
    EXPECT_EQ(back.uv3.y, 8.0f);
}

// The same difference between adding and setting, reached through the script methods. The record
// and the index both go in by address, and PopulateUIVertex writes its answer into the caller's
// record.
TEST_F(VertexHelperTest, ScriptsAddReadAndWriteRecords)
{
    UIVertexScript record{};
    record.position = {1, 2, 3};
    record.uv1 = {5, 6};
    record.uv2 = {7, 7};
    record.uv3 = {8, 8};
    ASSERT_EQ(Member("AddVert", {&record}).exception, nullptr);
    UIVertexScript back{};
    int32_t index = 0;
    ASSERT_EQ(Member("PopulateUIVertex", {&back, &index}).exception, nullptr);
    EXPECT_EQ(back.uv1.y, 6.0f);
    EXPECT_EQ(back.uv2.x, 0.0f);
    EXPECT_EQ(back.uv3.y, 0.0f);
    ASSERT_EQ(Member("SetUIVertex", {&record, &index}).exception, nullptr);
    ASSERT_EQ(Member("PopulateUIVertex", {&back, &index}).exception, nullptr);
    EXPECT_EQ(back.uv3.y, 8.0f);
    // One vertex exists, so index 1 equals the count and is the first one out of range.
    index = 1;
    EXPECT_EQ(Member("PopulateUIVertex", {&back, &index}).ExceptionClass(), "System.ArgumentOutOfRangeException");
}

TEST_F(VertexHelperTest, QuadsAddTwoTrianglesAfterTheVerticesThereAre)
{
    struct Case
    {
        // The number of vertices already in the helper, and the length of the array handed to
        // AddUIVertexQuad. The expected indices start at the number before: with 4 there, the new
        // quad is 4 5 6 and 6 7 4.
        int before, records;
        std::vector<int32_t> indices;
        const char* exception;
    } const cases[] = {
        {0, 4, {0, 1, 2, 2, 3, 0}, ""},
        {4, 4, {4, 5, 6, 6, 7, 4}, ""},
        {0, 3, {}, "System.IndexOutOfRangeException"},   // the three are kept
    };
    // With three records, the vertices are added one by one until the fourth element is read past
    // the array's end. The exception comes before the triangles, so the count rises by three while
    // the index list stays empty.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " before, " << c.records << " records");
        VertexHelperClear(vh);
        AddVerts(c.before);
        DravikArray* quad = dravik_array_new(ScriptClassOf<UIVertexScript>(), uint32_t(c.records));
        for (int i = 0; i < c.records; ++i)
            dravik_array_data<UIVertexScript>(quad)[i].position = {float(10 + i), 0, 0};
        EXPECT_EQ(Member("AddUIVertexQuad", {quad}).ExceptionClass(), c.exception);
        EXPECT_EQ(VertexHelperVertCount(vh), c.before + c.records);
        EXPECT_EQ(Items<int32_t>(vh->m_Indices), c.indices);
    }

    // One quad streams back with its shared corners repeated.
    VertexHelperClear(vh);
    DravikArray* quad = dravik_array_new(ScriptClassOf<UIVertexScript>(), 4);
    for (int i = 0; i < 4; ++i)
        dravik_array_data<UIVertexScript>(quad)[i].position = {float(i), 0, 0};
    ASSERT_EQ(Member("AddUIVertexQuad", {quad}).exception, nullptr);
    // The list starts with one record tagged 9. It is missing from the expected tags, so
    // GetUIVertexStream has to replace the list's contents, not append to them.
    DravikObject* stream = Records({9});
    ASSERT_EQ(Member("GetUIVertexStream", {stream}).exception, nullptr);
    std::vector<int> tags;
    for (const UIVertexScript& v : Items<UIVertexScript>(stream))
        tags.push_back(int(v.position.x));
    // The stream holds one record per index, not per vertex: four vertices with indices 0 1 2 2 3
    // 0 give six records, with corners 0 and 2 written twice.
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(Member("GetUIVertexStream", {nullptr}).exception, nullptr);
}

TEST_F(VertexHelperTest, StreamsReplaceTheVerticesAndAppendOrRenumberTheIndices)
{
    // The helper starts each case with vertices 0..3 and one quad's indices.
    struct Case
    {
        // The two members treat indices differently. AddUIVertexStream appends the given indices
        // as they are, so 7 8 9 go in unshifted even when only three vertices remain.
        // AddUIVertexTriangleStream drops the old indices and counts 0, 1, 2 and on, one per
        // record. A null record list leaves the vertices alone in both.
        const char* member;
        std::vector<int> records;   // empty: null list
        bool withIndices;           // AddUIVertexStream's indices 7, 8, 9
        std::vector<int> positions;
        std::vector<int32_t> indices;
    } const cases[] = {
        {"AddUIVertexStream", {20, 21, 22}, true, {20, 21, 22}, {0, 1, 2, 2, 3, 0, 7, 8, 9}},
        {"AddUIVertexStream", {20, 21, 22}, false, {20, 21, 22}, {0, 1, 2, 2, 3, 0}},
        {"AddUIVertexStream", {}, true, {0, 1, 2, 3}, {0, 1, 2, 2, 3, 0, 7, 8, 9}},
        {"AddUIVertexTriangleStream", {20, 21, 22, 23, 24, 25}, false, {20, 21, 22, 23, 24, 25}, {0, 1, 2, 3, 4, 5}},
        {"AddUIVertexTriangleStream", {}, false, {0, 1, 2, 3}, {0, 1, 2, 2, 3, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.member << " of " << c.records.size() << " records");
        VertexHelperClear(vh);
        // Four vertices and six indices are put back before each case, so a stream that wrongly
        // kept or dropped old content shows up in the expected lists.
        AddVerts(4);
        VertexHelperAddTriangle(vh, 0, 1, 2);
        VertexHelperAddTriangle(vh, 2, 3, 0);
        DravikObject* records = c.records.empty() ? nullptr : Records(c.records);
        std::vector<void*> arguments{records};
        // Only AddUIVertexStream takes a second list. The argument count has to match the method,
        // so nothing is pushed for the triangle stream, while a missing index list is passed as an
        // explicit null.
        if (std::string_view(c.member) == "AddUIVertexStream")
            arguments.push_back(c.withIndices ? Ints({7, 8, 9}) : nullptr);
        ASSERT_EQ(Member(c.member, arguments).exception, nullptr);
        EXPECT_EQ(PositionTags(), c.positions);
        EXPECT_EQ(Items<int32_t>(vh->m_Indices), c.indices);
        // The channels are parallel lists, so replacing the positions must bring the normals to
        // the same length.
        EXPECT_EQ(Items<Vector3Script>(vh->m_Normals).size(), c.positions.size());
        if (!c.records.empty())   // streams keep all four uv sets
        {
            // Records gave each uv2 a y of 2 and each uv3 its own tag as x, so for the records 20,
            // 21, 22 the last uv3 must read 22.
            EXPECT_EQ(Items<Vector2Script>(vh->m_Uv2S).back().y, 2.0f);
            EXPECT_EQ(Items<Vector2Script>(vh->m_Uv3S).back().x, float(c.records.back()));
        }
    }
}

TEST_F(VertexHelperTest, SixtyFiveThousandVerticesRaiseAndLeaveTheMeshEmpty)
{
    // The largest count that still fits: 64999 vertices fill the mesh, and the one added below
    // makes 65000, which raises.
    AddVerts(64999);
    ASSERT_EQ(FillMesh().exception, nullptr);
    EXPECT_EQ(dravik_array_length(MeshVertices(mesh)), 64999u);

    AddVerts(1);
    const Outcome outcome = FillMesh();
    EXPECT_EQ(outcome.ExceptionClass(), "System.ArgumentException");
    // The mesh held 64999 vertices from the first fill. Finding none shows that the failed fill
    // cleared the old content instead of leaving it in place.
    EXPECT_EQ(Elements<Vector3Script>(MeshVertices(mesh)).size(), 0u);
}
} // namespace

// The text's bulk refill against Clear and one AddUIVertexQuad per quad: the
// same elements, counts, versions and zeroed backing past the count.
TEST_F(VertexHelperTest, ScaledQuadsLeaveTheListsAsClearAndQuadsDo)
{
    VertexHelperScript* reference = NewVertexHelper();
    // Both helpers get the same 24 vertices and 72 indices. That leaves room for the 8 vertices
    // and 12 indices of the refill, and non-zero old elements past them that have to be zeroed as
    // Clear would do.
    for (VertexHelperScript* h : {vh, reference})
        for (int i = 0; i < 24; ++i)
        {
            VertexHelperAddVert(h, {float(i), 1, 2}, {1, 2, 3, 4}, {5, 6}, {7, 8}, {0, 1, 0}, {1, 2, 3, 4});
            VertexHelperAddTriangle(h, i, i, i);
        }
    // Pooled lists come with versions of their own: their steps are compared.
    auto lists = [](VertexHelperScript* h) {
        return std::vector<DravikObject*>{h->m_Positions, h->m_Colors, h->m_Uv0S, h->m_Uv1S, h->m_Uv2S,
                                          h->m_Uv3S, h->m_Normals, h->m_Tangents, h->m_Indices};
    };
    // Holds 18 versions, the nine lists of vh first and then the nine of the reference. The
    // comparison below relies on this order when it reads before[i] and before[9 + i].
    std::vector<int32_t> before;
    for (VertexHelperScript* h : {vh, reference})
        for (DravikObject* list : lists(h))
            before.push_back(reinterpret_cast<CorlibList*>(list)->version);
    // Ten records make two quads and two left over. The refill must use the first eight and drop
    // the rest, as the count of 8 at the end confirms.
    std::vector<UIVertexScript> records(10);
    for (int i = 0; i < 10; ++i)
    {
        UIVertexScript& v = records[size_t(i)];
        v.position = {float(i) * 3, -float(i), 0.5f * float(i)};
        v.color = {uint8_t(i), 20, 30, 40};
        v.uv0 = {float(i), 0.25f};
        v.uv1 = {0.5f, float(i)};
        v.uv2 = {9, 9};
        v.uv3 = {8, 8};
        v.normal = {0, 0, float(-i)};
        v.tangent = {float(i), 0, 0, -1};
    }
    const float scale = 0.5f;
    const Vector2Script offset{0.25f, -0.75f};
    ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 10, scale, offset, true));

    VertexHelperClear(reference);
    DravikArray* quad = dravik_array_new(ScriptClassOf<UIVertexScript>(), 4);
    for (int i = 0; i < 8; ++i)
    {
        UIVertexScript v = records[size_t(i)];
        // The placement written out: x and y are scaled and then moved, z is only scaled. Record 2
        // at (6, -2, 1) becomes (3.25, -1.75, 0.5).
        v.position = {v.position.x * scale + offset.x, v.position.y * scale + offset.y, v.position.z * scale};
        // One four-element array serves both quads. Its slot is i & 3, and it is handed over when
        // slot 3 is filled, after records 3 and 7, before the next quad overwrites it.
        dravik_array_data<UIVertexScript>(quad)[i & 3] = v;
        if ((i & 3) == 3)
            VertexHelperAddUIVertexQuad(reference, quad);
    }

    // Each list's version must have advanced by as many steps as the same list in the reference.
    // Code that detects changes by version then sees no difference between the two ways of
    // refilling.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(reinterpret_cast<CorlibList*>(lists(vh)[i])->version - before[i],
                  reinterpret_cast<CorlibList*>(lists(reference)[i])->version - before[9 + i]) << "list " << i;
    // Compares raw backing arrays, including what lies past the count. Pooled lists may differ in
    // capacity, so only the shorter length is compared. A failed ASSERT returns from the lambda
    // alone, and the remaining lists are still checked.
    auto same = [](DravikObject* a, DravikObject* b, size_t elementSize, const char* name) {
        SCOPED_TRACE(name);
        auto* la = reinterpret_cast<CorlibList*>(a);
        auto* lb = reinterpret_cast<CorlibList*>(b);
        ASSERT_EQ(la->size, lb->size);
        const size_t n = std::min(dravik_array_length(la->items), dravik_array_length(lb->items));
        EXPECT_EQ(std::memcmp(dravik_array_data<char>(la->items), dravik_array_data<char>(lb->items), n * elementSize), 0);
    };
    same(vh->m_Positions, reference->m_Positions, sizeof(Vector3Script), "positions");
    same(vh->m_Colors, reference->m_Colors, sizeof(Color32Script), "colors");
    same(vh->m_Uv0S, reference->m_Uv0S, sizeof(Vector2Script), "uv0");
    same(vh->m_Uv1S, reference->m_Uv1S, sizeof(Vector2Script), "uv1");
    same(vh->m_Uv2S, reference->m_Uv2S, sizeof(Vector2Script), "uv2");
    same(vh->m_Uv3S, reference->m_Uv3S, sizeof(Vector2Script), "uv3");
    same(vh->m_Normals, reference->m_Normals, sizeof(Vector3Script), "normals");
    same(vh->m_Tangents, reference->m_Tangents, sizeof(Vector4Script), "tangents");
    same(vh->m_Indices, reference->m_Indices, sizeof(int32_t), "indices");
    EXPECT_EQ(VertexHelperVertCount(vh), 8);
    EXPECT_EQ(Items<int32_t>(vh->m_Indices), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    // More than the lists hold: nothing changes and the caller goes quad by quad.
    std::vector<UIVertexScript> many(4096);
    // The version is noted so that a refused refill can be shown to have touched nothing:
    // returning false must leave both count and version as they were, or the caller's fallback
    // would start from a half-written helper.
    const int32_t version = reinterpret_cast<CorlibList*>(vh->m_Positions)->version;
    EXPECT_FALSE(VertexHelperSetScaledQuads(vh, many.data(), int32_t(many.size()), 1.0f, {0, 0}, false));
    EXPECT_EQ(VertexHelperVertCount(vh), 8);
    EXPECT_EQ(reinterpret_cast<CorlibList*>(vh->m_Positions)->version, version);
    VertexHelperDispose(reference);
}

// The bulk refill's channels bit for bit against the one-vertex placement,
// over signed zeros, a subnormal, values that overflow and a NaN, with and
// without the move: a quad's stores must neither change a bit nor spill
// into the next element.
TEST_F(VertexHelperTest, ScaledQuadsKeepEveryBitOfThePlacedRecords)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Twelve values for twelve records. The shifts used below, such as (i + 5) % 12 for y, send
    // every value through each position component and mix different odd values in one record:
    // record 6 has a NaN x and -0.0 for y and z.
    const float values[] = {0.0f, -0.0f, 1e-40f, -3e38f, 1.5f, -2.25f, nan, 7.0f, 3e38f, -1e-40f, 12.5f, -0.0f};
    std::vector<UIVertexScript> records(12);
    for (int i = 0; i < 12; ++i)
    {
        UIVertexScript& v = records[size_t(i)];
        v.position = {values[i], values[(i + 5) % 12], values[(i + 7) % 12]};
        v.normal = {values[(i + 1) % 12], -0.0f, float(i)};
        v.color = {uint8_t(i), uint8_t(255 - i), uint8_t(3 * i), uint8_t(i + 100)};
        v.uv0 = {float(i) + 0.5f, values[(i + 3) % 12]};
        v.uv1 = {values[(i + 9) % 12], -float(i)};
        v.uv2 = {9, 9};
        v.uv3 = {8, 8};
        v.tangent = {float(i), values[(i + 2) % 12], -0.0f, -1};
    }
    // Adding 0.0 to -0.0 gives +0.0, so whether the offset is added at all can show in the bytes.
    // The last case pairs a non-zero offset with moves off, and at scale 2 the value -3e38
    // overflows to minus infinity.
    struct Case
    {
        float scale;
        Vector2Script offset;
        bool moves;
    } cases[] = {
        {0.5f, {0.25f, -0.75f}, true}, {1.0f, {0.0f, 0.0f}, false}, {-1.0f, {0.0f, 0.0f}, false},
        {2.0f, {-0.0f, 3.0f}, true},   {1.0f, {5.0f, 0.0f}, false},
    };
    // Comparing bytes instead of floats lets a NaN equal itself and keeps -0.0 apart from 0.0,
    // both of which a float comparison would get the other way round.
    auto bytes = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
    // Element i of a list's backing, as bytes.
    auto item = [](DravikObject* list, size_t element, int i) {
        return std::string(dravik_array_data<char>(reinterpret_cast<CorlibList*>(list)->items) + size_t(i) * element, element);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " moves " << c.moves);
        VertexHelperClear(vh);
        // Sixteen vertices for a refill of twelve: the last four are guards. They are filled with
        // ones so that an element the refill failed to clear cannot pass for zero.
        for (int i = 0; i < 16; ++i)
            VertexHelperAddVert(vh, {1, 1, 1}, {1, 1, 1, 1}, {1, 1}, {1, 1}, {1, 1, 1}, {1, 1, 1, 1});
        // Room for the three quads' indices, whatever the list held before.
        for (int i = 0; i < 6; ++i)
            VertexHelperAddTriangle(vh, 0, 1, 2);
        ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 12, c.scale, c.offset, c.moves));
        ASSERT_EQ(VertexHelperVertCount(vh), 12);
        for (int i = 0; i < 12; ++i)
        {
            SCOPED_TRACE(i);
            const UIVertexScript& v = records[size_t(i)];
            // The expected position comes from the shared one-vertex function, called with the
            // same scale, offset and flag. The other channels must be copied from the record
            // unchanged.
            const Vector3Script placed = ScaledPosition(v.position, c.scale, c.offset, c.moves);
            EXPECT_EQ(item(vh->m_Positions, 12, i), bytes(&placed, 12));
            EXPECT_EQ(item(vh->m_Normals, 12, i), bytes(&v.normal, 12));
            EXPECT_EQ(item(vh->m_Colors, 4, i), bytes(&v.color, 4));
            EXPECT_EQ(item(vh->m_Uv0S, 8, i), bytes(&v.uv0, 8));
            EXPECT_EQ(item(vh->m_Uv1S, 8, i), bytes(&v.uv1, 8));
            EXPECT_EQ(item(vh->m_Tangents, 16, i), bytes(&v.tangent, 16));
        }
        // The backing past the count is cleared, not written by the last quad.
        const std::pair<DravikObject*, size_t> lists[] = {{vh->m_Positions, 12}, {vh->m_Normals, 12}, {vh->m_Colors, 4},
                                                          {vh->m_Uv0S, 8},       {vh->m_Uv1S, 8},     {vh->m_Tangents, 16}};
        // A wide store for the last quad could run on into element 12. Any byte other than zero in
        // the four guards means a spill, or old ones that were not cleared.
        for (auto [list, element] : lists)
            for (int i = 12; i < 16; ++i)
                EXPECT_EQ(item(list, element, i), std::string(element, '\0')) << "element " << i;
    }
}

// A refill's index list names each quad's corners 0 1 2, 2 3 0 from its
// first vertex, for quad counts around the two-quad steps, and clears what
// the list held past it.
TEST_F(VertexHelperTest, ScaledQuadsListEachQuadsTwoTriangles)
{
    // 404 records are 101 quads and need 606 indices, which the 202 triangles added below provide
    // exactly. No refill in this test therefore runs out of room.
    std::vector<UIVertexScript> records(404);
    for (int i = 0; i < 404; ++i)
        VertexHelperAddVert(vh, {1, 1, 1}, {1, 1, 1, 1}, {1, 1});
    for (int i = 0; i < 202; ++i)
        VertexHelperAddTriangle(vh, 7, 7, 7);
    // The largest count comes first so that the smaller ones have stale indices to clear. 7 rounds
    // down to one quad, 0 must leave an empty list, and 44 grows again after it. Odd and even quad
    // counts both occur.
    for (const int32_t count : {404, 4, 8, 12, 16, 20, 7, 0, 44})
    {
        SCOPED_TRACE(count);
        ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), count, 1.0f, {0.0f, 0.0f}, false));
        std::vector<int32_t> expected;
        // Quad q starts at vertex q * 4, so quad 2 lists 8 9 10 and 10 11 8. The integer division
        // drops an incomplete last quad.
        for (int32_t q = 0; q < count / 4; ++q)
            for (const int32_t k : {0, 1, 2, 2, 3, 0})
                expected.push_back(q * 4 + k);
        auto* list = reinterpret_cast<CorlibList*>(vh->m_Indices);
        ASSERT_EQ(list->size, int32_t(expected.size()));
        const int32_t* items = dravik_array_data<int32_t>(list->items);
        EXPECT_EQ(std::vector<int32_t>(items, items + list->size), expected);
        // Runs to the end of the backing array, not just to the old count, so any stale index left
        // from a larger refill is found.
        for (uint32_t i = uint32_t(list->size); i < dravik_array_length(list->items); ++i)
            EXPECT_EQ(items[i], 0) << "element " << i;
    }
}

namespace
{
// A mesh as the canvas takes it: vertex layout and bytes, indices, bounds.
std::string MeshBytes(MeshScript* script)
{
    const auto* mesh = static_cast<Mesh*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(script)));
    const VertexData& vd = mesh->GetVertexData();
    std::string out(reinterpret_cast<const char*>(vd.GetChannels()), sizeof(ChannelInfo) * kShaderChannelCount);
    out.append(reinterpret_cast<const char*>(vd.GetDataPtr()), vd.GetDataSize());
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    mesh->GetIndices(indices, 0, false);
    out.append(reinterpret_cast<const char*>(indices.data()), indices.size() * sizeof(uint32_t));
    out += char(mesh->GetIndexFormat());
    const AABB& bounds = mesh->GetLocalAABB();
    out.append(reinterpret_cast<const char*>(&bounds), sizeof bounds);
    const AABB& sub = mesh->GetSubMesh(0).localAABB;
    out.append(reinterpret_cast<const char*>(&sub), sizeof sub);
    return out;
}
} // namespace

// The mesh written from the records a refill noted against the mesh written
// from the lists it left, over the placement cases and odd values of the
// bitwise test, and quad counts of one to many.
TEST_F(VertexHelperTest, ANotedRefillFillsTheMeshAsItsListsDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Thirteen values against quads of four: since the two lengths share no factor, over 404
    // records each value comes to stand at all four corners of a quad.
    const float values[] = {0.0f, -0.0f, 1e-40f, -3e38f, 1.5f, -2.25f, nan, 7.0f, 3e38f, -1e-40f, 12.5f, -0.0f, 100.0f};
    std::vector<UIVertexScript> records(404);
    for (size_t i = 0; i < records.size(); ++i)
    {
        UIVertexScript& v = records[i];
        v.position = {values[i % 13] + float(i), values[(i + 5) % 13], values[(i + 7) % 13]};
        v.normal = {values[(i + 1) % 13], -0.0f, float(i)};
        v.color = {uint8_t(i), uint8_t(255 - i), uint8_t(3 * i), uint8_t(i + 100)};
        v.uv0 = {float(i) + 0.5f, values[(i + 3) % 13]};
        v.uv1 = {values[(i + 9) % 13], -float(i)};
        v.uv2 = {9, 9};
        v.uv3 = {8, 8};
        v.tangent = {float(i), values[(i + 2) % 13], -0.0f, -1};
    }
    struct Case
    {
        int32_t count;
        float scale;
        Vector2Script offset;
        bool moves;
    } cases[] = {
        {404, 0.5f, {0.25f, -0.75f}, true}, {8, 1.0f, {0.0f, 0.0f}, false}, {7, -1.0f, {0.0f, 0.0f}, false},
        {100, 2.0f, {-0.0f, 3.0f}, true},   {4, 1.0f, {5.0f, 0.0f}, false},
    };
    // Room in every list for the most vertices.
    for (int i = 0; i < 404; ++i)
        VertexHelperAddVert(vh, {1, 1, 1}, {1, 1, 1, 1}, {1, 1});
    for (int i = 0; i < 202; ++i)
        VertexHelperAddTriangle(vh, 0, 1, 2);
    // The same helper fills both meshes in each case: this one from its lists, the fixture's mesh
    // from the noted records. Both meshes are reused as the counts go up and down, so leftovers
    // from a larger fill would show as well.
    MeshScript* general = NewMesh();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " scale " << c.scale << " moves " << c.moves);
        // The watch has to be alive before the refill it is to note, and it lasts for one case
        // only, so each case begins without a note.
        ScaledQuadsWatch watch(vh);
        ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), c.count, c.scale, c.offset, c.moves));
        ASSERT_NE(watch.LastRefill(), nullptr);
        // The note holds the count rounded down to whole quads: 7 becomes 4.
        EXPECT_EQ(watch.LastRefill()->count, c.count & ~3);
        // The note refers to the caller's records and holds no copy of them, so the vector must
        // stay alive and unchanged until the mesh has been filled.
        VertexHelperFillMeshFromRecords(vh, mesh, *watch.LastRefill());
        VertexHelperFillMesh(vh, general);
        EXPECT_EQ(MeshBytes(mesh), MeshBytes(general));
        EXPECT_EQ(Elements<int32_t>(MeshGetIndices(mesh, 0)), Elements<int32_t>(MeshGetIndices(general, 0)));
    }
    // The records write the vertices: a helper written after its refill
    // differs in the mesh, which is why only a caller that knows nothing
    // wrote it may fill from them.
    ScaledQuadsWatch watch(vh);
    ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 8, 1.0f, {0, 0}, false));
    UIVertexScript moved = records[0];
    moved.position.x = 1234.0f;
    // This changes the lists only. The mesh filled from the lists gets x 1234, the one filled from
    // the note still gets the record's own x.
    VertexHelperSetUIVertex(vh, moved, 0);
    VertexHelperFillMeshFromRecords(vh, mesh, *watch.LastRefill());
    VertexHelperFillMesh(vh, general);
    EXPECT_NE(MeshBytes(mesh), MeshBytes(general));
    EXPECT_EQ(Elements<Vector3Script>(MeshVertices(general))[0].x, 1234.0f);
    EXPECT_EQ(Elements<Vector3Script>(MeshVertices(mesh))[0].x, records[0].position.x);
    DestroySingleObject(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(general))));
}

// What a watch notes: its own helper's refills only, the last one, none once
// a refill finds no room; an inner watch of the same helper takes the note
// and the outer forgets its own.
TEST_F(VertexHelperTest, AWatchNotesOnlyItsHelpersLastRefill)
{
    std::vector<UIVertexScript> records(8);
    std::vector<UIVertexScript> many(4096);
    VertexHelperScript* other = NewVertexHelper();
    // Room for two quads in each helper, whatever its lists held before.
    for (VertexHelperScript* helper : {vh, other})
    {
        for (int i = 0; i < 8; ++i)
            VertexHelperAddVert(helper, {float(i), 0.0f, 0.0f}, {255, 255, 255, 255}, {0.0f, 0.0f});
        for (int i = 0; i < 4; ++i)
            VertexHelperAddTriangle(helper, 0, 1, 2);
    }
    {
        ScaledQuadsWatch watch(vh);
        EXPECT_EQ(watch.LastRefill(), nullptr);
        // A refill of a helper nobody watches succeeds as usual and leaves the note of the watch
        // empty.
        ASSERT_TRUE(VertexHelperSetScaledQuads(other, records.data(), 8, 1.0f, {0, 0}, false));
        EXPECT_EQ(watch.LastRefill(), nullptr);
        ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 8, 1.0f, {0, 0}, false));
        ASSERT_NE(watch.LastRefill(), nullptr);
        // The same address, so what is noted is the caller's own array.
        EXPECT_EQ(watch.LastRefill()->records, records.data());
        // The failed refill wipes the note of the successful one before it. A caller therefore
        // cannot fill a mesh from records that no longer stand for the latest refill.
        EXPECT_FALSE(VertexHelperSetScaledQuads(vh, many.data(), int32_t(many.size()), 1.0f, {0, 0}, false));
        EXPECT_EQ(watch.LastRefill(), nullptr);
        ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 4, 1.0f, {0, 0}, false));
        ASSERT_NE(watch.LastRefill(), nullptr);
        {
            // The two watches are nested with the unrelated helper's innermost. The refill of vh
            // has to get past that one to reach inner, and must also clear the note of the outer
            // watch, which was set just above.
            ScaledQuadsWatch inner(vh);
            ScaledQuadsWatch innermost(other);
            ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 8, 1.0f, {0, 0}, false));
            EXPECT_EQ(innermost.LastRefill(), nullptr);
            ASSERT_NE(inner.LastRefill(), nullptr);
            EXPECT_EQ(inner.LastRefill()->count, 8);
            EXPECT_EQ(watch.LastRefill(), nullptr);
        }
        // Both inner watches are gone at the end of their block, and the outer one receives notes
        // again.
        ASSERT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 8, 1.0f, {0, 0}, false));
        EXPECT_NE(watch.LastRefill(), nullptr);
    }
    // With no watch alive, refills go on as before.
    EXPECT_TRUE(VertexHelperSetScaledQuads(vh, records.data(), 8, 1.0f, {0, 0}, false));
    VertexHelperDispose(other);
}
