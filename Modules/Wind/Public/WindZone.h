#pragma once
// A wind zone: a directional zone blows everywhere along its transform's
// forward axis, a spherical one outward from its position within a radius.
// Nothing in this system creates zones from data; whoever owns one gives it a
// transform and adds it to the wind manager. Main thread only.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

class Transform;

class WindZone
{
public:
    enum WindZoneMode
    {
        kDirectional = 0,
        kSpherical = 1,
    };

    // The transform must outlive the zone's time in the manager.
    explicit WindZone(Transform& transform) : m_Transform(&transform) {}
    ~WindZone() { RemoveFromManager(); }
    WindZone(const WindZone&) = delete;
    WindZone& operator=(const WindZone&) = delete;

    // Joins or leaves the wind manager's list.
    void AddToManager();
    void RemoveFromManager();
    bool IsAddedToManager() const { return m_Node.IsInList(); }

    // xyz: unit direction, w: main strength; false when the zone does not
    // reach the box.
    bool ComputeWindVector(const AABB& bounds, Vector4f& wind) const;

    WindZoneMode GetMode() const { return m_Mode; }
    void SetMode(WindZoneMode mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float strength) { m_WindMain = strength; }

private:
    friend class WindManager;
    Transform* m_Transform;
    WindZoneMode m_Mode = kDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    ListNode<WindZone> m_Node{this};
};
