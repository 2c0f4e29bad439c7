/*
 * Exercises the script-facing mesh functions with managed arrays built from native values. ArrayOf
 * copies native data into a script array, the functions under test move it into or out of the
 * Mesh, and At reads single elements back. Most tests start from the four-vertex quad of FillQuad,
 * because the vertex count has to exist before other channels or indices can refer to it.
 * MeshHolder owns the mesh and destroys it at the end of the test.
 */
#include "Runtime/Graphics/Mesh/MeshScripting.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Produces the object directly through Object::Produce, so the caller owns it and has to destroy
// it with DestroySingleObject.
Mesh* NewMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    return mesh;
}

// T must have the element layout of klass, because the values are copied as raw bytes. An empty
// array skips the copy, as it has no element 0 whose address could be taken.
template<class T>
ScriptingArrayPtr ArrayOf(ScriptingClassPtr klass, const T* values, uint32_t count)
{
    ScriptingArrayPtr array = scripting_array_new(klass, sizeof(T), count);
    if (count != 0)
        memcpy(scripting_array_element_ptr(array, 0, sizeof(T)), values, sizeof(T) * count);
    return array;
}

template<class T>
T At(ScriptingArrayPtr array, uint32_t i)
{
    T value;
    memcpy(&value, scripting_array_element_ptr(array, i, sizeof(T)), sizeof(T));
    return value;
}

// Ties the mesh's lifetime to the test scope, so a failing ASSERT that returns early still
// destroys it.
struct MeshHolder
{
    Mesh* mesh;
    explicit MeshHolder(const char* name = "scripted") : mesh(NewMesh(name)) {}
    ~MeshHolder() { DestroySingleObject(mesh); }
};

// Sets four corner positions, which also fixes the vertex count at 4 for the calls that follow.
void FillQuad(Mesh& mesh)
{
    const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
    ScriptingArrayPtr array = ArrayOf(GetCoreScriptingClasses().vector3, p, 4);
    SetMeshComponentFromArrayFromScript(mesh, kShaderChannelPosition, 0, 3, array, 4);
}
} // namespace

TEST(MeshScripting, ChannelsGoInAndOutThroughScriptArrays)
{
    MeshHolder m;
    FillQuad(*m.mesh);
    ASSERT_EQ(4u, m.mesh->GetVertexCount());
    const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) };
    SetMeshComponentFromArrayFromScript(*m.mesh, kShaderChannelTexCoord1, 0, 2,
                                        ArrayOf(GetCoreScriptingClasses().vector2, uv, 4), 4);
    EXPECT_TRUE(MeshScripting::HasChannel(m.mesh, kShaderChannelTexCoord1));
    EXPECT_FALSE(MeshScripting::HasChannel(m.mesh, kShaderChannelColor));
    // An index outside the channel range must be answered with false rather than used for a
    // lookup.
    EXPECT_FALSE(MeshScripting::HasChannel(m.mesh, -1));

    // UV1 read back as Vector4: z and w are zero.
    ScriptingArrayPtr wide = AllocExtractMeshComponentFromScript(*m.mesh, kShaderChannelTexCoord1, 0, 4);
    ASSERT_EQ(4u, GetScriptingArraySize(wide));
    const Vector4f v2 = At<Vector4f>(wide, 2);
    EXPECT_EQ(1.0f, v2.x);
    EXPECT_EQ(1.0f, v2.y);
    EXPECT_EQ(0.0f, v2.w);
    // A vertex element has at most four components, so a request for five yields a null array
    // instead of a wider read.
    EXPECT_EQ(nullptr, AllocExtractMeshComponentFromScript(*m.mesh, kShaderChannelTexCoord1, 0, 5));

    const ColorRGBA32 c[4] = { ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                               ColorRGBA32(0, 0, 255, 0) };
    // The format argument is 1 for byte colours here and 0 for floats. The channel is written as
    // bytes and read back both ways, so 255 must come out as 1.0 in the float array.
    SetMeshComponentFromArrayFromScript(*m.mesh, kShaderChannelColor, 1, 4,
                                        ArrayOf(GetCoreScriptingClasses().color32, c, 4), 4);
    ScriptingArrayPtr floats = AllocExtractMeshComponentFromScript(*m.mesh, kShaderChannelColor, 0, 4);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), At<ColorRGBAf>(floats, 0));
    ScriptingArrayPtr bytes = AllocExtractMeshComponentFromScript(*m.mesh, kShaderChannelColor, 1, 4);
    EXPECT_EQ(255, At<ColorRGBA32>(bytes, 3).b);

    // A null array removes the channel.
    SetMeshComponentFromArrayFromScript(*m.mesh, kShaderChannelTexCoord1, 0, 2, nullptr, 0);
    EXPECT_FALSE(MeshScripting::HasChannel(m.mesh, kShaderChannelTexCoord1));
}

TEST(MeshScripting, IndicesOfSubMeshMinusOneLeaveOneSubMesh)
{
    MeshHolder m;
    FillQuad(*m.mesh);
    // Three submeshes exist beforehand, so the count of one afterwards is the effect of passing
    // -1.
    m.mesh->SetSubMeshCount(3, false);
    const int32_t tri[6] = { 0, 1, 2, 0, 2, 3 };
    SetMeshIndicesFromScript(*m.mesh, -1, kPrimitiveTriangles, ArrayOf(GetCommonScriptingClasses().int_32, tri, 6), 6,
                             true, 0);
    EXPECT_EQ(1u, m.mesh->GetSubMeshCount());
    ScriptingArrayPtr back = AllocExtractMeshIndicesFromScript(*m.mesh, 0, true);
    ASSERT_EQ(6u, GetScriptingArraySize(back));
    EXPECT_EQ(3, At<int32_t>(back, 5));

    LogCapture log;
    // Submesh 4 does not exist: the call logs and returns an empty array, not null, so a script
    // can iterate over the result.
    ScriptingArrayPtr none = AllocExtractMeshIndicesFromScript(*m.mesh, 4, true);
    EXPECT_EQ(0u, GetScriptingArraySize(none));
    EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST(MeshScripting, ACountAboveTheArrayLengthIsAnArgumentError)
{
    MeshHolder m;
    FillQuad(*m.mesh);
    const int32_t tri[3] = { 0, 1, 2 };
    ScriptingArrayPtr array = ArrayOf(GetCommonScriptingClasses().int_32, tri, 3);
    // The raise unwinds to the invoker of the internal call, here the test.
    bool raised = false;
    try
    {
        // The count claims 300 indices where the array has 3. The check has to raise before
        // anything is stored, which the total index count of 0 confirms.
        SetMeshIndicesFromScript(*m.mesh, 0, kPrimitiveTriangles, array, 300, true, 0);
    }
    catch (const DravikManagedException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(0u, m.mesh->GetTotalIndexCount());
}

TEST(MeshScripting, UnreadableChannelsNameTheChannelAndTheMesh)
{
    MeshHolder m("locked");
    LogCapture log;
    // The error text uses the script name of the channel, "normals", together with the mesh name.
    MeshScripting::PrintErrorCantAccessChannel(m.mesh, kShaderChannelNormal);
    EXPECT_TRUE(log.Contains("Not allowed to access normals on mesh 'locked' (isReadable is false; Read/Write must be "
                             "enabled in import settings)"));
}
