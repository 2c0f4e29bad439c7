#include "Scripts/Engine/PhysicsScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace VorlaEngineScripts
{
namespace
{
Vector3Script HitPoint(RaycastHitScript* self) { return self->m_Point; }
Vector3Script HitNormal(RaycastHitScript* self) { return self->m_Normal; }
float HitDistance(RaycastHitScript* self) { return self->m_Distance; }
ColliderScript* HitCollider(RaycastHitScript* self) { return self->m_Collider; }
Vector2Script Hit2DPoint(RaycastHit2DScript* self) { return self->m_Point; }
Vector2Script Hit2DNormal(RaycastHit2DScript* self) { return self->m_Normal; }
float Hit2DDistance(RaycastHit2DScript* self) { return self->m_Distance; }
Collider2DScript* Hit2DCollider(RaycastHit2DScript* self) { return self->m_Collider; }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikFieldDefinition kHitFields[] = {
    {"m_Point", "VorlaEngine.Vector3", offsetof(RaycastHitScript, m_Point), kDravikFieldPrivate},
    {"m_Normal", "VorlaEngine.Vector3", offsetof(RaycastHitScript, m_Normal), kDravikFieldPrivate},
    {"m_FaceID", "System.UInt32", offsetof(RaycastHitScript, m_FaceID), kDravikFieldPrivate},
    {"m_Distance", "System.Single", offsetof(RaycastHitScript, m_Distance), kDravikFieldPrivate},
    {"m_UV", "VorlaEngine.Vector2", offsetof(RaycastHitScript, m_UV), kDravikFieldPrivate},
    {"m_Collider", "VorlaEngine.Collider", offsetof(RaycastHitScript, m_Collider), kDravikFieldPrivate},
};
const DravikMethodDefinition kHitMethods[] = {
    {"get_point", "VorlaEngine.Vector3", "", kAccessor, DravikInstanceThunkFor<&HitPoint>},
    {"get_normal", "VorlaEngine.Vector3", "", kAccessor, DravikInstanceThunkFor<&HitNormal>},
    {"get_distance", "System.Single", "", kAccessor, DravikInstanceThunkFor<&HitDistance>},
    {"get_collider", "VorlaEngine.Collider", "", kAccessor, DravikInstanceThunkFor<&HitCollider>},
};
const DravikFieldDefinition kHit2DFields[] = {
    {"m_Centroid", "VorlaEngine.Vector2", offsetof(RaycastHit2DScript, m_Centroid), kDravikFieldPrivate},
    {"m_Point", "VorlaEngine.Vector2", offsetof(RaycastHit2DScript, m_Point), kDravikFieldPrivate},
    {"m_Normal", "VorlaEngine.Vector2", offsetof(RaycastHit2DScript, m_Normal), kDravikFieldPrivate},
    {"m_Distance", "System.Single", offsetof(RaycastHit2DScript, m_Distance), kDravikFieldPrivate},
    {"m_Fraction", "System.Single", offsetof(RaycastHit2DScript, m_Fraction), kDravikFieldPrivate},
    {"m_Collider", "VorlaEngine.Collider2D", offsetof(RaycastHit2DScript, m_Collider), kDravikFieldPrivate},
};
const DravikMethodDefinition kHit2DMethods[] = {
    {"get_point", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&Hit2DPoint>},
    {"get_normal", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&Hit2DNormal>},
    {"get_distance", "System.Single", "", kAccessor, DravikInstanceThunkFor<&Hit2DDistance>},
    {"get_collider", "VorlaEngine.Collider2D", "", kAccessor, DravikInstanceThunkFor<&Hit2DCollider>},
};

constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed;
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "Collider", "VorlaEngine.Component", kDravikClassPublic, sizeof(ColliderScript)},
    {"VorlaEngine", "Collider2D", "VorlaEngine.Behaviour", kDravikClassPublic, sizeof(Collider2DScript)},
    {"VorlaEngine", "RaycastHit", "System.ValueType", kValue, sizeof(RaycastHitScript), kHitFields, kHitMethods},
    {"VorlaEngine", "RaycastHit2D", "System.ValueType", kValue, sizeof(RaycastHit2DScript), kHit2DFields, kHit2DMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetPhysicsScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
