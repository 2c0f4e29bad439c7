/*
 * Implements the script classes Mesh and MeshFilter over the engine's internal calls and describes
 * them, with Mesh's enums, in tables for the script runtime. Array and list setters for a vertex
 * channel meet in SetSizedArrayForChannel, channel reads in GetAllocArrayFromChannel, and index
 * writes in SetIndicesImpl. Readability, channel presence and submesh count are asked of the
 * engine when needed, so no copy of them is kept here. Most refused operations log an error and do
 * nothing or return an empty array, while a bad channel number raises a script exception.
 * SetVertexLists sends eight equally long lists in one engine call instead.
 */
#include "Scripts/Engine/MeshScripts.h"

#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstddef>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
// The script side's own messages.
constexpr const char* kCantAccessIndices =
    "Not allowed to access triangles/indices on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)";
constexpr const char* kCantRecalculateBounds =
    "Not allowed to call RecalculateBounds() on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)";
// The %s takes one of the two words below, so the same text serves triangle writes and index
// reads.
constexpr const char* kSubMeshOutOfRange = "Failed getting %s. Submesh index is out of bounds.";
constexpr const char* kSubMeshTriangles = "triangles";
constexpr const char* kSubMeshIndices = "indices";
// Logged by SetUvsImpl, which then returns. The text for a bad index in GetUVChannel is raised as
// an exception instead.
constexpr const char* kUVChannelOutOfRange = "The uv index is invalid. Must be in the range 0 to 3.";
constexpr const char* kNoDefaultDimension = "InternalShaderChannel has no default dimension";
constexpr const char* kUVIndexOutOfRange = "GetUVChannel called for bad uvIndex";

// Keeps the address unchanged, so it suits script structs that begin with the object header. A
// null pointer stays null.
DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

// The class is looked up by name on each call and not cached, so nothing here has to be reset if
// the image is loaded anew.
DravikClass* CoreClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", name);
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// The mesh's name in one of the fixed texts.
std::string Formatted(const char* format, const std::string& argument)
{
    // Only the first %s is replaced, and the argument is inserted as plain text, so a mesh name
    // that itself holds a percent sign does no harm. A format without %s comes back unchanged.
    std::string text(format);
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, argument);
}

std::string NameOf(MeshScript* self)
{
    return dravik_string_to_utf8(GetName(&self->base));
}

// Tells whether the engine lets scripts touch this mesh's data. It is also registered as the
// private get_canAccess accessor, so the signature has to stay one the instance thunk can wrap.
bool CanAccess(MeshScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Mesh::get_canAccess()", Object(self));
}

bool HasChannel(MeshScript* self, int32_t channel)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Mesh::HasChannel(VorlaEngine.Mesh/InternalShaderChannel)", Object(self), channel);
}

// The engine builds this message itself from the channel number, unlike the index and bounds
// errors, whose text is put together here.
void PrintErrorCantAccessChannel(MeshScript* self, int32_t channel)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::PrintErrorCantAccessChannel(VorlaEngine.Mesh/InternalShaderChannel)", Object(self),
                        channel);
}

void PrintErrorCantAccessIndices(MeshScript* self)
{
    DebugLogText(kScriptLogError, Formatted(kCantAccessIndices, NameOf(self)).c_str());
}

// Gives the number of floats per vertex for a channel. The cases follow the values in
// kShaderChannelFields: Vertex and Normal take 3, Color 4, TexCoord0 to TexCoord3 take 2, and
// Tangent 4. A change to that enum has to be made here as well.
int32_t DefaultDimensionForChannel(int32_t channel)
{
    switch (channel)
    {
    case 0:
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
    case 4:
    case 5:
    case 6:
        return 2;
    case 7:
        return 4;
    default:
        // There is no return after this, so the raise must leave the function by itself.
        dravik_raise_exception(dravik_get_exception_argument("channel", kNoDefaultDimension));
    }
}

// The unnamed mesh parameter is unused, but the method is registered as an instance method and its
// thunk passes the object first.
int32_t GetUVChannel(MeshScript*, int32_t uvIndex)
{
    if (uvIndex < 0 || uvIndex > 3)
        dravik_raise_exception(dravik_get_exception_argument("uvIndex", kUVIndexOutOfRange));
    // Relies on the four texture channels being numbered in a row. With TexCoord0 at 3, as the
    // enum table lists it, uvIndex 2 gives channel 5, TexCoord2.
    return kScriptChannelTexCoord0 + uvIndex;
}

// Common end of the array and list setters. Size is the number of elements to use, which may be
// less than the array's length. An unreadable mesh gets an error naming the channel and keeps its
// data.
void SetSizedArrayForChannel(MeshScript* self, int32_t channel, int32_t format, int32_t dimension, DravikArray* values, int32_t size)
{
    if (CanAccess(self))
        VORLA_INTERNAL_CALL(void,
                            "VorlaEngine.Mesh::SetArrayForChannelImpl(VorlaEngine.Mesh/InternalShaderChannel,VorlaEngine.Mesh/"
                            "InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                            Object(self), channel, format, dimension, values, size);
    else
        PrintErrorCantAccessChannel(self, channel);
}

// Takes the whole array: the element count is the array's own length, read through the helper
// rather than from the array directly.
void SetArrayForChannel(MeshScript* self, int32_t channel, int32_t format, int32_t dimension, DravikArray* values)
{
    SetSizedArrayForChannel(self, channel, format, dimension, values, NoAllocHelpersSafeLength(values));
}

// Short form for float channels. The dimension is worked out from the channel before access is
// checked, so an unknown channel raises even on an unreadable mesh.
void SetArrayForChannel(MeshScript* self, int32_t channel, DravikArray* values)
{
    const int32_t dimension = DefaultDimensionForChannel(channel);
    SetArrayForChannel(self, channel, kScriptChannelTypeFloat, dimension, values);
}

// The backing array is taken before the count.
void SetListForChannel(MeshScript* self, int32_t channel, int32_t format, int32_t dimension, DravikObject* values)
{
    DravikArray* items = VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)", values);
    // A list's backing array is usually longer than the list, as it grows ahead of use. A list of
    // 5 items in an array of 8 must send 5, or the 3 spare slots would become vertices.
    SetSizedArrayForChannel(self, channel, format, dimension, items, NoAllocHelpersSafeListLength(values));
}

void SetListForChannel(MeshScript* self, int32_t channel, DravikObject* values)
{
    const int32_t dimension = DefaultDimensionForChannel(channel);
    SetListForChannel(self, channel, kScriptChannelTypeFloat, dimension, values);
}

// Reads a channel into a script array whose element class the caller names. An unreadable mesh
// logs an error and gives an empty array; a readable mesh without the channel gives an empty array
// with no message.
DravikArray* GetAllocArrayFromChannel(MeshScript* self, int32_t channel, int32_t format, int32_t dimension, DravikClass* element)
{
    if (!CanAccess(self))
    {
        PrintErrorCantAccessChannel(self, channel);
        return dravik_array_new(element, 0);
    }
    if (!HasChannel(self, channel))
        return dravik_array_new(element, 0);
    DravikArray* values = VORLA_INTERNAL_CALL(DravikArray*,
                                              "VorlaEngine.Mesh::GetAllocArrayFromChannelImpl(VorlaEngine.Mesh/InternalShaderChannel,"
                                              "VorlaEngine.Mesh/InternalVertexChannelType,System.Int32)",
                                              Object(self), channel, format, dimension);
    // The engine returns a plain array, so its type is checked against a one-dimensional array of
    // the expected element before callers treat it as such. A null result skips the check and is
    // returned as null.
    if (values != nullptr && dravik_object_isinst(reinterpret_cast<DravikObject*>(values), dravik_array_class_get(element, 1)) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return values;
}

DravikArray* GetAllocArrayFromChannel(MeshScript* self, int32_t channel, DravikClass* element)
{
    return GetAllocArrayFromChannel(self, channel, kScriptChannelTypeFloat, DefaultDimensionForChannel(channel), element);
}

DravikClass* Vector2Class() { return CoreClass("Vector2"); }
DravikClass* Vector3Class() { return CoreClass("Vector3"); }
DravikClass* Vector4Class() { return CoreClass("Vector4"); }
DravikClass* Color32Class() { return CoreClass("Color32"); }

// Checks the index before GetUVChannel sees it, so a script passing 4 gets a logged error and an
// unchanged mesh, not the exception that GetUVChannel would raise.
void SetUvsImpl(MeshScript* self, int32_t uvIndex, int32_t dimension, DravikObject* uvs)
{
    if (uvIndex < 0 || uvIndex > 3)
    {
        DebugLogText(kScriptLogError, kUVChannelOutOfRange);
        return;
    }
    SetListForChannel(self, GetUVChannel(self, uvIndex), kScriptChannelTypeFloat, dimension, uvs);
}

// Gate for the index methods that name a submesh. It logs the reason itself, so callers just stop
// when it returns false. The flag selects the word used in the out-of-range message and has no
// effect on the check.
bool CheckCanAccessSubmesh(MeshScript* self, int32_t subMesh, bool errorAboutTriangles)
{
    // Access is tested first, so an unreadable mesh reports that problem even when the submesh
    // index is wrong too.
    if (!CanAccess(self))
    {
        PrintErrorCantAccessIndices(self);
        return false;
    }
    // Valid indices run from 0 to count - 1: with 2 submeshes, 0 and 1 pass while -1 and 2 are
    // refused. A mesh with no submeshes refuses every index.
    if (subMesh < 0 || subMesh >= MeshSubMeshCount(self))
    {
        DebugLogText(kScriptLogError, Formatted(kSubMeshOutOfRange, errorAboutTriangles ? kSubMeshTriangles : kSubMeshIndices).c_str(),
                     &self->base);
        return false;
    }
    return true;
}

// Passes its arguments straight to the engine without testing access or range, so a caller that
// needs those checks must make them first.
void SetIndicesImpl(MeshScript* self, int32_t subMesh, int32_t topology, DravikArray* indices, int32_t count, bool calculateBounds,
                    int32_t baseVertex)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Mesh::SetIndicesImpl(System.Int32,VorlaEngine.MeshTopology,System.Array,System.Int32,System.Boolean,"
                        "System.Int32)",
                        Object(self), subMesh, topology, indices, count, calculateBounds, baseVertex);
}

// ---- Members ----

void MeshConstruct(MeshScript* self)
{
    // The script object exists before this call; Internal_Create is what sets up the engine side
    // for it. Both the registered constructor and NewMesh come through here.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::Internal_Create(VorlaEngine.Mesh)", Object(self));
}

DravikArray* MeshNormals(MeshScript* self) { return GetAllocArrayFromChannel(self, kScriptChannelNormal, Vector3Class()); }
void MeshSetNormals(MeshScript* self, DravikArray* values) { SetArrayForChannel(self, kScriptChannelNormal, values); }
DravikArray* MeshTangents(MeshScript* self) { return GetAllocArrayFromChannel(self, kScriptChannelTangent, Vector4Class()); }
void MeshSetTangents(MeshScript* self, DravikArray* values) { SetArrayForChannel(self, kScriptChannelTangent, values); }
// The property names count from one while the channels count from zero: uv is TexCoord0, uv2 is
// TexCoord0 + 1, uv3 is + 2 and uv4 is + 3.
DravikArray* MeshUV(MeshScript* self) { return GetAllocArrayFromChannel(self, kScriptChannelTexCoord0, Vector2Class()); }
void MeshSetUV(MeshScript* self, DravikArray* values) { SetArrayForChannel(self, kScriptChannelTexCoord0, values); }
DravikArray* MeshUV2(MeshScript* self) { return GetAllocArrayFromChannel(self, kScriptChannelTexCoord0 + 1, Vector2Class()); }
void MeshSetUV2(MeshScript* self, DravikArray* values) { SetArrayForChannel(self, kScriptChannelTexCoord0 + 1, values); }
DravikArray* MeshUV4(MeshScript* self) { return GetAllocArrayFromChannel(self, kScriptChannelTexCoord0 + 3, Vector2Class()); }
void MeshSetNormalsList(MeshScript* self, DravikObject* values) { SetListForChannel(self, kScriptChannelNormal, values); }
void MeshSetTangentsList(MeshScript* self, DravikObject* values) { SetListForChannel(self, kScriptChannelTangent, values); }

void MeshSetColorsList(MeshScript* self, DravikObject* values)
{
    // Names the format and dimension itself, because the short form would describe the channel as
    // 4 floats per vertex. A Color32 is one packed colour, hence the Color type with dimension 1.
    SetListForChannel(self, kScriptChannelColor, kScriptChannelTypeColor, 1, values);
}

// Replaces one submesh's triangles from a list. The gate runs before the list is opened, so a
// refused call does not touch it.
void MeshSetTrianglesList(MeshScript* self, DravikObject* triangles, int32_t subMesh, bool calculateBounds, int32_t baseVertex)
{
    if (!CheckCanAccessSubmesh(self, subMesh, true))
        return;
    DravikArray* items = VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)", triangles);
    // Topology 0 is Triangles in kMeshTopologyFields. The count comes from the list, not from its
    // backing array, for the same reason as in SetListForChannel.
    SetIndicesImpl(self, subMesh, 0, items, NoAllocHelpersSafeListLength(triangles), calculateBounds, baseVertex);
}

void MeshSetTrianglesListDefault(MeshScript* self, DravikObject* triangles, int32_t subMesh)
{
    // The shorter script overload: bounds are recalculated and no base vertex offset is added.
    MeshSetTrianglesList(self, triangles, subMesh, true, 0);
}

// Registered as a private script method, it forwards without a gate. The order differs from the
// public overload: the submesh comes before the array, and the caller states the size.
void MeshSetTrianglesImpl(MeshScript* self, int32_t subMesh, DravikArray* triangles, int32_t arraySize, bool calculateBounds,
                          int32_t baseVertex)
{
    SetIndicesImpl(self, subMesh, 0, triangles, arraySize, calculateBounds, baseVertex);
}

DravikArray* MeshGetIndicesWith(MeshScript* self, int32_t subMesh, bool applyBaseVertex)
{
    // Passing false makes an out-of-range message speak of indices. A refused read yields an empty
    // Int32 array, so a script can still loop over the result.
    if (!CheckCanAccessSubmesh(self, subMesh, false))
        return dravik_array_new(CorlibClass("Int32"), 0);
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.Mesh::GetIndicesImpl(System.Int32,System.Boolean)", Object(self), subMesh,
                               applyBaseVertex);
}

BoundsScript MeshBounds(MeshScript* self)
{
    // The injected accessors carry the struct by address, so the engine fills this local and it is
    // then returned by value.
    BoundsScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::get_bounds_Injected(VorlaEngine.Bounds&)", Object(self), &value);
    return value;
}

void MeshSetBounds(MeshScript* self, BoundsScript value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::set_bounds_Injected(VorlaEngine.Bounds&)", Object(self), &value);
}

void MeshClear(MeshScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::ClearImpl(System.Boolean)", Object(self), true);
}

// Unlike MeshMarkDynamic, which silently does nothing on an unreadable mesh, this logs an error
// with the mesh's name.
void MeshRecalculateBounds(MeshScript* self)
{
    if (CanAccess(self))
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::RecalculateBoundsImpl()", Object(self));
    else
        DebugLogText(kScriptLogError, Formatted(kCantRecalculateBounds, NameOf(self)).c_str());
}

void MeshMarkDynamic(MeshScript* self)
{
    if (CanAccess(self))
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::MarkDynamicImpl()", Object(self));
}

} // namespace

// Defined outside the unnamed namespace, so other source files can link to it as well as the
// method table below. A null mesh is passed on to the engine as null.
void MeshFilterSetSharedMesh(MeshFilterScript* self, MeshScript* mesh)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.MeshFilter::set_sharedMesh(VorlaEngine.Mesh)", Object(self), Object(mesh));
}

void MeshFilterSetMesh(MeshFilterScript* self, MeshScript* mesh)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.MeshFilter::set_mesh(VorlaEngine.Mesh)", Object(self), Object(mesh));
}

namespace
{
// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPrivate = kDravikMethodPrivate;
// Marks property accessors, and the constructor too, with the special-name flag beside public.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPrivateAccessor = kDravikMethodPrivate | kDravikMethodSpecialName;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;

// Builds a generic list's type name by joining string literals. LIST_OF("System.Int32")
// ",System.Int32" becomes one parameter string: a List`1 of System.Int32, a comma, then
// System.Int32.
#define LIST_OF(type) "System.Collections.Generic.List`1<" type ">"
// Each row ties a script name and signature to a C++ function, so the strings must agree with that
// function's parameters and result. Overloads such as the two SetTriangles rows share a name and
// differ in their parameter string. Instance rows use a thunk that supplies the mesh first;
// DefaultDimensionForChannel is static, takes no mesh and uses the plain thunk.
const DravikMethodDefinition kMeshMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&MeshConstruct>},
    {"get_vertices", "VorlaEngine.Vector3[]", "", kAccessor, DravikInstanceThunkFor<&MeshVertices>},
    {"set_vertices", "System.Void", "VorlaEngine.Vector3[]", kAccessor, DravikInstanceThunkFor<&MeshSetVertices>},
    {"get_normals", "VorlaEngine.Vector3[]", "", kAccessor, DravikInstanceThunkFor<&MeshNormals>},
    {"set_normals", "System.Void", "VorlaEngine.Vector3[]", kAccessor, DravikInstanceThunkFor<&MeshSetNormals>},
    {"get_tangents", "VorlaEngine.Vector4[]", "", kAccessor, DravikInstanceThunkFor<&MeshTangents>},
    {"set_tangents", "System.Void", "VorlaEngine.Vector4[]", kAccessor, DravikInstanceThunkFor<&MeshSetTangents>},
    {"get_uv", "VorlaEngine.Vector2[]", "", kAccessor, DravikInstanceThunkFor<&MeshUV>},
    {"set_uv", "System.Void", "VorlaEngine.Vector2[]", kAccessor, DravikInstanceThunkFor<&MeshSetUV>},
    {"get_uv2", "VorlaEngine.Vector2[]", "", kAccessor, DravikInstanceThunkFor<&MeshUV2>},
    {"set_uv2", "System.Void", "VorlaEngine.Vector2[]", kAccessor, DravikInstanceThunkFor<&MeshSetUV2>},
    {"get_uv3", "VorlaEngine.Vector2[]", "", kAccessor, DravikInstanceThunkFor<&MeshUV3>},
    {"get_uv4", "VorlaEngine.Vector2[]", "", kAccessor, DravikInstanceThunkFor<&MeshUV4>},
    {"get_colors32", "VorlaEngine.Color32[]", "", kAccessor, DravikInstanceThunkFor<&MeshColors32>},
    {"set_colors32", "System.Void", "VorlaEngine.Color32[]", kAccessor, DravikInstanceThunkFor<&MeshSetColors32>},
    {"SetVertices", "System.Void", LIST_OF("VorlaEngine.Vector3"), kPublic, DravikInstanceThunkFor<&MeshSetVerticesList>},
    {"SetNormals", "System.Void", LIST_OF("VorlaEngine.Vector3"), kPublic, DravikInstanceThunkFor<&MeshSetNormalsList>},
    {"SetTangents", "System.Void", LIST_OF("VorlaEngine.Vector4"), kPublic, DravikInstanceThunkFor<&MeshSetTangentsList>},
    {"SetColors", "System.Void", LIST_OF("VorlaEngine.Color32"), kPublic, DravikInstanceThunkFor<&MeshSetColorsList>},
    {"SetUVs", "System.Void", "System.Int32," LIST_OF("VorlaEngine.Vector2"), kPublic, DravikInstanceThunkFor<&MeshSetUVs>},
    {"set_triangles", "System.Void", "System.Int32[]", kAccessor, DravikInstanceThunkFor<&MeshSetTriangles>},
    {"SetTriangles", "System.Void", LIST_OF("System.Int32") ",System.Int32", kPublic, DravikInstanceThunkFor<&MeshSetTrianglesListDefault>},
    {"SetTriangles", "System.Void", LIST_OF("System.Int32") ",System.Int32,System.Boolean,System.Int32", kPublic,
     DravikInstanceThunkFor<&MeshSetTrianglesList>},
    {"SetTrianglesImpl", "System.Void", "System.Int32,System.Array,System.Int32,System.Boolean,System.Int32", kPrivate,
     DravikInstanceThunkFor<&MeshSetTrianglesImpl>},
    {"GetIndices", "System.Int32[]", "System.Int32", kPublic, DravikInstanceThunkFor<&MeshGetIndices>},
    {"GetIndices", "System.Int32[]", "System.Int32,System.Boolean", kPublic, DravikInstanceThunkFor<&MeshGetIndicesWith>},
    {"get_subMeshCount", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&MeshSubMeshCount>},
    {"get_bounds", "VorlaEngine.Bounds", "", kAccessor, DravikInstanceThunkFor<&MeshBounds>},
    {"set_bounds", "System.Void", "VorlaEngine.Bounds", kAccessor, DravikInstanceThunkFor<&MeshSetBounds>},
    {"Clear", "System.Void", "", kPublic, DravikInstanceThunkFor<&MeshClear>},
    {"RecalculateBounds", "System.Void", "", kPublic, DravikInstanceThunkFor<&MeshRecalculateBounds>},
    {"MarkDynamic", "System.Void", "", kPublic, DravikInstanceThunkFor<&MeshMarkDynamic>},
    {"get_canAccess", "System.Boolean", "", kPrivateAccessor, DravikInstanceThunkFor<&CanAccess>},
    {"HasChannel", "System.Boolean", "VorlaEngine.Mesh/InternalShaderChannel", kPrivate, DravikInstanceThunkFor<&HasChannel>},
    {"PrintErrorCantAccessChannel", "System.Void", "VorlaEngine.Mesh/InternalShaderChannel", kPrivate,
     DravikInstanceThunkFor<&PrintErrorCantAccessChannel>},
    {"GetUVChannel", "VorlaEngine.Mesh/InternalShaderChannel", "System.Int32", kPrivate, DravikInstanceThunkFor<&GetUVChannel>},
    {"DefaultDimensionForChannel", "System.Int32", "VorlaEngine.Mesh/InternalShaderChannel", kPrivateStatic,
     DravikThunkFor<&DefaultDimensionForChannel>},
};
#undef LIST_OF

const DravikMethodDefinition kMeshFilterMethods[] = {
    {"set_sharedMesh", "System.Void", "VorlaEngine.Mesh", kAccessor, DravikInstanceThunkFor<&MeshFilterSetSharedMesh>},
    {"set_mesh", "System.Void", "VorlaEngine.Mesh", kAccessor, DravikInstanceThunkFor<&MeshFilterSetMesh>},
};

#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER(type, name, value)
// These numbers cross into the engine as channel arguments, and DefaultDimensionForChannel
// switches on them, so they cannot be reordered freely. The four TexCoord values must stay
// consecutive for GetUVChannel.
const DravikFieldDefinition kShaderChannelFields[] = {
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "Vertex", 0),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "Normal", 1),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "Color", 2),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "TexCoord0", 3),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "TexCoord1", 4),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "TexCoord2", 5),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "TexCoord3", 6),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalShaderChannel", "Tangent", 7),
};
// The values are not consecutive: Color is 2, and no member is listed for 1.
const DravikFieldDefinition kVertexChannelTypeFields[] = {
    ENUM_MEMBER("VorlaEngine.Mesh/InternalVertexChannelType", "Float", 0),
    ENUM_MEMBER("VorlaEngine.Mesh/InternalVertexChannelType", "Color", 2),
};
const DravikFieldDefinition kMeshTopologyFields[] = {
    ENUM_MEMBER("VorlaEngine.MeshTopology", "Triangles", 0),
};
#undef ENUM_MEMBER

constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
// For the two enums declared inside Mesh and private to it. Their rows below also name
// VorlaEngine.Mesh as the enclosing class.
constexpr uint32_t kNestedEnum = kDravikClassNestedPrivate | kDravikClassSealed;
// Classes with instance data give the size of their C++ struct, so script objects have room for
// its fields. The enum rows give 0 and name System.Int32 as their underlying type instead.
const DravikClassDefinition kMeshClasses[] = {
    {"VorlaEngine", "Mesh", "VorlaEngine.Object", kSealed, sizeof(MeshScript), {}, kMeshMethods},
    {"VorlaEngine", "InternalShaderChannel", "System.Enum", kNestedEnum, 0, kShaderChannelFields, {}, {}, {}, "VorlaEngine.Mesh", 0,
     "System.Int32"},
    {"VorlaEngine", "InternalVertexChannelType", "System.Enum", kNestedEnum, 0, kVertexChannelTypeFields, {}, {}, {}, "VorlaEngine.Mesh", 0,
     "System.Int32"},
    {"VorlaEngine", "MeshTopology", "System.Enum", kSealed, 0, kMeshTopologyFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "MeshFilter", "VorlaEngine.Component", kSealed, sizeof(MeshFilterScript), {}, kMeshFilterMethods},
};
} // namespace

// Creates a mesh from C++. Allocation and construction are separate steps here: without the
// MeshConstruct call the script object would have no engine mesh created for it.
MeshScript* NewMesh()
{
    DravikObject* mesh = dravik_object_new(ScriptClassOf<MeshScript>());
    MeshConstruct(reinterpret_cast<MeshScript*>(mesh));
    return reinterpret_cast<MeshScript*>(mesh);
}

DravikArray* MeshVertices(MeshScript* self)
{
    return GetAllocArrayFromChannel(self, kScriptChannelVertex, Vector3Class());
}

void MeshSetVertices(MeshScript* self, DravikArray* vertices)
{
    SetArrayForChannel(self, kScriptChannelVertex, vertices);
}

void MeshSetVerticesList(MeshScript* self, DravikObject* vertices)
{
    SetListForChannel(self, kScriptChannelVertex, vertices);
}

// Reads packed colours, with the same type and dimension as the setters use, so data written as
// Color32 comes back in the same form.
DravikArray* MeshColors32(MeshScript* self)
{
    return GetAllocArrayFromChannel(self, kScriptChannelColor, kScriptChannelTypeColor, 1, Color32Class());
}

void MeshSetColors32(MeshScript* self, DravikArray* colors)
{
    SetArrayForChannel(self, kScriptChannelColor, kScriptChannelTypeColor, 1, colors);
}

DravikArray* MeshUV3(MeshScript* self)
{
    return GetAllocArrayFromChannel(self, kScriptChannelTexCoord0 + 2, Vector2Class());
}

void MeshSetUVs(MeshScript* self, int32_t channel, DravikObject* uvs)
{
    // Dimension 2 matches the one registered overload, which takes a list of Vector2. The channel
    // argument is a UV index from 0 to 3, not a shader channel number.
    SetUvsImpl(self, channel, 2, uvs);
}

namespace
{
// Sends all eight vertex lists in one engine call. It returns false, without logging, if positions
// is null or empty, the mesh is unreadable, or a list is missing or of another length. The vertex
// call comes after all these tests, so false means no vertex data was sent and the caller can
// choose another way.
bool SetVertexLists(MeshScript* self, DravikObject* positions, DravikObject* colors, DravikObject* const (&uvs)[4],
                    DravikObject* normals, DravikObject* tangents, bool boundsFollow, const MeshVertexRecords* records)
{
    // This order is the argument order of both engine calls below: positions, colours, the four UV
    // sets, normals, tangents.
    DravikObject* const lists[8] = {positions, colors, uvs[0], uvs[1], uvs[2], uvs[3], normals, tangents};
    // The positions set the vertex count that the other seven lists have to match.
    const int32_t count = positions != nullptr ? NoAllocHelpersSafeListLength(positions) : 0;
    if (count <= 0 || !CanAccess(self))
        return false;
    DravikArray* items[8];
    for (int i = 0; i < 8; ++i)
    {
        // With 4 positions, 4 colours, 4 entries in uvs[0] and 3 in uvs[1], the loop stops at i =
        // 3 and returns false, although three arrays have already been extracted.
        if (lists[i] == nullptr || NoAllocHelpersSafeListLength(lists[i]) != count)
            return false;
        // Backing arrays may differ in length even when the lists agree, so count is passed along
        // to say how many elements are valid.
        items[i] = VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)", lists[i]);
    }
    // The records travel as a raw address in an IntPtr, so the caller's object has to stay alive
    // at least until the engine call returns.
    if (records != nullptr)
        VORLA_INTERNAL_CALL(void,
                            "VorlaEngine.Mesh::SetVertexArraysWithRecordsImpl(System.Array,System.Array,System.Array,System.Array,"
                            "System.Array,System.Array,System.Array,System.Array,System.Int32,System.Boolean,System.IntPtr)",
                            Object(self), items[0], items[1], items[2], items[3], items[4], items[5], items[6], items[7], count,
                            boundsFollow, reinterpret_cast<intptr_t>(records));
    else
        VORLA_INTERNAL_CALL(void,
                            "VorlaEngine.Mesh::SetVertexArraysImpl(System.Array,System.Array,System.Array,System.Array,System.Array,"
                            "System.Array,System.Array,System.Array,System.Int32,System.Boolean)",
                            Object(self), items[0], items[1], items[2], items[3], items[4], items[5], items[6], items[7], count,
                            boundsFollow);
    return true;
}
} // namespace

bool MeshSetVertexLists(MeshScript* self, DravikObject* positions, DravikObject* colors, DravikObject* const (&uvs)[4],
                        DravikObject* normals, DravikObject* tangents, bool boundsFollow)
{
    return SetVertexLists(self, positions, colors, uvs, normals, tangents, boundsFollow, nullptr);
}

// Taking the records by reference means the address passed on is not null, which selects the
// engine call that accepts records.
bool MeshSetVertexLists(MeshScript* self, DravikObject* positions, DravikObject* colors, DravikObject* const (&uvs)[4],
                        DravikObject* normals, DravikObject* tangents, bool boundsFollow, const MeshVertexRecords& records)
{
    return SetVertexLists(self, positions, colors, uvs, normals, tangents, boundsFollow, &records);
}

void MeshSetTriangles(MeshScript* self, DravikArray* triangles)
{
    // Submesh -1 would fail the range test in CheckCanAccessSubmesh, so this setter tests access
    // alone and leaves the -1 to the engine. The other values are topology Triangles, bounds
    // recalculated and base vertex 0.
    if (CanAccess(self))
        SetIndicesImpl(self, -1, 0, triangles, NoAllocHelpersSafeLength(triangles), true, 0);
    else
        PrintErrorCantAccessIndices(self);
}

DravikArray* MeshGetIndices(MeshScript* self, int32_t subMesh)
{
    // The one-argument overload asks for indices with the base vertex applied.
    return MeshGetIndicesWith(self, subMesh, true);
}

int32_t MeshSubMeshCount(MeshScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Mesh::get_subMeshCount()", Object(self));
}

std::span<const DravikClassDefinition> GetMeshScriptClasses()
{
    // The span views a table with static lifetime, so it stays valid after the call and the caller
    // has nothing to free.
    return kMeshClasses;
}
} // namespace VorlaEngineScripts
