/*
 * Connects script meshes and mesh filters to their native counterparts. Most functions resolve the
 * script object and pass the arguments straight on to the mesh or to the mesh scripting helpers,
 * which do the real work on index and vertex arrays. Creation is the exception, as it receives a
 * script object that has no native mesh yet. Mesh filters take either a shared mesh, stored by
 * instance ID, or an instantiated one, passed by pointer.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshScripting.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// Resolves the wrapper to a required mesh. The result is dereferenced without a test, so this is
// not for arguments that may be null.
Mesh& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<Mesh>(self).GetReference();
}

void Mesh_CUSTOM_Internal_Create(ScriptingObjectPtr self)
{
    // The script object itself is passed, not Self, because there is no native mesh to resolve
    // until CreateMesh has run.
    MeshScripting::CreateMesh(self);
}

ScriptingArrayPtr Mesh_CUSTOM_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex)
{
    // The helper allocates the script array that is returned, so the caller gets its own array of
    // indices.
    return AllocExtractMeshIndicesFromScript(Self(self), subMesh, applyBaseVertex);
}

void Mesh_CUSTOM_SetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr indices,
                                int32_t count, bool calculateBounds, int32_t baseVertex)
{
    // Topology arrives as a plain integer and is cast without a range check, so it must be a valid
    // GfxPrimitiveType value. The count is passed beside the array, which lets a script hand over
    // an array longer than the part in use.
    SetMeshIndicesFromScript(Self(self), subMesh, GfxPrimitiveType(topology), indices, count, calculateBounds, baseVertex);
}

void Mesh_CUSTOM_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    // The helper takes a pointer, hence the address of the resolved mesh; it cannot be null at
    // this point.
    MeshScripting::PrintErrorCantAccessChannel(&Self(self), channel);
}

bool Mesh_CUSTOM_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    return MeshScripting::HasChannel(&Self(self), channel);
}

void Mesh_CUSTOM_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                                        ScriptingArrayPtr values, int32_t count)
{
    // Channel, format and dimension are forwarded as raw integers, so their numbering has to agree
    // between the script side and the native helper.
    SetMeshComponentFromArrayFromScript(Self(self), channel, format, dimension, values, count);
}

// Sets several vertex channels in one call instead of one SetArrayForChannelImpl call per channel.
// A single count is given for all the arrays.
void Mesh_CUSTOM_SetVertexArraysImpl(ScriptingObjectPtr self, ScriptingArrayPtr positions, ScriptingArrayPtr colors,
                                     ScriptingArrayPtr uv0, ScriptingArrayPtr uv1, ScriptingArrayPtr uv2, ScriptingArrayPtr uv3,
                                     ScriptingArrayPtr normals, ScriptingArrayPtr tangents, int32_t count,
                                     bool boundsFollow)
{
    // The position in this array is the UV set's number, so uv2 must stay at index 2; changing the
    // order would swap texture coordinates between sets.
    const ScriptingArrayPtr uvs[4] = { uv0, uv1, uv2, uv3 };
    SetMeshVertexArraysFromScript(Self(self), positions, colors, uvs, normals, tangents, count, boundsFollow);
}

// The variant of SetVertexArraysImpl that also passes vertex records. Both end in the same native
// function, so a change to the argument list usually has to be made in both.
void Mesh_CUSTOM_SetVertexArraysWithRecordsImpl(ScriptingObjectPtr self, ScriptingArrayPtr positions, ScriptingArrayPtr colors,
                                                ScriptingArrayPtr uv0, ScriptingArrayPtr uv1, ScriptingArrayPtr uv2,
                                                ScriptingArrayPtr uv3, ScriptingArrayPtr normals, ScriptingArrayPtr tangents,
                                                int32_t count, bool boundsFollow, intptr_t records)
{
    const ScriptingArrayPtr uvs[4] = { uv0, uv1, uv2, uv3 };
    // Records is a native address carried as an integer. It has to point to a MeshVertexRecords
    // that stays alive during the call; it is read through a const pointer.
    SetMeshVertexArraysFromScript(Self(self), positions, colors, uvs, normals, tangents, count, boundsFollow,
                                  reinterpret_cast<const MeshVertexRecords*>(records));
}

ScriptingArrayPtr Mesh_CUSTOM_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension)
{
    // As with the indices, the returned script array is allocated by the helper.
    return AllocExtractMeshComponentFromScript(Self(self), channel, format, dimension);
}

bool Mesh_Get_Custom_PropCanAccess(ScriptingObjectPtr self) { return Self(self).CanAccessFromScript(); }
// The native count is converted to the signed 32-bit integer that scripts use.
int32_t Mesh_Get_Custom_PropSubMeshCount(ScriptingObjectPtr self) { return int32_t(Self(self).GetSubMeshCount()); }
// Bounds cross by address in both directions: the getter fills the caller's struct and the setter
// reads from it.
void Mesh_CUSTOM_get_bounds_Injected(ScriptingObjectPtr self, AABB* value) { *value = Self(self).GetLocalAABB(); }
void Mesh_CUSTOM_set_bounds_Injected(ScriptingObjectPtr self, const AABB* value) { Self(self).SetBounds(*value); }
void Mesh_CUSTOM_ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout) { Self(self).Clear(keepVertexLayout); }
void Mesh_CUSTOM_RecalculateBoundsImpl(ScriptingObjectPtr self) { Self(self).RecalculateBounds(); }
void Mesh_CUSTOM_MarkDynamicImpl(ScriptingObjectPtr self) { Self(self).MarkDynamic(); }

// Stores a reference by instance ID, not a pointer. A null mesh becomes ID 0, so assigning null
// clears the filter's shared mesh.
void MeshFilter_Set_Custom_PropSharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter& filter = *ScriptingObjectOfType<MeshFilter>(self).GetReference();
    // GetPtr and not GetReference, because null is a valid value here.
    Mesh* shared = ScriptingObjectOfType<Mesh>(mesh).GetPtr();
    filter.SetSharedMesh(PPtr<Mesh>(shared != nullptr ? shared->GetInstanceID() : 0));
}

void MeshFilter_Set_Custom_PropMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter& filter = *ScriptingObjectOfType<MeshFilter>(self).GetReference();
    // Unlike the shared mesh, the pointer itself is handed over, and null is passed on unchanged
    // for the filter to handle.
    filter.SetInstantiatedMesh(ScriptingObjectOfType<Mesh>(mesh).GetPtr());
}

// Script names and native functions are matched by this table alone. A new call needs an entry
// here, with a signature that agrees with the script declaration.
const InternalCallEntry kMeshCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::Internal_Create", Mesh_CUSTOM_Internal_Create),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::GetIndicesImpl", Mesh_CUSTOM_GetIndicesImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::SetIndicesImpl", Mesh_CUSTOM_SetIndicesImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::PrintErrorCantAccessChannel", Mesh_CUSTOM_PrintErrorCantAccessChannel),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::HasChannel", Mesh_CUSTOM_HasChannel),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::SetArrayForChannelImpl", Mesh_CUSTOM_SetArrayForChannelImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::SetVertexArraysImpl", Mesh_CUSTOM_SetVertexArraysImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::SetVertexArraysWithRecordsImpl", Mesh_CUSTOM_SetVertexArraysWithRecordsImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::GetAllocArrayFromChannelImpl", Mesh_CUSTOM_GetAllocArrayFromChannelImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::get_canAccess", Mesh_Get_Custom_PropCanAccess),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::get_subMeshCount", Mesh_Get_Custom_PropSubMeshCount),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::get_bounds_Injected", Mesh_CUSTOM_get_bounds_Injected),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::set_bounds_Injected", Mesh_CUSTOM_set_bounds_Injected),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::ClearImpl", Mesh_CUSTOM_ClearImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::RecalculateBoundsImpl", Mesh_CUSTOM_RecalculateBoundsImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Mesh::MarkDynamicImpl", Mesh_CUSTOM_MarkDynamicImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.MeshFilter::set_sharedMesh", MeshFilter_Set_Custom_PropSharedMesh),
    VORLA_ICALL_ENTRY("VorlaEngine.MeshFilter::set_mesh", MeshFilter_Set_Custom_PropMesh),
};
} // namespace

void RegisterMeshBindings()
{
    RegisterInternalCallTable(kMeshCalls);
}
