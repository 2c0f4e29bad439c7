/*
 * Feeds managed lists and arrays built here to the mesh script bindings, then checks the native
 * Mesh behind the wrapper or the arrays that the getters hand back. The fixture owns the meshes: a
 * test gets one from Make or Quad, and TearDown destroys the native objects. Refused calls are
 * judged by the captured log and by the mesh staying as it was.
 */
#include "Scripts/Engine/MeshScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Scripting/Scripting.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;
using ScriptingTests::LogEntries;

namespace
{
Mesh& NativeOf(MeshScript* mesh)
{
    // The cast is unchecked, so the wrapper must belong to a Mesh that still exists.
    return *static_cast<Mesh*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh)));
}

DravikClass* ValueClass(const char* name)
{
    return CoreClass("VorlaEngine", name);
}

template<class T>
DravikObject* ListOf(const char* element, std::initializer_list<T> values, int32_t capacity)
{
    // Capacity is separate from the values, so the backing array can be longer than the count: 3
    // values with capacity 4 leave one unused slot.
    DravikObject* list = dravik_list_new(ValueClass(element), capacity);
    for (T value : values)
        dravik_list_add(list, &value);
    return list;
}

template<class T>
DravikArray* ArrayOf(DravikClass* element, std::initializer_list<T> values)
{
    // sizeof(T) is both the stride and the copy size, so T must be as large as one element of the
    // managed class; a packed uint32_t can therefore fill a Color32 array.
    DravikArray* array = dravik_array_new(element, uint32_t(values.size()));
    uint32_t i = 0;
    for (T value : values)
        std::memcpy(dravik_array_addr(array, sizeof(T), i++), &value, sizeof(T));
    return array;
}

class MeshScriptTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Reads every registered wrapper again, so a test must not destroy one of these meshes
        // itself.
        for (MeshScript* mesh : m_Meshes)
            DestroySingleObject(&NativeOf(mesh));
    }
    MeshScript* Make()
    {
        MeshScript* mesh = NewMesh();
        m_Meshes.push_back(mesh);
        return mesh;
    }
    MeshScript* Quad()
    {
        MeshScript* mesh = Make();
        MeshSetVertices(mesh, ArrayOf<Vector3Script>(ValueClass("Vector3"), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        return mesh;
    }
    std::vector<MeshScript*> m_Meshes;
};
} // namespace

TEST_F(MeshScriptTest, ListsHandOverOnlyTheirCount)
{
    MeshScript* mesh = Make();
    DravikObject* vertices = ListOf<Vector3Script>("Vector3", {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}, 4);
    // Guards the premise: only with a spare fourth slot does a vertex count of 3 show that the
    // list's count was used and not its array's length.
    ASSERT_EQ(4u, dravik_array_length(dravik_list_get_items(vertices)));
    MeshSetVerticesList(mesh, vertices);
    EXPECT_EQ(3u, NativeOf(mesh).GetVertexCount());
    DravikArray* back = MeshVertices(mesh);
    ASSERT_EQ(3u, dravik_array_length(back));
    EXPECT_EQ(3.0f, static_cast<Vector3Script*>(dravik_array_addr(back, sizeof(Vector3Script), 2))->z);
}

TEST_F(MeshScriptTest, UVChannelsOutsideZeroToThreeLogAndChangeNothing)
{
    MeshScript* mesh = Quad();
    DravikObject* uvs = ListOf<Vector2Script>("Vector2", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 4);
    // 4 is the first index past the range, and -1 needs a check of the lower bound as well.
    for (int32_t channel : {4, -1})
    {
        // A fresh capture for each channel, so the expected single message belongs to one call.
        LogCapture log;
        MeshSetUVs(mesh, channel, uvs);
        EXPECT_EQ(1u, log.Count("The uv index is invalid. Must be in the range 0 to 3.")) << channel;
    }
    // Bit 0 alone is the positions set by Quad; neither refused call added a channel.
    EXPECT_EQ(1u, NativeOf(mesh).GetAvailableChannels());
    MeshSetUVs(mesh, 1, uvs);
    // Texture coordinates 1 are vertex channel 4.
    EXPECT_EQ(1u | (1u << 4), NativeOf(mesh).GetAvailableChannels());
}

TEST_F(MeshScriptTest, AMissingChannelReadsEmptyAndSilentlyButAnUnreadableMeshLogs)
{
    MeshScript* mesh = Quad();
    {
        LogCapture log;
        DravikArray* uv3 = MeshUV3(mesh);
        ASSERT_NE(nullptr, uv3);
        EXPECT_EQ(0u, dravik_array_length(uv3));
        EXPECT_TRUE(log.Text().empty()) << log.Text();
    }
    // The name is set because the final check looks for it in the log.
    NativeOf(mesh).SetName("locked");
    NativeOf(mesh).SetIsReadable(false);
    LogCapture log;
    EXPECT_EQ(0u, dravik_array_length(MeshVertices(mesh)));
    EXPECT_FALSE(log.Text().empty());
    // One vertex against the quad's four: a count that stays 4 shows the write was refused.
    MeshSetVertices(mesh, ArrayOf<Vector3Script>(ValueClass("Vector3"), {{5, 5, 5}}));
    EXPECT_EQ(4u, NativeOf(mesh).GetVertexCount());
    MeshSetTriangles(mesh, ArrayOf<int32_t>(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), {0, 1, 2}));
    EXPECT_TRUE(log.Contains("'locked'")) << log.Text();
}

TEST_F(MeshScriptTest, IndicesOfAMissingSubMeshLogWithTheMeshAsContext)
{
    MeshScript* mesh = Quad();
    MeshSetTriangles(mesh, ArrayOf<int32_t>(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), {0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(1, MeshSubMeshCount(mesh));
    EXPECT_EQ(6u, dravik_array_length(MeshGetIndices(mesh, 0)));

    LogEntries entries;
    // Sub-mesh indices start at 0, so with one sub-mesh the count itself, 1, is the first missing
    // index.
    DravikArray* none = MeshGetIndices(mesh, MeshSubMeshCount(mesh));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, dravik_array_length(none));
    ASSERT_EQ(1u, entries.entries.size());
    EXPECT_EQ(NativeOf(mesh).GetInstanceID(), entries.entries[0].instanceID);
    EXPECT_NE(std::string::npos, entries.entries[0].message.find("indices"));
    // Null triangles pass a size of 0: no indices.
    MeshSetTriangles(mesh, nullptr);
    EXPECT_EQ(0u, dravik_array_length(MeshGetIndices(mesh, 0)));
}

TEST_F(MeshScriptTest, Colors32GoAsOnePackedColourPerVertex)
{
    MeshScript* mesh = Quad();
    DravikClass* color32 = ValueClass("Color32");
    // The last value has four equal bytes, so reading it back does not depend on component order.
    MeshSetColors32(mesh, ArrayOf<uint32_t>(color32, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u}));
    const VertexData& data = NativeOf(mesh).GetVertexData();
    // An 8-bit colour of four components, not four floats.
    const ChannelInfo& color = data.GetChannel(kShaderChannelColor);
    // Four components of one byte make 4 bytes; four floats would make 16.
    EXPECT_EQ(4u, GetChannelByteSize(color.format, color.dimension));
    DravikArray* back = MeshColors32(mesh);
    ASSERT_EQ(4u, dravik_array_length(back));
    EXPECT_EQ(0x80808080u, *static_cast<uint32_t*>(dravik_array_addr(back, 4, 3)));
}
