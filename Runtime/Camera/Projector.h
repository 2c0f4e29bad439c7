#pragma once
// Casts a material onto the visible objects inside its frustum. While
// enabled it is in the render manager's projector map; each extraction of a
// render-node queue appends one node per projector after the renderers'
// nodes, and drawing that node redraws each touched object with the
// projector's passes. The stored form is ours. Main thread, except the node
// callbacks (the render job).

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"

class Material;
class PerThreadPageAllocator;
class RenderNodeQueue;
class SharedMaterialData;
struct ShaderPassContext;

struct ProjectorRenderSettings
{
    Matrix4x4f projectorMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
    Matrix4x4f frustumMatrix;
    Material* material;
    int32_t subShaderIndex;
    int32_t passCount;
};

// What a projector node's type data points at, in the queue's page memory.
struct ProjectorNodeData
{
    const SharedMaterialData* material; // one reference held
    ProjectorRenderSettings settings;
    uint32_t touchedCount;
    const uint32_t* touched;
};

class Projector : public Behaviour
{
    VORLA_DECLARE_OBJECT(Projector, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(Projector)
public:
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Matrix4x4f CalculateProjectionMatrix() const;
    void SetupProjectorSettings(Material* material, ProjectorRenderSettings& settings) const;
    // The projector's node at nodeIndex, after the queue's prepared nodes it
    // touches; false (no node) without a material, when the current camera
    // does not see the projector's layer or scene or replaces shaders, or
    // when nothing is touched.
    static bool PrepareRenderNode(int32_t instanceID, int nodeIndex, Projector& projector, RenderNodeQueue& queue,
                                  PerThreadPageAllocator& allocator);

    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 2.0f;
    uint32_t m_IgnoreLayers = 0;
    PPtr<Material> m_Material;
};

// A projector node's draw: the touched nodes again with the projector's passes.
void Projector_Render(const RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& pass);
// Releases the node's material reference.
void Projector_Cleanup(RenderNodeQueue& queue, int nodeIndex);

void RegisterClass_Projector();
