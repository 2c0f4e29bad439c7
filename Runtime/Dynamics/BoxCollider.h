#pragma once
// The one concrete collider: a box of m_Size centred at m_Center in the
// object's local space. Main thread only.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"

class BoxCollider : public Collider
{
    VORLA_DECLARE_OBJECT(BoxCollider, Collider)
    VORLA_DECLARE_SERIALIZE_OBJECT(BoxCollider)
public:
    static int GetSerializedVersion() { return 2; }

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;

    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void PoseChanged(bool massChanged) override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void FetchPoseFromTransform() override;

    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // Half extents under the lossy world scale times `scale`, forced positive
    // and at least the float epsilon; queues the negative-size warning when a
    // shape exists and a component was negative.
    Vector3f GetGlobalExtents(const Vector3f& scale);
    Vector3f GetGlobalCenter() const;

    const PhysicsDiagnostic& GetNegativeSizeDiagnostic() const { return m_NegativeSizeDiagnostic; }
    const PhysicsDiagnostic& GetStaticBatchDiagnostic() const { return m_StaticBatchDiagnostic; }

private:
    void UnlinkDiagnostics();
    void QueueDiagnostic(PhysicsDiagnostic& diagnostic, const char* message);

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
    PhysicsDiagnostic m_NegativeSizeDiagnostic;
    PhysicsDiagnostic m_StaticBatchDiagnostic;
};

void RegisterClass_BoxCollider();

// The game object's renderer bounds in the object's local space; false (and
// centre 0, extent 0) without a renderer or when its bounds are empty.
bool CalculateLocalAABB(GameObject& gameObject, AABB& out);
