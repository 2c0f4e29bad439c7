/*
 * Moves mesh data between script arrays and a native mesh. Reads size a new script array from the
 * mesh and fill its storage; writes check the caller's count first, then hand the mesh a raw
 * pointer to the array's first element with that count. Nothing is kept between calls, so the mesh
 * is the only state that changes. A null array travels as a null pointer, and the element size
 * computed here must match the script array's element type, since the pointers are cast without a
 * type check.
 */
#include "Runtime/Graphics/Mesh/MeshScripting.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// Null stays null, so an absent array reaches the mesh setters as a null pointer and no element
// address is computed from it.
void* FirstElement(ScriptingArrayPtr array, size_t elementSize)
{
    return array != nullptr ? scripting_array_element_ptr(array, 0, elementSize) : nullptr;
}

// The script side passes counts of its own; one above the array's length
// would read past it.
void CheckCount(ScriptingArrayPtr array, int count)
{
    const uint32_t length = GetScriptingArraySize(array);
    // The sign is tested before the cast to unsigned. With 4 elements, a count of 4 passes and 5
    // raises; a null array passes with any count that is not negative.
    if (count < 0 || (array != nullptr && uint32_t(count) > length))
        Scripting::RaiseArgumentException("The count %d is outside the array's %u elements.", count, length);
}

// Anything other than 2 or 3 yields the four-component class, so callers limit the dimension to 2
// to 4 beforehand.
ScriptingClassPtr VectorClass(int dimension)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    return dimension == 2 ? classes.vector2 : dimension == 3 ? classes.vector3 : classes.vector4;
}
} // namespace

namespace MeshScripting
{
void CreateMesh(ScriptingObjectPtr self)
{
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The order matters: the object is reset, then tied to its script wrapper, and only then
    // awakened, so code run by the awake step already finds the two linked.
    mesh->Reset();
    Scripting::ConnectScriptingWrapperToObject(self, mesh);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

bool HasChannel(const Mesh* mesh, int channel)
{
    // Channel numbers come from script, and -1 means none, so out-of-range values answer false and
    // never reach the vertex data.
    if (channel < 0 || channel >= kShaderChannelCount)
        return false;
    return mesh->GetVertexData().HasChannel(channel);
}

void PrintErrorCantAccessChannel(const Mesh* mesh, int channel)
{
    // The range test keeps the index inside the name table; the error is still logged for a
    // channel outside it.
    const char* name = channel >= 0 && channel < kShaderChannelCount ? kMeshComponentNamePluralForError[channel] : "";
    ErrorStringObject(Format("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled "
                             "in import settings)",
                             name, mesh->GetName())
                          .c_str(),
                      mesh->GetInstanceID());
}
} // namespace MeshScripting

ScriptingArrayPtr AllocExtractMeshComponentFromScript(const Mesh& mesh, int channel, int channelType, int dimension)
{
    const uint32_t count = mesh.GetVertexCount();
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    // Colours are handled ahead of the dimension check, so the dimension argument has no effect on
    // them.
    if (channel == kShaderChannelColor)
    {
        if (channelType != 0)
        {
            ScriptingArrayPtr array = scripting_array_new(classes.color32, sizeof(ColorRGBA32), count);
            if (count != 0)
                mesh.ExtractColorArray(static_cast<ColorRGBA32*>(FirstElement(array, sizeof(ColorRGBA32))));
            return array;
        }
        ScriptingArrayPtr array = scripting_array_new(classes.color, sizeof(ColorRGBAf), count);
        if (count != 0)
            mesh.ExtractColorArray(static_cast<ColorRGBAf*>(FirstElement(array, sizeof(ColorRGBAf))));
        return array;
    }
    // Later steps rely on this check: the dimension picks the vector class and the channel becomes
    // a shift count. A refused request returns null, whereas a mesh without vertices returns an
    // empty array.
    if (dimension < 2 || dimension > 4 || channel < 0 || channel >= kShaderChannelCount)
        return nullptr;
    const size_t elementSize = sizeof(float) * size_t(dimension);
    ScriptingArrayPtr array = scripting_array_new(VectorClass(dimension), elementSize, count);
    if (count != 0)
    {
        // The view describes the script array's own storage as vertex data with one float channel,
        // so the copy writes straight into it. For dimension 3 and 100 vertices that is 12 bytes
        // per element, 1200 in all. The mask has just this channel's bit set.
        VertexDataInfo view;
        view.SetAsSingleChannel(FirstElement(array, elementSize), count, ShaderChannel(channel),
                                VertexFormatAndDimension{ kVertexFormatFloat, uint8_t(dimension) });
        CopyVertexDataChannels(count, 1u << channel, mesh.GetVertexData(), view);
    }
    return array;
}

void SetMeshComponentFromArrayFromScript(Mesh& mesh, int channel, int channelType, int dimension,
                                         ScriptingArrayPtr array, int count)
{
    CheckCount(array, count);
    // A null array forces the element count to zero whatever count was passed, so a setter is not
    // given a null pointer with a positive count.
    const size_t n = array != nullptr ? size_t(count) : 0;
    switch (channel)
    {
        case kShaderChannelPosition:
            mesh.SetVertices(static_cast<const Vector3f*>(FirstElement(array, sizeof(Vector3f))), n);
            break;
        case kShaderChannelNormal:
            mesh.SetNormals(static_cast<const Vector3f*>(FirstElement(array, sizeof(Vector3f))), n);
            break;
        case kShaderChannelTangent:
            mesh.SetTangents(static_cast<const Vector4f*>(FirstElement(array, sizeof(Vector4f))), n);
            break;
        case kShaderChannelColor:
            if (channelType != 0)
                mesh.SetColors(static_cast<const ColorRGBA32*>(FirstElement(array, sizeof(ColorRGBA32))), n);
            else
                mesh.SetColors(static_cast<const ColorRGBAf*>(FirstElement(array, sizeof(ColorRGBAf))), n);
            break;
        case kShaderChannelTexCoord0:
        case kShaderChannelTexCoord1:
        case kShaderChannelTexCoord2:
        case kShaderChannelTexCoord3:
            // The dimension sets both the element size and the component count given to the mesh.
            // Outside 2 to 4 the call leaves the mesh unchanged and raises nothing.
            if (dimension >= 2 && dimension <= 4)
                mesh.SetUv(channel - kShaderChannelTexCoord0,
                           static_cast<const float*>(FirstElement(array, sizeof(float) * size_t(dimension))),
                           dimension, n);
            break;
        default:
            break;
    }
}

void SetMeshVertexArraysFromScript(Mesh& mesh, ScriptingArrayPtr positions, ScriptingArrayPtr colors,
                                   const ScriptingArrayPtr (&uvs)[4], ScriptingArrayPtr normals, ScriptingArrayPtr tangents,
                                   int count, bool boundsFollow)
{
    SetMeshVertexArraysFromScript(mesh, positions, colors, uvs, normals, tangents, count, boundsFollow, nullptr);
}

void SetMeshVertexArraysFromScript(Mesh& mesh, ScriptingArrayPtr positions, ScriptingArrayPtr colors,
                                   const ScriptingArrayPtr (&uvs)[4], ScriptingArrayPtr normals, ScriptingArrayPtr tangents,
                                   int count, bool boundsFollow, const MeshVertexRecords* records)
{
    // All eight arrays are checked before the mesh is touched, so a count too large for the last
    // one is found before the first is written.
    for (ScriptingArrayPtr array : { positions, colors, uvs[0], uvs[1], uvs[2], uvs[3], normals, tangents })
        CheckCount(array, count);
    // Without positions the whole call does nothing, even if other arrays were given, though their
    // counts have been checked by now.
    if (positions == nullptr)
        return;
    MeshVertexArrays arrays;
    arrays.positions = static_cast<const Vector3f*>(FirstElement(positions, sizeof(Vector3f)));
    arrays.colors = static_cast<const ColorRGBA32*>(FirstElement(colors, sizeof(ColorRGBA32)));
    // The sets are read as two floats per vertex, so a count of 10 covers 20 floats. The count
    // check works in elements and does not notice a different component count.
    for (int i = 0; i < 4; ++i)
        arrays.uvs[i] = static_cast<const float*>(FirstElement(uvs[i], sizeof(float) * 2));
    arrays.normals = static_cast<const Vector3f*>(FirstElement(normals, sizeof(Vector3f)));
    arrays.tangents = static_cast<const Vector4f*>(FirstElement(tangents, sizeof(Vector4f)));
    arrays.boundsFollow = boundsFollow;
    if (records != nullptr)
        mesh.SetVertexArrays(arrays, size_t(count), *records);
    else
        mesh.SetVertexArrays(arrays, size_t(count));
}

ScriptingArrayPtr AllocExtractMeshIndicesFromScript(const Mesh& mesh, int subMesh, bool applyBaseVertex)
{
    // The number of indices is known only once the mesh has filled this temporary list, so the
    // script array is allocated afterwards at exactly that size.
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, uint32_t(subMesh), applyBaseVertex);
    ScriptingArrayPtr array =
        scripting_array_new(GetCommonScriptingClasses().int_32, sizeof(int32_t), uint32_t(indices.size()));
    // Both element types are 32 bits wide, so the bytes are copied unchanged. An empty sub-mesh
    // skips the copy and returns an empty array.
    if (!indices.empty())
        memcpy(FirstElement(array, sizeof(int32_t)), indices.data(), indices.size() * sizeof(int32_t));
    return array;
}

void SetMeshIndicesFromScript(Mesh& mesh, int subMesh, GfxPrimitiveType topology, ScriptingArrayPtr array, int count,
                              bool calculateBounds, int baseVertex)
{
    CheckCount(array, count);
    // This runs after the count check, so a refused count does not reshape the mesh first. The
    // count is set to one before index 0 is used, so that sub-mesh exists when the indices arrive.
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    mesh.SetIndices(static_cast<const uint32_t*>(FirstElement(array, sizeof(uint32_t))), uint32_t(count),
                    uint32_t(subMesh), topology, calculateBounds, baseVertex);
}
