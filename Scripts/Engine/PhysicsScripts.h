#pragma once
// Script side of the physics modules' hit records and collider bases, as the
// UI's physics queries read them. Incomplete: the physics modules add their
// queries, colliders and the records' remaining members. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstddef>
#include <span>

namespace VorlaEngineScripts
{
struct ColliderScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Collider";
};

struct Collider2DScript
{
    BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Collider2D";
};

// A 3D hit, a value record.
struct RaycastHitScript
{
    Vector3Script m_Point;
    Vector3Script m_Normal;
    uint32_t m_FaceID;
    float m_Distance;
    Vector2Script m_UV;
    ColliderScript* m_Collider;
    static constexpr const char* kScriptClassName = "VorlaEngine.RaycastHit";
};
static_assert(offsetof(RaycastHitScript, m_Distance) == 28);
static_assert(offsetof(RaycastHitScript, m_Collider) == 40);

// A 2D hit, a value record.
struct RaycastHit2DScript
{
    Vector2Script m_Centroid;
    Vector2Script m_Point;
    Vector2Script m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2DScript* m_Collider;
    static constexpr const char* kScriptClassName = "VorlaEngine.RaycastHit2D";
};
static_assert(offsetof(RaycastHit2DScript, m_Distance) == 24);
static_assert(offsetof(RaycastHit2DScript, m_Collider) == 32);

std::span<const DravikClassDefinition> GetPhysicsScriptClasses();
} // namespace VorlaEngineScripts
