/*
 * Draws a material over the objects inside a projector's frustum, in stages tied to a render-node
 * queue. PrepareRenderNode culls the queue's prepared nodes against the frustum and puts the
 * matrices, a material reference and the indices of the hits in page memory. Projector_Render
 * later reads that block and redraws each hit, and Projector_Cleanup gives the reference back. The
 * hits are stored as indices, so the queue's nodes must keep their places from preparation to
 * drawing.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BitField.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

namespace
{
enum
{
    kShaderMatProjector = 11, // then ProjectorDistance, ProjectorClip
};

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Multiplies left to right from identity, so the last factor acts on a point first: with world
// last, a point goes into projector space before anything else happens to it. Reordering the
// factors changes the result.
Matrix4x4f Product(std::initializer_list<Matrix4x4f> factors)
{
    Matrix4x4f out = Matrix4x4f::identity;
    for (const Matrix4x4f& m : factors)
        out *= m;
    return out;
}

// Sends the local z into x.
Matrix4x4f DepthToX()
{
    // Row 0 becomes (0, 0, 1, 0), so the point (2, 3, 7) turns into (7, 3, 7); y and z pass
    // through.
    Matrix4x4f r = Matrix4x4f::identity;
    r(0, 0) = 0;
    r(0, 2) = 1;
    return r;
}

// Three tests must pass: the layer is in the camera's culling mask, the scene masks overlap if the
// camera is bound to a scene, and the camera has no replacement shader.
bool CameraSeesProjector(const Camera& camera, const GameObject& go)
{
    // Masking with 31 keeps the shift below the width of the mask, where a larger shift would be
    // undefined.
    if ((camera.GetCullingMask() & (1u << (go.GetLayer() & 31))) == 0)
        return false;
    if (const VorlaScene* scene = camera.GetScene())
        if ((go.GetCullSceneMask() & scene->GetSceneCullingMask()) == 0)
            return false;
    return camera.GetReplacementShader() == nullptr;
}
} // namespace

Projector::Projector(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

Projector::~Projector()
{
}

// Restores the header's initial values; m_Material keeps what it had.
void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 2.0f;
    m_IgnoreLayers = 0;
}

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    // The mask travels through a BitField local, so it must be copied back afterwards for a read
    // to reach the member; on a write the copy changes nothing.
    BitField ignore;
    ignore.m_Bits = m_IgnoreLayers;
    transfer.Transfer(ignore, "m_IgnoreLayers");
    m_IgnoreLayers = ignore.m_Bits;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Projector)
// Ours: an ID no stored class of the data uses.
VORLA_IMPLEMENT_REGISTER_CLASS(Projector, 1500000062, "", kNoClassCallbacks)

void Projector::AddToManager()
{
    // Keyed by instance ID, so adding the same projector again overwrites its entry instead of
    // making a second one.
    GetRenderManager().GetProjectors().find_or_insert(GetInstanceID()) = this;
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->GetProjectors().erase_one(GetInstanceID());
}

// The orthographic size is half the height. With size 2 and aspect 1.5, x is 3 and the volume is 6
// wide and 4 high.
Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        const float x = m_OrthographicSize * m_AspectRatio;
        m.SetOrtho(-x, x, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    }
    else
    {
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    }
    return m;
}

// Builds matrices that take world-space points; Projector_Render appends each object's world
// matrix. The far plane must be nonzero and differ from the near plane, since both quotients below
// divide by them. The transform's scale is left out, so the clip distances are in world units.
void Projector::SetupProjectorSettings(Material* material, ProjectorRenderSettings& settings) const
{
    const Matrix4x4f world = GetGameObject().QueryComponent<Transform>()->GetWorldToLocalMatrixNoScale();
    const Matrix4x4f projection = CalculateProjectionMatrix();
    const Matrix4x4f r = DepthToX();
    const float invFar = 1.0f / m_FarClipPlane;
    const float c = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // Halving x and y and then adding 0.5 after the projection maps the -1 to 1 range to 0 to 1,
    // as texture coordinates need: -1 gives 0, 0 gives 0.5, 1 gives 1. The z flip is there because
    // the projector looks along its local +z while the projection expects -z in front.
    settings.projectorMatrix =
        Product({Translate(0.5f, 0.5f, 0), projection, Scale(1, 1, -1), Scale(0.5f, 0.5f, 1), world});
    settings.distanceMatrix = Product({r, Scale(invFar, invFar, invFar), world});
    // The resulting x is (z - near) / (far - near): 0 on the near plane and 1 on the far plane,
    // whereas the distance matrix gives z / far, measured from the projector itself.
    settings.clipMatrix =
        Product({r, Scale(c, c, c), Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane), world});
    settings.frustumMatrix = Product({projection, Scale(1, 1, -1), world});
    settings.material = material;
    settings.subShaderIndex = 0;
    // Stays 0 without a parsed shader or subshader, and Projector_Render then draws no pass.
    settings.passCount = 0;
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Lumaq::IntShader* parsed = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (parsed != nullptr && !parsed->GetSubShaders().empty())
        settings.passCount = parsed->GetSubShaders()[0]->GetPassCount();
}

bool Projector::PrepareRenderNode(int32_t instanceID, int nodeIndex, Projector& projector, RenderNodeQueue& queue,
                                  PerThreadPageAllocator& allocator)
{
    Material* material = projector.m_Material;
    const Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (material == nullptr || camera == nullptr || !CameraSeesProjector(*camera, projector.GetGameObject()))
        return false;

    ProjectorRenderSettings settings;
    projector.SetupProjectorSettings(material, settings);
    // The frustum matrix starts from world space, so the extracted planes can be tested directly
    // against the nodes' world boxes.
    Plane planes[6];
    ExtractProjectionPlanes(settings.frustumMatrix, planes);

    dynamic_array<uint32_t> touched(kMemTempAlloc);
    for (int i = 0; i < queue.GetPreparedCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (IntersectAABBFrustumFull(node.worldAABB, planes) &&
            (projector.m_IgnoreLayers & (1u << (node.layer & 31))) == 0)
            touched.push_back(uint32_t(i));
    }
    if (touched.empty())
        return false;

    // The list and the data live in the queue's pages because the temporary array ends with this
    // call while the node is read later.
    uint32_t* list = static_cast<uint32_t*>(AllocateFromPages(allocator, touched.size() * sizeof(uint32_t), 8));
    ProjectorNodeData* data = static_cast<ProjectorNodeData*>(AllocateFromPages(allocator, sizeof(ProjectorNodeData)));
    if (list == nullptr || data == nullptr)
        return false;
    std::memcpy(list, touched.data(), touched.size() * sizeof(uint32_t));
    // Taken only after both allocations succeeded, so the early returns above leave no reference
    // to release.
    data->material = material->AcquireSharedMaterialData();
    data->settings = settings;
    data->touchedCount = uint32_t(touched.size());
    data->touched = list;

    RenderNode& node = queue.GetNodes()[size_t(nodeIndex)];
    // Zeroing clears whatever the slot held, including executeCallback. The two indices after it
    // need -1, because 0 would name a real entry.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.lppvHandle = -1;
    node.anchorProbeIndex = -1;
    node.auxWord0 = 1;
    // For a projector node this field carries the instance ID and not a layer number.
    node.layer = uint32_t(instanceID);
    node.cleanupCallback = &Projector_Cleanup;
    node.rendererData = data;
    return true;
}

// For each touched object it sets the projector matrices, then applies each projector pass and
// calls the object's own draw callback with it. It must run before Projector_Cleanup, which drops
// the material reference used here.
void Projector_Render(const RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& pass)
{
    const ProjectorNodeData& data = *static_cast<const ProjectorNodeData*>(queue.GetNode(nodeIndex).rendererData);
    const ProjectorRenderSettings& settings = data.settings;
    Shader* shader = data.material != nullptr ? data.material->cachedShader : nullptr;
    const Lumaq::IntShader* parsed = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (parsed == nullptr || size_t(settings.subShaderIndex) >= parsed->GetSubShaders().size())
        return;
    const Lumaq::SubShader& sub = *parsed->GetSubShaders()[size_t(settings.subShaderIndex)];

    GfxDevice& device = GetGfxDevice();
    // The object matrix setup in the loop changes device state, so view and world are saved here
    // and put back at the end for the nodes drawn next.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (uint32_t t = 0; t < data.touchedCount; ++t)
    {
        const int index = int(data.touched[t]);
        const RenderNode& node = queue.GetNode(index);
        builtins.GetWritableMatrixParam(BuiltinShaderMatrixParam(kShaderMatProjector)) =
            Product({settings.projectorMatrix, node.worldMatrix});
        builtins.GetWritableMatrixParam(BuiltinShaderMatrixParam(kShaderMatProjector + 1)) =
            Product({settings.distanceMatrix, node.worldMatrix});
        builtins.GetWritableMatrixParam(BuiltinShaderMatrixParam(kShaderMatProjector + 2)) =
            Product({settings.clipMatrix, node.worldMatrix});
        SetupObjectMatrix(node.worldMatrix, node.transformType);
        // The pass count was taken at preparation from the material's shader, while the passes
        // come from the cached shader, so both limits apply.
        for (int j = 0; j < settings.passCount && j < sub.GetPassCount(); ++j)
        {
            const uint32_t channels = Material::ApplyMaterialPassAndKeywordsWithCache(
                *data.material, pass, shader, sub.GetPass(j), j, false, nullptr, nullptr, nullptr);
            if (channels == 0xFFFFFFFFu || node.executeCallback == nullptr)
                continue;
            const int first = node.staticBatchInfo.firstSubMesh;
            const int count = node.staticBatchInfo.subMeshCount;
            for (int k = 0; k < node.materialCount; ++k)
            {
                const SharedMaterialData* own = node.materials[k].sharedMaterialData;
                const Shader* ownShader = own != nullptr ? own->cachedShader : nullptr;
                // A submesh whose own shader ignores projectors is skipped alone; the object's
                // other materials still receive the projection.
                if (ownShader != nullptr && ownShader->GetIntShader() != nullptr &&
                    ownShader->GetIntShader()->m_IgnoreProjector)
                    continue;
                // Surplus materials reuse the last submesh. With first 4, count 2 and three
                // materials the draws use 4, 5 and 5; a count of 0 means no clamping.
                node.executeCallback(queue, index, channels, first + (count != 0 && k >= count ? count - 1 : k));
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Must run once for each prepared node, to balance the reference acquired in PrepareRenderNode.
// The page memory itself is not freed here.
void Projector_Cleanup(RenderNodeQueue& queue, int nodeIndex)
{
    const ProjectorNodeData* data = static_cast<const ProjectorNodeData*>(queue.GetNode(nodeIndex).rendererData);
    if (data != nullptr && data->material != nullptr)
        data->material->Release();
}
